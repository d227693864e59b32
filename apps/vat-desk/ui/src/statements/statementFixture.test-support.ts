// Statements as the native PDF reader gives them, built in the tests: one
// item per word, y the word's bottom up from the page's bottom edge, words
// of a line left to right, the last one ending the line. Words are 3.6
// points a character with 2 points between them, about Helvetica at 8.

import { expect } from 'vitest';
import type { PdfText, PdfTextItem, PdfTextPage } from '../records';
import { extractVatsaStatement, type StatementSource } from './source';

const charWidth = 3.6;
const spaceWidth = 2;

/** A run of words starting at x, or ending at x when `right`. */
export interface Cell {
  x: number;
  text: string;
  right?: boolean;
}

const wordWidth = (word: string) => word.length * charWidth;

export function line(y: number, cells: readonly Cell[]): PdfTextItem[] {
  const items: PdfTextItem[] = [];
  for (const cell of [...cells].sort((a, b) => a.x - b.x)) {
    const words = cell.text.split(' ').filter((w) => w !== '');
    const total = words.reduce((sum, w) => sum + wordWidth(w), 0) + spaceWidth * (words.length - 1);
    let x = cell.right ? cell.x - total : cell.x;
    for (const word of words) {
      items.push({ text: word, x, y, width: wordWidth(word), height: 8, endsLine: false });
      x += wordWidth(word) + spaceWidth;
    }
  }
  if (items.length > 0) items[items.length - 1]!.endsLine = true;
  return items;
}

export function page(lines: readonly PdfTextItem[][]): PdfTextPage {
  return { rotation: 0, width: 595.28, height: 841.89, items: lines.flat() };
}

export const fixtureSha = 'ab'.repeat(32);

export function pdfText(pages: PdfTextPage[], sha256 = fixtureSha): PdfText {
  return { sha256, sizeBytes: 4096, pages };
}

/** One printed table row: every cell optional, amounts as printed. */
export interface TableRow {
  date?: string;
  reference?: string;
  description?: string;
  value?: string;
  tax?: string;
  penalty?: string;
  interest?: string;
  balance?: string;
  /** Points below the previous row (14 by default). */
  gap?: number;
}

export function tableLine(y: number, row: TableRow): PdfTextItem[] {
  const cells: Cell[] = [];
  if (row.date !== undefined) cells.push({ x: 15, text: row.date });
  if (row.reference !== undefined) cells.push({ x: 75, text: row.reference });
  if (row.description !== undefined) cells.push({ x: 135, text: row.description });
  const amounts: [string | undefined, number][] = [
    [row.value, 310],
    [row.tax, 370],
    [row.penalty, 430],
    [row.interest, 490],
    [row.balance, 552],
  ];
  for (const [text, right] of amounts) if (text !== undefined) cells.push({ x: right, text, right: true });
  return line(y, cells);
}

export interface StatementOptions {
  rows: TableRow[];
  /** The header lines in place of the usual ones. */
  header?: PdfTextItem[][];
  /** The lines after the table: by default an unallocated-payments line and an ageing table. */
  after?: (y: number) => PdfTextItem[][];
  /** The rows of a continuation page: the file then has three pages. */
  continuation?: TableRow[] | 'empty';
  pageMarkers?: boolean;
}

export const tableTop = 670;

export const standardHeader: PdfTextItem[][] = [
  line(800, [{ x: 40, text: 'SARS VATSA Statement of Account' }]),
  line(785, [{ x: 40, text: 'Date : 2025/04/05' }]),
  line(770, [{ x: 40, text: 'Statement period : 2025/03/01 to 2025/03/31' }]),
  line(755, [{ x: 40, text: 'VAT registration number : 4123456789' }]),
  line(740, [{ x: 40, text: 'TRANSACTION YEAR 2025' }]),
];

const headings = (y: number) => [
  line(y, [{ x: 40, text: 'Transaction details' }]),
  line(y - 15, [
    { x: 15, text: 'Date' },
    { x: 75, text: 'Reference' },
    { x: 135, text: 'Description' },
    { x: 260, text: 'Transaction value' },
    { x: 345, text: 'Tax' },
    { x: 400, text: 'Penalty' },
    { x: 455, text: 'Interest' },
    { x: 505, text: 'Account balance' },
  ]),
];

