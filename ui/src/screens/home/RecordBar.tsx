// The strip at the foot of the home screen: frame rate, countdown and the record button.
import { AppWindow, Gauge, SquareDashed, Timer } from 'lucide-react';
import { startFlow } from '../../flows/recordingFlows';
import { appStore } from '../../store/appStore';
import { useTranslate } from '../../i18n/translate';
import { countdownChoices, fpsChoices } from './homeChoices';
import { recordBarState } from './recordBarState';
import { SegmentedControl } from './SegmentedControl';

export function RecordBar() {
  const t = useTranslate();
  const fps = appStore((s) => s.settings.fps);
  const countdown = appStore((s) => s.settings.countdown);
  const mode = appStore((s) => s.settings.mode);
  const region = appStore((s) => s.settings.region);
  const windowId = appStore((s) => s.settings.windowId);
  const recorderState = appStore((s) => s.recorderState);
  const patch = appStore((s) => s.patch);
  const bar = recordBarState({ mode, region, windowId, recorderState });

  return (
    <div className="record-bar">
      <div className="record-bar-choices">
        <Gauge size={16} className="record-bar-icon" />
        <SegmentedControl
          className="record-bar-seg"
          segments={fpsChoices.map((n) => ({ id: n, label: String(n) }))}
          active={fps}
          onChange={(n) => patch({ fps: n })}
        />
        <span className="record-bar-unit">fps</span>
        <Timer size={16} className="record-bar-icon" />
        <SegmentedControl
          className="record-bar-seg"
          segments={countdownChoices.map((n) => ({
            id: n,
            label: n === 0 ? t('recordbar.countdownOff') : t('recordbar.countdownSec', { n }),
          }))}
          active={countdown}
          onChange={(n) => patch({ countdown: n })}
        />
      </div>
      <div className="record-bar-start">
        {bar.regionMissing ? (
          <span className="record-bar-warning">
            <SquareDashed size={14} />
            {t('recordbar.regionMissing')}
          </span>
        ) : bar.windowMissing ? (
          <span className="record-bar-warning">
            <AppWindow size={14} />
            {t('recordbar.windowMissing')}
          </span>
        ) : null}
        <button
          type="button"
          className="btn-rec record-button"
          disabled={bar.disabled}
          onClick={() => void startFlow()}
        >
          <span className="record-button-dot" aria-hidden="true" />
          {t(bar.labelKey)}
        </button>
      </div>
    </div>
  );
}
