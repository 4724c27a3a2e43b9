// The page's side of one recording: each flow moves `recorderState` and calls the window-mode and
// recording commands one after the other, in a fixed order with fixed waits.
import { api } from '../api';
import { appStore } from '../store/appStore';
import type { TextKey } from '../i18n/texts';
import { translateNow } from '../i18n/translate';
import { errorText } from '../lib/errorText';
import { clockAtZero, clockRunning, clockStopped } from '../recording/activeClock';
import { regionValid } from './regionGeometry';
import { sleep } from './sleep';

/** Time the window manager needs to turn the main window into the control bar before capture starts. */
const CONTROL_BAR_SETTLE_MS = 450;
/** The same wait after a region pick, shorter because the window is already off the recorded area. */
const REGION_SETTLE_MS = 300;

/** Makes stop and discard exclusive: a second one while either runs is ignored. */
let flowBusy = false;

/**
 * The start under way, from the record button, a hotkey, the countdown or the region toolbar.
 * A second start while one runs would reach the back end as a second `start_recording`, whose
 * refusal would take down the control bar of the recording the first one began; it is ignored,
 * and a stop or a discard waits for the start to end so that it acts on what the start began.
 */
let startUnderWay: Promise<void> | null = null;

function oneStartAtATime(start: () => Promise<void>): Promise<void> {
  if (startUnderWay) return Promise.resolve();
  startUnderWay = (async () => {
    try {
      await start();
    } finally {
      startUnderWay = null;
    }
  })();
  return startUnderWay;
}

/** True while a start runs; the region hotkey then opens no selection. */
export function startRunning(): boolean {
  return startUnderWay !== null;
}

/** Waits for the start under way, if any, whatever its outcome. */
async function startEnded(): Promise<void> {
  await startUnderWay?.catch(() => undefined);
}

function showFailure(prefix: TextKey, error: unknown): void {
  appStore.getState().setError(`${translateNow(prefix)}: ${errorText(error)}`);
}

/** Undoing a failed start must not fail in turn; these commands only ever report argument errors. */
async function ignoringFailure(call: Promise<unknown>): Promise<void> {
  try {
    await call;
  } catch {
    // The wrapper has logged it.
  }
}

function isNotRecording(error: unknown): boolean {
  const text = errorText(error);
  return text.includes('진행 중이 아닙니다') || text.includes('NotRecording');
}

export const startFlow = (): Promise<void> => oneStartAtATime(startSteps);

async function startSteps(): Promise<void> {
  const store = appStore.getState();
  const { settings } = store;
  if (settings.mode === 'region' && !regionValid(settings.region)) {
    try {
      store.setRegionShot(await api.beginRegionSelect());
    } catch (error) {
      showFailure('flow.regionStartFail', error);
    }
    return;
  }
  if (settings.mode === 'window' && !settings.windowId) {
    store.setError(translateNow('flow.pickWindow'));
    return;
  }
  if (settings.countdown > 0) {
    store.setRecorderState('counting');
    return;
  }
  await beginRecordingSteps();
}

/** The capture runs from now: the back end has answered once its first frame was in. */
function captureRuns(): void {
  const store = appStore.getState();
  store.setRecordingClock(clockRunning(store.recordingClock, performance.now()));
}

/** The capture's last frame is grabbed about now: a pause or a stop has been asked for. */
function captureEnds(): void {
  const store = appStore.getState();
  store.setRecordingClock(clockStopped(store.recordingClock, performance.now()));
}

export const beginRecording = (): Promise<void> => oneStartAtATime(beginRecordingSteps);

async function beginRecordingSteps(): Promise<void> {
  const store = appStore.getState();
  // The control bar shows at once, its clock at zero until the capture runs.
  store.setRecordingClock(clockAtZero);
  store.setRecorderState('recording');
  try {
    await api.enterRecordingMode();
    await sleep(CONTROL_BAR_SETTLE_MS);
    await api.startRecording(appStore.getState().settings);
    captureRuns();
  } catch (error) {
    await ignoringFailure(api.exitRecordingMode());
    showFailure('flow.startFail', error);
    store.setRecorderState('error');
  }
}

export const startAfterRegion = (): Promise<void> => oneStartAtATime(startAfterRegionSteps);

async function startAfterRegionSteps(): Promise<void> {
  const store = appStore.getState();
  try {
    await api.enterRecordingMode();
    await sleep(REGION_SETTLE_MS);
    const { settings } = appStore.getState();
    store.setRecordingClock(clockAtZero);
    await api.startRecording(settings);
    captureRuns();
    if (settings.regionBorder && settings.region) await api.showRegionFrame(settings.region);
    store.setRegionShot(null);
    store.setRecorderState('recording');
  } catch (error) {
    await ignoringFailure(api.exitRecordingMode());
    await ignoringFailure(api.hideRegionFrame());
    store.setRegionShot(null);
    showFailure('flow.startFail', error);
    store.setRecorderState('error');
  }
}

export async function stopFlow(): Promise<void> {
  if (startUnderWay) await startEnded();
  const store = appStore.getState();
  const { recorderState } = store;
  if (flowBusy || (recorderState !== 'recording' && recorderState !== 'paused')) return;
  flowBusy = true;
  try {
    captureEnds();
    store.setRecorderState('processing');
    await ignoringFailure(api.hideRegionFrame());
    let info;
    try {
      info = await api.stopRecording();
    } catch (error) {
      await ignoringFailure(api.exitRecordingMode());
      if (isNotRecording(error)) {
        store.setRecorderState('idle');
      } else {
        showFailure('flow.saveFail', error);
        store.setRecorderState('error');
      }
      return;
    }
    await ignoringFailure(api.exitRecordingMode());
    store.setLastResult(info);
    store.setRecorderState('done');
    store.setEditorReturn('home');
    store.setView('editor');
  } finally {
    flowBusy = false;
  }
}

export async function cancelFlow(): Promise<void> {
  if (startUnderWay) await startEnded();
  if (flowBusy) return;
  flowBusy = true;
  try {
    await api.cancelRecording();
    await api.exitRecordingMode();
    await api.hideRegionFrame();
    appStore.getState().setRecorderState('idle');
  } catch {
    // Nothing is shown; the recording (if any) goes on and the HUD stays.
  } finally {
    flowBusy = false;
  }
}

/**
 * The HUD's pause button and the "toggle-pause" hotkey: the state follows the command's answer.
 * The clock stands still from the pause's request (a pause that fails gives its time back) and
 * runs again from the resume's answer.
 */
export async function togglePause(): Promise<void> {
  const { recorderState, recordingClock } = appStore.getState();
  if (recorderState === 'recording') {
    captureEnds();
    try {
      await api.pauseRecording();
    } catch {
      // The wrapper has logged it; the recording goes on as if never paused.
      appStore.getState().setRecordingClock(recordingClock);
      return;
    }
    appStore.getState().setRecorderState('paused');
  } else if (recorderState === 'paused') {
    try {
      await api.resumeRecording();
    } catch {
      return; // the wrapper has logged it; nothing changes
    }
    captureRuns();
    appStore.getState().setRecorderState('recording');
  }
}
