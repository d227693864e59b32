import { describe, expect, it } from 'vitest';
import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, TaxWorkbookDocument } from '../document/document';
import { compileCurrentTax, invalidTaxRateMessage, validateTaxRate } from './compile';

type CurrentTaxFields = Partial<TaxWorkbookDocument['currentTax']>;

function documentOf(currentTax: CurrentTaxFields, fields: Partial<TaxWorkbookDocument> = {}): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return { ...d, ...fields, currentTax: { ...d.currentTax, ...currentTax } };
}

const temporary = (...rows: AdjustmentLine[]) => ({ temporaryDifferences: rows });
const row = (description: string, amount: number, fields: Partial<AdjustmentLine> = {}) => ({ ...defaultRow(description, 'Other', ''), amount, ...fields });

const limitationNote =
  'Section 20 limitation applied: assessed-loss set-off was restricted to the greater of R1 million or 80% of taxable income. This limit applies to companies for years of assessment ending on or after 31 March 2023 — review if this computation is for another taxpayer type or an earlier year.';
const electionNote =
  "Ledvik applied the section 20 80%/R1m cap to taxable income after the section 18A donation. National Treasury's 2025 explanatory material said the assessed-loss limitation rules apply last, after all deductions. Binding General Ruling 73 only says 80% of taxable income before section 20, including CGT, and does not mention donations. Choose which base you want on Assessed loss — the computation follows your choice.";
const undeclaredNote =
  'Tax rules: non-default section 20 limits were entered but the preparer declaration has not been accepted, so the statutory defaults (R1,000,000 / 80%) were applied. Accept the declaration in the Tax rules settings to use the entered values.';
const closingQuestion =
  'Assessed loss: confirm whether a deferred tax asset is recognised on the loss carried forward. Deferred tax and the rate reconciliation are suppressed until this is answered.';
const openingQuestion =
  'Assessed loss: confirm whether the prior-year AFS recognised a deferred tax asset on the loss brought forward. Deferred tax and the rate reconciliation are suppressed until this is answered.';
const decided = { recognitionOption: 'none', openingRecognitionOption: 'none' };
const notesOf = (c: ReturnType<typeof compileCurrentTax>) => c.assessedLossDeferredTax.reviewNotes;

