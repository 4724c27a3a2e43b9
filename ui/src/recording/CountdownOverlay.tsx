// The seconds before a recording starts, over the content area while the recorder is "counting".
import { useEffect, useState } from 'react';
import { beginRecording } from '../flows/recordingFlows';
import { appStore } from '../store/appStore';
import { useTranslate } from '../i18n/translate';
import './recording.css';

export function CountdownOverlay() {
  const t = useTranslate();
  const countdown = appStore((s) => s.settings.countdown);
  const setRecorderState = appStore((s) => s.setRecorderState);
  // Read once, when the overlay is shown.
  const [shown, setShown] = useState(countdown);

  useEffect(() => {
    // Dropped when the overlay goes (cancel, Escape, the region overlay taking over), so a
    // cancelled countdown never starts a recording.
    const timer = setTimeout(() => {
      if (shown <= 1) void beginRecording();
      else setShown(shown - 1);
    }, 1000);
    return () => clearTimeout(timer);
  }, [shown]);

  return (
    <div className="countdown-overlay" data-screen="CountdownOverlay">
      <div className="countdown-circle">
        <span key={shown} className="countdown-number count-pop">
          {shown}
        </span>
      </div>
      <button type="button" className="btn-ghost countdown-cancel" onClick={() => setRecorderState('idle')}>
        {t('countdown.cancel')}
      </button>
    </div>
  );
}
