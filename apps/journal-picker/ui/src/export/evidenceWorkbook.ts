// The evidence workbook `journal-sample.xlsx`: the working paper showing how
// the sample was pulled (the memo, the completeness checks, one sheet per
// selection bucket, the routine journals left out, the method) and, for a
// population read with a row-by-row receipt, the source evidence down to
// every physical row. Built from the same inputs as the sample packet, for
// people to read; no program reads it back.
//
//   const built = await buildEvidenceWorkbook(inputs);
//   if (built.ok) save(built.bytes);

import { columnName, WorkbookWriter, type CellStyle, type PageSetup, type SheetWriter, type WrittenCell } from '@ledvik/ui-shared/workbook/writer';
import { formatCents, type BackupLine, type TotalledJournal } from '../report/journalValues';
import type { ReceiptV2 } from '../report/evidence/receipt';
import { reasonsText, type FlaggedJournal, type SelectedJournal } from '../selection/selection';
import {
  MONEY_OUT_OF_RANGE,
  MoneyRangeError,
  packetMoney,
  reportFileName,
  SIGN_BEFORE_EXPORT,
  signedInitials,
  type SampleExportInputs,
} from './packet';
import { countOf } from '@ledvik/ui-shared/display';

export const colours = { ink: 'FF0F1B2D', teal: 'FF0C7257', wash: 'FFF1F6F5', white: 'FFFFFFFF' } as const;
export const MONEY_FORMAT = '#,##0.00;(#,##0.00);0.00';
export const FOOTER = '&LLedvik Journal Picker&C&A&RPage &P of &N';
export const CREATOR = 'Ledvik Journal Picker';
const FONT = 'Calibri';

/** Printable height of an A4 landscape page less 1.2 inches of margins, points. */
export const PRINTABLE_HEIGHT = 508.88;

export type WorkbookResult = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

// ---------------------------------------------------------------- measuring

const DEFAULT_WIDTH = 10;

/** The height in points a wrapped text needs over a width of characters: 15 a line and 8, from 23 to 409. */
export function estimateHeight(text: string, width: number): number {
  const perLine = Math.max(8, 0.85 * width);
  const lines = text.split(/\r\n|\n|\r/).reduce((sum, piece) => sum + Math.max(1, Math.ceil(piece.length / perLine)), 0);
  return Math.min(409, Math.max(23, 15 * lines + 8));
}

type CellValue = string | number | null;

const measured = (value: CellValue) => (value === null ? '' : String(value));

// ---------------------------------------------------------------- money

/** Rands as a number up to fifteen digits of cents, else the grouped two-decimal text. */
export function moneyCellValue(cents: number): number | string {
  const money = packetMoney(cents);
  return typeof money === 'number' ? money : formatCents(cents);
}

// ---------------------------------------------------------------- styled sheets

interface Money {
  cents: number;
}

type Value = CellValue | Money;

const isMoney = (value: Value): value is Money => typeof value === 'object' && value !== null;

const solid = (argb: string) => ({ type: 'pattern' as const, pattern: 'solid' as const, fgColor: { argb } });

/** How a styled cell looks: Calibri, top-aligned and wrapped; size 11 in ink unless told. */
interface Look {
  bold?: boolean;
  size?: number;
  color?: string;
  fill?: string | null;
  /** In money format. */
  money?: boolean;
  /** Right-aligned. */
  right?: boolean;
}

/** The book being written and the number of each look in it, each look styled once. */
class Book {
  readonly writer = new WorkbookWriter({ creator: CREATOR, dated: false });
  private readonly looks = new Map<string, number>();

  look(look: Look): number {
    const key = `${look.bold === true}|${look.size ?? 11}|${look.color ?? colours.ink}|${look.fill ?? ''}|${look.money === true}|${look.right === true}`;
    let id = this.looks.get(key);
    if (id === undefined) {
      const style: CellStyle = {
        font: { name: FONT, size: look.size ?? 11, bold: look.bold === true, color: { argb: look.color ?? colours.ink } },
        alignment: { vertical: 'top', wrapText: true, ...(look.right === true ? { horizontal: 'right' as const } : {}) },
        ...(look.fill ? { fill: solid(look.fill) } : {}),
        ...(look.money === true ? { numFmt: MONEY_FORMAT } : {}),
      };
      id = this.writer.style(style);
      this.looks.set(key, id);
    }
    return id;
  }
}