describe('current tax compile', () => {
  const donationCase = {
    accountingProfit: 1300000,
    assessedLossBroughtForward: 5000000,
    donations: { currentYearDonations: 130000, limitBase: 'before_assessed_loss' },
    assessedLossDeferredTax: decided,
  };
  it.each([
    {
      name: 'profit 3,000,000, loss b/f 5,000,000',
      doc: documentOf({ accountingProfit: 3000000, assessedLossBroughtForward: 5000000, assessedLossDeferredTax: decided }),
      expected: { assessedLossUtilised: 2400000, taxableIncomeAfterLoss: 600000, currentTax: 162000, assessedLossCarriedForward: 2600000 },
      notes: ['DTA not recognised on assessed loss', limitationNote],
    },
    {
      name: 'profit 800,000, b/f 5,000,000',
      doc: documentOf({ accountingProfit: 800000, assessedLossBroughtForward: 5000000, assessedLossDeferredTax: decided }),
      expected: { assessedLossUtilised: 800000, taxableIncomeAfterLoss: 0, currentTax: 0, assessedLossCarriedForward: 4200000 },
      notes: ['DTA not recognised on assessed loss'],
    },
    {
      name: 'profit −200,000, b/f 100,000',
      doc: documentOf({ accountingProfit: -200000, assessedLossBroughtForward: 100000, assessedLossDeferredTax: decided }),
      expected: { assessedLossUtilised: 0, currentYearAssessedLoss: 200000, assessedLossCarriedForward: 300000, currentTax: 0 },
      notes: ['DTA not recognised on assessed loss'],
    },
    {
      name: 'donations moving the base, unanswered: post-donation base and the election',
      doc: documentOf(donationCase),
      expected: {
        assessedLossLimitNeedsElection: true,
        assessedLossLimitPreDonation: 1040000,
        assessedLossLimitPostDonation: 1000000,
        assessedLossLimitBase: 'post_donation',
        taxableIncomeBeforeLoss: 1170000,
        assessedLossUtilised: 1000000,
        taxableIncomeAfterLoss: 170000,
        currentTax: 45900,
        assessedLossCarriedForward: 4000000,
      },
      notes: ['DTA not recognised on assessed loss', limitationNote, electionNote],
    },
    {
      name: 'the same, pre_donation recorded',
      doc: documentOf({ ...donationCase, assessedLossLimitBase: 'pre_donation' }),
      expected: { assessedLossLimitNeedsElection: false, assessedLossUtilised: 1040000, taxableIncomeAfterLoss: 130000, currentTax: 35100, assessedLossCarriedForward: 3960000 },
      notes: ['DTA not recognised on assessed loss', limitationNote],
    },
    {
      name: 'profit 850,000, donations 150,000 expensed',
      doc: documentOf({ accountingProfit: 850000, donations: { currentYearDonations: 150000, accountingTreatment: 'expensed', recognitionOption: 'none' } }),
      expected: { taxableIncomeBeforeLoss: 900000, taxableIncomeAfterLoss: 900000, currentTax: 243000 },
      notes: [],
    },
    {
      name: 'profit 1,000,000, foreign income 200,000, tax 70,000',
      doc: documentOf({ accountingProfit: 1000000, s6quat: { foreignIncomeIncluded: 200000, foreignTaxPaid: 70000 } }),
      expected: { normalTaxBeforeRebate: 270000, currentTax: 216000, currentYearTaxCharge: 216000 },
      notes: [],
    },
    {
      name: 'the tax account',
      doc: documentOf({
        accountingProfit: 3000000,
        assessedLossBroughtForward: 5000000,
        assessedLossDeferredTax: decided,
        taxBalance: { openingTaxBalance: 10000, interest: 500, priorYearRefundOrPayment: 2000, priorYearBalance: 0, priorYearUnderProvision: 1000, provisional1: 100000, provisional2: '50,000', withholdingTax: 5000 },
      }),
      expected: { currentTax: 162000, currentYearTaxOwingOrPrepaid: 7000, closingTaxBalance: 16500 },
      notes: ['DTA not recognised on assessed loss', limitationNote],
    },
  ])('$name', ({ doc, expected, notes }) => {
    const before = JSON.stringify(doc);
    const c = compileCurrentTax(doc) as unknown as Record<string, unknown>;
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === 'number') expect(c[key], key).toBeCloseTo(value, 2);
      else expect(c[key], key).toBe(value);
    }
    expect(notesOf(c as never)).toEqual(notes);
    expect(JSON.stringify(doc)).toBe(before);
  });

  it('donations: taxable income before donations 1,000,000, deduction 100,000, excess 50,000', () => {
    const c = compileCurrentTax(documentOf({ accountingProfit: 850000, donations: { currentYearDonations: 150000, accountingTreatment: 'expensed' } }));
    expect(c.donations.limitBaseAmount).toBeCloseTo(1000000, 2);
    expect(c.donations.allowableDeduction).toBeCloseTo(100000, 2);
    expect(c.donations.excessCarriedForward).toBeCloseTo(50000, 2);
    expect(c.s6quat.rebateUsed).toBe(0);
  });

  it('the rebate: 54,000', () => {
    expect(compileCurrentTax(documentOf({ accountingProfit: 1000000, s6quat: { foreignIncomeIncluded: 200000, foreignTaxPaid: 70000 } })).s6quat.rebateUsed).toBeCloseTo(54000, 2);
  });
});

