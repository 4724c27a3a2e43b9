// The fixed choices the home screen offers, in the order it shows them.
import type { CaptureMode } from '../../api';
import type { TextKey } from '../../i18n/texts';

export const captureModes: readonly { id: CaptureMode; textKey: TextKey }[] = [
  { id: 'fullscreen', textKey: 'home.mode.fullscreen' },
  { id: 'region', textKey: 'home.mode.region' },
  { id: 'window', textKey: 'home.mode.window' },
];

export const fpsChoices = [30, 60, 120] as const;

/** Seconds before a recording starts; 0 is off. */
export const countdownChoices = [0, 3, 5] as const;

export interface BackgroundPreset {
  id: string;
  kind: 'none' | 'gradient' | 'solid';
  value: string;
  /** CSS background painted on the preset's tile: a picture of the backdrop, not a theme colour. */
  swatch: string;
}

export const backgroundPresets: readonly BackgroundPreset[] = [
  {
    id: 'none',
    kind: 'none',
    value: '',
    swatch: 'repeating-conic-gradient(#1a1d29 0% 25%, #12141d 0% 50%) 50% / 12px 12px',
  },
  { id: 'aurora', kind: 'gradient', value: 'aurora', swatch: 'linear-gradient(135deg,#6366f1,#22d3ee)' },
  { id: 'sunset', kind: 'gradient', value: 'sunset', swatch: 'linear-gradient(135deg,#f97316,#db2777)' },
  { id: 'forest', kind: 'gradient', value: 'forest', swatch: 'linear-gradient(135deg,#10b981,#0ea5e9)' },
  { id: 'mono', kind: 'solid', value: '#0b0d14', swatch: '#0b0d14' },
  { id: 'paper', kind: 'solid', value: '#e8eaf2', swatch: '#e8eaf2' },
];

export function presetHighlighted(
  preset: BackgroundPreset,
  background: { kind: string; value: string },
): boolean {
  return background.value === preset.value || (preset.kind === 'none' && background.kind === 'none');
}
