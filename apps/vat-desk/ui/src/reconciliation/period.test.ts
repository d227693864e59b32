import { describe, expect, it } from 'vitest';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import { acceptReviewItem, recordVat201Override, recordVat201Source, resolvingOverride, vat201ReviewItems } from '../period_import/periodImport';
import { createPeriod, emptyBooks, type BooksAdjustment, type PeriodBooks, type PeriodReconcilingItem, type VatPeriod } from '../document/document';
import {
  booksComponentVat,
  booksControlNet,
  clearingAmount,
  deriveBooksVat,
  newBooksAdjustment,
  newReconcilingItem,
  ordinaryIncomeExplanations,
  reconcilePeriod,
  reconcilingItemProblems,
  summariseYear,
  testIncomeAgainstControl,
  validateBooks,
} from './period';

const clientVat = '4123456789';
const code = '202503';

function returnValues(over: Partial<Vat201Values> = {}): Vat201Values {
  return { ...emptyVat201Values(), vatNumber: clientVat, taxPeriod: code, totalOutputTaxBox13: 1500, totalInputTaxBox19: 450, vatPayableRefundableBox20: 1050, ...over };
}

const books = (over: Partial<PeriodBooks> = {}): PeriodBooks => ({ ...emptyBooks(), ...over });
const revenueBooks = (over: Partial<PeriodBooks> = {}) => books({ booksStandardRatedTurnover: 10000, booksVatablePurchases: 3000, ...over });

/** A period with the return imported through the import itself, then the books and items given. */
function imported(
  values: Partial<Vat201Values> = {},
  periodBooks: PeriodBooks = revenueBooks(),
  reconItems: PeriodReconcilingItem[] = [],
  warnings: string[] = [],
  periodCode = code,
): VatPeriod {
  const period = recordVat201Source(createPeriod(periodCode, 'monthly'), returnValues({ taxPeriod: periodCode, ...values }), {
    sourceFileName: `${periodCode}.pdf`,
    warnings,
    importedAt: '2025-04-10T08:00:00.000Z',
  });
  return { ...period, books: periodBooks, reconItems };
}

const item = (over: Partial<PeriodReconcilingItem>) => newReconcilingItem(code, { description: 'Invoice cut-off', amount: 0, ...over });
const adjustment = (over: Partial<BooksAdjustment>) => newBooksAdjustment({ reason: 'Journal 14', ...over });

