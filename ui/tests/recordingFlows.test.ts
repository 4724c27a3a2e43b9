import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LangCode } from '../src/i18n/texts';
import { appStore, type RecorderState } from '../src/store/appStore';
import { installFakeBackEnd, recordedMedia, stillPath, type FakeBackEnd } from './fakeBackEnd';
import { elapsedMs } from '../src/recording/activeClock';
import {
  beginRecording,
  cancelFlow,
  startAfterRegion,
  startFlow,
  stopFlow,
  togglePause,
} from '../src/flows/recordingFlows';
import { dispatchHotkey } from '../src/hotkeys/dispatchHotkey';

const initialState = appStore.getState();
let bridge: FakeBackEnd;

function settle() {
  // Lets the awaited command answers (promise callbacks) run without moving the clock.
  return vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
  bridge = installFakeBackEnd();
});

afterEach(async () => {
  // A start left waiting on its settle timer would hold the one-start-at-a-time guard into the
  // next test; a second is longer than any wait of the flows.
  await vi.advanceTimersByTimeAsync(1000);
  vi.useRealTimers();
});

const store = () => appStore.getState();
const region = (width: number, height: number) => ({ x: 100, y: 100, width, height });

describe('startFlow', () => {
  it('with no countdown shows the HUD at once, enters the control bar and starts 450 ms later', async () => {
    store().patch({ countdown: 0 });
    const flow = startFlow();
    expect(store().recorderState).toBe('recording');
    await settle();
    expect(bridge.names()).toEqual(['enter_recording_mode']);
    await vi.advanceTimersByTimeAsync(449);
    expect(bridge.names()).toEqual(['enter_recording_mode']);
    await vi.advanceTimersByTimeAsync(1);
    await flow;
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording']);
    expect(bridge.argsOf('start_recording')).toEqual({ settings: store().settings });
    expect(Object.keys(store().settings)).toHaveLength(20);
    expect(store().recorderState).toBe('recording');
  });

  it('with a countdown only starts counting', async () => {
    store().patch({ countdown: 3 });
    await startFlow();
    expect(store().recorderState).toBe('counting');
    expect(bridge.names()).toEqual([]);
  });

  it.each([
    ['no region', null],
    ['a region under 16 pixels', region(14, 400)],
  ])('in region mode with %s opens region selection and leaves the state', async (_name, r) => {
    store().patch({ mode: 'region', region: r });
    await startFlow();
    expect(bridge.names()).toEqual(['begin_region_select']);
    expect(store().regionShot).toEqual({ img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 });
    expect(store().recorderState).toBe('idle');
  });

  it('records a region picked earlier without the overlay and without its outline', async () => {
    store().patch({ mode: 'region', region: region(640, 480), regionBorder: true, countdown: 0 });
    const flow = startFlow();
    await vi.runAllTimersAsync();
    await flow;
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording']);
  });

  it('in window mode without a window asks for one and sends nothing', async () => {
    store().patch({ mode: 'window', windowId: null });
    await startFlow();
    expect(store().error).toBe('녹화할 창을 먼저 선택하세요.');
    expect(bridge.names()).toEqual([]);
    expect(store().recorderState).toBe('idle');
  });

  it.each<RecorderState>(['done', 'error'])('starts again from %s', async (state) => {
    store().setRecorderState(state);
    store().patch({ countdown: 5 });
    await startFlow();
    expect(store().recorderState).toBe('counting');
  });
});

