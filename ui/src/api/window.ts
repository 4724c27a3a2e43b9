import { bridge } from '../bridge';

// The page's own window, through the shell. Outside the host the window is the browser's:
// the label is "main", it is never maximized and the operations do nothing.

export type WindowLabel = 'main' | 'regionframe' | string;

export function windowLabel(): WindowLabel {
  try {
    return bridge()?.label ?? 'main';
  } catch {
    return 'main';
  }
}

export async function isMaximized(): Promise<boolean> {
  return (await bridge()?.window.isMaximized()) ?? false;
}

export async function toggleMaximize(): Promise<void> {
  await bridge()?.window.toggleMaximize();
}

export async function minimizeWindow(): Promise<void> {
  await bridge()?.window.minimize();
}

export async function closeWindow(): Promise<void> {
  await bridge()?.window.close();
}

// Answers the function that ends the listening.
export function onWindowResized(handler: () => void): () => void {
  const host = bridge();
  if (!host) return () => {};
  const id = host.window.onResized(handler);
  return () => host.unlisten(id);
}

// The URL through which an <img> or <video> loads a local file. Outside the host there is
// no way to reach local files, so the answer is empty and nothing is requested.
export function assetUrl(path: string): string {
  return bridge()?.assetUrl(path) ?? '';
}

export async function pickFolder(options?: { title?: string; defaultPath?: string }): Promise<string | null> {
  return (await bridge()?.pickFolder(options)) ?? null;
}
