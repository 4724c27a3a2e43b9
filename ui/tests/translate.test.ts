import { describe, expect, it } from 'vitest';
import { en, ja, ko } from '../src/i18n/texts';
import { translate, translateFrom, translateNow } from '../src/i18n/translate';
import { appStore } from '../src/store/appStore';

describe('text table', () => {
  it('holds the same 130 keys in every language', () => {
    const keys = Object.keys(ko).sort();
    expect(keys).toHaveLength(130);
    expect(Object.keys(en).sort()).toEqual(keys);
    expect(Object.keys(ja).sort()).toEqual(keys);
  });

  // The program runs on Linux: deleted recordings go to the Trash, and the system sound is
  // recorded from the output's monitor with nothing to switch on first.
  it.each([
    ['Recycle Bin'],
    ['Stereo Mix'],
    ['스테레오 믹스'],
    ['ステレオミキサー'],
    ['Windows'],
    ['Explorer'],
    ['탐색기'],
    ['エクスプローラー'],
  ])('names no feature of another system: %s', (term) => {
    const naming = Object.entries({ ko, en, ja }).flatMap(([lang, table]) =>
      Object.entries(table)
        .filter(([, text]) => text.includes(term))
        .map(([key]) => `${lang} ${key}`),
    );
    expect(naming).toEqual([]);
  });
});

describe('translate', () => {
  const tables = { ko: { both: '둘', onlyKo: '한국어만' }, en: { both: 'both' }, ja: {} };

  it.each([
    ['the language own text', 'en', 'both', 'both'],
    ['Korean when the language lacks the key', 'en', 'onlyKo', '한국어만'],
    ['Korean for a language with no entries', 'ja', 'both', '둘'],
    ['the key when Korean lacks it too', 'en', 'nowhere.key', 'nowhere.key'],
  ] as const)('gives %s', (_name, lang, key, text) => expect(translateFrom(tables, lang, key)).toBe(text));

  it.each([
    ['en', 'library.deleteNConfirm', { n: 3 }, 'Move 3 to Trash?'],
    ['ko', 'library.deleteNConfirm', { n: 3 }, '선택한 3개를 휴지통으로 보낼까요?'],
    ['en', 'editor.saved', { fmt: 'MP4', size: '4.0 MB' }, 'MP4 saved · 4.0 MB'],
    ['en', 'home.regionSelected', { w: 1280, h: 720 }, 'Region selected — 1280×720 · reselect'],
    ['en', 'editor.saved', { fmt: 'GIF' }, 'GIF saved · {size}'],
    ['ja', 'recordbar.countdownSec', { n: 5, unused: 'x' }, '5秒'],
  ] as const)('%s %s with %o', (lang, key, values, text) => expect(translate(lang, key, values)).toBe(text));

  it('translateNow uses the language the store holds at the call', () => {
    appStore.getState().setLang('ja');
    expect(translateNow('home.shotSaved')).toBe('スクリーンショットを保存しました');
    appStore.getState().setLang('ko');
    expect(translateNow('home.shotSaved')).toBe('스크린샷이 저장되었습니다');
  });
});
