// What the report benchmarks print: each measured step runs once (the bench
// runner's own repeats and warm-up calls return at once) and prints its time,
// the process's peak resident memory after it beside the resident memory
// before the first run, and the heap in use while its result is held.

const mib = (bytes: number) => `${(bytes / 1_048_576).toFixed(0)} MiB`;

/** Options that make the bench runner call a step once, without warm-up. */
export const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

export class BenchFigures {
  readonly seconds: Record<string, number> = {};
  private readonly ran = new Set<string>();
  private readonly idle = process.memoryUsage().rss;

  /** True on the first call for the name only. */
  first(name: string): boolean {
    if (this.ran.has(name)) return false;
    this.ran.add(name);
    return true;
  }

  /** Prints the step's figures; `kept` is its result, held until the heap is read. */
  report(name: string, started: number, kept: unknown): void {
    this.seconds[name] = (performance.now() - started) / 1000;
    const peak = process.resourceUsage().maxRSS * 1024;
    console.log(
      `${name}: ${this.seconds[name].toFixed(2)} s; process peak resident memory ${mib(peak)} (${mib(this.idle)} before the first run); heap in use ${mib(process.memoryUsage().heapUsed)} while its result is held`,
    );
    void kept;
  }

  /** Prints the ratio of a step's time to its baseline's. */
  ratio(name: string, baseline: string, what: string): void {
    console.log(`ratio: ${(this.seconds[name] / this.seconds[baseline]).toFixed(1)} times ${what}`);
  }
}
