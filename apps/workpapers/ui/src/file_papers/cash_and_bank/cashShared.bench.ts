// A cash book of 100,000 lines as the cash and bank paper reads it, against
// its baseline in the same run: copying the lines. `pullFromShared`,
// `currentPopulation`, `cashDrift` and `duplicateNotes` each run exactly once,
// the baseline first (the bench runner's repeats return at once; the printed
// lines are the figures).
// Run with `npx vitest bench --run apps/workpapers/ui/src/file_papers/cash_and_bank/cashShared.bench.ts`.
import { bench, describe } from 'vitest';
import type { FilePaperSharedState } from '../shared/filePaperApi';
import { newCashAccount, newCashPaper } from './cashPaper';
import { cashDrift, currentPopulation, duplicateNotes, pullFromShared, type CashPull } from './cashShared';

const LINES = 100_000;
const activity = Array.from({ length: LINES }, (_, i) => ({
  id: `line-${i}`,
  accountCode: i % 2 === 0 ? '8400' : '06/8410',
  date: '2026-01-05',
  reference: `REF${i % 90_000}`,
  description: `Cash book line ${i}`,
  debit: i % 3 === 0 ? '' : `${i}.50`,
  credit: i % 3 === 0 ? `${i}.25` : '',
}));
const state: FilePaperSharedState = {
  trialBalanceAvailable: true, sourcePath: '', sheetName: '', lineCount: 0, modifiedOn: '', openingBalancePresent: false, sampleFiles: [],
  bankRecon: null, bankActivity: { schema: 'ledvik.bankActivity.v1', lines: activity }, sampleItems: [], sampleAccountCodes: [], note: '',
};
const paper = {
  ...newCashPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'Thandi' }),
  accounts: [
    newCashAccount({ code: '8400', name: 'Cheque', current: '1', prior: '1' }, 'bank'),
    newCashAccount({ code: '8410', name: 'Call', current: '1', prior: '1' }, 'bank'),
  ],
};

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

describe(`a cash book of ${LINES.toLocaleString('en')} lines`, () => {
  bench(
    'baseline: copying the lines',
    () => {
      if (!first('baseline')) return;
      const copy = timed('baseline', () => activity.map((line) => ({ ...line })));
      console.log(`baseline: ${ms.baseline!.toFixed(1)} ms; ${copy.length} lines`);
    },
    once,
  );
  bench(
    'the pull, the population, the drift and the duplicate notes',
    () => {
      if (!first('shared')) return;
      const pull: CashPull = timed('pull', () => pullFromShared(state));
      console.log(`pullFromShared: ${ms.pull!.toFixed(1)} ms (${ratio('pull')}); ${pull.lines.length} lines`);
      const population = timed('population', () => currentPopulation(paper, pull, null));
      console.log(`currentPopulation: ${ms.population!.toFixed(1)} ms (${ratio('population')}); ${population?.length} lines`);
      const saved = { ...paper, population: population ?? [] };
      const drift = timed('drift', () => cashDrift(saved, pull, null));
      console.log(`cashDrift: ${ms.drift!.toFixed(1)} ms (${ratio('drift')}); stale ${drift.populationStale}`);
      const notes = timed('notes', () => duplicateNotes(pull.lines));
      console.log(`duplicateNotes: ${ms.notes!.toFixed(1)} ms (${ratio('notes')}); ${notes.length} notes`);
    },
    once,
  );
});
