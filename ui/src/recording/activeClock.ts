/**
 * The recording's active time as the control bar counts it: the stretches during which the
 * capture ran, added up. A stretch begins when the back end has answered that the capture runs
 * (start_recording, resume_recording: they answer once the first frame is in) and ends when a
 * pause or a stop is asked for (the last frame is grabbed then), so the clock shows what the
 * file holds. Times are milliseconds on the page's high-resolution clock (performance.now),
 * passed in so the arithmetic stays pure; values are never changed, only replaced.
 */
export interface ActiveTime {
  /** The finished stretches. */
  readonly accumulatedMs: number;
  /** The start of the running stretch; null while the capture does not run. */
  readonly runningSinceMs: number | null;
}

/** A clock at zero that does not run: a recording asked for whose capture does not run yet. */
export const clockAtZero: ActiveTime = { accumulatedMs: 0, runningSinceMs: null };

export function clockRunning(clock: ActiveTime, nowMs: number): ActiveTime {
  return clock.runningSinceMs === null ? { ...clock, runningSinceMs: nowMs } : clock;
}

export function clockStopped(clock: ActiveTime, nowMs: number): ActiveTime {
  if (clock.runningSinceMs === null) return clock;
  return { accumulatedMs: clock.accumulatedMs + (nowMs - clock.runningSinceMs), runningSinceMs: null };
}

export function elapsedMs(clock: ActiveTime, nowMs: number): number {
  return clock.accumulatedMs + (clock.runningSinceMs === null ? 0 : nowMs - clock.runningSinceMs);
}
