// The trial balance of 100,000 lines as the file papers read and pick it,
// against its baseline in the same run: building the paper accounts from the
// lines alone. `readTrialBalance` (over a bridge that answers at once, with an
// account type for every line) and the picker's filter (a search, and a blank
// search cut to the ticked and preferred lines) each run exactly once, the
// baseline first (the bench runner's repeats return at once; the printed lines
// are the figures).
// Run with `npx vitest bench --run apps/workpapers/ui/src/commands/filePapers.bench.ts`.
import { bench, describe } from 'vitest';
import { pickerRows, type PickerLine } from '../file_papers/shared/accountPicker';
import { createFilePaperApis } from './filePapers';
import { toPaperAccounts, type FilePaperTrialBalanceLine } from '../file_papers/shared/filePaperApi';

const LINES = 100_000;
const lines: FilePaperTrialBalanceLine[] = Array.from({ length: LINES }, (_, i) => ({
  accountCode: String(100_000 + i),
  accountName: `Account ${i}`,
  current: `${i * 37}.${String(i % 100).padStart(2, '0')}`,
  prior: i % 5 === 0 ? '' : `${i * 31}.50`,
  comment: '',
  significant: false,
}));
const accountTypes = Object.fromEntries(lines.map((l, i) => [l.accountCode, i % 2 === 0 ? 'Asset' : 'Expense']));
const reply = { available: true, lines, source: 'engagementTrialBalance', accountTypes };
const { filePaperApi } = createFilePaperApis(() => ({ invoke: async () => reply }));

const ms: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const timed = async <T>(name: string, work: () => T | Promise<T>): Promise<T> => {
  const started = performance.now();
  const out = await work();
  ms[name] = performance.now() - started;
  return out;
};
const ratio = (name: string) => `${(ms[name]! / ms.baseline!).toFixed(2)}x the baseline`;

describe(`a trial balance of ${LINES.toLocaleString('en')} lines`, () => {
  bench(
    'baseline: building the paper accounts',
    async () => {
      if (!first('baseline')) return;
      const accounts = await timed('baseline', () => toPaperAccounts(lines));
      console.log(`baseline: ${ms.baseline!.toFixed(1)} ms; ${accounts.length} accounts`);
    },
    once,
  );
  bench(
    'readTrialBalance and the picker',
    async () => {
      if (!first('read')) return;
      const read = await timed('read', () => filePaperApi.readTrialBalance());
      console.log(`readTrialBalance: ${ms.read!.toFixed(1)} ms (${ratio('read')}); ${read.accounts.length} accounts`);
      const picked: PickerLine[] = read.accounts;
      const found = await timed('search', () => pickerRows(picked, 'account 9999', () => false));
      console.log(`picker search: ${ms.search!.toFixed(1)} ms (${ratio('search')}); ${found.rows.length} rows`);
      const cut = await timed('blank', () => pickerRows(picked, '', (l) => l.code === '150000', ['06/199999', '8400']));
      console.log(`picker blank search: ${ms.blank!.toFixed(1)} ms (${ratio('blank')}); ${cut.rows.length} rows`);
    },
    once,
  );
});
