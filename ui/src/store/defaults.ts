import type { RecordingSettings } from '../api/types';

export const defaultSettings: Readonly<RecordingSettings> = {
  mode: 'fullscreen',
  monitorId: null,
  windowId: null,
  region: null,
  systemAudio: false,
  micEnabled: false,
  micDeviceId: null,
  webcamEnabled: false,
  webcamDeviceId: null,
  fps: 30,
  countdown: 3,
  showClicks: true,
  showKeys: false,
  regionBorder: true,
  autoZoom: false,
  smoothCursor: false,
  background: { kind: 'none', value: '' },
  padding: 0,
  cornerRadius: 12,
  shadow: false,
};

export interface Prefs {
  openFolderAfterExport: boolean;
  soundEnabled: boolean;
}

export const defaultPrefs: Readonly<Prefs> = { openFolderAfterExport: false, soundEnabled: true };

export function copyOfDefaultSettings(): RecordingSettings {
  return { ...defaultSettings, background: { ...defaultSettings.background } };
}
