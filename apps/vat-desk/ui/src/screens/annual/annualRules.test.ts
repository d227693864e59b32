import { describe, expect, it } from 'vitest';
import { annualRecordOf, evaluateAnnualReconciliation, financialYearPeriodCodes, newAnnualReconcilingItem } from '../../reconciliation/annual';
import { withAnnualChanged } from '../../workspace/shellRules';
import { emptyVat201Values, type Vat201Values } from '../../vat201/boxes';
import { recordVat201Source } from '../../period_import/periodImport';
import { createClient, createPeriod, emptyAnnualReconciliation, type AnnualReconciliation, type VatClient, type VatPeriod } from '../../document/document';
import {
  addItem,
  annualMessages,
  annualSteps,
  annualSubtitle,
  blankBoxCountText,
  editItem,
  evidenceEdit,
  inputEdit,
  markPrepared,
  openMonthlyWarnings,
  openWarningsHeading,
  periodsTableOpen,
  periodTableRows,
  scopeBoxShown,
  setItemAccepted,
  strip,
  totalFormula,
  totalLabels,
  unavailableText,
  type AnnualAction,
} from './annualRules';

const clientVat = '4123456789';
const stamp = '2025-03-31T10:00:00.000Z';
const at = '2025-04-01T09:00:00.000Z';

/** Sales of 1,000.00 excluding VAT, output 150.00, input 60.00, every box read. */
const cleanReturn: Partial<Vat201Values> = {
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
};

const imported = (code: string, warnings: string[] = []): VatPeriod =>
  recordVat201Source(createPeriod(code, 'monthly'), { ...emptyVat201Values(), vatNumber: clientVat, taxPeriod: code, ...cleanReturn }, { sourceFileName: `${code}.pdf`, warnings, importedAt: stamp });
const year = financialYearPeriodCodes(2025, 2);
const client = (periods: VatPeriod[], over: Partial<VatClient> = {}): VatClient =>
  createClient({ clientName: 'Karoo Traders', vatNumber: clientVat, financialYear: 2025, financialYearEndMonth: 2, periodType: 'monthly', periods, updatedAt: stamp, ...over });

/** The client after the action, as the window applies it. */
function applied(c: VatClient, action: AnnualAction): VatClient {
  if (action.kind !== 'change') throw new Error(`not a change: ${action.kind === 'refused' ? action.message : 'none'}`);
  return withAnnualChanged(c, action.change, at);
}

describe('the four steps to a complete annual paper', () => {
  it('goes from missing periods to "Complete", each step in turn', () => {
    let c = client(year.slice(0, 11).map((code) => imported(code)));
    const steps = () => annualSteps(c, annualRecordOf(c), evaluateAnnualReconciliation(c)).map((s) => s.complete);
    expect(steps()).toEqual([false, false, false, false]);
    expect(strip(evaluateAnnualReconciliation(c)).coverage).toBe('11 of 12 imported · 1 missing');
    c = { ...c, periods: [...c.periods, imported(year[11]!)] };
    expect(steps()).toEqual([true, false, false, false]);
    for (const [field, value] of [['revenueOrSales', '12 000'], ['standardRatedSales', '12000'], ['outputVatPerBooks', '1800'], ['inputVatPerBooks', '700']] as const) {
      const action = inputEdit(annualRecordOf(c), field, field, value, at);
      expect(action.kind === 'change' && action.message).toBe(annualMessages.input);
      c = applied(c, action);
    }
    expect(steps()).toEqual([true, true, false, false]);
    expect(strip(evaluateAnnualReconciliation(c)).explain).toBe('1 comparison still to explain');
    // Box 19 of 720.00 against 700.00 per books: an input item of 20.00 explains it.
    const item = newAnnualReconcilingItem({ component: 'input_vat', amount: 20, description: 'Late claim', reason: 'Invoice dated March', evidenceReference: 'JNL 4', actionBy: 'Ann Bee' });
    c = applied(c, addItem(item, at));
    expect(strip(evaluateAnnualReconciliation(c)).explain).toBe('Nothing left to explain');
    expect(steps()).toEqual([true, true, false, false]);
    c = applied(c, setItemAccepted(item, true, at));
    expect(steps()).toEqual([true, true, true, false]);
    c = applied(c, evidenceEdit(annualRecordOf(c), 'preparedBy', 'Ann Bee', at));
    c = applied(c, markPrepared(annualRecordOf(c), true, at));
    expect(evaluateAnnualReconciliation(c).status).toBe('Complete');
    expect(steps()).toEqual([true, true, true, true]);
  });

  it('clears the preparation mark when the preparer name is typed after marking', () => {
    let c = client([imported(year[0]!)], { annualReconciliation: { ...emptyAnnualReconciliation(stamp), preparedBy: 'Ann' } });
    c = applied(c, markPrepared(annualRecordOf(c), true, at));
    expect(annualRecordOf(c)).toMatchObject({ preparationComplete: true, preparedAt: at });
    c = applied(c, evidenceEdit(annualRecordOf(c), 'preparedBy', 'Ann B', at));
    expect(annualRecordOf(c)).toMatchObject({ preparationComplete: false, preparedAt: null, preparedBy: 'Ann B' });
  });
});

