// The page's one state store. This is the only module that knows the state library: screens
// read it through `appStore(selector)`, other code through `appStore.getState()` and
// `appStore.subscribe(listener)`.
import { create } from 'zustand';
import type {
  AudioDeviceInfo,
  MediaInfo,
  MonitorInfo,
  RecordingSettings,
  RegionShot,
  WindowInfo,
} from '../api/types';
import type { LangCode } from '../i18n/texts';
import { clockAtZero, type ActiveTime } from '../recording/activeClock';
import { applyTheme, type ThemeId } from '../theme/themes';
import { copyOfDefaultSettings, defaultPrefs, type Prefs } from './defaults';
import { loadLang, loadPrefs, loadTheme, storageKeys, writePrefs, writeStored } from './storage';

export type View = 'home' | 'library' | 'editor' | 'settings';
export type EditorReturn = 'home' | 'library';
export type RecorderState = 'idle' | 'counting' | 'recording' | 'paused' | 'processing' | 'done' | 'error';

export interface Notice {
  text: string;
  path?: string;
}

// Settings as stored may carry keys this page does not know; they are kept and saved back.
export type SettingsPatch = Partial<RecordingSettings> & Record<string, unknown>;

export interface AppState {
  view: View;
  editorReturn: EditorReturn;
  settings: RecordingSettings;
  recorderState: RecorderState;
  /** The control bar's clock; the recording flows start and stop it (see activeClock). */
  recordingClock: ActiveTime;
  lastResult: MediaInfo | null;
  regionShot: RegionShot | null;
  monitors: MonitorInfo[];
  windows: WindowInfo[];
  audioDevices: AudioDeviceInfo[];
  /** Whether the lists have answered (or failed) since they were last emptied; until then the
   * home screen shows no "none" text for them. */
  sourcesAnswered: boolean;
  windowsAnswered: boolean;
  error: string | null;
  notice: Notice | null;
  theme: ThemeId;
  lang: LangCode;
  maximized: boolean;
  prefs: Prefs;

  setView(view: View): void;
  setEditorReturn(view: EditorReturn): void;
  patch(keys: SettingsPatch): void;
  setRecorderState(state: RecorderState): void;
  setRecordingClock(clock: ActiveTime): void;
  setLastResult(info: MediaInfo | null): void;
  setRegionShot(shot: RegionShot | null): void;
  setSources(monitors: MonitorInfo[], windows: WindowInfo[], audioDevices: AudioDeviceInfo[]): void;
  setWindows(windows: WindowInfo[]): void;
  /** A list whose command failed: it keeps what it had, and counts as answered. */
  markAnswered(list: 'sources' | 'windows'): void;
  setError(text: string | null): void;
  setNotice(notice: Notice | null): void;
  setTheme(id: ThemeId): void;
  setLang(code: LangCode): void;
  setMaximized(flag: boolean): void;
  setPref(keys: Partial<Prefs>): void;
  resetAll(): void;
}

export function createAppStore() {
  return create<AppState>()((merge, get) => {
    // Subscribers hear of a change only when some value really changed (by identity).
    const set = (keys: Partial<AppState>) => {
      const state = get();
      if (Object.entries(keys).some(([key, value]) => !Object.is(state[key as keyof AppState], value))) merge(keys);
    };
    return {
      view: 'home',
      editorReturn: 'home',
      settings: copyOfDefaultSettings(),
      recorderState: 'idle',
      recordingClock: clockAtZero,
      lastResult: null,
      regionShot: null,
      monitors: [],
      windows: [],
      audioDevices: [],
      sourcesAnswered: false,
      windowsAnswered: false,
      error: null,
      notice: null,
      theme: loadTheme(),
      lang: loadLang(),
      maximized: false,
      prefs: loadPrefs(),

      setView: (view) => set({ view }),
      setEditorReturn: (editorReturn) => set({ editorReturn }),
      patch: (keys) => set({ settings: { ...get().settings, ...keys } }),
      setRecorderState: (recorderState) => set({ recorderState }),
      setRecordingClock: (recordingClock) => set({ recordingClock }),
      setLastResult: (lastResult) => set({ lastResult }),
      setRegionShot: (regionShot) => set({ regionShot }),
      // The window list given here is only a reset: the windows are asked for on their own.
      setSources: (monitors, windows, audioDevices) =>
        set({ monitors, windows, audioDevices, sourcesAnswered: true, windowsAnswered: windows.length > 0 }),
      setWindows: (windows) => set({ windows, windowsAnswered: true }),
      markAnswered: (list) => set(list === 'sources' ? { sourcesAnswered: true } : { windowsAnswered: true }),
      setError: (error) => set({ error }),
      setNotice: (notice) => set({ notice }),
      setTheme: (theme) => {
        writeStored(storageKeys.theme, theme);
        applyTheme(theme);
        set({ theme });
      },
      setLang: (lang) => {
        writeStored(storageKeys.lang, lang);
        set({ lang });
      },
      setMaximized: (maximized) => set({ maximized }),
      setPref: (keys) => {
        const prefs = { ...get().prefs, ...keys };
        writePrefs(prefs);
        set({ prefs });
      },
      resetAll: () => {
        applyTheme('indigo');
        writeStored(storageKeys.theme, 'indigo');
        writeStored(storageKeys.lang, 'ko');
        writePrefs({ ...defaultPrefs });
        set({ settings: copyOfDefaultSettings(), theme: 'indigo', lang: 'ko', prefs: { ...defaultPrefs } });
      },
    };
  });
}

export type AppStore = ReturnType<typeof createAppStore>;

export const appStore: AppStore = createAppStore();
