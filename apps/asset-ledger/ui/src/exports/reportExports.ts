// The single-report workbooks: each report schedule laid out as a plain
// export under its sheet name, dialog title and file name. The schedule
// types below are the fields of the reports' schedules these exports read.

import { reportFileName, type ReportPrefix } from './fileNames';
import { saveExcelExport, type ExcelExportOptions, type ExportRow } from './plainExport';
import type { SaveTarget } from './saveTarget';
import { disposedAssetsSheet, type DisposedAssetsInput } from './disposedAssets';

// The report schedules' shared explanations, as the screens and the audit
// pack show them.
export { excludedAtTakeOnExplanation, noAllowanceExplanation, unconfirmedExplanation } from '../reports/schedules';
import { excludedAtTakeOnExplanation, noAllowanceExplanation, unconfirmedExplanation, type TaxRundownScheduleRow } from '../reports/schedules';
import type { PpeMovementRow } from '../reports/ppeNote';

export const deferredTaxBlockedMessage = 'Deferred tax cannot be exported while assets have no confirmed tax position.';

export interface ReportExportOptions {
  disclaimer?: string;
}

export interface TaxRundownInput {
  groups: readonly {
    rows: readonly TaxRundownScheduleRow[];
  }[];
  unconfirmedRows: readonly { code: string; name: string; assetClass: string; cost: number; reason: string }[];
}

export interface DeferredTaxInput {
  taxRate: number;
  rows: readonly {
    code: string;
    name: string;
    assetClass?: string;
    classification?: string;
    accountingNbv: number;
    taxBase: number;
    temporaryDifference: number;
    deferredTaxBalance: number;
  }[];
  noAllowanceRows: readonly { code: string; name: string; assetClass: string; accountingNbv: number }[];
  excludedAtTakeOnRows: readonly {
    code: string;
    name: string;
    assetClass: string;
    cost: number;
    accountingNbv: number;
    takeOnDate: string | null;
  }[];
  gate: { blocked: boolean };
}

export interface LeasedAssetsInput {
  rows: readonly { code: string; name: string; cost: number; accumDepreciation: number; carryingValue: number }[];
}

export interface EstimateChangesInput {
  rows: readonly {
    code: string;
    name: string;
    changeDescription: string;
    oldDepreciation: number;
    newDepreciation: number;
    currentYearImpact: number;
    futurePeriodsImpact: number;
  }[];
}

function saveReport(
  prefix: ReportPrefix,
  companyName: string,
  year: number,
  rows: readonly ExportRow[],
  options: ExcelExportOptions,
  target: SaveTarget,
): Promise<boolean> {
  return saveExcelExport(rows, reportFileName(prefix, companyName, year), options, target);
}

export const taxRundownHeaders = [
  'Tax Section', 'Asset Code', 'Asset Name', 'Original Cost', 'Opening Accumulated Tax Allowance',
  'Current Year Tax Allowance', 'Closing Tax Value', 'S8(4)(a) Recoupment', 'S11(o) Scrapping Allowance', 'Disposed in FY',
] as const;

export function exportTaxRundown(
  schedule: TaxRundownInput,
  companyName: string,
  year: number,
  { disclaimer }: ReportExportOptions = {},
  target: SaveTarget,
): Promise<boolean> {
  const rows: ExportRow[] = schedule.groups.flatMap((g) =>
    g.rows.map((r) => ({
      'Tax Section': r.taxSection,
      'Asset Code': r.code,
      'Asset Name': r.name,
      'Original Cost': r.cost,
      'Opening Accumulated Tax Allowance': r.openingAccumTax,
      'Current Year Tax Allowance': r.currentYearAllowance,
      'Closing Tax Value': r.closingTaxValue,
      'S8(4)(a) Recoupment': r.recoupment,
      'S11(o) Scrapping Allowance': r.scrappingAllowance,
      'Disposed in FY': r.disposedInFy ? 'Yes' : 'No',
    })),
  );
  const extraSheets =
    schedule.unconfirmedRows.length > 0
      ? [
          {
            sheetName: 'Unconfirmed Tax Positions',
            rows: [
              { 'Asset Code': unconfirmedExplanation },
              ...schedule.unconfirmedRows.map((r) => ({
                'Asset Code': r.code,
                'Asset Name': r.name,
                'Asset Class': r.assetClass,
                'Original Cost': r.cost,
                Reason: r.reason,
              })),
            ],
          },
        ]
      : [];
  return saveReport('Tax_Rundown', companyName, year, rows, {
    sheetName: 'Tax Rundown',
    title: 'Save tax rundown export',
    headers: taxRundownHeaders,
    disclaimer,
    extraSheets,
  }, target);
}

