import { describe, expect, it } from 'vitest';
import { computeDonations, isDonationRow, reviewDonationLimit, type DonationsContext } from './donations';

const context = (fields: Partial<DonationsContext> = {}): DonationsContext => ({
  taxableIncomeBeforeDonationsBeforeLoss: 1000000,
  taxableIncomeBeforeDonationsAfterLoss: 1000000,
  taxRate: 27,
  priorYearTaxRate: null,
  financialYearEnd: '2026-02-28',
  manualAddBackTotal: 0,
  ...fields,
});

const capped =
  'Section 18A: the deduction was capped at taxable income so that it does not fall below nil. On the pre-assessed-loss base the 10% limit can exceed what is left after the section 20 set-off — which is itself an argument for the post-assessed-loss base. Confirm the base chosen for this taxpayer.';
const commencement =
  'Section 18A: TLAA 5 of 2026 uses 10% of taxable income before the section 20 set-off. This section 18 amendment commenced on 1 April 2026. You chose after the set-off. This workbook records only a year-end; confirm applicability to the actual period, especially if it straddles 1 April 2026. The computation follows your choice.';
const excess = (amount: string, word: string) =>
  `Section 18A: ${amount} of donations exceeds 10% of the ${word} taxable income base and is carried forward, deemed paid in the next year of assessment. Confirm the deferred tax asset on it is supportable.`;
const recognitionQuestion =
  'Donations carried forward: confirm whether future taxable profits make the deferred tax asset on the section 18A excess recoverable. Deferred tax on it is suppressed until this is answered.';
const addBackWithRows = (amount: string) =>
  `Section 18A: a row in your temporary differences already adds ${amount} of donations back. Answer “No — I have already added it back” to keep that row, or “Yes — it was expensed” and the worksheet owns the add-back instead. Until this is answered the worksheet deducts only, as it always has.`;
const addBackNoRows =
  'Section 18A: say whether the donation is still inside accounting profit. A donation is an expense, so it usually is — and it has to be added back before the 10% limit, which runs on taxable income before any deduction under this section. Until this is answered the worksheet deducts only, as it always has, and both taxable income and the 10% base are short by the donation.';