export function ageingLines(y: number, amounts: string[]): PdfTextItem[][] {
  return [
    line(y, [{ x: 40, text: 'Current 30 days 60 days 90 days 120+ days Total' }]),
    line(
      y - 12,
      amounts.map((text, i) => ({ x: 120 + i * 80, text, right: true })),
    ),
  ];
}

export const standardAfter =
  (unallocated = '0.00', ageing = ['0.00', '0.00', '0.00', '0.00', '2 500.00', '2 500.00']) =>
  (y: number): PdfTextItem[][] => [
    line(y, [{ x: 40, text: 'Unallocated payments excluded' }, ...(unallocated === '' ? [] : [{ x: 552, text: unallocated, right: true }])]),
    ...ageingLines(y - 30, ageing),
  ];

function tableLines(rows: readonly TableRow[], top: number): { lines: PdfTextItem[][]; bottom: number } {
  const lines: PdfTextItem[][] = [];
  let y = top;
  for (const [i, row] of rows.entries()) {
    if (i > 0) y -= row.gap ?? 14;
    lines.push(tableLine(y, row));
  }
  return { lines, bottom: y };
}

const generalInformation = (marker: string | null) =>
  page([
    line(800, [{ x: 40, text: 'General information about your statement of account' }]),
    line(780, [{ x: 40, text: 'Payments are allocated to the oldest debt first.' }]),
    ...(marker ? [line(40, [{ x: 480, text: marker }])] : []),
  ]);

/** A whole statement's text layer: the header, the table, the closing sections, and a general information page. */
export function statement(options: StatementOptions): PdfText {
  const complex = options.continuation !== undefined;
  const count = complex ? 3 : 2;
  const marker = (n: number) => (options.pageMarkers ? `Page ${n} of ${count}` : null);
  const table = tableLines(options.rows, tableTop);
  const first = page([
    ...(options.header ?? standardHeader),
    ...headings(700),
    ...table.lines,
    ...(options.after ?? standardAfter())(table.bottom - 30),
    line(120, [{ x: 40, text: 'Transaction allocation information' }]),
    ...(marker(1) ? [line(40, [{ x: 480, text: marker(1)! }])] : []),
  ]);
  const pages = [first];
  if (complex) {
    const rows = options.continuation === 'empty' ? [] : options.continuation!;
    pages.push(page([...tableLines(rows, 780).lines, ...(marker(2) ? [line(40, [{ x: 480, text: marker(2)! }])] : [])]));
  }
  pages.push(generalInformation(marker(count)));
  return pdfText(pages);
}

/** The rows of a statement that passes every check: two VAT returns after an opening of 500.00. */
export const consistentRows: TableRow[] = [
  { date: '2025/03/10', reference: 'V1234001', description: 'RETURN FOR PERIOD 202502', value: '1 000.00', tax: '1 000.00', penalty: '0.00', interest: '0.00', balance: '1 500.00' },
  { date: '2025/03/20', reference: 'V1234002', description: 'RETURN FOR PERIOD 202502', value: '1 000.00', tax: '1 000.00', penalty: '0.00', interest: '0.00', balance: '2 500.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202502', tax: '2 000.00', penalty: '0.00', interest: '0.00', balance: '2 500.00' },
  { description: 'CUMULATIVE BALANCE', tax: '2 000.00', penalty: '0.00', interest: '0.00', balance: '2 500.00' },
];

export const readerOf = (text: PdfText) => async () => text;

/** The source record of a text layer that must be read. */
export async function extracted(text: PdfText, name = 'VATSA March.pdf'): Promise<StatementSource> {
  const read = await extractVatsaStatement(new Uint8Array([37, 80, 68, 70]), name, readerOf(text));
  expect(read).toMatchObject({ outcome: 'extracted' });
  if (read.outcome !== 'extracted') throw new Error(read.message);
  return read.document;
}
