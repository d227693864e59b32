// The client's VAT working paper as an xlsx workbook of ten sheets: the year
// grid of the returns, a summary, the period reconciliations, books figures,
// reconciling items, imported values, import warnings, the audit trail, the
// annual reconciliation and the SARS account evidence. Every figure
// comes from the reconciliation engines and is written as a value; the
// workbook holds no formulas.
//
//   const bytes = await buildVatWorkingPaper(client);

import type ExcelJS from 'exceljs';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { evaluateAnnualReconciliation, type AnnualEvaluation } from '../reconciliation/annual';
import { isMaterial, reconcilePeriod, summariseYear, type PeriodReconciliation, type YearSummary } from '../reconciliation/period';
import { roundToCents } from '../vat201/amounts';
import { boxValue } from '../vat201/boxes';
import type { VatClient, VatPeriod } from '../document/document';
import { addAnnualSheet } from './annualSheet';
import { addSarsSheet } from './sarsSheet';
import { addAuditTrail, addBooksFigures, addImportWarnings, addImportedValues, addPeriodRecon, addReconItems } from './periodSheets';
import {
  columnSum,
  columnWidths,
  dateCell,
  fill,
  headerStyle,
  paperColours,
  paperFormats,
  statusStyle,
  textOrBlank,
  titleRow,
  yearEndDate,
} from './paperLook';

/** The sheets of the working paper, in order. */
export const workingPaperSheetNames = [
  'VAT recon',
  'Summary',
  'VAT201 Period Recon',
  'Books Figures',
  'Recon Items',
  'VAT201 Imported Values',
  'Import Warnings',
  'Audit Trail',
  'Annual Reconciliation',
  'SARS Account (VATSA)',
] as const;

export const workbookProperties = {
  creator: 'Ledvik VAT Desk',
  company: 'Ledvik',
  subject: 'VAT201 reconciliation working paper',
} as const;

/** What every sheet builder is given. */
export interface PaperContext {
  book: ExcelJS.Workbook;
  client: VatClient;
  summary: YearSummary;
  /** The annual evaluation, computed once per build. */
  evaluation: AnnualEvaluation;
  now: Date;
}

const gridBoxes = ['1', '1A', '2', '2A', '3', '4', '4A', '13', '14', '15', '19', '20', '25', '38'] as const;
const gridColumns = 20;

const gridHeaders = [
  'Period', 'Start', 'End', '1 Standard', '1A Capital', '2 Zero-rated', '2A Exports', '3 Exempt', '4 Output',
  '4A Capital out', '13 Total out', '14 Capital in', '15 Other in', '19 Total in', '20 Payable', '25 Diesel',
  '38 After diesel', 'Books net', 'Unexplained', 'Status',
];

const gridGroups: readonly [number, number, string][] = [
  [1, 3, 'Period'],
  [4, 8, 'Supplies (excluding VAT)'],
  [9, 11, 'Output VAT'],
  [12, 14, 'Input VAT'],
  [15, 17, 'Payable / diesel'],
  [18, 20, 'Books recon'],
];

const booksIncomeFields = [
  'booksStandardRatedTurnover',
  'booksZeroRatedTurnover',
  'booksOtherIncome',
  'booksExemptIncome',
  'booksProceedsOnAssetsSold',
] as const;

/** The books income of one period: its five income lines added, blank when none is entered. */
function booksIncome(period: VatPeriod): number | null {
  return columnSum(booksIncomeFields.map((f) => period.books[f]));
}

function labelRows(sheet: ExcelJS.Worksheet, first: number, rows: readonly [string, ExcelJS.CellValue, string?][]): void {
  rows.forEach(([label, value, format], k) => {
    const row = sheet.getRow(first + k);
    row.getCell(1).value = label;
    const cell = row.getCell(2);
    cell.value = value;
    if (format !== undefined) cell.numFmt = format;
  });
}

function clientRows(ctx: PaperContext): [string, ExcelJS.CellValue, string?][] {
  const { client } = ctx;
  return [
    ['Client', textOrBlank(client.clientName)],
    ['VAT number', textOrBlank(client.vatNumber), paperFormats.text],
    ['Year ended', yearEndDate(client.financialYear, client.financialYearEndMonth), paperFormats.date],
  ];
}

