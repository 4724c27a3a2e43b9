import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { playShutter, startFlow, stopFlow } from '../src/flows';
import { dispatchHotkey } from '../src/hotkeys/dispatchHotkey';
import { appStore, type RecorderState } from '../src/store/appStore';
import { hotkeyCapture } from '../src/store/hotkeyCapture';
import { installFakeBridge } from './fakeBridge';

// The pause is the HUD's own flow, run for real; the others are only counted.
vi.mock('../src/flows', async (importOriginal) => ({
  startFlow: vi.fn(async () => {}),
  stopFlow: vi.fn(async () => {}),
  startRunning: vi.fn(() => false),
  playShutter: vi.fn(),
  togglePause: (await importOriginal<typeof import('../src/flows')>()).togglePause,
}));

const shot = { img: '/tmp/vimlo-region.bmp', ox: 0, oy: 0, width: 1920, height: 1080 };
let fake: ReturnType<typeof installFakeBridge>;

beforeEach(() => {
  fake = installFakeBridge({ take_screenshot: '/home/me/Pictures/Vimlo/shot.png', begin_region_select: shot });
  appStore.setState({ recorderState: 'idle', notice: null, regionShot: null, lang: 'en' });
  appStore.getState().patch({ monitorId: '1' });
  vi.mocked(startFlow).mockClear();
  vi.mocked(stopFlow).mockClear();
  vi.mocked(playShutter).mockClear();
});

afterEach(() => {
  hotkeyCapture.active = false;
});

const effects = () => ({
  start: vi.mocked(startFlow).mock.calls.length,
  stop: vi.mocked(stopFlow).mock.calls.length,
  commands: fake.invoke.mock.calls.map(([name]) => name),
  state: appStore.getState().recorderState,
});

describe('dispatchHotkey', () => {
  it.each<[string, RecorderState, { start?: number; stop?: number; commands?: string[]; state?: RecorderState }]>([
    ['toggle-record', 'idle', { start: 1 }],
    ['toggle-record', 'done', { start: 1 }],
    ['toggle-record', 'error', { start: 1 }],
    ['toggle-record', 'recording', { stop: 1 }],
    ['toggle-record', 'paused', { stop: 1 }],
    ['toggle-record', 'counting', {}],
    ['toggle-record', 'processing', {}],
    ['toggle-pause', 'recording', { commands: ['pause_recording'], state: 'paused' }],
    ['toggle-pause', 'paused', { commands: ['resume_recording'], state: 'recording' }],
    ['toggle-pause', 'idle', {}],
    ['toggle-pause', 'counting', {}],
    ['region', 'idle', { commands: ['begin_region_select'] }],
    ['region', 'counting', { commands: ['begin_region_select'] }],
    ['region', 'done', { commands: ['begin_region_select'] }],
    ['region', 'recording', {}],
    ['region', 'paused', {}],
    ['region', 'processing', {}],
    ['unknown-action', 'idle', {}],
  ])('%s while %s', async (action, recorderState, expected) => {
    appStore.setState({ recorderState });
    await dispatchHotkey(action);
    expect(effects()).toEqual({ start: 0, stop: 0, commands: [], state: recorderState, ...expected });
    expect(appStore.getState().regionShot).toEqual(expected.commands?.includes('begin_region_select') ? shot : null);
  });

  it('screenshot plays the shutter, shoots the chosen monitor and shows the path', async () => {
    await dispatchHotkey('screenshot');
    expect(playShutter).toHaveBeenCalledOnce();
    expect(fake.calls('take_screenshot')).toEqual([{ monitorId: '1' }]);
    expect(appStore.getState().notice).toEqual({ text: 'Screenshot saved', path: '/home/me/Pictures/Vimlo/shot.png' });
  });

  it.each(['toggle-record', 'toggle-pause', 'screenshot', 'region'])('%s does nothing during hotkey capture', async (action) => {
    hotkeyCapture.active = true;
    appStore.setState({ recorderState: 'recording' });
    await dispatchHotkey(action);
    expect(effects()).toEqual({ start: 0, stop: 0, commands: [], state: 'recording' });
    expect(playShutter).not.toHaveBeenCalled();
    expect(appStore.getState().notice).toBeNull();
  });

  it.each([
    ['toggle-pause', 'recording', 'pause_recording'],
    ['screenshot', 'idle', 'take_screenshot'],
    ['region', 'idle', 'begin_region_select'],
  ] as const)('a failing command ends %s with no change', async (action, recorderState, command) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeBridge({ [command]: () => { throw 'failed'; } });
    appStore.setState({ recorderState });
    await dispatchHotkey(action);
    expect(appStore.getState()).toMatchObject({ recorderState, notice: null, error: null, regionShot: null });
  });
});
