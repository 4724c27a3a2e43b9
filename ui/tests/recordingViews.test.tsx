import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ko } from '../src/i18n/texts';
import { appStore } from '../src/store/appStore';
import { installFakeBackEnd, stillPath, type FakeBackEnd } from './fakeBackEnd';
import { AppRoot } from '../src/app/AppRoot';
import { CountdownOverlay } from '../src/recording/CountdownOverlay';
import { RecordingHud } from '../src/recording/RecordingHud';
import { clockAtZero, clockRunning } from '../src/recording/activeClock';
import { beginRecording } from '../src/flows/recordingFlows';
import { RegionFrameView } from '../src/recording/RegionFrameView';
import { RegionSelectOverlay } from '../src/recording/RegionSelectOverlay';

const initialState = appStore.getState();
const store = () => appStore.getState();
let bridge: FakeBackEnd;

function setDevicePixelRatio(ratio: number) {
  Object.defineProperty(window, 'devicePixelRatio', { value: ratio, configurable: true });
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'],
  });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
  bridge = installFakeBackEnd();
  setDevicePixelRatio(1);
});

afterEach(async () => {
  // A start left waiting on its settle timer would hold the one-start-at-a-time guard into the
  // next test; a second is longer than any wait of the flows.
  await vi.advanceTimersByTimeAsync(1000);
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('CountdownOverlay', () => {
  it('counts 3, 2, 1 and starts the recording three seconds after it was shown', async () => {
    store().patch({ countdown: 3 });
    store().setRecorderState('counting');
    render(<CountdownOverlay />);
    expect(screen.getByText('3')).toBeTruthy();
    await advance(1000);
    expect(screen.getByText('2')).toBeTruthy();
    await advance(1000);
    expect(screen.getByText('1')).toBeTruthy();
    expect(bridge.names()).toEqual([]);
    await advance(1000);
    expect(store().recorderState).toBe('recording');
    expect(bridge.names()).toEqual(['enter_recording_mode']);
  });

  it('cancelled by its button returns to idle and never starts a recording', async () => {
    store().patch({ countdown: 3 });
    store().setRecorderState('counting');
    const { unmount } = render(<CountdownOverlay />);
    await advance(1500);
    fireEvent.click(screen.getByText(ko['countdown.cancel']));
    expect(store().recorderState).toBe('idle');
    unmount(); // the root removes the overlay once the state leaves "counting"
    await advance(10_000);
    expect(bridge.names()).toEqual([]);
  });
});

describe('the root during a countdown', () => {
  it('Escape returns to idle and no recording is ever started', async () => {
    store().patch({ countdown: 3 });
    render(<AppRoot />);
    await advance(0);
    fireEvent.click(screen.getByText(ko['recordbar.start']));
    expect(store().recorderState).toBe('counting');
    await advance(1000);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(store().recorderState).toBe('idle');
    expect(document.querySelector('.countdown-overlay')).toBeNull();
    await advance(10_000);
    expect(bridge.names()).not.toContain('enter_recording_mode');
    expect(bridge.names()).not.toContain('start_recording');
  });

  it('shows the control bar alone once recording, and the region overlay alone while selecting', async () => {
    store().patch({ countdown: 0 });
    const { container } = render(<AppRoot />);
    await advance(0);
    fireEvent.click(screen.getByText(ko['recordbar.start']));
    expect(container.querySelector('.app-shell')).toBeNull();
    expect(container.querySelector('.hud')).not.toBeNull();
    act(() => store().setRegionShot({ img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 }));
    expect(container.querySelector('.hud')).toBeNull();
    expect(container.querySelector('.region-overlay')).not.toBeNull();
  });
});

describe('RecordingHud', () => {
  it('keeps its time still while paused and goes on from the same value', async () => {
    bridge.setRecording(true);
    store().setRecordingClock(clockRunning(clockAtZero, performance.now())); // as a start's answer does
    store().setRecorderState('recording');
    render(<RecordingHud />);
    expect(screen.getByText('00:00')).toBeTruthy();
    await advance(2500);
    expect(screen.getByText('00:02')).toBeTruthy();

    fireEvent.click(screen.getByTitle(ko['hud.pause']));
    await advance(0);
    expect(store().recorderState).toBe('paused');
    expect(bridge.names()).toEqual(['pause_recording']);
    await advance(60_000);
    expect(screen.getByText('00:02')).toBeTruthy();

    fireEvent.click(screen.getByTitle(ko['hud.resume']));
    await advance(0);
    expect(store().recorderState).toBe('recording');
    await advance(600);
    expect(screen.getByText('00:03')).toBeTruthy();
    await advance(61_000);
    expect(screen.getByText('01:04')).toBeTruthy();
  });

  it('counts from the answer that the capture runs, not from the click', async () => {
    const release = bridge.hold('start_recording');
    const flow = beginRecording();
    render(<RecordingHud />);
    await advance(450 + 3000); // the control bar's settle, then a slow start
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording']);
    expect(screen.getByText('00:00')).toBeTruthy();
    release();
    await act(() => flow);
    await advance(2500);
    expect(screen.getByText('00:02')).toBeTruthy();
  });

  it('stands still from the pause request and runs again from the resume answer', async () => {
    bridge.setRecording(true);
    store().setRecordingClock(clockRunning(clockAtZero, performance.now()));
    store().setRecorderState('recording');
    render(<RecordingHud />);
    await advance(2500);
    const pauseAnswers = bridge.hold('pause_recording');
    fireEvent.click(screen.getByTitle(ko['hud.pause']));
    await advance(3000); // the capture takes its time to quit
    expect(screen.getByText('00:02')).toBeTruthy();
    pauseAnswers();
    await advance(0);
    expect(store().recorderState).toBe('paused');

    const resumeAnswers = bridge.hold('resume_recording');
    fireEvent.click(screen.getByTitle(ko['hud.resume']));
    await advance(3000); // the capture takes its time to start
    expect(screen.getByText('00:02')).toBeTruthy();
    resumeAnswers();
    await advance(1000);
    expect(store().recorderState).toBe('recording');
    expect(screen.getByText('00:03')).toBeTruthy();
  });

  it('gives a pause that fails its time back', async () => {
    bridge.setRecording(true);
    store().setRecordingClock(clockRunning(clockAtZero, performance.now()));
    store().setRecorderState('recording');
    render(<RecordingHud />);
    await advance(2500);
    bridge.fail('pause_recording', 'failed');
    fireEvent.click(screen.getByTitle(ko['hud.pause']));
    await advance(1000);
    expect(store().recorderState).toBe('recording');
    expect(screen.getByText('00:03')).toBeTruthy();
  });

  it('discards through the flow', async () => {
    bridge.setRecording(true);
    store().setRecorderState('recording');
    render(<RecordingHud />);
    fireEvent.click(screen.getByTitle(ko['hud.cancelDelete']));
    await advance(0);
    expect(bridge.names()).toEqual(['cancel_recording', 'exit_recording_mode', 'hide_region_frame']);
    expect(store().recorderState).toBe('idle');
  });

  it('is a window-drag region', () => {
    store().setRecorderState('recording');
    const { container } = render(<RecordingHud />);
    expect(container.firstElementChild?.hasAttribute('data-vimlo-drag-region')).toBe(true);
  });
});

describe('RegionSelectOverlay', () => {
  const shot = { img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 };

  function open(ratio: number, countdown: number) {
    setDevicePixelRatio(ratio);
    store().patch({ countdown, regionBorder: true });
    store().setRegionShot(shot);
    return render(<RegionSelectOverlay />);
  }

  function drag(overlay: Element, from: [number, number], to: [number, number]) {
    fireEvent.pointerDown(overlay, { clientX: from[0], clientY: from[1] });
    fireEvent.pointerMove(overlay, { clientX: to[0], clientY: to[1] });
    fireEvent.pointerUp(overlay, { clientX: to[0], clientY: to[1] });
  }

  it('shows the still through the asset URL with a fresh query', () => {
    const { container } = open(1, 0);
    const img = container.querySelector('img')!;
    expect(img.getAttribute('src')).toMatch(/^vimlo-asset:\/\/\/tmp\/vimlo-region\.bmp\?v=\d+$/);
  });

  it.each([
    [1, { x: 100, y: 100, width: 300, height: 200 }, '300 × 200'],
    [1.5, { x: 150, y: 150, width: 450, height: 300 }, '450 × 300'],
  ])('at a ratio of %s turns a drag (100,100)-(400,300) into %o', async (ratio, expected, label) => {
    const { container } = open(ratio, 0);
    const overlay = container.firstElementChild!;
    drag(overlay, [100, 100], [400, 300]);
    expect(screen.getByText(label)).toBeTruthy();
    fireEvent.click(screen.getByText(ko['region.start']));
    expect(store().settings.mode).toBe('region');
    expect(store().settings.region).toEqual(expected);
    await advance(300);
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording', 'show_region_frame']);
    expect((bridge.argsOf('start_recording')!.settings as { region: unknown }).region).toEqual(expected);
  });

  it('starts once when the start button is pressed again while the start runs', async () => {
    // A double click and a held Enter both reach the button as further clicks.
    const { container } = open(1, 0);
    drag(container.firstElementChild!, [100, 100], [400, 300]);
    const button = screen.getByText(ko['region.start']).closest('button')!;
    for (let i = 0; i < 3; i++) fireEvent.click(button);
    expect(container.querySelector('.region-toolbar')).toBeNull();
    await advance(300);
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording', 'show_region_frame']);
  });

  it('drops a drag under 12 CSS pixels so a new one can start', () => {
    const { container } = open(1, 0);
    const overlay = container.firstElementChild!;
    drag(overlay, [100, 100], [111, 300]);
    expect(screen.queryByText(ko['region.start'])).toBeNull();
    drag(overlay, [100, 100], [112, 112]);
    expect(screen.getByText(ko['region.start'])).toBeTruthy();
  });

  it('drags again after clearing the selection', () => {
    const { container } = open(1, 0);
    const overlay = container.firstElementChild!;
    drag(overlay, [100, 100], [400, 300]);
    fireEvent.click(screen.getByText(ko['region.again']));
    expect(screen.queryByText('300 × 200')).toBeNull();
    drag(overlay, [10, 10], [110, 60]);
    expect(screen.getByText('100 × 50')).toBeTruthy();
  });

  it('runs its own countdown in the selection, then starts', async () => {
    const { container } = open(1, 3);
    drag(container.firstElementChild!, [100, 100], [400, 300]);
    fireEvent.click(screen.getByText(ko['region.start']));
    expect(screen.getByText('3')).toBeTruthy();
    expect(screen.queryByText(ko['region.start'])).toBeNull();
    await advance(1000);
    await advance(1000);
    expect(screen.getByText('1')).toBeTruthy();
    expect(bridge.names()).toEqual([]);
    await advance(1000);
    expect(bridge.names()).toEqual(['enter_recording_mode']);
  });

  it.each([
    ['the cancel button', () => fireEvent.click(screen.getByText(ko['region.cancel']))],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
  ])('cancelled by %s during its countdown closes and never records', async (_name, cancel) => {
    const { container, unmount } = open(1, 3);
    drag(container.firstElementChild!, [100, 100], [400, 300]);
    if (_name === 'Escape') fireEvent.click(screen.getByText(ko['region.start']));
    cancel();
    expect(store().regionShot).toBeNull();
    unmount(); // the root removes the overlay once regionShot is null
    await advance(10_000);
    expect(bridge.names()).toEqual(['finish_region_select']);
  });
});

describe('RegionFrameView', () => {
  it('places the outline by the monitor origin and the ratio, removes it on hide and stops listening', () => {
    setDevicePixelRatio(2);
    const { container, unmount } = render(<RegionFrameView />);
    act(() => bridge.emit('regionframe://show', { h: 600, monX: 1920, monY: 0, w: 800, x: 2100, y: 100 }));
    const box = container.querySelector<HTMLElement>('.region-frame-box')!;
    expect([box.style.left, box.style.top, box.style.width, box.style.height]).toEqual([
      '90px',
      '50px',
      '400px',
      '300px',
    ]);
    act(() => bridge.emit('regionframe://hide', null));
    expect(container.querySelector('.region-frame-box')).toBeNull();
    expect(bridge.listenerCount()).toBe(2);
    unmount();
    expect(bridge.listenerCount()).toBe(0);
  });
});
