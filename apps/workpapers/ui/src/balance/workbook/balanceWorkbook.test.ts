import ExcelJS, { type Worksheet } from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';

import { textNote, textRepresentation, numericRepresentation } from '../../paper/amountCells';
import { item, line, readyPaper, source } from '../rules/balanceFixture.test-support';
import type { BalancePaper } from '../rules/document';
import { buildBalanceWorkbook, itemSheetNames, noSheetNameMessage, recordPieces, textCellParts, tooLargeMessage } from './balanceWorkbook';

async function readBack(p: BalancePaper): Promise<ExcelJS.Workbook> {
  const built = await buildBalanceWorkbook(p);
  if (!built.ok) throw new Error(built.message);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(built.bytes.buffer.slice(built.bytes.byteOffset, built.bytes.byteOffset + built.bytes.byteLength) as ArrayBuffer);
  return book;
}

/** Whether some sheet holds the formula with the cached value (exceljs reads a cached 0 back as no result). */
async function cached(p: BalancePaper, formula: string, value: string): Promise<boolean> {
  const built = await buildBalanceWorkbook(p);
  if (!built.ok) throw new Error(built.message);
  const parts = unzipSync(built.bytes);
  return Object.entries(parts).some(([name, data]) => name.startsWith('xl/worksheets/') && new TextDecoder().decode(data).includes(`<f>${formula}</f><v>${value}</v>`));
}

const sheet = (book: ExcelJS.Workbook, name: string): Worksheet => {
  const found = book.getWorksheet(name);
  if (!found) throw new Error(`no sheet ${name}`);
  return found;
};

/** The row whose column A holds the label, from row 4 down. */
function rowOf(s: Worksheet, label: string): ExcelJS.Row {
  for (let r = 4; r <= s.rowCount; r += 1) if (s.getRow(r).getCell(1).value === label) return s.getRow(r);
  throw new Error(`no row ${label} on ${s.name}`);
}

/** A paper with the given items on its one account. */
function paperWith(items: BalancePaper['items']): BalancePaper {
  const p = readyPaper();
  p.items = items;
  return p;
}

describe('balance workbook sheets', () => {
  it('keeps the sheets in reading order and names item sheets from the counterparty', async () => {
    const p = paperWith([
      item('a', '7100/201', '100', { counterparty: 'First' }),
      item('b', '7100/201', '100', { counterparty: 'Bank: ABC/1' }),
      item('c', '7100/201', '100', { counterparty: 'Bank  ABC 1' }),
      item('d', '7100/201', '0', { counterparty: 'Summary' }),
      item('e', '7100/201', '0', { counterparty: '' }),
    ]);
    const book = await readBack(p);
    expect(book.worksheets.map((s) => s.name)).toEqual([
      'Cover', 'Summary', 'Reconciliation', 'Analytics', 'Selection', 'Procedures',
      'First', 'Bank ABC 1', 'Item 3 - Bank ABC 1', 'Item 4 - Summary', 'e',
      'Interest schedule', 'Completeness', 'Review points', 'Exact amounts', 'Complete record',
    ]);
    expect(book.creator).toBe('Ledvik Audit');
    expect(sheet(book, 'Complete record').state).toBe('veryHidden');
    expect(sheet(book, 'Summary').getCell('A1').value).toBe('Loans to Group Companies | Acme | Year end 2025-02-28 | ZAR');
    expect(String(sheet(book, 'Summary').getCell('A2').value)).toContain('Prepared by: ________    Reviewed by: ________    ✓ Completed');
  });

  it.each([
    ['a name used twice (case-insensitive)', ['Alpha', 'ALPHA'], ['Alpha', 'Item 2 - ALPHA']],
    ['reserved names', ['history', 'Exact amounts'], ['Item 1 - history', 'Item 2 - Exact amounts']],
    ['a long name cut to 31', ['x'.repeat(40)], ['Item 1 - ' + 'x'.repeat(22)]],
    ['a numbered name already used gets a number', ['Item 3 - Beta', 'Beta', 'Beta'], ['Item 3 - Beta', 'Beta', 'Item 3 - Beta 2']],
    ['a number replaces the end of a cut name', ['Item 2 - ' + 'y'.repeat(22), 'y'.repeat(40)], ['Item 2 - ' + 'y'.repeat(22), 'Item 2 - ' + 'y'.repeat(20) + ' 2']],
  ])('names item sheets: %s', (_case, parties, expected) => {
    const names = itemSheetNames(parties.map((counterparty, i) => ({ id: `i${i}`, counterparty })));
    expect(names).toEqual({ ok: true, names: expected });
  });

  it('refuses when every numbered form is taken', () => {
    // Items 1 to 999 take "Item 1000 - Summary" and its forms " 2" to " 999"; item 1000 is "Summary".
    const taken = Array.from({ length: 999 }, (_, i) => ({ id: `t${i}`, counterparty: i === 0 ? 'Item 1000 - Summary' : `Item 1000 - Summary ${i + 1}` }));
    expect(itemSheetNames([...taken, { id: 'last', counterparty: 'Summary' }])).toEqual({ ok: false, message: noSheetNameMessage });
    expect(itemSheetNames([...taken.slice(1), { id: 'last', counterparty: 'Summary' }])).toMatchObject({ ok: true });
  });
});

