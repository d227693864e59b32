// The closing state, the movement groups (built from that state, reusing
// the mapping evaluation of its comparison) and the candidate search on two
// sources of 100,000 accepted rows each, mapped one to one by exact code,
// against their baseline in the same run: evaluating the mapping alone.
// Half of each side is profit (nominal) rows the closing reviews carry into
// retained earnings; 200 balance-sheet groups differ by +10 or -10 in ten
// families, so the search meets its anchor and candidate limits. Each runs
// exactly once, the baseline first (the runner's repeats return at once;
// the printed lines are the figures).
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/movements/movements.bench.ts`.
import { bench, describe } from 'vitest';
import { closingState } from '../closing/closingBasis';
import { evaluateMapping, proposeExactMapping } from '../paper/mapping';
import type { ClosingPaper } from '../sections/records';
import { reviewOf, ROWS, side } from './benchSources';
import { findMovementCandidates, movementGroupsOfState } from './candidates';

const prior = side('p');
const client = side('c');
const mapping = proposeExactMapping(prior, client);
const closing: ClosingPaper = {
  methodVersion: 'opening-balance-closing-basis-v1',
  revision: 1,
  priorReview: reviewOf(prior),
  clientReview: reviewOf(client),
  afs: { magnitude: '1', polarity: 'credit', units: 'whole', precision: 'cents', currency: 'ZAR', period: '2024-02-29', version: 'v', reference: 'r', versionConfirmed: true },
  manualProfit: null,
  note: '',
  confirmationKey: null,
  confirmedBy: '',
  confirmedOn: '',
};

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`${ROWS.toLocaleString('en')} accepted rows a side in ${mapping.groups.length.toLocaleString('en')} exact groups`, () => {
  bench(
    'baseline: evaluate the mapping',
    () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const evaluation = evaluateMapping(prior, client, mapping);
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline evaluate the mapping: ${seconds.baseline.toFixed(3)} s; ${evaluation.groups.length} groups`);
    },
    once,
  );
  bench(
    'closing state, movement groups and candidate search',
    () => {
      if (!first('movements')) return;
      const started = performance.now();
      const state = closingState(prior, client, mapping, closing);
      const afterState = performance.now();
      const set = movementGroupsOfState(state);
      const afterGroups = performance.now();
      const search = findMovementCandidates(set.groups);
      const ended = performance.now();
      seconds.total = (ended - started) / 1000;
      console.log(
        `closing state ${((afterState - started) / 1000).toFixed(3)} s, movement groups ${((afterGroups - afterState) / 1000).toFixed(3)} s, ` +
          `candidate search ${((ended - afterGroups) / 1000).toFixed(3)} s (${search.candidates.length} candidates, limits hit ${search.limitsHit}); ` +
          `together ${seconds.total.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.total / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
