import { describe, expect, it } from 'vitest';
import { catalogueItemsOf, pickCatalogueItem } from '../computation/catalogue';
import { createDefaultDocument } from '../document/defaults';
import type { AdjustmentLine, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import { currentTaxFigures } from './currentTax';
import { emptyTableText, linkClaims, linkPanelText, newDifferenceRow, suggestedToggleText, visibleRows, withTableRows, withTemporaryRows } from './differences';

const find = (rows: readonly AdjustmentLine[], description: string) => rows.find((r) => r.description === description)!;

function withAmount(document: TaxWorkbookDocument, description: string, amount: number): TaxWorkbookDocument {
  const rows = document.currentTax.temporaryDifferences.map((r) => (r.description === description ? { ...r, amount } : r));
  return withTemporaryRows(document, rows);
}

describe('a new workbook', () => {
  it('shows both tables empty with the suggested counts 3 and 20', () => {
    const d = createDefaultDocument();
    const cases: Array<[AdjustmentLine[], number]> = [
      [d.currentTax.permanentDifferences, 3],
      [d.currentTax.temporaryDifferences, 20],
    ];
    for (const [rows, count] of cases) {
      const shown = visibleRows(rows, false, '');
      expect(shown).toEqual([]);
      expect(emptyTableText(rows, shown.length, '')).toBe('No amounts entered yet. Use Add below, or show suggested items.');
      expect(suggestedToggleText(rows, false)).toBe(`Show suggested items (${count})`);
      expect(suggestedToggleText(rows, true)).toBe('Hide suggested items');
      expect(visibleRows(rows, true, '')).toHaveLength(count);
    }
  });

  it('a search shows suggested rows that match, and names a text without a hit', () => {
    const rows = createDefaultDocument().currentTax.temporaryDifferences;
    expect(visibleRows(rows, false, 'LEAVE PAY').map((r) => r.description)).toEqual(['Provision for leave pay - previous year', 'Provision for leave pay - current year']);
    const permanent = createDefaultDocument().currentTax.permanentDifferences;
    expect(visibleRows(permanent, false, 'x')).toEqual([]);
    expect(emptyTableText(permanent, 0, ' x ')).toBe('No items match “x”.');
    expect(emptyTableText([], 0, '')).toBe('No rows yet. Add a difference below.');
  });

  it('an added row is a custom manual row of its table, shown at once', () => {
    const row = newDifferenceRow('temporary');
    expect(row).toMatchObject({ description: '', amount: 0, group: 'Other', isCustom: true, calcOutputType: 'single_line', amountSign: 1, generatedIndex: 0, deferredLinkKey: '' });
    expect(newDifferenceRow('permanent').group).toBe('Permanent differences');
    expect(visibleRows([row], false, '')).toEqual([row]);
  });
});

describe('disposals and the capital gains worksheet', () => {
  const disposal = 'Accounting Profit/Loss on sale of assets';

  it('a negative disposal row writes the profit on disposal; a positive one the loss; the other cleared', () => {
    const profit = withAmount(createDefaultDocument(), disposal, -250000);
    expect(profit.currentTax.cgt).toMatchObject({ accountingProfitOnDisposal: 250000, accountingLossOnDisposal: 0 });
    const loss = withAmount(profit, disposal, 40000);
    expect(loss.currentTax.cgt).toMatchObject({ accountingProfitOnDisposal: 0, accountingLossOnDisposal: 40000 });
  });

  it('two disposal rows with amounts write nothing', () => {
    const d = createDefaultDocument();
    const second = { ...newDifferenceRow('temporary'), description: 'Profit or loss on sale of assets', optionLabel: 'Profit or loss on sale of assets', amount: -5000 };
    const rows = [...d.currentTax.temporaryDifferences.map((r) => (r.description === disposal ? { ...r, amount: -250000 } : r)), second];
    const after = withTemporaryRows(d, rows);
    expect(after.currentTax.cgt).toEqual(d.currentTax.cgt);
  });

  it('a row given a disposal item while nil takes the worksheet figure', () => {
    const d = createDefaultDocument();
    const seeded: TaxWorkbookDocument = { ...d, currentTax: { ...d.currentTax, cgt: { ...d.currentTax.cgt, accountingProfitOnDisposal: 75000 } } };
    const added = withTableRows(seeded, 'temporary', [...seeded.currentTax.temporaryDifferences.filter((r) => r.description !== disposal), newDifferenceRow('temporary')]);
    const row = added.currentTax.temporaryDifferences.at(-1)!;
    const item = catalogueItemsOf('temporary').find((i) => i.label === 'Profit or loss on sale of assets')!;
    const picked = pickCatalogueItem(added.currentTax.temporaryDifferences, row.id, item, 'temporary');
    expect(picked.kind).toBe('fields');
    const rows = added.currentTax.temporaryDifferences.map((r) => (r.id === row.id && picked.kind === 'fields' ? { ...r, ...picked.fields } : r));
    const after = withTemporaryRows(added, rows);
    expect(after.currentTax.temporaryDifferences.at(-1)!.amount).toBe(-75000);
    expect(after.currentTax.cgt).toMatchObject({ accountingProfitOnDisposal: 75000, accountingLossOnDisposal: 0 });
  });
});

describe('the leave-pay pair', () => {
  it('brings the automatic schedule row in the same update, and the figures follow', () => {
    let d = createDefaultDocument();
    d = { ...d, currentTax: { ...d.currentTax, accountingProfit: 1000000 } };
    d = withAmount(d, 'Provision for leave pay - previous year', -20000);
    d = withAmount(d, 'Provision for leave pay - current year', 30000);
    const pulled = d.deferredTax.schedule.filter((r) => r.autoPulled);
    expect(pulled).toHaveLength(1);
    expect(pulled[0]).toMatchObject({ deferredLinkKey: 'leave_pay', inputMode: 'measured' });
    const perm = d.currentTax.permanentDifferences;
    const fines = { ...newDifferenceRow('permanent'), description: 'Fines and penalties', optionLabel: 'Fines and penalties', amount: 10000 };
    d = withTableRows(d, 'permanent', [...perm, fines]);
    const output = compileOutput(d);
    const figures = currentTaxFigures(d, output.currentTax);
    expect(figures.permanentTotal).toBe(10000);
    expect(figures.temporaryTableTotal).toBe(10000);
    expect(figures.taxableIncomeBeforeLoss).toBe(1020000);
    expect(output.currentTax.currentTax).toBeCloseTo(275400, 6);
    expect(output.deferredTax.totals.plMovement).toBeCloseTo(-2700, 6);
    expect(output.reconciliation.actualTaxExpense).toBeCloseTo(272700, 6);
    expect(Math.abs(output.reconciliation.reconDifference)).toBeLessThan(0.5);
    expect(find(d.currentTax.temporaryDifferences, 'Provision for leave pay - current year').amount).toBe(30000);
  });
});

describe('the link control', () => {
  it('marks each row of a linked group of two or more with the schedule row it feeds, first claim wins', () => {
    let d = createDefaultDocument();
    d = withAmount(d, 'Provision for leave pay - previous year', -20000);
    d = withAmount(d, 'Provision for leave pay - current year', 30000);
    const schedule = [...d.deferredTax.schedule, { id: 'later', description: 'Second claim', deferredLinkKey: 'leave_pay' }];
    const claims = linkClaims({ ...d, deferredTax: { ...d.deferredTax, schedule } });
    const previous = find(d.currentTax.temporaryDifferences, 'Provision for leave pay - previous year');
    const claim = claims.get(previous.id)!;
    expect(claim.groupSize).toBe(2);
    expect(claim.into).not.toBe('Second claim');
    expect(linkPanelText(claim)).toBe(`This line is grouped with 1 other line feeding ${claim.into}, and they reconcile as one. It pulls through to that line in the deferred tax note.`);
    expect(linkPanelText({ into: 'the linked deferred tax row', groupSize: 3 })).toContain('with 2 other lines feeding the linked deferred tax row,');
    const broken = d.currentTax.temporaryDifferences.map((r) => (r.id === previous.id ? { ...r, deferredLinkKey: '__none__' } : r));
    const after = linkClaims({ ...d, currentTax: { ...d.currentTax, temporaryDifferences: broken } });
    expect(after.has(previous.id)).toBe(false);
  });
});
