import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ko } from '../src/i18n/texts';
import { appStore } from '../src/store/appStore';
import { installFakeBackEnd, type FakeBackEnd } from './fakeBackEnd';
import { HomeScreen } from '../src/screens/HomeScreen';
import { recordBarState } from '../src/screens/home/recordBarState';
import type { CaptureMode } from '../src/api';

const initialState = appStore.getState();
const store = () => appStore.getState();
let bridge: FakeBackEnd;

const twoMonitors = [
  { id: '0', name: 'DP-1', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true },
  { id: '1', name: 'HDMI-1', width: 2560, height: 1440, x: 1920, y: 0, isPrimary: false },
];

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
  bridge = installFakeBackEnd();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function renderHome() {
  const view = render(<HomeScreen />);
  await act(async () => undefined);
  return view;
}

describe('recordBarState', () => {
  it.each([
    ['fullscreen', { mode: 'fullscreen', region: null, windowId: null }, false, false, 'recordbar.start'],
    [
      'region missing',
      { mode: 'region', region: null, windowId: null },
      true,
      false,
      'recordbar.startRegion',
    ],
    [
      'region of 14 by 400',
      { mode: 'region', region: { x: 0, y: 0, width: 14, height: 400 }, windowId: null },
      true,
      false,
      'recordbar.startRegion',
    ],
    [
      'region set',
      { mode: 'region', region: { x: 0, y: 0, width: 16, height: 16 }, windowId: null },
      false,
      false,
      'recordbar.start',
    ],
    [
      'window missing',
      { mode: 'window', region: null, windowId: null },
      false,
      true,
      'recordbar.startWindow',
    ],
    ['empty window id', { mode: 'window', region: null, windowId: '' }, false, true, 'recordbar.startWindow'],
    ['window set', { mode: 'window', region: null, windowId: '42' }, false, false, 'recordbar.start'],
  ])('%s', (_name, inputs, regionMissing, windowMissing, labelKey) => {
    expect(recordBarState({ ...inputs, recorderState: 'idle' })).toEqual({
      regionMissing,
      windowMissing,
      disabled: false,
      labelKey,
    });
  });

  it.each([
    ['idle', false],
    ['counting', true],
    ['recording', true],
    ['paused', true],
    ['processing', true],
    ['done', false],
    ['error', false],
  ])('the record button while %s is disabled: %s', (recorderState, disabled) => {
    expect(recordBarState({ mode: 'region', region: null, windowId: null, recorderState }).disabled).toBe(
      disabled,
    );
  });
});

