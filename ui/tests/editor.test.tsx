import { act, fireEvent, render, screen } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EditorScreen } from '../src/screens/EditorScreen';
import {
  buildExportOptions,
  clickRingPlacement,
  dragTrimEnd,
  dragTrimStart,
  exportOutPath,
  exportScale,
  previewPadding,
  resolutionAvailable,
  activeKeys,
  type Resolution,
} from '../src/screens/editor/editorMath';
import { appStore } from '../src/store/appStore';
import { copyOfDefaultSettings } from '../src/store/defaults';
import { installFakeBridge } from './fakeBridge';

const initialState = appStore.getState();

// Media elements as the page sees them in the web view: each its own paused state and time,
// with play, pause and load recorded.
function stubMedia() {
  const state = new WeakMap<HTMLMediaElement, { paused: boolean; time: number }>();
  const of = (element: HTMLMediaElement) => {
    let entry = state.get(element);
    if (!entry) state.set(element, (entry = { paused: true, time: 0 }));
    return entry;
  };
  const calls: [string, HTMLMediaElement][] = [];
  const seeks = new Map<HTMLMediaElement, number[]>();
  const proto = HTMLMediaElement.prototype;
  vi.spyOn(proto, 'paused', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return of(this).paused;
  });
  vi.spyOn(proto, 'currentTime', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return of(this).time;
  });
  vi.spyOn(proto, 'currentTime', 'set').mockImplementation(function (this: HTMLMediaElement, value: number) {
    of(this).time = value;
    seeks.set(this, [...(seeks.get(this) ?? []), value]);
  });
  vi.spyOn(proto, 'duration', 'get').mockReturnValue(10);
  vi.spyOn(proto, 'play').mockImplementation(function (this: HTMLMediaElement) {
    of(this).paused = false;
    calls.push(['play', this]);
    return Promise.resolve();
  });
  vi.spyOn(proto, 'pause').mockImplementation(function (this: HTMLMediaElement) {
    of(this).paused = true;
    calls.push(['pause', this]);
  });
  vi.spyOn(proto, 'load').mockImplementation(function (this: HTMLMediaElement) {
    calls.push(['load', this]);
  });
  return { calls, seeks, at: (element: HTMLMediaElement, seconds: number) => void (of(element).time = seconds) };
}
const recording = { path: '/root/Videos/Vimlo/vimlo-2026-12-15_18-00-00.mp4', durationMs: 10_000, width: 2560, height: 1440, sizeBytes: 1000 };

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
});

describe('export options', () => {
  const settings = { ...copyOfDefaultSettings(), fps: 60, autoZoom: true, showClicks: true, showKeys: false, webcamEnabled: true };
  it.each([
    ['untrimmed', 0, 100, 0, 0],
    ['trimmed near the end is sent as to the end', 20, 99.6, 2, 0],
    ['trimmed before the end', 20, 99, 2, 9.9],
  ])('%s', (_name, start, end, trimStart, trimEnd) => {
    const options = buildExportOptions(
      { format: 'gif', trim: { start, end }, durationSeconds: 10, speed: 2, resolution: 'original', height: 1440 },
      settings,
    );
    expect(options.trimStart).toBeCloseTo(trimStart);
    expect(options.trimEnd).toBeCloseTo(trimEnd);
    expect(options).toMatchObject({
      format: 'gif',
      fps: 60,
      scale: 1,
      quality: 90,
      speed: 2,
      autoZoom: true,
      showClicks: true,
      showKeys: false,
      webcam: true,
      style: { background: settings.background, padding: settings.padding, cornerRadius: settings.cornerRadius, shadow: settings.shadow },
    });
  });

  it.each<[Resolution, number, number, boolean]>([
    ['1080', 1440, 0.75, true],
    ['720', 1440, 0.5, true],
    ['1080', 1080, 1, false],
    ['720', 1080, 720 / 1080, true],
    ['720', 720, 1, false],
    ['1080', 0, 1, true],
    ['original', 1080, 1, true],
  ])('%sp of a %i-high recording scales %f (available %s)', (choice, height, scale, available) => {
    expect(exportScale(choice, height)).toBe(scale);
    expect(resolutionAvailable(choice, height)).toBe(available);
  });

  it.each([
    ['/v/vimlo-1.mp4', 'gif', '/v/vimlo-1-export.gif'],
    ['/v/a.b/clip.webm', 'mp4', '/v/a.b/clip-export.mp4'],
    ['/v/noext', 'webm', '/v/noext-export.webm'],
  ] as const)('%s as %s is written to %s', (input, format, out) => {
    expect(exportOutPath(input, format)).toBe(out);
  });
});

