// The layout a user confirms for a picked workbook (the import selection)
// and what is wrong with one, as issue codes: the checks the page runs
// before a candidate is built, sharing the native checks' text readers.

import { daysInMonth } from '../dates/dateEntry';
import type { SourceCell, SourceRole, SourceSheet } from './workbook';

export interface ReportDateEvidence {
  address: string;
  text: string;
}

/** The plain choices of an import selection (its evidence records are built elsewhere). */
export interface ImportSelection {
  role: SourceRole;
  provider: 'caseware' | 'client';
  sheetName: string;
  balanceDate: string;
  reportDate: string | null;
  reportDateEvidence?: ReportDateEvidence;
  headerRow: number | null;
  firstDataRow: number;
  codeColumn: number | null;
  descriptionColumn: number | null;
  combinedColumn: number | null;
  signedBalanceColumn: number | null;
  debitColumn: number | null;
  creditColumn: number | null;
  blankAsZero: boolean;
  dashAsZero: boolean;
  confirmed: boolean;
}

const MONTHS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];
const pad2 = (n: number) => String(n).padStart(2, '0');

/** Exactly "YYYY-MM-DD" and a real calendar date. */
export function isIsoDate(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

const unsigned = (text: string) => (/^\+?\d+$/.test(text) ? Number(text.replace('+', '')) : null);

function monthOf(token: string, lenient: boolean): number | null {
  const index = MONTHS.indexOf(token);
  if (index >= 0) return index + 1;
  if (lenient && token.length === 3) {
    const short = MONTHS.findIndex((m) => m.startsWith(token));
    if (short >= 0) return short + 1;
  }
  return null;
}

/** The year-end date a text names, "YYYY-MM-DD", or null; lenient mode also reads three-letter months. */
export function readYearEndDate(text: string, lenient: boolean): string | null {
  let lower = text.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const marker = lower.indexOf('year end:');
  if (marker >= 0) lower = lower.slice(marker + 'year end:'.length);
  const tokens = lower
    .trim()
    .split(/\s+/)
    .map((t) => t.replace(/^[,;]+|[,;]+$/g, ''));
  for (const token of tokens) {
    if (isIsoDate(token)) return token;
    const parts = token.split('/');
    if (parts.length === 3 && parts[2].length === 4) {
      const [day, month] = [unsigned(parts[0]), unsigned(parts[1])];
      const candidate = day !== null && month !== null ? `${parts[2]}-${pad2(month)}-${pad2(day)}` : '';
      if (isIsoDate(candidate)) return candidate;
    }
  }
  for (let i = 0; i + 2 < tokens.length; i += 1) {
    let month = monthOf(tokens[i], lenient);
    let dayText = tokens[i + 1];
    if (month === null) {
      month = monthOf(tokens[i + 1], lenient);
      dayText = tokens[i];
    }
    const day = unsigned(dayText);
    if (month === null || day === null) continue;
    const candidate = `${tokens[i + 2]}-${pad2(month)}-${pad2(day)}`;
    if (isIsoDate(candidate)) return candidate;
  }
  return null;
}

const lowerTrim = (text: string) => text.trim().replace(/[A-Z]/g, (c) => c.toLowerCase());

/** Whether the cells carry the CaseWare working-trial-balance headings: account, prelim and one beginning with rep. */
export function hasWorkingTrialBalanceHeadings(cells: readonly Pick<SourceCell, 'formatted'>[]): boolean {
  const texts = cells.map((c) => lowerTrim(c.formatted));
  return texts.includes('account') && texts.includes('prelim') && texts.some((t) => t.startsWith('rep'));
}

const whole = (n: unknown): n is number => typeof n === 'number' && Number.isInteger(n) && n >= 1;

function lastColumn(sheet: SourceSheet): number {
  const m = /:([A-Z]+)\d+$/.exec(sheet.usedRange ?? '');
  if (!m) return 0;
  let n = 0;
  for (const ch of m[1]) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

const MOVEMENT_WORDS = ['ytd', 'year to date', 'year-to-date', 'movement', 'period debit', 'period credit', 'budget', 'forecast', 'variance'];

const SHORT_MONTHS = ['jan', 'feb', 'mar', 'apr', 'jun', 'jul', 'aug', 'sep', 'sept', 'oct', 'nov', 'dec'];
/** A month written out or shortened to three letters ("sept" too), as a pattern; full names first. */
export const MONTH_NAME = [...MONTHS, ...SHORT_MONTHS].join('|');
const monthNumber = (name: string) => MONTHS.findIndex((m) => m.startsWith(name.slice(0, 3))) + 1;

/**
 * Dates a heading text names, as "YYYY-MM-DD": year-month-day, day/month/year,
 * day month year and month day year, the month written out or in three
 * letters; 1900 to 2099.
 */
export function datesInText(text: string): string[] {
  const found: string[] = [];
  const t = lowerTrim(text);
  const pattern = new RegExp(
    `(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{4})|(\\d{1,2})\\s+(${MONTH_NAME})\\.?\\s*,?\\s+(\\d{4})|(${MONTH_NAME})\\.?\\s+(\\d{1,2})\\s*,?\\s+(\\d{4})`,
    'g',
  );
  for (const m of t.matchAll(pattern)) {
    let date: string;
    if (m[1]) date = `${m[1]}-${pad2(Number(m[2]))}-${pad2(Number(m[3]))}`;
    else if (m[4]) date = `${m[6]}-${pad2(Number(m[5]))}-${pad2(Number(m[4]))}`;
    else if (m[7]) date = `${m[9]}-${pad2(monthNumber(m[8]))}-${pad2(Number(m[7]))}`;
    else date = `${m[12]}-${pad2(monthNumber(m[10]))}-${pad2(Number(m[11]))}`;
    const year = Number(date.slice(0, 4));
    if (year >= 1900 && year <= 2099 && isIsoDate(date)) found.push(date);
  }
  return found;
}

/** The dates an amount column's heading carries that are not the date the comparison needs. */
export function headingDatesOtherThan(heading: string, requiredDate: string): string[] {
  return [...new Set(datesInText(heading))].filter((date) => date !== requiredDate);
}

/** The issue of an amount column's header text, if any. */
function headingIssue(text: string, reportingHeader: boolean, selection: Pick<ImportSelection, 'reportDate'>, requiredDate: string): string | null {
  const lower = lowerTrim(text);
  if (MOVEMENT_WORDS.some((w) => lower.includes(w))) return 'MOVEMENT_COLUMN_SELECTED';
  if (reportingHeader) {
    if (lower === 'rep') {
      if (selection.reportDate !== requiredDate) return 'SELECTED_COLUMN_PERIOD_MISMATCH';
    } else {
      const m = /^rep\s+(\d{1,2})\s*\/\s*(\d{2}|\d{4})$/.exec(lower);
      if (!m) return 'REPORTING_COLUMN_REQUIRED';
      const year = m[2].length === 2 ? `${requiredDate.slice(0, 2)}${m[2]}` : m[2];
      if (`${year}-${pad2(Number(m[1]))}` !== requiredDate.slice(0, 7)) return 'SELECTED_COLUMN_PERIOD_MISMATCH';
      if (selection.reportDate === null || selection.reportDate < requiredDate) return 'SELECTED_COLUMN_PERIOD_MISMATCH';
    }
  }
  if (headingDatesOtherThan(lower, requiredDate).length > 0) return 'SELECTED_COLUMN_PERIOD_MISMATCH';
  return null;
}

/** What is wrong with a selection on a sheet for the required balance date, as issue codes in a stable order. */
export function selectionIssues(sheet: SourceSheet, selection: ImportSelection, requiredDate: string): string[] {
  const issues = new Set<string>();
  const prior = selection.role === 'priorAuditedClosing';
  if (!selection.confirmed) issues.add('SELECTION_UNCONFIRMED');
  if (!whole(selection.firstDataRow)) issues.add('DATA_ROW_INVALID');
  if (selection.headerRow !== null && (!whole(selection.headerRow) || !(selection.headerRow < selection.firstDataRow))) issues.add('HEADER_ROW_INVALID');
  const { codeColumn: code, descriptionColumn: name, combinedColumn: combined, signedBalanceColumn: signed, debitColumn: debit, creditColumn: credit } = selection;
  const separate = code !== null && name !== null && combined === null;
  const together = combined !== null && code === null && name === null;
  if (!separate && !together) issues.add('ACCOUNT_COLUMNS_INVALID');
  const signedAlone = signed !== null && debit === null && credit === null;
  const sides = signed === null && debit !== null && credit !== null;
  if (!signedAlone && !sides) issues.add('AMOUNT_COLUMNS_INVALID');
  const chosen = [code, name, combined, signed, debit, credit].filter((c): c is number => c !== null);
  const last = lastColumn(sheet);
  if (chosen.some((c) => !Number.isInteger(c) || c < 1 || c > last)) issues.add('COLUMN_OUTSIDE_SHEET');
  if (new Set(chosen).size !== chosen.length) issues.add('COLUMN_COLLISION');
  if (selection.reportDate !== null && (!isIsoDate(selection.reportDate) || selection.reportDate < selection.balanceDate)) issues.add('REPORT_PERIOD_MISMATCH');

  const headerCells = selection.headerRow === null ? [] : sheet.cells.filter((c) => c.rowNumber === selection.headerRow);
  const reportingHeader = hasWorkingTrialBalanceHeadings(headerCells);
  if (prior) {
    if (selection.role !== 'priorAuditedClosing' || selection.provider !== 'caseware') issues.add('WRONG_SOURCE_ROLE');
    if (selection.sheetName !== sheet.sheetName) issues.add('SHEET_MISMATCH');
    if (selection.balanceDate !== requiredDate) issues.add('WRONG_PRIOR_DATE');
    if (selection.reportDate !== null) {
      if (selection.reportDate > selection.balanceDate && selection.reportDateEvidence === undefined) issues.add('REPORT_PERIOD_MISMATCH');
      if (selection.reportDate > requiredDate && !reportingHeader) issues.add('REPORT_PERIOD_MISMATCH');
    }
    if (selection.reportDateEvidence !== undefined) {
      const evidence = selection.reportDateEvidence;
      const cell = sheet.cells.find((c) => c.address === evidence.address);
      if (!cell || cell.formatted !== evidence.text || readYearEndDate(evidence.text, false) !== selection.reportDate) {
        issues.add('REPORT_YEAR_END_EVIDENCE_MISMATCH');
      }
    }
  } else {
    if (selection.role !== 'clientOpeningComparative' || selection.provider !== 'client') issues.add('WRONG_SOURCE_ROLE');
    if (selection.sheetName !== sheet.sheetName) issues.add('SHEET_MISMATCH');
    if (selection.balanceDate !== requiredDate) issues.add('WRONG_CLIENT_OPENING_DATE');
  }
  addHeadingIssues(issues, selection, headerCells, reportingHeader, requiredDate);
  return [...issues];
}

/** The issues of the chosen amount columns' headings, added to a set. */
function addHeadingIssues(
  issues: Set<string>,
  selection: PeriodSelection,
  headerCells: readonly Pick<SourceCell, 'columnNumber' | 'formatted'>[],
  reportingHeader: boolean,
  requiredDate: string,
): void {
  for (const column of [selection.signedBalanceColumn, selection.debitColumn, selection.creditColumn]) {
    if (column === null || column === undefined) continue;
    const heading = headerCells.find((c) => c.columnNumber === column);
    const issue = heading ? headingIssue(heading.formatted, reportingHeader, { reportDate: selection.reportDate ?? null }, requiredDate) : null;
    if (issue) issues.add(issue);
  }
}

/** The members of a selection (stored or being edited) that its period checks read. */
export type PeriodSelection = { role?: string; balanceDate: string } & Partial<
  Pick<ImportSelection, 'reportDate' | 'reportDateEvidence' | 'signedBalanceColumn' | 'debitColumn' | 'creditColumn'>
>;

/**
 * The period checks alone of a selection against a balance date, with its
 * header row's cells: a report date before the balance date (or, for the
 * prior side, after it without evidence or a reporting header) and the
 * headings of the chosen amount columns. Distinct codes; empty when the
 * selected column fits the date.
 */
export function checkSelectionPeriod(
  selection: PeriodSelection,
  balanceDate: string,
  headerCells: readonly Pick<SourceCell, 'columnNumber' | 'formatted'>[],
): string[] {
  const issues = new Set<string>();
  const reportingHeader = hasWorkingTrialBalanceHeadings(headerCells);
  const reportDate = selection.reportDate ?? null;
  if (reportDate !== null) {
    if (!isIsoDate(reportDate) || reportDate < selection.balanceDate) issues.add('REPORT_PERIOD_MISMATCH');
    if (selection.role === 'priorAuditedClosing') {
      if (reportDate > selection.balanceDate && selection.reportDateEvidence == null) issues.add('REPORT_PERIOD_MISMATCH');
      if (reportDate > balanceDate && !reportingHeader) issues.add('REPORT_PERIOD_MISMATCH');
    }
  }
  addHeadingIssues(issues, selection, headerCells, reportingHeader, balanceDate);
  return [...issues];
}
