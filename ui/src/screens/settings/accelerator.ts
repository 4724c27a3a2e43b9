// Key combinations typed by the user, turned into the accelerator texts the back end parses.
import type { HotkeyMap } from '../../api/types';
import type { TextKey } from '../../i18n/texts';

export const hotkeyRows: ReadonlyArray<{ id: string; labelKey: TextKey }> = [
  { id: 'toggle-record', labelKey: 'settings.hk.record' },
  { id: 'toggle-pause', labelKey: 'settings.hk.pause' },
  { id: 'screenshot', labelKey: 'settings.hk.screenshot' },
  { id: 'region', labelKey: 'settings.hk.region' },
];

export const defaultHotkeyMap: HotkeyMap = {
  'toggle-record': 'Ctrl+Alt+R',
  'toggle-pause': 'Ctrl+Alt+P',
  screenshot: 'Ctrl+Alt+S',
  region: 'Ctrl+Alt+A',
};

const keyNames: Readonly<Record<string, string>> = {
  ' ': 'Space',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Enter: 'Enter',
  Tab: 'Tab',
  Home: 'Home',
  End: 'End',
  PageUp: 'PgUp',
  PageDown: 'PgDn',
  Insert: 'Insert',
  Delete: 'Delete',
};

const modifierKeys = new Set(['Control', 'Alt', 'Shift', 'Meta', 'OS', 'AltGraph']);
const functionKey = /^F([1-9]|1[0-9]|2[0-4])$/;

export type KeyPressLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>;

function mainKey(key: string): string | null {
  if (/^[a-zA-Z]$/.test(key)) return key.toUpperCase();
  if (/^[0-9]$/.test(key)) return key;
  if (functionKey.test(key)) return key;
  return keyNames[key] ?? null;
}

export function accelFromKeyEvent(event: KeyPressLike): string | null {
  if (modifierKeys.has(event.key)) return null;
  const modifiers = [
    event.ctrlKey && 'Ctrl',
    event.altKey && 'Alt',
    event.shiftKey && 'Shift',
    event.metaKey && 'Super',
  ].filter((m): m is string => Boolean(m));
  const key = mainKey(event.key);
  if (!key) return null;
  if (modifiers.length === 0 && !functionKey.test(key)) return null;
  return [...modifiers, key].join('+');
}

export const splitAccel = (accel: string): string[] =>
  accel
    .split('+')
    .map((part) => part.trim())
    .filter((part) => part.length > 0);
