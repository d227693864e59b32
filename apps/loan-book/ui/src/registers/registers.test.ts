import { describe, expect, it } from 'vitest';
import {
  calculateLoan, interestStartDate, makeMovement, parseRandAmount, newLoanStore, recordCalculation, reverseManualMovement, addManualMovement,
  type Counterparty, type Entity, type InterestRateVersion, type InterestTermsVersion, type Loan, type LoanAuditEvent, type LoanStore,
  type RepaymentTermsVersion, type TermVersion,
} from '@ledvik/ui-shared/loan-model';
import {
  activityTimeline, classificationLabel, classificationsOfGroup, emptyGroupText, emptyRegisterText, movementLedger, movementTotals,
  registerGroups, registerRows, registerTotal, relatedPartyGroups,
} from './registers';

const stamp = '2026-01-01T00:00:00.000Z';
const entity: Entity = {
  id: 'entity-1', name: 'Karoo Holdings', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
const party = (id: string, name: string, classification: Counterparty['classification']): Counterparty => ({
  id, name, classification, registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null,
  connectedPerson: null, naturalPersonInstigated: null,
});
const fixedRate = (effectiveFrom: string, rateScaled: bigint | null, id = `rate-${effectiveFrom}`): InterestRateVersion => ({
  kind: 'interest-rate', id, effectiveFrom, rateType: 'fixed', rateScaled, marginScaled: null, note: null, recordedAt: stamp,
});
const daily = (effectiveFrom: string): InterestTermsVersion => ({
  kind: 'interest-terms', id: `terms-${effectiveFrom}`, effectiveFrom, note: null, recordedAt: stamp,
  terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'never', capitalizationBoundary: null, capitalizationFirstDate: null },
});
const onDemand = (effectiveFrom: string): RepaymentTermsVersion => ({
  kind: 'repayment-terms', id: `repay-${effectiveFrom}`, effectiveFrom, terms: { kind: 'on-demand' }, note: null, recordedAt: stamp,
});
const fullTerms: TermVersion[] = [fixedRate('2025-02-28', 100_000n), daily('2025-02-28'), onDemand('2025-02-28')];
const makeLoan = (id: string, counterpartyId: string, fields: Partial<Loan> = {}): Loan => ({
  id, entityId: 'entity-1', counterpartyId, direction: 'receivable', name: `Loan ${id}`, inceptionDate: null, originalAmountCents: null,
  secured: false, securityDetails: null,
  verifiedBalance: { amountCents: 1_000_000n, asAtDate: '2025-02-28', evidence: null, recordedAt: stamp },
  termVersions: fullTerms, movements: [], archived: null, createdAt: stamp, updatedAt: stamp, ...fields,
});
const storeOf = (loans: Loan[], parties: Counterparty[], events: LoanAuditEvent[] = []): LoanStore => ({
  ...newLoanStore(stamp), entities: [entity], activeEntityId: 'entity-1', counterparties: parties, loans, auditEvents: events,
});
const verifiedEvent = (id: string, loanId: string, status: 'agrees' | 'does-not-agree', asAtDate = '2025-12-31'): LoanAuditEvent => ({
  id, kind: 'balance-verified', occurredAt: stamp, actor: { kind: 'user', label: 'Accountant' }, entityId: 'entity-1', loanId, revision: 1,
  payload: { status, asAtDate },
});
const move = (id: string, date: string, deltaCents: bigint, fields = {}) => makeMovement({ id, date, deltaCents, recordedAt: stamp, ...fields });
const parties = [party('cp-a', 'Anele Dube', 'shareholder'), party('cp-b', 'Bongani Trust', 'trust'), party('cp-c', 'First Bank', 'bank')];
const projection = (date: string) => ({ date, entity });

