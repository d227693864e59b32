import { describe, expect, it } from 'vitest';
import { changeInterestRate, changeRepaymentTerms, checkTermVersions, describeRepaymentTerms, repaymentFormDefaults, type RateChangeForm, type RepaymentChangeForm } from './terms';
import { basis, loan, rate, repayment } from './fixtures.test-support';
import { createLoanFromDraft, makeEntityRecord, newEntityForm, newLoanDraft, normaliseCounterpartyName } from './setup';

const ids = { termId: 'term-rate-1', eventId: 'event-rate-1', now: '2026-03-01T00:00:00.000Z', revision: 4 };
const rateForm = (fields: Partial<RateChangeForm>): RateChangeForm => ({
  effectiveFrom: '2026-03-01', bearsInterest: 'yes', ratePercent: '', marginPercent: '', marginDirection: 'plus', note: '', ...fields,
});
const repaymentForm = (fields: Partial<RepaymentChangeForm>): RepaymentChangeForm => ({
  effectiveFrom: '2026-03-01', kind: 'on-demand', note: '', maturityDate: '', instalmentAmount: '', frequency: 'monthly',
  firstPaymentDate: '', instalmentComposition: 'total-payment', ...fields,
});

describe('terms history', () => {
  it('a second repayment version on one date is refused', () => {
    const l = loan({ termVersions: [repayment('2026-03-01', { kind: 'on-demand' })] });
    expect(() => changeRepaymentTerms(l, repaymentForm({}), { ...ids, termId: 'term-repayment-2' })).toThrow(
      'Two repayment terms records take effect on 2026-03-01. Ledvik cannot tell which one applies.',
    );
  });

  it('prime less 0.5% is a margin of minus 5 000', () => {
    const l = loan({ termVersions: [basis('2025-12-31')] });
    const changed = changeInterestRate(l, rateForm({ bearsInterest: 'prime', marginPercent: '0.5', marginDirection: 'less' }), ids);
    expect(changed.loan.termVersions.at(-1)).toMatchObject({ rateType: 'prime-linked', marginScaled: -5_000n, rateScaled: null });
    expect(changed.events[0]!.payload).toMatchObject({ marginPercent: '-0.5', ratePercent: null });
  });

  it('introducing interest needs a basis; with one it adds two versions and two events', () => {
    const l = loan({ termVersions: [rate('2025-12-31', 'none', null)] });
    expect(() => changeInterestRate(l, rateForm({ ratePercent: '9' }), ids)).toThrow(
      'Confirm the accrual basis, frequency and capitalization before introducing interest.',
    );
    const changed = changeInterestRate(l, rateForm({ ratePercent: '9', interestTerms: basis('x').terms }), ids);
    expect(changed.loan.termVersions.slice(1).map((v) => [v.kind, v.id])).toEqual([
      ['interest-rate', 'term-rate-1'],
      ['interest-terms', 'term-rate-1-basis'],
    ]);
    expect(changed.events.map((e) => [e.kind, e.id])).toEqual([
      ['interest-rate-changed', 'event-rate-1'],
      ['interest-terms-changed', 'event-rate-1-basis'],
    ]);
  });

  it.each([
    ['2025-12-31', null],
    ['2025-12-30', 'The change cannot take effect before the trusted balance date, 31 December 2025.'],
    ['', 'Enter the effective date.'],
  ])('a change effective %s', (date, message) => {
    const run = () => changeRepaymentTerms(loan(), repaymentForm({ effectiveFrom: date }), ids);
    if (message === null) expect(run().loan.termVersions).toHaveLength(1);
    else expect(run).toThrow(message);
  });

  it('refuses a maturity before the first payment, and reports every issue of a history', () => {
    expect(() => changeRepaymentTerms(loan(), repaymentForm({
      kind: 'fixed-instalment', instalmentAmount: '100', firstPaymentDate: '2026-04-30', maturityDate: '2026-04-01',
    }), ids)).toThrow('The maturity date 01/04/2026 falls before the first payment date 30/04/2026.');
    expect(checkTermVersions([
      rate('2026-01-01', 'fixed', null), rate('2026-02-01', 'none', 5n),
      repayment('2026-01-01', { kind: 'scheduled-capital', repayments: [{ date: '2026-05-01', capitalCents: 0n }, { date: '2026-04-01', capitalCents: 5n }] }),
    ]).map((i) => i.code)).toEqual(['rate-version-without-rate', 'scheduled-capital-not-positive', 'scheduled-capital-out-of-order', 'rate-on-interest-free-version']);
  });

  it('fills the repayment form from the terms in force, and describes them', () => {
    const terms = { kind: 'fixed-instalment' as const, instalmentCents: 123_456n, frequency: 'quarterly' as const, firstPaymentDate: '2026-03-31', maturityDate: null, instalmentComposition: 'capital-only' as const };
    const l = loan({ termVersions: [repayment('2025-12-31', terms)] });
    expect(repaymentFormDefaults(l, '2026-03-01', '2026-03-01')).toMatchObject({ kind: 'fixed-instalment', instalmentAmount: '1 234.56', frequency: 'quarterly' });
    expect(describeRepaymentTerms(terms)).toBe('R 1 234.56 quarterly; first payment 31 March 2026; no maturity date recorded.');
  });
});