describe('balance workbook amounts', () => {
  it('keeps seventeen significant digits as yellow text and lists it as precision limited', async () => {
    const p = paperWith([item('a', '7100/201', '123456789012345.67', { counterparty: 'Big' })]);
    const book = await readBack(p);
    const closing = rowOf(sheet(book, 'Big'), 'Book closing').getCell(2);
    expect(closing.value).toBe('123456789012345.67');
    expect(closing.fill).toMatchObject({ fgColor: { argb: 'FFFFF2CC' } });
    expect(closing.note).toBe(textNote);
    const exact = sheet(book, 'Exact amounts');
    const rows = Array.from({ length: exact.rowCount - 3 }, (_, i) => exact.getRow(4 + i).values as unknown[]);
    expect(rows).toContainEqual([undefined, 'Big', closing.address, '123456789012345.67', 'ZAR', textRepresentation]);
    expect(rows.some((r) => r[4] === '100' && r[5] === numericRepresentation) || rows.some((r) => r[5] === numericRepresentation)).toBe(true);
  });

  it('writes the roll-forward formulas only when every movement is exact', async () => {
    const tied = item('a', '7100/201', '150', { counterparty: 'Tied', opening: '100', advances: '75', repayments: '-25', interest: '0', fees: '0', otherMovement: '0' });
    const open = item('b', '7100/201', '150', { counterparty: 'Open', opening: '100', advances: '75', repayments: '-25', interest: '0', fees: '', otherMovement: '0' });
    const p = paperWith([tied, open]);
    const book = await readBack(p);
    const t = sheet(book, 'Tied');
    const movement = rowOf(t, 'Movement closing').getCell(2).value as ExcelJS.CellFormulaValue;
    expect(movement.formula).toMatch(/^SUM\(B\d+:B\d+\)$/);
    expect(movement.result).toBe(150);
    const difference = rowOf(t, 'Book difference').getCell(2).value as ExcelJS.CellFormulaValue;
    expect(await cached(p, difference.formula, '0')).toBe(true);
    const o = sheet(book, 'Open');
    expect(rowOf(o, 'Movement closing').getCell(2).value).toBeNull();
    expect(rowOf(o, 'Movement closing').getCell(3).value).toBe('A blank amount stays unknown. No balancing figure is added.');
    expect(rowOf(o, 'Book difference').getCell(2).value).toBeNull();
    expect(rowOf(o, 'Book difference').getCell(3).value).toBe('Book difference stays unknown while a movement amount is blank.');
  });

  it('points the reconciliation listing at the item sheets and totals exact columns', async () => {
    const p = paperWith([item('a', '7100/201', '100', { counterparty: "O'Neil" }), item('b', '7100/201', '200', { counterparty: 'Two' })]);
    p.source = source([line('7100/201', '300', '100')]);
    const book = await readBack(p);
    const recon = sheet(book, 'Reconciliation');
    const listing = recon.getCell('H4').value as ExcelJS.CellFormulaValue;
    expect(listing.formula).toMatch(/^'O Neil'!B\d+\+'Two'!B\d+$/);
    expect(listing.result).toBe(300);
    expect(await cached(p, 'F4-H4', '0')).toBe(true);
    expect(recon.getCell('A5').value).toBe('Totals');
    expect((recon.getCell('F5').value as ExcelJS.CellFormulaValue).formula).toBe('SUM(F4:F4)');
    const summary = sheet(book, 'Summary');
    expect((rowOf(summary, 'Item listing').getCell(2).value as ExcelJS.CellFormulaValue).formula).toBe('Reconciliation!H4');
  });
});

describe('balance workbook complete record', () => {
  it('gives back the paper JSON exactly when the pieces are parsed and joined', async () => {
    const p = paperWith([item('a', '7100/201', '100', { counterparty: 'Quote "q" \\ back\nline 😀 ✓ é', purpose: '\u0001\u0002'.repeat(30) })]);
    p.scope = '"'.repeat(50) + '\\'.repeat(50) + '😀'.repeat(40);
    const book = await readBack(p);
    const record = sheet(book, 'Complete record');
    const parts: string[] = [];
    for (let r = 4; r <= record.rowCount; r += 1) {
      const row = record.getRow(r);
      expect(row.getCell(1).value).toBe(r - 3);
      const text = String(row.getCell(2).value);
      expect(text.length).toBeLessThanOrEqual(80);
      const piece = JSON.parse(text) as string;
      expect(piece.length).toBeLessThanOrEqual(36);
      parts.push(piece);
    }
    expect(parts.join('')).toBe(JSON.stringify(p));
  });

  it('refuses a paper past the sheet row limit and builds nothing', async () => {
    const p = readyPaper();
    p.scope = 'x'.repeat(36 * 1_048_573);
    const built = await buildBalanceWorkbook(p);
    expect(built).toEqual({ ok: false, message: tooLargeMessage });
    expect(tooLargeMessage).toBe('This paper is too large for the Complete record sheet. No workbook was exported.');
  });

  it('cuts pieces at 36 characters and shorter where quoting grows them', () => {
    expect(recordPieces('a'.repeat(73))).toEqual(['a'.repeat(36), 'a'.repeat(36), 'a']);
    const quotes = recordPieces('"'.repeat(60));
    expect(quotes.every((q) => JSON.stringify(q).length <= 80)).toBe(true);
    expect(quotes.join('')).toBe('"'.repeat(60));
    expect(recordPieces('\u0001'.repeat(20))[0]).toHaveLength(13);
  });
});

describe('balance workbook text cells', () => {
  it('splits long text into parts of seven lines of at most 65 characters', () => {
    const words = Array.from({ length: 200 }, (_, i) => `word${i}`).join(' ');
    const parts = textCellParts(words);
    expect(parts.length).toBeGreaterThan(1);
    for (const part of parts) {
      const lines = part.split('\n');
      expect(lines.length).toBeLessThanOrEqual(7);
      expect(lines.every((l) => l.length <= 65)).toBe(true);
    }
    expect(parts.join(' ').replace(/\n/g, ' ')).toBe(words);
    expect(textCellParts('a\nb')).toEqual(['a\nb']);
  });
});
