// Building the opening balance test working paper for two sources of
// 100,000 accepted rows each (the journals benchmark's paper; BENCH_ROWS
// keeps only that many rows a side, mapped afresh by exact code), against its
// baseline in the same run: the same streaming writer writing as many plain
// text cells over as many rows on one sheet. The paper runs first (its
// cells and rows are counted from its package afterwards, untimed), then the
// baseline; each runs exactly once. The printed lines are the figures, with
// the process's peak resident memory after each. For each case's own peak,
// run one alone: BENCH_ONLY=paper, or BENCH_ONLY=baseline with
// BENCH_SHAPE=<cells>:<rows> from a run of the paper.
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/export/workingPaper.bench.ts`.
import { Unzip, UnzipInflate } from 'fflate';
import { bench, describe } from 'vitest';
import { WorkbookWriter } from '@ledvik/ui-shared/workbook/writer';
import { proposeExactMapping } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { benchPaper, ROWS } from '../journals/benchPaper';
import type { SetupPaper } from '../records';
import { buildOpeningBalanceExportModel } from './exportModel';
import { buildOpeningBalanceXlsx } from './workingPaper';

const named = (paper: SetupPaper): SetupPaper => {
  const withName = (source: unknown, basename: string) => {
    const s = source as { selection: Record<string, unknown> };
    return { ...s, basename, selection: { ...s.selection, sheetName: 'TB' } };
  };
  return { ...paper, revision: 3, priorSource: withName(paper.priorSource, 'Audited.xlsx'), clientSource: withName(paper.clientSource, 'Client.xlsx') };
};

const KEPT = Number(process.env.BENCH_ROWS ?? ROWS);

/** The paper with only the first KEPT rows a side, its sections dropped and the sources mapped afresh. */
function kept(paper: SetupPaper): SetupPaper {
  if (KEPT >= ROWS) return paper;
  const cut = (source: unknown) => {
    const s = source as SourceSnapshot;
    const rows = s.rows.slice(0, KEPT);
    let cents = 0n;
    for (const row of rows) cents += BigInt((row.amount ?? '0').replace('.', ''));
    const sign = cents < 0n ? '-' : '';
    const size = cents < 0n ? -cents : cents;
    return { ...s, rows, acceptedTotal: `${sign}${size / 100n}.${String(size % 100n).padStart(2, '0')}` };
  };
  const prior = cut(paper.priorSource);
  const client = cut(paper.clientSource);
  return { ...paper, priorSource: prior, clientSource: client, mapping: proposeExactMapping(prior, client), explanation: null, closing: null, journalReviews: {} };
}

const paper = named(kept(benchPaper()));
const ONLY = process.env.BENCH_ONLY;

/** The value cells and the rows of a package's sheets, counted as their parts inflate. */
function shapeOf(bytes: Uint8Array): { cells: number; rows: number } {
  let cells = 0;
  let rows = 0;
  const unzip = new Unzip((file) => {
    if (!/^xl\/worksheets\/sheet[0-9]+\.xml$/.test(file.name)) return;
    const decoder = new TextDecoder();
    let carry = '';
    const count = (text: string, token: string) => text.split(token).length - 1;
    file.ondata = (error, chunk, final) => {
      if (error) throw error;
      const text = carry + decoder.decode(chunk, { stream: !final });
      // A token cut by the chunk's end is counted with the next chunk.
      const keep = final ? 0 : 6;
      const counted = text.slice(0, text.length - keep);
      cells += count(counted, '<v>') + count(counted, '<is>');
      rows += count(counted, '<row ');
      carry = text.slice(text.length - keep);
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  unzip.push(bytes, true);
  return { cells, rows };
}

const fixed = process.env.BENCH_SHAPE?.split(':').map(Number);
let shape: { cells: number; rows: number } | undefined = fixed ? { cells: fixed[0]!, rows: fixed[1]! } : undefined;
const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const peak = () => `${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB peak resident`;

describe(`${Math.min(KEPT, ROWS).toLocaleString('en')} accepted rows a side`, () => {
  bench(
    'the opening balance test working paper',
    async () => {
      if (ONLY === 'baseline' || !first('paper')) return;
      const started = performance.now();
      const built = buildOpeningBalanceExportModel(paper);
      const modelled = performance.now();
      const bytes = await buildOpeningBalanceXlsx(built);
      seconds.paper = (performance.now() - started) / 1000;
      console.log(`working paper: ${seconds.paper.toFixed(3)} s (model ${((modelled - started) / 1000).toFixed(3)} s); ${bytes.length} bytes; ${peak()}`);
      shape ??= shapeOf(bytes);
      console.log(`shape: ${shape.cells.toLocaleString('en')} value cells on ${shape.rows.toLocaleString('en')} rows (BENCH_SHAPE=${shape.cells}:${shape.rows})`);
    },
    once,
  );
  bench(
    'baseline: as many plain cells with the same writer',
    () => {
      if (ONLY === 'paper' || !first('baseline')) return;
      if (!shape) throw new Error('Run the paper first, or give BENCH_SHAPE.');
      const started = performance.now();
      const book = new WorkbookWriter();
      const sheet = book.addSheet('Plain', { widths: [] });
      const perRow = Math.ceil(shape.cells / shape.rows);
      let left = shape.cells;
      for (let r = 0; r < shape.rows && left > 0; r += 1) {
        const values: string[] = [];
        for (let c = 0; c < perRow && left > 0; c += 1, left -= 1) values.push(`v${r}-${c}`);
        sheet.row(values);
      }
      sheet.end();
      const bytes = book.finish();
      seconds.baseline = (performance.now() - started) / 1000;
      const ratio = seconds.paper !== undefined ? `; the paper took ${(seconds.paper / seconds.baseline).toFixed(2)} x the baseline` : '';
      console.log(`baseline plain cells: ${seconds.baseline.toFixed(3)} s; ${bytes.length} bytes; ${peak()}${ratio}`);
    },
    once,
  );
});
