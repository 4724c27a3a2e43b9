// Starting the editor's preview.
//
// The web view's sound output opens its stream as soon as the video has loaded and, at the
// first play, starts the sound as far into that stream as the video has stood loaded; the
// picture keeps still until the sound server has played through that gap, so a press made
// some seconds after the editor opened waited as many seconds. A video element made at the
// press is played as soon as it has loaded, so its stream has next to nothing to wait
// through: the first play goes to a fresh element. The one that was shown stays over it,
// paused on its frame, until the fresh one shows a frame of its own: the picture does not
// blank, and its open stream keeps the sound server's output running, which a new stream
// would otherwise wait on when no other stream is open. Once the sound has run, later plays
// start at once however long the pause, so only the first play needs this.

import { useCallback, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

type FrameCallbackVideo = HTMLVideoElement & { requestVideoFrameCallback?: (callback: () => void) => number };

export interface PreviewVideos {
  // The keys of the video elements to draw: the one in use first, then the one leaving.
  keys: number[];
  // Where the leaving element stays, in its offset parent, while the fresh one starts.
  leavingBox: Box | null;
  play: () => void;
  // To call when the source changes: its first play goes to a fresh element again.
  reset: () => void;
  // Frees the leaving element's media player as it goes.
  releaseLeaving: (element: HTMLVideoElement | null) => (() => void) | undefined;
}

export function usePreviewVideos(videoRef: RefObject<HTMLVideoElement | null>): PreviewVideos {
  const [keys, setKeys] = useState<number[]>([0]);
  const [leavingBox, setLeavingBox] = useState<Box | null>(null);
  const played = useRef(false);

  const play = useCallback(() => {
    const video = videoRef.current;
    if (!video) return;
    if (played.current) {
      void video.play()?.catch(() => {});
      return;
    }
    played.current = true;
    const at = video.currentTime;
    const rate = video.playbackRate;
    flushSync(() => {
      setLeavingBox({ left: video.offsetLeft, top: video.offsetTop, width: video.offsetWidth, height: video.offsetHeight });
      setKeys((current) => [current[0] + 1, current[0]]);
    });
    const fresh = (videoRef.current ?? video) as FrameCallbackVideo;
    if (fresh !== video) {
      // Where the shown one stood; the fresh one takes it up once it knows its length.
      if (at > 0) fresh.currentTime = at;
      fresh.playbackRate = rate;
      const events = ['timeupdate', 'pause', 'seeked', 'loadeddata', 'error'] as const;
      const shown = () => {
        for (const name of events) fresh.removeEventListener(name, check);
        setKeys((current) => current.slice(0, 1));
      };
      // Where the web view cannot tell when a frame is shown, the moving time tells it, or
      // a frame decoded while paused.
      const check = (event: Event) => {
        if (event.type === 'error') shown();
        else if (event.type === 'timeupdate' ? fresh.currentTime > at + 0.05 : fresh.paused && fresh.readyState >= 2) shown();
      };
      if (typeof fresh.requestVideoFrameCallback === 'function') fresh.requestVideoFrameCallback(shown);
      for (const name of events) fresh.addEventListener(name, check);
      // Played once it has loaded (its stream then opens as it plays): a web view asked to
      // play a video it has not loaded yet could lose its time when paused within the first
      // second, and stay at 0 after.
      if (fresh.readyState < 3) {
        fresh.addEventListener('canplay', () => void fresh.play()?.catch(() => {}), { once: true });
        return;
      }
    }
    void fresh.play()?.catch(() => {});
  }, [videoRef]);

  const reset = useCallback(() => {
    played.current = false;
  }, []);

  const releaseLeaving = useCallback((element: HTMLVideoElement | null) => {
    if (!element) return undefined;
    return () => {
      element.removeAttribute('src');
      element.load();
    };
  }, []);

  return { keys, leavingBox, play, reset, releaseLeaving };
}
