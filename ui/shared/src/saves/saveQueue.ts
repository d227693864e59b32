// The serial save queue: one save at a time, the last wins. A value offered
// while a save runs waits; a later offer replaces it, so the one written
// after the running save is always the newest. `settled` waits until nothing
// is running or waiting, and `lastFailed` tells whether the last save that
// finished failed (so a window knows its newest work is only on screen).

export interface SaveOutcome {
  ok: boolean;
  error?: unknown;
}

export class SaveQueue<T> {
  private draining = false;
  private running: Promise<void> = Promise.resolve();
  private waiting: { value: T } | null = null;
  private failed = false;

  constructor(
    private readonly save: (value: T) => Promise<void>,
    private readonly onSettled: (outcome: SaveOutcome) => void = () => undefined,
  ) {}

  /** Offers the newest value to save. */
  offer(value: T): void {
    this.waiting = { value };
    if (this.draining) return;
    this.draining = true;
    this.running = this.drain();
  }

  get lastFailed(): boolean {
    return this.failed;
  }

  /** Whether a save is running or waiting. */
  get busy(): boolean {
    return this.draining;
  }

  /** Resolves once nothing is running or waiting. */
  async settled(): Promise<void> {
    while (this.draining) await this.running;
  }

  private async drain(): Promise<void> {
    while (this.waiting) {
      const { value } = this.waiting;
      this.waiting = null;
      let outcome: SaveOutcome;
      try {
        await this.save(value);
        outcome = { ok: true };
      } catch (error) {
        outcome = { ok: false, error };
      }
      this.failed = !outcome.ok;
      this.onSettled(outcome);
    }
    this.draining = false;
  }
}
