// The depreciation schedule as a styled workbook: the year's roll-forward of
// every asset by class with live subtotal and grand-total formulas (their
// computed values cached beside them), and a sheet of each row's working.

import ExcelJS from 'exceljs';
import { palette, safeText, styleTotalRow } from '@ledvik/ui-shared/workbook';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import {
  defaultFyEndMonth,
  financialYearEndIso,
  financialYearStartIso,
  longDate,
  reportingFrameworks,
  isReportingFramework,
  type ReportingFramework,
} from '../model';
import { round2 } from '../reports/common';
import { rowCostRollForward, type ScheduleRow } from '../reports/schedule';
import { reportFileName } from './fileNames';
import { saveWorkbookBytes } from './plainExport';
import type { SaveTarget } from './saveTarget';

/** A register-schedule row, as the reports' register schedule gives it. */
export type DepreciationScheduleRow = ScheduleRow;

export interface DepreciationScheduleInput {
  groups: readonly { className: string; rows: readonly DepreciationScheduleRow[] }[];
}

export interface DepreciationScheduleOptions {
  fyEndMonth?: number | null;
  reportingFramework?: ReportingFramework | string | null;
  disclaimer?: string;
  preparedOn?: Date;
  currency?: string;
}

export const scheduleMoneyFormat = '"R"#,##0.00;"R"(#,##0.00);"R"0.00';
export const scheduleDateFormat = 'dd/mm/yyyy';
const a3 = 8;
const columnCount = 18;
const headerFill = 'FFD7EFE9';
const classFill = 'FFEFF8F5';

/** Opening, disposed and closing cost, and the accumulated depreciation taken out on disposal. */
export const costRollForward = rowCostRollForward;

export const scheduleHeaders = [
  'Asset code', 'Description', 'Class', 'Opening cost', 'Additions (cost)', 'Disposals (cost)', 'Closing cost',
  'Opening accumulated depreciation', 'Depreciation', 'Accumulated depreciation on disposals',
  'Closing accumulated depreciation', 'Opening carrying amount', 'Carrying amount disposed', 'Closing carrying amount',
  'Disposal proceeds', 'Profit/(loss) on disposal', 'Residual value', 'Depreciable amount',
] as const;
const scheduleWidths = [14, 28, 18, 16, 16, 16, 16, 18, 14, 18, 18, 16, 16, 16, 16, 16, 14, 16];

export const notesHeaders = [
  'Asset code', 'Description', 'Class', 'Purchase date', 'Take-on date', 'Disposal date', 'Useful life (yrs)',
  'Method', 'Rate %', 'Months in the period', 'Calculation', 'Calculation notes',
] as const;
const notesWidths = [14, 28, 18, 12, 12, 12, 12, 28, 10, 12, 72, 48];

/** The 15 amounts of a row, in column order from D. */
function rowAmounts(row: DepreciationScheduleRow): (number | null)[] {
  const roll = costRollForward(row);
  return [
    roll.openingCost, row.additions, roll.disposalsCost, roll.closingCost, row.openingAccumDep,
    row.currentYearDepreciation, roll.accumDepOnDisposals, row.closingAccumDep, row.openingCarryingValue,
    row.carryingAmountDisposed, row.closingCarryingValue, row.disposalProceeds, row.profitLossOnDisposal,
    row.residualValue, row.depreciableAmount,
  ];
}

/**
 * The magnitude with two decimals and comma thousands, as en-US number
 * formatting writes it: the shortest decimal that reads back as the double,
 * rounded to the cent half away from zero. Written out here because a locale
 * formatter's call costs many times this, which tells on a schedule of
 * hundreds of thousands of amounts; the formatter itself is kept for what is
 * not a plain decimal below 1e21.
 */
function groupedCents(magnitude: number): string {
  if (!(magnitude < 1e21)) return magnitude.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  // Below a millionth the shortest text is exponential, and the value rounds to nothing.
  if (magnitude < 1e-6) return '0.00';
  const shortest = String(magnitude);
  const point = shortest.indexOf('.');
  let whole = point < 0 ? shortest : shortest.slice(0, point);
  const fraction = point < 0 ? '' : shortest.slice(point + 1);
  let cents = (fraction + '00').slice(0, 2);
  if (fraction.length > 2 && fraction.charCodeAt(2) >= 53) {
    const up = String(BigInt(whole + cents) + 1n).padStart(3, '0');
    whole = up.slice(0, -2);
    cents = up.slice(-2);
  }
  for (let k = whole.length - 3; k > 0; k -= 3) whole = `${whole.slice(0, k)},${whole.slice(k)}`;
  return `${whole}.${cents}`;
}