describe('reconcilePeriod', () => {
  it('reconciles a return that agrees with the books it implies', () => {
    const c = reconcilePeriod(imported(), clientVat);
    expect(c).toMatchObject({
      vat201OutputVat: 1500,
      vat201InputVat: 450,
      vat201Net: 1050,
      booksOutputVat: 1500,
      outputBasis: 'derived',
      booksInputVat: 450,
      inputBasis: 'derived',
      booksNet: 1050,
      derivedOutputBase: 10000,
      derivedInputBase: 3000,
      outputDifference: 0,
      inputDifference: 0,
      difference: 0,
      unexplained: 0,
      outputUnexplained: 0,
      inputUnexplained: 0,
      reconItemsTotal: 0,
      derivedStatus: 'Reconciled',
      vat201ImportOutcome: 'Imported successfully',
      hasBooksEntered: true,
      vatNumberMismatch: false,
    });
    expect(c.reviewWarnings).toEqual([]);
  });

  const awaiting = `${code}: spend is captured but "Of the above, carrying input VAT" is blank, so the input side of the reconciliation cannot be worked out. Enter the VAT-coded subtotal, or an explicit 0.00 if nothing that month carried input VAT.`;
  const needsFigures = `${code}: the reconciliation needs revenue and VAT-bearing purchases for the period, or an explicit output and input VAT control figure, including explicit zero where applicable.`;

  it.each([
    { name: 'capital assets, carrying line blank', over: { booksCapitalAssetsPurchased: 2000, booksVatablePurchases: null }, input: null, base: null, warned: true, status: 'Review required' },
    { name: 'cost of sales, carrying line blank', over: { booksCostOfSales: 4000, booksVatablePurchases: null }, input: null, base: null, warned: true, status: 'Review required' },
    { name: 'cost of sales, carrying line 0.00', over: { booksCostOfSales: 4000, booksVatablePurchases: 0 }, input: 0, base: 0, warned: false, status: 'Component mismatch' },
    { name: 'capital assets added to a carrying line of 0.00', over: { booksCapitalAssetsPurchased: 2000, booksVatablePurchases: 0 }, input: 300, base: 2000, warned: false, status: 'Component mismatch' },
    { name: 'capital assets alone with an input control figure', over: { booksCapitalAssetsPurchased: 2000, booksVatablePurchases: null, booksInputVat: 450 }, input: 450, base: null, warned: false, status: 'Reconciled' },
  ])('input side: $name', ({ over, input, base, warned, status }) => {
    const c = reconcilePeriod(imported({}, revenueBooks(over)), clientVat);
    expect(c.booksInputVat).toBe(input);
    expect(c.derivedInputBase).toBe(base);
    expect(c.reviewWarnings.includes(awaiting)).toBe(warned);
    expect(c.reviewWarnings.includes(needsFigures)).toBe(warned);
    expect(c.derivedStatus).toBe(status);
  });

  it.each([
    { name: 'blank Box 20 alone', warnings: [], status: 'Incomplete' },
    { name: 'blank Box 20 with its gating warning open', warnings: ['Could not parse box 20 from VAT201.'], status: 'Review required' },
  ])('$name', ({ warnings, status }) => {
    const c = reconcilePeriod(imported({ vatPayableRefundableBox20: null }, revenueBooks(), [], warnings), clientVat);
    expect(c.vat201Net).toBeNull();
    expect(c.difference).toBeNull();
    expect(c.unexplained).toBeNull();
    expect(c.derivedStatus).toBe(status);
    expect(c.reviewWarnings).toEqual([...warnings, `${code}: VAT201 Box 20 is missing; reconciliation remains incomplete.`]);
  });

  it.each([
    { box20: 1050.01, unexplained: 0.01, status: 'Unexplained difference' },
    { box20: 1049.99, unexplained: -0.01, status: 'Unexplained difference' },
    { box20: 1050.005, unexplained: 0.01, status: 'Unexplained difference' },
    { box20: 1050.004, unexplained: 0, status: 'Reconciled' },
    { box20: 1049.996, unexplained: 0, status: 'Reconciled' },
  ])('a net difference is rounded to cents before the tolerance: Box 20 $box20', ({ box20, unexplained, status }) => {
    const c = reconcilePeriod(imported({ vatPayableRefundableBox20: box20 }), clientVat);
    expect(c.unexplained).toBe(unexplained);
    expect(c.derivedStatus).toBe(status);
    const warning = `${code}: unexplained difference of ${unexplained.toFixed(2)} remains after recon items.`;
    expect(c.reviewWarnings).toEqual(status === 'Reconciled' ? [] : [warning]);
  });

  it('an output item explains both the output and the net difference, and needs acceptance', () => {
    const values = { totalOutputTaxBox13: 1700, vatPayableRefundableBox20: 1250 };
    const open = item({ area: 'output', amount: 200 });
    const c = reconcilePeriod(imported(values, revenueBooks(), [open]), clientVat);
    expect(c).toMatchObject({ outputDifference: 200, difference: 200, reconItemsTotal: 200, outputUnexplained: 0, unexplained: 0, inputUnexplained: 0 });
    expect(c.derivedStatus).toBe('Review required');
    expect(c.reviewWarnings).toEqual([`${code}: 1 reconciling item(s) require acceptance.`]);

    const accepted = { ...open, resolved: true, resolvedAt: '2025-04-11T09:00:00.000Z' };
    const after = reconcilePeriod(imported(values, revenueBooks(), [accepted]), clientVat);
    expect(after.derivedStatus).toBe('Reconciled with accepted items');
    expect(after.reviewWarnings).toEqual([]);
  });

  it('an input shortfall on the return is cleared by one input item of the amount offered', () => {
    const controlBooks = books({ booksOutputVat: 1500, booksInputVat: 500 });
    const values = { totalInputTaxBox19: 420, vatPayableRefundableBox20: 1080 };
    const c = reconcilePeriod(imported(values, controlBooks), clientVat);
    expect(c).toMatchObject({ outputBasis: 'control', inputBasis: 'control', inputDifference: -80, outputDifference: 0, booksNet: 1000, difference: 80, unexplained: 80 });
    expect(c.derivedStatus).toBe('Component mismatch');
    expect(clearingAmount(c, 'input')).toEqual({ residual: -80, amount: 80 });
    expect(clearingAmount(c, 'other')).toEqual({ residual: 80, amount: 80 });
    expect(clearingAmount(c, 'diesel')).toEqual({ residual: 80, amount: 80 });
    expect(clearingAmount(c, 'output')).toBeNull();

    const cleared = reconcilePeriod(imported(values, controlBooks, [item({ area: 'input', amount: 80, resolved: true, resolvedAt: '2025-04-11T09:00:00.000Z' })]), clientVat);
    expect(cleared).toMatchObject({ inputUnexplained: 0, unexplained: 0, derivedStatus: 'Reconciled with accepted items' });
    expect(clearingAmount(cleared, 'input')).toBeNull();
  });

  it('raises every warning kind in order, each text once', () => {
    // One period cannot hold all twelve: an unexplained net needs Box 20,
    // a component difference needs the figure that the other kinds lack.
    const first = imported(
      { totalOutputTaxBox13: 1700, totalInputTaxBox19: 400, vatPayableRefundableBox20: 1400, vatNumber: '4999-999-999' },
      revenueBooks({
        booksOutputVat: -5,
        adjustments: [adjustment({ amount: 0, reason: ' ' }), adjustment({ amount: 0, reason: '' }), adjustment({ component: 'input', classification: 'output_reversal', amount: 10 })],
      }),
      [
        item({ area: 'output', amount: 100 }),
        item({ description: '', amount: 0 }),
        item({ description: ' ', amount: Number.NaN }),
        item({ description: '', amount: 0, actionBy: '' }),
      ],
      ['Could not parse box 14 from VAT201.', 'Box 4 appears more than once with different amounts; the first amount was retained for review.', 'Could not parse box 14 from VAT201.'],
    );
    const c = reconcilePeriod(first, clientVat);
    expect(c).toMatchObject({ controlOutputVat: null, controlInputVat: null, booksNet: 1050, difference: 350, reconItemsTotal: 100, unexplained: 250 });
    expect(c.reviewWarnings).toEqual([
      'Could not parse box 14 from VAT201.',
      'Box 4 appears more than once with different amounts; the first amount was retained for review.',
      '202503: VAT number on VAT201 (4999999999) does not match client VAT number.',
      '202503: unexplained difference of 250.00 remains after recon items.',
      '202503: Output VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.',
      '202503: Every books VAT adjustment must have a non-zero numeric amount.',
      '202503: Every books VAT adjustment or reversal requires a reason.',
      '202503: The books adjustment classification must match its VAT component.',
      '202503: output VAT component difference is 100.00 after output reconciling items.',
      '202503: input VAT component difference is -50.00 after input reconciling items.',
      '202503: finish the reconciling item — it still needs a description and a non-zero signed amount.',
      '202503: finish the reconciling item — it still needs a description, a non-zero signed amount and an action owner.',
      '202503: 1 reconciling item(s) require acceptance.',
    ]);
    expect(c.derivedStatus).toBe('Review required');

    const second = imported(
      { totalInputTaxBox19: null, vatPayableRefundableBox20: null },
      books({ booksStandardRatedTurnover: 10000, booksCapitalAssetsPurchased: 2000 }),
      [],
      ['Could not parse box 19 from VAT201.', 'Could not parse box 20 from VAT201.'],
      '202504',
    );
    expect(reconcilePeriod(second, clientVat).reviewWarnings).toEqual([
      'Could not parse box 19 from VAT201.',
      'Could not parse box 20 from VAT201.',
      '202504: VAT201 Box 20 is missing; reconciliation remains incomplete.',
      '202504: VAT201 output or input component is missing; a clean component reconciliation is not possible.',
      '202504: spend is captured but "Of the above, carrying input VAT" is blank, so the input side of the reconciliation cannot be worked out. Enter the VAT-coded subtotal, or an explicit 0.00 if nothing that month carried input VAT.',
      '202504: the reconciliation needs revenue and VAT-bearing purchases for the period, or an explicit output and input VAT control figure, including explicit zero where applicable.',
    ]);
  });

  it.each([
    { name: 'valid control figures', over: { booksOutputVat: 1000, booksInputVat: 100 }, output: 1000, input: 100, net: 900 },
    { name: 'an adjustment moves its component', over: { booksOutputVat: 1000, booksInputVat: 100, adjustments: [adjustment({ component: 'input', classification: 'input_reversal', amount: -25.5 })] }, output: 1000, input: 74.5, net: 925.5 },
    { name: 'the migrated net figure alone', over: { booksNetVat: 900.004 }, output: null, input: null, net: 900 },
    { name: 'a negative control figure', over: { booksOutputVat: -5, booksInputVat: 100, booksNetVat: 900 }, output: null, input: null, net: null },
    { name: 'a negative input figure', over: { booksOutputVat: 1000, booksInputVat: -0.01 }, output: null, input: null, net: null },
    { name: 'an adjustment without a reason', over: { booksOutputVat: 1000, booksInputVat: 100, adjustments: [adjustment({ reason: '', amount: 5 })] }, output: null, input: null, net: null },
  ])('control figures: $name', ({ over, output, input, net }) => {
    const b = books(over);
    expect(booksComponentVat(b, 'output')).toBe(output);
    expect(booksComponentVat(b, 'input')).toBe(input);
    expect(booksControlNet(b)).toBe(net);
    expect(reconcilePeriod(imported({}, b), clientVat).booksNet).toBe(net);
  });

  it('uses the VAT the books imply and keeps the control account as a second check', () => {
    const c = reconcilePeriod(imported({}, revenueBooks({ booksOutputVat: 1400, booksInputVat: 500 })), clientVat);
    expect(c).toMatchObject({
      booksOutputVat: 1500,
      outputBasis: 'derived',
      booksInputVat: 450,
      inputBasis: 'derived',
      booksNet: 1050,
      controlOutputVat: 1400,
      controlInputVat: 500,
      controlOutputDifference: 100,
      controlInputDifference: -50,
      derivedStatus: 'Reconciled',
    });
  });

  it('pairs a VAT number mismatch with review, and not-imported periods with nothing from the return', () => {
    const mismatch = reconcilePeriod(imported({ vatNumber: '4000000000' }), clientVat);
    expect(mismatch.vatNumberMismatch).toBe(true);
    expect(mismatch.derivedStatus).toBe('Review required');
    expect(reconcilePeriod(imported({ vatNumber: '4000000000' }), '').vatNumberMismatch).toBe(false);

    const bare = { ...createPeriod(code, 'monthly'), books: revenueBooks() };
    const c = reconcilePeriod(bare, clientVat);
    expect(c).toMatchObject({ vat201ImportOutcome: 'Not imported', vat201Net: null, vat201OutputVat: null, booksNet: 1050, derivedStatus: 'Incomplete' });
    expect(reconcilePeriod(createPeriod(code, 'monthly'), clientVat)).toMatchObject({ hasBooksEntered: false, derivedStatus: 'Incomplete', reviewWarnings: [] });
  });
});

