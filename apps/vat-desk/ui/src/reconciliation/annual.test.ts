import { describe, expect, it } from 'vitest';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import { recordVat201Source } from '../period_import/periodImport';
import {
  createClient,
  createPeriod,
  emptyAnnualReconciliation,
  type AnnualReconciliation,
  type AnnualReconcilingItem,
  type VatClient,
  type VatPeriod,
} from '../document/document';
import type { PeriodType } from '../periods/periods';
import {
  annualInputProblems,
  annualItemProblems,
  annualRecordOf,
  biMonthlyPeriodCodes,
  compareAnnual,
  completeReason,
  computeAnnualScope,
  computeAnnualTotals,
  confirmedNilBoxes,
  countMaterialComparisons,
  defaultAnnualReconciliation,
  evaluateAnnualReconciliation,
  financialYearPeriodCodes,
  findBlankBoxBlockers,
  groupAnnualReconcilingItems,
  makeBlankBoxConfirmations,
  newAnnualReconcilingItem,
  normaliseAnnualReconciliation,
  reopenAnnualPreparation,
  reopenClientAnnualPreparation,
  suggestClearingAmount,
  summariseBlankBoxBlockers,
  validateBlankBoxConfirmation,
} from './annual';

const clientVat = '4123456789';
const stamp = '2025-03-31T10:00:00.000Z';

/** One month's clean return: sales 1,000.00 excluding VAT, output 150.00, input 60.00. */
const cleanReturn = (): Partial<Vat201Values> => ({
  standardRateSuppliesBox1: 1150,
  standardRateCapitalBox1A: 0,
  zeroRateExcludingExportsBox2: 0,
  zeroRateExportsBox2A: 0,
  exemptAndNonSuppliesBox3: 0,
  standardRateOutputTaxBox4: 150,
  standardRateCapitalOutputTaxBox4A: 0,
  totalOutputTaxBox13: 150,
  capitalGoodsInputBox14: 0,
  capitalGoodsImportedBox14A: 0,
  otherGoodsInputBox15: 60,
  otherGoodsImportedBox15A: 0,
  inputChangeInUseBox16: 0,
  badDebtsBox17: 0,
  otherInputAdjustmentsBox18: 0,
  totalInputTaxBox19: 60,
  vatPayableRefundableBox20: 90,
  dieselRefundAmountBox25: 0,
  totalPayableRefundableBox38: 90,
});

function importedPeriod(code: string, values: Partial<Vat201Values> = cleanReturn(), warnings: string[] = [], type: PeriodType = 'monthly'): VatPeriod {
  return recordVat201Source(createPeriod(code, type), { ...emptyVat201Values(), vatNumber: clientVat, taxPeriod: code, ...values }, {
    sourceFileName: `${code}.pdf`,
    warnings,
    importedAt: stamp,
  });
}

const record = (over: Partial<AnnualReconciliation> = {}): AnnualReconciliation => ({ ...emptyAnnualReconciliation(stamp), ...over });

function client(periods: VatPeriod[], over: Partial<VatClient> = {}): VatClient {
  return createClient({ vatNumber: clientVat, financialYear: 2025, financialYearEndMonth: 2, periodType: 'monthly', periods, updatedAt: stamp, ...over });
}

const year2025 = financialYearPeriodCodes(2025, 2);

/** Twelve clean months, the four annual figures that agree with them and a valid preparation mark. */
function completeClient(inputs: Partial<AnnualReconciliation['financialStatementInputs']> = {}, items: AnnualReconcilingItem[] = []): VatClient {
  return client(
    year2025.map((c) => importedPeriod(c)),
    {
      annualReconciliation: record({
        financialStatementInputs: {
          ...emptyAnnualReconciliation(null).financialStatementInputs,
          revenueOrSales: 12000,
          standardRatedSales: 12000,
          outputVatPerBooks: 1800,
          inputVatPerBooks: 720,
          ...inputs,
        },
        reconcilingItems: items,
        preparationComplete: true,
        preparedBy: 'T. Preparer',
        preparedAt: stamp,
      }),
    },
  );
}

