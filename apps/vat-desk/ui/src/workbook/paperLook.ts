// The look and the cell conversions of the VAT working paper: its colours,
// number formats, the header and status styles, the finish every table
// sheet gets, and how dates, time stamps, texts and column sums become
// cells. Every figure is a value; blank stays an empty cell, never zero.

import type ExcelJS from 'exceljs';
import { safeText } from '@ledvik/ui-shared/workbook';
import { daysInMonth } from '@ledvik/ui-shared/dates';
import { roundToCents } from '../vat201/amounts';

export const paperColours = {
  navy: 'FF0F1B2D',
  white: 'FFFFFFFF',
  green: 'FFDDF7F1',
  grey: 'FFF3F6F8',
  amber: 'FFFEF3C7',
  brownAmber: 'FF92400E',
  greyBlue: 'FFCBD5E1',
  paleBlue: 'FFEFF4F7',
  slate: 'FF52606D',
} as const;

export const paperFormats = {
  money: '#,##0.00;[Red](#,##0.00);-',
  count: '#,##0;[Red](#,##0);-',
  date: 'yyyy-mm-dd',
  dateTime: 'yyyy-mm-dd hh:mm',
  text: '@',
} as const;

export const fill = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

// ---- Conversions ------------------------------------------------------------------------------

/** A YYYY-MM-DD text as that day at midnight UTC; anything else (or no such day) is blank. */
export function dateCell(text: string | null | undefined): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return new Date(Date.UTC(year, month - 1, day));
}

/** A text that reads as a date and time; empty or unreadable is blank. */
export function timestampCell(text: string | null | undefined): Date | null {
  if (text === null || text === undefined || text.trim() === '') return null;
  const time = Date.parse(text);
  return Number.isNaN(time) ? null : new Date(time);
}

/** An empty or missing value is blank, anything else its text (never read as a formula). */
export function textOrBlank(value: unknown): string | null {
  return safeText(value);
}

/** The numeric entries added and rounded to cents; blank when none is numeric. */
export function columnSum(values: readonly (number | null | undefined)[]): number | null {
  let sum = 0;
  let any = false;
  for (const v of values) {
    if (typeof v !== 'number' || !Number.isFinite(v)) continue;
    sum += v;
    any = true;
  }
  return any ? roundToCents(sum) : null;
}

/** The last day of the year-end month in the financial year, or blank when either is out of range. */
export function yearEndDate(financialYear: unknown, yearEndMonth: unknown): Date | null {
  const year = financialYear;
  const month = yearEndMonth;
  if (typeof year !== 'number' || !Number.isInteger(year) || year < 1900 || year > 9999) return null;
  if (typeof month !== 'number' || !Number.isInteger(month) || month < 1 || month > 12) return null;
  return new Date(Date.UTC(year, month - 1, daysInMonth(year, month)));
}

// ---- Styles -----------------------------------------------------------------------------------

/** Row 1 of a report sheet: the title merged over the columns, bold white on navy, centred vertically. */
export function titleRow(sheet: ExcelJS.Worksheet, title: string, columns: number, size: number, height: number): void {
  sheet.mergeCells(1, 1, 1, columns);
  const cell = sheet.getCell(1, 1);
  cell.value = title;
  cell.font = { bold: true, size, color: { argb: paperColours.white } };
  cell.fill = fill(paperColours.navy);
  cell.alignment = { vertical: 'middle' };
  sheet.getRow(1).height = height;
}

/** A header row: 32 high, bold white on navy, centred vertically, wrapped, a thin bottom border. */
export function headerStyle(row: ExcelJS.Row, columns: number): void {
  row.height = 32;
  for (let c = 1; c <= columns; c += 1) {
    const cell = row.getCell(c);
    cell.font = { bold: true, color: { argb: paperColours.white } };
    cell.fill = fill(paperColours.navy);
    cell.alignment = { vertical: 'middle', wrapText: true };
    cell.border = { bottom: { style: 'thin', color: { argb: paperColours.greyBlue } } };
  }
}

export type StatusTone = 'review' | 'open' | 'done';