describe('with the return-reading functions', () => {
  it('a value recorded in a blank Box 19 resolves its gating item', () => {
    const period = imported({ totalInputTaxBox19: null }, revenueBooks(), [], ['Could not parse box 19 from VAT201.']);
    const before = reconcilePeriod(period, clientVat);
    expect(before.vat201ImportOutcome).toBe('Imported with review items');
    expect(before.derivedStatus).toBe('Review required');
    const mended = recordVat201Override(period, 'totalInputTaxBox19', 450, 'Read from the filed return', 'Local user');
    const after = reconcilePeriod(mended, clientVat);
    expect(after.vat201ImportOutcome).toBe('Imported successfully');
    expect(after.derivedStatus).toBe('Reconciled');
    expect(after.reviewWarnings).toEqual([]);
  });

  it('an accepted note keeps its warning and the outcome; an accepted gating item releases the period', () => {
    const accept = (p: VatPeriod) => acceptReviewItem(p, vat201ReviewItems(p)[0]!, { acceptedAt: '2025-04-11T09:00:00.000Z', acceptedBy: 'Local user' });
    const note = imported({}, revenueBooks(), [], ['Could not parse box 14 from VAT201.']);
    expect(reconcilePeriod(note, clientVat).derivedStatus).toBe('Reconciled');
    const noteAccepted = reconcilePeriod(accept(note), clientVat);
    expect(noteAccepted.vat201ImportOutcome).toBe('Imported with review items');
    expect(noteAccepted.reviewWarnings).toEqual(['Could not parse box 14 from VAT201.']);
    expect(noteAccepted.derivedStatus).toBe('Reconciled with accepted items');

    const gating = imported({}, revenueBooks(), [], ['Could not parse box 13 from VAT201.']);
    expect(reconcilePeriod(gating, clientVat).derivedStatus).toBe('Review required');
    const gatingAccepted = reconcilePeriod(accept(gating), clientVat);
    expect(gatingAccepted.derivedStatus).toBe('Reconciled with accepted items');
    expect(gatingAccepted.vat201ImportOutcome).toBe('Imported with review items');
  });

  it('applies the resolution rule with a given source, active or superseded', () => {
    const first = imported({ totalInputTaxBox19: null }, revenueBooks(), [], ['Could not parse box 19 from VAT201.']);
    const oldSource = first.vat201ActiveSourceId!;
    const corrected = recordVat201Override(first, 'totalInputTaxBox19', 450, 'Read from the filed return', 'Local user');
    const replaced = recordVat201Source(corrected, returnValues({ totalInputTaxBox19: null }), {
      sourceFileName: 'second.pdf',
      warnings: ['Could not parse box 19 from VAT201.'],
      replace: true,
      replacementReason: 'Corrected return',
    });
    const newSource = replaced.vat201ActiveSourceId!;
    const override = corrected.vat201ManualOverrides[0]!;
    expect(resolvingOverride(replaced, oldSource, 'totalInputTaxBox19')).toEqual(override);
    expect(resolvingOverride(replaced, newSource, 'totalInputTaxBox19')).toBeNull();
    expect(vat201ReviewItems(replaced)[0]!.resolved).toBe(false);
    // For the active source the correction holds only while the box shows it.
    const changedLater = { ...corrected, vat201: { ...corrected.vat201, totalInputTaxBox19: 460 } };
    expect(resolvingOverride(corrected, oldSource, 'totalInputTaxBox19')).toEqual(override);
    expect(resolvingOverride(changedLater, oldSource, 'totalInputTaxBox19')).toBeNull();
  });
});

