import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoot } from '../src/app/AppRoot';
import { appStore, type AppState } from '../src/store/appStore';
import { copyOfDefaultSettings } from '../src/store/defaults';
import { installFakeBridge } from './fakeBridge';

const fresh = appStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  appStore.setState({
    view: 'home',
    settings: copyOfDefaultSettings(),
    recorderState: 'idle',
    regionShot: null,
    maximized: false,
    error: null,
    notice: null,
    lang: 'en',
  });
});

afterEach(() => {
  vi.useRealTimers();
  appStore.setState(fresh);
});

// Lets awaited command answers run.
const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const set = (state: Partial<AppState>) => act(() => appStore.setState(state));

describe('AppRoot settings load and autosave', () => {
  it('restores saved settings without the region and the window, and does not save them back', async () => {
    const fake = installFakeBridge({
      load_settings: { fps: 60, region: { x: 0, y: 0, width: 100, height: 100 }, windowId: '77', future: 1 },
    });
    render(<AppRoot />);
    await settle();
    expect(appStore.getState().settings).toMatchObject({ fps: 60, region: null, windowId: null, future: 1, countdown: 3 });
    await advance(1000);
    expect(fake.calls('save_settings')).toEqual([]);
  });

  it('saves once, 400 ms after the last of a burst of changes, with the last value', async () => {
    const fake = installFakeBridge({ load_settings: null });
    render(<AppRoot />);
    await settle();
    for (let fps = 1; fps <= 10; fps++) {
      act(() => appStore.getState().patch({ fps }));
      await advance(399);
    }
    expect(fake.calls('save_settings')).toEqual([]);
    await advance(1);
    expect(fake.calls('save_settings')).toEqual([{ settings: expect.objectContaining({ fps: 10 }) }]);
  });

  it('also starts watching when loading fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = installFakeBridge({ load_settings: () => { throw 'broken'; } });
    render(<AppRoot />);
    await settle();
    act(() => appStore.getState().patch({ showKeys: true }));
    await advance(400);
    expect(fake.calls('save_settings')).toHaveLength(1);
  });

  it('stops saving on unmount', async () => {
    const fake = installFakeBridge();
    const { unmount } = render(<AppRoot />);
    await settle();
    act(() => appStore.getState().patch({ fps: 24 }));
    unmount();
    await advance(1000);
    expect(fake.calls('save_settings')).toEqual([]);
  });
});

describe('AppRoot window size per view', () => {
  it('sends a size only when the size class changes, and none while recording, selecting or maximized', async () => {
    const fake = installFakeBridge();
    render(<AppRoot />);
    await settle();
    set({ view: 'library' });
    set({ view: 'editor' });
    set({ view: 'editor', recorderState: 'done' });
    set({ view: 'home', maximized: true });
    set({ view: 'settings' });
    set({ maximized: false });
    set({ view: 'editor', recorderState: 'recording' });
    set({ recorderState: 'paused' });
    set({ recorderState: 'idle', regionShot: { img: '', ox: 0, oy: 0, width: 1, height: 1 } });
    set({ regionShot: null });
    await settle();
    expect(fake.calls('resize_main')).toEqual([
      { width: 880, height: 600 },
      { width: 1120, height: 760 },
      { width: 880, height: 600 },
      { width: 1120, height: 760 },
    ]);
  });
});

describe('AppRoot notices, Escape and hotkeys', () => {
  it('clears a notice 5 s after the newest one', async () => {
    render(<AppRoot />);
    set({ notice: { text: 'first' } });
    await advance(4000);
    set({ notice: { text: 'second' } });
    await advance(4000);
    expect(screen.getByText('second')).toBeTruthy();
    await advance(1000);
    expect(appStore.getState().notice).toBeNull();
  });

  it.each([
    ['counting', 'idle'],
    ['idle', 'idle'],
    ['processing', 'processing'],
  ] as const)('Escape while %s leaves %s', (before, after) => {
    render(<AppRoot />);
    set({ recorderState: before });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(appStore.getState().recorderState).toBe(after);
  });

  it('runs the hotkey event through the dispatcher and stops listening on unmount', async () => {
    const fake = installFakeBridge({ take_screenshot: '/p/shot.png' });
    const { unmount } = render(<AppRoot />);
    await settle();
    fake.emit('vimlo://hotkey', 'screenshot');
    await settle();
    expect(appStore.getState().notice).toEqual({ text: 'Screenshot saved', path: '/p/shot.png' });
    unmount();
    expect(fake.listenerCount()).toBe(0);
  });
});

describe('AppRoot frame', () => {
  it.each([
    ['home', 'HomeScreen'],
    ['library', 'LibraryScreen'],
    ['editor', 'EditorScreen'],
    ['settings', 'SettingsScreen'],
  ] as const)('shows the %s screen inside the frame', (view, name) => {
    render(<AppRoot />);
    set({ view });
    expect(document.querySelector(`.app-shell [data-screen="${name}"]`)).toBeTruthy();
  });

  it.each([
    [{ regionShot: { img: '', ox: 0, oy: 0, width: 1, height: 1 }, recorderState: 'recording' as const }, 'RegionSelectOverlay'],
    [{ recorderState: 'recording' as const }, 'RecordingHud'],
    [{ recorderState: 'paused' as const }, 'RecordingHud'],
  ])('%o shows %s alone', (state, name) => {
    render(<AppRoot />);
    set(state);
    expect(document.querySelector('.app-shell')).toBeNull();
    expect(document.querySelector(`[data-screen="${name}"]`)).toBeTruthy();
  });

  it('shows the countdown and the processing layer over the content', () => {
    render(<AppRoot />);
    set({ recorderState: 'counting' });
    expect(document.querySelector('.app-content [data-screen="CountdownOverlay"]')).toBeTruthy();
    set({ recorderState: 'processing' });
    expect(screen.getByText('Processing…')).toBeTruthy();
  });

  it('banners close with their button; the open-folder button needs a path and the host', async () => {
    render(<AppRoot />);
    set({ error: 'Something broke', notice: { text: 'Saved', path: '/v/a.mp4' } });
    expect(screen.queryByText('Open folder')).toBeNull();
    const [closeError, closeNotice] = screen.getAllByRole('button', { name: '✕' });
    fireEvent.click(closeError);
    expect(appStore.getState().error).toBeNull();
    fireEvent.click(closeNotice);
    expect(appStore.getState().notice).toBeNull();
  });

  it('in the host the notice reveals its file', async () => {
    const fake = installFakeBridge();
    render(<AppRoot />);
    set({ notice: { text: 'Saved', path: '/v/a.mp4' } });
    fireEvent.click(screen.getByText('Open folder'));
    await settle();
    expect(fake.calls('reveal_in_folder')).toEqual([{ path: '/v/a.mp4' }]);
  });

  it('title bar buttons switch the view and toggle maximize', async () => {
    const fake = installFakeBridge();
    render(<AppRoot />);
    fireEvent.click(screen.getByRole('button', { name: 'Library' }));
    expect(appStore.getState().view).toBe('library');
    vi.mocked(fake.bridge.window.isMaximized).mockResolvedValue(true);
    fireEvent.click(screen.getByRole('button', { name: 'Maximize' }));
    await settle();
    expect(fake.bridge.window.toggleMaximize).toHaveBeenCalledOnce();
    expect(screen.getByRole('button', { name: 'Restore' })).toBeTruthy();
  });
});