interface HeldRow {
  cells: WrittenCell[];
  styles: number[];
  height: number;
}

/**
 * One of the eight styled sheets: a width per column and the row being
 * written. Its rows wait until the frozen rows are known (the table header's
 * when a data row follows it, else the title and banners), then go straight
 * into the package.
 */
class StyledSheet {
  readonly widths: readonly number[];
  readonly blocks: ReadonlyArray<readonly [number, number]>;
  /** The page set-up's pages high: 0 as many as needed, 1 one page. */
  fitToHeight = 0;
  private readonly book: Book;
  private readonly name: string;
  private sheet: SheetWriter | null = null;
  private readonly held: HeldRow[] = [];
  private readonly merges: Array<readonly [number, number, number]> = [];
  private rows = 0;
  private headerRow: number | null = null;
  private titleRows = 3;
  private filter: string | undefined;

  constructor(book: Book, name: string, widths: readonly number[], title: string, banners: readonly [string, string]) {
    this.book = book;
    this.name = name;
    this.widths = widths;
    this.blocks = widths.length === 15 ? [[1, 9], [10, 15]] : [[1, widths.length]];
    this.blockRow(title, { bold: true, size: 18, color: colours.white, fill: colours.ink, least: 36 });
    this.blockRow(banners[0], {});
    this.blockRow(banners[1], {});
  }

  get columnCount(): number {
    return this.widths.length;
  }

  get rowCount(): number {
    return this.rows;
  }

  /** The rows written and not yet in the package, for a last change to their heights. */
  get heldRows(): readonly HeldRow[] {
    return this.held;
  }

  private span(first: number, last: number): number {
    let width = 0;
    for (let column = first; column <= last; column += 1) width += this.widths[column - 1] ?? DEFAULT_WIDTH;
    return width;
  }

  /** Starts the sheet in the package with `frozenRows` held, and writes the rows waiting. */
  private open(frozenRows: number): SheetWriter {
    const sheet = this.book.writer.addSheet(this.name, {
      widths: this.widths,
      defaultRowHeight: 22,
      tabColor: colours.teal,
      frozen: { columns: 1, rows: frozenRows },
      showGridLines: false,
      page: {
        orientation: 'landscape',
        paperSize: 9,
        fitToWidth: this.widths.length === 15 ? 2 : 1,
        fitToHeight: this.fitToHeight,
        margins: { left: 0.3, right: 0.3, top: 0.4, bottom: 0.4, header: 0.2, footer: 0.2 },
      },
      footer: FOOTER,
    });
    for (const row of this.held) sheet.row(row.cells, row.styles, row.height);
    this.held.length = 0;
    for (const [row, first, last] of this.merges) sheet.merge(row, first, last);
    this.sheet = sheet;
    return sheet;
  }

  private write(cells: WrittenCell[], styles: number[], height: number): number {
    this.rows += 1;
    if (this.sheet) this.sheet.row(cells, styles, height);
    else this.held.push({ cells, styles, height });
    return this.rows;
  }

  private merge(row: number, first: number, last: number): void {
    if (this.sheet) this.sheet.merge(row, first, last);
    else this.merges.push([row, first, last]);
  }

  /** A title or banner row: merged like the title, the whole text in each block. */
  private blockRow(text: string, look: Look & { least?: number }): void {
    const cells: WrittenCell[] = [];
    const styles: number[] = [];
    let height = 0;
    const style = this.book.look(look);
    for (const [first, last] of this.blocks) {
      cells[first - 1] = text;
      for (let column = first; column <= last; column += 1) styles[column - 1] = style;
      height = Math.max(height, estimateHeight(text, this.span(first, last)));
    }
    const row = this.write(cells, styles, Math.max(look.least ?? 0, height));
    for (const [first, last] of this.blocks) this.merge(row, first, last);
  }

  private wideRow(text: string, look: Look, least: number): void {
    const style = this.book.look(look);
    const row = this.write([text], new Array<number>(this.columnCount).fill(style), Math.max(least, estimateHeight(text, this.span(1, this.columnCount))));
    this.merge(row, 1, this.columnCount);
  }

  note(text: string): void {
    this.wideRow(text, { fill: colours.wash }, 32);
  }

