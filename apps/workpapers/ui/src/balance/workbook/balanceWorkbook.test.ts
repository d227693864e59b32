import ExcelJS, { type Worksheet } from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';

import { textNote, textRepresentation, numericRepresentation } from '../../paper/amountCells';
import { item, line, loanWork, readyPaper, source } from '../rules/balanceFixture.test-support';
import type { BalancePaper } from '../rules/document';
import { runContractualCalculation } from '../rules/calculation';
import { newLoanWork } from '../rules/loan';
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
  it('splits long text into parts of seven counted lines of at most 65 characters, keeping its characters', () => {
    const words = Array.from({ length: 200 }, (_, i) => `word${i}`).join(' ');
    const parts = textCellParts(words);
    expect(parts.length).toBeGreaterThan(1);
    for (const part of parts) expect(part.length).toBeLessThanOrEqual(7 * 65 + 6);
    expect(parts.join(' ')).toBe(words);
    expect(textCellParts('a\nb')).toEqual(['a\nb']);
    const eight = Array.from({ length: 8 }, (_, i) => `line ${i}`).join('\n');
    expect(textCellParts(eight)).toEqual([eight.split('\n').slice(0, 7).join('\n'), 'line 7']);
    expect(textCellParts('x'.repeat(65 * 8))).toEqual(['x'.repeat(65 * 7), 'x'.repeat(65)]);
  });
});

describe('balance workbook by kind', () => {
  function coverValue(cover: Worksheet, label: string): unknown {
    for (let r = 1; r <= cover.rowCount; r += 1) if (cover.getRow(r).getCell(1).value === label) return cover.getRow(r).getCell(2).value;
    throw new Error(`no cover row ${label}`);
  }

  it('shows a prepayment item its service rows and the interest sheet says no interest', async () => {
    const p = readyPaper('prepayments');
    p.items = [
      item('a', '8100', '600', {
        counterparty: 'Insurer',
        serviceStart: '2024-09-01',
        serviceEnd: '2025-08-31',
        prepayment: { method: 'daily', cost: '1200', evidence: 'Policy schedule', allocations: [] },
      }, 'prepayments'),
    ];
    const book = await readBack(p);
    const s = sheet(book, 'Insurer');
    expect(rowOf(s, 'Service start').getCell(2).value).toEqual(new Date(Date.UTC(2024, 8, 1)));
    expect(rowOf(s, 'Service start').getCell(2).numFmt).toBe('yyyy-mm-dd');
    expect(rowOf(s, 'Allocation method').getCell(3).value).toBe('Agreement supports equal daily service');
    expect(rowOf(s, 'Allocation method').getCell(6).value).toBe('Policy schedule');
    expect(rowOf(s, 'Book roll-forward').getCell(3).value).toBe('Blank amounts stay unknown. No balancing figure is added.');
    expect(rowOf(s, 'Service paid this year').number).toBeGreaterThan(0);
    const interest = sheet(book, 'Interest schedule');
    expect(interest.getCell('A4').value).toBe('No interest is worked out on a prepayment.');
    expect(String(interest.getCell('A2').value)).toMatch(/^A prepayment is a service already paid for\. This sheet does not work out interest\./);
    const cover = sheet(book, 'Cover');
    expect(cover.getCell('A4').value).toBe('Prepayments — Acme');
    expect(coverValue(cover, 'Status')).toBe('INCOMPLETE / REVIEW REQUIRED');
    expect(coverValue(cover, 'Accounts on this paper')).toBe('8100 Account 8100');
    expect(coverValue(cover, 'Recorded assessment')).toBe('No assertion recorded on this paper.');
  });

  it('states a loan item that has not been calculated on its sheet and on the interest schedule', async () => {
    const p = readyPaper('loans-from-group');
    p.items = [item('a', '9100/201', '-500', { counterparty: 'Parent', loan: loanWork() })];
    p.accounts = ['9100/201'];
    p.source = source([line('9100/201', '-500', '-400')]);
    const book = await readBack(p);
    const s = sheet(book, 'Parent');
    const note = String(rowOf(s, 'Contractual roll-forward').getCell(3).value);
    expect(note).toContain('The amount owed section below negates it: a credit is a positive amount still owed');
    expect(note).toMatch(/Calculation has not been run\.$/);
    expect(sheet(book, 'Interest schedule').getCell('B4').value).toBe('Calculation has not been run.');
    expect(sheet(book, 'Review points').getCell('B4').value).toBeTruthy();
    expect(sheet(book, 'Review points').getCell('A4').value).toBe(1);
  });

  it('sets out a calculated loan: its terms, the tied roll-forward and the interest by month', async () => {
    const base = readyPaper();
    const one = { ...item('a', '7100/201', '112000', { counterparty: 'Sub' }) };
    let p: BalancePaper = { ...base, periodStart: '2024-03-01', source: source([line('7100/201', '112000', '100000')]), items: [one] };
    const work = newLoanWork(p, one);
    work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS' };
    work.movements = [{ id: 'm1', date: '2024-09-01', amount: '2000', reference: 'ADV-9' }];
    work.confirmed = true;
    p = { ...p, items: [{ ...one, loan: work }] };
    const run = await runContractualCalculation(p, p.items[0]!, '2026-01-01T00:00:00Z', 'CALC-W', () => ({ paper: p, item: p.items[0]! }));
    if (!run.ok) throw new Error(run.message);
    p = { ...p, items: [{ ...one, loan: run.value }] };
    const book = await readBack(p);
    const s = sheet(book, 'Sub');
    expect(rowOf(s, 'Contractual interest').getCell(3).value).toBe('Fixed effective-dated rate');
    expect(rowOf(s, 'Contractual roll-forward').getCell(3).value).toBe('Contractual principal is a debit (positive) on this paper.');
    const from = rowOf(s, 'Contractual roll-forward').number;
    const after = (label: string) => {
      for (let r = from; r <= s.rowCount; r += 1) if (s.getRow(r).getCell(1).value === label) return s.getRow(r);
      throw new Error(`no row ${label}`);
    };
    const roll = ['Opening principal', 'Advances', 'Repayments', 'Interest capitalised into principal', 'Closing principal'].map((l) => after(l).getCell(2).value);
    expect(roll).toEqual([100000, 2000, 0, 0, 102000]);
    expect(await cached(p, `SUM(B${rowOf(s, 'Opening principal').number}:B${rowOf(s, 'Interest capitalised into principal').number})`, '102000')).toBe(true);
    expect(rowOf(s, 'Movement').getCell(3).value).toBe('Manual movement. ADV-9');
    const schedule = sheet(book, 'Interest schedule');
    const months: unknown[][] = [];
    for (let r = 4; r <= schedule.rowCount; r += 1) months.push([schedule.getRow(r).getCell(1).value, schedule.getRow(r).getCell(5).value]);
    expect(months.length).toBe(13);
    expect(months[0]).toEqual(['Sub', '10.00%']);
    const charged = rowOf(schedule, 'Interest charged').getCell(6).value;
    expect(charged).toBe(Number(rowOf(s, 'Interest charged').getCell(2).value));
  });
});
