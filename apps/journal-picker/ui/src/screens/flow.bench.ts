// The pure road of one report from its bytes to the sample, in Node: reading
// and recognising it (twice when it asks to confirm its grouping), flagging, the routine split and the selection, as the
// window runs them on an import and the two passes after it. Runs once on the
// file named by JP_BENCH_FILE (the window benchmark writes it and starts this
// beside its own run) and prints its time. Run with
// `JP_BENCH_FILE=<report.csv> npx vitest bench --run apps/journal-picker/ui/src/screens/flow.bench.ts`.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { buildSampleExport } from '../export/sampleExport';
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
      const laps: string[] = [];
      let mark = started;
      const lap = (name: string) => {
        const now = performance.now();
        laps.push(`${name} ${((now - mark) / 1000).toFixed(2)} s`);
        mark = now;
      };
      let result = await read_journal_report(bytes, 'bench.csv');
      // A report that asks to confirm its grouping is read again confirmed, as the window does.
      if (!result.ok && result.confirmation) result = await read_journal_report(bytes, 'bench.csv', undefined, { ...result.confirmation, scopeConfirmed: true });
      if (!result.ok) throw new Error(result.reason);
      lap('read');
      const settings = settingsForImport({ ...defaultSettings(), yearEnd: '2025-02-28', performanceMaterialityCents: 25_000_000 }, '');
      const flagged = computeJournalFlags(result.journals, settings);
      const kept = initialKeptSet(flagged);
      const ticks = initialUnusualTicks(flagged);
      lap('flag');
      const split = splitRoutine(flagged, kept, {});
      lap('split');
      const sample = selectJournals(split.remaining, ticks, kept, {});
      lap('select');
      figures.report('node', started, sample);
      console.log(`node steps: ${laps.join('; ')}`);
      // The export, outside the flow's time: the workbook and the packet of the sample.
      const exportStarted = performance.now();
      const built = await buildSampleExport(
        {
          settings,
          result,
          selection: { ...sample, keptFromRoutine: [...kept], excludedRoutine: split.excluded },
          fileName: 'bench.csv',
          initials: 'ab',
          clerkCount: null,
          reasons: {},
        },
        new Date(),
      );
      if (!built.ok) throw new Error(built.message);
      console.log(`node export: ${((performance.now() - exportStarted) / 1000).toFixed(2)} s`);
      console.log(`journals ${result.journals.length}, routine excluded ${split.excluded.length}, sample ${sample.sample.length}`);
    },
    ONCE,
  );
});
