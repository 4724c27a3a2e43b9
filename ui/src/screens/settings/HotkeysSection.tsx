// The four global shortcuts, each changed by pressing the new combination.
import { Keyboard } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { api, isHost, type HotkeyMap } from '../../api';
import { errorText } from '../../lib/errorText';
import { useTranslate, type Translator } from '../../i18n/translate';
import { hotkeyCapture } from '../../store/hotkeyCapture';
import { accelFromKeyEvent, defaultHotkeyMap, hotkeyRows, splitAccel } from './accelerator';

interface RowProps {
  label: string;
  accel: string;
  capturing: boolean;
  onStart: () => void;
  t: Translator;
}

export function HotkeyRow({ label, accel, capturing, onStart, t }: RowProps) {
  return (
    <div className="hotkey-row">
      <span>{label}</span>
      <button type="button" className="hotkey-button" data-capturing={capturing} title={t('settings.hk.change')} onClick={onStart}>
        {capturing
          ? t('settings.hk.press')
          : splitAccel(accel).map((part) => (
              <kbd key={part} className="keycap">
                {part}
              </kbd>
            ))}
      </button>
    </div>
  );
}

export function HotkeysSection() {
  const t = useTranslate();
  const [map, setMap] = useState<HotkeyMap>(defaultHotkeyMap);
  const [capturing, setCapturing] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const readBack = useCallback(() => {
    if (!isHost()) return;
    api
      .getHotkeys()
      .then((answer) => answer && setMap(answer))
      .catch(() => {});
  }, []);

  useEffect(readBack, [readBack]);

  const apply = useCallback(
    async (next: HotkeyMap) => {
      setError(null);
      setMap(next);
      if (!isHost()) return;
      try {
        setMap(await api.setHotkeys(next));
      } catch (failure) {
        setError(errorText(failure));
        readBack();
      }
    },
    [readBack],
  );

  useEffect(() => {
    if (!capturing) return;
    hotkeyCapture.active = true;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Escape') {
        setCapturing(null);
        return;
      }
      const accel = accelFromKeyEvent(event);
      if (!accel) return;
      setCapturing(null);
      void apply({ ...map, [capturing]: accel });
    };
    window.addEventListener('keydown', onKey, { capture: true });
    return () => {
      window.removeEventListener('keydown', onKey, { capture: true });
      hotkeyCapture.active = false;
    };
  }, [capturing, map, apply]);

  return (
    <section className="card settings-card">
      <div className="settings-card-head">
        <h2 className="settings-card-title">
          <Keyboard size={16} />
          {t('settings.hotkeys')}
        </h2>
        <button type="button" className="btn-ghost btn-small" onClick={() => void apply({ ...defaultHotkeyMap })}>
          {t('settings.hk.reset')}
        </button>
      </div>
      {hotkeyRows.map((row) => (
        <HotkeyRow
          key={row.id}
          label={t(row.labelKey)}
          accel={map[row.id] ?? ''}
          capturing={capturing === row.id}
          t={t}
          onStart={() => {
            setError(null);
            setCapturing(row.id);
          }}
        />
      ))}
      <div className="settings-hint">{t('settings.hk.hint')}</div>
      {error && <div className="settings-error">{error}</div>}
    </section>
  );
}
