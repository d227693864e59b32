// Building the opening balance test working paper for two sources of
// 100,000 accepted rows each (the journals benchmark's paper; BENCH_ROWS
// keeps only that many rows a side, mapped afresh by exact code), against its
// baseline in the same run: the same writer and finishing step writing as
// many plain text cells over as many rows on one sheet. Each runs exactly
// once, the baseline first; the printed lines are the figures, with the
// process's peak resident memory after each.
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/export/workingPaper.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { finishWorkbookPackage } from '@ledvik/ui-shared/workbook/finishing';
import { proposeExactMapping } from '../comparison/mapping';
import type { SourceSnapshot } from '../comparison/sourceRecords';
import { benchPaper, ROWS } from '../journals/benchPaper';
import type { SetupPaper } from '../records';
import { buildOpeningBalanceExportModel } from './exportModel';
import { buildOpeningBalanceBook } from './workingPaper';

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
const model = buildOpeningBalanceExportModel(paper);
const shape = (() => {
  const book = buildOpeningBalanceBook(model);
  let cells = 0;
  let rows = 0;
  for (const sheet of book.worksheets) {
    rows += sheet.rowCount;
    sheet.eachRow((row) => row.eachCell(() => (cells += 1)));
  }
  return { cells, rows };
})();

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const peak = () => `${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB peak resident`;

describe(`${Math.min(KEPT, ROWS).toLocaleString('en')} accepted rows a side: ${shape.cells.toLocaleString('en')} cells on ${shape.rows.toLocaleString('en')} rows`, () => {
  bench(
    'baseline: as many plain cells with the same writer',
    async () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('Plain');
      const perRow = Math.ceil(shape.cells / shape.rows);
      let left = shape.cells;
      for (let r = 0; r < shape.rows && left > 0; r += 1) {
        const values: string[] = [];
        for (let c = 0; c < perRow && left > 0; c += 1, left -= 1) values.push(`v${r}-${c}`);
        sheet.addRow(values);
      }
      const bytes = finishWorkbookPackage(new Uint8Array(await book.xlsx.writeBuffer()));
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline plain cells: ${seconds.baseline.toFixed(3)} s; ${bytes.length} bytes; ${peak()}`);
    },
    once,
  );
  bench(
    'the opening balance test working paper',
    async () => {
      if (!first('paper')) return;
      const started = performance.now();
      const built = buildOpeningBalanceExportModel(paper);
      const modelled = performance.now();
      const book = buildOpeningBalanceBook(built);
      const bytes = finishWorkbookPackage(new Uint8Array(await book.xlsx.writeBuffer()));
      seconds.paper = (performance.now() - started) / 1000;
      console.log(
        `working paper: ${seconds.paper.toFixed(3)} s (model ${((modelled - started) / 1000).toFixed(3)} s); ${bytes.length} bytes; ` +
          `${(seconds.paper / seconds.baseline!).toFixed(2)} x the baseline; ${peak()}`,
      );
    },
    once,
  );
});