/** A value as the money format shows it: "R1,234.50", "R(12.00)". */
export function moneyDisplay(value: number): string {
  const grouped = groupedCents(Math.abs(value));
  return value < 0 ? `R(${grouped})` : `R${grouped}`;
}

const thin = (argb: string) => ({ style: 'thin' as const, color: { argb } });
const hair = (argb: string) => ({ style: 'hair' as const, color: { argb } });

function styleHeader(row: ExcelJS.Row, count: number, firstRightColumn: number): void {
  row.height = 30;
  for (let c = 1; c <= count; c++) {
    const cell = row.getCell(c);
    cell.font = { bold: true, size: 10, color: { argb: palette.navy } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: headerFill } };
    cell.alignment = { wrapText: true, vertical: 'middle', horizontal: c >= firstRightColumn ? 'right' : 'left' };
    cell.border = { top: thin(palette.border), bottom: thin(palette.teal), left: hair(palette.border), right: hair(palette.border) };
  }
}

/**
 * The style of each column of a body row (bold: a subtotal's), one object
 * for every row the caller styles with it: a schedule's thousands of cells
 * share a handful of styles, which the writer then looks up once each.
 */
function bodyStyles(bold: boolean): Partial<ExcelJS.Style>[] {
  const styles: Partial<ExcelJS.Style>[] = [];
  for (let c = 1; c <= columnCount; c++) {
    const style: Partial<ExcelJS.Style> = {};
    style.font = bold ? { bold: true, size: 10, color: { argb: palette.navy } } : { size: 10, color: { argb: palette.text } };
    if (bold) style.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.warm } };
    style.border = { bottom: hair(palette.border) };
    if (c >= 4) {
      style.numFmt = scheduleMoneyFormat;
      style.alignment = { horizontal: 'right', vertical: 'top' };
    } else {
      style.alignment = { vertical: 'top', wrapText: true };
    }
    styles.push(style);
  }
  return styles;
}

/** A row given the column styles of `bodyStyles`; nothing styles its cells after. */
function styleBody(row: ExcelJS.Row, styles: readonly Partial<ExcelJS.Style>[]): void {
  for (let c = 1; c <= columnCount; c++) row.getCell(c).style = styles[c - 1]!;
}

function columnLetter(c: number): string {
  return String.fromCharCode(64 + c);
}

function isoCell(iso: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return m ? new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))) : null;
}

const isoOfDate = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

/** A working's thousands separators (spaces of any width between digit groups) as commas. */
function withCommaThousands(text: string): string {
  return text.replace(/(\d)[ \u00a0\u202f](?=\d{3}(?!\d))/g, '$1,');
}