describe('failure banners', () => {
  it.each([
    {
      name: 'region selection that cannot start',
      lang: 'ko',
      setup: () => store().patch({ mode: 'region', region: null }),
      failing: 'begin_region_select',
      backEnd: 'ffmpeg 처리 실패: 알 수 없는 오류',
      run: startFlow,
      banner: '영역 선택을 시작하지 못했습니다: ffmpeg 처리 실패: 알 수 없는 오류',
      state: 'idle',
    },
    {
      name: 'screen capture that does not start',
      lang: 'ko',
      setup: () => undefined,
      failing: 'start_recording',
      backEnd: '화면 캡처를 시작하지 못했습니다 (ffmpeg 종료코드 1). x11grab failed',
      run: beginRecording,
      banner:
        '녹화를 시작하지 못했습니다: 화면 캡처를 시작하지 못했습니다 (ffmpeg 종료코드 1). x11grab failed',
      state: 'error',
    },
    {
      name: 'start in English',
      lang: 'en',
      setup: () => undefined,
      failing: 'start_recording',
      backEnd: '이미 녹화 중입니다.',
      run: beginRecording,
      banner: "Couldn't start recording: 이미 녹화 중입니다.",
      state: 'error',
    },
    {
      name: 'stop that cannot save',
      lang: 'en',
      setup: () => {
        bridge.setRecording(true);
        store().setRecorderState('recording');
      },
      failing: 'stop_recording',
      backEnd: '세그먼트 합치기에 실패했습니다.',
      run: stopFlow,
      banner: "Couldn't save the recording: 세그먼트 합치기에 실패했습니다.",
      state: 'error',
    },
  ])('$name', async ({ lang, setup, failing, backEnd, run, banner, state }) => {
    store().setLang(lang as LangCode);
    setup();
    bridge.fail(failing, backEnd);
    const flow = run();
    await vi.runAllTimersAsync();
    await flow;
    expect(store().error).toBe(banner);
    expect(store().recorderState).toBe(state);
  });
});

describe('beginRecording', () => {
  it.each(['enter_recording_mode', 'start_recording'])(
    'restores the main window when %s fails',
    async (failing) => {
      bridge.fail(failing, 'boom');
      const flow = beginRecording();
      await vi.runAllTimersAsync();
      await flow;
      expect(bridge.names().at(-1)).toBe('exit_recording_mode');
      expect(bridge.names()).not.toContain('show_region_frame');
      expect(store().recorderState).toBe('error');
    },
  );
});

describe('the control bar clock', () => {
  const shown = () => elapsedMs(store().recordingClock, performance.now());

  it.each([
    ['after the record button', beginRecording],
    ['after a region pick', startAfterRegion],
  ])('%s runs from the start answer to the stop request', async (_, start) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'] });
    store().patch({ mode: 'region', region: region(640, 480), regionBorder: false });
    const startAnswers = bridge.hold('start_recording');
    const flow = start();
    await vi.advanceTimersByTimeAsync(2000);
    expect(shown()).toBe(0);
    startAnswers();
    await flow;
    await vi.advanceTimersByTimeAsync(4000);
    const stopAnswers = bridge.hold('stop_recording');
    const stop = stopFlow();
    await vi.advanceTimersByTimeAsync(3000); // assembling the file takes its time
    expect(shown()).toBe(4000);
    stopAnswers();
    await stop;
    expect(store().recorderState).toBe('done');
  });

  it('starts from zero for each recording', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'] });
    const first = beginRecording();
    await vi.advanceTimersByTimeAsync(450);
    await first;
    await vi.advanceTimersByTimeAsync(5000);
    await stopFlow();
    const second = beginRecording();
    expect(shown()).toBe(0);
    await vi.advanceTimersByTimeAsync(450);
    await second;
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown()).toBe(1000);
  });
});

describe('startAfterRegion', () => {
  const shot = { img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 };

  it('starts 300 ms after the control bar, then shows the outline and only then leaves the overlay', async () => {
    store().setRegionShot(shot);
    store().patch({ mode: 'region', region: region(640, 480), regionBorder: true });
    const flow = startAfterRegion();
    await settle();
    expect(bridge.names()).toEqual(['enter_recording_mode']);
    await vi.advanceTimersByTimeAsync(299);
    expect(bridge.names()).toEqual(['enter_recording_mode']);
    expect(store().regionShot).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await flow;
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording', 'show_region_frame']);
    expect(bridge.argsOf('show_region_frame')).toEqual({ x: 100, y: 100, width: 640, height: 480 });
    expect(store().regionShot).toBeNull();
    expect(store().recorderState).toBe('recording');
  });

  it('shows no outline when the region border is off', async () => {
    store().patch({ mode: 'region', region: region(640, 480), regionBorder: false });
    const flow = startAfterRegion();
    await vi.runAllTimersAsync();
    await flow;
    expect(bridge.names()).toEqual(['enter_recording_mode', 'start_recording']);
  });

  it('closes the overlay, hides the outline and restores the window when the back end refuses the region', async () => {
    store().setRegionShot(shot);
    store().patch({ mode: 'region', region: region(12, 12) });
    const flow = startAfterRegion();
    await vi.runAllTimersAsync();
    await flow;
    expect(bridge.names()).toEqual([
      'enter_recording_mode',
      'start_recording',
      'exit_recording_mode',
      'hide_region_frame',
    ]);
    expect(store().regionShot).toBeNull();
    expect(store().error).toBe(
      '녹화를 시작하지 못했습니다: 선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요.',
    );
    expect(store().recorderState).toBe('error');
  });
});