describe('trim handles', () => {
  it.each([
    ['start past the end stops 5 before it', 'start', 95, { start: 55, end: 60 }],
    ['end before the start stops 5 after it', 'end', 10, { start: 20, end: 25 }],
    ['start moves freely below the end', 'start', 30, { start: 30, end: 60 }],
  ] as const)('%s', (_name, handle, p, expected) => {
    const trim = handle === 'start' ? { start: 20, end: 60 } : { start: 20, end: 60 };
    expect((handle === 'start' ? dragTrimStart : dragTrimEnd)(trim, p)).toEqual(expected);
  });
});

describe('effects preview', () => {
  it('places a click at the capture centre on the element centre with radius 46', () => {
    const place = clickRingPlacement(960, 540, { left: 120, top: 60, width: 960, height: 540 }, { left: 100, top: 50, width: 1000, height: 600 }, { w: 1920, h: 1080 });
    expect(place).toEqual({ left: 20 + 480 - 46, top: 10 + 270 - 46, size: 92 });
  });
  it('draws no ring without a capture size', () => {
    expect(clickRingPlacement(1, 1, { left: 0, top: 0, width: 9, height: 9 }, { left: 0, top: 0, width: 9, height: 9 }, { w: 0, h: 0 })).toBeNull();
  });
  it.each([
    // padding, area, css padding: the inner box keeps the area's shape like the export's frame
    [10, 800, 450, '45px 80px'],
    [30, 800, 450, '135px 240px'],
    [0, 800, 450, '0px 0px'],
    [100, 800, 450, '202.5px 360px'],
  ])('pads %i %% of each side of a %i by %i area', (padding, w, h, css) => {
    expect(previewPadding(padding, w, h)).toBe(css);
  });
  it('shows only the last four captions of one window', () => {
    const keys = [3, 3.1, 3.2, 3.3, 3.4].map((t, i) => ({ t, label: `K${i}` }));
    expect(activeKeys(keys, 3.5).map((k) => k.label)).toEqual(['K1', 'K2', 'K3', 'K4']);
    expect(activeKeys(keys, 4.71)).toHaveLength(0);
  });
});

