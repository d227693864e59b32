// The pure road of one report from its bytes to the sample, in Node: reading
// and recognising it (twice when it asks to confirm its grouping), flagging, the routine split and the selection, as the
// window runs them on an import and the two passes after it. Runs once on the
// file named by JP_BENCH_FILE (the window benchmark writes it and starts this
// beside its own run) and prints its time. Run with
// `JP_BENCH_FILE=<report.csv> npx vitest bench --run apps/journal-picker/ui/src/screens/flow.bench.ts`.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { read_journal_report } from '../report/readReport';
import { BenchFigures, ONCE } from '../report/benchFigures';
import { settingsForImport } from '../selection/materiality';
import { computeJournalFlags, defaultSettings, initialKeptSet, initialUnusualTicks, selectJournals, splitRoutine } from '../selection/selection';

const path = process.env.JP_BENCH_FILE ?? '';
const figures = new BenchFigures();

describe(`the report ${path}`, () => {
  bench(
    'read, flag, split and select',
    async () => {
      if (!figures.first('node') || path === '') return;
      const bytes = new Uint8Array(readFileSync(path));
      const started = performance.now();
      let result = await read_journal_report(bytes, 'bench.csv');
      // A report that asks to confirm its grouping is read again confirmed, as the window does.
      if (!result.ok && result.confirmation) result = await read_journal_report(bytes, 'bench.csv', undefined, { ...result.confirmation, scopeConfirmed: true });
      if (!result.ok) throw new Error(result.reason);
      const settings = settingsForImport({ ...defaultSettings(), yearEnd: '2025-02-28', performanceMaterialityCents: 25_000_000 }, '');
      const flagged = computeJournalFlags(result.journals, settings);
      const kept = initialKeptSet(flagged);
      const split = splitRoutine(flagged, kept, {});
      const sample = selectJournals(split.remaining, initialUnusualTicks(flagged), kept, {});
      figures.report('node', started, sample);
      console.log(`journals ${result.journals.length}, routine excluded ${split.excluded.length}, sample ${sample.sample.length}`);
    },
    ONCE,
  );
});
