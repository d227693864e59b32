import { describe, expect, it } from 'vitest';
import { basis, loan, rate, repayment } from '../fixtures.test-support';
import { defaultTaxRates, type TaxRates } from '../rates';
import type { Counterparty, Entity, Loan, LoanAuditEvent } from '../types';
import { assessConnectedPerson, loanConsiderations, taxSection } from '.';

const entity = (fields: Partial<Entity> = {}): Entity => ({
  id: 'entity-1', name: 'Karoo Holdings', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null, ...fields,
});
const party = (fields: Partial<Counterparty> = {}): Counterparty => ({
  id: 'counterparty-1', name: 'Thandi Mokoena', classification: 'shareholder', registrationNumber: null, linkedEntityId: null,
  contactName: null, contactEmail: null, connectedPerson: true, naturalPersonInstigated: null, ...fields,
});
const millionLoan = (fields: Partial<Loan> = {}, ratePercent = 50_000n, terms = {}): Loan => loan({
  verifiedBalance: { amountCents: 100_000_000n, asAtDate: '2025-02-28', evidence: null, recordedAt: '2025-03-01T00:00:00.000Z' },
  termVersions: [
    rate('2025-02-28', 'fixed', ratePercent),
    basis('2025-02-28', { accrualFrequency: 'daily', ...terms }),
    repayment('2025-02-28', { kind: 'on-demand' }),
  ],
  createdAt: '2025-03-01T00:00:00.000Z',
  ...fields,
});
const figures = (e: ReturnType<typeof assessConnectedPerson>) => e.result && {
  actual: e.result.actualInterestCents, official: e.result.officialInterestCents, shortfall: e.result.shortfallCents,
  tax: e.result.taxCents, deemed: e.result.deemedDate, payable: e.result.payableBy, exemption: e.result.exemptionCents,
};

