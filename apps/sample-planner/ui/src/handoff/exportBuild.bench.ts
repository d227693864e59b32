// The hand-off of a pair whose import raised 30,000 issues (each side's
// packet and workbook list them all), after an earlier hand-off of the same
// inputs was built: written again at its own time from the kept one ("after"),
// against a fresh build of the same inputs at that time, which is what every
// save and export did before one was kept ("before": buildHandoff given no
// earlier hand-off). The side models are built once, before either, as the
// stage has them by then. The two alternate, five rounds each, in one run;
// the medians are printed. Run with
// `npx vitest bench --run apps/sample-planner/ui/src/handoff/exportBuild.bench.ts`.
import { bench, describe } from 'vitest';
import { buildHandoff, EarlierHandoff, SideModels } from './exportBuild';
import { finalisedPpeProject, finalisedPpeSnapshot, withImportIssues } from './fixture';

const issues = 30_000;

const side = (which: 'debits' | 'credits', runId: string) => ({
  ...withImportIssues(finalisedPpeSnapshot({ side: which, runId }), issues),
  pairId: 'PAIR-1',
  populationDefinition: { accountCodes: ['1200'], signScope: which },
});

const project = finalisedPpeProject();
const evidence = [side('debits', 'R1'), side('credits', 'R2')];
const models = new SideModels();
const earlier = new EarlierHandoff();
let tick = 0;
const nextTime = () => new Date(Date.UTC(2025, 2, 5, 7, 0, tick++)).toISOString();

async function timed(build: () => Promise<{ packetBytes: Uint8Array; restamped: boolean }>, restamped: boolean): Promise<number> {
  const start = performance.now();
  const built = await build();
  void built.packetBytes;
  const ms = performance.now() - start;
  if (built.restamped !== restamped) throw new Error('The hand-off was not built as meant.');
  return ms;
}

const median = (ms: number[]) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];

describe('the hand-off of a pair with 30,000 import issues, an earlier one of the same inputs built', () => {
  bench('fresh and written again, alternated', async () => {
    await buildHandoff({ project, evidence, exportedAt: nextTime(), models, earlier });
    const before: number[] = [];
    const after: number[] = [];
    for (let round = 0; round < 5; round++) {
      before.push(await timed(() => buildHandoff({ project, evidence, exportedAt: nextTime(), models }), false));
      after.push(await timed(() => buildHandoff({ project, evidence, exportedAt: nextTime(), models, earlier }), true));
    }
    console.log(`before (fresh build) median ${median(before).toFixed(0)} ms [${before.map((t) => t.toFixed(0)).join(', ')}]`);
    console.log(`after (written again) median ${median(after).toFixed(0)} ms [${after.map((t) => t.toFixed(0)).join(', ')}]`);
    console.log(`ratio before/after ${(median(before) / median(after)).toFixed(1)}x`);
  }, { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
});
