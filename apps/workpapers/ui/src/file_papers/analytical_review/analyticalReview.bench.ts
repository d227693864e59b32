// The analytical review on a trial balance of 100,000 accounts, against its
// baseline in the same run: building the 100,000 paper accounts from the
// lines. The review of both phases (lines, attention, every review point) and
// the merge of a replacement (every code present, one in ten renamed, the
// last account missing and one new one) each run exactly once, the baseline
// first (the bench runner's repeats return at once; the printed lines are the
// figures).
// Run with `npx vitest bench --run apps/workpapers/ui/src/file_papers/analytical_review/analyticalReview.bench.ts`.
import { bench, describe } from 'vitest';
import { toPaperAccounts } from '../shared/filePaperApi';
import { newAnalyticalReview, takeTrialBalance, type AnalyticalReviewPaper } from './document';
import { reviewPaper } from './review';

const ACCOUNTS = 100_000;
const lines = Array.from({ length: ACCOUNTS }, (_, i) => ({
  accountCode: String(100_000 + i),
  accountName: `Account ${i}`,
  current: `${i * 37}.${String(i % 100).padStart(2, '0')}`,
  prior: i % 5 === 0 ? '' : `${i * 31}.50`,
  accountType: i % 2 === 0 ? 'Asset' : 'Expense',
}));
const replacement = toPaperAccounts([
  ...lines.slice(0, -1).map((l, i) => (i % 10 === 0 ? { ...l, accountName: `Renamed ${i}`, current: `${i}.25` } : l)),
  { accountCode: '999999', accountName: 'New', current: '1', prior: '', accountType: '' },
]);

const ms: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const timed = <T>(name: string, work: () => T): T => {
  const started = performance.now();
  const out = work();
  ms[name] = performance.now() - started;
  return out;
};
const ratio = (name: string) => `${(ms[name]! / ms.baseline!).toFixed(2)}x the baseline`;

let paper: AnalyticalReviewPaper;

describe(`an analytical review of ${ACCOUNTS.toLocaleString('en')} accounts`, () => {
  bench(
    'baseline: building the paper accounts',
    () => {
      if (!first('baseline')) return;
      const accounts = timed('baseline', () => toPaperAccounts(lines));
      paper = {
        ...newAnalyticalReview({ clientName: 'Acme', yearEnd: '2025-02-28', preparerName: 'P' }),
        accounts: accounts.map((a, i) => ({ ...a, sectionId: `s${i % 500}`, sectionName: `Section ${i % 500}` })),
      };
      console.log(`baseline: ${ms.baseline!.toFixed(1)} ms; ${accounts.length} accounts`);
    },
    once,
  );
  bench(
    'both reviews and the merge of a replacement',
    () => {
      if (!first('review')) return;
      const review = timed('review', () => reviewPaper(paper, '10000'));
      console.log(
        `review of both phases: ${ms.review!.toFixed(1)} ms (${ratio('review')}); ${review.lines.planning.length + review.lines.final.length} lines, ${review.blockers.length} points`,
      );
      const taken = timed('merge', () => takeTrialBalance(paper.accounts, replacement));
      console.log(`merge of a replacement: ${ms.merge!.toFixed(1)} ms (${ratio('merge')}); ${taken.accounts.length} accounts, ${taken.warnings.length} warnings`);
    },
    once,
  );
});
