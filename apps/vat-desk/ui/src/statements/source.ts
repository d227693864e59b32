// Reading a SARS VAT statement of account (VATSA) from its PDF: the file's
// identity, the header fields, every word of every page with its place, and
// the table rows with their printed amounts in exact integer cents. A file
// that cannot be read whole under a supported layout is refused with one of
// five codes; nothing partial is ever returned.

import type { PdfText, PdfTextPage } from '../records';

// ---- Records -------------------------------------------------------------------------------

export interface StatementTextItem {
  rawText: string;
  x: number;
  /** Up from the page's bottom edge. */
  y: number;
  width: number;
  height: number;
  hasEOL: boolean;
  extractionIndex: number;
}

export type PageKind = 'statement_table' | 'statement_table_continuation' | 'general_information';
export const pageKinds: readonly PageKind[] = ['statement_table', 'statement_table_continuation', 'general_information'];

export interface StatementPage {
  pageNumber: number;
  rotation: number;
  width: number;
  height: number;
  kind: PageKind;
  textItems: StatementTextItem[];
}

export type PrintedSign = 'positive' | 'negative' | 'zero' | 'missing' | 'ambiguous';
export const printedSigns: readonly PrintedSign[] = ['positive', 'negative', 'zero', 'missing', 'ambiguous'];

export interface PrintedAmount {
  raw: string | null;
  cents: number | null;
  printedSign: PrintedSign;
}

export const amountFields = ['transactionValue', 'tax', 'penalty', 'interest', 'accountBalance'] as const;
export type AmountField = (typeof amountFields)[number];

export interface StatementRow extends Record<AmountField, PrintedAmount> {
  sourcePage: number;
  sourceRow: number;
  sourceFragments: StatementTextItem[];
  rawDate: string | null;
  parsedDate: string | null;
  rawReference: string | null;
  parsedReference: string | null;
  rawDescription: string;
  rawTaxPeriod: string | null;
  parsedTaxPeriod: string | null;
}

export type ProfileId = 'vatsa-short-v1' | 'vatsa-complex-v1';
export const profileIds: readonly ProfileId[] = ['vatsa-short-v1', 'vatsa-complex-v1'];

export interface StatementSource {
  sourceFileName: string;
  sourceSha256: string;
  sourceSizeBytes: number;
  profileId: ProfileId;
  pageCount: number;
  issueDate: string;
  statementPeriodStart: string;
  statementPeriodEnd: string;
  transactionYear: number;
  sourceVatNumber: string;
  pages: StatementPage[];
  rows: StatementRow[];
}

export type RejectionCode = 'malformed_pdf' | 'protected_pdf' | 'image_only_pdf' | 'unsupported_layout' | 'incomplete_document';

export const rejectionMessages: Record<RejectionCode, string> = {
  malformed_pdf: 'The selected file could not be read as a PDF.',
  protected_pdf: 'Password-protected VATSA PDFs are not supported.',
  image_only_pdf: 'The selected PDF has no usable text layer; OCR is not supported.',
  unsupported_layout: 'The PDF does not match a supported VATSA statement layout.',
  incomplete_document: 'The VATSA statement appears incomplete; every source page is required.',
};

export type StatementExtraction =
  | { outcome: 'extracted'; document: StatementSource }
  | { outcome: 'rejected'; code: RejectionCode; message: string };

/** The text layer of a PDF's bytes; rejects with the reader's own sentence. */
export type StatementPdfReader = (bytes: Uint8Array) => Promise<PdfText>;

/** The page kinds of each layout profile, by page count. */
export const profileKinds: Record<ProfileId, readonly PageKind[]> = {
  'vatsa-short-v1': ['statement_table', 'general_information'],
  'vatsa-complex-v1': ['statement_table', 'statement_table_continuation', 'general_information'],
};

// ---- Text --------------------------------------------------------------------------------

/** Spaces of every kind as one space, the ends trimmed. */
export function normaliseText(text: string): string {
  return text.replace(/[\u00a0\u2007\u202f]/g, ' ').replace(/\s+/g, ' ').trim();
}

const maxSafeCents = BigInt(Number.MAX_SAFE_INTEGER);