describe('rate and rules', () => {
  it.each([
    ['blank', '', false, 27, invalidTaxRateMessage],
    ['absent', undefined, false, 27, invalidTaxRateMessage],
    ['100', 100, true, 100, ''],
    ['100.01', 100.01, false, 0, invalidTaxRateMessage],
    ['0', 0, false, 0, invalidTaxRateMessage],
    ['−5', -5, false, 0, invalidTaxRateMessage],
    ['"28%"', '28%', true, 28, ''],
  ] as const)('rate %s', (_n, stored, valid, rate, message) => {
    expect(validateTaxRate(stored)).toEqual({ valid, rate, message });
  });

  it('a blank rate applies 0: nil tax', () => {
    const c = compileCurrentTax(documentOf({ accountingProfit: 1000000 }, { taxRate: '' }));
    expect([c.rate, c.currentTax, c.taxRateValidation.message]).toEqual([0, 0, invalidTaxRateMessage]);
  });

  const priorRateNote = (prior: string) =>
    `Prior year tax rate: opening deferred tax balances are measured at ${prior}% (current rate 27%). The remeasurement to the current rate is recognised in profit or loss and appears as "Tax rate change" in the tax rate reconciliation. Rows with their own row-level tax rate are not adjusted — review those separately.`;
  it.each([
    ['27.0004: unchanged', 27.0004, []],
    ['28: the rate note', 28, [priorRateNote('28')]],
    ['27.5: shortest form', '27.5', [priorRateNote('27.5')]],
    ['−5: invalid', -5, ['Prior year tax rate: the value entered is invalid (it must be between 1% and 100%). Opening deferred tax balances were measured at the current rate instead.']],
    ['0: none', 0, []],
  ] as const)('prior-year rate %s', (_n, prior, notes) => {
    expect(notesOf(compileCurrentTax(documentOf({ accountingProfit: 1000 }, { priorYearTaxRate: prior })))).toEqual(notes);
  });

  const inEffect =
    'Tax rules: non-default section 20 limits are in effect under a preparer declaration — fixed threshold R1,500,000 and 80% of taxable income (statutory defaults are R1,000,000 and 80%). Ensure the declaration reflects the law applicable to this taxpayer and year of assessment.';
  const nonDefaultLimitation =
    'Section 20 limitation applied: assessed-loss set-off was restricted to the greater of R1,500,000 or 80% of taxable income per the declared Tax rules settings (statutory defaults are R1,000,000 and 80%). Review that these non-default limits are appropriate for this taxpayer and year of assessment.';
  const thresholdNote = 'Tax rules: the section 20 fixed threshold entered is invalid (it must be R0 or more). The default of R1,000,000 was used.';
  const percentageNote = 'Tax rules: the section 20 percentage limit entered is invalid (it must be between 1% and 100%). The default of 80% was used.';
  const loss = { accountingProfit: 3000000, assessedLossBroughtForward: 5000000, assessedLossDeferredTax: decided };
  it.each([
    ['non-default, undeclared', { assessedLossFixedThreshold: 1500000 }, 1000000, 2400000, ['DTA not recognised on assessed loss', limitationNote, undeclaredNote]],
    ['non-default, declared', { assessedLossFixedThreshold: '1,500,000', declarationAccepted: true }, 1500000, 2400000, ['DTA not recognised on assessed loss', nonDefaultLimitation, inEffect]],
    ['threshold −1', { assessedLossFixedThreshold: -1, declarationAccepted: true }, 1000000, 2400000, ['DTA not recognised on assessed loss', limitationNote, thresholdNote]],
    ['percentage 0', { assessedLossPercentageLimit: 0, declarationAccepted: true }, 1000000, 2400000, ['DTA not recognised on assessed loss', limitationNote, percentageNote]],
    ['percentage 101', { assessedLossPercentageLimit: 101 }, 1000000, 2400000, ['DTA not recognised on assessed loss', limitationNote, percentageNote]],
  ] as const)('rules %s', (_n, taxRules, threshold, setOff, notes) => {
    const c = compileCurrentTax(documentOf(loss, { taxRules }));
    expect([c.assessedLossFixedThreshold, c.assessedLossUtilised]).toEqual([threshold, setOff]);
    expect(notesOf(c)).toEqual(notes);
  });

  it('a negative loss b/f is treated as 0, its note first', () => {
    const c = compileCurrentTax(documentOf({ accountingProfit: 1000, assessedLossBroughtForward: -500, assessedLossDeferredTax: { openingRecognisedAssessedLossAmount: -5 } }));
    expect([c.assessedLossOpeningBalance, c.assessedLossBroughtForward, c.assessedLossUtilised]).toEqual([0, -500, 0]);
    expect(notesOf(c)).toEqual(['Assessed loss brought forward was negative and was treated as zero.', 'Opening recognised assessed loss amount was negative and was treated as zero.']);
  });
});