const acceptedItem = (over: Partial<AnnualReconcilingItem>) =>
  newAnnualReconcilingItem({ description: 'Year-end accrual', reason: 'Cut-off', evidenceReference: 'JNL 44', resolved: true, resolvedAt: stamp, ...over });

describe('financial-year period codes', () => {
  it.each([
    { year: 2025, month: 2, first: '202403', last: '202502', bi: ['202404', '202406', '202408', '202410', '202412', '202502'] },
    { year: 2025, month: 12, first: '202501', last: '202512', bi: ['202502', '202504', '202506', '202508', '202510', '202512'] },
    { year: 2025, month: 1, first: '202402', last: '202501', bi: ['202403', '202405', '202407', '202409', '202411', '202501'] },
  ])('year $year ending in month $month', ({ year, month, first, last, bi }) => {
    const codes = financialYearPeriodCodes(year, month);
    expect(codes).toHaveLength(12);
    expect(codes[0]).toBe(first);
    expect(codes[11]).toBe(last);
    expect([...codes].sort()).toEqual(codes);
    expect(biMonthlyPeriodCodes(year, month)).toEqual(bi);
  });
});

describe('computeAnnualScope', () => {
  it('lists duplicates, excluded and missing periods; duplicates add nothing and are not missing', () => {
    const periods = [
      importedPeriod('202403', { ...cleanReturn(), totalOutputTaxBox13: 999 }),
      createPeriod('202403', 'monthly'),
      importedPeriod('202404'),
      importedPeriod('202503'),
      createPeriod('202301', 'monthly'),
    ];
    const c = client(periods);
    const { coverage, effectivePeriods, periodRows } = computeAnnualScope(c);
    expect(coverage.duplicatePeriodCodes).toEqual(['202403']);
    expect(coverage.excludedPeriodCodes).toEqual(['202301', '202503']);
    expect(coverage.importedPeriodCodes).toEqual(['202403', '202404']);
    expect(coverage.missingPeriodCodes).toEqual(year2025.filter((x) => x !== '202403' && x !== '202404'));
    expect(coverage.expectedPeriods).toBe(12);
    expect(effectivePeriods.map((p) => p.periodCode)).toEqual(['202404']);
    expect(periodRows.map((r) => r.period.periodCode)).toEqual(['202404']);
    expect(computeAnnualTotals(c).outputVat.value).toBe(150);
    const evaluation = evaluateAnnualReconciliation(c);
    expect(evaluation.status).toBe('Review required');
    expect(evaluation.statusReasons[0]).toBe('Duplicate period records require review: 202403.');
  });

  it('keeps a bi-monthly off-cycle month as unexpected and adds its values', () => {
    const c = client([importedPeriod('202404', cleanReturn(), [], 'bi-monthly'), importedPeriod('202405', cleanReturn(), [], 'bi-monthly')], { periodType: 'bi-monthly' });
    const evaluation = evaluateAnnualReconciliation(c);
    expect(evaluation.coverage.expectedPeriodCodes).toEqual(biMonthlyPeriodCodes(2025, 2));
    expect(evaluation.coverage.unexpectedPeriodCodes).toEqual(['202405']);
    expect(evaluation.coverage.missingPeriodCodes).toEqual(['202406', '202408', '202410', '202412', '202502']);
    expect(evaluation.totals.outputVat.value).toBe(300);
    expect(evaluation.status).toBe('Review required');
    expect(evaluation.statusReasons[0]).toBe(
      'In-year period codes outside the configured bi-monthly cycle require review: 202405. They remain included so active VAT201 values are not silently omitted.',
    );
  });

  it.each([
    { name: 'not confirmed', confirmed: false, note: '', step: true },
    { name: 'confirmed without a note', confirmed: true, note: '  ', step: true },
    { name: 'confirmed with a note', confirmed: true, note: 'Registered from June; two returns only.', step: false },
  ])('a custom scope needs confirming with a note: $name', ({ confirmed, note, step }) => {
    const base = completeClient();
    const custom = { ...base, periodType: 'custom' as const, periods: base.periods.slice(0, 2), annualReconciliation: { ...base.annualReconciliation, periodScopeConfirmed: confirmed, periodScopeNote: note } };
    const inputs = { ...base.annualReconciliation.financialStatementInputs, revenueOrSales: 2000, standardRatedSales: 2000, outputVatPerBooks: 300, inputVatPerBooks: 120 };
    custom.annualReconciliation.financialStatementInputs = inputs;
    const evaluation = evaluateAnnualReconciliation(custom);
    expect(evaluation.coverage).toMatchObject({ customScope: true, expectedPeriodCodes: ['202403', '202404'], missingPeriodCodes: [], unexpectedPeriodCodes: [] });
    expect(evaluation.status).toBe(step ? 'In progress' : 'Complete');
    expect(evaluation.statusReasons).toEqual(step ? ['Confirm the custom period scope and explain it before completion.'] : [completeReason]);
  });

  it('names each period with open items and their boxes', () => {
    const warned = importedPeriod('202503', { ...cleanReturn(), vatNumber: '4000000000' }, [
      'Could not parse box 19 from VAT201.',
      'The VAT number on this VAT201 (4000000000) does not match the active client (4123456789).',
      'Could not parse box 19 from VAT201.',
    ]);
    const unexplained = importedPeriod('202504');
    const withBooks = { ...unexplained, books: { ...unexplained.books, booksOutputVat: 100, booksInputVat: 60 } };
    const startedOnly = { ...createPeriod('202505', 'monthly'), books: { ...unexplained.books, booksOutputVat: 100, booksInputVat: 60 } };
    const evaluation = evaluateAnnualReconciliation(client([warned, withBooks, startedOnly], { financialYear: 2026 }));
    expect(evaluation.coverage.periodsWithReviewItems).toEqual(['202503', '202504']);
    expect(evaluation.coverage.periodsWithReviewItemDetails).toEqual(['202503 (Box 19, source warning)', '202504']);
    expect(evaluation.coverage.startedIncompletePeriodCodes).toEqual(['202505']);
    expect(evaluation.statusReasons).toContain(
      'Monthly source warnings remain in 202503 (Box 19, source warning); 202504. Open the monthly working paper, then correct each value or accept the warning. An accepted warning releases the annual paper.',
    );
    expect(evaluation.remainingSteps).toContain('Finish the monthly books work already started for 202505.');
  });
});