  section(text: string): void {
    this.wideRow(text, { bold: true, color: colours.white, fill: colours.teal }, 27);
  }

  label(label: string, value: Value): void {
    const number = this.rows + 1;
    const fill = number % 2 === 0 ? colours.wash : null;
    const written = isMoney(value) ? moneyCellValue(value.cents) : value;
    const styles: number[] = [];
    for (let column = 1; column <= this.columnCount; column += 1) {
      styles.push(this.book.look({ bold: column <= 2, fill, money: column >= 3 && isMoney(value), right: false }));
    }
    const height = Math.max(estimateHeight(label, 44), estimateHeight(measured(written), this.span(3, this.columnCount)));
    this.write([label, null, written], styles, height);
    this.merge(number, 1, 2);
    this.merge(number, 3, this.columnCount);
  }

  tableHeader(headings: readonly string[]): void {
    let height = 38;
    const style = this.book.look({ bold: true, size: 10, color: colours.white, fill: colours.teal });
    headings.forEach((heading, index) => {
      height = Math.max(height, estimateHeight(heading, this.widths[index] ?? DEFAULT_WIDTH));
    });
    this.headerRow = this.write([...headings], new Array<number>(headings.length).fill(style), height);
  }

  /** A row of a table whose money columns (1-based) are right-aligned in money format, blank or not. */
  tableRow(values: readonly Value[], moneyColumns: readonly number[] = []): void {
    // The first data row fixes the frozen rows at the table's header.
    if (this.sheet === null && this.headerRow !== null) {
      this.titleRows = this.headerRow;
      this.open(this.headerRow);
    }
    const fill = (this.rows + 1) % 2 === 0 ? colours.wash : colours.white;
    const plainLook = this.book.look({ fill, money: false, right: false });
    const moneyLook = this.book.look({ fill, money: true, right: true });
    let height = 0;
    const cells: WrittenCell[] = [];
    const styles: number[] = [];
    values.forEach((value, index) => {
      const written = isMoney(value) ? moneyCellValue(value.cents) : value;
      const money = isMoney(value) || moneyColumns.includes(index + 1);
      cells.push(written);
      styles.push(money ? moneyLook : plainLook);
      height = Math.max(height, estimateHeight(measured(written), this.widths[index] ?? DEFAULT_WIDTH));
    });
    this.write(cells, styles, height);
  }

  /** After a table: with a data row, the filter and the print titles reach its header. */
  tableTail(columns: number): void {
    const header = this.headerRow;
    this.headerRow = null;
    if (header === null || this.rows <= header) return;
    this.filter = `A${header}:${columnName(columns)}${this.rows}`;
  }

  /** The last step: the print area from A1 to the last column and row, the print titles and the filter. */
  end(): void {
    const sheet = this.sheet ?? this.open(this.titleRows);
    sheet.printArea = `A1:${columnName(this.columnCount)}${Math.max(1, this.rows)}`;
    sheet.printTitlesRow = `1:${this.titleRows}`;
    sheet.printTitlesColumn = 'A:A';
    sheet.autoFilter = this.filter;
    sheet.end();
  }
}

// ---------------------------------------------------------------- texts

const BUCKET_WIDTHS = [17, 14, 20, 14, 40, 18, 18, 12, 28, 12, 19, 34, 18, 18, 40];
const SIX_WIDTHS = [24, 20, 22, 22, 22, 22];
const EXCLUDED_WIDTHS = [17, 14, 42, 18, 18, 32, 22];
const BUCKET_MONEY_COLUMNS = [6, 7, 13, 14];
const EXCLUDED_MONEY_COLUMNS = [4, 5];

const BUCKET_HEADINGS = [
  'Journal ID',
  'Date',
  'Posted by',
  'Posted on',
  'Description',
  'Debit',
  'Credit',
  'Balances',
  'Reasons',
  'Weekend',
  'Posted after year end',
  'Account',
  'Line debit',
  'Line credit',
  'Line description',
];

const isV2 = (inputs: SampleExportInputs): ReceiptV2 | null =>
  inputs.result.importEvidence?.version === 2 ? inputs.result.importEvidence : null;

/** Whether the workbook reads every journal of the report (its source postings sheet lists them all), not only the selection's. */
export const readsReportJournals = (inputs: SampleExportInputs): boolean => isV2(inputs) !== null;