describe('rows a worksheet owns', () => {
  const allowance = row('Doubtful debts allowance - current year', -50000);
  const ownership = 'The section 11(j) worksheet owns this allowance. This row is not applied. Clear the worksheet, or remove this row.';
  const legacy = row('Capital development utilised - First Schedule paragraph 12', -200000);
  const legacyWarning = 'Ignored while the Farming worksheet applies the First Schedule paragraph 12 deduction. Remove this legacy manual row to avoid a duplicate entry.';
  const donationWarning =
    'The section 18A worksheet owns this line, so this row is not applied. Remove it, or answer “No — I have already added it back” on the worksheet and this row is used instead.';
  const farmingDeducts = { farmingLimit: { useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'capitalised', path: 'top_down', broughtForwardQualifyingBalance: 100000 } };

  it.each([
    ['allowance row, worksheet empty', { ...temporary(allowance) }, -50000, ''],
    ['allowance row, worksheet with an allowance', { ...temporary(allowance), doubtfulDebts: { previousYearAllowance: 60000 } }, 0, ownership],
    ['legacy row while farming deducts', { accountingProfit: 1000000, ...temporary(legacy), capitalDevelopment: farmingDeducts }, 0, legacyWarning],
    ['legacy row while farming deducts nothing', { accountingProfit: 1000000, ...temporary(legacy), capitalDevelopment: { farmingLimit: { useAllowedDeduction: false } } }, -200000, ''],
    ['a disposal row against a different worksheet profit', { ...temporary(row('Accounting Profit/Loss on sale of assets', -25000)), cgt: { accountingProfitOnDisposal: 30000 } }, -25000, 'This row and the capital gains worksheet have different accounting profit or loss amounts. Only this row is applied, so the same disposal is not counted twice.'],
    ['a positive donation row while expensed', { ...temporary(row('Donations', 150000)), donations: { currentYearDonations: 150000, accountingTreatment: 'expensed' } }, 0, donationWarning],
    ['a positive donation row while unanswered', { ...temporary(row('Donations', 150000)), donations: { currentYearDonations: 150000 } }, 150000, ''],
    ['a negative donation row while the worksheet holds donations', { ...temporary(row('Donations', -10000)), donations: { broughtForwardExcess: 5000 } }, 0, donationWarning],
    ['a negative donation row, worksheet empty', { ...temporary(row('Donations', -10000)) }, -10000, ''],
    ['carried-forward donations are no donation row', { ...temporary(row('Donations carried forward utilised in current year', -10000)), donations: { broughtForwardExcess: 5000 } }, -10000, ''],
  ] as const)('%s', (_n, fields, calculated, warning) => {
    const c = compileCurrentTax(documentOf(fields as CurrentTaxFields));
    const compiled = c.temporaryDifferences[0]!;
    expect([compiled.calculatedAmount, compiled.warning]).toEqual([calculated, warning]);
    expect(c.temporaryTotal).toBeCloseTo(calculated, 2);
  });

  it.each([
    ['pre_donation', 20000],
    ['post_donation', 100000],
  ] as const)('donations on the before-loss base with the set-off %s: deduction %d', (limitBase, deduction) => {
    const c = compileCurrentTax(
      documentOf({
        accountingProfit: 1000000,
        assessedLossBroughtForward: 980000,
        assessedLossLimitBase: limitBase,
        donations: { currentYearDonations: 150000, limitBase: 'before_assessed_loss', accountingTreatment: 'already_added_back' },
      }),
    );
    expect(c.donations.limit).toBeCloseTo(100000, 2);
    expect(c.donations.allowableDeduction).toBeCloseTo(deduction, 2);
  });

  it('the paragraph 12 base leaves out rows a worksheet owns', () => {
    const c = compileCurrentTax(
      documentOf({
        accountingProfit: 1000000,
        ...temporary(row('Doubtful debts allowance - current year', -50000), row('Capital development utilised - First Schedule paragraph 12', -30000), row('Travel', 7000)),
        doubtfulDebts: { previousYearAllowance: 60000 },
        capitalDevelopment: { farmingLimit: { useAllowedDeduction: true } },
      }),
    );
    expect(c.capitalDevelopment.farmingLimit.derivedTaxableIncomeBeforeFarmingAdjustment).toBeCloseTo(1007000, 2);
  });

  it('a disposal row skips the worksheet reversal lines', () => {
    const c = compileCurrentTax(documentOf({ ...temporary(row('Accounting Profit/Loss on sale of assets', -25000)), cgt: { accountingProfitOnDisposal: 30000 } }));
    expect(c.cgt.generatedLines).toEqual([]);
  });

  it('the section 18A limit review on a permanent donation row', () => {
    const c = compileCurrentTax(documentOf({ accountingProfit: 1300000, permanentDifferences: [row('Donations', -300000)] }));
    expect(c.permanentDifferences[0]!.warning).toContain('donation deductions of R300,000 exceed 10% of taxable income even on the most generous base (R130,000');
    expect(c.permanentDifferences[0]!.calculatedAmount).toBe(-300000);
  });
});

