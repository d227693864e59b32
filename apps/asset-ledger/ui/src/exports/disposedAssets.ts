// The styled Disposed Assets sheet: the year's disposals with their book and
// tax outcomes and a totals row, used by the Disposed Assets export and
// inside the PPE note export.

import ExcelJS from 'exceljs';
import { dateText } from '@ledvik/ui-shared/display';
import { safeText } from '@ledvik/ui-shared/workbook';
import { workbookBytes } from './plainExport';
import type { SaveTarget } from './saveTarget';

/** The fields of a disposals-schedule row this sheet reads. */
export interface DisposedAssetRow {
  assetReference: string;
  description: string;
  assetClass: string;
  purchaseDate: string | null;
  availableForUseDate: string | null;
  disposalDate: string | null;
  disposalType: string;
  disposalReason: string | null;
  buyerReference: string | null;
  originalCost: number | null;
  priorAccumulatedDepreciation: number | null;
  currentYearDepreciation: number | null;
  accumulatedDepreciationBeforeDisposal: number | null;
  carryingAmountBeforeDisposal: number | null;
  proceeds: number | null;
  bookGain: number | null;
  bookLoss: number | null;
  taxTreatment: string | null;
  taxCost: number | null;
  priorAccumulatedAllowances: number | null;
  currentYearAllowance: number | null;
  totalAccumulatedAllowances: number | null;
  taxValueBeforeDisposal: number | null;
  recoupment: number | null;
  scrappingAllowance: number | null;
  taxStatus: 'confirmed' | 'unconfirmed';
  journalReference: string | null;
}

/** The disposals schedule's totals this sheet reads. */
export interface DisposedAssetTotals {
  originalCostDisposed: number;
  carryingAmountDisposed: number;
  proceeds: number;
  grossGains: number;
  grossLosses: number;
  recoupments: number;
  scrappingAllowances: number;
  unresolvedTaxCases: number;
}

export interface DisposedAssetsInput {
  rows: readonly DisposedAssetRow[];
  totals: DisposedAssetTotals;
}

export const disposedAssetsHeaders = [
  'Asset Reference', 'Description', 'Class', 'Purchase Date', 'Available-for-use Date', 'Disposal Date', 'Disposal Type',
  'Disposal Reason', 'Buyer / Reference', 'Original Cost', 'Prior Accumulated Depreciation',
  'Current-year Depreciation to Disposal', 'Accumulated Depreciation Before Disposal', 'Carrying Amount Before Disposal',
  'Proceeds', 'Book Gain', 'Book Loss', 'Tax Treatment', 'Tax Cost', 'Prior Accumulated Allowances',
  'Current-year Allowance to Disposal', 'Total Accumulated Allowances', 'Tax Value Before Disposal', 'Recoupment',
  'Scrapping Allowance', 'Tax Status', 'Journal Reference',
] as const;

export const disposedAmountFormat = '#,##0.00;[Red]-#,##0.00;0.00';
/** Columns 10 to 17 and 19 to 25 (from 1) hold amounts. */
const amountColumns = new Set([10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25]);
const headerFill = 'FF1E3A5F';
const headerRows = 5;

function columnWidth(header: string, column: number): number {
  const least = amountColumns.has(column) ? 18 : header.includes('Date') ? 14 : 16;
  return Math.min(44, Math.max(least, header.length + 2));
}

function rowValues(r: DisposedAssetRow): ExcelJS.CellValue[] {
  return [
    safeText(r.assetReference), safeText(r.description), safeText(r.assetClass), r.purchaseDate, r.availableForUseDate,
    r.disposalDate, r.disposalType, safeText(r.disposalReason), safeText(r.buyerReference), r.originalCost,
    r.priorAccumulatedDepreciation, r.currentYearDepreciation, r.accumulatedDepreciationBeforeDisposal,
    r.carryingAmountBeforeDisposal, r.proceeds, r.bookGain, r.bookLoss, safeText(r.taxTreatment), r.taxCost,
    r.priorAccumulatedAllowances, r.currentYearAllowance, r.totalAccumulatedAllowances, r.taxValueBeforeDisposal,
    r.recoupment, r.scrappingAllowance, r.taxStatus === 'confirmed' ? 'Confirmed' : 'Unconfirmed', safeText(r.journalReference),
  ].map((v) => (v === undefined ? null : v));
}