function scheduleSheet(
  book: ExcelJS.Workbook,
  schedule: DepreciationScheduleInput,
  entity: string,
  yearEnd: string,
  lines: { text: string; italic?: boolean }[],
): void {
  const sheet = book.addWorksheet('Depreciation Schedule', {
    views: [],
    pageSetup: {
      paperSize: a3 as unknown as ExcelJS.PaperSize,
      orientation: 'landscape',
      fitToPage: true,
      fitToWidth: 1,
      fitToHeight: 0,
      margins: { left: 0.4, right: 0.4, top: 0.7, bottom: 0.55, header: 0.3, footer: 0.3 },
    },
    headerFooter: {
      oddHeader: `&L&9${entity}`,
      oddFooter: `&L&9Ledvik Asset Ledger&C&9Page &P of &N&R&9Year ended ${yearEnd}`,
    },
  });
  scheduleWidths.forEach((w, k) => (sheet.getColumn(k + 1).width = w));

  lines.forEach((line, k) => {
    const row = sheet.getRow(k + 1);
    row.getCell(1).value = line.text;
    sheet.mergeCells(k + 1, 1, k + 1, columnCount);
    if (k === 0) {
      row.height = 24;
      row.getCell(1).font = { bold: true, size: 14, color: { argb: palette.navy } };
    } else {
      row.height = 18;
      row.getCell(1).font = { size: 10, color: { argb: palette.muted }, italic: line.italic === true };
    }
  });

  const headerRowNumber = lines.length + 1;
  const header = sheet.getRow(headerRowNumber);
  header.values = [, ...scheduleHeaders] as ExcelJS.CellValue[];
  styleHeader(header, columnCount, 4);
  sheet.views = [{ state: 'frozen', xSplit: 0, ySplit: headerRowNumber, showGridLines: false }];
  sheet.autoFilter = { from: { row: headerRowNumber, column: 1 }, to: { row: headerRowNumber, column: columnCount } };
  sheet.pageSetup.printTitlesRow = `${headerRowNumber}:${headerRowNumber}`;

  const widths = scheduleWidths.map((w, k) => (k >= 3 ? Math.max(w ?? 14, scheduleHeaders[k]!.length + 2) : w));
  const widen = (column: number, value: number) => {
    widths[column - 1] = Math.max(widths[column - 1]!, moneyDisplay(value).length + 2);
  };

  let next = headerRowNumber + 1;
  const plain = bodyStyles(false);
  const subtotalStyles = bodyStyles(true);
  const subtotalRows: number[] = [];
  const grand = new Array<number>(15).fill(0);
  for (const group of schedule.groups) {
    if (group.rows.length === 0) continue;
    const classRow = sheet.getRow(next);
    classRow.getCell(1).value = group.className;
    sheet.mergeCells(next, 1, next, columnCount);
    classRow.height = 22;
    for (let c = 1; c <= columnCount; c++) {
      classRow.getCell(c).font = { bold: true, size: 11, color: { argb: palette.navy } };
      classRow.getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: classFill } };
    }
    next++;
    const first = next;
    const sums = new Array<number>(15).fill(0);
    for (const r of group.rows) {
      const row = sheet.getRow(next);
      const amounts = rowAmounts(r);
      row.values = [, safeText(r.code), safeText(r.name), safeText(r.assetClass), ...amounts] as ExcelJS.CellValue[];
      styleBody(row, plain);
      amounts.forEach((a, k) => {
        if (a === null) return;
        sums[k] = sums[k]! + a;
        widen(k + 4, a);
      });
      next++;
    }
    const last = next - 1;
    const subtotal = sheet.getRow(next);
    subtotal.getCell(2).value = `${safeText(group.className) ?? ''} total`;
    for (let k = 0; k < 15; k++) {
      const column = columnLetter(k + 4);
      const value = round2(sums[k]!);
      subtotal.getCell(k + 4).value = { formula: `SUM(${column}${first}:${column}${last})`, result: value };
      grand[k] = grand[k]! + value;
      widen(k + 4, value);
    }
    styleBody(subtotal, subtotalStyles);
    subtotalRows.push(next);
    next++;
  }

  const total = sheet.getRow(next);
  total.getCell(2).value = 'Grand total';
  for (let k = 0; k < 15; k++) {
    const column = columnLetter(k + 4);
    const value = round2(grand[k]!);
    const formula = subtotalRows.length > 0 ? `SUM(${subtotalRows.map((r) => `${column}${r}`).join(',')})` : '0';
    total.getCell(k + 4).value = { formula, result: value };
    total.getCell(k + 4).numFmt = scheduleMoneyFormat;
    widen(k + 4, value);
  }
  styleTotalRow(total, columnCount);
  sheet.pageSetup.printArea = `A${headerRowNumber}:R${next}`;
  widths.forEach((w, k) => (sheet.getColumn(k + 1).width = k >= 3 ? Math.min(w, 28) : w));
}