function populationLabel(inputs: SampleExportInputs): string {
  return isV2(inputs)?.grammar === 'hierarchicalBatchListing' ? 'Posted journals eligible for sampling' : 'Journals in the report';
}

/** The Journal ID column's text: batch and entry, else document number and namespace, else the journal ID. */
export function journalLabel(journal: TotalledJournal): string {
  const hierarchical = journal.lines.find((line) => line.hierarchicalEvidence !== undefined)?.hierarchicalEvidence;
  if (hierarchical) return `Batch ${hierarchical.batchNumber} · Entry ${hierarchical.entryNumber}`;
  const flat = journal.lines.find((line) => line.flatRegisterEvidence !== undefined)?.flatRegisterEvidence;
  if (flat) {
    return `Document No ${flat.documentNo}${flat.namespaceValues.map((v) => ` · ${v.field} ${JSON.stringify(v.value)}`).join('')}`;
  }
  return journal.journalId;
}

const orBlank = (text: string | null | undefined): string | null => (text === null || text === undefined || text === '' ? null : text);

// ---------------------------------------------------------------- sheets

function selectionMemo(book: Book, inputs: SampleExportInputs, banners: [string, string], initials: string): void {
  const s = new StyledSheet(book, 'Selection memo', SIX_WIDTHS, 'Journal sample: selection memo', banners);
  const { settings, result, selection } = inputs;
  s.section('Selection at a glance');
  s.label('Unique journals selected', selection.sample.length);
  s.label(populationLabel(inputs), result.completeness.journalCount);
  s.label('Material journals', selection.material.length);
  s.label('Year-end journals', selection.yearEnd.length);
  s.label('Unusual journals', selection.unusual.length);
  s.label('Kept from routine', selection.keptRoutine.length);
  s.label('Routine journals excluded', selection.excludedRoutine.length);
  s.note('A journal can appear in both the material and year-end sheets. Unique journals selected counts each selected journal once.');
  s.section('Engagement and source');
  s.label('Entity', settings.entityName.trim() === '' ? 'Not entered' : settings.entityName.trim());
  s.label('Financial year end', settings.yearEnd);
  s.label('Performance materiality', { cents: settings.performanceMaterialityCents });
  s.label('Preparer initials', initials);
  s.label('Source file', reportFileName(inputs.fileName));
  s.label('Report format read', result.formatLabel);
  const evidence = result.importEvidence;
  if (evidence !== undefined) {
    s.label('Source fingerprint', evidence.sourceFingerprint);
    s.label('Journal grouping', evidence.grouping);
    s.label('Grouping and scope confirmed', evidence.scopeConfirmed ? 'Yes' : 'Explicit Journal ID; posting status is not inferred');
    s.label('Source heading row / columns', `${evidence.headerRow} / ${evidence.selectedColumns.join(', ')}`);
  }
  for (const issue of result.issues) s.note(`Source row ${issue.row}: ${issue.message}`);
  s.label('Journals in the general ledger (clerk)', inputs.clerkCount ?? 'Not entered; compare the count above to the GL');
  s.note('This workbook documents how the sample was pulled. It does not reach an audit conclusion, determine sample size, or assert ISA / IRBA compliance.');
  // Tightened for printing, and one page tall when it fits.
  const tighter = new Map([
    [36, 30],
    [27, 22],
    [23, 18],
  ]);
  let total = 0;
  for (const row of s.heldRows) {
    row.height = tighter.get(row.height) ?? row.height;
    total += row.height;
  }
  if (total <= PRINTABLE_HEIGHT) s.fitToHeight = 1;
  s.end();
}

