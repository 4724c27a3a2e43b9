// The side effects of the main window's root, one hook each. Hooks that need the program
// take `host` and do nothing outside it.
import { useEffect, useRef } from 'react';
import { api } from '../api';
import { events } from '../api/commands';
import { listenEvent } from '../api/events';
import { isMaximized, onWindowResized } from '../api/window';
import { dispatchHotkey } from '../hotkeys/dispatchHotkey';
import { appStore, type AppState } from '../store/appStore';

export const noticeTimeoutMs = 5000;
export const autosaveDelayMs = 400;

export const windowSizes = {
  normal: { width: 880, height: 600 },
  editor: { width: 1120, height: 760 },
} as const;

export function useWindowState(host: boolean) {
  useEffect(() => {
    if (!host) return;
    const refresh = () => {
      isMaximized().then(
        (flag) => appStore.getState().setMaximized(flag),
        () => {},
      );
    };
    refresh();
    return onWindowResized(refresh);
  }, [host]);
}

export function useNoticeTimeout() {
  const notice = appStore((state) => state.notice);
  useEffect(() => {
    if (notice === null) return;
    const timer = setTimeout(() => appStore.getState().setNotice(null), noticeTimeoutMs);
    return () => clearTimeout(timer);
  }, [notice]);
}

export function useHotkeys(host: boolean) {
  useEffect(() => {
    if (!host) return;
    return listenEvent(events.hotkey, (action) => void dispatchHotkey(action));
  }, [host]);
}

// Escape is how the countdown is cancelled from the keyboard.
export function useEscapeCancelsCountdown() {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      const state = appStore.getState();
      if (state.recorderState === 'counting') state.setRecorderState('idle');
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

// The editor gets a larger window. Nothing is resized while the window is the control bar,
// the region overlay or maximized, and a size is sent only when the wanted class changes.
export function useWindowSizing(host: boolean) {
  const view = appStore((state) => state.view);
  const recorderState = appStore((state) => state.recorderState);
  const regionShot = appStore((state) => state.regionShot);
  const maximized = appStore((state) => state.maximized);
  const applied = useRef<keyof typeof windowSizes | null>(null);
  useEffect(() => {
    if (!host) return;
    if (recorderState === 'recording' || recorderState === 'paused' || regionShot !== null || maximized) return;
    const wanted = view === 'editor' ? 'editor' : 'normal';
    if (wanted === applied.current) return;
    applied.current = wanted;
    const { width, height } = windowSizes[wanted];
    api.resizeMain(width, height).catch(() => {});
  }, [host, view, recorderState, regionShot, maximized]);
}

// Restores the saved settings (never the region or the window, which belong to the last
// session), then saves each change after 400 ms of quiet so a dragged slider writes once.
export function useSettingsSync(host: boolean) {
  useEffect(() => {
    if (!host) return;
    let ended = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let unsubscribe = () => {};

    const watch = () => {
      if (ended) return;
      let saved = appStore.getState().settings;
      unsubscribe = appStore.subscribe((state: AppState) => {
        if (state.settings === saved) return;
        saved = state.settings;
        clearTimeout(timer);
        const toSave = saved;
        timer = setTimeout(() => void api.saveSettings(toSave).catch(() => {}), autosaveDelayMs);
      });
    };

    api.loadSettings().then(
      (stored) => {
        if (!ended && stored !== null && typeof stored === 'object' && !Array.isArray(stored)) {
          appStore.getState().patch({ ...stored, region: null, windowId: null });
        }
        watch();
      },
      watch,
    );

    return () => {
      ended = true;
      clearTimeout(timer);
      unsubscribe();
    };
  }, [host]);
}
