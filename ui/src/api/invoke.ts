import { bridge } from '../bridge';
import type { CommandName } from './commands';

// Runs one back-end command. Outside the host it answers `fallback` at once and calls
// nothing, so the page renders in an ordinary browser. A failure is logged and passed on
// unchanged: the caller decides what the user sees.
export async function invokeCommand<T>(
  name: CommandName,
  args: Record<string, unknown>,
  fallback: T,
): Promise<T> {
  const host = bridge();
  if (!host) return fallback;
  try {
    return (await host.invoke(name, withoutUndefined(args))) as T;
  } catch (error) {
    console.error(`invoke ${name} failed`, error);
    throw error;
  }
}

function withoutUndefined(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}