describe('annual totals and blank boxes', () => {
  const capitalBlank = (): VatPeriod =>
    importedPeriod('202404', { ...cleanReturn(), standardRateSuppliesBox1: 11500, standardRateOutputTaxBox4: 1500, standardRateCapitalBox1A: null, standardRateCapitalOutputTaxBox4A: null, totalOutputTaxBox13: 1500 });

  it('reads 1A and 4A as zero only where the formula says so, and lists them as blockers', () => {
    const c = client([capitalBlank()]);
    const totals = computeAnnualTotals(c);
    expect(totals.standardRateCapitalInclusive).toMatchObject({ value: null, source: 'direct', boxCodes: ['1A'], missingValuePeriodCodes: ['202404'] });
    expect(totals.standardRateCapitalExclusive).toMatchObject({ value: null, boxCodes: ['1A', '4A'], missingValuePeriodCodes: ['202404'] });
    expect(totals.standardRateInclusiveTotal).toMatchObject({ value: 11500, source: 'calculated', confirmedNilPeriodCodes: [] });
    expect(totals.standardRateExclusiveTotal).toMatchObject({ value: 10000, boxCodes: ['1', '4', '1A', '4A'], confirmedNilPeriodCodes: [] });
    expect(totals.declaredSalesAndNonSuppliesBasis).toMatchObject({ value: 10000, confirmedNilPeriodCodes: [] });
    expect(findBlankBoxBlockers(c, totals)).toEqual([{ periodCode: '202404', boxCodes: ['1A', '4A'] }]);
    expect(summariseBlankBoxBlockers(c, totals)).toMatchObject({ unavailableTotals: 2, blocksRevenueComparison: false });
  });

  it('confirmed blanks calculate totals 2 and 5 and list the period there only', () => {
    const bare = client([capitalBlank()]);
    const blockers = findBlankBoxBlockers(bare, computeAnnualTotals(bare));
    const confirmations = makeBlankBoxConfirmations(blockers, '  A. Reviewer ', ' Filed VAT201 page 2 ', stamp);
    expect(confirmations).toEqual([
      { id: `blank-box-202404-${stamp}`, periodCode: '202404', boxCodes: ['1A', '4A'], evidenceReference: 'Filed VAT201 page 2', confirmedBy: 'A. Reviewer', confirmedAt: stamp },
    ]);
    const c = client([capitalBlank()], { annualReconciliation: record({ blankBoxConfirmations: confirmations }) });
    const totals = computeAnnualTotals(c);
    expect(totals.standardRateCapitalInclusive).toMatchObject({ value: 0, confirmedNilPeriodCodes: ['202404'], missingValuePeriodCodes: [] });
    expect(totals.standardRateCapitalExclusive).toMatchObject({ value: 0, confirmedNilPeriodCodes: ['202404'] });
    for (const key of ['standardRateInclusiveTotal', 'standardRateExclusiveTotal', 'declaredSalesAndNonSuppliesBasis'] as const) {
      expect(totals[key].confirmedNilPeriodCodes).toEqual([]);
    }
    expect(findBlankBoxBlockers(c, totals)).toEqual([]);
    expect(summariseBlankBoxBlockers(c, totals).unavailableTotals).toBe(0);
  });

  it('never confirms the return totals: a blank Box 13 stays blank', () => {
    const blank13 = importedPeriod('202404', { ...cleanReturn(), totalOutputTaxBox13: null });
    const c = client([blank13], {
      annualReconciliation: record({
        blankBoxConfirmations: [{ id: 'x', periodCode: '202404', boxCodes: ['13', '19', '20', '38', '25', '1a'], evidenceReference: 'e', confirmedBy: 'me', confirmedAt: stamp }],
      }),
    });
    expect([...confirmedNilBoxes(c).get('202404')!]).toEqual(['25', '1A']);
    const evaluation = evaluateAnnualReconciliation(c);
    expect(evaluation.totals.outputVat).toMatchObject({ value: null, missingValuePeriodCodes: ['202404'] });
    expect(findBlankBoxBlockers(c, evaluation.totals)).toEqual([]);
    expect(evaluation.status).toBe('Review required');
    expect(evaluation.statusReasons).toContain('annual output VAT (Box 13) is unavailable because an imported return is missing its direct source value.');
  });

  it('checks who confirmed and what was inspected', () => {
    expect(validateBlankBoxConfirmation(' ', '')).toEqual(['Enter who is confirming the blank boxes.', 'Enter what was inspected to confirm the boxes are blank.']);
    expect(validateBlankBoxConfirmation('Me', 'The return')).toEqual([]);
  });
});