describe('stopFlow', () => {
  beforeEach(() => {
    bridge.setRecording(true);
    store().setRecorderState('recording');
  });

  it('hides the outline, stops, restores the window and opens the editor on the recording', async () => {
    const flow = stopFlow();
    expect(store().recorderState).toBe('processing');
    await flow;
    expect(bridge.names()).toEqual(['hide_region_frame', 'stop_recording', 'exit_recording_mode']);
    expect(store().lastResult).toEqual(recordedMedia);
    expect(store().recorderState).toBe('done');
    expect(store().editorReturn).toBe('home');
    expect(store().view).toBe('editor');
  });

  it('returns to idle without a banner when nothing was recording', async () => {
    bridge.setRecording(false);
    await stopFlow();
    expect(bridge.names()).toEqual(['hide_region_frame', 'stop_recording', 'exit_recording_mode']);
    expect(store().recorderState).toBe('idle');
    expect(store().error).toBeNull();
  });

  it('treats the English variant name of the not-recording error the same', async () => {
    bridge.fail('stop_recording', 'NotRecording');
    await stopFlow();
    expect(store().recorderState).toBe('idle');
    expect(store().error).toBeNull();
  });

  it.each<RecorderState>(['idle', 'counting', 'processing', 'done', 'error'])(
    'does nothing while %s',
    async (state) => {
      store().setRecorderState(state);
      await stopFlow();
      expect(bridge.names()).toEqual([]);
    },
  );

  it('sends one stop when pressed twice quickly', async () => {
    const release = bridge.hold('stop_recording');
    const first = stopFlow();
    store().setRecorderState('recording'); // even if the state looked stoppable again
    const second = stopFlow();
    const discard = cancelFlow();
    release();
    await Promise.all([first, second, discard]);
    expect(bridge.names().filter((n) => n === 'stop_recording')).toHaveLength(1);
    expect(bridge.names()).not.toContain('cancel_recording');
  });

  it('stops from paused', async () => {
    store().setRecorderState('paused');
    await stopFlow();
    expect(store().recorderState).toBe('done');
  });
});

describe('cancelFlow', () => {
  beforeEach(() => {
    bridge.setRecording(true);
    store().setRecorderState('recording');
  });

  it('discards, restores the window, hides the outline and returns to idle', async () => {
    await cancelFlow();
    expect(bridge.names()).toEqual(['cancel_recording', 'exit_recording_mode', 'hide_region_frame']);
    expect(store().recorderState).toBe('idle');
  });

  it('ends at a failing call, shows nothing and keeps the state', async () => {
    bridge.fail('exit_recording_mode', 'boom');
    await cancelFlow();
    expect(bridge.names()).toEqual(['cancel_recording', 'exit_recording_mode']);
    expect(store().recorderState).toBe('recording');
    expect(store().error).toBeNull();
  });

  it('ignores a stop while a discard runs, and frees the flag afterwards', async () => {
    const release = bridge.hold('cancel_recording');
    const discard = cancelFlow();
    await stopFlow();
    release();
    await discard;
    expect(bridge.names()).not.toContain('stop_recording');
    bridge.setRecording(true);
    store().setRecorderState('recording');
    await stopFlow();
    expect(bridge.names()).toContain('stop_recording');
  });
});