describe('HomeScreen', () => {
  it('loads monitors and audio devices together and shows the count only for several monitors', async () => {
    await renderHome();
    expect(bridge.names().sort()).toEqual(['list_audio_devices', 'list_monitors']);
    expect(screen.getByText('Screen 0 (1920×1080)')).toBeTruthy();
    expect(screen.queryByText(/\(\d+대\)/)).toBeNull();
    act(() => store().setSources(twoMonitors, [], []));
    expect(screen.getByText(/\(2대\)$/)).toBeTruthy();
  });

  it('highlights the primary monitor while none was chosen, and a screenshot sends a null monitor', async () => {
    await renderHome();
    act(() => store().setSources(twoMonitors, [], []));
    const primary = screen.getByText('DP-1').closest('button')!;
    expect(primary.getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByText('HDMI-1'));
    expect(store().settings.monitorId).toBe('1');
    act(() => store().patch({ monitorId: null }));
    fireEvent.click(screen.getByText(/스크린샷/));
    await act(async () => undefined);
    expect(bridge.argsOf('take_screenshot')).toEqual({ monitorId: null });
    expect(store().notice).toEqual({
      text: '스크린샷이 저장되었습니다',
      path: '/root/Pictures/Vimlo/vimlo-2026-12-15_18-00-00.png',
    });
  });

  it('asks for the windows in window mode and again each time the mode becomes window', async () => {
    store().patch({ mode: 'window' });
    await renderHome();
    expect(bridge.names().filter((n) => n === 'list_windows')).toHaveLength(1);
    expect(screen.getByText('xterm', { selector: '.list-picker-label' })).toBeTruthy();
    fireEvent.click(screen.getByText(ko['home.mode.fullscreen']));
    fireEvent.click(screen.getByText(ko['home.mode.window']));
    await act(async () => undefined);
    expect(bridge.names().filter((n) => n === 'list_windows')).toHaveLength(2);
  });

  it.each<[string, CaptureMode, string, string]>([
    ['the monitors', 'fullscreen', 'list_monitors', ko['home.noItems']],
    ['the windows', 'window', 'list_windows', ko['home.windowEmpty']],
    ['the audio devices', 'fullscreen', 'list_audio_devices', ko['home.micDefault']],
  ])('shows no "none" text for %s before they have answered', async (_name, mode, command, noneText) => {
    store().patch({ mode });
    const release = bridge.hold(command);
    bridge.fail(command, 'boom');
    await renderHome();
    expect(screen.queryByText(noneText)).toBeNull();
    release();
    await act(async () => undefined);
    await act(async () => undefined);
    // A list that failed to load keeps what it had, here nothing: now it is "none".
    expect(screen.getByText(noneText)).toBeTruthy();
  });

  it('keeps the window list of an earlier answer while it asks again', async () => {
    store().patch({ mode: 'window' });
    await renderHome();
    fireEvent.click(screen.getByText(ko['home.mode.fullscreen']));
    const release = bridge.hold('list_windows');
    fireEvent.click(screen.getByText(ko['home.mode.window']));
    await act(async () => undefined);
    expect(screen.getByText('xterm', { selector: '.list-picker-label' })).toBeTruthy();
    expect(screen.queryByText(ko['home.windowEmpty'])).toBeNull();
    release();
  });

  it('shows the empty window list, the warning and the start label without disabling the button', async () => {
    store().patch({ mode: 'window' });
    bridge.fail('list_windows', 'boom');
    await renderHome();
    expect(screen.getByText(ko['home.windowEmpty'])).toBeTruthy();
    expect(screen.getByText(ko['recordbar.windowMissing'])).toBeTruthy();
    const button = screen.getByText(ko['recordbar.startWindow']).closest('button')!;
    expect(button.disabled).toBe(false);
  });

  it('shows the size of a region too small to record, with the warning', async () => {
    store().patch({ mode: 'region', region: { x: 0, y: 0, width: 14, height: 400 } });
    await renderHome();
    expect(screen.getByText('영역 선택됨 — 14×400 · 다시 선택')).toBeTruthy();
    expect(screen.getByText(ko['recordbar.regionMissing'])).toBeTruthy();
    expect(screen.getByText(ko['recordbar.startRegion'])).toBeTruthy();
  });

  it('the region button opens the overlay and shows nothing when the selection cannot start', async () => {
    store().patch({ mode: 'region' });
    await renderHome();
    fireEvent.click(screen.getByText(ko['home.regionDrag']));
    await act(async () => undefined);
    expect(store().regionShot).not.toBeNull();
    act(() => store().setRegionShot(null));
    bridge.fail('begin_region_select', 'boom');
    fireEvent.click(screen.getByText(ko['home.regionDrag']));
    await act(async () => undefined);
    expect(store().regionShot).toBeNull();
    expect(store().error).toBeNull();
  });

  it.each([
    [{ kind: 'solid', value: '#0b0d14' }, 'mono'],
    [{ kind: 'none', value: '' }, 'none'],
    [{ kind: 'gradient', value: 'sunset' }, 'sunset'],
  ])('the background %o highlights the %s tile', async (background, id) => {
    store().patch({ background });
    await renderHome();
    const pressed = screen.getAllByRole('button').filter((b) => b.getAttribute('aria-pressed') === 'true');
    expect(pressed.map((b) => b.title)).toEqual([id]);
  });

  it('a tile writes its kind and value', async () => {
    await renderHome();
    fireEvent.click(screen.getByTitle('aurora'));
    expect(store().settings.background).toEqual({ kind: 'gradient', value: 'aurora' });
  });

  it('the sliders stay within 0 to 30 and 0 to 40 and write whole numbers', async () => {
    const { container } = await renderHome();
    const [padding, radius] = container.querySelectorAll<HTMLInputElement>('input[type="range"]');
    expect([padding.min, padding.max, padding.step, radius.min, radius.max]).toEqual([
      '0',
      '30',
      '1',
      '0',
      '40',
    ]);
    fireEvent.change(padding, { target: { value: '45' } });
    fireEvent.change(radius, { target: { value: '17' } });
    expect(store().settings.padding).toBe(30);
    expect(store().settings.cornerRadius).toBe(17);
  });

  it.each([
    [
      'a failed screenshot',
      'take_screenshot',
      /스크린샷$/,
      '스크린샷 실패: ffmpeg 처리 실패: 알 수 없는 오류',
    ],
    [
      'a folder that cannot open',
      'open_url',
      ko['home.openRecordingsFolder'],
      '폴더 열기 실패: ffmpeg 처리 실패: 알 수 없는 오류',
    ],
  ])('%s shows its banner', async (_name, failing, button, banner) => {
    bridge.fail(failing, 'ffmpeg 처리 실패: 알 수 없는 오류');
    await renderHome();
    fireEvent.click(screen.getByText(button));
    await act(async () => undefined);
    expect(store().error).toBe(banner);
  });

  it('opens the recordings folder through the default handler', async () => {
    await renderHome();
    fireEvent.click(screen.getByText(ko['home.openRecordingsFolder']));
    await act(async () => undefined);
    expect(bridge.names().slice(-2)).toEqual(['output_directory', 'open_url']);
    expect(bridge.argsOf('open_url')).toEqual({ url: '/root/Videos/Vimlo' });
  });
});

describe('the shutter', () => {
  // The page keeps one audio context for its whole life, so the fake records into shared lists.
  const burstStarts: number[] = [];
  let contextsMade = 0;
  class FakeContext {
    state = 'running';
    sampleRate = 48_000;
    currentTime = 1;
    destination = {};
    constructor() {
      contextsMade++;
    }
    createBuffer = (_channels: number, length: number) => ({
      length,
      getChannelData: () => new Float32Array(length),
    });
    createBufferSource = () => ({
      connect: () => undefined,
      start: (at: number) => burstStarts.push(at),
      stop: () => undefined,
    });
    createBiquadFilter = () => ({ connect: () => undefined, frequency: { value: 0 }, Q: { value: 0 } });
    createGain = () => ({
      connect: () => undefined,
      gain: { setValueAtTime: () => undefined, exponentialRampToValueAtTime: () => undefined },
    });
    resume = async () => undefined;
  }

  it.each([
    ['off', []],
    ['on', [1, 1.07]],
    [null, [1, 1.07]],
    ['anything else', [1, 1.07]],
  ])('with vimlo.sound %s plays bursts at %o', async (value, bursts) => {
    vi.stubGlobal('AudioContext', FakeContext);
    burstStarts.length = 0;
    if (value !== null) localStorage.setItem('vimlo.sound', value);
    await renderHome();
    fireEvent.click(screen.getByText(/스크린샷$/));
    expect(burstStarts.map((t) => Math.round(t * 100) / 100)).toEqual(bursts);
    expect(contextsMade).toBeLessThanOrEqual(1);
  });
});
