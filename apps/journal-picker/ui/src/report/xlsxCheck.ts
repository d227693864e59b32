// The check an xlsx report passes before any spreadsheet reader sees it: the
// suite's workbook preflight (counted inflation, no document type
// declarations, the worksheet tag scan) under the report limits.
// A refusal throws an Error whose message is one of the WORKBOOK_* codes.

import { preflightWorkbook, type XlsxLimits } from '@ledvik/ui-shared/zip/xlsx';

export type { XlsxLimits };

export const reportXlsxLimits = {
  maxCompressedBytes: 52_428_800,
  maxExpandedBytes: 314_572_800,
  maxPopulatedRows: 250_000,
  maxUsedColumns: 256,
  maxZipEntries: 4_096,
  maxPhysicalRows: 250_000,
  maxGridCells: 5_000_000,
} satisfies Required<XlsxLimits>;

/** The bytes unchanged when they pass; otherwise throws the refusal's code. */
export async function check_xlsx_archive(bytes: Uint8Array, limits: XlsxLimits = reportXlsxLimits): Promise<Uint8Array> {
  await preflightWorkbook(bytes, limits);
  return bytes;
}
