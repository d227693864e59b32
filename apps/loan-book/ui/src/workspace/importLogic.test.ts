import { describe, expect, it } from 'vitest';
import { appendEvent, newLoanStore, proposeMappings, type LedgerGrid, type Loan, type LoanStore } from '@ledvik/ui-shared/loan-model';
import {
  canApply, clampedStart, importChange, importPeriodDefaults, mappingConfirmationShown, noConfirmations, overlapConfirmationShown,
  periodStartHint, reversalChange, reviewOf, runningBalanceLabel, warningText,
} from './importLogic';

const now = '2026-04-01T08:00:00.000Z';

const loan: Loan = {
  id: 'loan-1', entityId: 'entity-1', counterpartyId: 'counterparty-1', direction: 'receivable', name: 'Shareholder loan',
  inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
  verifiedBalance: { amountCents: 12_000_000n, asAtDate: '2025-12-31', evidence: null, recordedAt: now },
  termVersions: [], movements: [], archived: null, createdAt: now, updatedAt: now,
};

const store = (): LoanStore => ({ ...newLoanStore(now), loans: [loan] });

// Debit and credit with a reconciling running balance, and an interest row on the 31st.
const ledger: LedgerGrid = {
  sheetName: 'GL',
  rows: [
    ['Loan account 1234'], [],
    ['Date', 'Details', 'Debit', 'Credit', 'Balance'],
    ['2026-01-10', 'Advance', '1 000.00', '', '121 000.00'],
    ['2026-01-20', 'Repayment', '', '500.00', '120 500.00'],
    ['2026-01-31', 'Interest charged', '1 019.18', '', '121 519.18'],
  ],
};
// One signed amount column: two candidates, no running balance.
const signed: LedgerGrid = { sheetName: 'GL', rows: [['Date', 'Amount'], ['2026-01-10', '250.00'], ['2026-01-12', '-100.00']] };

const read = (grid: LedgerGrid) => ({ grid, fileName: 'gl.csv', sourceFingerprint: 'f'.repeat(64) });
const period = { start: '2026-01-01', end: '2026-01-31' };

describe('the movement import dialog', () => {
  it('opens on the first movement date through the reporting date (else today) and takes an earlier start back', () => {
    expect(importPeriodDefaults(loan, '2026-02-28', '2026-04-01')).toEqual({ start: '2026-01-01', end: '2026-02-28' });
    expect(importPeriodDefaults(loan, '2026-02-3', '2026-04-01')).toEqual({ start: '2026-01-01', end: '2026-04-01' });
    expect(clampedStart(loan, '2025-12-31')).toBe('2026-01-01');
    expect(clampedStart(loan, '2026-01-05')).toBe('2026-01-05');
    expect(clampedStart(loan, '2026-01')).toBe('2026-01'); // a half-typed date stands
    expect(periodStartHint(loan)).toBe('Trusted balance verified 31 December 2025. Movements before that are already in it.');
    // Verified a month after a February inception: the anchor is the inception date.
    const added = { ...loan, inceptionDate: '2025-02-28', verifiedBalance: { ...loan.verifiedBalance, asAtDate: '2025-03-31' } };
    expect(periodStartHint(added)).toBe('This loan was added on 28 February 2025. The movement period can start on 1 March 2025.');
  });

  it('needs the interest box always, the mapping box only when the mapping is not plainly settled', () => {
    const proposal = proposeMappings(ledger, 'receivable');
    const outcome = reviewOf(store(), loan, read(ledger), proposal, 0, period);
    expect(outcome?.ok).toBe(true);
    const review = outcome!.ok ? outcome!.review : null;
    expect(runningBalanceLabel(review!)).toBe('Reconciles');
    expect(mappingConfirmationShown(proposal, 0, review)).toBe(false);
    expect(overlapConfirmationShown(review)).toBe(false);
    // The interest row is left out by default; the others apply once the interest box is ticked.
    expect(canApply(proposal, 0, review, new Map(), noConfirmations)).toBe(false);
    expect(canApply(proposal, 0, review, new Map(), { ...noConfirmations, interest: true })).toBe(true);
    // Nothing included: nothing to apply.
    const none = new Map<number, 'include' | 'exclude'>([[4, 'exclude'], [5, 'exclude']]);
    expect(canApply(proposal, 0, review, none, { ...noConfirmations, interest: true })).toBe(false);

    const change = importChange(store(), loan, review!, proposal, 0, new Map(), { ...noConfirmations, interest: true });
    const batchId = String(change.events[0]!.payload.batchId);
    expect(batchId).toMatch(/^gl-import-[0-9a-f-]{36}$/);
    expect(change.events[0]!.id).toMatch(/^event-import-/);
    expect(change.events[0]!.revision).toBe(1);
    expect(change.loan.movements.map((m) => m.id)).toEqual([`${batchId}-row-4`, `${batchId}-row-5`]);

    // A signed column is ambiguous between its two readings: the mapping box shows and must be ticked.
    const guessed = proposeMappings(signed, 'receivable');
    expect(guessed.ambiguous).toBe(true);
    const signedReview = reviewOf(store(), loan, read(signed), guessed, 0, period);
    const r = signedReview!.ok ? signedReview!.review : null;
    expect(mappingConfirmationShown(guessed, 0, r)).toBe(true);
    expect(canApply(guessed, 0, r, new Map(), { ...noConfirmations, interest: true })).toBe(false);
    expect(canApply(guessed, 0, r, new Map(), { ...noConfirmations, interest: true, mapping: true })).toBe(true);
    expect(runningBalanceLabel(r!)).toBe('Not supplied');
  });

  it('blocks a second import of the same file, shows the model refusal of a bad period, and reverses a batch', () => {
    const proposal = proposeMappings(ledger, 'receivable');
    expect(reviewOf(store(), loan, read(ledger), proposal, 0, { start: '2025-12-31', end: '2026-01-31' })).toEqual({
      ok: false,
      message: 'The import period must start after the verified balance date. Earlier movements are already represented by the trusted balance. No data was changed.',
    });
    const first = reviewOf(store(), loan, read(ledger), proposal, 0, period);
    const change = importChange(store(), loan, first!.ok ? first!.review : (null as never), proposal, 0, new Map(), { ...noConfirmations, interest: true });
    const after: LoanStore = appendEvent({ ...store(), loans: [change.loan] }, change.events[0]!, now);
    const again = reviewOf(after, change.loan, read(ledger), proposal, 0, { start: '2026-02-01', end: '2026-02-28' });
    const blocked = again!.ok ? again!.review : null;
    expect(blocked!.canApply).toBe(false);
    const batchId = String(change.events[0]!.payload.batchId);
    expect(blocked!.warnings.map(warningText)).toContain(`Resolve before applying: This looks like import ${batchId} from gl.csv. It has not been applied again.`);
    expect(canApply(proposal, 0, blocked, new Map(), { mapping: true, interest: true, overlap: true })).toBe(false);

    const reversed = reversalChange(after, change.loan, batchId);
    expect(reversed.events[0]!.kind).toBe('gl-import-batch-reversed');
    expect(reversed.loan.movements.filter((m) => m.id.startsWith('reversal-')).map((m) => m.id)).toEqual([`reversal-${batchId}-row-4`, `reversal-${batchId}-row-5`]);
    expect(() => reversalChange(after, reversed.loan, batchId)).toThrow(`Import ${batchId} has no active movements to reverse.`);
  });
});
