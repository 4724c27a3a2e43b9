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

// Every colour of the page reads the variables that this attribute selects, so switching
// needs no redraw.
export function applyTheme(id: ThemeId): void {
  document.documentElement.setAttribute('data-theme', id);
}