/** Sheet 1: the year grid of the returns with its totals, turnover and VAT control. */
export function addYearGrid(ctx: PaperContext): void {
  const { book, client, summary } = ctx;
  const sheet = book.addWorksheet('VAT recon', {
    views: [{ state: 'frozen', xSplit: 1, ySplit: 10, showGridLines: false }],
    pageSetup: { orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0 },
    headerFooter: { oddFooter: '&L&9VAT recon&C&9Page &P of &N&R&9Ledvik VAT Desk' },
  });
  columnWidths(sheet, [14, 12, 12, ...Array<number>(13).fill(13), 14, 13, 13, 22]);
  for (let c = 1; c <= gridColumns; c += 1) sheet.getColumn(c).alignment = { vertical: 'middle', wrapText: false };
  sheet.getColumn(20).width = 22;
  sheet.getColumn(20).alignment = { vertical: 'top', wrapText: false };

  titleRow(sheet, 'Ledvik VAT Desk — VAT recon', gridColumns, 16, 32);

  labelRows(sheet, 2, [
    ...clientRows(ctx),
    ['Period type', textOrBlank(client.periodType)],
    ['Generated', ctx.now, paperFormats.dateTime],
  ]);

  sheet.mergeCells(7, 1, 7, gridColumns);
  const note = sheet.getCell(7, 1);
  note.value = 'Year grid from the VAT201 boxes. Supporting extracts follow on later sheets. Figures are values, not live Excel formulas.';
  note.font = { italic: true, size: 9, color: { argb: paperColours.slate } };
  sheet.getRow(7).height = 18;

  const groups = sheet.getRow(9);
  groups.height = 20;
  for (const [from, to, heading] of gridGroups) {
    sheet.mergeCells(9, from, 9, to);
    groups.getCell(from).value = heading;
    for (let c = from; c <= to; c += 1) {
      const cell = groups.getCell(c);
      cell.font = { bold: true, size: 9, color: { argb: paperColours.white } };
      cell.fill = fill(paperColours.navy);
      cell.alignment = { horizontal: 'center', vertical: 'middle' };
    }
  }
  const header = sheet.getRow(10);
  header.values = gridHeaders;
  headerStyle(header, gridColumns);

  const computed = client.periods.map((p) => reconcilePeriod(p, client.vatNumber));
  let at = 11;
  client.periods.forEach((period, k) => {
    const r: PeriodReconciliation = computed[k]!;
    const row = sheet.getRow(at);
    row.values = [
      period.periodCode,
      dateCell(period.periodStart),
      dateCell(period.periodEnd),
      ...gridBoxes.map((code) => boxValue(period.vat201, code)),
      r.booksNet,
      r.unexplained,
      r.derivedStatus,
    ];
    row.height = 18;
    styleGridRow(row);
    statusStyle(row.getCell(20));
    at += 1;
  });
  const lastPeriodRow = at - 1;

  const sums = (code: string) => columnSum(client.periods.map((p) => boxValue(p.vat201, code)));
  const total = sheet.getRow(at);
  total.values = [
    'Total',
    null,
    null,
    ...['1', '1A', '2', '2A', '3', '4', '4A', '13', '14', '15', '19'].map(sums),
    summary.totalVat201Net,
    sums('25'),
    sums('38'),
    summary.totalBooksNet,
    // A client without periods has a total row of empty sums.
    client.periods.length === 0 ? null : summary.unexplainedDifference,
    summary.yearStatus,
  ];
  styleGridRow(total);
  for (let c = 1; c <= gridColumns; c += 1) {
    const cell = total.getCell(c);
    cell.font = { bold: true };
    cell.fill = fill(paperColours.paleBlue);
  }
  statusStyle(total.getCell(20));
  if (client.periods.length > 0) sheet.autoFilter = { from: { row: 10, column: 1 }, to: { row: lastPeriodRow, column: gridColumns } };

  // Turnover recon.
  at += 2;
  sheet.getCell(at, 1).value = 'Turnover recon';
  sheet.getCell(at, 1).font = { bold: true, size: 11 };
  const turnoverHeader = sheet.getRow(at + 1);
  turnoverHeader.values = ['Measure', 'VAT201', 'Books', 'Reconciling items', 'Difference'];
  headerStyle(turnoverHeader, 5);
  const declared = ctx.evaluation.totals.declaredSalesAndNonSuppliesBasis.value;
  const books = columnSum(client.periods.map(booksIncome));
  const items = roundToCents(client.periods.reduce((s, p) => s + p.reconItems.reduce((t, i) => t + i.amount, 0), 0));
  const turnover = sheet.getRow(at + 2);
  turnover.values = [
    'Sales and non-supplies for the year',
    declared,
    books,
    items,
    declared === null || books === null ? null : roundToCents(declared - books - items),
  ];
  turnover.height = 18;
  for (let c = 2; c <= 5; c += 1) turnover.getCell(c).numFmt = paperFormats.money;

  // VAT control.
  at += 4;
  sheet.getCell(at, 1).value = 'VAT control';
  sheet.getCell(at, 1).font = { bold: true, size: 11 };
  const controlHeader = sheet.getRow(at + 1);
  controlHeader.values = ['Measure', 'Amount', 'Status'];
  headerStyle(controlHeader, 3);
  const missing = 'Incomplete — dependent source is missing';
  const controls: [string, number | null, string][] = [
    ['VAT201 net (Box 20)', summary.totalVat201Net, summary.totalVat201Net === null ? 'Incomplete — at least one Box 20 is missing' : 'Complete'],
    ['Books net', summary.totalBooksNet, summary.totalBooksNet === null ? 'Incomplete — at least one books VAT component is missing' : 'Complete'],
    ['Net difference', summary.netDifference, summary.netDifference === null ? missing : 'Complete'],
    [
      'Unexplained difference',
      summary.unexplainedDifference,
      summary.unexplainedDifference === null ? missing : isMaterial(summary.unexplainedDifference) ? 'Review' : 'Immaterial / nil',
    ],
  ];
  controls.forEach((values, k) => {
    const row = sheet.getRow(at + 2 + k);
    row.values = values;
    row.height = 18;
    row.getCell(2).numFmt = paperFormats.money;
    statusStyle(row.getCell(3));
  });
}

