import { describe, expect, it } from 'vitest';
import {
  busyNote,
  exportDisabledNote,
  exportedNote,
  amountShown,
  itemCells,
  matchingItems,
  matchStatus,
  notDesktopNote,
  notFinalisedNote,
  openFailedNote,
  receiptClosesOnEscape,
  receiptTexts,
  saveTarget,
  suggestedExportName,
  type StageItem,
} from './exportStage';

describe('the export actions', () => {
  it.each([
    [{ hasFinalisedRun: false, busy: true, desktop: false }, notFinalisedNote],
    [{ hasFinalisedRun: true, busy: true, desktop: false }, busyNote],
    [{ hasFinalisedRun: true, busy: false, desktop: false }, notDesktopNote],
    [{ hasFinalisedRun: true, busy: false, desktop: true }, null],
  ])('%j are kept off by %j', (state, note) => {
    expect(exportDisabledNote(state)).toBe(note);
  });

  it.each([
    ['ppe', { kind: 'direct', destination: 'ppe' }],
    ['cost-of-sales', { kind: 'direct', destination: 'cost-of-sales' }],
  ])('a run for %s saves without asking', (purpose, target) => {
    expect(saveTarget(purpose)).toEqual(target);
  });

  it.each([null, undefined, '  '])('a run with purpose %j asks which paper', (purpose) => {
    const target = saveTarget(purpose);
    if (target.kind !== 'ask') throw new Error('expected a question');
    expect(target.question).toBe("This packet will go to a working paper in this client's Ledvik folder. Which one?");
    expect(target.choices[0]).toEqual({ id: 'revenue', button: 'This is for the Revenue working paper' });
    expect(target.choices.map((c) => c.id)).toContain('cash-and-bank');
  });
});

describe('the receipt', () => {
  it('names the paper, the engagement and the year end', () => {
    const r = receiptTexts('ppe', 'Acme (Pty) Ltd', '2025-02-28');
    expect(r.rows).toEqual([
      ['Working paper', 'Property, plant and equipment working paper'],
      ['Engagement', 'Acme (Pty) Ltd'],
      ['Financial year end', '2025-02-28'],
    ]);
    expect(r.openButton).toBe('Open Property, plant and equipment WP');
    expect(r.continueNote).toBe(
      'Continue in the Property, plant and equipment working paper for this engagement. The sample, reconciliation and available comparative balances will pull through automatically.',
    );
  });

  it.each([
    ['The engagement is busy.', 'Your sample is still saved. The engagement is busy.'],
    ['', 'Your sample is still saved. The working paper could not be opened. Please try again.'],
    [null, 'Your sample is still saved. The working paper could not be opened. Please try again.'],
  ])('a failed open with %j says %j', (message, note) => {
    expect(openFailedNote(message)).toBe(note);
  });

  it.each([
    [false, true],
    [true, false],
  ])('opening %j: Escape closes it %j', (opening, closes) => expect(receiptClosesOnEscape(opening)).toBe(closes));

  it('reports an export and suggests its name', () => {
    expect(exportedNote('/p/x.xlsx')).toBe('Exported a new workbook to /p/x.xlsx. The JSON packet sits beside it. The source workbook was not overwritten.');
    expect(suggestedExportName('P-1', 3)).toBe('P-1-selection-run-3.xlsx');
  });
});

describe('the item list', () => {
  const item = (n: number, description: string | null, reasons: string[] = []): StageItem => ({
    sampleReference: `R7-00${n}`,
    populationItemId: `U${n}`,
    transactionDate: null,
    account: '4000',
    description,
    reference: `INV-${n}`,
    amount: '10.00',
    selectionReasons: reasons,
    selectionMethod: 'monetary_unit',
  });
  const items = [item(1, 'Cash SALE', ['Round sum', 'Weekend']), item(2, null), item(3, 'Credit note')];

  it('shows a missing value as a dash and the reasons joined', () => {
    expect(itemCells(items[0])).toEqual(['R7-001', 'U1', '—', '4000', 'Cash SALE', 'INV-1', '10.00', 'Round sum · Weekend']);
    expect(itemCells(items[1])[7]).toBe('Monetary unit');
    expect(itemCells(items[1])[4]).toBe('—');
  });

  it.each([
    ['1234.5', '1,234.50'],
    ['-1200', '-1,200.00'],
    ['1234.567', '1234.567'],
    ['x', 'x'],
  ])('shows the amount %s as %s', (amount, shown) => {
    expect(amountShown(amount)).toBe(shown);
  });

  it.each([
    ['sale', ['R7-001']],
    ['inv-', ['R7-001', 'R7-002', 'R7-003']],
    ['  ', ['R7-001', 'R7-002', 'R7-003']],
    ['nothing', []],
  ])('a search for %j keeps %j', (search, kept) => {
    const found = matchingItems(items, search);
    expect(found.map((i) => i.sampleReference)).toEqual(kept);
    expect(matchStatus(found.length, items.length)).toBe(`${kept.length} of 3 selected items match.`);
  });
});