describe('the annual controls', () => {
  const base = (over: Partial<AnnualReconciliation> = {}) => ({ ...emptyAnnualReconciliation(stamp), ...over });

  it.each<[string, AnnualAction, AnnualAction]>([
    ['an unreadable figure', inputEdit(base(), 'revenueOrSales', 'Financial-statement revenue or sales', '12x'), { kind: 'refused', message: 'Financial-statement revenue or sales is not a valid amount. Use a decimal point or decimal comma.' }],
    ['the stored figure again', inputEdit(base({ financialStatementInputs: { ...base().financialStatementInputs, revenueOrSales: 5 } }), 'revenueOrSales', 'x', '5.00'), { kind: 'none' }],
    ['a blank over a blank', inputEdit(base(), 'revenueOrSales', 'x', ''), { kind: 'none' }],
    ['a mark without a preparer', markPrepared(base({ preparedBy: '  ' }), true), { kind: 'refused', message: 'Enter the preparer name before marking the annual working paper as prepared.' }],
    [
      'acceptance of an incomplete item',
      setItemAccepted(newAnnualReconcilingItem({ amount: 5, description: 'x' }), true),
      { kind: 'refused', message: 'Complete this annual item before acceptance: needs a reason; needs an evidence reference before acceptance.' },
    ],
    ['the same notes', evidenceEdit(base({ notes: 'n' }), 'notes', 'n'), { kind: 'none' }],
  ])('%s', (_, action, outcome) => {
    expect(action).toEqual(outcome);
  });

  it.each([
    [addItem(newAnnualReconcilingItem()), 'Annual reconciling item added. Complete and accept its evidence before preparation.'],
    [editItem(newAnnualReconcilingItem(), { description: 'y' }), 'Annual reconciling item updated and reopened for acceptance.'],
    [setItemAccepted(newAnnualReconcilingItem(), false), 'Annual reconciling item reopened for review.'],
    [markPrepared(base(), false), 'Annual working paper reopened for preparation.'],
    [evidenceEdit(base(), 'periodScopeNote', 'Registered in September'), 'Annual working-paper evidence updated. Preparation was reopened for review.'],
  ])('shows its message: %j', (action, message) => {
    expect(action.kind === 'change' && action.message).toBe(message);
  });

  it('reopens an accepted item on an edit', () => {
    const item = { ...newAnnualReconcilingItem({ description: 'a' }), resolved: true, resolvedAt: stamp };
    const c = applied(client([], { annualReconciliation: base({ reconcilingItems: [item], preparationComplete: true, preparedAt: stamp }) }), editItem(item, { description: 'b' }, at));
    expect(annualRecordOf(c).reconcilingItems[0]).toMatchObject({ description: 'b', resolved: false, resolvedAt: null });
    expect(annualRecordOf(c)).toMatchObject({ preparationComplete: false, preparedAt: null });
  });
});