function completenessSheet(book: Book, inputs: SampleExportInputs, banners: [string, string]): void {
  const s = new StyledSheet(book, 'Completeness', SIX_WIDTHS, 'Population completeness notes', banners);
  const c = inputs.result.completeness;
  s.section('Report checks');
  if (isV2(inputs)?.grammar === 'hierarchicalBatchListing') {
    s.note(
      'Compare the GL count only with Posted journals eligible for sampling. Other source entries remain separately retained on the Source evidence and Source postings sheets.',
    );
  }
  s.label(populationLabel(inputs), c.journalCount);
  s.label('First numeric journal ID', c.numericIdMin ?? 'None');
  s.label('Last numeric journal ID', c.numericIdMax ?? 'None');
  s.label('IDs appear out of order', c.appearanceOutOfOrder ? 'Yes' : 'No');
  s.label('More than one ID pattern', c.mixedIdSeries ? 'Yes, gaps are inside each pattern' : 'No');
  s.label('Unbalanced journals', c.unbalancedJournalIds.length === 0 ? 'None' : c.unbalancedJournalIds.join(', '));
  s.label('Clerk GL journal count', inputs.clerkCount ?? 'Not entered');
  if (inputs.clerkCount !== null) {
    s.label('Count agrees to GL', inputs.clerkCount === c.journalCount ? 'Yes' : 'No, investigate the difference');
  }
  s.section('Journal numbers that do not follow on each other');
  s.tableHeader(['After ID', 'Next ID present', 'Missing numbers']);
  for (const gap of c.gaps) s.tableRow([gap.afterId, gap.beforeId, gap.missingCount]);
  s.tableTail(3);
  if (c.gaps.length === 0) {
    s.note(
      c.numericIdMin === null
        ? 'Journal numbering not assessed: these source identities do not establish one numeric sequence.'
        : 'None. The numeric IDs in this report follow on each other.',
    );
  }
  s.note(
    'Completeness against the general ledger remains a clerk procedure: compare the journal count and numbering to the GL. This tool has not read the GL.',
  );
  s.end();
}

const yes = (flag: boolean) => (flag ? 'Yes' : null);

function lineValues(line: BackupLine | undefined): Value[] {
  if (line === undefined) return [null, null, null, null];
  return [
    orBlank(line.accountName) ?? orBlank(line.accountCode),
    line.debitCents === 0 ? null : { cents: line.debitCents },
    line.creditCents === 0 ? null : { cents: line.creditCents },
    orBlank(line.description),
  ];
}

function bucketSheet(
  book: Book,
  name: string,
  bucketNote: string,
  journals: readonly SelectedJournal[],
  banners: [string, string],
): void {
  const s = new StyledSheet(book, name, BUCKET_WIDTHS, name, banners);
  s.note(`${countOf(journals.length, 'journal')} • Amounts in ZAR (R). ${bucketNote}`);
  s.note('Journal totals appear on the first line only. Journal identity and reasons repeat on every detail line so filtered rows remain identifiable.');
  s.tableHeader(BUCKET_HEADINGS);
  for (const { journal, reasons, flags } of journals) {
    const label = journalLabel(journal);
    const reasonText = reasonsText(reasons);
    const lines: Array<BackupLine | undefined> = journal.lines.length === 0 ? [undefined] : journal.lines;
    lines.forEach((line, index) => {
      const values: Value[] = [
        label,
        orBlank(journal.date),
        orBlank(journal.postedBy),
        orBlank(journal.postedOn),
        orBlank(journal.description),
        index === 0 ? { cents: journal.debitTotalCents } : null,
        index === 0 ? { cents: journal.creditTotalCents } : null,
        journal.balances ? 'Yes' : 'No',
        reasonText,
        yes(flags.weekend),
        yes(flags.postedAfterYearEnd),
        ...lineValues(line),
      ];
      s.tableRow(values, BUCKET_MONEY_COLUMNS);
    });
  }
  s.tableTail(15);
  if (journals.length === 0) s.note('No journals in this selection bucket.');
  s.end();
}

function routineExcludedSheet(book: Book, inputs: SampleExportInputs, banners: [string, string]): void {
  const s = new StyledSheet(book, 'Routine excluded', EXCLUDED_WIDTHS, 'Routine journals excluded after clerk review', banners);
  const excluded: readonly FlaggedJournal[] = inputs.selection.excludedRoutine;
  s.note(`${countOf(excluded.length, 'journal')} excluded • Amounts in ZAR (R).`);
  s.tableHeader(['Journal ID', 'Date', 'Description', 'Debit', 'Credit', 'Keyword hits', 'Kept back into sample?']);
  for (const { journal, flags } of excluded) {
    const values: Value[] = [
      journalLabel(journal),
      orBlank(journal.date),
      orBlank(journal.description),
      { cents: journal.debitTotalCents },
      { cents: journal.creditTotalCents },
      flags.routineKeywordHits.join(', '),
      'No',
    ];
    s.tableRow(values, EXCLUDED_MONEY_COLUMNS);
  }
  s.tableTail(7);
  if (excluded.length === 0) s.note('No journals excluded after routine review.');
  if (inputs.selection.keptFromRoutine.length > 0) {
    s.section('Journals that matched a routine keyword but were ticked by the clerk to keep');
    s.note(inputs.selection.keptFromRoutine.join(', '));
  }
  s.end();
}