export const deferredTaxHeaders = [
  'Asset Code', 'Asset Name', 'Accounting NBV', 'Tax Base', 'Temporary Difference', 'Deferred Tax Balance', 'Tax Rate (%)',
  'Asset Class', 'Class presentation',
] as const;

/** Refused (the promise fails with the message) while the deferred-tax gate is blocked. */
export async function exportDeferredTax(
  schedule: DeferredTaxInput,
  companyName: string,
  year: number,
  { disclaimer }: ReportExportOptions = {},
  target: SaveTarget,
): Promise<boolean> {
  if (schedule.gate.blocked) throw new Error(deferredTaxBlockedMessage);
  const rows: ExportRow[] = schedule.rows.map((r) => ({
    'Asset Code': r.code,
    'Asset Name': r.name,
    ...(r.classification !== undefined ? { 'Asset Class': r.assetClass, 'Class presentation': r.classification } : {}),
    'Accounting NBV': r.accountingNbv,
    'Tax Base': r.taxBase,
    'Temporary Difference': r.temporaryDifference,
    'Deferred Tax Balance': r.deferredTaxBalance,
    'Tax Rate (%)': schedule.taxRate,
  }));
  const extraSheets = [];
  if (schedule.noAllowanceRows.length > 0) {
    extraSheets.push({
      sheetName: 'No Allowance Applies',
      rows: [
        { 'Asset Code': noAllowanceExplanation },
        ...schedule.noAllowanceRows.map((r) => ({
          'Asset Code': r.code,
          'Asset Name': r.name,
          'Asset Class': r.assetClass,
          'Accounting NBV': r.accountingNbv,
        })),
      ],
    });
  }
  if (schedule.excludedAtTakeOnRows.length > 0) {
    extraSheets.push({
      sheetName: 'Excluded At Take-on',
      rows: [
        { 'Asset Code': excludedAtTakeOnExplanation },
        ...schedule.excludedAtTakeOnRows.map((r) => ({
          'Asset Code': r.code,
          'Asset Name': r.name,
          'Asset Class': r.assetClass,
          Cost: r.cost,
          'Accounting NBV': r.accountingNbv,
          'Take-on Date': r.takeOnDate,
        })),
      ],
    });
  }
  return saveReport('Deferred_Tax', companyName, year, rows, {
    sheetName: 'Deferred Tax',
    title: 'Save deferred tax export',
    ...(disclaimer ? { headers: deferredTaxHeaders, disclaimer } : {}),
    extraSheets,
  }, target);
}

export function exportLeasedAssets(
  schedule: LeasedAssetsInput,
  companyName: string,
  year: number,
  { disclaimer }: ReportExportOptions = {},
  target: SaveTarget,
): Promise<boolean> {
  const rows = schedule.rows.map((r) => ({
    'Asset Code': r.code,
    'Asset Name': r.name,
    'Original Cost': r.cost,
    'Accumulated Depreciation': r.accumDepreciation,
    'Carrying Value': r.carryingValue,
  }));
  return saveReport('Leased_Assets', companyName, year, rows, {
    sheetName: 'Leased Assets',
    title: 'Save leased assets export',
    disclaimer,
  }, target);
}

export function exportEstimateChanges(
  schedule: EstimateChangesInput,
  companyName: string,
  year: number,
  { disclaimer }: ReportExportOptions = {},
  target: SaveTarget,
): Promise<boolean> {
  const rows = schedule.rows.map((r) => ({
    'Asset Code': r.code,
    'Asset Name': r.name,
    'Nature of Change': r.changeDescription,
    'Old Depreciation': r.oldDepreciation,
    'New Depreciation': r.newDepreciation,
    'Current Year Impact': r.currentYearImpact,
    'Future Periods Impact': r.futurePeriodsImpact,
  }));
  return saveReport('IAS8_Disclosure', companyName, year, rows, {
    sheetName: 'IAS 8 Disclosure',
    title: 'Save IAS 8 disclosure export',
    disclaimer,
  }, target);
}

/** A class row of the PPE movement note, as the reports build it. */
export type PpeNoteRow = PpeMovementRow;

