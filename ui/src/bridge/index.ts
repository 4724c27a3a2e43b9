// The one module that touches the object the shell injects into every page of the app's
// origin. Everything else reaches the back end through `api` and the window helpers.

export interface VimloWindowOps {
  isMaximized(): Promise<boolean>;
  toggleMaximize(): Promise<void>;
  minimize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  onResized(handler: () => void): number;
}

export interface VimloBridge {
  readonly label: string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): number;
  unlisten(id: number): void;
  readonly window: VimloWindowOps;
  assetUrl(path: string): string;
  pickFolder(options?: { title?: string; defaultPath?: string }): Promise<string | null>;
}

declare global {
  interface Window {
    vimlo?: VimloBridge;
  }
}

// Read on every call, not cached: the shell injects the object before any page script
// runs, and tests install or remove a fake one between cases.
export function bridge(): VimloBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.vimlo;
}

export function isHost(): boolean {
  return bridge() !== undefined;
}

// The attribute that makes an element a window drag region (see the shell's bridge).
export const dragRegion = { 'data-vimlo-drag-region': '' } as const;
