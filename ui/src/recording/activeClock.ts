/**
 * The recording's active time: the stretches between pauses added up. Times are milliseconds on
 * the page's high-resolution clock (performance.now), passed in so the arithmetic stays pure.
 */
export class ActiveClock {
  private accumulatedMs = 0;
  private stretchStartMs: number | null;

  constructor(nowMs: number) {
    this.stretchStartMs = nowMs;
  }

  pause(nowMs: number): void {
    if (this.stretchStartMs === null) return;
    this.accumulatedMs += nowMs - this.stretchStartMs;
    this.stretchStartMs = null;
  }

  resume(nowMs: number): void {
    if (this.stretchStartMs === null) this.stretchStartMs = nowMs;
  }

  elapsedMs(nowMs: number): number {
    return this.accumulatedMs + (this.stretchStartMs === null ? 0 : nowMs - this.stretchStartMs);
  }
}
