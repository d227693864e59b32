import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from './defaults';
import type { TaxWorkbookDocument } from './document';
import { normaliseDocument } from './normalise';
import { nextYearEnd, rollDocumentToNextYear, type RolledCompiledOutput } from './roll';

describe('nextYearEnd', () => {
  it.each<[string, string]>([
    ['2026-02-28', '2027-02-28'],
    ['2027-02-28', '2028-02-29'],
    ['2028-02-29', '2029-02-28'],
    ['2026-06-15', '2027-06-15'],
    ['2026-06-30', '2027-06-30'],
    ['2026-12-31', '2027-12-31'],
    ['2027-02-30', '2028-02-29'],
    ['2026-13-01', '2026-13-01'],
    ['2026-00-10', '2026-00-10'],
    ['2026-06-00', '2026-06-00'],
    ['2026-6-15', '2026-6-15'],
    ['', ''],
    ['Not set', 'Not set'],
  ])('%s becomes %s', (from, to) => {
    expect(nextYearEnd(from)).toBe(to);
  });

  it('follows a February year end through the leap years', () => {
    const ends = ['2026-02-28'];
    for (let i = 0; i < 3; i += 1) ends.push(nextYearEnd(ends.at(-1)!));
    expect(ends).toEqual(['2026-02-28', '2027-02-28', '2028-02-29', '2029-02-28']);
  });
});

// This year's document with figures in every part the roll looks at.
function thisYear(): TaxWorkbookDocument {
  const d = normaliseDocument({
    companyName: 'Acme',
    responsiblePerson: 'Ann',
    financialYearEnd: '2027-02-28',
    taxRate: 27,
    priorYearTaxRate: 28,
    taxRules: { assessedLossFixedThreshold: 5 },
    reviewAcceptances: [{ id: 'a', fingerprint: 'f', acceptedAt: '2027-01-01T00:00:00Z' }],
    currentTax: {
      accountingProfit: 500000,
      assessedLossLimitBase: 'pre_donation',
      cgt: { inclusionRate: 40, netCapitalGain: 7 },
      donations: { currentYearDonations: 100, accountingTreatment: 'expensed' },
      s6quat: { foreignTaxPaid: 9 },
    },
    deferredTax: {
      schedule: [
        { id: 'm1', description: 'PPE', deferredLinkKey: 'fixed_assets', inputMode: 'measured', itemKind: 'asset', taxRate: 28, closingCarryingAmount: 1000, closingTaxBase: 600, openingCarryingAmount: 1, autoPulled: true },
        { id: 'm2', description: 'Implied', closingTaxBase: 50, itemKind: 'liability' },
        { id: 'b1', description: 'Leave', inputMode: 'manual', position: 'asset', closingBalance: 100, openingBalance: 10 },
        { id: 'b2', description: 'Nil now', inputMode: 'manual', position: 'liability', closingBalance: 20 },
        { id: 'b3', description: 'Not compiled', position: 'asset', closingBalance: 33, taxRate: 30 },
      ],
    },
    reconciliation: { preparerItems: [{ id: 'p', label: 'L', reason: 'R', amount: 5 }] },
  });
  d.currentTax.temporaryDifferences[0]!.amount = 1234;
  d.currentTax.permanentDifferences[1]!.amount = '99';
  return d;
}

// The compiled members the roll reads, built by hand.
const compiled: RolledCompiledOutput = {
  currentTax: {
    assessedLossCarriedForward: 250000,
    closingTaxBalance: -1200.5,
    assessedLossDeferredTax: { recognitionOption: 'partial', recognisedAssessedLossAmount: 100000, unrecognisedAssessedLossAmount: 150000 },
    donations: { excessCarriedForward: 30, limitBase: 'before_assessed_loss', recognitionOption: 'full', recognisedDta: 8.1, recognisedCarriedForward: 30 },
    cgt: { assessedCapitalLossCarriedForward: 400 },
    s6quat: { unusedRebateCarriedForward: 12 },
    doubtfulDebts: { currentYearAllowance: 700, currentYearProvision: 900 },
    capitalDevelopment: { closingBalance: 5000 },
  },
  deferredTax: {
    items: [
      { id: 'b1', position: 'liability', closingBalance: 108 },
      { id: 'b2', position: 'nil', closingBalance: 0 },
    ],
  },
};

