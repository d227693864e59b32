// The re-import of two 100,000-row trial balances (the client's and the prior
// year's, every code on both sides) against its baseline in the same run: the
// engine's two workbook reads alone. Each runs exactly once, the baseline
// first (the bench runner's repeats return at once; the printed lines are the
// figures).
// Run with `npx vitest bench --run apps/workpapers/ui/src/file_papers/shared/reimport.bench.ts`.
import { bench, describe } from 'vitest';
import { loadOpeningBalanceEngine, reimportTrialBalance, type ReimportWorkbook } from './reimport';
import { row, workbookBytes } from '../../../../../../ui/shared/src/opening-balance/workbookFixture';

// The engine's row limit: 100,000 populated rows, the header row and 99,999 accounts.
const ROWS = 100_000;
const ACCOUNTS = ROWS - 1;

function trialBalance(name: string, head: string[], shift: number): ReimportWorkbook {
  const lines = [row(1, head)];
  for (let i = 0; i < ACCOUNTS; i += 1) {
    const amount = Number(`${i * 37 + shift}.${String(i % 100).padStart(2, '0')}`);
    lines.push(row(i + 2, [String(100_000 + i), `Account ${i}`, i % 2 === 0 ? amount : null, i % 2 === 0 ? null : amount]));
  }
  return { name, bytes: workbookBytes({ sheets: [{ name: 'TB', rows: lines.join('') }] }) };
}

const current = trialBalance('client.xlsx', ['Account', 'Description', 'Debit balance', 'Credit balance'], 3);
const prior = trialBalance('prior.xlsx', ['Account', 'Description', 'Debit', 'Credit'], 0);
const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`re-importing two ${ROWS.toLocaleString('en')}-row trial balances`, () => {
  bench(
    'baseline: the engine reading both workbooks',
    async () => {
      if (!first('baseline')) return;
      const engine = await loadOpeningBalanceEngine();
      const started = performance.now();
      const a = await engine.readOpeningWorkbook(current.bytes, 'clientOpeningComparative');
      const b = await engine.readOpeningWorkbook(prior.bytes, 'priorAuditedClosing');
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline: ${seconds.baseline.toFixed(3)} s; ${a.sheets[0].cells.length + b.sheets[0].cells.length} cells`);
    },
    once,
  );
  bench(
    'reimportTrialBalance',
    async () => {
      if (!first('reimport')) return;
      const started = performance.now();
      const accounts = await reimportTrialBalance(current, prior, '2025-02-28', '2024-02-28');
      seconds.reimport = (performance.now() - started) / 1000;
      console.log(`reimportTrialBalance: ${seconds.reimport.toFixed(3)} s; ${accounts.length} accounts`);
      console.log(`ratio to the baseline: ${(seconds.reimport / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