export interface PpeNoteExportOptions extends ReportExportOptions {
  /** Long dates of the previous and the current year-end; "Opening" and "Closing" when missing. */
  priorLabel?: string;
  closingLabel?: string;
  /** One row per asset of the register with its method text at the year-end. */
  bookBasis: readonly { code: string; name: string; method: string }[];
  /** The year's disposals schedule. */
  disposals: DisposedAssetsInput;
}

const cents = (x: number) => Math.round(x * 100) / 100;

/** The note's rows under their headers, the columns that apply, and the total row. */
export function ppeNoteRows(rows: readonly PpeNoteRow[], priorLabel = 'Opening', closingLabel = 'Closing'): ExportRow[] {
  const classTransfers = rows.some((r) => r.classTransferGross !== undefined || r.classTransferAccum !== undefined);
  const transfers = rows.some((r) => r.transfers !== 0) || classTransfers;
  const review = rows.some((r) => r.classificationNote !== undefined);
  const transferLabel = classTransfers ? 'Transfers between Classes and Work in Progress (NBV)' : 'Transfers from Work in Progress';
  const line = (r: Omit<PpeNoteRow, 'classificationNote'> & { classificationNote?: string }): ExportRow => ({
    'Asset Class': r.className,
    [`Gross Carrying Amount (${priorLabel})`]: r.openGross,
    'Accumulated Depreciation (Opening)': r.openAccum,
    'Net Book Value (Opening)': r.openNBV,
    'Additions at Cost': r.adds,
    ...(transfers ? { [transferLabel]: r.transfers } : {}),
    ...(classTransfers
      ? { 'Class Transfers - Gross Cost': r.classTransferGross ?? 0, 'Class Transfers - Accumulated Depreciation': r.classTransferAccum ?? 0 }
      : {}),
    'Disposals at Net Book Value': r.dispNBV,
    'Depreciation Charge for the Year': r.depCharge,
    [`Gross Carrying Amount (${closingLabel})`]: r.closeGross,
    'Accumulated Depreciation (Closing)': r.closeAccum,
    'Net Book Value (Closing)': r.closeNBV,
    ...(review ? { 'Classification review': r.classificationNote ?? '' } : {}),
  });
  const sum = (pick: (r: PpeNoteRow) => number) => cents(rows.reduce((t, r) => t + pick(r), 0));
  const total = line({
    className: 'Total',
    openGross: sum((r) => r.openGross),
    openAccum: sum((r) => r.openAccum),
    openNBV: sum((r) => r.openNBV),
    adds: sum((r) => r.adds),
    transfers: sum((r) => r.transfers),
    dispNBV: sum((r) => r.dispNBV),
    depCharge: sum((r) => r.depCharge),
    closeGross: sum((r) => r.closeGross),
    closeAccum: sum((r) => r.closeAccum),
    closeNBV: sum((r) => r.closeNBV),
    ...(classTransfers ? { classTransferGross: sum((r) => r.classTransferGross ?? 0), classTransferAccum: sum((r) => r.classTransferAccum ?? 0) } : {}),
  });
  if (review) (total as Record<string, unknown>)['Classification review'] = '';
  return [...rows.map(line), total];
}

export function exportPpeNote(
  rows: readonly PpeNoteRow[],
  companyName: string,
  year: number,
  options: PpeNoteExportOptions,
  target: SaveTarget,
): Promise<boolean> {
  const prior = options.priorLabel || 'Opening';
  const closing = options.closingLabel || 'Closing';
  const noteRows = ppeNoteRows(rows, prior, closing);
  return saveReport('PPE_Note', companyName, year, noteRows, {
    sheetName: 'PPE Note',
    title: 'Save PPE note export',
    ...(options.disclaimer ? { headers: Object.keys(noteRows[0]!), disclaimer: options.disclaimer } : {}),
    extraSheets: [
      {
        sheetName: 'Book Depreciation Basis',
        rows: options.bookBasis.map((b) => ({ 'Asset Code': b.code, 'Asset Name': b.name, Method: b.method })),
        headers: ['Asset Code', 'Asset Name', 'Method'],
      },
      {
        sheetName: 'Disposed Assets',
        worksheet: (book, sheetName) =>
          disposedAssetsSheet(book, options.disposals, { companyName, periodLabel: `Financial year ended ${closing}` }, sheetName),
      },
    ],
  }, target);
}
