import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import {
  formatCents, makeEntityRecord, newEntityForm, newLoanDraft, newLoanStore, putEntity, selectEntity,
  type EntityType, type LoanDraft,
} from '@ledvik/ui-shared/loan-model';
import { applyLoanChange, changedStore } from '../book/commit';
import { movementChange } from './WorkspaceDialogs';
import { storeWithNewLoan } from '../wizard/wizardLogic';
import { OfficialRatePanel, defaultExemption, exemptionCents, exposureOf } from './OfficialRatePanel';
import { committedMoney, wholeRandDigits } from '../dialogs/MoneyInput';
import { InterestWorkingPaper } from './InterestWorkingPaper';
import { termVersionLabel } from '../registers/registers';
import { boundaryChoiceDate } from '../wizard/InterestMechanics';
import { calculateThrough } from './workspaceLogic';

const now = '2026-03-01T10:00:00.000Z';

/** A 5% receivable of R100 000 verified on 28 February 2025, lent by an entity of the type to a counterparty of the draft. */
function opened(entityType: EntityType, fields: Partial<LoanDraft>) {
  const entity = makeEntityRecord({ ...newEntityForm(), name: 'Lender', entityType }, 'entity-1');
  const store = changedStore(selectEntity(changedStore(putEntity(newLoanStore(now), entity, now)), 'entity-1', now));
  const made = storeWithNewLoan(store, {
    ...newLoanDraft('receivable'), counterpartyName: 'Borrower', loanName: 'Loan', repaymentChoice: 'on-demand',
    verifiedBalance: '100000', verifiedDate: '2025-02-28', bearsInterest: 'yes', ratePercent: '5', rateEffectiveDate: '2025-02-28', ...fields,
  }, 'entity-1', now).store;
  return { store: made, loan: made.loans[0]!, counterparty: made.counterparties[0]!, entity: made.entities[0]! };
}

const render = (o: ReturnType<typeof opened>, exemption: string) =>
  renderToStaticMarkup(
    <OfficialRatePanel outcome={exposureOf(o.loan, o.entity, o.counterparty, o.store.taxRates, '2026-02-28', exemption)} exemption={exemption}
      onExemption={() => undefined} onAnswer={() => undefined} saving={false} />,
  );

describe('the Official rate tab', () => {
  it('starts the exemption at R100 000 for a natural person and R10 000 otherwise; blank or unreadable counts as nothing', () => {
    expect(defaultExemption({ entityType: 'natural-person' })).toBe('100000');
    expect(defaultExemption({ entityType: 'company' })).toBe('10000');
    expect(defaultExemption({ entityType: null })).toBe('10000');
    expect([exemptionCents(''), exemptionCents('abc'), exemptionCents('2 500.50')]).toEqual([0n, 0n, 250050n]);
    // The money box: twelve whole-rand digits, and the plain committed form.
    expect([wholeRandDigits('123 456 789 012.99'), wholeRandDigits('1234567890123')]).toEqual([12, 13]);
    expect([committedMoney(''), committedMoney('R 1 000'), committedMoney('1,2,3x')]).toEqual(['', '1000.00', null]);
  });

  it('asks the unknown connected-person answer and shows no figure until it is recorded', () => {
    const html = render(opened('company', { classification: 'shareholder' }), '10000');
    expect(html).toContain('Section 64E(4) — deemed dividend');
    expect(html).toContain('Connected person?');
    expect(html).toContain('Record the answer…');
    expect(html).toContain('Not recorded');
    expect(html).not.toContain('<dt>Interest at the official rate</dt>');
    expect(html).not.toContain('Annual donations tax exemption available');
  });

  it('shows a deemed dividend with its tax and dates once the counterparty is a connected person', () => {
    const html = render(opened('company', { classification: 'shareholder', connectedPerson: 'yes' }), '10000');
    for (const text of ['Interest at the official rate', 'Interest actually incurred', 'Deemed dividend in specie', 'Dividends tax at 20%', 'Deemed paid', '28 February 2026', 'Payable to SARS by', '31 March 2026', 'Yours to judge', 'Rate charged']) {
      expect(html).toContain(text);
    }
    expect(html).not.toContain('Less: annual exemption');
    expect(html).not.toContain('Record the answer…');
  });

  it('takes the typed exemption off a deemed donation to a trust', () => {
    const trust = opened('natural-person', { classification: 'trust', connectedPerson: 'yes', naturalPersonInstigated: 'yes' });
    const exposure = exposureOf(trust.loan, trust.entity, trust.counterparty, trust.store.taxRates, '2026-02-28', '0');
    if (!exposure.ok || exposure.exposure.result === null) throw new Error('a section 7C result was expected');
    const shortfall = exposure.exposure.result.shortfallCents;
    expect(shortfall > 0n).toBe(true);
    expect(exposure.exposure.result.taxableCents).toBe(shortfall);
    const html = render(trust, '100000');
    for (const text of ['Section 7C — deemed donation', 'Annual donations tax exemption available', 'Deemed donation', 'Less: annual exemption', 'Subject to donations tax', 'Donations tax at 20%', 'Deemed made']) {
      expect(html).toContain(text);
    }
    expect(html).toContain('<dt>Subject to donations tax</dt><dd>R 0.00</dd>'); // nothing is left to tax under a R100 000 exemption
  });

  it('says why nothing arises for a group company', () => {
    const html = render(opened('company', { classification: 'group-company' }), '10000');
    expect(html).toContain('No deemed amount arises');
    expect(html).toContain('Section 64E(4) does not reach a debt owed by a company, and section 7C reaches only a loan to a trust.');
  });
});

