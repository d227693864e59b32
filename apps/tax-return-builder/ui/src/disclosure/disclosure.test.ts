import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileDeferredTax } from '../deferred/deferredTax';
import { buildTaxDisclosure } from './disclosure';
import { compileTaxReconciliation } from './reconciliation';

function documentOf(profit: number, schedule: ScheduleRow[] = [], fields: Partial<TaxWorkbookDocument> = {}): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return { ...d, taxRate: 27, ...fields, currentTax: { ...d.currentTax, accountingProfit: profit, permanentDifferences: [], temporaryDifferences: [] }, deferredTax: { ...d.deferredTax, schedule } };
}

const row = (id: string, fields: Partial<ScheduleRow> = {}): ScheduleRow => ({ id, description: 'Plant', inputMode: 'measured', itemKind: 'asset', closingCarryingAmount: 1000, closingTaxBase: 0, ...fields });

describe('the income tax note', () => {
  it.each([
    [0.504, true, 0.5],
    [0.506, false, 0.51],
  ])('a difference of %d agrees: %s', (difference, agrees, rounded) => {
    const doc = documentOf(1000000);
    const rec = compileTaxReconciliation(doc);
    const out = buildTaxDisclosure(doc, undefined, { ...rec, reconDifference: difference });
    expect([out.agreesToReconciliation, out.reconDifference]).toEqual([agrees, rounded]);
    expect(out.notes[0]!.paragraphs[2]).toBe(agrees ? 'The tax rate reconciliation agrees to total tax expense.' : 'Reconciliation difference of R0,51 requires review.');
  });

  it('writes the expense note with zero standard lines absent', () => {
    const note = buildTaxDisclosure(documentOf(1000000)).notes[0]!;
    expect(note.rows).toEqual([
      { label: 'Tax at statutory rate 27.00% on accounting profit of R1\u00a0000\u00a0000,00', amount: 270000 },
      { label: 'Total income tax expense / (income)', amount: 270000 },
    ]);
    expect(note.paragraphs.slice(0, 2)).toEqual([
      'Accounting profit before tax R1\u00a0000\u00a0000,00 at the statutory rate of 27.00% produces expected tax of R270\u00a0000,00.',
      'Current tax charge R270\u00a0000,00; deferred tax (P&L) R0,00; total tax expense / (income) R270\u00a0000,00.',
    ]);
  });

  it('a loss shows the profit in parentheses', () => {
    expect(buildTaxDisclosure(documentOf(-1234.5)).notes[0]!.paragraphs[0]).toBe(
      'Accounting profit before tax R(1\u00a0234,50) at the statutory rate of 27.00% produces expected tax of R(333,31).',
    );
  });

  it.each([
    ['all rows at the workbook rate', [row('a')], 'Deferred tax is measured at 27.00% using'],
    ['one row at 28%', [row('a'), row('b', { taxRate: 28 })], 'Deferred tax is measured primarily at 27.00% using'],
  ])('%s', (_name, schedule, start) => {
    const note = buildTaxDisclosure(documentOf(0, schedule)).notes[1]!;
    expect(note.paragraphs[0]!.startsWith(start)).toBe(true);
    expect(note.paragraphs.some((p) => p.startsWith('Opening deferred tax balances are measured at the prior-year rate'))).toBe(false);
  });

  it('names the prior-year rate and lists the flagged rows', () => {
    const doc = documentOf(0, [row('a'), row('b', { description: '', itemKind: undefined })], { priorYearTaxRate: 28 });
    const note = buildTaxDisclosure(doc, compileDeferredTax(doc)).notes[1]!;
    expect(note.paragraphs).toContain(
      'Opening deferred tax balances are measured at the prior-year rate of 28.00%; the effect of the change to 27.00% is recognised in profit or loss and presented as "Tax rate change" in the tax rate reconciliation.',
    );
    expect(note.paragraphs).toContain('Deferred tax row: needs item kind (asset or liability) before measurement can compute.');
    expect(note.rows.slice(3)).toEqual([
      { label: 'Closing deferred tax assets', amount: 0 },
      { label: 'Closing deferred tax liabilities', amount: 270 },
      { label: 'Plant (liability)', amount: 270 },
    ]);
  });

  it('gives the effective tax rate', () => {
    expect(buildTaxDisclosure(documentOf(1000000)).notes[2]).toEqual({
      title: 'Effective tax rate',
      paragraphs: ['Effective tax rate 27.00% (total tax expense / accounting profit).'],
      rows: [{ label: 'Effective tax rate (%)', amount: 27, unit: 'percent' }],
    });
  });
});
