// Reading one chosen journal report from its bytes into one result: the
// confirmation is checked against the file first, the file's kind picks the
// reader (CSV, legacy xls through the native command, else xlsx), the
// recognition finds the journals, and the result is completed with the sheet
// list, the file's fingerprint and the file's name. Never throws.

import {
  CONFIRMATION_MISMATCH,
  choose_report_sheet,
  NOT_A_LISTING,
  not_a_listing_advice,
  recognise_journal_report,
  source_fingerprint,
  type JournalReportFailure,
  type JournalReportResult,
  type ReportConfirmation,
} from './recognition';
import {
  TOO_LARGE,
  explain_read_failure,
  is_ole_compound_file,
  is_raw_biff_stream,
  looks_like_csv,
  read_csv_grid,
  read_legacy_xls_grid,
  type Grid,
  type LegacyReader,
  type SheetGrid,
} from './reportGrid';
import type { ProgressListener } from './readProgress';
import { read_xlsx_sheets } from './xlsxSheets';

const fileLine = (fileName: string) => `File: ${fileName}`;

/** Stamps the fingerprint where a grammar left it empty, and names the file ahead of a recognition failure's lines. */
async function completed(result: JournalReportResult, fileName: string, bytes: Uint8Array, sheets: readonly SheetGrid[]): Promise<JournalReportResult> {
  const sheetNames = sheets.map((sheet) => sheet.name);
  const fingerprint = async () => source_fingerprint(bytes);
  if (result.ok) {
    const stamped = { ...result };
    if (stamped.importEvidence) stamped.importEvidence = { ...stamped.importEvidence, sourceFingerprint: await fingerprint() };
    return sheetNames.length > 1 ? { ...stamped, workbookSheets: [...sheetNames] } : stamped;
  }
  const stamped: JournalReportFailure = { ...result, detail: [...result.detail] };
  if (stamped.confirmation) stamped.confirmation = { ...stamped.confirmation, sourceFingerprint: await fingerprint() };
  if (stamped.importEvidence) stamped.importEvidence = { ...stamped.importEvidence, sourceFingerprint: await fingerprint() };
  if (sheetNames.length > 1 && stamped.confirmation === undefined) {
    stamped.detail.unshift(`No sheet reads as a journal report. Sheets checked: ${sheetNames.join(', ')}.`);
  }
  if (stamped.reason === NOT_A_LISTING) stamped.detail.push(...not_a_listing_advice(sheets));
  stamped.detail.unshift(fileLine(fileName));
  return stamped;
}

async function readReport(
  bytes: Uint8Array,
  fileName: string,
  legacyReader: LegacyReader | undefined,
  confirmation: ReportConfirmation | null,
  listener: ProgressListener | undefined,
): Promise<JournalReportResult> {
  if (is_raw_biff_stream(bytes)) {
    return {
      ok: false,
      reason: 'This older .xls uses a raw legacy workbook stream.',
      detail: ['Re-export it as .xlsx or an OLE .xls with all rows intact; wrapped source rows cannot be verified.'],
    };
  }
  let sheet: { name: string; grid: Grid };
  if (looks_like_csv(bytes)) {
    let grid: Grid;
    try {
      grid = read_csv_grid(bytes, listener);
    } catch (error) {
      // Past the CSV limits the read ends as any other thrown read does.
      if (error instanceof Error && error.message === TOO_LARGE) throw error;
      return {
        ok: false,
        reason: 'This CSV file could not be read.',
        detail: [fileLine(fileName), 'Save it as UTF-8 text with comma or semicolon separators, or as an Excel .xlsx workbook.'],
      };
    }
    sheet = { name: 'CSV', grid };
  } else if (is_ole_compound_file(bytes)) {
    const legacy = await read_legacy_xls_grid(bytes, fileName, legacyReader);
    if (!legacy.ok) return legacy;
    sheet = legacy;
    listener?.({ step: 'rows', done: legacy.grid.length, total: legacy.grid.length });
  } else {
    const sheets = await read_xlsx_sheets(bytes, listener);
    listener?.({ step: 'journals', rows: sheets.reduce((rows, s) => rows + s.grid.length, 0) });
    const chosen = choose_report_sheet(sheets, confirmation);
    return completed(chosen.result, fileName, bytes, sheets);
  }
  listener?.({ step: 'journals', rows: sheet.grid.length });
  return completed(recognise_journal_report(sheet.grid, sheet.name, confirmation), fileName, bytes, [sheet]);
}

/**
 * The one result of reading a chosen report file. The legacy reader is given
 * only in the desktop window; the confirmation only when the user re-reads a
 * file after confirming its grouping and scope; the listener hears how far
 * the reading has come.
 */
export async function read_journal_report(
  bytes: Uint8Array,
  fileName: string,
  legacyReader?: LegacyReader,
  confirmation: ReportConfirmation | null = null,
  listener?: ProgressListener,
): Promise<JournalReportResult> {
  try {
    if (confirmation !== null) {
      // Only a confirmed scope for these very bytes counts.
      const fingerprint = await source_fingerprint(bytes);
      if (confirmation.scopeConfirmed !== true || confirmation.sourceFingerprint !== fingerprint) {
        const mismatch: JournalReportFailure = {
          ok: false,
          reason: CONFIRMATION_MISMATCH,
          detail: ['Reopen the file and confirm its grouping and scope again.'],
        };
        return mismatch;
      }
    }
    return await readReport(bytes, fileName, legacyReader, confirmation, listener);
  } catch (error) {
    return {
      ok: false,
      reason: 'The file could not be opened as an Excel workbook or CSV file.',
      detail: [fileLine(fileName), explain_read_failure(error)],
    };
  }
}