describe('section 64E(4)', () => {
  it('measures the interest forgone on a shareholder loan over one capital walk', () => {
    const exposure = assessConnectedPerson(millionLoan(), entity(), party(), defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    expect(exposure.section).toBe('section-64e4');
    expect(exposure.gates.map((g) => [g.code, g.status])).toEqual([
      ['direction', 'met'], ['entity-type', 'met'], ['classification', 'met'], ['connected-person', 'met'],
      ['rate-table-coverage', 'met'], ['rate-below-official', 'met'],
    ]);
    expect(figures(exposure)).toEqual({
      actual: 5_000_135n, official: 8_127_480n, shortfall: 3_127_345n, tax: 625_469n, deemed: '2026-02-28', payable: '2026-03-31', exemption: 0n,
    });
    expect(exposure.ratePeriods.map((p) => p.dayCount)).toEqual([92, 92, 91, 90]);
    expect(exposure.ratePeriods.every((p) => p.actualRateScaled === 50_000n && p.balanceCents === 100_000_000n)).toBe(true);
    expect(exposure.periodWarning).toBeNull();
    const items = loanConsiderations(millionLoan(), entity(), party(), defaultTaxRates(), [], '2025-03-01', '2026-02-28', true);
    expect(items[0]).toEqual({
      code: 'section-64e4', level: 'consider', title: 'Section 64E(4) deemed dividend',
      message: 'Interest of R 31 273.45 was forgone against the official rate, so a deemed dividend in specie of that amount arises on 28 February 2026. Dividends tax of R 6 254.69 is payable by 31 March 2026. See the Official rate tab; exemptions under section 64F are not applied.',
    });
  });

  it('warns when the reporting date is not the financial year end', () => {
    const exposure = assessConnectedPerson(millionLoan(), entity(), party(), defaultTaxRates(), '2025-03-01', '2026-01-31', null);
    expect(exposure.result?.deemedDate).toBe('2026-01-31');
    expect(exposure.periodWarning).toBe(
      "The selected reporting date is not Karoo Holdings's financial year end, and a section 64E(4) dividend is deemed paid on the last day of the year of assessment.",
    );
  });
  it('passes up an incomplete interest calculation rather than a shortfall over a partial total', () => {
    const noBasis = millionLoan({ termVersions: [rate('2025-02-28', 'fixed', 50_000n), repayment('2025-02-28', { kind: 'on-demand' })] });
    expect(() => assessConnectedPerson(noBasis, entity(), party(), defaultTaxRates(), '2025-03-01', '2026-02-28', null)).toThrow(/^The interest calculation is incomplete/);
    expect(() => loanConsiderations(noBasis, entity(), party(), defaultTaxRates(), [], '2025-03-01', '2026-02-28', true)).toThrow(/^The interest calculation is incomplete/);
  });
});

describe('section choice', () => {
  const cases: [string, Partial<Loan>, Partial<Entity>, Partial<Counterparty>, string | null, string][] = [
    ['payable', { direction: 'payable' }, {}, {}, null, 'Neither section applies to a loan the entity owes. Both measure interest forgone on money the entity has lent out.'],
    ['group company', {}, {}, { classification: 'group-company' }, null, 'Section 64E(4) does not reach a debt owed by a company, and section 7C reaches only a loan to a trust.'],
    ['close corporation', {}, { entityType: 'close-corporation' }, { classification: 'trust' }, 'section-64e4',
      'Karoo Holdings is a close corporation, so a low-interest loan to a connected person who is not a company is tested under section 64E(4). Section 7C(5)(d) then excludes section 7C.'],
    ['trust', {}, { entityType: 'natural-person' }, { classification: 'trust' }, 'section-7c', 'The lender is not a company and the counterparty is a trust, so a low-interest loan is tested under section 7C.'],
    ['type missing', {}, { entityType: null }, {}, null,
      'Record what this entity is. Section 64E(4) reaches a loan made by a company; section 7C reaches a loan to a trust from a natural person. Ledvik will not assume either.'],
    ['partnership', {}, { entityType: 'partnership' }, {}, null, 'A loan from a partnership to a shareholder falls outside both sections as Ledvik tests them.'],
    ['hyphens', {}, { entityType: 'natural-person' }, { classification: 'other-related-party' }, null,
      'A loan from a natural person to a other related party falls outside both sections as Ledvik tests them.'],
  ];
  it.each(cases)('%s', (_name, l, e, c, section, reason) => {
    expect(taxSection(millionLoan(l), entity(e), party(c))).toEqual({ section, reason });
    const exposure = assessConnectedPerson(millionLoan(l), entity(e), party(c), defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    if (section === null) expect([exposure.gates, exposure.result, exposure.ratePeriods, exposure.notes]).toEqual([[], null, [], []]);
    else expect(exposure.section).toBe(section);
  });
});

describe('section 7C', () => {
  const trustee = (fields: Partial<Counterparty> = {}) => party({ name: 'Mokoena Family Trust', classification: 'trust', naturalPersonInstigated: true, ...fields });
  const person = entity({ name: 'Sipho Mokoena', entityType: 'natural-person' });

  it('stops at an unanswered natural-person fact', () => {
    const c = trustee({ naturalPersonInstigated: null });
    const exposure = assessConnectedPerson(millionLoan(), person, c, defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    expect(exposure.gates.find((g) => g.code === 'natural-person-instigated')?.status).toBe('unknown');
    expect(exposure.result).toBeNull();
    expect(exposure.periodWarning).toBeNull();
    const item = loanConsiderations(millionLoan(), person, c, defaultTaxRates(), [], '2025-03-01', '2026-02-28', true)[0]!;
    expect([item.code, item.title]).toEqual(['tax-facts-missing', 'Section 7C cannot be assessed yet']);
    expect(item.message).toBe(
      "Record this on the counterparty. Section 7C reaches a loan to a trust from a natural person connected to it, or one a company made at that person's instance. Until then Ledvik reaches no conclusion either way.",
    );
  });

  it('deems the donation at the end of February and taxes the shortfall less the exemption', () => {
    const exposure = assessConnectedPerson(millionLoan(), person, trustee(), defaultTaxRates(), '2025-03-01', '2026-03-31', 1_000_000n);
    const r = exposure.result!;
    expect([r.deemedDate, r.payableBy, r.exemptionCents, r.taxableCents]).toEqual(['2026-02-28', '2026-03-31', 1_000_000n, r.shortfallCents - 1_000_000n]);
    expect(r.taxCents).toBe((r.taxableCents * 200_000n + 500_000n) / 1_000_000n);
    expect(exposure.periodWarning).toBeNull();
  });

  it('warns of a period with no end of February', () => {
    const exposure = assessConnectedPerson(
      millionLoan({ verifiedBalance: { amountCents: 100_000_000n, asAtDate: '2025-03-31', evidence: null, recordedAt: '2025-04-01T00:00:00.000Z' } }),
      person, trustee(), defaultTaxRates(), '2025-04-01', '2026-01-31', null,
    );
    expect(exposure.result?.deemedDate).toBe('2025-02-28');
    expect(exposure.periodWarning).toBe(
      'The selected period ends 31 January 2026 and contains no end of February, so this is not a trust year of assessment. Report to 28 or 29 February for a section 7C amount.',
    );
  });
});

describe('official-rate edges', () => {
  const codes = (l: Loan, rates: TaxRates, end = '2026-02-28') => loanConsiderations(l, entity(), party(), rates, [], '2025-03-01', end, true).map((i) => i.code);

  it('finds no shortfall at or above the official rate', () => {
    const l = millionLoan({}, 120_000n);
    const exposure = assessConnectedPerson(l, entity(), party(), defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    expect([exposure.result?.shortfallCents, exposure.result?.taxCents]).toEqual([0n, 0n]);
    expect(exposure.gates.at(-1)?.status).toBe('not-met');
    expect(codes(l, defaultTaxRates())).not.toContain('section-64e4');
  });

  it('capitalises both totals on the same dates', () => {
    const annual = { capitalizationFrequency: 'annual' as const, capitalizationBoundary: 'explicit-date' as const, capitalizationFirstDate: '2025-08-31' };
    const l = millionLoan({}, 50_000n, annual);
    const exposure = assessConnectedPerson(l, entity(), party(), defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    const plain = assessConnectedPerson(millionLoan(), entity(), party(), defaultTaxRates(), '2025-03-01', '2026-02-28', null);
    expect(exposure.result!.actualInterestCents).toBeGreaterThan(plain.result!.actualInterestCents);
    expect(exposure.result!.officialInterestCents).toBeGreaterThan(plain.result!.officialInterestCents);
  });

  it('flags a missing, an unconfirmed and a stale official table', () => {
    const late = defaultTaxRates();
    late.officialRates = late.officialRates.filter((r) => r.effectiveFrom > '2025-03-01');
    const exposure = assessConnectedPerson(millionLoan(), entity(), party(), late, '2025-03-01', '2026-02-28', null);
    expect(exposure.gates.find((g) => g.code === 'rate-table-coverage')).toMatchObject({
      status: 'not-met', detail: 'No official rate is recorded on or before 1 March 2025. Add it on the Rates screen.',
    });
    expect([exposure.result, exposure.ratePeriods]).toEqual([null, []]);
    expect(codes(millionLoan(), late)).toContain('official-rate-missing');

    const unconfirmed = defaultTaxRates();
    unconfirmed.officialRates.at(-1)!.source = 'Ledvik default, not yet confirmed';
    expect(codes(millionLoan(), unconfirmed)).toContain('official-rate-unconfirmed');
    expect(codes(millionLoan(), unconfirmed, '2026-12-31')).not.toContain('official-rate-stale');

    expect(codes(millionLoan(), defaultTaxRates())).not.toContain('official-rate-stale');
    expect(codes(millionLoan(), defaultTaxRates(), '2026-12-31')).toContain('official-rate-stale');
  });
});

describe('considerations', () => {
  const reviewed = (date: string): LoanAuditEvent => ({
    id: 'event-review', kind: 'terms-reviewed', occurredAt: `${date}T09:00:00.000Z`, actor: { kind: 'user', label: 'Accountant' },
    entityId: 'entity-1', loanId: 'loan-1', revision: 2, payload: { reviewDate: date },
  });
  const third = { classification: 'bank' as const, connectedPerson: null };
  const cases: [string, Partial<Loan>, Partial<Entity>, Partial<Counterparty>, LoanAuditEvent[], boolean, string, string][] = [
    ['section 45, related party', {}, {}, {}, [], true, 'companies-act-45', 'Financial assistance to a related party. Section 45 reaches'],
    ['section 45, related company', {}, {}, { classification: 'group-company', linkedEntityId: 'entity-2' }, [], true, 'companies-act-45', 'Financial assistance to a related company.'],
    ['repayment facts', { termVersions: [rate('2025-02-28', 'fixed', 50_000n), basis('2025-02-28')] }, {}, third, [], true, 'repayment-facts-missing', 'The contractual repayment profile is incomplete'],
    ['security', { secured: true }, {}, third, [], true, 'security-details-missing', 'The loan is marked secured'],
    ['classification', {}, {}, third, [], false, 'classification-unresolved', 'The recorded contractual facts'],
    ['entity type', { direction: 'payable' }, { entityType: null }, {}, [], true, 'entity-type-missing', 'Section 64E(4) reaches a loan made by a company'],
    ['review since set-up', {}, {}, third, [], true, 'terms-review-stale', 'No periodic terms review has been recorded since this loan was set up on 1 March 2025.'],
    ['review after a review', {}, {}, third, [reviewed('2025-04-30')], true, 'terms-review-stale', 'The latest terms review was 30 April 2025. Confirm whether the terms remain unchanged.'],
  ];
  it.each(cases)('%s', (_name, l, e, c, events, resolved, code, message) => {
    const items = loanConsiderations(millionLoan(l), entity(e), party(c), defaultTaxRates(), events, '2025-03-01', '2026-06-30', resolved);
    const found = items.filter((i) => i.code === code);
    expect(found).toHaveLength(1);
    expect(found[0]!.message.startsWith(message)).toBe(true);
  });

  it('keeps the order and leaves out a review within the year', () => {
    const l = millionLoan({ secured: true, termVersions: [rate('2025-02-28', 'fixed', 50_000n), basis('2025-02-28', { accrualFrequency: 'daily' })] });
    const items = loanConsiderations(l, entity(), party(), defaultTaxRates(), [reviewed('2025-12-31')], '2025-03-01', '2026-02-28', false);
    expect(items.map((i) => i.code)).toEqual(['section-64e4', 'companies-act-45', 'repayment-facts-missing', 'security-details-missing']);
  });
});
