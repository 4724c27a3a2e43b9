import { describe, expect, it, vi } from 'vitest';
import { api, invokeCommand, isHost } from '../src/api';
import { subscribeExportProgress } from '../src/api/events';
import { installFakeBridge } from './fakeBridge';

const region = { x: 1, y: 2, width: 30, height: 40 };
const hotkeys = { 'toggle-record': 'Ctrl+Alt+R', 'toggle-pause': 'Ctrl+Alt+P', screenshot: 'Ctrl+Alt+S', region: 'Ctrl+Alt+A' };
const settings = { fps: 30 } as never;
const options = { format: 'mp4', fps: 30, scale: 1, quality: 90 };

// method, call, command, arguments sent, answer outside the host
const table: Array<[string, () => Promise<unknown>, string, Record<string, unknown>, unknown]> = [
  ['listMonitors', () => api.listMonitors(), 'list_monitors', {}, [
    { id: '0', name: '주 모니터 (1920×1080)', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true },
    { id: '1', name: '보조 모니터 (2560×1440)', width: 2560, height: 1440, x: 1920, y: 0, isPrimary: false },
  ]],
  ['listWindows', () => api.listWindows(), 'list_windows', {}, [
    { id: '1001', title: 'Visual Studio Code', processName: 'Code.exe' },
    { id: '1002', title: 'Google Chrome — Vimlo', processName: 'chrome.exe' },
    { id: '1003', title: '탐색기', processName: 'explorer.exe' },
  ]],
  ['listAudioDevices', () => api.listAudioDevices(), 'list_audio_devices', {}, [
    { id: 'spk', name: '스피커 (기본 출력)', kind: 'output', isDefault: true },
    { id: 'mic', name: '마이크 (기본 입력)', kind: 'input', isDefault: true },
  ]],
  ['startRecording', () => api.startRecording(settings), 'start_recording', { settings }, undefined],
  ['pauseRecording', () => api.pauseRecording(), 'pause_recording', {}, undefined],
  ['resumeRecording', () => api.resumeRecording(), 'resume_recording', {}, undefined],
  ['stopRecording', () => api.stopRecording(), 'stop_recording', {},
    { path: 'C:/Users/Me/Videos/vimlo-demo.mp4', durationMs: 12400, width: 1920, height: 1080, sizeBytes: 4_200_000 }],
  ['cancelRecording', () => api.cancelRecording(), 'cancel_recording', {}, undefined],
  ['exportRecording', () => api.exportRecording('/in.mp4', options, '/out.gif'), 'export_recording',
    { input: '/in.mp4', options, outPath: '/out.gif' },
    { path: '/out.gif', durationMs: 12400, width: 1920, height: 1080, sizeBytes: 2_100_000 }],
  ['selectRegion', () => api.selectRegion(), 'select_region', {}, { x: 100, y: 100, width: 1280, height: 720 }],
  ['beginRegionSelect', () => api.beginRegionSelect(), 'begin_region_select', {}, { img: '', ox: 0, oy: 0, width: 1920, height: 1080 }],
  ['finishRegionSelect', () => api.finishRegionSelect(), 'finish_region_select', {}, undefined],
  ['showRegionFrame', () => api.showRegionFrame({ ...region, extra: 1 } as never), 'show_region_frame', region, undefined],
  ['hideRegionFrame', () => api.hideRegionFrame(), 'hide_region_frame', {}, undefined],
  ['enterRecordingMode', () => api.enterRecordingMode(), 'enter_recording_mode', {}, undefined],
  ['exitRecordingMode', () => api.exitRecordingMode(), 'exit_recording_mode', {}, undefined],
  ['resizeMain', () => api.resizeMain(880, 600), 'resize_main', { width: 880, height: 600 }, undefined],
  ['takeScreenshot', () => api.takeScreenshot('1'), 'take_screenshot', { monitorId: '1' }, 'C:/Users/Me/Pictures/vimlo-shot.png'],
  ['revealInFolder', () => api.revealInFolder('/a'), 'reveal_in_folder', { path: '/a' }, undefined],
  ['openUrl', () => api.openUrl('https://x'), 'open_url', { url: 'https://x' }, undefined],
  ['outputDirectory', () => api.outputDirectory(), 'output_directory', {}, 'C:/Users/Me/Videos/Vimlo'],
  ['listRecordings', () => api.listRecordings(), 'list_recordings', {}, [
    { path: 'C:/Users/Me/Videos/Vimlo/vimlo-demo.mp4', name: 'vimlo-demo.mp4', sizeBytes: 4_200_000, modifiedMs: 1_700_000_000_000 },
  ]],
  ['recordingThumb', () => api.recordingThumb('/a'), 'recording_thumb', { path: '/a' }, null],
  ['deleteRecording', () => api.deleteRecording('/a'), 'delete_recording', { path: '/a' }, undefined],
  ['cursorData', () => api.cursorData('/a'), 'cursor_data', { path: '/a' }, null],
  ['setOutputDir', () => api.setOutputDir('/d'), 'set_output_dir', { path: '/d' }, undefined],
  ['saveSettings', () => api.saveSettings(settings), 'save_settings', { settings }, undefined],
  ['loadSettings', () => api.loadSettings(), 'load_settings', {}, null],
  ['getHotkeys', () => api.getHotkeys(), 'get_hotkeys', {}, hotkeys],
  ['setHotkeys', () => api.setHotkeys({ region: 'F9' }), 'set_hotkeys', { map: { region: 'F9' } }, { region: 'F9' }],
  ['minimize', () => api.minimize(), 'win_minimize', {}, undefined],
  ['close', () => api.close(), 'win_close', {}, undefined],
];

describe('api', () => {
  it('has one method per command', () => {
    expect(Object.keys(api).sort()).toEqual(table.map(([method]) => method).sort());
  });

  it.each(table)('%s outside the host answers its fallback and calls nothing', async (_m, call, _c, _a, fallback) => {
    expect(isHost()).toBe(false);
    await expect(call()).resolves.toEqual(fallback);
  });

  it.each(table)('%s in the host invokes %s', async (_m, call, command, args) => {
    const fake = installFakeBridge({ [command]: 'answer' });
    await expect(call()).resolves.toBe('answer');
    expect(fake.invoke).toHaveBeenCalledExactlyOnceWith(command, args);
  });
});

describe('invokeCommand', () => {
  it('leaves undefined arguments out and sends null as null', async () => {
    const fake = installFakeBridge();
    await api.takeScreenshot(undefined);
    await invokeCommand('take_screenshot', { monitorId: null, other: undefined }, '');
    expect(fake.calls('take_screenshot')).toEqual([{}, { monitorId: null }]);
  });

  it('logs a failure and passes the same error on', async () => {
    installFakeBridge({ stop_recording: () => { throw '녹화 중이 아닙니다.'; } });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(api.stopRecording()).rejects.toBe('녹화 중이 아닙니다.');
    expect(log).toHaveBeenCalledWith('invoke stop_recording failed', '녹화 중이 아닙니다.');
  });
});

describe('subscribeExportProgress', () => {
  it('in the host passes each percent on until the listening ends', () => {
    const fake = installFakeBridge();
    const seen: number[] = [];
    const end = subscribeExportProgress((percent) => seen.push(percent));
    fake.emit('export://progress', 12.5);
    fake.emit('vimlo://hotkey', 'screenshot');
    end();
    fake.emit('export://progress', 50);
    expect(seen).toEqual([12.5]);
    expect(fake.listenerCount()).toBe(0);
  });

  it('outside the host listens to nothing', () => {
    const end = subscribeExportProgress(() => {});
    expect(end).not.toThrow();
  });
});