describe('EditorScreen export', () => {
  async function renderEditor(exportAnswer: (args: Record<string, unknown>) => unknown) {
    const fake = installFakeBridge({ export_recording: exportAnswer, cursor_data: null });
    appStore.setState({ lastResult: recording, editorReturn: 'library', view: 'editor' });
    render(<EditorScreen />);
    await act(async () => undefined);
    return fake;
  }

  it('sends the options, moves the bar with the progress events and shows the saved file', async () => {
    let finish!: (value: unknown) => void;
    const fake = await renderEditor(() => new Promise((resolve) => (finish = resolve)));
    appStore.setState({ prefs: { ...appStore.getState().prefs, openFolderAfterExport: true } });
    fireEvent.click(screen.getByText('MP4 (H.264)'));
    await act(async () => undefined);
    expect(fake.calls('export_recording')[0]).toMatchObject({
      input: recording.path,
      outPath: '/root/Videos/Vimlo/vimlo-2026-12-15_18-00-00-export.mp4',
      options: { format: 'mp4', quality: 90, scale: 1, trimStart: 0, trimEnd: 0, speed: 1 },
    });
    const bar = () => screen.getByRole('progressbar') as HTMLElement;
    expect(bar().style.width).toBe('2%');
    act(() => fake.emit('export://progress', 37.4));
    expect(bar().style.width).toBe('37.4%');
    expect(screen.getAllByText('37%')).toHaveLength(2);
    for (const label of ['MP4 (H.264)', 'WebM (VP9)']) expect(screen.getByText(label).closest('button')?.disabled).toBe(true);
    await act(async () => finish({ path: '/root/Videos/Vimlo/out-export.mp4', durationMs: 1, width: 1, height: 1, sizeBytes: 2_100_000 }));
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(screen.getByText('MP4 저장됨 · 2.0 MB')).toBeTruthy();
    expect(fake.calls('reveal_in_folder')).toEqual([{ path: '/root/Videos/Vimlo/out-export.mp4' }]);
  });

  it('shows a failed export in red without a reveal button', async () => {
    const fake = await renderEditor(() => {
      throw 'ffmpeg 실행 실패';
    });
    fireEvent.click(screen.getByText('WebM (VP9)'));
    await act(async () => undefined);
    const chip = screen.getByText('내보내기 실패: ffmpeg 실행 실패');
    expect(chip.closest('[data-ok]')?.getAttribute('data-ok')).toBe('false');
    expect(screen.queryByText('폴더에서 보기')).toBeNull();
    expect(fake.calls('reveal_in_folder')).toEqual([]);
  });

  it('goes back to where it was opened from', async () => {
    await renderEditor(() => null);
    fireEvent.click(screen.getByText('라이브러리'));
    expect(appStore.getState().view).toBe('library');
  });
});

