import { isThemeId, type ThemeId } from '../theme/themes';
import { langCodes, type LangCode } from '../i18n/texts';
import { defaultPrefs, type Prefs } from './defaults';

// The page's own keys in the web view's local storage.
export const storageKeys = {
  prefs: 'vimlo.prefs',
  theme: 'vimlo.theme',
  lang: 'vimlo.lang',
  sound: 'vimlo.sound',
  libView: 'vimlo.libView',
} as const;

// Local storage may be missing (or refuse access); the page then runs without persistence.
function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readStored(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // A full or refused storage only loses persistence; the page keeps working.
  }
}

export function loadPrefs(): Prefs {
  const raw = readStored(storageKeys.prefs);
  if (raw === null) return { ...defaultPrefs };
  try {
    const stored: unknown = JSON.parse(raw);
    if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return { ...defaultPrefs };
    return { ...defaultPrefs, ...(stored as Partial<Prefs>) };
  } catch {
    return { ...defaultPrefs };
  }
}

// "dark" was the name of indigo in earlier versions; it and anything unknown give indigo.
export function loadTheme(): ThemeId {
  const stored = readStored(storageKeys.theme);
  return isThemeId(stored) ? stored : 'indigo';
}

export function loadLang(): LangCode {
  const stored = readStored(storageKeys.lang);
  return (langCodes as readonly string[]).includes(stored ?? '') ? (stored as LangCode) : 'ko';
}

export function writePrefs(prefs: Prefs): void {
  writeStored(storageKeys.prefs, JSON.stringify(prefs));
  writeStored(storageKeys.sound, prefs.soundEnabled ? 'on' : 'off');
}