describe('rollDocumentToNextYear', () => {
  const today = new Date('2027-03-05T23:30:00Z');

  it('keeps the company and the difference rows at zero, and drops what belongs to the year', () => {
    const d = thisYear();
    const next = rollDocumentToNextYear(d, compiled, today);
    expect(next).toMatchObject({
      companyName: 'Acme',
      responsiblePerson: 'Ann',
      taxRate: 27,
      priorYearTaxRate: 27,
      financialYearEnd: '2028-02-29',
      disclaimerAccepted: true,
      setupComplete: true,
      currentPage: 'current',
    });
    expect(next.currentTax.accountingProfit).toBe(0);
    for (const key of ['permanentDifferences', 'temporaryDifferences'] as const) {
      expect(next.currentTax[key].map((r) => r.id)).toEqual(d.currentTax[key].map((r) => r.id));
      expect(next.currentTax[key].map((r) => r.amount)).toEqual(d.currentTax[key].map(() => 0));
      expect(next.currentTax[key].map((r) => r.description)).toEqual(d.currentTax[key].map((r) => r.description));
    }
    expect(next.deferredTax.items).toEqual([]);
    expect(next.reconciliation).toEqual({ preparerItems: [] });
    expect('taxRules' in next).toBe(false);
    expect('reviewAcceptances' in next).toBe(false);
    expect(next.currentTax.assessedLossLimitBase).toBe('pre_donation');
    // This year's document is not changed.
    expect(d.currentTax.temporaryDifferences[0]!.amount).toBe(1234);
  });

  it('opens next year at this year\u2019s compiled closing figures', () => {
    const next = rollDocumentToNextYear(thisYear(), compiled, today);
    const c = next.currentTax;
    expect(c.assessedLossBroughtForward).toBe(250000);
    expect(c.assessedLossDeferredTax).toMatchObject({
      recognitionOption: 'partial',
      openingRecognitionOption: 'partial',
      recognisedAssessedLossAmount: 100000,
      openingRecognisedAssessedLossAmount: 100000,
      openingUnrecognisedAssessedLossAmount: 150000,
      openingTaxRate: 27,
      recognisedDta: 0,
      preparerNote:
        "Rolled forward from the 2027-02-28 workbook on 2027-03-05. Opening balances carry the prior year's closing computation \u2014 review before sign-off.",
    });
    expect(c.donations).toEqual({
      currentYearDonations: 0,
      broughtForwardExcess: 30,
      limitBase: 'before_assessed_loss',
      recognitionOption: 'full',
      openingRecognitionOption: 'full',
      openingRecognisedDta: 8.1,
      recognisedCarriedForwardAmount: 30,
    });
    expect(c.cgt).toEqual({ accountingProfitOnDisposal: 0, accountingLossOnDisposal: 0, netCapitalGain: 0, netCapitalLoss: 0, inclusionRate: 40, assessedCapitalLossBroughtForward: 400 });
    expect(c.s6quat).toEqual({ foreignIncomeIncluded: 0, foreignTaxPaid: 0, unusedRebateBroughtForward: 12 });
    expect(c.doubtfulDebts).toEqual({ previousYearAllowance: 700, sarsDirective: false, directiveDeclarationAccepted: false, previousYearProvision: 900 });
    expect(c.capitalDevelopment).toEqual({
      openingBalance: 5000,
      currentYearAdditions: 0,
      utilisedCurrentYear: 0,
      farmingLimit: {
        farmingIncome: 0,
        farmingOperatingExpenses: 0,
        otherFarmingDeductionsBeforeLimitedCapitalDevelopment: 0,
        unlimitedCapitalDevelopmentDeductions: 0,
        currentYearLimitedCapitalDevelopmentIncurred: 0,
        broughtForwardQualifyingBalance: 5000,
        useAllowedDeduction: false,
        nonFarmingTaxableIncome: 0,
      },
    });
    expect(c.taxBalance).toMatchObject({ openingTaxBalance: -1200.5, provisional1: 0, priorYearUnderProvision: 0 });
  });

  it('opens measured rows at last year\u2019s closing carrying amount and tax base, balance rows at the compiled closing', () => {
    const schedule = rollDocumentToNextYear(thisYear(), compiled, today).deferredTax.schedule;
    expect(JSON.parse(JSON.stringify(schedule))).toEqual([
      { id: 'm1', description: 'PPE', deferredLinkKey: 'fixed_assets', inputMode: 'measured', itemKind: 'asset', taxRate: 28, openingBalance: 0, openingCarryingAmount: 1000, openingTaxBase: 600 },
      { id: 'm2', description: 'Implied', inputMode: 'measured', itemKind: 'liability', openingBalance: 0, openingTaxBase: 50 },
      { id: 'b1', description: 'Leave', inputMode: 'manual', position: 'liability', openingBalance: 108, closingBalance: 108 },
      { id: 'b2', description: 'Nil now', inputMode: 'manual', position: 'liability', openingBalance: 0, closingBalance: 0 },
      { id: 'b3', description: 'Not compiled', inputMode: 'manual', taxRate: 30, position: 'asset', openingBalance: 33, closingBalance: 33 },
    ]);
  });

  it('takes the defaults where the compiled output names nothing', () => {
    const d = createDefaultDocument();
    d.financialYearEnd = '2026-06-15';
    const next = rollDocumentToNextYear(d, { currentTax: {} }, today);
    expect(next.financialYearEnd).toBe('2027-06-15');
    expect(next.currentTax.donations).toMatchObject({ limitBase: 'after_assessed_loss', recognitionOption: 'review_required', broughtForwardExcess: 0 });
    expect(next.currentTax.assessedLossDeferredTax.recognitionOption).toBe('review_required');
    expect('assessedCapitalLossBroughtForward' in next.currentTax.cgt).toBe(false);
    expect(next.currentTax.s6quat.unusedRebateBroughtForward).toBe(0);
    expect('assessedLossLimitBase' in next.currentTax).toBe(false);
  });
});