describe('new loans and entities', () => {
  const filled = () => ({
    ...newLoanDraft('receivable'), counterpartyName: 'Acme Holdings', classification: 'shareholder', loanName: 'Loan 1',
    repaymentChoice: 'on-demand', verifiedBalance: '10 000', verifiedDate: '2026-02-28', bearsInterest: 'no',
  });
  const options = {
    entityId: 'entity-1', offeredCounterparties: [], counterpartyId: 'counterparty-1', loanId: 'loan-1', eventId: 'event-1',
    termIds: { repayment: 'term-repayment-1', rate: 'term-rate-1', interest: 'term-interest-1' }, now: '2026-03-01T00:00:00.000Z', revision: 3,
  };

  it('an interest-free loan gets two versions on the verified date, an interest-bearing one three', () => {
    const free = createLoanFromDraft(filled(), options);
    expect(free.loan.termVersions.map((v) => [v.kind, v.effectiveFrom])).toEqual([
      ['repayment-terms', '2026-02-28'], ['interest-rate', '2026-02-28'],
    ]);
    expect(free.auditEvent).toMatchObject({ kind: 'loan-created', revision: 3, payload: { verifiedBalance: '10 000', counterpartyReused: false } });
    const bearing = createLoanFromDraft({ ...filled(), bearsInterest: 'prime', ratePercent: '1', primeMarginDirection: 'less', rateEffectiveDate: '2026-03-01' }, options);
    expect(bearing.loan.termVersions).toHaveLength(3);
    expect(bearing.loan.termVersions[1]).toMatchObject({ rateType: 'prime-linked', marginScaled: -10_000n });
  });

  it('refuses a changed existing counterparty and a bad link', () => {
    const existing = { ...createLoanFromDraft(filled(), options).counterparty };
    expect(() => createLoanFromDraft({ ...filled(), existingCounterpartyId: existing.id, counterpartyName: 'Other' }, { ...options, offeredCounterparties: [existing] }))
      .toThrow('Existing counterparty details cannot be changed while creating a loan. Select it again or create a separate counterparty.');
    expect(() => createLoanFromDraft({ ...filled(), existingCounterpartyId: 'gone' }, options))
      .toThrow('The selected counterparty is not available for this entity. Select it again.');
    expect(() => createLoanFromDraft({ ...filled(), linkedEntityId: 'entity-2' }, options))
      .toThrow('Link a group company to another entity in this workspace, or leave the link blank.');
  });

  it('refuses a negative verified balance with the sign message', () => {
    expect(() => createLoanFromDraft({ ...filled(), direction: 'payable', verifiedBalance: '-5' }, options)).toThrow(
      'This verified balance does not use the ledger sign. A liability credit is still a positive verified balance. Use the positive figure, or clear the box.',
    );
  });

  it('normalises counterparty names', () => {
    expect(normaliseCounterpartyName('ACME-Holdings.')).toBe(normaliseCounterpartyName(' Acme  Holdings '));
  });

  it.each([
    [{ name: ' ' }, 'Enter the entity name.'],
    [{ name: 'X', financialYearEndMonth: '13' }, 'Choose a valid financial year-end month.'],
    [{ name: 'X', financialYearEndMonth: '2', financialYearEndDay: '30' }, 'Enter a valid financial year-end day.'],
  ])('entity form %#', (fields, message) => {
    expect(() => makeEntityRecord({ ...newEntityForm(), ...fields }, 'entity-1')).toThrow(message);
  });

  it('builds an entity record', () => {
    expect(makeEntityRecord({ ...newEntityForm(), name: ' Example ', financialYearEndDay: '29', address: ' 1 Road \n\n Town ' }, 'entity-1')).toEqual({
      id: 'entity-1', name: 'Example', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 29 },
      reportingContact: null, addressLines: ['1 Road', 'Town'], entityType: null, archived: null,
    });
  });
});
