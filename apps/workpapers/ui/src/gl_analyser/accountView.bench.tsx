// Opening an account of 100,000 lines on the Accounts tab (the account's
// answer mapped to its groups and the grouped lines view drawn, paged at 25)
// against drawing the first page of 25 lines alone. Each runs exactly once,
// the baseline first (the runner's own repeats return at once, so its table
// says nothing; the printed lines are the figures). Drawn with React's
// markup renderer, not in a browser. Run with
// `npx vitest bench --run apps/workpapers/ui/src/gl_analyser/accountView.bench.tsx`.
import { renderToStaticMarkup } from 'react-dom/server';
import { bench, describe } from 'vitest';
import { LedgerLinesView } from '../shared/ledgerLines/LedgerLinesView';
import { displayAmount, displayDate } from './displayForms';
import type { AccountLine, AccountView } from './glApi';
import { accountGroups } from './GlAnalyserScreen';

const LINES = 100_000;
const lines: AccountLine[] = Array.from({ length: LINES }, (_, at) => ({
  postingId: `p${at}`,
  date: `2025-${String((at % 12) + 1).padStart(2, '0')}-15`,
  reference: `INV-${at}`,
  description: `Sale number ${at}`,
  debit: `${(at % 997) + 1}.25`,
  credit: '',
  balance: `${at * 3}.75`,
  sourceType: at % 1000 === 0 ? 'CB' : 'SI',
  unusualSource: at % 1000 === 0,
  contraWords: 'Sales',
  sheet: 'GL',
  sourceRow: at + 2,
}));
const view: AccountView = {
  accountCode: '1000', accountName: 'Debtors', debitTotal: '1.00', creditTotal: '0.00', net: '1.00', sourceNote: '',
  lines,
  byContra: [{ contraAccount: '4000 Sales', rung: 'A', postings: LINES, debit: '1.00', credit: '0.00', net: '1.00', unusual: true, lines }],
};
const ran = new Set<string>();
const ONCE = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };
let baselineMs = 0;

describe(`an account of ${LINES.toLocaleString('en-US')} lines`, () => {
  bench('baseline: the first page of 25 lines drawn alone', () => {
    if (ran.has('baseline')) return;
    ran.add('baseline');
    const started = performance.now();
    const first = accountGroups({ ...view, byContra: [{ ...view.byContra[0]!, lines: lines.slice(0, 25) }] });
    renderToStaticMarkup(<LedgerLinesView heading="h" note="" groups={first} showAmount={displayAmount} showDate={displayDate} />);
    baselineMs = performance.now() - started;
    console.log(`baseline (first page alone): ${baselineMs.toFixed(2)} ms`);
  }, ONCE);
  bench('opening the whole account, paged at 25', () => {
    if (ran.has('whole')) return;
    ran.add('whole');
    const started = performance.now();
    const groups = accountGroups(view);
    renderToStaticMarkup(<LedgerLinesView heading="h" note="" groups={groups} showAmount={displayAmount} showDate={displayDate} />);
    const ms = performance.now() - started;
    console.log(`whole account (${LINES} lines, paged at 25): ${ms.toFixed(2)} ms, ${(ms / baselineMs).toFixed(1)}× the baseline`);
  }, ONCE);
});