function methodSheet(book: Book, inputs: SampleExportInputs, banners: [string, string]): void {
  const s = new StyledSheet(book, 'Method', SIX_WIDTHS, 'How this sample was pulled', banners);
  const { settings } = inputs;
  s.section('Material journals');
  s.note('A journal is material when any one posting line is at or above performance materiality. The whole journal is kept, not only that line.');
  s.section('Year-end journals');
  s.note('A journal is year-end when its journal / effective date equals the financial year end entered by the clerk.');
  s.section('Posted after year end');
  s.note('A journal dated after year end, or posted after year end and not itself a year-end journal, is flagged unusual.');
  s.section('Weekends');
  s.note('Saturday and Sunday are computed from the civil calendar. Public holidays are not applied (they change year on year).');
  s.section('Routine journals');
  s.note(
    'Keyword matches are proposed for exclusion. The clerk reviews them and may tick a journal to keep it (including where a keyword fired on a material or year-end journal).',
  );
  s.label('Routine keywords used', settings.routineKeywords.length === 0 ? 'None' : settings.routineKeywords.join(', '));
  s.label('Unusual keywords used', settings.unusualKeywords.length === 0 ? 'None' : settings.unusualKeywords.join(', '));
  s.section('Unusual journals');
  s.note('The remainder is shown to the clerk. Keyword hits and weekends are highlighted; they do not select the journal. The clerk ticks unusual.');
  s.note('This sheet is documentation for the audit file. It is not an audit opinion.');
  s.end();
}

// ---------------------------------------------------------------- plain evidence sheets

const centsText = (cents: number | null | undefined): string | null => (cents === null || cents === undefined ? null : String(cents));
const missing = (text: string | null) => (text === null || text === '' ? '(missing)' : text);
const sourceCodeText = (value: string | null) => (value === null ? '(not supplied)' : JSON.stringify(value));

/** The Source evidence sheet's rows, in order; called twice, to measure the columns and to write them. */
function* sourceEvidenceRows(receipt: ReceiptV2): Generator<CellValue[]> {
  yield ['Journal Picker source evidence'];
  yield ['Grammar', receipt.grammar];
  yield ['Source fingerprint', receipt.sourceFingerprint];
  yield ['Grouping', receipt.grouping];
  yield ['Scope confirmed', receipt.scopeConfirmed ? 'Yes' : 'No'];
  yield ['Header rows', receipt.headerRows.join(', ')];
  yield ['Selected columns', receipt.selectedColumns.join(', ')];
  yield ['Selected roles', receipt.selectedColumnRoles.map((r) => `${r.role}: column ${r.column}`).join('; ')];
  if (receipt.grammar === 'flatDocumentRegister') {
    yield ['Grouping fields', (receipt.groupingFields ?? []).join(' + ')];
    yield ['Source Code', 'Posting rows'];
    for (const count of receipt.sourceCodeCounts ?? []) yield [sourceCodeText(count.value), count.rowCount];
  }
  if (receipt.grammar === 'hierarchicalBatchListing') {
    yield ['Batch', 'Creation date', 'Batch status', 'Control row', 'Control debit cents', 'Control credit cents'];
    for (const batch of receipt.batches ?? []) {
      yield [
        batch.batchNumber,
        batch.creationDate,
        missing(batch.status),
        batch.batchTotal?.sourceRow ?? null,
        centsText(batch.batchTotal?.debitCents),
        centsText(batch.batchTotal?.creditCents),
      ];
    }
    yield [
      'Batch',
      'Entry',
      'Entry status',
      'Eligible',
      'Posting date',
      'Document date',
      'Control row',
      'Control debit cents',
      'Control credit cents',
      'Posting debit cents',
      'Posting credit cents',
    ];
    for (const entry of receipt.entries ?? []) {
      yield [
        entry.batchNumber,
        entry.entryNumber,
        missing(entry.status),
        entry.eligible ? 'Yes' : 'No',
        entry.postingDate,
        entry.documentDate,
        entry.entryTotal?.sourceRow ?? null,
        centsText(entry.entryTotal?.debitCents),
        centsText(entry.entryTotal?.creditCents),
        String(entry.postingDebitTotalCents),
        String(entry.postingCreditTotalCents),
      ];
    }
    yield ['Excluded entry', 'Batch status', 'Entry status', 'Reason', 'Source posting rows'];
    for (const excluded of receipt.excludedSourceJournals ?? []) {
      yield [
        excluded.journalId,
        missing(excluded.batchStatus),
        missing(excluded.entryStatus),
        excluded.exclusionReason,
        excluded.lines.map((line) => line.sourceRow).join(', '),
      ];
    }
  }
  yield [];
  yield ['Physical row', 'Disposition', 'Related row', 'Batch', 'Journal key', 'Description', 'Observations'];
  for (const d of receipt.rowDispositions) {
    yield [
      d.row,
      d.disposition,
      d.relatedRow ?? null,
      orBlank(d.batchNumber),
      orBlank(d.journalId),
      orBlank(d.description),
      d.observations === undefined || d.observations.length === 0 ? null : d.observations.join(' | '),
    ];
  }
}

