// Opening a client's workbook: the package is checked first (inflated bytes
// counted, document type declarations refused), then the spreadsheet reader
// parses it.

import ExcelJS from 'exceljs';
import { checkZipPackage, defaultPackageLimits, PackageCheckError, type PackageLimits } from '@ledvik/ui-shared/zip';

export const LOAD_FAILURE = 'Could not read this file as an XLSX workbook. It may be corrupted, password-protected, or not a real .xlsx file.';
export const NO_SHEETS = 'This workbook contains no sheets.';

/**
 * The most bytes a workbook package may inflate to, per part and in total
 * (64 MiB): the spreadsheet reader holds ten times what it parses, so a
 * larger one would not fit the window. The file itself is at most 25 MB
 * (the native read's limit).
 */
export const EXPANSION_LIMIT = 67_108_864;
export const UNPACKS_TOO_LARGE = 'This workbook unpacks to more than 64 MB, more than the scrubber reads from one workbook. Nothing was scanned.';
/** Said where workbooks are added. */
export const WORKBOOK_SIZE_NOTE = 'Each workbook may be up to 25 MB, and up to 64 MB once unpacked; a larger one is refused before it is read.';
export const WORKBOOK_LIMITS: PackageLimits = { maxEntries: defaultPackageLimits.maxEntries, maxEntryBytes: EXPANSION_LIMIT, maxTotalBytes: EXPANSION_LIMIT };

/** The author the workbook writer puts into a workbook that names none. */
export const WRITER_DEFAULT_AUTHOR = 'ExcelJS';

export async function load_workbook(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const workbook = new ExcelJS.Workbook();
  try {
    await checkZipPackage(bytes, WORKBOOK_LIMITS);
  } catch (failure) {
    throw new Error(failure instanceof PackageCheckError && failure.refusal === 'limit' ? UNPACKS_TOO_LARGE : LOAD_FAILURE);
  }
  try {
    await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  } catch {
    throw new Error(LOAD_FAILURE);
  }
  if (workbook.worksheets.length === 0) throw new Error(NO_SHEETS);
  return workbook;
}
