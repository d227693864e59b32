// Opening a client's workbook: the package is checked first (inflated bytes
// counted, document type declarations refused), then the spreadsheet reader
// parses it.

import ExcelJS from 'exceljs';
import { checkZipPackage, defaultPackageLimits, type PackageLimits } from '@ledvik/ui-shared/zip';

export const LOAD_FAILURE = 'Could not read this file as an XLSX workbook. It may be corrupted, password-protected, or not a real .xlsx file.';
export const NO_SHEETS = 'This workbook contains no sheets.';

/** The most bytes a workbook package may inflate to, per part and in total. */
export const EXPANSION_LIMIT = 314_572_800;
export const WORKBOOK_LIMITS: PackageLimits = { maxEntries: defaultPackageLimits.maxEntries, maxEntryBytes: EXPANSION_LIMIT, maxTotalBytes: EXPANSION_LIMIT };

/** The author the workbook writer puts into a workbook that names none. */
export const WRITER_DEFAULT_AUTHOR = 'ExcelJS';

export async function load_workbook(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const workbook = new ExcelJS.Workbook();
  try {
    await checkZipPackage(bytes, WORKBOOK_LIMITS);
    await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  } catch {
    throw new Error(LOAD_FAILURE);
  }
  if (workbook.worksheets.length === 0) throw new Error(NO_SHEETS);
  return workbook;
}
