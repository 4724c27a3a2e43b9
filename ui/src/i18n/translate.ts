import { appStore } from '../store/appStore';
import { textTables, type LangCode, type TextKey } from './texts';

export type Placeholders = Readonly<Record<string, string | number>>;
type Tables = Readonly<Record<LangCode, Partial<Record<string, string>>>>;

// The text of `key` in `lang`, else the Korean text, else the key itself; then each given
// value replaces every "{name}" of its name. A placeholder without a value stays as written.
export function translateFrom(tables: Tables, lang: LangCode, key: string, values?: Placeholders): string {
  let text = tables[lang]?.[key] ?? tables.ko[key] ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

export function translate(lang: LangCode, key: TextKey | string, values?: Placeholders): string {
  return translateFrom(textTables, lang, key, values);
}

export type Translator = (key: TextKey, values?: Placeholders) => string;

// For screens: bound to the store's language, so the screen redraws when it changes.
export function useTranslate(): Translator {
  const lang = appStore((state) => state.lang);
  return (key, values) => translate(lang, key, values);
}

// For texts made outside a screen (notices, banner prefixes): the language of this moment.
export function translateNow(key: TextKey, values?: Placeholders): string {
  return translate(appStore.getState().lang, key, values);
}