/**
 * The line that marks disposals dated after today (an import may carry one):
 * like a projection year's figures they are estimates, and the sheet says so
 * under its titles; null when every disposal has happened.
 */
export function projectedDisposalsLine(rows: readonly DisposedAssetRow[], today: string): string | null {
  const later = rows.filter((r) => r.disposalDate !== null && r.disposalDate > today);
  if (later.length === 0) return null;
  const named = later.map((r) => `${r.assetReference} (${dateText(r.disposalDate!)})`).join(', ');
  return `DRAFT: PROJECTION — dated after ${dateText(today)}, estimates only: ${named}`;
}

const localToday = (now = new Date()) =>
  `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;

/** Adds the sheet to `book`; `today` ("YYYY-MM-DD", the computer's date when absent) dates the projected disposals. */
export function disposedAssetsSheet(
  book: ExcelJS.Workbook,
  schedule: DisposedAssetsInput,
  labels: { companyName: string; periodLabel: string; today?: string },
  sheetName = 'Disposed Assets',
): ExcelJS.Worksheet {
  const sheet = book.addWorksheet(sheetName, { views: [{ state: 'frozen', xSplit: 0, ySplit: headerRows }] });
  sheet.getRow(1).values = [, 'Disposed Assets'] as ExcelJS.CellValue[];
  sheet.getRow(2).values = [, labels.companyName] as ExcelJS.CellValue[];
  sheet.getRow(3).values = [, labels.periodLabel] as ExcelJS.CellValue[];
  const projected = projectedDisposalsLine(schedule.rows, labels.today ?? localToday());
  if (projected !== null) sheet.getRow(4).values = [, projected] as ExcelJS.CellValue[];
  [24, 20, 20, projected === null ? 10 : 20, 54].forEach((h, k) => (sheet.getRow(k + 1).height = h));
  const header = sheet.getRow(headerRows);
  header.values = [, ...disposedAssetsHeaders] as ExcelJS.CellValue[];
  disposedAssetsHeaders.forEach((title, k) => {
    sheet.getColumn(k + 1).width = columnWidth(title, k + 1);
    const cell = header.getCell(k + 1);
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: headerFill } };
    cell.alignment = { wrapText: true, vertical: 'middle' };
  });
  const rows = schedule.rows.map(rowValues);
  const t = schedule.totals;
  const totals: ExcelJS.CellValue[] = new Array(disposedAssetsHeaders.length).fill(null);
  totals[0] = 'Totals';
  totals[9] = t.originalCostDisposed;
  totals[13] = t.carryingAmountDisposed;
  totals[14] = t.proceeds;
  totals[15] = t.grossGains;
  totals[16] = t.grossLosses;
  totals[23] = t.recoupments;
  totals[24] = t.scrappingAllowances;
  totals[25] = `${t.unresolvedTaxCases} unresolved`;
  [...rows, totals].forEach((values, k) => {
    const row = sheet.getRow(headerRows + 1 + k);
    row.values = [, ...values] as ExcelJS.CellValue[];
    for (const column of amountColumns) {
      const cell = row.getCell(column);
      if (typeof cell.value === 'number') cell.numFmt = disposedAmountFormat;
    }
  });
  return sheet;
}

/** Asks where first, then builds and writes the sheet: true when saved, false when cancelled. */
export async function exportDisposedAssets(
  schedule: DisposedAssetsInput,
  options: { companyName: string; periodLabel: string; defaultFilename: string; today?: string },
  target: SaveTarget,
): Promise<boolean> {
  const path = await target.choosePath(options.defaultFilename, 'Save Disposed Assets schedule');
  if (path === null) return false;
  const book = new ExcelJS.Workbook();
  disposedAssetsSheet(book, schedule, options);
  await target.write(path, await workbookBytes(book));
  return true;
}
