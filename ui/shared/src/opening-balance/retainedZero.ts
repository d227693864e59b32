// Bold report group lines of a CaseWare report that state nothing but
// explicit zeros: kept as unclassified zero rows, pinned by the fingerprints
// of the header cells and of every row's cells, so that the native check can
// tell that nothing changed since they were retained.

import { isIsoDate, type ImportSelection } from './selection';
import { sealedFingerprint } from './seal';
import type { SourceCell } from './workbook';

export interface RowEvidence {
  id: string;
  sourceRowNumber: number;
  cellsFingerprint: string;
}

export interface RetainedZeroEvidence {
  headerFingerprint: string;
  rows: RowEvidence[];
}

interface ZeroRow {
  id: string;
  sourceRowNumber: number;
  cells: SourceCell[];
  issues: string[];
  disposition: string;
}

const trim4 = (t: string) => t.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
const lower = (t: string) => t.replace(/[A-Z]/g, (c) => c.toLowerCase());

function columnLetters(column: number): string {
  let out = '';
  for (let n = column; n > 0; n = Math.floor((n - 1) / 26)) out = String.fromCharCode(65 + ((n - 1) % 26)) + out;
  return out;
}

function addressesHold(cells: readonly SourceCell[], rowNumber: number): boolean {
  if (rowNumber < 1 || rowNumber > 1_048_576) return false;
  const seen = new Set<number>();
  for (const c of cells) {
    if (c.columnNumber < 1 || c.columnNumber > 256 || c.rowNumber !== rowNumber || seen.has(c.columnNumber)) return false;
    if (c.address !== `${columnLetters(c.columnNumber)}${rowNumber}`) return false;
    seen.add(c.columnNumber);
  }
  return true;
}

/** The year and month a reported-balance heading names, or null. */
function reportingPeriod(heading: string, reportDate: string | null): string | null {
  if (reportDate === null || !isIsoDate(reportDate)) return null;
  const h = trim4(heading);
  if (h === 'rep') return reportDate.slice(0, 7);
  if (!/^rep[ \t]/.test(h) || /[\r\n]/.test(h.slice(3))) return null;
  const rest = trim4(h.slice(3));
  const slash = rest.indexOf('/');
  if (slash < 0) return null;
  const [month, year] = [trim4(rest.slice(0, slash)), trim4(rest.slice(slash + 1))];
  if (!/^\d{1,2}$/.test(month) || Number(month) < 1 || Number(month) > 12 || !/^(?:\d{2}|\d{4})$/.test(year)) return null;
  return `${year.length === 2 ? reportDate.slice(0, 2) + year : year}-${month.padStart(2, '0')}`;
}

interface Columns {
  reported: number[];
  /** The year and month each reported column states, beside `reported`. */
  periods: string[];
  amount: number[];
  kept: number[];
  annotation: number[];
}

/** The strict reading of a CaseWare reporting header, or null. */
function headerColumns(headerCells: readonly SourceCell[], s: ImportSelection): Columns | null {
  const columns: Columns = { reported: [], periods: [], amount: [], kept: [], annotation: [] };
  let account: number | null = null;
  let prelim = false;
  let balancePeriod = false;
  const periods = new Set<string>();
  const supporting = new Set<string>();
  for (const cell of headerCells) {
    const blank = !cell.formula && cell.cellType !== 'e' && trim4(cell.formatted) === '' && (cell.raw === undefined || cell.raw === '');
    if (blank) continue;
    if (cell.formula || cell.cellType === 'e' || typeof cell.raw !== 'string') return null;
    const heading = lower(trim4(cell.formatted));
    if (lower(trim4(cell.raw)) !== heading) return null;
    if (heading === '') continue;
    const period = reportingPeriod(heading, s.reportDate);
    if (heading === 'account' && cell.columnNumber === s.combinedColumn && account === null) account = cell.columnNumber;
    else if (period !== null) {
      if (periods.has(period)) return null;
      periods.add(period);
      columns.reported.push(cell.columnNumber);
      columns.periods.push(period);
      columns.amount.push(cell.columnNumber);
      if (cell.columnNumber === s.signedBalanceColumn && period === s.balanceDate.slice(0, 7)) balancePeriod = true;
    } else if (['prelim', "adj's", 'reclass', 'amount chg', '%chg'].includes(heading)) {
      if (supporting.has(heading)) return null;
      supporting.add(heading);
      if (heading === 'prelim') prelim = true;
      columns.amount.push(cell.columnNumber);
    } else if (heading === 'annotation' && columns.annotation.length === 0) columns.annotation.push(cell.columnNumber);
    else return null;
  }
  if (account === null || !prelim || !balancePeriod || columns.reported.length === 0) return null;
  columns.kept = [...columns.amount, account, ...columns.annotation];
  return columns;
}

