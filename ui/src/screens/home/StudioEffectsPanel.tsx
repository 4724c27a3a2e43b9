// The studio effects, edited here and in the editor: both write the same settings keys.
import { MousePointer2, ZoomIn } from 'lucide-react';
import { SettingRow } from '../../components/SettingRow';
import { Toggle } from '../../components/Toggle';
import { appStore } from '../../store/appStore';
import { useTranslate } from '../../i18n/translate';
import { backgroundPresets, presetHighlighted } from './homeChoices';
import { Slider } from './Slider';
import './home.css';

export function StudioEffectsPanel() {
  const t = useTranslate();
  const autoZoom = appStore((s) => s.settings.autoZoom);
  const smoothCursor = appStore((s) => s.settings.smoothCursor);
  const background = appStore((s) => s.settings.background);
  const padding = appStore((s) => s.settings.padding);
  const cornerRadius = appStore((s) => s.settings.cornerRadius);
  const shadow = appStore((s) => s.settings.shadow);
  const patch = appStore((s) => s.patch);

  return (
    <div className="studio-effects">
      <SettingRow
        icon={<ZoomIn size={18} />}
        title={t('effects.autoZoom')}
        description={t('effects.autoZoomDesc')}
        control={<Toggle checked={autoZoom} onChange={(v) => patch({ autoZoom: v })} />}
      />
      <SettingRow
        icon={<MousePointer2 size={18} />}
        title={t('effects.smoothCursor')}
        description={t('effects.smoothCursorDesc')}
        control={<Toggle checked={smoothCursor} onChange={(v) => patch({ smoothCursor: v })} />}
      />
      <div className="label studio-effects-label">{t('effects.background')}</div>
      <div className="background-tiles">
        {backgroundPresets.map((preset) => {
          const active = presetHighlighted(preset, background);
          return (
            <button
              key={preset.id}
              type="button"
              title={preset.id}
              aria-pressed={active}
              className="background-tile"
              data-active={active ? 'true' : 'false'}
              style={{ background: preset.swatch }}
              onClick={() => patch({ background: { kind: preset.kind, value: preset.value } })}
            />
          );
        })}
      </div>
      <Slider
        label={t('effects.padding')}
        value={padding}
        min={0}
        max={30}
        unit="%"
        onChange={(v) => patch({ padding: v })}
      />
      <Slider
        label={t('effects.cornerRadius')}
        value={cornerRadius}
        min={0}
        max={40}
        unit="px"
        onChange={(v) => patch({ cornerRadius: v })}
      />
      <SettingRow
        title={t('effects.shadow')}
        control={<Toggle checked={shadow} onChange={(v) => patch({ shadow: v })} />}
      />
    </div>
  );
}
