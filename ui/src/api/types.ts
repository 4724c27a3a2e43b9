// The JSON records the commands take and answer, with the back end's camelCase keys.

export type CaptureMode = 'fullscreen' | 'region' | 'window';

export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface BackgroundStyle {
  kind: string; // "gradient", "solid", anything else for none
  value: string;
}

// The page's copy of the back end's recording settings, with the page-only regionBorder.
export interface RecordingSettings {
  mode: CaptureMode;
  monitorId: string | null;
  windowId: string | null;
  region: Region | null;
  systemAudio: boolean;
  micEnabled: boolean;
  micDeviceId: string | null;
  webcamEnabled: boolean;
  webcamDeviceId: string | null;
  fps: number;
  countdown: number;
  showClicks: boolean;
  showKeys: boolean;
  regionBorder: boolean;
  autoZoom: boolean;
  smoothCursor: boolean;
  background: BackgroundStyle;
  padding: number;
  cornerRadius: number;
  shadow: boolean;
}

export interface ExportStyle {
  background: BackgroundStyle;
  padding: number;
  cornerRadius: number;
  shadow: boolean;
}

export interface ExportOptions {
  format: string;
  fps: number;
  scale: number;
  quality: number;
  speed?: number;
  trimStart?: number;
  trimEnd?: number;
  autoZoom?: boolean;
  showClicks?: boolean;
  showKeys?: boolean;
  webcam?: boolean;
  style?: ExportStyle | null;
}

export interface MediaInfo {
  path: string;
  durationMs: number;
  width: number;
  height: number;
  sizeBytes: number;
}

export interface MonitorInfo {
  id: string;
  name: string;
  width: number;
  height: number;
  x: number;
  y: number;
  isPrimary: boolean;
}

export interface WindowInfo {
  id: string;
  title: string;
  processName: string;
}

export interface AudioDeviceInfo {
  id: string;
  name: string;
  kind: 'output' | 'input';
  isDefault: boolean;
}

export interface RecordingFile {
  path: string;
  name: string;
  sizeBytes: number;
  modifiedMs: number;
}

export interface RegionShot {
  img: string;
  ox: number;
  oy: number;
  width: number;
  height: number;
}

export interface RegionFramePayload {
  x: number;
  y: number;
  w: number;
  h: number;
  monX: number;
  monY: number;
}

export interface CursorSample {
  t: number;
  x: number;
  y: number;
}

export interface KeyPress {
  t: number;
  label: string;
}

export interface CursorData {
  w: number;
  h: number;
  nocursor?: boolean;
  points: CursorSample[];
  clicks: CursorSample[];
  keys: KeyPress[];
}

export type HotkeyAction = 'toggle-record' | 'toggle-pause' | 'screenshot' | 'region';
export type HotkeyMap = Record<string, string>;