/** A cell that states zero in so many characters. */
function explicitZero(cell: SourceCell | undefined): boolean {
  if (!cell || cell.formula || (cell.cellType !== undefined && cell.cellType !== 'n' && cell.cellType !== 's')) return false;
  if (typeof cell.raw === 'number') return cell.raw === 0;
  if (typeof cell.raw !== 'string') return false;
  return /^(?:[+-]?0+(?:\.0+)?|\(0+(?:\.0+)?\))$/.test(trim4(cell.raw));
}

function retainable(row: ZeroRow, s: ImportSelection, amountColumns: readonly number[]): boolean {
  if (row.disposition !== 'unresolved' && row.disposition !== 'retainedZero') return false;
  if (row.sourceRowNumber < s.firstDataRow || !row.issues.some((i) => i.length > 14 && i.startsWith('CASEWARE_GROUP_'))) return false;
  if (row.cells.length === 0 || !addressesHold(row.cells, row.sourceRowNumber)) return false;
  const account = row.cells.find((c) => c.columnNumber === s.combinedColumn);
  if (!account || account.bold !== true || account.formula || account.cellType !== 's' || typeof account.raw !== 'string') return false;
  if (trim4(account.raw) === '' || trim4(account.raw) !== trim4(account.formatted)) return false;
  return amountColumns.every((column) => explicitZero(row.cells.find((c) => c.columnNumber === column)));
}

/**
 * The rows that may be kept as unclassified zero rows, when the header and
 * every row follow the strict report layout the native check reads; the
 * reported columns and the period each states come with them. Null when the layout does not hold.
 */
export function retainableRows(
  headerCells: readonly SourceCell[],
  rows: readonly ZeroRow[],
  s: ImportSelection,
): { rows: Set<number>; reported: number[]; periods: string[] } | null {
  if (s.headerRow === null || s.combinedColumn === null || s.signedBalanceColumn === null || s.debitColumn !== null || s.creditColumn !== null) return null;
  if (headerCells.length === 0 || !addressesHold(headerCells, s.headerRow)) return null;
  const columns = headerColumns(headerCells, s);
  if (!columns) return null;
  const found = new Set(rows.filter((r) => retainable(r, s, columns.amount)).map((r) => r.sourceRowNumber));
  // Nothing to retain needs no reading of the rest of the sheet.
  if (found.size === 0) return { rows: found, reported: columns.reported, periods: columns.periods };
  for (const row of rows) {
    for (const cell of row.cells) {
      if (columns.annotation.includes(cell.columnNumber) && (cell.formula || cell.cellType === 'e' || (cell.raw !== undefined && typeof cell.raw !== 'string'))) return null;
      if (row.sourceRowNumber >= s.firstDataRow && !columns.kept.includes(cell.columnNumber) && (cell.formula || cell.cellType === 'e' || (cell.raw !== undefined && cell.raw !== ''))) return null;
    }
    if (!addressesHold(row.cells, row.sourceRowNumber)) return null;
  }
  return { rows: found, reported: columns.reported, periods: columns.periods };
}

/** The evidence pinning the header cells and every row's cells. */
export async function retainedZeroEvidence(headerCells: readonly SourceCell[], rows: readonly ZeroRow[]): Promise<RetainedZeroEvidence> {
  const evidence: RowEvidence[] = [];
  for (const row of rows) evidence.push({ id: row.id, sourceRowNumber: row.sourceRowNumber, cellsFingerprint: await sealedFingerprint(row.cells) });
  return { headerFingerprint: await sealedFingerprint(headerCells), rows: evidence };
}