function sourceEvidenceSheet(book: Book, receipt: ReceiptV2): void {
  const longest: number[] = [];
  for (const values of sourceEvidenceRows(receipt)) {
    values.forEach((value, index) => {
      longest[index] = Math.max(longest[index] ?? 0, measured(value).length);
    });
  }
  const widths = longest.map((length) => Math.min(60, Math.max(14, length + 2)));
  plainSheet(book, 'Source evidence', widths, 15, sourceEvidenceRows(receipt));
}

/** The page set-up a spreadsheet gives a new sheet: portrait, one page, no fit. */
const PLAIN_PAGE: PageSetup = {
  orientation: 'portrait',
  fitToWidth: 1,
  fitToHeight: 1,
  fitToPage: false,
  margins: { left: 0.7, right: 0.7, top: 0.75, bottom: 0.75, header: 0.3, footer: 0.3 },
};

/**
 * A sheet of plain rows: the first frozen, its cells with values bold white
 * on ink; a filter over everything; the print area.
 */
function plainSheet(book: Book, name: string, widths: readonly number[], titleSize: number | undefined, rows: Iterable<CellValue[]>): void {
  const sheet = book.writer.addSheet(name, { widths, frozen: { columns: 0, rows: 1 }, page: PLAIN_PAGE });
  const title = book.writer.style({
    font: { name: FONT, bold: true, color: { argb: colours.white }, ...(titleSize === undefined ? {} : { size: titleSize }) },
    fill: solid(colours.ink),
  });
  let first = true;
  for (const values of rows) {
    if (first) sheet.row(values, values.map((value) => (value === null || value === '' ? 0 : title)));
    else sheet.row(values);
    first = false;
  }
  const area = `A1:${columnName(widths.length)}${Math.max(1, sheet.rowCount)}`;
  sheet.autoFilter = `A1:${columnName(widths.length)}${sheet.rowCount}`;
  sheet.printArea = area;
  sheet.end();
}

const POSTING_COLUMNS: ReadonlyArray<readonly [string, number]> = [
  ['Eligibility', 18],
  ['Journal key', 36],
  ['Source row', 12],
  ['Date', 14],
  ['Account code', 18],
  ['Account name', 28],
  ['Description', 40],
  ['Reference', 20],
  ['Debit cents', 16],
  ['Credit cents', 16],
  ['Companion source row', 18],
  ['Batch ID', 20],
  ['Companion user', 20],
  ['Contra account', 20],
  ['Posting user', 20],
  ['Document No', 22],
  ['Entry No', 18],
  ['Source Code', 22],
  ['Document Type', 18],
  ['Signed amount cents', 22],
  ['Reported debit cents', 22],
  ['Reported credit cents', 22],
  ['User ID', 18],
  ['Grouping namespaces', 45],
  ['Batch number', 20],
  ['Entry number', 20],
  ['Posting date evidence', 22],
  ['Document date evidence', 22],
];

