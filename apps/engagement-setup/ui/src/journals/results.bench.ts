// The opening-balance results and the arithmetic issues on two sources of
// 100,000 accepted rows each, mapped one to one by exact code, with 1,000
// confirmed prior-year adjustments (each an income line and a balance-sheet
// line differing by 1.00) and a journal review for each, against their
// baseline in the same run: the comparison lines alone. Each runs exactly
// once, the baseline first (the runner's repeats return at once; the printed
// lines are the figures), and the lengths of the result key and of a
// conclusion key on these findings are printed with them.
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/journals/results.bench.ts`.
import { bench, describe } from 'vitest';
import { comparisonRows } from '../comparison/comparison';
import { conclusionConfirmationKey, newProcedurePaper } from '../procedures/procedures';
import { ADJUSTMENTS, benchPaper, client, mapping, prior, ROWS } from './benchPaper';
import { arithmeticIssues, openingBalanceResults, openingPositionFingerprint } from './results';

const paper = benchPaper();

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`${ROWS.toLocaleString('en')} accepted rows a side, ${ADJUSTMENTS.toLocaleString('en')} reviewed prior-year adjustments`, () => {
  bench(
    'baseline: the comparison lines',
    () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const grid = comparisonRows(prior, client, mapping);
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline comparison lines: ${seconds.baseline.toFixed(3)} s; ${grid.rows.length} lines`);
    },
    once,
  );
  bench(
    'opening-balance results and arithmetic issues',
    () => {
      if (!first('results')) return;
      const started = performance.now();
      const results = openingBalanceResults(paper);
      const afterResults = performance.now();
      const findings = arithmeticIssues(paper);
      const ended = performance.now();
      seconds.total = (ended - started) / 1000;
      const ready = results.journals.filter((j) => j.readyForReview).length;
      console.log(
        `results ${((afterResults - started) / 1000).toFixed(3)} s (${results.journals.length} journals, ${ready} ready), ` +
          `arithmetic issues ${((ended - afterResults) / 1000).toFixed(3)} s (${findings.arithmeticIssues.length} findings); together ${seconds.total.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.total / seconds.baseline).toFixed(2)}x`);
      const resultKey = openingPositionFingerprint(paper);
      const conclusion = newProcedurePaper('continuing', 'audited');
      const conclusionKey = conclusionConfirmationKey(conclusion, resultKey, findings, conclusion.conclusion);
      console.log(`result key ${resultKey.length.toLocaleString('en')} characters; conclusion key ${conclusionKey.length.toLocaleString('en')} characters (stored keys cap at 16,000,000 bytes)`);
    },
    once,
  );
});
