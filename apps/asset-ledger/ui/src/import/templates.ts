// The three import templates a client or the accountant fills in and uploads
// again: the accounting template (asset details only), the tax template
// (built from the open register, tax columns left open) and the complete
// template. Their headings are the ones the import's vocabulary reads, and
// user data goes in as text cells exactly as held, since the import reads
// them back.

import ExcelJS from 'exceljs';
import { classDisplayOrder } from '../model/assetClasses';
import { taxState, type Asset } from '../model/asset';
import type { SaveTarget } from '../exports/saveTarget';
import { displayDate } from '@ledvik/ui-shared/display';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';

export const accountingHeadings = [
  'Reference/Code',
  'Description',
  'Location (optional)',
  'Supplier',
  'Serial / Asset Tag',
  'Registration / Number Plate',
  'VIN',
  'Engine Number',
  'Purchase Date (YYYY-MM-DD)',
  'Cost',
  'Residual Value',
  'Useful Life (years)',
  'Lease Term (years)',
  'Take-on Date (YYYY-MM-DD)',
  'Acc Depreciation at Take-on',
  'Depreciation Complete at Take-on',
  'Take-on Carrying Amount',
] as const;

export const completeHeadings = [...accountingHeadings, 'Tax Treatment', 'Acc Tax Allowance at Take-on', 'Smart Import Decision'] as const;

export const taxColumns: readonly (readonly [string, number])[] = [
  ['Reference/Code (reference only)', 18],
  ['Description (reference only)', 40],
  ['Class (reference only)', 22],
  ['Cost (reference only)', 14],
  ['Purchase Date (reference only)', 16],
  ['Take-on Date (reference only)', 16],
  ['Tax Cost (reference only - not imported)', 16],
  ['Tax Treatment (a section / "No allowance" / blank)', 40],
  ['Acc Tax Allowance at Take-on (from your schedule)', 22],
  ['New or Used (Section 12C only)', 24],
  ['Legacy terms / notes (never read by Ledvik)', 40],
];

export const notNeededColumns: readonly (readonly [string, number])[] = [
  ['Reference/Code', 18],
  ['Description', 40],
  ['Class', 22],
  ['Why no entry is needed', 52],
];

/** A class's sheet name: the characters a sheet name may not hold become spaces, cut to 31 characters. */
export function sheetNameForClass(className: string): string {
  return className.replace(/[\\/?*[\]:]/g, ' ').trim().slice(0, 31).trim();
}

const takeOnLine =
  'Date your take-on as the last day of the old financial year — a take-on dated the first day of the new year charges 11 of 12 months in year one.';

const templateInstructions = [
  'Ledvik import template',
  '',
  'This sheet is guidance only. Ledvik does not read it.',
  '',
  "One worksheet tab per asset class — enter each asset on its class's tab.",
  '',
  'TAKE-ON DATES',
  takeOnLine,
];

const taxInstructions = [
  'Ledvik tax template',
  '',
  'This sheet is guidance only. Ledvik does not read it.',
  '',
  'HOW TO FILL THIS IN',
  'For each asset there are exactly three things you can say. Use the Tax Treatment column:',
  '  1. Enter a section (for example "s11(e)" or "Section 13quin") — the asset gets that treatment.',
  '     Also enter the accumulated allowance already claimed for it in the next column.',
  '  2. Enter "No allowance" — you are declaring that no tax allowance applies to this asset.',
  '     Leave the accumulated allowance column blank. The two cannot be combined.',
  '  3. Leave it blank — you have not decided yet. The asset stays unresolved and deferred tax',
  '     will not run until it is dealt with. This is a valid answer.',
  '',
  'WHAT ONLY YOU CAN SUPPLY',
  'The accumulated allowance already claimed is the one number only your existing wear-and-tear',
  'schedule knows. Ledvik cannot derive it. Everything computed from it is your professional',
  'responsibility to confirm.',
  '',
  'TAKE-ON DATES',
  takeOnLine,
  '',
  'COLUMNS MARKED (reference only)',
  'Reference/Code, Description, Class, Cost, Purchase Date and Take-on Date are shown so you can',
  'identify the asset. Editing them changes nothing — Ledvik reads only the tax columns back in.',
  'Do not change Reference/Code: it is how each row is matched to its asset.',
  '',
  'SECTION 12C',
  'If the treatment is Section 12C: also answer the "New or Used" column — "new/unused" (nuut/ongebruik)',
  'or "used" (gebruik/tweedehands). Left blank the allowance defaults to used 20% × 5; Register Health names the asset. Tick New if it is new.',
  'Other treatments ignore that column.',
  '',
  'TAX COST',
  'Reference only. Ledvik does not import changes to this column or use a separate tax cost',
  'to calculate allowances. If tax cost differs from accounting cost, stop and review the tax',
  'schedule outside this import; editing this column does not change Ledvik calculations.',
  '',
  'THE "NOT NEEDED" SHEET',
  'Lists every asset deliberately left out of the working sheets, with the reason. Nothing has',
  'been hidden from you.',
];

function instructionsSheet(book: ExcelJS.Workbook, lines: readonly string[], width: number): void {
  const sheet = book.addWorksheet('Instructions');
  sheet.getColumn(1).width = width;
  for (const line of lines) sheet.addRow([line]);
}

