import type { TextKey } from '../i18n/texts';

export const themeIds = ['indigo', 'night', 'slate', 'ocean', 'ember', 'plum', 'light'] as const;
export type ThemeId = (typeof themeIds)[number];

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && (themeIds as readonly string[]).includes(value);
}

// In the order the settings screen offers them; the colours themselves live in the stylesheet.
export const themes: ReadonlyArray<{ id: ThemeId; swatch: string; nameKey: TextKey }> = [
  { id: 'indigo', swatch: '#6366f1', nameKey: 'theme.indigo' },
  { id: 'night', swatch: '#05070c', nameKey: 'theme.night' },
  { id: 'slate', swatch: '#3b82f6', nameKey: 'theme.slate' },
  { id: 'ocean', swatch: '#14b8a6', nameKey: 'theme.ocean' },
  { id: 'ember', swatch: '#f59e0b', nameKey: 'theme.ember' },
  { id: 'plum', swatch: '#a855f7', nameKey: 'theme.plum' },
  { id: 'light', swatch: '#eef0f5', nameKey: 'theme.light' },
];

/**
 * The colour of the check mark on a swatch: white, unless white reads below 3:1 on it (the
 * light, amber and teal swatches), then the dark ink.
 */
export function swatchInk(swatch: string): string {
  const channel = (at: number) => {
    const c = parseInt(swatch.slice(at, at + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  return 1.05 / (luminance + 0.05) >= 3 ? '#ffffff' : '#181c26';
}

// Every colour of the page reads the variables that this attribute selects, so switching
// needs no redraw.
export function applyTheme(id: ThemeId): void {
  document.documentElement.setAttribute('data-theme', id);
}