function daysIn(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** "YYYY/MM/DD" of a real calendar day as "YYYY-MM-DD"; else null. */
export function slashDate(text: string): string | null {
  const m = /^(\d{4})\/(\d{2})\/(\d{2})$/.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  return `${m[1]}-${m[2]}-${m[3]}`;
}

// ---- Printed amounts -------------------------------------------------------------------------

const missingAmount = (): PrintedAmount => ({ raw: null, cents: null, printedSign: 'missing' });

const groupedBySpaces = /^[1-9]\d{0,2}(?: \d{3})+$/;
const groupedByCommas = /^[1-9]\d{0,2}(?:,\d{3})+$/;
const plainInteger = /^(?:0|[1-9]\d*)$/;

/** One amount cell as printed: exact cents and the sign printed, or why it cannot be read. */
export function parseStatementAmount(text: string | null): PrintedAmount {
  if (text === null || text.trim() === '') return missingAmount();
  const ambiguous: PrintedAmount = { raw: text, cents: null, printedSign: 'ambiguous' };
  let rest = text.replace(/[\u00a0\u2007\u202f]/g, ' ').replace(/[\u2212\u2012\u2013]/g, '-').trim();
  let negative = false;
  if (rest.startsWith('(') && rest.endsWith(')')) {
    negative = true;
    rest = rest.slice(1, -1).trim();
  } else if (rest.startsWith('-')) {
    negative = true;
    rest = rest.slice(1);
  } else if (rest.startsWith('+')) {
    rest = rest.slice(1);
  }
  const m = /^([\d ,]+)\.(\d{2})$/.exec(rest);
  if (!m) return ambiguous;
  const whole = m[1]!;
  if (!plainInteger.test(whole) && !groupedBySpaces.test(whole) && !groupedByCommas.test(whole)) return ambiguous;
  const magnitude = BigInt(whole.replace(/[ ,]/g, '')) * 100n + BigInt(m[2]!);
  if (magnitude > maxSafeCents) return ambiguous;
  if (magnitude === 0n) return { raw: text, cents: 0, printedSign: 'zero' };
  const cents = Number(magnitude);
  return negative ? { raw: text, cents: -cents, printedSign: 'negative' } : { raw: text, cents, printedSign: 'positive' };
}

// ---- Rows of a page ----------------------------------------------------------------------------

export interface TextRow {
  y: number;
  items: StatementTextItem[];
  text: string;
}

const rowMergeDistance = 2;

/** The page's words as rows: top to bottom, each row left to right. */
export function groupTextRows(items: readonly StatementTextItem[]): TextRow[] {
  const kept = items
    .filter((item) => normaliseText(item.rawText) !== '')
    .sort((a, b) => b.y - a.y || a.x - b.x || a.extractionIndex - b.extractionIndex);
  const rows: StatementTextItem[][] = [];
  for (const item of kept) {
    const current = rows.at(-1);
    if (current && Math.abs(item.y - current[0]!.y) <= rowMergeDistance) current.push(item);
    else rows.push([item]);
  }
  return rows.map((row) => {
    const sorted = [...row].sort((a, b) => a.x - b.x || a.extractionIndex - b.extractionIndex);
    return { y: row[0]!.y, items: sorted, text: normaliseText(sorted.map((i) => i.rawText).join(' ')) };
  });
}

function extractionOrderText(items: readonly StatementTextItem[]): string {
  return normaliseText(
    [...items]
      .sort((a, b) => a.extractionIndex - b.extractionIndex)
      .map((i) => i.rawText)
      .join(' '),
  );
}

const phrase = (words: string) => new RegExp(words.split(' ').join('\\s+'), 'i');
const transactionDetails = phrase('Transaction details');
const allocationInformation = phrase('Transaction allocation information');
const unallocatedExcluded = phrase('Unallocated payments excluded');
/** A whole word, any case. */
export const wholeWord = (w: string) => new RegExp(`(?<![\\p{L}\\p{N}_])${w}(?![\\p{L}\\p{N}_])`, 'iu');

/** The heading row of the ageing table: the words Current and Total. */
export function ageingHeading(text: string): boolean {
  return wholeWord('Current').test(text) && wholeWord('Total').test(text);
}

function headerLike(text: string): boolean {
  return (
    transactionDetails.test(text) ||
    allocationInformation.test(text) ||
    (wholeWord('Reference').test(text) && wholeWord('Transaction').test(text)) ||
    (wholeWord('Tax').test(text) && wholeWord('Penalty').test(text)) ||
    (wholeWord('Interest').test(text) && phrase('Account balance').test(text))
  );
}

// ---- Table rows -----------------------------------------------------------------------------

type Column = 'date' | 'reference' | 'description' | AmountField;
const columnEdges: readonly [number, Column][] = [
  [69.45, 'date'],
  [131.81, 'reference'],
  [254.26, 'description'],
  [313.79, 'transactionValue'],
  [373.32, 'tax'],
  [432.85, 'penalty'],
  [492.37, 'interest'],
  [557, 'accountBalance'],
];

function columnOf(item: StatementTextItem): Column | null {
  const centre = item.x + item.width / 2;
  for (const [edge, column] of columnEdges) if (centre < edge) return column;
  return null;
}

const tableFloor = 30;
const headerBandDepth = 45;
const tableGap = 2;
const continuationReach = 12;

const balanceLine = /^(VAT|DIESEL)\s+BALANCE\s*:\s*TAX\s+PERIOD\s+(\d{6})$/i;
const cumulativeLine = /^CUMULATIVE\s+BALANCE$/i;

/** The stream and tax period of a balance line ("VAT BALANCE : TAX PERIOD 202502"), else null. */
export function readBalanceLine(description: string): { stream: 'vat' | 'diesel'; taxPeriod: string } | null {
  const m = balanceLine.exec(normaliseText(description));
  return m ? { stream: m[1]!.toLowerCase() as 'vat' | 'diesel', taxPeriod: m[2]! } : null;
}

export function isCumulativeLine(description: string): boolean {
  return cumulativeLine.test(normaliseText(description));
}

type TableMode = 'first_page' | 'continuation';

interface PageTable {
  found: boolean;
  rows: StatementRow[];
  unmapped: boolean;
}

type Cells = Map<Column, StatementTextItem[]>;

function cellsOf(row: TextRow): Cells {
  const cells: Cells = new Map();
  for (const item of row.items) {
    const column = columnOf(item);
    if (column === null) continue;
    cells.set(column, [...(cells.get(column) ?? []), item]);
  }
  return cells;
}

function cellText(cells: Cells, column: Column, separator = ' '): string | null {
  const items = cells.get(column);
  if (!items) return null;
  const text = normaliseText(items.map((i) => i.rawText).join(separator));
  return text === '' ? null : text;
}

const hasAmountCell = (cells: Cells) => amountFields.some((f) => cells.has(f));
const datedMovement = (cells: Cells) => slashDate(cellText(cells, 'date') ?? '') !== null && hasAmountCell(cells);

/**
 * A heading of the table: a header-like row, unless it is a dated row with
 * amounts, which is a movement whatever its words ("INTEREST ON ACCOUNT
 * BALANCE") and must neither be passed over nor end the heading band.
 */
const headingRow = (row: TextRow) => headerLike(row.text) && !datedMovement(cellsOf(row));

function tableRegion(rows: readonly TextRow[], mode: TableMode): TextRow[] | null {
  const above = rows.filter((r) => r.y >= tableFloor);
  const details = above.find((r) => transactionDetails.test(r.text));
  let region: TextRow[];
  if (!details) {
    if (mode === 'first_page') return null;
    region = above;
  } else {
    const band = above.filter((r) => r.y < details.y && r.y >= details.y - headerBandDepth && headingRow(r));
    if (band.length === 0) return null;
    const lowest = Math.min(...band.map((r) => r.y));
    region = above.filter((r) => r.y < lowest - tableGap);
  }
  // The table ends at the closing sections: the unallocated-payments line,
  // or the ageing table's heading where a statement prints no such line (its
  // amounts row is no transaction line, and the checks judge what is missing).
  const end = region.findIndex((r) => unallocatedExcluded.test(r.text) || ageingHeading(r.text));
  return end < 0 ? region : region.slice(0, end);
}

function byExtraction(items: StatementTextItem[]): StatementTextItem[] {
  return [...items].sort((a, b) => a.extractionIndex - b.extractionIndex);
}

function readTable(pageNumber: number, textRows: readonly TextRow[], mode: TableMode): PageTable {
  const region = tableRegion(textRows, mode);
  if (region === null) return { found: false, rows: [], unmapped: false };
  const taken: { row: StatementRow; y: number }[] = [];
  let unmapped = false;
  for (const textRow of region) {
    if (headingRow(textRow)) continue;
    const cells = cellsOf(textRow);
    const date = cellText(cells, 'date');
    const reference = cellText(cells, 'reference', '');
    const description = cellText(cells, 'description');
    const hasAmount = hasAmountCell(cells);
    const parsedDate = date === null ? null : slashDate(date);
    const balance = description === null ? null : readBalanceLine(description);
    const cumulative = description !== null && isCumulativeLine(description);
    if ((parsedDate !== null && description !== null && hasAmount) || balance !== null || cumulative) {
      const amounts = Object.fromEntries(amountFields.map((f) => [f, parseStatementAmount(cellText(cells, f))])) as Record<AmountField, PrintedAmount>;
      taken.push({
        y: textRow.y,
        row: {
          sourcePage: pageNumber,
          sourceRow: taken.length + 1,
          sourceFragments: byExtraction([...cells.values()].flat()),
          rawDate: date,
          parsedDate,
          rawReference: reference,
          parsedReference: reference === null ? null : reference.replace(/\s+/g, '') || null,
          rawDescription: description ?? '',
          rawTaxPeriod: balance?.taxPeriod ?? null,
          parsedTaxPeriod: balance?.taxPeriod ?? null,
          ...amounts,
        },
      });
      continue;
    }
    const previous = taken.at(-1);
    const onlyDescription = cells.size === 1 && cells.has('description');
    if (previous && onlyDescription && previous.y - textRow.y > 0 && previous.y - textRow.y <= continuationReach) {
      previous.row.rawDescription = normaliseText(`${previous.row.rawDescription} ${description ?? ''}`);
      previous.row.sourceFragments = byExtraction([...previous.row.sourceFragments, ...cells.get('description')!]);
      previous.y = textRow.y;
      continue;
    }
    if (hasAmount && (cells.has('date') || cells.has('reference') || cells.has('description'))) unmapped = true;
  }
  return { found: true, rows: taken.map((t) => t.row), unmapped };
}

// ---- Header fields ---------------------------------------------------------------------------------

function readIssueDate(text: string): string | null {
  const m = /(?<![\p{L}\p{N}_])Date\s*:\s*(\d{4}\/\d{2}\/\d{2})(?!\d)/iu.exec(text);
  return m ? slashDate(m[1]!) : null;
}

function readStatementPeriod(text: string): [string, string] | null {
  const m = /Statement\s+period\s*:\s*(\d{4}\/\d{2}\/\d{2})\s+(?:to|-)\s+(\d{4}\/\d{2}\/\d{2})(?!\d)/i.exec(text);
  if (!m) return null;
  const start = slashDate(m[1]!);
  const end = slashDate(m[2]!);
  return start && end ? [start, end] : null;
}

function readTransactionYear(text: string): number | null {
  const m = /TRANSACTION\s+YEAR\s+(\d{4})(?!\d)/i.exec(text);
  return m ? Number(m[1]) : null;
}

const digitsOf = (text: string) => text.replace(/\D/g, '');

/** Where the registration-number label starts: one word holding the phrase, or "registration" followed by "number". */
function registrationLabel(items: readonly StatementTextItem[]): StatementTextItem | null {
  for (let i = 0; i < items.length; i += 1) {
    const text = normaliseText(items[i]!.rawText);
    if (/registration\s+number/i.test(text)) return items[i]!;
    if (/^registration$/i.test(text) && /^number(?![\p{L}\p{N}])/iu.test(normaliseText(items[i + 1]?.rawText ?? ''))) return items[i]!;
  }
  return null;
}

function readVatNumber(readingText: string, items: readonly StatementTextItem[]): string | null {
  const m = /(?:VAT\s+)?registration\s+number\s*:?\s*((?:\d *){9}\d)(?! *\d)/i.exec(readingText);
  if (m) return digitsOf(m[1]!);
  const label = registrationLabel(items);
  if (!label) return null;
  let best: { item: StatementTextItem; distance: number } | null = null;
  for (const item of items) {
    if (digitsOf(item.rawText).length !== 10) continue;
    const distance = Math.abs(item.y - label.y) + (item.x < label.x ? 100 : 0);
    if (best === null || distance < best.distance) best = { item, distance };
  }
  return best ? digitsOf(best.item.rawText) : null;
}

// ---- The reading -----------------------------------------------------------------------------------

const minimumTextLength = 40;

function messageOf(reason: unknown): string {
  if (reason instanceof Error) return `${reason.name} ${reason.message}`;
  if (typeof reason === 'string') return reason;
  if (typeof reason === 'object' && reason !== null) {
    const { name, message } = reason as { name?: unknown; message?: unknown };
    return [name, message].filter((t) => typeof t === 'string').join(' ');
  }
  return String(reason);
}

function rejected(code: RejectionCode): StatementExtraction {
  return { outcome: 'rejected', code, message: rejectionMessages[code] };
}

function pageRecord(page: PdfTextPage, index: number, kinds: readonly PageKind[]): StatementPage {
  return {
    pageNumber: index + 1,
    rotation: page.rotation,
    width: page.width,
    height: page.height,
    kind: kinds[index] ?? 'general_information',
    textItems: page.items.map((item, extractionIndex) => ({
      rawText: item.text,
      x: item.x,
      y: item.y,
      width: item.width,
      height: item.height,
      hasEOL: item.endsLine,
      extractionIndex,
    })),
  };
}

/** Reads a VATSA statement from its bytes, or refuses it with one of five codes; never throws. */
export async function extractVatsaStatement(bytes: Uint8Array, fileName: string, readPdf: StatementPdfReader): Promise<StatementExtraction> {
  try {
    return read(await readPdf(bytes.slice()), fileName);
  } catch (reason) {
    return rejected(/password|protected|encrypted/i.test(messageOf(reason)) ? 'protected_pdf' : 'malformed_pdf');
  }
}

function read(layer: PdfText, fileName: string): StatementExtraction {
  if (!/^[0-9a-f]{64}$/.test(layer.sha256) || !Number.isSafeInteger(layer.sizeBytes)) return rejected('malformed_pdf');
  const pageCount = layer.pages.length;
  const profileId: ProfileId | null = pageCount === 2 ? 'vatsa-short-v1' : pageCount === 3 ? 'vatsa-complex-v1' : null;
  const kinds = profileId ? profileKinds[profileId] : [];
  const pages = layer.pages.map((page, index) => pageRecord(page, index, kinds));

  const allText = normaliseText(pages.flatMap((p) => p.textItems.map((i) => i.rawText)).join(' '));
  if (allText.length < minimumTextLength) return rejected('image_only_pdf');
  if (profileId === null) return rejected('unsupported_layout');

  for (const page of pages) {
    for (const marker of extractionOrderText(page.textItems).matchAll(/(?<![\p{L}\p{N}_])page\s+(\d+)\s+of\s+(\d+)(?!\d)/giu)) {
      if (Number(marker[1]) !== page.pageNumber || Number(marker[2]) !== pageCount) return rejected('incomplete_document');
    }
  }

  const first = pages[0]!;
  const firstText = extractionOrderText(first.textItems);
  if (!wholeWord('VATSA').test(firstText) || !phrase('Statement of Account').test(firstText) || !transactionDetails.test(firstText) || !allocationInformation.test(firstText)) {
    return rejected('unsupported_layout');
  }

  const firstRows = groupTextRows(first.textItems);
  const readingText = firstRows.map((r) => r.text).join('\n');
  const issueDate = readIssueDate(readingText);
  const period = readStatementPeriod(readingText);
  const transactionYear = readTransactionYear(readingText);
  const sourceVatNumber = readVatNumber(readingText, first.textItems);
  if (issueDate === null || period === null || transactionYear === null || sourceVatNumber === null) return rejected('unsupported_layout');

  const firstTable = readTable(1, firstRows, 'first_page');
  if (!firstTable.found || firstTable.unmapped) return rejected('unsupported_layout');
  const rows = [...firstTable.rows];
  if (profileId === 'vatsa-complex-v1') {
    const second = readTable(2, groupTextRows(pages[1]!.textItems), 'continuation');
    if (!second.found || second.rows.length === 0 || second.unmapped) return rejected('incomplete_document');
    rows.push(...second.rows);
  }
  if (rows.length === 0 || rows.filter((r) => isCumulativeLine(r.rawDescription)).length !== 1) return rejected('incomplete_document');

  return {
    outcome: 'extracted',
    document: {
      sourceFileName: fileName,
      sourceSha256: layer.sha256,
      sourceSizeBytes: layer.sizeBytes,
      profileId,
      pageCount,
      issueDate,
      statementPeriodStart: period[0],
      statementPeriodEnd: period[1],
      transactionYear,
      sourceVatNumber,
      pages,
      rows,
    },
  };
}