describe('testIncomeAgainstControl', () => {
  it.each([
    {
      name: 'income entered including VAT',
      over: { booksStandardRatedTurnover: 11500, booksOutputVat: 1500 },
      expected: {
        status: 'differs',
        expectedOutputVat: 1725,
        controlAccountOutputVat: 1500,
        difference: 225,
        standardRatedBase: 11500,
        looksVatInclusive: true,
        suggestedExclusiveBase: 10000,
        ordinaryExplanations: [
          'The income lines look like they were entered including VAT. Read that way they imply 1500.00, which is exactly your control account. Re-enter them excluding VAT.',
        ],
      },
    },
    {
      name: 'a plain difference',
      over: { booksStandardRatedTurnover: 9000, booksOtherIncome: 1000, booksOutputVat: 1400 },
      expected: { status: 'differs', expectedOutputVat: 1500, difference: 100, standardRatedBase: 10000, looksVatInclusive: false, suggestedExclusiveBase: null, ordinaryExplanations: [...ordinaryIncomeExplanations] },
    },
    {
      name: 'no control figure',
      over: { booksProceedsOnAssetsSold: 2000 },
      expected: { status: 'awaiting-control-account', standardRatedBase: 2000, expectedOutputVat: 300, difference: null, controlAccountOutputVat: null },
    },
    {
      name: 'no income lines',
      over: { booksZeroRatedTurnover: 5000, booksOutputVat: 10 },
      expected: { status: 'not-testable', standardRatedBase: null, expectedOutputVat: null, difference: null, controlAccountOutputVat: 10, ordinaryExplanations: [] },
    },
  ])('$name', ({ over, expected }) => {
    expect(testIncomeAgainstControl(books(over))).toMatchObject(expected);
  });

  it('agrees on the raw control figure, its adjustments not applied', () => {
    const result = testIncomeAgainstControl(books({ booksStandardRatedTurnover: 10000, booksOutputVat: 1500.004, adjustments: [adjustment({ amount: 100 })] }));
    expect(result).toMatchObject({ status: 'agrees', expectedOutputVat: 1500, controlAccountOutputVat: 1500.004, looksVatInclusive: false, ordinaryExplanations: [] });
    // -0.004 rounds to a negative zero: + 0 reads it as zero.
    expect(result.difference! + 0).toBe(0);
  });

  it('gives the three ordinary explanations in order', () => {
    expect(ordinaryIncomeExplanations).toEqual([
      'An asset was sold and posted at the profit on disposal rather than the full proceeds. VAT is due on the proceeds.',
      'The client accounts on the payments basis, so income and the VAT on it fall in different periods.',
      'Invoicing near the period end sits on the other side of the cut-off.',
    ]);
  });
});