describe('donations worksheet', () => {
  it.each([
    {
      name: '150,000 on 1,000,000, expensed',
      inputs: { currentYearDonations: 150000, accountingTreatment: 'expensed' },
      ctx: context(),
      allowed: 100000,
      carried: 50000,
      lines: [
        ['Donations expensed in the accounts — added back', 150000, 'Add-back'],
        ['Donations allowed — section 18A (limited to 10%)', -100000, 'Deduction'],
      ],
      warnings: [excess('R50,000', 'post-assessed-loss')],
      notes: [recognitionQuestion],
    },
    {
      name: 'unanswered, with manual add-backs',
      inputs: { currentYearDonations: 150000 },
      ctx: context({ manualAddBackTotal: 150000.4 }),
      allowed: 100000,
      carried: 50000,
      lines: [['Donations allowed — section 18A (limited to 10%)', -100000, 'Deduction']],
      warnings: [excess('R50,000', 'post-assessed-loss')],
      notes: [addBackWithRows('R150,000'), recognitionQuestion],
    },
    {
      name: 'unanswered, no manual add-backs',
      inputs: { currentYearDonations: 50000 },
      ctx: context(),
      allowed: 50000,
      carried: 0,
      lines: [['Donations allowed — section 18A (limited to 10%)', -50000, 'Deduction']],
      warnings: [],
      notes: [addBackNoRows],
    },
    {
      name: 'before-loss 1,000,000, after-loss 20,000, before_assessed_loss',
      inputs: { currentYearDonations: 150000, limitBase: 'before_assessed_loss', accountingTreatment: 'already_added_back' },
      ctx: context({ taxableIncomeBeforeDonationsAfterLoss: 20000 }),
      allowed: 20000,
      carried: 130000,
      lines: [['Donations allowed — section 18A (limited to 10%)', -20000, 'Deduction']],
      warnings: [capped, excess('R130,000', 'pre-assessed-loss')],
      notes: [recognitionQuestion],
    },
    {
      name: 'year end 2027-02-28 after the set-off',
      inputs: { currentYearDonations: 10000, accountingTreatment: 'already_added_back' },
      ctx: context({ financialYearEnd: '2027-02-28' }),
      allowed: 10000,
      carried: 0,
      lines: [['Donations allowed — section 18A (limited to 10%)', -10000, 'Deduction']],
      warnings: [commencement],
      notes: [],
    },
    {
      name: 'year end 2026-03-31',
      inputs: { currentYearDonations: 10000, accountingTreatment: 'already_added_back' },
      ctx: context({ financialYearEnd: '2026-03-31' }),
      allowed: 10000,
      carried: 0,
      lines: [['Donations allowed — section 18A (limited to 10%)', -10000, 'Deduction']],
      warnings: [],
      notes: [],
    },
    {
      name: 'unreadable year end',
      inputs: { currentYearDonations: 10000, accountingTreatment: 'already_added_back' },
      ctx: context({ financialYearEnd: '2026-02-30' }),
      allowed: 10000,
      carried: 0,
      lines: [['Donations allowed — section 18A (limited to 10%)', -10000, 'Deduction']],
      warnings: [commencement],
      notes: [],
    },
  ])('$name', ({ inputs, ctx, allowed, carried, lines, warnings, notes }) => {
    const r = computeDonations(inputs, ctx);
    expect(r.allowableDeduction).toBeCloseTo(allowed, 2);
    expect(r.excessCarriedForward).toBeCloseTo(carried, 2);
    expect(r.adjustmentTotal).toBeCloseTo(-allowed, 2);
    expect(r.generatedLines.map((l) => [l.description, l.amount, l.direction])).toEqual(lines);
    expect(r.generatedLines.every((l) => l.warning === '')).toBe(true);
    expect(r.warnings).toEqual(warnings);
    expect(r.reviewNotes).toEqual(notes);
  });

  it('limits on the chosen base: before-loss 1,000,000 gives a limit of 100,000', () => {
    const r = computeDonations({ currentYearDonations: 150000, limitBase: 'before_assessed_loss' }, context({ taxableIncomeBeforeDonationsAfterLoss: 20000 }));
    expect([r.limitBase, r.limitBaseAmount, r.limit, r.addBackTotal]).toEqual(['before_assessed_loss', 1000000, 100000, 0]);
  });

  it.each([
    ['full', { recognitionOption: 'full' }, 'full', 50000, 0, false],
    ['partial above the excess', { recognitionOption: 'partial', recognisedCarriedForwardAmount: 80000 }, 'partial', 50000, 0, false],
    ['partial below the excess', { recognitionOption: 'partial', recognisedCarriedForwardAmount: 20000 }, 'partial', 20000, 30000, false],
    ['none', { recognitionOption: 'none' }, 'none', 0, 50000, false],
    ['unanswered', {}, 'review_required', 0, 50000, true],
  ] as const)('recognition %s', (_n, stored, option, recognised, unrecognised, undetermined) => {
    const r = computeDonations({ currentYearDonations: 150000, accountingTreatment: 'expensed', ...stored }, context());
    expect([r.recognitionOption, r.recognisedCarriedForward, r.unrecognisedCarriedForward, r.undetermined]).toEqual([option, recognised, unrecognised, undetermined]);
    expect(r.recognisedDta).toBeCloseTo(recognised * 0.27, 2);
    expect(r.unrecognisedDta).toBeCloseTo(unrecognised * 0.27, 2);
  });

  it('a brought-forward excess alone at review_required stays undetermined though all of it is allowed', () => {
    const r = computeDonations({ broughtForwardExcess: 40000, recognitionOption: 'review_required' }, context({ priorYearTaxRate: 28 }));
    expect([r.allowableDeduction, r.excessCarriedForward, r.recognitionOption, r.openingRecognitionOption, r.undetermined]).toEqual([
      40000, 0, 'review_required', 'review_required', true,
    ]);
    expect(r.reviewNotes).toEqual([recognitionQuestion]);
    const full = computeDonations({ broughtForwardExcess: 40000, openingRecognitionOption: 'full' }, context({ priorYearTaxRate: 28 }));
    expect(full.openingRecognisedDta).toBeCloseTo(11200, 2);
    expect(computeDonations({ broughtForwardExcess: 40000, openingRecognisedDta: 9000 }, context()).openingRecognisedDta).toBe(9000);
  });

  it('no donations: nothing, recognition none', () => {
    const r = computeDonations({}, context());
    expect([r.generatedLines, r.warnings, r.reviewNotes, r.recognitionOption, r.openingRecognitionOption, r.undetermined]).toEqual([[], [], [], 'none', 'none', false]);
  });

  it.each([
    ['Donations', true],
    ['Donation to school', true],
    ['Donations carried forward utilised in current year', false],
    ['Donations opening balance', false],
    ['Travel', false],
  ] as const)('donation row %s', (description, is) => {
    expect(isDonationRow({ description, optionLabel: '' })).toBe(is);
  });
});

describe('section 18A limit review of permanent donation rows', () => {
  const review = (amount: number, income: number) =>
    reviewDonationLimit(
      [
        { id: 'd', description: 'Donations', optionLabel: '', calculatedAmount: amount, warning: 'Earlier.' },
        { id: 'c', description: 'Donations carried forward', optionLabel: '', calculatedAmount: amount, warning: '' },
        { id: 'o', description: 'Fines and penalties', optionLabel: '', calculatedAmount: amount, warning: '' },
      ],
      income,
    );

  it('−300,000 on 1,000,000 after it: R300,000 against R130,000, R170,000 not deductible', () => {
    const [donation, carried, other] = review(-300000, 1000000);
    expect(donation!.warning).toBe(
      'Earlier. Section 18A limit review: donation deductions of R300,000 exceed 10% of taxable income even on the most generous base (R130,000 on taxable income before donation deductions and before the assessed loss). At least R170,000 is not deductible this year — the excess is carried forward under section 18A(1)(B). Reduce the deduction and carry the excess forward, and confirm the precise 10% base for this taxpayer.',
    );
    expect([carried!.warning, other!.warning]).toEqual(['', '']);
    expect(donation!.calculatedAmount).toBe(-300000);
  });

  it.each([
    ['within the base', -100000, 1000000],
    ['a positive row', 300000, 1000000],
  ])('no message %s', (_n, amount, income) => {
    expect(review(amount, income).map((r) => r.warning)).toEqual(['Earlier.', '', '']);
  });
});
