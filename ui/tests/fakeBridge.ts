import { vi } from 'vitest';
import type { VimloBridge } from '../src/bridge';

// The shell's object as the page sees it, with commands answered by `answers` (a value, or a
// function of the arguments; a thrown value becomes the rejection) and events pushed by `emit`.
export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

// The commands that answer lists answer empty ones unless a test says otherwise, so a screen
// that lists its sources renders as it does on a machine with nothing to list.
const listAnswers: Record<string, unknown> = {
  list_monitors: [],
  list_windows: [],
  list_audio_devices: [],
  list_recordings: [],
};

export function installFakeBridge(answers: Record<string, Answer> = {}, label = 'main') {
  const listeners = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  let nextId = 1;
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    const answer = cmd in answers ? answers[cmd] : listAnswers[cmd];
    return typeof answer === 'function' ? (answer as (a: Record<string, unknown>) => unknown)(args) : (answer ?? null);
  });
  const listen = (event: string, handler: (payload: unknown) => void) => {
    const id = nextId++;
    listeners.set(id, { event, handler });
    return id;
  };
  const bridge: VimloBridge = {
    label,
    invoke,
    listen,
    unlisten: (id) => void listeners.delete(id),
    window: {
      isMaximized: vi.fn(async () => false),
      toggleMaximize: vi.fn(async () => {}),
      minimize: vi.fn(async () => {}),
      close: vi.fn(async () => {}),
      startDragging: vi.fn(async () => {}),
      onResized: (handler) => listen('window://resized', () => handler()),
    },
    assetUrl: (path) => `vimlo-asset://${path}`,
    pickFolder: vi.fn(async () => null),
  };
  window.vimlo = bridge;
  const emit = (event: string, payload?: unknown) => {
    for (const listener of [...listeners.values()]) if (listener.event === event) listener.handler(payload);
  };
  const calls = (cmd: string) => invoke.mock.calls.filter(([name]) => name === cmd).map(([, args]) => args);
  return { bridge, invoke, emit, calls, listenerCount: () => listeners.size };
}
