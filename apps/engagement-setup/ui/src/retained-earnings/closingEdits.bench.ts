// One side edit of the detailed closing-basis review on two sources of
// 100,000 accepted rows each, as the screen works it out: the edit itself
// (with the side's classification run again), the closing state of the new
// working copy and both sides' preview bridges; against its baseline in the
// same run, one evaluation of one side's basis review. Each runs exactly
// once, the baseline first (the runner's repeats return at once; the
// printed lines are the figures).
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/retained-earnings/closingEdits.bench.ts`.
import { bench, describe } from 'vitest';
import { proposeExactMapping } from '../paper/mapping';
import { reviewOf, ROWS, side } from '../movements/benchSources';
import type { ClosingPaper } from '../sections/records';
import { closingBridgeOf, closingState, evaluateClosingBasis } from '../closing/closingBasis';
import { toggleRow } from './closingEdits';

const prior = side('p');
const client = side('c');
const mapping = proposeExactMapping(prior, client);
const working: ClosingPaper = {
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
// The screen shows the working copy before the edit: its state and previews are already worked out.
closingState(prior, client, mapping, working);
closingBridgeOf(prior, working.priorReview, true);
closingBridgeOf(client, working.clientReview, true);

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`${ROWS.toLocaleString('en')} accepted rows a side`, () => {
  bench(
    'baseline: evaluate one basis review',
    () => {
      if (!first('baseline')) return;
      const review = { ...working.priorReview };
      const started = performance.now();
      const bridge = evaluateClosingBasis(prior, review);
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline evaluate one basis review: ${seconds.baseline.toFixed(3)} s; status ${bridge.status}`);
    },
    once,
  );
  bench(
    'one side edit with the closing state and both previews',
    () => {
      if (!first('edit')) return;
      const started = performance.now();
      const next = toggleRow(working, 'prior', prior, prior.rows[1].id, 'equity', true);
      const afterEdit = performance.now();
      const state = closingState(prior, client, mapping, next);
      const afterState = performance.now();
      closingBridgeOf(prior, next.priorReview, true);
      closingBridgeOf(client, next.clientReview, true);
      const ended = performance.now();
      seconds.total = (ended - started) / 1000;
      console.log(
        `side edit ${((afterEdit - started) / 1000).toFixed(3)} s, closing state ${((afterState - afterEdit) / 1000).toFixed(3)} s, ` +
          `previews ${((ended - afterState) / 1000).toFixed(3)} s (prior ${state.priorBridge.status}); together ${seconds.total.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.total / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