describe('togglePause', () => {
  it('changes the state only after the command answered, and not at all when it fails', async () => {
    bridge.setRecording(true);
    store().setRecorderState('recording');
    const release = bridge.hold('pause_recording');
    const pausing = togglePause();
    await settle();
    expect(store().recorderState).toBe('recording');
    release();
    await pausing;
    expect(store().recorderState).toBe('paused');

    bridge.fail('resume_recording', '녹화가 진행 중이 아닙니다.');
    await togglePause();
    expect(store().recorderState).toBe('paused');
    expect(store().error).toBeNull();
  });
});

describe('one start at a time', () => {
  const count = (cmd: string) => bridge.names().filter((name) => name === cmd).length;
  const shot = { img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 };

  it.each([
    {
      name: 'the record button pressed twice',
      setup: () => store().patch({ countdown: 0 }),
      press: startFlow,
      sent: { enter_recording_mode: 1, start_recording: 1 },
    },
    {
      name: 'the record button pressed twice in region mode without a region',
      setup: () => store().patch({ mode: 'region', region: null }),
      press: startFlow,
      sent: { begin_region_select: 1 },
    },
    {
      name: 'the region toolbar confirmed twice',
      setup: () => {
        store().setRegionShot(shot);
        store().patch({ mode: 'region', region: region(640, 480), regionBorder: true });
      },
      press: startAfterRegion,
      sent: { enter_recording_mode: 1, start_recording: 1, show_region_frame: 1 },
    },
    {
      name: 'the countdown ending while a start runs',
      setup: () => store().patch({ countdown: 0 }),
      press: beginRecording,
      sent: { enter_recording_mode: 1, start_recording: 1 },
    },
  ])('$name sends each start command once', async ({ setup, press, sent }) => {
    setup();
    const first = press();
    const second = press();
    await vi.runAllTimersAsync();
    await Promise.all([first, second]);
    for (const [cmd, times] of Object.entries(sent)) expect(count(cmd), cmd).toBe(times);
    expect(store().error).toBeNull();
  });

  it('starts again once the start before has ended, also after a failed one', async () => {
    store().patch({ countdown: 0 });
    bridge.fail('start_recording', 'boom');
    const failed = startFlow();
    await vi.runAllTimersAsync();
    await failed;
    expect(store().recorderState).toBe('error');
    bridge.heal('start_recording');
    const again = startFlow();
    await vi.runAllTimersAsync();
    await again;
    expect(count('start_recording')).toBe(2);
    expect(store().recorderState).toBe('recording');
  });

  it('the record hotkey pressed twice starts once, then stops what it started', async () => {
    store().patch({ countdown: 0 });
    const first = dispatchHotkey('toggle-record');
    const second = dispatchHotkey('toggle-record');
    await vi.runAllTimersAsync();
    await Promise.all([first, second]);
    expect(bridge.names()).toEqual([
      'enter_recording_mode',
      'start_recording',
      'hide_region_frame',
      'stop_recording',
      'exit_recording_mode',
    ]);
    expect(store().recorderState).toBe('done');
  });

  it('a discard pressed while the start runs discards what it started', async () => {
    store().patch({ countdown: 0 });
    const start = startFlow();
    await settle();
    const discard = cancelFlow();
    await vi.runAllTimersAsync();
    await Promise.all([start, discard]);
    expect(bridge.names()).toEqual([
      'enter_recording_mode',
      'start_recording',
      'cancel_recording',
      'exit_recording_mode',
      'hide_region_frame',
    ]);
    expect(store().recorderState).toBe('idle');
  });

  it('the region hotkey opens no new selection while a region start runs', async () => {
    store().setRegionShot(shot);
    store().patch({ mode: 'region', region: region(640, 480), regionBorder: false });
    const start = startAfterRegion();
    await settle();
    await dispatchHotkey('region');
    await vi.runAllTimersAsync();
    await start;
    expect(count('begin_region_select')).toBe(0);
    expect(store().regionShot).toBeNull();
    expect(store().recorderState).toBe('recording');
  });
});
