// The control bar: the whole main window (300 by 60) while a recording runs.
import { Pause, Play, Square, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { cancelFlow, stopFlow, togglePause } from '../flows/recordingFlows';
import { dragRegion } from '../bridge';
import { formatDuration } from '../lib/format';
import { appStore } from '../store/appStore';
import { useTranslate } from '../i18n/translate';
import { elapsedMs } from './activeClock';
import './recording.css';

const TICK_MS = 100;

/** The recording's active time as the flows' clock counts it, refreshed while it runs. */
function useActiveTimeMs(): number {
  const clock = appStore((s) => s.recordingClock);
  const [, setTicks] = useState(0);

  useEffect(() => {
    if (clock.runningSinceMs === null) return;
    const interval = setInterval(() => setTicks((ticks) => ticks + 1), TICK_MS);
    return () => clearInterval(interval);
  }, [clock]);

  return Math.max(0, elapsedMs(clock, performance.now()));
}

export function RecordingHud() {
  const t = useTranslate();
  const paused = appStore((s) => s.recorderState === 'paused');
  const timeMs = useActiveTimeMs();

  return (
    <div className="hud" data-screen="RecordingHud" {...dragRegion}>
      <span className={paused ? 'hud-dot' : 'hud-dot pulse-rec'} aria-hidden="true" />
      <span className="hud-time">{formatDuration(timeMs)}</span>
      <span className="hud-divider" aria-hidden="true" />
      <button
        type="button"
        className="hud-icon-button"
        title={paused ? t('hud.resume') : t('hud.pause')}
        aria-label={paused ? t('hud.resume') : t('hud.pause')}
        onClick={() => void togglePause()}
      >
        {paused ? <Play size={16} /> : <Pause size={16} />}
      </button>
      <button type="button" className="btn-rec hud-stop" onClick={() => void stopFlow()}>
        <Square size={10} fill="currentColor" />
        {t('hud.stop')}
      </button>
      <button
        type="button"
        className="hud-icon-button hud-discard"
        title={t('hud.cancelDelete')}
        aria-label={t('hud.cancelDelete')}
        onClick={() => void cancelFlow()}
      >
        <Trash2 size={16} />
      </button>
    </div>
  );
}
