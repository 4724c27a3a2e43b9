/** Resolves after `ms` milliseconds of a page timer; nothing blocks meanwhile. */
export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