/** A grid row: dates and money formatted, centred vertically, not wrapped. */
function styleGridRow(row: ExcelJS.Row): void {
  for (let c = 1; c <= gridColumns; c += 1) {
    const cell = row.getCell(c);
    if ((c === 2 || c === 3) && cell.value instanceof Date) cell.numFmt = paperFormats.date;
    if (c >= 4 && c <= 19) cell.numFmt = paperFormats.money;
    cell.alignment = { vertical: c === 20 ? 'top' : 'middle', wrapText: false };
  }
}

/** Sheet 2: the year's figures and completeness. */
export function addSummary(ctx: PaperContext): void {
  const { book, client, summary } = ctx;
  const sheet = book.addWorksheet('Summary', {
    views: [{ state: 'frozen', xSplit: 0, ySplit: 8, showGridLines: false }],
    pageSetup: { orientation: 'portrait', fitToPage: true, fitToWidth: 1, fitToHeight: 1 },
  });
  columnWidths(sheet, [34, 22, 38]);
  titleRow(sheet, 'Ledvik VAT Desk - VAT working paper', 3, 18, 34);
  labelRows(sheet, 2, [
    ...clientRows(ctx),
    ['Financial year-end month', client.financialYearEndMonth],
    ['Period type', textOrBlank(client.periodType)],
    ['Generated', ctx.now, paperFormats.dateTime],
  ]);
  const header = sheet.getRow(9);
  header.values = ['Measure', 'Amount', 'Completeness / review status'];
  headerStyle(header, 3);
  const missing = 'Incomplete - dependent source is missing';
  const rows: [string, number | null, string][] = [
    ['Total VAT201 net (Box 20)', summary.totalVat201Net, summary.totalVat201Net === null ? 'Incomplete - at least one Box 20 is missing' : 'Complete'],
    ['Total books net', summary.totalBooksNet, summary.totalBooksNet === null ? 'Incomplete - at least one books VAT component is missing' : 'Complete'],
    ['Net difference', summary.netDifference, summary.netDifference === null ? missing : 'Complete'],
    ['Unexplained difference', summary.unexplainedDifference, summary.unexplainedDifference === null ? missing : 'Complete'],
  ];
  rows.forEach((values, k) => {
    const row = sheet.getRow(10 + k);
    row.values = values;
    row.getCell(2).numFmt = paperFormats.money;
  });
  const year = sheet.getRow(14);
  year.values = ['Year status', summary.yearStatus, `${summary.incompletePeriods} incomplete period(s); ${summary.reviewWarnings.length} review warning(s)`];
  statusStyle(year.getCell(2));
  for (const c of [1, 3]) sheet.getColumn(c).alignment = { wrapText: true };
}

/** The sheet builders, in the order of the sheets. */
export const sheetBuilders: readonly ((ctx: PaperContext) => void)[] = [
  addYearGrid,
  addSummary,
  addPeriodRecon,
  addBooksFigures,
  addReconItems,
  addImportedValues,
  addImportWarnings,
  addAuditTrail,
  addAnnualSheet,
  addSarsSheet,
];

/** A new workbook with the working paper's properties, asking for a full recalculation on load. */
export async function newPaperBook(now: Date): Promise<ExcelJS.Workbook> {
  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = workbookProperties.creator;
  book.company = workbookProperties.company;
  book.subject = workbookProperties.subject;
  book.created = now;
  book.modified = now;
  book.calcProperties = { fullCalcOnLoad: true };
  return book;
}

/** The client's ten-sheet working paper as xlsx bytes; the client is not changed. */
export async function buildVatWorkingPaper(client: VatClient, now: Date = new Date()): Promise<Uint8Array> {
  const book = await newPaperBook(now);
  const summary = summariseYear(client.periods, client.vatNumber);
  const ctx: PaperContext = { book, client, summary, evaluation: evaluateAnnualReconciliation(client), now };
  for (const build of sheetBuilders) build(ctx);
  return writeFinishedWorkbook(book);
}
