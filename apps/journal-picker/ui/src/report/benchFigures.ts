// What the report benchmarks print: each measured step runs once (the bench
// runner's own repeats and warm-up calls return at once) and prints its time,
// the process's peak resident memory after it beside the resident memory
// before the first run, and the heap in use while its result is held. Also
// the large flat G/L register CSV the benchmarks read.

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

const CODES = ['GENJNL', 'PURCH', 'SALES', ''];

/**
 * A flat G/L register CSV of the postings, `linesPerJournal` to a document
 * number: the first line a debit, the second its credit, any others zero.
 */
export function flatRegisterCsv(postings: number, linesPerJournal: number): Uint8Array {
  const lines = ['Posting Date,Document No.,Entry No.,G/L Account No.,Amount (LCY),Source Code,Document Type,User ID,Description,Memo'];
  for (let i = 0; i < postings; i += 1) {
    const journal = Math.floor(i / linesPerJournal);
    const day = String((journal % 28) + 1).padStart(2, '0');
    const amount = `${100 + (journal % 9000)}.${String(journal % 100).padStart(2, '0')}`;
    const signed = i % linesPerJournal === 0 ? amount : i % linesPerJournal === 1 ? `-${amount}` : '0.00';
    lines.push([`2024-03-${day}`, `D${journal}`, String(i + 1), String(1000 + (i % 50)), signed, CODES[journal % 4], 'Journal', 'kim', `Line ${i}`, 'memo'].join(','));
  }
  return new TextEncoder().encode(`${lines.join('\n')}\n`);
}