describe('the Interest tab', () => {
  const paper = (o: ReturnType<typeof opened>, through: string) => {
    const calculated = calculateThrough(o.store, o.loan, o.entity, through);
    if (!calculated.ok) throw new Error(calculated.message);
    const html = renderToStaticMarkup(
      <InterestWorkingPaper loan={o.loan} calculation={calculated.calculation} primeRates={o.store.taxRates.primeRates} officialRates={o.store.taxRates.officialRates} />,
    );
    return { html, calculation: calculated.calculation };
  };

  it('groups monthly segments by month, a movement splitting its month into two rows that foot to the month', () => {
    const o = opened('company', { classification: 'unrelated-company', accrualFrequency: 'monthly' });
    const moved = applyLoanChange(o.store, movementChange(o.store, o.loan, { date: '2025-03-15', effect: 'reduce', amount: '20000', description: 'Part repayment', reference: '' }), now);
    const { html, calculation } = paper({ ...o, store: moved, loan: moved.loans[0]! }, '2025-05-31');
    const months = [...html.matchAll(/data-month="([0-9-]+)"/g)].map((m) => m[1]);
    expect(months).toEqual(['2025-03', '2025-04', '2025-05']);
    const march = calculation.interest.segments.filter((s) => s.periodStart.startsWith('2025-03'));
    expect(march.map((s) => [s.periodStart, s.lastAccrualDay])).toEqual([['2025-03-01', '2025-03-14'], ['2025-03-15', '2025-03-31']]);
    expect(html).toContain('<strong>March 2025</strong> · 1 March 2025 to 31 March 2025 · 31 days');
    expect(html).toContain(`interest R ${formatCents(march[0]!.interestCents + march[1]!.interestCents)}`);
    expect(html).toContain('<td>Part repayment</td>');
    expect(html).toContain('Contractual fixed rate');
  });

  it('shows the split at the reporting date: on demand all current, no plan a review with its reason', () => {
    const demand = paper(opened('company', { classification: 'unrelated-company' }), '2026-02-28').html;
    expect(demand).toContain('Current / non-current at 28 February 2026');
    expect(demand).toContain('The whole balance is current.');
    expect(demand).toContain('<dt>Current capital</dt><dd>R 100 000.00</dd>');
    expect(demand).toContain('<dt>Non-current capital</dt><dd>R 0.00</dd>');
    const unplanned = paper(opened('company', { classification: 'unrelated-company', repaymentChoice: 'no-plan', noPlanNote: 'Nothing agreed' }), '2026-02-28').html;
    expect(unplanned).toContain('The contractual facts do not support a split.');
    expect(unplanned).toContain('Repayment terms are recorded as having no plan (&quot;Nothing agreed&quot;)');
    expect(unplanned).not.toContain('<dt>Current capital</dt>');
  });
});

describe('term labels and capitalisation boundaries', () => {
  it('labels every term version of a prime-linked loan in stored order', () => {
    const o = opened('company', {
      classification: 'unrelated-company', bearsInterest: 'prime', primeMarginDirection: 'less', ratePercent: '1',
      accrualFrequency: 'monthly', capitalizationFrequency: 'annual', capitalizationBoundary: 'entity-year-end',
    });
    expect(o.loan.termVersions.map(termVersionLabel)).toEqual([
      { title: 'Repayment terms effective', description: 'Repayable on demand.' },
      { title: 'Prime-linked rate effective', description: 'Prime less 1%' },
      { title: 'Interest basis effective', description: 'Accrues monthly on actual/365; capitalised annually.' },
    ]);
  });

  it('shows the date each boundary choice resolves to', () => {
    const entity = { financialYearEnd: { month: 6, day: 30 } };
    expect(([
      ['loan-anniversary', { inceptionDate: '2024-04-03', entity }, '', 'On the loan anniversary (3 April)'],
      ['loan-anniversary', { inceptionDate: null, entity }, '', 'On the loan anniversary (the inception date)'],
      ['entity-year-end', { inceptionDate: null, entity }, '', 'On the financial year-end (30 June)'],
      ['explicit-date', { inceptionDate: null, entity }, '', 'On a date the agreement names'],
      ['explicit-date', { inceptionDate: null, entity }, '2025-09-15', 'On a date the agreement names (2025-09-15)'],
    ] as const).map(([b, context, first]) => boundaryChoiceDate(b, context, first))).toEqual([
      'On the loan anniversary (3 April)', 'On the loan anniversary (the inception date)', 'On the financial year-end (30 June)',
      'On a date the agreement names', 'On a date the agreement names (15/09/2025)',
    ]);
  });
});