describe('register rows with a projection date', () => {
  it('sums only the loans that can be projected and counts the other', () => {
    const store = storeOf([makeLoan('l1', 'cp-a'), makeLoan('l2', 'cp-b', { termVersions: [fixedRate('2025-02-28', 100_000n)] })], parties);
    const rows = registerRows(store, 'entity-1', 'receivable', null, projection('2025-12-31'));
    expect(rows.map((r) => [r.counterparty.name, r.capitalOnly, r.statusTone])).toEqual([['Anele Dube', false, 'healthy'], ['Bongani Trust', true, 'review']]);
    const good = calculateLoan(store.loans[0]!, '2025-03-01', '2025-12-31', store.taxRates.primeRates, store.taxRates.officialRates, entity);
    expect(rows[0]!.balanceCents).toBe(good.calculatedBalanceCents);
    expect([rows[0]!.balanceBasisLabel, rows[0]!.statusLabel]).toEqual(['As at 31 December 2025', 'As at 31 December 2025']);
    expect(rows[1]!.projectionIssue).toMatch(/^The interest calculation is incomplete/);
    const total = registerTotal(store, 'entity-1', 'receivable', projection('2025-12-31'));
    expect(total).toMatchObject({
      count: 2, totalCents: good.calculatedBalanceCents,
      basisNote: 'As at 31 December 2025. 1 loan(s) cannot be projected to this date and are excluded from the total.',
    });
  });

  it('refuses a date before the verified date on the row, and the total says no loan can be projected', () => {
    const store = storeOf([makeLoan('l1', 'cp-a')], parties);
    const [row] = registerRows(store, 'entity-1', 'receivable', null, projection('2025-01-31'));
    const message = 'Cannot project to 31 January 2025: the verified balance is as at 28 February 2025.';
    expect(row).toMatchObject({ balanceCents: 1_000_000n, capitalOnly: true, balanceBasisLabel: message, statusLabel: message, projectionIssue: message });
    expect(registerTotal(store, 'entity-1', 'receivable', projection('2025-01-31'))).toMatchObject({
      totalCents: 0n, basisNote: 'No loan can be projected to 31 January 2025. Each row explains why. Totals are not a silent R0.',
    });
  });

  it('reads the last verification in the store order', () => {
    const cases: [LoanAuditEvent[], string][] = [
      [[verifiedEvent('e1', 'l1', 'agrees'), verifiedEvent('e2', 'l1', 'does-not-agree')], 'Balance does not agree'],
      [[verifiedEvent('e1', 'l1', 'agrees'), verifiedEvent('e2', 'l1', 'does-not-agree'), verifiedEvent('e3', 'l1', 'agrees')], 'As at 31 December 2025'],
    ];
    for (const [events, status] of cases) {
      const [row] = registerRows(storeOf([makeLoan('l1', 'cp-a')], parties, events), 'entity-1', 'receivable', null, projection('2025-12-31'));
      expect(row!.statusLabel).toBe(status);
    }
  });
});

describe('register rows without a date', () => {
  const withMovement = makeLoan('l1', 'cp-a', { movements: [move('m1', '2025-06-01', -200_000n)] });
  const calc = calculateLoan(withMovement, interestStartDate(withMovement), '2025-12-31', [], [], entity);
  const calcEvent = recordCalculation(withMovement, calc, { now: stamp, eventId: 'calc-1', revision: 2 });

  it('shows a current recorded calculation, then the capital walk once a movement follows', () => {
    const [current] = registerRows(storeOf([withMovement], parties, [calcEvent]), 'entity-1', 'receivable', null, null);
    expect(current).toMatchObject({
      balanceCents: calc.calculatedBalanceCents, capitalOnly: false, balanceBasisLabel: 'Includes interest through 31 December 2025',
      statusLabel: 'Calculated through 31 December 2025', statusTone: 'healthy',
    });
    const moved = { ...withMovement, movements: [...withMovement.movements, move('m2', '2026-01-10', 50_000n)] };
    const [stale] = registerRows(storeOf([moved], parties, [calcEvent]), 'entity-1', 'receivable', null, null);
    expect(stale).toMatchObject({
      balanceCents: 850_000n, capitalOnly: true, balanceBasisLabel: 'Capital — no current calculation', statusLabel: 'Review due', statusTone: 'review',
    });
  });

  it('names the status and the basis note of each case', () => {
    const early = makeLoan('l2', 'cp-b', { movements: [move('m0', '2025-02-28', 10n)] });
    const plain = makeLoan('l3', 'cp-c');
    const unreadable = { ...calcEvent, payload: { ...calcEvent.payload, calculatedBalance: 'twelve' } };
    const store = storeOf([withMovement, early, plain], parties, [unreadable]);
    const rows = registerRows(store, 'entity-1', 'receivable', null, null);
    expect(rows.map((r) => [r.statusLabel, r.statusTone, r.capitalOnly])).toEqual([
      ['Review due', 'review', true], ['Needs attention', 'danger', true], ['Verified as at 28 February 2025', 'healthy', true],
    ]);
    expect(registerTotal(store, 'entity-1', 'receivable', null).basisNote).toBe('Capital only — no current calculations. Interest is not included.');
    const mixed = storeOf([withMovement, plain], parties, [calcEvent]);
    expect(registerTotal(mixed, 'entity-1', 'receivable', null).basisNote).toBe(
      'Mixed basis: 1 capital-only loan(s); the others include interest through their recorded calculation dates. Open each loan for a common-date balance.',
    );
    expect(registerTotal(storeOf([withMovement], parties, [calcEvent]), 'entity-1', 'receivable', null).basisNote).toBe(
      "Includes interest through each loan's recorded calculation date. Dates may differ; open each loan for a common-date balance.",
    );
    expect(registerTotal(mixed, 'entity-1', 'payable', null)).toMatchObject({ count: 0, totalCents: 0n, basisNote: 'No balances recorded.' });
  });

  it('groups only the groups with a loan, leaving out archived loans and missing counterparties', () => {
    const archived = makeLoan('l4', 'cp-b', { archived: { archivedAt: stamp, reason: null } });
    const orphan = makeLoan('l5', 'cp-gone');
    const store = storeOf([makeLoan('l1', 'cp-a'), makeLoan('l3', 'cp-c'), archived, orphan], parties);
    expect(registerGroups(store, 'entity-1', 'receivable', null).map((g) => [g.id, g.label, g.count])).toEqual([
      ['all', 'All loans', 2], ['related', 'Related parties', 1], ['bank', 'Banks', 1],
    ]);
    expect(relatedPartyGroups(store, 'entity-1', 'receivable', null).map((g) => g.label)).toEqual(['Shareholders']);
    expect(registerRows(store, 'entity-1', 'receivable', classificationsOfGroup('bank'), null).map((r) => r.loan.id)).toEqual(['l3']);
    expect([classificationLabel('unrelated-natural-person'), emptyRegisterText('Receivables'), emptyGroupText('Related parties')])
      .toEqual(['Unrelated natural person', 'No receivables yet', 'Nothing in related parties yet']);
  });
});