describe('assessed-loss recognition through the compile, rate 27', () => {
  const base = { accountingProfit: 3000000, assessedLossBroughtForward: 2000000 };
  it('both options none: carried 0, utilisation and recon −540,000', () => {
    const c = compileCurrentTax(documentOf({ ...base, assessedLossDeferredTax: { recognitionOption: 'none', openingRecognitionOption: 'none' } }));
    const a = c.assessedLossDeferredTax;
    expect(c.assessedLossCarriedForward).toBe(0);
    expect([a.recognitionOption, a.statusChangeLabel, a.undetermined]).toEqual(['none', 'Deferred tax asset not recognised on assessed loss', false]);
    expect(a.utilisationEffect).toBeCloseTo(-540000, 2);
    expect(a.reconEffectOfUnrecognisedDta).toBeCloseTo(-540000, 2);
    expect(a.statusChangeEffect).toBeCloseTo(0, 2);
  });

  it('opening full: opening asset 540,000, derecognised', () => {
    const a = compileCurrentTax(documentOf({ ...base, assessedLossDeferredTax: { recognitionOption: 'full', openingRecognitionOption: 'full' } })).assessedLossDeferredTax;
    expect(a.openingRecognisedDta).toBeCloseTo(540000, 2);
    expect(a.recognisedDta).toBe(0);
    expect(a.utilisationEffect).toBeCloseTo(0, 2);
    expect(a.statusChangeEffect).toBeCloseTo(0, 2);
    expect(a.statusChangeLabel).toBe('Deferred tax asset derecognised on assessed loss');
  });

  it('partial above the carried loss: capped, the validation text', () => {
    const a = compileCurrentTax(documentOf({ accountingProfit: 0, assessedLossBroughtForward: 1000000, assessedLossDeferredTax: { recognitionOption: 'partial', recognisedAssessedLossAmount: 1500000, openingRecognitionOption: 'none' } })).assessedLossDeferredTax;
    expect(a.recognisedAssessedLossAmount).toBe(1000000);
    expect(a.recognisedDta).toBeCloseTo(270000, 2);
    expect(a.validationMessage).toBe('Recognised assessed loss amount cannot exceed the assessed loss carried forward.');
    expect(a.reviewNotes).toEqual(['Confirm that future taxable profits are probable and that the recognition amount is supportable.', a.validationMessage]);
  });

  it('b/f 1,000,000 with AFS 1,200,000: adjustment +54,000', () => {
    const a = compileCurrentTax(documentOf({ assessedLossBroughtForward: 1000000, assessedLossDeferredTax: { ...decided, openingAssessedLossPerPriorYearAfs: 1200000 } })).assessedLossDeferredTax;
    expect(a.priorYearAssessedLossAdjustment).toBeCloseTo(54000, 2);
    expect(a.openingAssessedLossPerPriorYearAfs).toBe(1200000);
  });

  it('opening rate blank and prior-year 28: opening amounts at 28%', () => {
    const a = compileCurrentTax(documentOf({ assessedLossBroughtForward: 1000000, assessedLossDeferredTax: { recognitionOption: 'none', openingRecognitionOption: 'full', openingTaxRate: '' } }, { priorYearTaxRate: 28 })).assessedLossDeferredTax;
    expect(a.openingTaxRate).toBe(28);
    expect(a.openingRecognisedDta).toBeCloseTo(280000, 2);
  });

  it.each([0, -100000])('taxable income %d: no set-off', (profit) => {
    expect(compileCurrentTax(documentOf({ accountingProfit: profit, assessedLossBroughtForward: 500000 })).assessedLossUtilised).toBe(0);
  });

  it('no loss: both none, no notes, not undetermined', () => {
    const a = compileCurrentTax(documentOf({ accountingProfit: 1000 })).assessedLossDeferredTax;
    expect([a.recognitionOption, a.openingRecognitionOption, a.reviewNotes, a.undetermined]).toEqual(['none', 'none', [], false]);
  });

  it('the two confirm-whether notes, in order with the others', () => {
    const a = compileCurrentTax(documentOf({ accountingProfit: 100, assessedLossBroughtForward: 1000000, assessedLossDeferredTax: { recognisedAssessedLossAmount: -5 } })).assessedLossDeferredTax;
    expect(a.undetermined).toBe(true);
    expect(a.reviewNotes).toEqual(['Recognised assessed loss amount was negative and was treated as zero.', openingQuestion, closingQuestion]);
  });
});