describe('summariseYear', () => {
  const reconciled = imported();
  const noBox20 = imported({ vatPayableRefundableBox20: null }, revenueBooks(), [], [], '202504');
  const review = imported({ vatNumber: '4000000000' }, revenueBooks(), [], [], '202505');

  it.each([
    { name: 'every period reconciled', periods: [reconciled, imported({}, revenueBooks(), [], [], '202504')], vat201: 2100, books: 2100, net: 0, unexplained: 0, incomplete: 0, status: 'Complete' },
    { name: 'one period without Box 20', periods: [reconciled, noBox20], vat201: null, books: 2100, net: null, unexplained: null, incomplete: 1, status: 'Incomplete' },
    { name: 'one without Box 20, one for review', periods: [reconciled, noBox20, review], vat201: null, books: 3150, net: null, unexplained: null, incomplete: 1, status: 'Review required' },
    { name: 'no periods', periods: [], vat201: null, books: null, net: null, unexplained: 0, incomplete: 0, status: 'Complete' },
  ])('$name', ({ periods, vat201, books: booksTotal, net, unexplained, incomplete, status }) => {
    const s = summariseYear(periods, clientVat);
    expect(s).toMatchObject({ totalVat201Net: vat201, totalBooksNet: booksTotal, netDifference: net, unexplainedDifference: unexplained, incompletePeriods: incomplete, yearStatus: status });
    expect(s.periodsWithBooks).toBe(periods.length);
    expect(s.reviewWarnings).toEqual(periods.flatMap((p) => reconcilePeriod(p, clientVat).reviewWarnings));
  });
});