/** The tone a status text carries by its words, case ignored. */
export function statusTone(text: string): StatusTone {
  const lower = text.toLowerCase();
  if (['review', 'mismatch', 'unexplained'].some((w) => lower.includes(w))) return 'review';
  if (['incomplete', 'in progress', 'open'].some((w) => lower.includes(w))) return 'open';
  return 'done';
}

/** A status cell: amber with a bold brown-amber font for review, grey for open, else green. */
export function statusStyle(cell: ExcelJS.Cell, tone: StatusTone = statusTone(String(cell.value ?? ''))): void {
  cell.fill = fill(tone === 'review' ? paperColours.amber : tone === 'open' ? paperColours.grey : paperColours.green);
  cell.font = { ...(cell.font ?? {}), bold: true, color: { argb: tone === 'review' ? paperColours.brownAmber : paperColours.navy } };
}

/** The status style of the annual paper: "In progress" reads as incomplete, "Unresolved" as review. */
export function annualStatusStyle(cell: ExcelJS.Cell): void {
  const text = String(cell.value ?? '');
  statusStyle(cell, text === 'Unresolved' ? 'review' : text === 'In progress' ? 'open' : statusTone(text));
}

/** A code as words: underscores become spaces, the first letter a capital. */
export function wordLabel(code: string | null | undefined): string {
  const text = (code ?? '').replace(/_/g, ' ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The non-blank texts joined with " | ", blank when none is left. */
export function joinedDetail(texts: readonly (string | null | undefined)[]): string | null {
  return textOrBlank(texts.filter((t): t is string => typeof t === 'string' && t.trim() !== '').join(' | '));
}

/** Columns top-aligned and wrapped. */
export function wrapColumns(sheet: ExcelJS.Worksheet, columns: readonly number[]): void {
  for (const c of columns) sheet.getColumn(c).alignment = { vertical: 'top', wrapText: true };
}

/** Columns at a width (14 when none is given), top-aligned, not wrapped. */
export function fixedColumns(sheet: ExcelJS.Worksheet, columns: readonly number[], width = 14): void {
  for (const c of columns) {
    const column = sheet.getColumn(c);
    column.width = width;
    column.alignment = { vertical: 'top', wrapText: false };
  }
}

/** Column widths, first column first. */
export function columnWidths(sheet: ExcelJS.Worksheet, widths: readonly number[]): void {
  widths.forEach((w, k) => {
    sheet.getColumn(k + 1).width = w;
  });
}

/**
 * The last step of every table sheet: rows 18 high by default; every row
 * after the first top-aligned with a hair bottom border on each cell and
 * cut to 22 high; the first row frozen, grid lines hidden, an auto-filter
 * over the header; landscape, one page wide.
 */
export function tableFinish(sheet: ExcelJS.Worksheet, columns: number): void {
  sheet.properties.defaultRowHeight = 18;
  sheet.eachRow((row, number) => {
    if (number === 1) return;
    for (let c = 1; c <= columns; c += 1) {
      const cell = row.getCell(c);
      cell.alignment = { ...(cell.alignment ?? {}), vertical: 'top' };
      cell.border = { bottom: { style: 'hair', color: { argb: paperColours.greyBlue } } };
    }
    if ((row.height ?? 18) > 22) row.height = 22;
  });
  sheet.views = [{ state: 'frozen', xSplit: 0, ySplit: 1, showGridLines: false }];
  sheet.autoFilter = { from: { row: 1, column: 1 }, to: { row: 1, column: columns } };
  sheet.pageSetup = { ...sheet.pageSetup, orientation: 'landscape', fitToPage: true, fitToWidth: 1, fitToHeight: 0 };
}

/** A row's every cell filled. */
export function fillRow(row: ExcelJS.Row, columns: number, argb: string): void {
  for (let c = 1; c <= columns; c += 1) row.getCell(c).fill = fill(argb);
}

/** A sheet name made safe: \ / ? * [ ] become spaces, trimmed, "Sheet<n>" when empty, 31 characters at most. */
export function safeSheetName(name: string, number: number): string {
  const cleaned = name.replace(/[\\/?*[\]]/g, ' ').trim();
  return (cleaned === '' ? `Sheet${number}` : cleaned).slice(0, 31);
}