describe('the year on screen', () => {
  it('lists an excluded code with two records as duplicate stored records, each openable', () => {
    const c = client([...year.map((code) => imported(code)), imported('202312'), imported('202312')]);
    const rows = periodTableRows(c, evaluateAnnualReconciliation(c));
    const excluded = rows.find((r) => r.code === '202312')!;
    expect(excluded).toMatchObject({ scope: 'Excluded — outside selected year', state: 'Duplicate stored records' });
    expect(excluded.periodIds).toHaveLength(2);
    expect(rows.map((r) => r.code)).toEqual([...year, '202312']);
  });

  it('keeps the periods table closed in annual-only mode with periods missing', () => {
    const periods = [imported(year[0]!)];
    expect(periodsTableOpen(client(periods), evaluateAnnualReconciliation(client(periods)))).toBe(true);
    const annualOnly = client(periods, { workingMode: 'annual_only' });
    expect(periodsTableOpen(annualOnly, evaluateAnnualReconciliation(annualOnly))).toBe(false);
  });

  it('lists a warning of a period outside the year among the open monthly warnings', () => {
    const outside = imported('202312', ['Could not parse box 5 from VAT201.']);
    const c = client([...year.map((code) => imported(code)), outside]);
    const warnings = openMonthlyWarnings(c);
    expect(warnings.map((w) => [w.periodCode, w.line, w.accept])).toEqual([['202312', '202312 · Box 5', 'Accept Box 5 for 202312']]);
    expect(openWarningsHeading(1)).toBe('1 monthly warning is holding this paper open');
    expect(openWarningsHeading(2)).toBe('2 monthly warnings are holding this paper open');
  });

  it('shows no scope box with nothing missing, a monthly cycle and no legacy review, and keeps the stored note', () => {
    const c = client(year.map((code) => imported(code)), { annualReconciliation: { ...emptyAnnualReconciliation(stamp), periodScopeNote: 'Kept', periodScopeConfirmed: true } });
    expect(scopeBoxShown(c, evaluateAnnualReconciliation(c))).toBe(false);
    expect(annualRecordOf(c)).toMatchObject({ periodScopeNote: 'Kept', periodScopeConfirmed: true });
    const custom = client([imported(year[0]!)], { periodType: 'custom' });
    expect(scopeBoxShown(custom, evaluateAnnualReconciliation(custom))).toBe(true);
  });

  it.each([
    [[{ periodCode: '202503', boxCodes: ['1A'] }], '1 blank box across 1 return'],
    [[{ periodCode: '202503', boxCodes: ['1A', '2'] }, { periodCode: '202504', boxCodes: ['1A'] }], '3 blank boxes across 2 returns'],
  ])('counts the blank boxes %j', (blockers, text) => {
    expect(blankBoxCountText(blockers)).toBe(text);
  });

  it.each([
    [2, 'Karoo Traders · FY 2025 · year ended 28 February 2025 · VAT 4123456789'],
    [6, 'Karoo Traders · FY 2025 · year ended 30 June 2025 · VAT 4123456789'],
  ])('names the year ending in month %i', (month, text) => {
    expect(annualSubtitle(client([], { financialYearEndMonth: month }))).toBe(text);
  });
});

describe('the calculation detail', () => {
  it.each([
    ['declaredSalesAndNonSuppliesBasis', 'Box 1 − Box 4 + Box 1A − Box 4A + Box 2 + Box 2A + Box 3'],
    ['outputVat', 'Box 13'],
    ['inputAdjustments', 'Box 16 + Box 17 + Box 18'],
  ] as const)('writes the %s formula', (key, formula) => {
    expect(totalFormula(key)).toBe(formula);
  });

  it('labels every total in order and names the periods a blank total waits on', () => {
    const c = client([imported(year[0]!), recordVat201Source(createPeriod(year[1]!, 'monthly'), { ...emptyVat201Values(), ...cleanReturn, standardRateCapitalBox1A: null }, { sourceFileName: 'x.pdf', warnings: [], importedAt: stamp })]);
    const totals = evaluateAnnualReconciliation(c).totals;
    expect(totalLabels.map((t) => t.key)).toEqual(Object.keys(totals));
    expect(totals.standardRateCapitalInclusive.value).toBeNull();
    expect(unavailableText(totals.standardRateCapitalInclusive)).toBe(
      `Blank source value in ${year[1]}. No zero has been assumed — confirm above that those boxes are blank on the return and this will calculate.`,
    );
    expect(unavailableText(evaluateAnnualReconciliation(client([])).totals.outputVat)).toBe('No supported imported source values are available. No zero has been assumed.');
  });
});