describe('evaluateAnnualReconciliation', () => {
  it('a complete paper', () => {
    const evaluation = evaluateAnnualReconciliation(completeClient());
    expect(evaluation).toMatchObject({ status: 'Complete', statusReasons: [completeReason], remainingSteps: [], unresolvedAnnualItems: 0 });
    expect(evaluation.totals).toMatchObject({
      declaredSalesAndNonSuppliesBasis: { value: 12000 },
      outputVat: { value: 1800 },
      totalInputVat: { value: 720 },
      payableRefundableBeforeDiesel: { value: 1080 },
    });
    expect(countMaterialComparisons(evaluation)).toBe(0);
  });

  it('with no import: every total blank and the import step first', () => {
    const evaluation = evaluateAnnualReconciliation(client(year2025.map((c) => createPeriod(c, 'monthly'))));
    expect(evaluation.status).toBe('In progress');
    expect(evaluation.remainingSteps[0]).toBe('Import at least one VAT201 for this financial year.');
    expect(Object.values(evaluation.totals).every((t) => t.value === null)).toBe(true);
    expect(evaluation.statusReasons).toEqual([
      'Import at least one VAT201 for this financial year.',
      `Import the missing periods (${year2025.join(', ')}) or confirm the partial-year scope with a note.`,
      'Enter financial-statement revenue or sales.',
      'Enter standard-rated sales per financial statements.',
      'Enter output VAT per books for the year.',
      'Enter input VAT per books for the year.',
      'Complete the overall revenue or sales comparison using the declared VAT201 sales and non-supplies basis.',
      'Complete the standard-rated sales comparison using Boxes 1 and 1A less Boxes 4 and 4A and the financial-statement comparator.',
      'Complete the annual output VAT comparison.',
      'Complete the annual input VAT comparison.',
      'Mark the annual working paper as prepared.',
    ]);
  });

  it('a new item asks for review at once', () => {
    const fresh = newAnnualReconcilingItem();
    const evaluation = evaluateAnnualReconciliation(completeClient({}, [fresh]));
    expect(evaluation.status).toBe('Review required');
    expect(evaluation.statusReasons).toEqual([
      `Annual reconciling item ${fresh.id} needs a non-zero signed amount.`,
      `Annual reconciling item ${fresh.id} needs a description.`,
      `Annual reconciling item ${fresh.id} needs a reason.`,
      '1 annual reconciling item(s) still require acceptance.',
    ]);
    expect(evaluation.unresolvedAnnualItems).toBe(1);
  });

  it.each([
    { output: 1799.99, unexplained: 0.01, reason: 'The output VAT comparison has an unexplained balance of 0.01.' },
    { output: 1800.01, unexplained: -0.01, reason: 'The output VAT comparison has an unexplained balance of -0.01.' },
    { output: 1800.004, unexplained: 0, reason: null },
    { output: 1799.996, unexplained: 0, reason: null },
  ])('output VAT per books $output', ({ output, unexplained, reason }) => {
    const evaluation = evaluateAnnualReconciliation(completeClient({ outputVatPerBooks: output }));
    // + 0 reads a rounded negative zero as zero.
    expect(evaluation.outputVatComparison.unexplained! + 0).toBe(unexplained);
    expect(evaluation.status).toBe(reason === null ? 'Complete' : 'Review required');
    expect(evaluation.statusReasons).toEqual(reason === null ? [completeReason] : [reason]);
    expect(countMaterialComparisons(evaluation)).toBe(reason === null ? 0 : 1);
  });

  it('an input of 0 is present, not blank', () => {
    const evaluation = evaluateAnnualReconciliation(completeClient({ inputVatPerBooks: 0 }));
    expect(evaluation.inputVatComparison).toEqual({ vat201Amount: 720, financialStatementAmount: 0, reconcilingItemsTotal: 0, unexplained: 720 });
    expect(evaluation.remainingSteps).not.toContain('Enter input VAT per books for the year.');
    expect(evaluation.statusReasons).toEqual(['The input VAT comparison has an unexplained balance of 720.00.']);
  });

  it('suggests the amount that clears the comparison', () => {
    const open = acceptedItem({ component: 'output_vat', amount: 100 });
    const evaluation = evaluateAnnualReconciliation(completeClient({ outputVatPerBooks: 1680 }, [open]));
    expect(evaluation.outputVatComparison).toEqual({ vat201Amount: 1800, financialStatementAmount: 1680, reconcilingItemsTotal: 100, unexplained: 20 });
    expect(suggestClearingAmount(open, evaluation)).toBe(120);
    expect(suggestClearingAmount({ ...open, component: 'other' }, evaluation)).toBeNull();
    expect(suggestClearingAmount({ ...open, component: 'input_vat' }, evaluation)).toBeNull();
    const taken = evaluateAnnualReconciliation(completeClient({ outputVatPerBooks: 1680 }, [{ ...open, amount: 120 }]));
    expect(taken.outputVatComparison.unexplained).toBe(0);
    expect(taken.status).toBe('Complete');
  });

  it.each([
    { name: 'prepared without a name', over: { preparedBy: ' ' }, steps: ['Enter the preparer name before the annual working paper can be complete.'] },
    { name: 'prepared with a bad time', over: { preparedAt: 'yesterday' }, steps: ['Record a valid preparation timestamp before the annual working paper can be complete.'] },
    { name: 'prepared with no time', over: { preparedAt: null }, steps: ['Record a valid preparation timestamp before the annual working paper can be complete.'] },
    { name: 'not prepared', over: { preparationComplete: false }, steps: ['Mark the annual working paper as prepared.'] },
  ])('preparation: $name', ({ over, steps }) => {
    const c = completeClient();
    const evaluation = evaluateAnnualReconciliation({ ...c, annualReconciliation: { ...c.annualReconciliation, ...over } });
    expect(evaluation).toMatchObject({ status: 'In progress', statusReasons: steps, remainingSteps: steps });
  });

  it('reports the annual inputs that cannot stand', () => {
    const inputs = { ...emptyAnnualReconciliation(null).financialStatementInputs, revenueOrSales: Number.NaN, outputVatPerBooks: -1, inputVatPerBooks: -0.01 };
    expect(annualInputProblems(record({ financialStatementInputs: inputs }))).toEqual([
      'revenueOrSales must be a finite number or blank.',
      'Annual output VAT per books cannot be negative. Record a signed annual reconciling item with a reason instead.',
      'Annual input VAT per books cannot be negative. Record a signed annual reconciling item with a reason instead.',
    ]);
    expect(annualItemProblems(acceptedItem({ amount: 5, evidenceReference: ' ', actionBy: '' }))).toEqual([
      'needs a preparer or action owner',
      'needs an evidence reference before acceptance',
    ]);
  });

  it('groups items by component, totals them, and compares with items accepted or not', () => {
    const items = [
      acceptedItem({ component: 'sales', amount: 10.005 }),
      newAnnualReconcilingItem({ component: 'output_vat', amount: 1.5 }),
      acceptedItem({ component: 'input_vat', amount: -4 }),
      acceptedItem({ component: 'other', amount: 99 }),
    ];
    expect(groupAnnualReconcilingItems(items).map((g) => [g.key, g.label, g.items.length, g.total])).toEqual([
      ['income', 'Income', 2, 11.51],
      ['expense', 'Expense / purchases', 1, -4],
      ['other', 'Other', 1, 99],
    ]);
    expect(compareAnnual(100, 90, 5)).toEqual({ vat201Amount: 100, financialStatementAmount: 90, reconcilingItemsTotal: 5, unexplained: 5 });
    expect(compareAnnual(null, 90, 5).unexplained).toBeNull();
    expect(compareAnnual(100, null, 100).unexplained).toBeNull();
  });
});