describe('books and items', () => {
  it.each([
    { name: 'clean', over: {}, messages: [] },
    { name: 'a non-finite control figure', over: { booksInputVat: Number.POSITIVE_INFINITY }, messages: ['Input VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.'] },
    {
      name: 'each adjustment fault once, in order',
      over: {
        booksOutputVat: -1,
        booksInputVat: -1,
        adjustments: [adjustment({ component: 'output', classification: 'input_reversal', reason: '' }), adjustment({ amount: Number.NaN })],
      },
      messages: [
        'Output VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.',
        'Input VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.',
        'Every books VAT adjustment must have a non-zero numeric amount.',
        'Every books VAT adjustment or reversal requires a reason.',
        'The books adjustment classification must match its VAT component.',
      ],
    },
  ])('validateBooks: $name', ({ over, messages }) => {
    expect(validateBooks(books(over))).toEqual(messages);
  });

  it.each([
    { over: { booksStandardRatedTurnover: 1000.005, booksOtherIncome: 0.01 }, derived: { outputBase: 1000.02, outputVat: 150, inputBase: null, inputVat: null, inputAwaitingVatablePurchases: false } },
    { over: { booksCapitalAssetsPurchased: 1000 }, derived: { outputBase: null, outputVat: null, inputBase: null, inputVat: null, inputAwaitingVatablePurchases: true } },
    { over: { booksOtherExpenses: 10, booksVatablePurchases: 333.33 }, derived: { inputBase: 333.33, inputVat: 50, inputAwaitingVatablePurchases: false } },
    { over: { booksZeroRatedTurnover: 5000, booksExemptIncome: 100 }, derived: { outputBase: null, outputVat: null } },
  ])('deriveBooksVat %#', ({ over, derived }) => {
    expect(deriveBooksVat(books(over))).toMatchObject(derived);
  });

  it.each([
    { over: { description: 'Cut-off', amount: -5 }, problems: [] },
    {
      over: { description: ' ', amount: 0, actionBy: '' },
      problems: ['Every reconciling item needs a clear description.', 'Every reconciling item needs a non-zero signed amount.', 'Every reconciling item needs a preparer or action owner.'],
    },
    { over: { description: 'x', amount: Number.POSITIVE_INFINITY }, problems: ['Every reconciling item needs a non-zero signed amount.'] },
  ])('reconcilingItemProblems %#', ({ over, problems }) => {
    expect(reconcilingItemProblems(newReconcilingItem(code, over))).toEqual(problems);
  });

  it('makes new records with their defaults', () => {
    const i = newReconcilingItem(code);
    expect(i).toMatchObject({ periodCode: code, area: 'other', description: '', amount: 0, type: 'other', resolved: false, resolvedAt: null, notes: '', sourceReference: '', actionBy: 'Local user' });
    expect(Date.parse(i.createdAt)).not.toBeNaN();
    expect(newReconcilingItem(code).id).not.toBe(i.id);
    expect(newReconcilingItem(code, { area: 'input', amount: 5 })).toMatchObject({ area: 'input', amount: 5 });
    expect(newBooksAdjustment({ component: 'input' })).toMatchObject({ component: 'input', classification: 'other_adjustment', amount: 0, reason: '' });
  });
});
