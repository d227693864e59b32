import { describe, expect, it } from 'vitest';
import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, PreparerItem, TaxWorkbookDocument } from '../document/document';
import { compileCurrentTax } from '../computation/compile';
import { compileTaxReconciliation, enZaAmount, reconciliationAgrees, temporaryConsistencyMessage } from './reconciliation';

const line = (description: string, amount: number): AdjustmentLine => ({ ...defaultRow(description, 'Permanent differences', ''), amount });

function documentOf(fields: Partial<TaxWorkbookDocument['currentTax']>, preparerItems: PreparerItem[] = []): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return { ...d, taxRate: 27, currentTax: { ...d.currentTax, permanentDifferences: [], temporaryDifferences: [], ...fields }, reconciliation: { preparerItems } };
}

const nonZero = (items: { label: string; amount: number }[]) => items.filter((i) => Math.abs(i.amount) > 0.005).map((i) => [i.label, i.amount]);

describe('the tax rate reconciliation', () => {
  it('profit 1,000,000 with tax 270,000 ties at 27%', () => {
    const out = compileTaxReconciliation(documentOf({ accountingProfit: 1000000 }));
    expect([out.expectedTax, out.actualTaxExpense, out.reconDifference, out.effectiveTaxRate.toFixed(2)]).toEqual([270000, 270000, 0, '27.00']);
    expect(out.reconItems.map((i) => i.label)).toEqual(['Donations', 'ETI received', 'Learnership agreements', 'Opening Balance Correction', 'PY Donation opening balance correction', 'Tax rate change']);
    expect(nonZero(out.reconItems)).toEqual([]);
  });

  it.each([
    ['one line', [line('Fines and penalties', 10000)], 2700],
    ['two lines make one item', [line('Fines and penalties', 10000), line('Fines and penalties', 5000)], 4050],
  ])('"Fines and penalties": %s', (_name, permanentDifferences, amount) => {
    const out = compileTaxReconciliation(documentOf({ accountingProfit: 1000000, permanentDifferences }));
    expect(nonZero(out.reconItems)).toEqual([['Fines and penalties', amount]]);
    expect(Math.abs(out.reconDifference)).toBeLessThan(1e-6);
  });

  it.each([
    [0.5, true],
    [-0.5, true],
    [0.51, false],
  ])('a difference of %d agrees: %s', (difference, agrees) => expect(reconciliationAgrees(difference)).toBe(agrees));

  it('ignores a preparer item without a label; one equal to the open difference carries the statement', () => {
    const items: PreparerItem[] = [
      { id: 'p0', label: ' ', reason: 'Other', amount: 500 },
      { id: 'p1', label: 'Top-up', reason: 'Other', amount: 1234.5 },
    ];
    const doc = documentOf({ accountingProfit: 1000000 }, items);
    const ct = compileCurrentTax(doc);
    const out = compileTaxReconciliation(doc, { ...ct, currentYearTaxCharge: ct.currentYearTaxCharge + 1234.5 });
    const preparer = out.reconItems.filter((i) => i.preparerEntered);
    expect(preparer).toEqual([
      { id: 'p1', label: 'Top-up', amount: 1234.5, standard: false, preparerEntered: true, closesDifference: 1234.5 },
    ]);
    expect(Math.abs(out.reconDifference)).toBeLessThan(1e-6);
  });

  it('profit 0 gives a rate of 0', () => expect(compileTaxReconciliation(documentOf({ accountingProfit: 0 })).effectiveTaxRate).toBe(0));

  it('an undetermined assessed loss gives no assessed-loss items', () => {
    const doc = documentOf({ accountingProfit: 1000000 });
    const ct = compileCurrentTax(doc);
    const loss = { ...ct.assessedLossDeferredTax, utilisationEffect: -100, statusChangeEffect: 50, statusChangeLabel: '', priorYearAssessedLossAdjustment: 10 };
    const determined = compileTaxReconciliation(doc, { ...ct, assessedLossDeferredTax: { ...loss, undetermined: false } });
    expect(nonZero(determined.reconItems).map((i) => i[0])).toEqual([
      'Assessed loss utilised — no deferred tax asset previously recognised',
      'Deferred tax asset not recognised on assessed loss',
      'Adjustment to prior-year assessed loss',
    ]);
    const undetermined = compileTaxReconciliation(doc, { ...ct, assessedLossDeferredTax: { ...loss, undetermined: true } });
    expect(nonZero(undetermined.reconItems)).toEqual([]);
  });

  it('warns when the temporary differences carry no deferred tax', () => {
    const out = compileTaxReconciliation(documentOf({ accountingProfit: 1000000, temporaryDifferences: [{ ...defaultRow('Other timing', 'Temporary differences', ''), amount: 1000 }] }));
    expect(out.temporaryConsistencyWarning).toBe(temporaryConsistencyMessage);
    expect(compileTaxReconciliation(documentOf({ accountingProfit: 1000000 })).temporaryConsistencyWarning).toBe('');
  });

  it.each([
    [1234.5, '1\u00a0234,50'],
    [-1234567.891, '(1\u00a0234\u00a0567,89)'],
    [0, '0,00'],
  ])('writes %d in the en-ZA form', (value, text) => expect(enZaAmount(value)).toBe(text));
});
