import { api } from '../api';
import { playShutter, startFlow, startRunning, stopFlow, togglePause } from '../flows';
import { translateNow } from '../i18n/translate';
import { appStore } from '../store/appStore';
import { hotkeyCapture } from '../store/hotkeyCapture';

// Runs the action of one global hotkey against the state of the moment it was pressed. A
// failing command ends the action with no change; the command wrapper has logged it.
export async function dispatchHotkey(action: unknown): Promise<void> {
  if (hotkeyCapture.active) return;
  const state = appStore.getState();
  const recorder = state.recorderState;
  try {
    switch (action) {
      case 'toggle-record':
        if (recorder === 'recording' || recorder === 'paused') await stopFlow();
        else if (recorder === 'idle' || recorder === 'done' || recorder === 'error') await startFlow();
        return;
      case 'toggle-pause':
        // The same as the HUD's button, clock included.
        await togglePause();
        return;
      case 'screenshot': {
        playShutter();
        const path = await api.takeScreenshot(state.settings.monitorId);
        state.setNotice({ text: translateNow('home.shotSaved'), path });
        return;
      }
      case 'region':
        // While a recording runs or is being saved, opening the overlay would offer a second
        // start that the back end refuses, leaving the running recording without a stop
        // button; the hotkey is ignored then, and while a start is under way.
        if (startRunning()) return;
        if (recorder === 'idle' || recorder === 'counting' || recorder === 'done' || recorder === 'error') {
          state.setRegionShot(await api.beginRegionSelect());
        }
        return;
      default:
        return;
    }
  } catch {
    // Already logged by the command wrapper; a hotkey shows nothing on failure.
  }
}