function postingRow(eligibility: string, journalKey: string, line: BackupLine): CellValue[] {
  const paired = line.companionEvidence;
  const flat = line.flatRegisterEvidence;
  const batch = line.hierarchicalEvidence;
  return [
    eligibility,
    journalKey,
    line.sourceRow,
    line.date,
    line.accountCode,
    line.accountName,
    line.description,
    line.reference,
    String(line.debitCents),
    String(line.creditCents),
    paired?.sourceRow ?? null,
    paired?.batchId ?? null,
    paired?.userId ?? null,
    paired?.contraAccount ?? null,
    paired?.postingUserId ?? null,
    flat?.documentNo ?? null,
    flat?.entryNo ?? null,
    flat === undefined ? null : sourceCodeText(flat.sourceCode),
    flat?.documentType ?? null,
    centsText(flat?.signedAmountCents),
    centsText(flat?.reportedDebitCents),
    centsText(flat?.reportedCreditCents),
    flat?.userId ?? null,
    flat === undefined ? null : flat.namespaceValues.map((v) => `${v.field}=${JSON.stringify(v.value)}`).join('; '),
    batch?.batchNumber ?? null,
    batch?.entryNumber ?? null,
    batch?.postingDate ?? null,
    batch?.documentDate ?? null,
  ].map((value) => (value === '' ? null : value));
}

function* postingRows(inputs: SampleExportInputs, receipt: ReceiptV2): Generator<CellValue[]> {
  yield POSTING_COLUMNS.map(([heading]) => heading);
  for (const journal of inputs.result.journals) {
    for (const line of journal.lines) yield postingRow('Eligible', journal.journalId, line);
  }
  if (receipt.grammar === 'hierarchicalBatchListing') {
    for (const excluded of receipt.excludedSourceJournals ?? []) {
      for (const line of excluded.lines) yield postingRow(`Excluded: ${excluded.exclusionReason}`, excluded.journalId, line);
    }
  }
}

function sourcePostingsSheet(book: Book, inputs: SampleExportInputs, receipt: ReceiptV2): void {
  plainSheet(
    book,
    'Source postings',
    POSTING_COLUMNS.map(([, width]) => width),
    undefined,
    postingRows(inputs, receipt),
  );
}

// ---------------------------------------------------------------- the workbook

const BUCKETS = [
  ['Material sample', 'material', 'Whole journal kept because a line is at or above performance materiality.'],
  ['Year-end sample', 'yearEnd', 'Whole journal kept because the journal date equals the financial year end.'],
  ['Unusual sample', 'unusual', 'Journals ticked by the clerk as unusual, including journals dated or posted after year end.'],
  ['Kept from routine', 'keptRoutine', 'Routine journals the clerk ticked Keep, so they stay in the sample.'],
] as const;

/** The workbook's bytes, or the failure that stops the export. */
export async function buildEvidenceWorkbook(inputs: SampleExportInputs): Promise<WorkbookResult> {
  const initials = signedInitials(inputs.initials);
  if (initials === null) return { ok: false, message: SIGN_BEFORE_EXPORT };
  const book = new Book();
  const entity = inputs.settings.entityName.trim();
  const banners: [string, string] = [
    `${entity === '' ? 'Entity not entered' : entity} • Year ended ${inputs.settings.yearEnd} • Prepared by ${initials}`,
    `Source: ${reportFileName(inputs.fileName)} • ${inputs.result.formatLabel} • Amounts in ZAR (R)`,
  ];
  try {
    selectionMemo(book, inputs, banners, initials);
    completenessSheet(book, inputs, banners);
    for (const [name, key, note] of BUCKETS) bucketSheet(book, name, note, inputs.selection[key], banners);
    routineExcludedSheet(book, inputs, banners);
    methodSheet(book, inputs, banners);
    const receipt = isV2(inputs);
    if (receipt !== null) {
      sourceEvidenceSheet(book, receipt);
      sourcePostingsSheet(book, inputs, receipt);
    }
    return { ok: true, bytes: book.writer.finish() };
  } catch (error) {
    if (error instanceof MoneyRangeError) return { ok: false, message: MONEY_OUT_OF_RANGE };
    const message = error instanceof Error && error.message !== '' ? error.message : 'The workbook could not be written.';
    return { ok: false, message };
  }
}
