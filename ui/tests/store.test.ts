import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAppStore } from '../src/store/appStore';
import { defaultPrefs, defaultSettings } from '../src/store/defaults';
import { loadLang, loadPrefs, loadTheme } from '../src/store/storage';

afterEach(() => vi.unstubAllGlobals());

describe('loading at start', () => {
  it.each([
    [null, 'indigo'],
    ['dark', 'indigo'],
    ['bogus', 'indigo'],
    ['light', 'light'],
    ['plum', 'plum'],
  ])('theme %s starts as %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem('vimlo.theme', stored);
    expect(loadTheme()).toBe(theme);
  });

  it.each([
    [null, 'ko'],
    ['fr', 'ko'],
    ['en', 'en'],
    ['ja', 'ja'],
  ])('language %s starts as %s', (stored, lang) => {
    if (stored !== null) localStorage.setItem('vimlo.lang', stored);
    expect(loadLang()).toBe(lang);
  });

  it.each([
    ['nothing stored', null, defaultPrefs],
    ['unreadable JSON', '{oops', defaultPrefs],
    ['not an object', '[1]', defaultPrefs],
    ['stored keys win', '{"soundEnabled":false}', { openFolderAfterExport: false, soundEnabled: false }],
  ])('prefs from %s', (_name, stored, prefs) => {
    if (stored !== null) localStorage.setItem('vimlo.prefs', stored);
    expect(loadPrefs()).toEqual(prefs);
  });

  it('a store reads all three once, when it is created', () => {
    localStorage.setItem('vimlo.theme', 'ocean');
    localStorage.setItem('vimlo.lang', 'en');
    localStorage.setItem('vimlo.prefs', '{"openFolderAfterExport":true}');
    const state = createAppStore().getState();
    expect([state.theme, state.lang, state.prefs]).toEqual(['ocean', 'en', { openFolderAfterExport: true, soundEnabled: true }]);
  });

  it('starts with the documented values', () => {
    const state = createAppStore().getState();
    expect(state).toMatchObject({
      view: 'home',
      editorReturn: 'home',
      settings: defaultSettings,
      recorderState: 'idle',
      lastResult: null,
      regionShot: null,
      monitors: [],
      windows: [],
      audioDevices: [],
      error: null,
      notice: null,
      theme: 'indigo',
      lang: 'ko',
      maximized: false,
      prefs: defaultPrefs,
    });
    expect(Object.keys(state.settings)).toHaveLength(20);
  });
});

describe('actions', () => {
  it('patch replaces the settings object with the keys merged over it', () => {
    const store = createAppStore();
    const before = store.getState().settings;
    store.getState().patch({ fps: 60, extra: 'kept' });
    const after = store.getState().settings;
    expect(after).not.toBe(before);
    expect(after).toEqual({ ...defaultSettings, fps: 60, extra: 'kept' });
    expect(before.fps).toBe(30);
  });

  it('set tells subscribers the new and the old state, only when a value changed', () => {
    const store = createAppStore();
    const listener = vi.fn();
    const end = store.subscribe(listener);
    store.getState().setView('library');
    store.getState().setView('library');
    end();
    store.getState().setView('home');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(listener.mock.calls[0][0].view).toBe('library');
    expect(listener.mock.calls[0][1].view).toBe('home');
  });

  it.each([
    ['setTheme', (s: ReturnType<typeof createAppStore>) => s.getState().setTheme('ember'), { 'vimlo.theme': 'ember' }, { theme: 'ember' }, 'ember'],
    ['setLang', (s: ReturnType<typeof createAppStore>) => s.getState().setLang('ja'), { 'vimlo.lang': 'ja' }, { lang: 'ja' }, null],
    [
      'setPref',
      (s: ReturnType<typeof createAppStore>) => s.getState().setPref({ soundEnabled: false }),
      { 'vimlo.prefs': '{"openFolderAfterExport":false,"soundEnabled":false}', 'vimlo.sound': 'off' },
      { prefs: { openFolderAfterExport: false, soundEnabled: false } },
      null,
    ],
  ])('%s writes local storage and sets the key', (_name, act, written, state, documentTheme) => {
    const store = createAppStore();
    act(store);
    for (const [key, value] of Object.entries(written)) expect(localStorage.getItem(key)).toBe(value);
    expect(store.getState()).toMatchObject(state);
    expect(document.documentElement.getAttribute('data-theme')).toBe(documentTheme);
  });

  it('resetAll restores theme, language, prefs and settings and writes them', () => {
    const store = createAppStore();
    const s = store.getState();
    s.setTheme('light');
    s.setLang('en');
    s.setPref({ openFolderAfterExport: true, soundEnabled: false });
    s.patch({ fps: 60 });
    s.setView('settings');
    store.getState().resetAll();
    expect(store.getState()).toMatchObject({ theme: 'indigo', lang: 'ko', prefs: defaultPrefs, settings: defaultSettings, view: 'settings' });
    expect(document.documentElement.getAttribute('data-theme')).toBe('indigo');
    expect({ ...localStorage }).toEqual({
      'vimlo.theme': 'indigo',
      'vimlo.lang': 'ko',
      'vimlo.prefs': JSON.stringify(defaultPrefs),
      'vimlo.sound': 'on',
    });
  });

  it('without local storage the keys are still set', () => {
    vi.stubGlobal('localStorage', undefined);
    const store = createAppStore();
    store.getState().setTheme('night');
    store.getState().setLang('en');
    store.getState().setPref({ soundEnabled: false });
    store.getState().resetAll();
    store.getState().setTheme('slate');
    expect(store.getState()).toMatchObject({ theme: 'slate', lang: 'ko', prefs: defaultPrefs });
    vi.unstubAllGlobals();
    expect(localStorage.length).toBe(0);
  });
});