function notesSheet(book: ExcelJS.Workbook, schedule: DepreciationScheduleInput): void {
  const sheet = book.addWorksheet('Calculation notes', {
    pageSetup: {
      paperSize: a3 as unknown as ExcelJS.PaperSize,
      orientation: 'landscape',
      fitToPage: true,
      fitToWidth: 1,
      fitToHeight: 0,
      printTitlesRow: '1:1',
      margins: { left: 0.4, right: 0.4, top: 0.6, bottom: 0.5, header: 0.25, footer: 0.25 },
    },
    headerFooter: { oddFooter: '&L&9Ledvik Asset Ledger&C&9Page &P of &N' },
    views: [{ state: 'frozen', xSplit: 0, ySplit: 1 }],
  });
  notesWidths.forEach((w, k) => (sheet.getColumn(k + 1).width = w));
  const header = sheet.getRow(1);
  header.values = [, ...notesHeaders] as ExcelJS.CellValue[];
  styleHeader(header, notesHeaders.length, 4);
  // Each column's style, shared by its cells; the months column's by its format.
  const noteStyle = (c: number, numFmt?: string): Partial<ExcelJS.Style> => ({
    ...(numFmt === undefined ? {} : { numFmt }),
    font: { size: 10, color: { argb: palette.text } },
    alignment: { vertical: 'top', wrapText: true, ...(c >= 4 && c <= 10 ? { horizontal: 'right' as const } : {}) },
  });
  const notesStyles = notesHeaders.map((_, k) => {
    const c = k + 1;
    return noteStyle(c, c >= 4 && c <= 6 ? scheduleDateFormat : c === 7 || c === 9 ? '0.00' : undefined);
  });
  const whole = noteStyle(10, '0');
  const parts = noteStyle(10, '0.00');
  let next = 2;
  for (const group of schedule.groups) {
    for (const r of group.rows) {
      const row = sheet.getRow(next++);
      const calculation = withCommaThousands(r.calculation);
      row.values = [
        ,
        safeText(r.code),
        safeText(r.name),
        safeText(r.assetClass),
        isoCell(r.purchaseDate),
        isoCell(r.takeOnDate),
        isoCell(r.disposalDate),
        r.usefulLife,
        safeText(r.method),
        r.rate,
        r.monthsInPeriod,
        safeText(calculation),
        safeText(r.calculationNotes),
      ] as ExcelJS.CellValue[];
      const months = Math.abs(r.monthsInPeriod - Math.round(r.monthsInPeriod)) <= 0.005 ? whole : parts;
      for (let c = 1; c <= notesHeaders.length; c++) row.getCell(c).style = c === 10 ? months : notesStyles[c - 1]!;
      const lines = Math.max(1, Math.ceil(calculation.length / 72), Math.ceil(r.calculationNotes.length / 48));
      row.height = Math.min(90, 15 + 14 * lines);
    }
  }
}

/** The styled workbook of the year's depreciation schedule. */
export function buildDepreciationScheduleWorkbook(
  schedule: DepreciationScheduleInput,
  companyName: string,
  year: number,
  options: DepreciationScheduleOptions = {},
): ExcelJS.Workbook {
  const fyEndMonth = options.fyEndMonth ?? defaultFyEndMonth;
  const entity = companyName.trim() !== '' ? companyName.trim() : 'Register';
  const yearEnd = longDate(financialYearEndIso(year, fyEndMonth));
  const framework: ReportingFramework = isReportingFramework(options.reportingFramework) ? options.reportingFramework : 'IfrsForSmes';
  const lines: { text: string; italic?: boolean }[] = [
    { text: `${entity} — Depreciation schedule for the year ended ${yearEnd}` },
    { text: `Period start: ${longDate(financialYearStartIso(year, fyEndMonth))}` },
    { text: `Reporting framework: ${reportingFrameworks[framework].exportLine}` },
    { text: `Prepared on: ${longDate(isoOfDate(options.preparedOn ?? new Date()))}` },
    { text: `Currency: ${options.currency ?? 'South African Rand (R)'}` },
  ];
  if (options.disclaimer) lines.push({ text: options.disclaimer, italic: true });
  const book = new ExcelJS.Workbook();
  scheduleSheet(book, schedule, entity, yearEnd, lines);
  notesSheet(book, schedule);
  return book;
}

/** The styled workbook's xlsx bytes. */
export function depreciationScheduleBytes(
  schedule: DepreciationScheduleInput,
  companyName: string,
  year: number,
  options: DepreciationScheduleOptions = {},
): Promise<Uint8Array> {
  // Written once, its parts deflated once by the finishing step.
  return writeFinishedWorkbook(buildDepreciationScheduleWorkbook(schedule, companyName, year, options));
}

/** Where the bytes are built: on the page by default; the screen hands in the background worker's. */
export type ScheduleBytesSource = (
  schedule: DepreciationScheduleInput,
  companyName: string,
  year: number,
  options: DepreciationScheduleOptions,
) => Promise<Uint8Array>;

/** Builds the bytes, then asks where: true when saved, false when cancelled. */
export async function exportDepreciationSchedule(
  schedule: DepreciationScheduleInput,
  companyName: string,
  year: number,
  options: DepreciationScheduleOptions = {},
  target: SaveTarget,
  bytesSource: ScheduleBytesSource = depreciationScheduleBytes,
): Promise<boolean> {
  const bytes = await bytesSource(schedule, companyName, year, options);
  return saveWorkbookBytes(
    bytes,
    reportFileName('Depreciation_Schedule', companyName, year),
    'Save depreciation schedule export',
    target,
  );
}
