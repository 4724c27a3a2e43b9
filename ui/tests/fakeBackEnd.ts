import { installFakeBridge } from './fakeBridge';

// The shell's bridge answering like the back end: a recording must be started before it can
// be paused or stopped, a region must be set and large enough, and so on. Tests inject
// failures and hold answers back where they need to.

const notRecording = '녹화가 진행 중이 아닙니다.';
const alreadyRecording = '이미 녹화 중입니다.';
const noRegion = '녹화할 영역이 선택되지 않았습니다. 먼저 영역을 드래그해서 선택하세요.';
const regionTooSmall = '선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요.';

export const stillPath = '/tmp/vimlo-region.bmp';

export const recordedMedia = {
  path: '/root/Videos/Vimlo/vimlo-2026-12-15_18-00-00.mp4',
  durationMs: 4200,
  width: 1920,
  height: 1080,
  sizeBytes: 1_234_567,
};

type Settings = { mode: string; region: { width: number; height: number } | null };

export function installFakeBackEnd() {
  const failures = new Map<string, string>();
  const held = new Map<string, Promise<void>>();
  let recording = false;

  const requireRecording = () => {
    if (!recording) throw notRecording;
    return null;
  };
  const behaviour: Record<string, (args: Record<string, unknown>) => unknown> = {
    list_monitors: () => [
      { id: '0', name: 'Screen 0 (1920×1080)', width: 1920, height: 1080, x: 0, y: 0, isPrimary: true },
    ],
    list_windows: () => [{ id: '4194311', title: 'xterm', processName: 'xterm' }],
    list_audio_devices: () => [
      { id: 'out', name: 'Null Output', kind: 'output', isDefault: true },
      { id: 'in', name: 'Monitor of Null Output', kind: 'input', isDefault: true },
    ],
    begin_region_select: () => ({ img: stillPath, ox: 0, oy: 0, width: 1920, height: 1080 }),
    start_recording: (args) => {
      const settings = args.settings as Settings;
      if (recording) throw alreadyRecording;
      if (settings.mode === 'region') {
        if (!settings.region) throw noRegion;
        if (settings.region.width < 16 || settings.region.height < 16) throw regionTooSmall;
      }
      recording = true;
      return null;
    },
    pause_recording: requireRecording,
    resume_recording: requireRecording,
    stop_recording: () => {
      requireRecording();
      recording = false;
      return recordedMedia;
    },
    cancel_recording: () => {
      recording = false;
      return null;
    },
    take_screenshot: () => '/root/Pictures/Vimlo/vimlo-2026-12-15_18-00-00.png',
    output_directory: () => '/root/Videos/Vimlo',
  };

  const answer = (cmd: string) => async (args: Record<string, unknown>) => {
    await held.get(cmd);
    const failure = failures.get(cmd);
    if (failure !== undefined) throw failure;
    return behaviour[cmd]?.(args) ?? null;
  };
  const commands = [
    ...Object.keys(behaviour),
    'enter_recording_mode',
    'exit_recording_mode',
    'show_region_frame',
    'hide_region_frame',
    'finish_region_select',
    'open_url',
  ];
  const fake = installFakeBridge(Object.fromEntries(commands.map((cmd) => [cmd, answer(cmd)])));

  return {
    ...fake,
    /** The command names in the order they were invoked. */
    names: () => fake.invoke.mock.calls.map(([cmd]) => cmd),
    argsOf: (cmd: string) => fake.calls(cmd)[0],
    fail(cmd: string, text: string) {
      failures.set(cmd, text);
    },
    /** Lets `cmd` answer as the back end would again after `fail`. */
    heal(cmd: string) {
      failures.delete(cmd);
    },
    /** Keeps `cmd` from answering until the returned function is called. */
    hold(cmd: string): () => void {
      let release!: () => void;
      held.set(cmd, new Promise<void>((resolve) => (release = resolve)));
      return () => {
        held.delete(cmd);
        release();
      };
    },
    setRecording(flag: boolean) {
      recording = flag;
    },
  };
}

export type FakeBackEnd = ReturnType<typeof installFakeBackEnd>;
