// Region selection: the main window covers the primary monitor and shows a still of it; the user
// drags a rectangle, then confirms, drags again or cancels.
import { Circle, Undo2, X } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { api, isHost, type RegionShot } from '../api';
import { assetUrl } from '../api/window';
import {
  dragKept,
  selectionRect,
  sizeLabel,
  toolbarPosition,
  toPhysicalRegion,
  usableRatio,
  type Point,
} from '../flows/regionGeometry';
import { startAfterRegion } from '../flows/recordingFlows';
import { appStore } from '../store/appStore';
import { useTranslate } from '../i18n/translate';
import './recording.css';

function cancelRegionSelect(): void {
  appStore.getState().setRegionShot(null);
  api.finishRegionSelect().catch(() => undefined);
}

/** Shown by the root while a region selection runs (`regionShot` set). */
export function RegionSelectOverlay() {
  const shot = appStore((state) => state.regionShot);
  return shot ? <RegionSelection shot={shot} /> : null;
}

function RegionSelection({ shot }: { shot: RegionShot }) {
  const t = useTranslate();
  const [openedRatio] = useState(() => usableRatio(window.devicePixelRatio, 1));
  // A fresh query per shot, because the still is written to the same file every time.
  const imageUrl = useMemo(
    () => (isHost() && shot.img ? `${assetUrl(shot.img)}?v=${Date.now()}` : null),
    [shot],
  );
  const [start, setStart] = useState<Point | null>(null);
  const [end, setEnd] = useState<Point | null>(null);
  const [pointer, setPointer] = useState<Point | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [countdown, setCountdown] = useState<number | null>(null);
  // Set once the start has been asked for; the toolbar goes so that it cannot be pressed twice.
  const [starting, setStarting] = useState(false);
  const selection = selectionRect(start, end);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancelRegionSelect();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (countdown === null) return;
    const timer = setTimeout(() => {
      if (countdown <= 1) void startAfterRegion();
      else setCountdown(countdown - 1);
    }, 1000);
    return () => clearTimeout(timer);
  }, [countdown]);

  const at = (event: PointerEvent): Point => ({ x: event.clientX, y: event.clientY });

  const onPointerDown = (event: PointerEvent) => {
    if (confirming) return;
    // Keeps the drag's events coming when the pointer leaves the window mid-drag.
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const p = at(event);
    setStart(p);
    setEnd(p);
  };
  const onPointerMove = (event: PointerEvent) => {
    const p = at(event);
    setPointer(p);
    if (start && !confirming) setEnd(p);
  };
  const onPointerUp = () => {
    if (confirming || !start) return;
    if (!dragKept(selection)) {
      setStart(null);
      setEnd(null);
    } else {
      setConfirming(true);
    }
  };

  const again = () => {
    setConfirming(false);
    setStart(null);
    setEnd(null);
  };

  const confirm = () => {
    if (!selection) return;
    const region = toPhysicalRegion(selection, shot, usableRatio(window.devicePixelRatio, openedRatio));
    const store = appStore.getState();
    store.patch({ mode: 'region', region });
    const seconds = appStore.getState().settings.countdown;
    if (seconds > 0) {
      setCountdown(seconds);
    } else {
      setStarting(true);
      void startAfterRegion();
    }
  };

  // The toolbar's laid-out width, read before it is painted, so that it is placed inside the window.
  const toolbarRef = useRef<HTMLDivElement>(null);
  const [toolbarWidth, setToolbarWidth] = useState(0);
  useLayoutEffect(() => {
    const width = toolbarRef.current?.getBoundingClientRect().width ?? 0;
    if (width !== toolbarWidth) setToolbarWidth(width);
  });
  const toolbar = toolbarPosition(selection, window.innerWidth, window.innerHeight, toolbarWidth);
  // Buttons must not start a new drag underneath them.
  const keepPointer = (event: PointerEvent) => event.stopPropagation();

  return (
    <div
      className="region-overlay"
      data-screen="RegionSelectOverlay"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
    >
      {imageUrl ? <img className="region-still" src={imageUrl} alt="" draggable={false} /> : null}
      <div className="region-scan scanline" />
      {selection ? null : <div className="region-dim" />}
      {selection ? (
        <div
          className="region-selection"
          style={{
            left: selection.left,
            top: selection.top,
            width: selection.width,
            height: selection.height,
          }}
        >
          <span className="region-corner region-corner-tl" />
          <span className="region-corner region-corner-tr" />
          <span className="region-corner region-corner-bl" />
          <span className="region-corner region-corner-br" />
          {countdown !== null ? (
            <span key={countdown} className="region-countdown count-pop">
              {countdown}
            </span>
          ) : null}
        </div>
      ) : null}
      {selection ? (
        <div className="region-size" style={{ left: selection.left, top: Math.max(0, selection.top - 28) }}>
          {sizeLabel(selection, openedRatio)}
        </div>
      ) : null}
      {!confirming && pointer ? (
        <>
          <div className="region-crosshair-h" style={{ top: pointer.y }} />
          <div className="region-crosshair-v" style={{ left: pointer.x }} />
        </>
      ) : null}
      {!start && !confirming ? (
        <div className="region-hint">
          {t('region.dragHint')} · {t('region.escCancel')}
        </div>
      ) : null}
      {confirming && countdown === null && !starting ? (
        <div
          ref={toolbarRef}
          className="region-toolbar"
          style={{ left: toolbar.x, top: toolbar.y }}
          onPointerDown={keepPointer}
        >
          <button type="button" className="btn-rec region-tool" onClick={confirm}>
            <Circle size={12} fill="currentColor" />
            {t('region.start')}
          </button>
          <button type="button" className="btn-ghost region-tool" onClick={again}>
            <Undo2 size={14} />
            {t('region.again')}
          </button>
          <button type="button" className="btn-ghost region-tool" onClick={cancelRegionSelect}>
            <X size={14} />
            {t('region.cancel')}
          </button>
        </div>
      ) : null}
    </div>
  );
}
