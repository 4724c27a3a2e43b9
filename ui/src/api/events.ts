import { bridge } from '../bridge';
import { events } from './commands';

// Listens to one back-end event; answers the function that ends the listening. Outside the
// host nothing is ever pushed, so nothing is listened to.
export function listenEvent(name: string, handler: (payload: unknown) => void): () => void {
  const host = bridge();
  if (!host) return () => {};
  const id = host.listen(name, handler);
  return () => host.unlisten(id);
}

export function subscribeExportProgress(callback: (percent: number) => void): () => void {
  return listenEvent(events.exportProgress, (payload) => callback(payload as number));
}

// Each recording that the back end's start-up recovery places while the page runs.
export function subscribeRecovered(callback: (path: string) => void): () => void {
  return listenEvent(events.recovered, (payload) => callback(String(payload)));
}