describe('EditorScreen effects preview', () => {
  it('draws the click ring, the key captions and the play flash with the stylesheet animations', async () => {
    appStore.getState().patch({ showClicks: true, showKeys: true });
    installFakeBridge({
      cursor_data: { w: 1920, h: 1080, points: [], clicks: [{ t: 3, x: 960, y: 540 }], keys: [{ t: 3, label: 'Ctrl+C' }] },
    });
    appStore.setState({ lastResult: recording, editorReturn: 'library', view: 'editor' });
    const { container } = render(<EditorScreen />);
    await act(async () => undefined);
    const video = container.querySelector('video')!;
    Object.defineProperty(video, 'currentTime', { value: 3.1, configurable: true, writable: true });
    fireEvent.timeUpdate(video);
    expect(container.querySelectorAll('.click-ring')).toHaveLength(1);
    expect(screen.getByText('Ctrl+C').classList).toContain('key-pop');
    fireEvent.click(video);
    expect(container.querySelectorAll('.play-flash')).toHaveLength(1);
  });

  it('keeps a key badge when an older one leaves the row, so its animation is not restarted', async () => {
    appStore.getState().patch({ showKeys: true });
    installFakeBridge({ cursor_data: { w: 1920, h: 1080, points: [], clicks: [], keys: [{ t: 1, label: 'Tab' }, { t: 2, label: 'Enter' }] } });
    appStore.setState({ lastResult: recording, editorReturn: 'library', view: 'editor' });
    const { container } = render(<EditorScreen />);
    await act(async () => undefined);
    const video = container.querySelector('video')!;
    const at = (seconds: number) => {
      Object.defineProperty(video, 'currentTime', { value: seconds, configurable: true });
      fireEvent.timeUpdate(video);
    };
    at(2.1);
    expect(screen.getByText('Tab')).toBeTruthy();
    const badge = screen.getByText('Enter');
    at(2.4);
    expect(screen.queryByText('Tab')).toBeNull();
    expect(screen.getByText('Enter')).toBe(badge);
  });

  it('replays the play flash for each of two quick clicks and keeps the second one its full time', async () => {
    vi.useFakeTimers();
    try {
      stubMedia();
      installFakeBridge({ cursor_data: null });
      appStore.setState({ lastResult: recording, editorReturn: 'library', view: 'editor' });
      const { container } = render(<EditorScreen />);
      await act(async () => undefined);
      const shown = () => container.querySelector('video')!;
      fireEvent.click(shown());
      fireEvent.canPlay(shown());
      const first = container.querySelector('.play-flash');
      expect(first?.getAttribute('data-kind')).toBe('play');
      act(() => vi.advanceTimersByTime(300));
      fireEvent.click(shown());
      const second = container.querySelector('.play-flash');
      expect(second?.getAttribute('data-kind')).toBe('pause');
      // A new element, so that its animation starts again.
      expect(second).not.toBe(first);
      act(() => vi.advanceTimersByTime(300));
      expect(container.querySelector('.play-flash')).toBe(second);
      act(() => vi.advanceTimersByTime(200));
      expect(container.querySelector('.play-flash')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('defines no animations of its own beside the shared ones', () => {
    const stylesheet = readFileSync(join(process.cwd(), 'src/screens/editor/editor.css'), 'utf8');
    expect(stylesheet).not.toMatch(/@keyframes|animation\s*:/);
  });
});

describe('EditorScreen first play', () => {
  async function renderVideo() {
    const media = stubMedia();
    installFakeBridge({ cursor_data: null });
    appStore.setState({ lastResult: recording, editorReturn: 'library', view: 'editor' });
    const { container } = render(<EditorScreen />);
    await act(async () => undefined);
    fireEvent.loadedMetadata(container.querySelector('video')!);
    const videos = () => Array.from(container.querySelectorAll('video'));
    return { container, media, videos };
  }

  // The web view's first play of a video loaded some time ago waits for its sound output to
  // play through that time; a video element made at the press does not.
  it.each([
    ['the play button', (c: HTMLElement) => fireEvent.click(c.querySelector('.editor-play')!)],
    ['a click on the video', (c: HTMLElement) => fireEvent.click(c.querySelector('video')!)],
    ['the space bar', () => fireEvent.keyDown(window, { code: 'Space', key: ' ' })],
  ])('plays first on a fresh element from %s, the shown one kept over it until it shows a frame', async (_, press) => {
    const { container, media, videos } = await renderVideo();
    const [shown] = videos();
    press(container);
    const [fresh, leaving] = videos();
    expect(leaving).toBe(shown);
    expect(fresh).not.toBe(shown);
    expect(leaving.classList).toContain('editor-video-leaving');
    // Played once it has loaded.
    expect(media.calls).toEqual([]);
    fireEvent.canPlay(fresh);
    expect(media.calls).toEqual([['play', fresh]]);
    // Its first frame is up once its time moves.
    media.at(fresh, 0.02);
    fireEvent.timeUpdate(fresh);
    expect(videos()).toHaveLength(2);
    media.at(fresh, 0.3);
    fireEvent.timeUpdate(fresh);
    expect(videos()).toEqual([fresh]);
    // The one that left has let its media go.
    expect(media.calls).toEqual([['play', fresh], ['load', shown]]);
    expect(shown.hasAttribute('src')).toBe(false);
    press(container);
    press(container);
    expect(videos()).toEqual([fresh]);
    expect(media.calls.slice(2)).toEqual([['pause', fresh], ['play', fresh]]);
  });

  it('starts the first play where the video stood, at the chosen speed', async () => {
    const { container, media, videos } = await renderVideo();
    fireEvent.click(screen.getByText('2×'));
    media.at(videos()[0], 4.5);
    fireEvent.click(container.querySelector('.editor-play')!);
    const [fresh] = videos();
    expect(media.seeks.get(fresh)).toEqual([4.5]);
    expect(fresh.playbackRate).toBe(2);
  });
});
