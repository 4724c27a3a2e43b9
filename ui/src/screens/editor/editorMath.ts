// The editor's arithmetic: trim bounds, the resolution choice, the export's options and
// file name, and where a click ring sits over the preview. Pure, so the screen stays thin.
import type { ExportOptions, RecordingSettings } from '../../api/types';

export type Resolution = 'original' | '1080' | '720';
export type ExportFormat = 'mp4' | 'gif' | 'webm';

export interface Trim {
  start: number; // percent of the duration
  end: number;
}

// The handles stay 5 percent apart and inside 0..100.
const minTrimGap = 5;
export const dragTrimStart = (trim: Trim, p: number): Trim => ({ ...trim, start: Math.min(p, trim.end - minTrimGap) });
export const dragTrimEnd = (trim: Trim, p: number): Trim => ({ ...trim, end: Math.max(p, trim.start + minTrimGap) });

export const clampPercent = (value: number) => Math.min(100, Math.max(0, value));

export function resolutionAvailable(choice: Resolution, height: number): boolean {
  if (choice === 'original' || height <= 0) return true;
  return height > Number(choice);
}

export function exportScale(choice: Resolution, height: number): number {
  if (choice === 'original') return 1;
  const target = Number(choice);
  return height > target ? target / height : 1;
}

// The recording's last extension replaced by "-export.<format>", beside the recording.
export function exportOutPath(input: string, format: ExportFormat): string {
  const stem = input.replace(/\.[A-Za-z0-9_]+$/, '');
  return `${stem}-export.${format}`;
}

export interface ExportChoice {
  format: ExportFormat;
  trim: Trim;
  durationSeconds: number;
  speed: number;
  resolution: Resolution;
  height: number;
}

// The page always asks for quality 90; an end within 50 ms of the duration means "to the end".
export function buildExportOptions(choice: ExportChoice, settings: RecordingSettings): ExportOptions {
  const start = (choice.trim.start / 100) * choice.durationSeconds;
  const end = (choice.trim.end / 100) * choice.durationSeconds;
  return {
    format: choice.format,
    fps: settings.fps,
    scale: exportScale(choice.resolution, choice.height),
    quality: 90,
    speed: choice.speed,
    trimStart: start,
    trimEnd: end >= choice.durationSeconds - 0.05 ? 0 : end,
    autoZoom: settings.autoZoom,
    showClicks: settings.showClicks,
    showKeys: settings.showKeys,
    webcam: settings.webcamEnabled,
    style: {
      background: settings.background,
      padding: settings.padding,
      cornerRadius: settings.cornerRadius,
      shadow: settings.shadow,
    },
  };
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface RingPlacement {
  left: number;
  top: number;
  size: number; // the ring's box side, twice its radius
}

// A side-file position (physical pixels of the captured area) to the preview area's CSS pixels.
export function clickRingPlacement(
  x: number,
  y: number,
  video: Box | null,
  area: Box | null,
  capture: { w: number; h: number },
): RingPlacement | null {
  if (!video || !area || !(capture.w > 0 && capture.h > 0)) return null;
  const k = Math.min(video.width / capture.w, video.height / capture.h);
  const left = video.left - area.left + (video.width - capture.w * k) / 2 + x * k;
  const top = video.top - area.top + (video.height - capture.h * k) / 2 + y * k;
  const radius = Math.max(16, 92 * k);
  return { left: left - radius, top: top - radius, size: radius * 2 };
}

export const previewBackgrounds: Readonly<Record<string, string>> = {
  aurora: 'linear-gradient(135deg,#6366f1,#22d3ee)',
  sunset: 'linear-gradient(135deg,#f97316,#db2777)',
  forest: 'linear-gradient(135deg,#10b981,#0ea5e9)',
  mono: 'linear-gradient(135deg,#1a1d29,#0b0d14)',
};

export function previewBackground(background: { kind: string; value: string }): string {
  if (background.kind === 'gradient') return previewBackgrounds[background.value] ?? previewBackgrounds.aurora;
  if (background.kind === 'solid') return background.value;
  return 'transparent';
}

// The export takes the padding from each side in proportion to that side (at most 45 %), so the
// video keeps its shape; the preview does the same over the area it has. A share of the width on
// every side would flatten the video and, from about 20 % on, leave no video at all.
export function previewPadding(padding: number, areaWidth: number, areaHeight: number): string {
  const share = Math.min(Math.max(padding, 0), 45) / 100;
  return `${share * areaHeight}px ${share * areaWidth}px`;
}

// What the preview shows at `time`: the clicks whose ring is still growing, the last four captions.
export const clickRingSeconds = 0.45;
export const keyCaptionSeconds = 1.3;
export function activeClicks<T extends { t: number }>(clicks: readonly T[], time: number): T[] {
  return clicks.filter((c) => c.t <= time && time <= c.t + clickRingSeconds);
}
export function activeKeys<T extends { t: number }>(keys: readonly T[], time: number): T[] {
  return keys.filter((k) => k.t <= time && time <= k.t + keyCaptionSeconds).slice(-4);
}