/** A user's text as a text cell: never read as a formula, kept exactly as held. */
function textCell(cell: ExcelJS.Cell, value: string | number | undefined): void {
  if (value === undefined || value === '') return;
  if (typeof value === 'number') cell.value = value;
  else {
    cell.value = value;
    cell.numFmt = '@';
  }
}

function headingSheet(book: ExcelJS.Workbook, name: string, columns: readonly (readonly [string, number])[]): ExcelJS.Worksheet {
  const sheet = book.addWorksheet(name);
  sheet.columns = columns.map(([header, width]) => ({ header, width }));
  return sheet;
}

/** The accounting or complete template: instructions, then one sheet per class holding only its headings. */
export function classTemplateWorkbook(headings: readonly string[]): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  instructionsSheet(book, templateInstructions, 110);
  for (const className of classDisplayOrder) book.addWorksheet(sheetNameForClass(className)).addRow([...headings]);
  return book;
}

const standardClasses = new Set(classDisplayOrder);

/** Why an asset needs no entry on the tax template; nothing when an entry is needed. */
export function notNeededReason(asset: Asset, deferralElectionDate?: string | null): string | undefined {
  if (asset.disposed === true) return 'Disposed';
  switch (taxState(asset)) {
    case 'unconfirmed':
      return undefined;
    case 'supplied':
      return 'Tax already supplied';
    case 'no_allowance':
      return asset.noAllowanceDeclared === true ? 'No allowance declared' : `${asset.assetClass} — no tax allowance applies`;
    case 'not_applicable':
      return 'Work in progress — no tax position until it is capitalised';
    case 'deferral_excluded':
      return deferralElectionDate ? `Excluded by the take-on deferral election on ${displayDate(deferralElectionDate)}` : 'Excluded by the take-on deferral election';
  }
}

export interface TaxTemplateOptions {
  includeResolved?: boolean;
}

/** Some asset of a standard class, not disposed, needs an entry (or every such asset counts with `includeResolved`). */
export function taxTemplateHasWork(registerAssets: readonly Asset[], { includeResolved = false }: TaxTemplateOptions = {}): boolean {
  return registerAssets.some(
    (a) => standardClasses.has(a.assetClass) && a.disposed !== true && (includeResolved || taxState(a) === 'unconfirmed'),
  );
}

/** The tax template: instructions, a working sheet per class with assets to fill in, and the "Not needed" sheet. */
export function taxTemplateWorkbook(
  registerAssets: readonly Asset[],
  { includeResolved = false }: TaxTemplateOptions = {},
  deferralElectionDate?: string | null,
): ExcelJS.Workbook {
  const working = new Map<string, Asset[]>();
  const notNeeded: [Asset, string][] = [];
  for (const asset of registerAssets) {
    if (!standardClasses.has(asset.assetClass)) continue;
    const reason = notNeededReason(asset, deferralElectionDate);
    if (reason !== undefined && (!includeResolved || asset.disposed === true)) notNeeded.push([asset, reason]);
    else working.set(asset.assetClass, [...(working.get(asset.assetClass) ?? []), asset]);
  }
  const book = new ExcelJS.Workbook();
  instructionsSheet(book, taxInstructions, 100);
  for (const className of classDisplayOrder) {
    const assets = working.get(className);
    if (!assets) continue;
    const sheet = headingSheet(book, sheetNameForClass(className), taxColumns);
    for (const a of assets) {
      const row = sheet.addRow([]);
      textCell(row.getCell(1), a.code);
      textCell(row.getCell(2), a.name);
      textCell(row.getCell(3), a.assetClass);
      textCell(row.getCell(4), a.cost);
      textCell(row.getCell(5), a.purchaseDate);
      textCell(row.getCell(6), a.takeOnDate);
      textCell(row.getCell(7), a.taxCost ?? a.cost);
    }
  }
  if (notNeeded.length > 0) {
    const sheet = headingSheet(book, 'Not needed', notNeededColumns);
    for (const [a, reason] of notNeeded) {
      const row = sheet.addRow([]);
      textCell(row.getCell(1), a.code);
      textCell(row.getCell(2), a.name);
      textCell(row.getCell(3), a.assetClass);
      textCell(row.getCell(4), reason);
    }
  }
  return book;
}

async function saveWorkbook(book: ExcelJS.Workbook, target: SaveTarget, defaultPath: string, title: string): Promise<boolean> {
  const path = await target.choosePath(defaultPath, title);
  if (path === null) return false;
  const bytes = await writeFinishedWorkbook(book);
  await target.write(path, bytes);
  return true;
}

export function saveAccountingTemplate(target: SaveTarget): Promise<boolean> {
  return saveWorkbook(classTemplateWorkbook(accountingHeadings), target, 'ledvik_import_accounting_template.xlsx', 'Save accounting import template');
}

export function saveCompleteTemplate(target: SaveTarget): Promise<boolean> {
  return saveWorkbook(classTemplateWorkbook(completeHeadings), target, 'ledvik_import_complete_template.xlsx', 'Save complete import template');
}

export function saveTaxTemplate(
  target: SaveTarget,
  registerAssets: readonly Asset[],
  options: TaxTemplateOptions = {},
  deferralElectionDate?: string | null,
): Promise<boolean> {
  return saveWorkbook(
    taxTemplateWorkbook(registerAssets, options, deferralElectionDate),
    target,
    'ledvik_import_tax_template.xlsx',
    'Save tax import template',
  );
}
