import { invokeCommand } from './invoke';
import type {
  AudioDeviceInfo,
  CursorData,
  ExportOptions,
  HotkeyMap,
  MediaInfo,
  MonitorInfo,
  RecordingFile,
  RecordingSettings,
  Region,
  RegionShot,
  WindowInfo,
} from './types';

export { invokeCommand } from './invoke';
export { isHost } from '../bridge';
export type * from './types';

// One method per back-end command. The third argument of each call is what the page shows
// when it runs outside the program (a browser during development): plausible data, never a
// local file.
export const api = {
  listMonitors: () =>
    invokeCommand<MonitorInfo[]>('list_monitors', {}, [
      { id: '0', name: '주 모니터 (1920×1080)', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true },
      { id: '1', name: '보조 모니터 (2560×1440)', width: 2560, height: 1440, x: 1920, y: 0, isPrimary: false },
    ]),
  listWindows: () =>
    invokeCommand<WindowInfo[]>('list_windows', {}, [
      { id: '1001', title: 'Visual Studio Code', processName: 'Code.exe' },
      { id: '1002', title: 'Google Chrome — Vimlo', processName: 'chrome.exe' },
      { id: '1003', title: '탐색기', processName: 'explorer.exe' },
    ]),
  listAudioDevices: () =>
    invokeCommand<AudioDeviceInfo[]>('list_audio_devices', {}, [
      { id: 'spk', name: '스피커 (기본 출력)', kind: 'output', isDefault: true },
      { id: 'mic', name: '마이크 (기본 입력)', kind: 'input', isDefault: true },
    ]),
  startRecording: (settings: RecordingSettings) => invokeCommand<void>('start_recording', { settings }, undefined),
  pauseRecording: () => invokeCommand<void>('pause_recording', {}, undefined),
  resumeRecording: () => invokeCommand<void>('resume_recording', {}, undefined),
  stopRecording: () =>
    invokeCommand<MediaInfo>('stop_recording', {}, {
      path: 'C:/Users/Me/Videos/vimlo-demo.mp4',
      durationMs: 12400,
      width: 1920,
      height: 1080,
      sizeBytes: 4_200_000,
    }),
  cancelRecording: () => invokeCommand<void>('cancel_recording', {}, undefined),
  exportRecording: (input: string, options: ExportOptions, outPath: string) =>
    invokeCommand<MediaInfo>('export_recording', { input, options, outPath }, {
      path: outPath,
      durationMs: 12400,
      width: 1920,
      height: 1080,
      sizeBytes: 2_100_000,
    }),
  selectRegion: () =>
    invokeCommand<Region>('select_region', {}, { x: 100, y: 100, width: 1280, height: 720 }),
  beginRegionSelect: () =>
    invokeCommand<RegionShot>('begin_region_select', {}, { img: '', ox: 0, oy: 0, width: 1920, height: 1080 }),
  finishRegionSelect: () => invokeCommand<void>('finish_region_select', {}, undefined),
  showRegionFrame: (region: Region) =>
    invokeCommand<void>(
      'show_region_frame',
      { x: region.x, y: region.y, width: region.width, height: region.height },
      undefined,
    ),
  hideRegionFrame: () => invokeCommand<void>('hide_region_frame', {}, undefined),
  enterRecordingMode: () => invokeCommand<void>('enter_recording_mode', {}, undefined),
  exitRecordingMode: () => invokeCommand<void>('exit_recording_mode', {}, undefined),
  resizeMain: (width: number, height: number) => invokeCommand<void>('resize_main', { width, height }, undefined),
  takeScreenshot: (monitorId: string | null | undefined) =>
    invokeCommand<string>('take_screenshot', { monitorId }, 'C:/Users/Me/Pictures/vimlo-shot.png'),
  revealInFolder: (path: string) => invokeCommand<void>('reveal_in_folder', { path }, undefined),
  openUrl: (url: string) => invokeCommand<void>('open_url', { url }, undefined),
  outputDirectory: () => invokeCommand<string>('output_directory', {}, 'C:/Users/Me/Videos/Vimlo'),
  listRecordings: () =>
    invokeCommand<RecordingFile[]>('list_recordings', {}, [
      {
        path: 'C:/Users/Me/Videos/Vimlo/vimlo-demo.mp4',
        name: 'vimlo-demo.mp4',
        sizeBytes: 4_200_000,
        modifiedMs: 1_700_000_000_000,
      },
    ]),
  recordingThumb: (path: string) => invokeCommand<string | null>('recording_thumb', { path }, null),
  deleteRecording: (path: string) => invokeCommand<void>('delete_recording', { path }, undefined),
  cursorData: (path: string) => invokeCommand<CursorData | null>('cursor_data', { path }, null),
  setOutputDir: (path: string) => invokeCommand<void>('set_output_dir', { path }, undefined),
  saveSettings: (settings: RecordingSettings) => invokeCommand<void>('save_settings', { settings }, undefined),
  loadSettings: () => invokeCommand<Partial<RecordingSettings> | null>('load_settings', {}, null),
  getHotkeys: () =>
    invokeCommand<HotkeyMap>('get_hotkeys', {}, {
      'toggle-record': 'Ctrl+Alt+R',
      'toggle-pause': 'Ctrl+Alt+P',
      screenshot: 'Ctrl+Alt+S',
      region: 'Ctrl+Alt+A',
    }),
  setHotkeys: (map: HotkeyMap) => invokeCommand<HotkeyMap>('set_hotkeys', { map }, map),
  minimize: () => invokeCommand<void>('win_minimize', {}, undefined),
  close: () => invokeCommand<void>('win_close', {}, undefined),
};
