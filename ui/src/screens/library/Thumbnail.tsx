// A recording's picture, asked for only once the entry comes near the visible part of the list.
import { Film } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { api, isHost } from '../../api';
import { assetUrl } from '../../api/window';

type State = { kind: 'waiting' } | { kind: 'visible' } | { kind: 'picture'; url: string } | { kind: 'failed' };

export function Thumbnail({ path }: { path: string }) {
  const host = isHost();
  const boxRef = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<State>({ kind: 'waiting' });

  useEffect(() => {
    const box = boxRef.current;
    if (!host || !box) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          observer.disconnect();
          setState({ kind: 'visible' });
        }
      },
      { root: box.closest('.library-scroll'), rootMargin: '100px' },
    );
    observer.observe(box);
    return () => observer.disconnect();
  }, [host]);

  const visible = state.kind === 'visible';
  useEffect(() => {
    if (!visible) return;
    let live = true;
    api
      .recordingThumb(path)
      .then((thumb) => live && setState(thumb ? { kind: 'picture', url: assetUrl(thumb) } : { kind: 'failed' }))
      .catch(() => live && setState({ kind: 'failed' }));
    return () => {
      live = false;
    };
  }, [visible, path]);

  return (
    <div ref={boxRef} className="thumbnail">
      {state.kind === 'picture' && (
        <img className="thumbnail-media" src={state.url} alt="" onError={() => setState({ kind: 'failed' })} />
      )}
      {state.kind === 'failed' && (
        <video
          className="thumbnail-media"
          src={assetUrl(path)}
          muted
          preload="metadata"
          onLoadedMetadata={(event) => {
            const video = event.currentTarget;
            const d = Number.isFinite(video.duration) ? video.duration : 2;
            video.currentTime = Math.min(1, d * 0.25);
          }}
        />
      )}
      {(state.kind === 'waiting' || state.kind === 'visible') && <Film size={20} className="thumbnail-placeholder" />}
    </div>
  );
}