describe('the stored annual record', () => {
  it('makes new items and records with their defaults', () => {
    const i = newAnnualReconcilingItem({ component: 'input_vat' });
    expect(i).toMatchObject({ category: 'other', component: 'input_vat', side: 'both', description: '', amount: 0, resolved: false, resolvedAt: null, actionBy: 'Local user' });
    expect(i.createdAt).toBe(i.updatedAt);
    expect(newAnnualReconcilingItem().component).toBe('other');
    expect(defaultAnnualReconciliation('')).toEqual(emptyAnnualReconciliation(null));
    const withoutRecord = { ...client([]), annualReconciliation: undefined as unknown as AnnualReconciliation };
    expect(annualRecordOf(withoutRecord)).toEqual(emptyAnnualReconciliation(stamp));
  });

  it.each([
    { name: 'an input that is not a number', stored: { financialStatementInputs: { revenueOrSales: '12000', exemptIncome: 5, extra: 1 } }, check: (r: AnnualReconciliation) => [r.financialStatementInputs.revenueOrSales, r.financialStatementInputs.exemptIncome, 'extra' in r.financialStatementInputs] , expected: [null, 5, false] },
    {
      name: 'an item with a blank id, unknown lists and a resolved flag without a time',
      stored: { reconcilingItems: ['x', { id: ' ', category: 'odd', component: 'odd', side: 'odd', amount: 'ten', resolved: true, updatedAt: 'u' }] },
      check: (r: AnnualReconciliation) => [r.reconcilingItems.length, r.reconcilingItems[0]!.id, r.reconcilingItems[0]!.category, r.reconcilingItems[0]!.component, r.reconcilingItems[0]!.side, r.reconcilingItems[0]!.amount, r.reconcilingItems[0]!.resolvedAt, r.reconcilingItems[0]!.createdAt],
      expected: [1, `annual-normalized-1-${stamp}`, 'other', 'other', 'both', 0, 'u', stamp],
    },
    {
      name: 'confirmations without boxes or period, blank codes and names',
      stored: { blankBoxConfirmations: [{ periodCode: '', boxCodes: ['1'] }, { periodCode: '202404' }, { periodCode: '202404', boxCodes: [' '] }, { periodCode: '202404', boxCodes: ['', '1A', 7], confirmedBy: ' ' }] },
      check: (r: AnnualReconciliation) => r.blankBoxConfirmations.map((c) => [c.id, c.boxCodes, c.confirmedBy, c.confirmedAt]),
      expected: [[`blank-box-normalized-3-${stamp}`, ['1A'], 'Local user', stamp]],
    },
    {
      name: 'flags only when stored as true',
      stored: { periodScopeConfirmed: 'yes', preparationComplete: 1, preparedAt: 5, notes: 3 },
      check: (r: AnnualReconciliation) => [r.periodScopeConfirmed, r.preparationComplete, r.preparedAt, r.notes, r.updatedAt],
      expected: [false, false, null, '', stamp],
    },
  ])('repairs on load: $name', ({ stored, check, expected }) => {
    expect(check(normaliseAnnualReconciliation({ annualReconciliation: stored, updatedAt: stamp }))).toEqual(expected);
  });

  it.each([
    { scopeChanged: false, scope: true },
    { scopeChanged: true, scope: false },
  ])('reopening with scope changed $scopeChanged', ({ scopeChanged, scope }) => {
    const prepared = record({ preparationComplete: true, preparedBy: 'T. Preparer', preparedAt: stamp, periodScopeConfirmed: true, periodScopeNote: 'Partial year' });
    const later = '2025-04-01T00:00:00.000Z';
    expect(reopenAnnualPreparation(prepared, scopeChanged, later)).toEqual({
      ...prepared,
      preparationComplete: false,
      preparedAt: null,
      periodScopeConfirmed: scope,
      updatedAt: later,
    });
    const c = reopenClientAnnualPreparation(client([], { annualReconciliation: prepared }), scopeChanged, later);
    expect(c.annualReconciliation).toMatchObject({ preparationComplete: false, preparedBy: 'T. Preparer', periodScopeConfirmed: scope, periodScopeNote: 'Partial year' });
  });
});
