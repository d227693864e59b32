// The contractual calculation of a loan item with one retained ledger source
// of 5,000 principal movements, against the baseline of the loan engine's
// position alone on the store that run kept. One run of each, in the same
// process; their times and the ratio are printed (the bench body runs once).
// Run with `npx vitest bench --run apps/workpapers/ui/src/balance/rules/calculation.bench.ts`.
import { bench, describe } from 'vitest';

import { addDays, calculateLoan, decodeLoanStore, interestStartDate, proposeMappings } from '@ledvik/ui-shared/loan-model';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import { line, readyPaper, source } from './balanceFixture.test-support';
import { runContractualCalculation } from './calculation';
import type { BalanceItem, BalancePaper, RetainedGlSource } from './document';
import { addRetainedSource, newLoanWork } from './loan';

const MOVEMENTS = 5_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const code = '7100/201';

async function setUp(): Promise<{ paper: BalancePaper; item: BalanceItem }> {
  const base = readyPaper();
  const one: BalanceItem = { ...base.items[0]!, closing: '100000' };
  const paper: BalancePaper = { ...base, periodStart: '2024-03-01', source: source([line(code, '100000', '100000')]), items: [one] };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS' };
  const rows = [['Account', 'Date', 'Description', 'Reference', 'Debit', 'Credit']];
  for (let i = 0; i < MOVEMENTS; i++) {
    const date = addDays('2024-03-01', i % 365);
    rows.push(i % 2 === 0 ? [code, date, `Advance ${i}`, `A${i}`, '10.00', ''] : [code, date, `Repayment ${i}`, `R${i}`, '', '10.00']);
  }
  const rawText = `${rows.map((r) => r.join(',')).join('\n')}\n`;
  const bytes = new TextEncoder().encode(rawText);
  const proposal = proposeMappings({ sheetName: 'GL', rows }, 'receivable');
  const src: RetainedGlSource = {
    id: 'src', fileName: 'gl.csv', fingerprint: await sha256Hex(bytes), rawText, periodStart: '2024-03-01', periodEnd: '2025-02-28', basis: '',
    accountCode: code, bytes: [...bytes], grid: { rows }, mapping: proposal.mappings[proposal.recommendedIndex ?? 0] as unknown as Record<string, unknown>,
    dispositions: {}, mappingConfirmed: true, interestConfirmed: true, overlapReviewed: true,
  };
  const kept = await addRetainedSource(paper, one, work, src);
  if (!kept.ok) throw new Error(kept.message);
  const item = { ...one, loan: { ...kept.value, confirmed: true } };
  return { paper: { ...paper, items: [item] }, item };
}

describe('contractual calculation with 5,000 retained ledger movements', () => {
  bench('run once against the engine position alone', async () => {
    const { paper, item } = await setUp();
    const t0 = performance.now();
    const run = await runContractualCalculation(paper, item, '2026-01-01T00:00:00Z', 'CALC-bench', () => ({ paper, item }));
    const t1 = performance.now();
    if (!run.ok) throw new Error(run.message);
    const decoded = decodeLoanStore(run.value.result!.encodedStore);
    if (decoded.kind !== 'decoded') throw new Error(decoded.message);
    const store = decoded.store;
    const loan = store.loans[0]!;
    if (loan.movements.length !== MOVEMENTS) throw new Error(`expected ${MOVEMENTS} movements, got ${loan.movements.length}`);
    const t2 = performance.now();
    calculateLoan(loan, interestStartDate(loan), paper.yearEnd, store.taxRates.primeRates, store.taxRates.officialRates, store.entities[0]!);
    const t3 = performance.now();
    console.log(`run_contractual_calculation ${(t1 - t0).toFixed(1)} ms; engine position alone ${(t3 - t2).toFixed(1)} ms; ratio ${((t1 - t0) / (t3 - t2)).toFixed(2)}`);
  }, ONCE);
});
