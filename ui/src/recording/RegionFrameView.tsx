// The whole page of the region-frame window: the outline of the region being recorded.
import { useEffect, useState } from 'react';
import { listenEvent } from '../api/events';
import type { RegionFramePayload } from '../api';
import { frameBox, usableRatio, type CssRect } from '../flows/regionGeometry';
import './recording.css';

export function RegionFrameView() {
  const [box, setBox] = useState<CssRect | null>(null);

  useEffect(() => {
    const stopShow = listenEvent('regionframe://show', (payload) =>
      setBox(frameBox(payload as RegionFramePayload, usableRatio(window.devicePixelRatio, 1))),
    );
    const stopHide = listenEvent('regionframe://hide', () => setBox(null));
    return () => {
      stopShow();
      stopHide();
    };
  }, []);

  return (
    <div className="region-frame" data-screen="RegionFrameView">
      {box ? (
        <div
          className="region-frame-box"
          style={{ left: box.left, top: box.top, width: box.width, height: box.height }}
        />
      ) : null}
    </div>
  );
}