describe('ledger and timeline', () => {
  const ctx = (n: number) => ({ movementId: `mv-${n}`, eventId: `ev-${n}`, now: `2025-07-0${n}T00:00:00.000Z`, revision: n });
  const base = makeLoan('l1', 'cp-a');
  const added = addManualMovement(base, { date: '2025-06-01', effect: 'reduce', amount: '2 000.00', description: 'Repayment June', reference: '' }, parseRandAmount, ctx(1)).loan;
  const reversed = reverseManualMovement(added, 'mv-1', ctx(2)).loan;

  it('lists a reversed manual movement twice and returns the running balance', () => {
    const rows = movementLedger(reversed);
    expect(rows.map((r) => [r.description, r.changeLabel, r.balanceLabel, r.reversed, r.isReversal, r.originLabel])).toEqual([
      ['Repayment June', 'R (2 000.00)', 'R 8 000.00', true, false, 'Manual'],
      ['Reversal of Repayment June', 'R 2 000.00', 'R 10 000.00', false, true, 'Manual'],
    ]);
    expect(movementTotals(reversed)).toMatchObject({ openingLabel: 'R 10 000.00', changeLabel: 'R 0.00', closingLabel: 'R 10 000.00' });
    const timeline = activityTimeline(reversed, [], 'capital', []);
    expect(timeline.map((e) => [e.title, e.detail, e.amountLabel, e.sourceLabel])).toEqual([
      ['Verified opening balance', 'Trusted balance recorded during setup.', 'R 10 000.00', 'Verified anchor'],
      ['Original movement (later reversed)', 'Repayment June · Retained as source evidence and offset by its reversing entry.', '\u2212 R 2 000.00', 'Manual movement · reversed — retained'],
      ['Balance increased', 'Reversal of Repayment June', '+ R 2 000.00', 'Manual movement'],
    ]);
  });

  it('shows a negative debit as a credit and absent fields as dashes', () => {
    const loan = makeLoan('l1', 'cp-a', {
      movements: [move('g1', '2025-05-01', -500n, { origin: 'gl-import', debitCents: -500n, creditCents: null, sourceReference: 'JNL7', sourceRowIndex: 4 }), move('g2', '2025-05-02', 10n)],
    });
    const [imported, manual] = movementLedger(loan);
    expect([imported!.debitLabel, imported!.creditLabel, imported!.reference, imported!.sourceRowLabel]).toEqual(['—', 'R 5.00', 'JNL7', '4']);
    expect([manual!.description, manual!.reference, manual!.debitLabel, manual!.sourceRowLabel]).toEqual(['No description', '—', '—', '—']);
    expect(movementTotals(loan)).toMatchObject({ debitLabel: 'R 0.00', creditLabel: 'R 5.00' });
    expect(activityTimeline(loan, [], 'capital', [])[1]!.sourceLabel).toBe('JNL7 · GL import · row 4');
  });

  it('orders one day: rate change before repayment, verification after the interest entry', () => {
    const loan = makeLoan('l1', 'cp-a', {
      termVersions: [...fullTerms, fixedRate('2025-03-10', 90_000n, 'rate-cut')],
      movements: [move('pay', '2025-03-10', -100_000n, { description: 'Repayment' })],
    });
    const segments = calculateLoan(loan, '2025-03-01', '2025-03-10', [], [], entity).interest.segments;
    const events = [verifiedEvent('check', 'l1', 'agrees', '2025-03-10'), verifiedEvent('other', 'l9', 'agrees', '2025-03-10')];
    const day = activityTimeline(loan, events, 'all', segments).filter((e) => e.dateLabel === '10 March 2025');
    expect(day.map((e) => e.title)).toEqual(['Interest rate changed to 9%', 'Balance reduced', 'Interest accrued', 'Balance verified']);
    expect(day[2]!.detail).toBe('10 March 2025 to 10 March 2025 · 1 day · 9% · actual/365.');
    expect(activityTimeline(loan, events, 'verification', segments).map((e) => e.id)).toEqual(['event-check']);
  });
});
