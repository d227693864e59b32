// Exporting the tax computation: the workbook is built and written here, its
// bytes handed to the native export command with a proposed file name; the
// command asks where to save and writes them.
//
//   const result = await exportTaxWorkbook(document, compiled);
//   if (result.error) alert(`Export failed: ${result.error}`);

import { bytesArguments, currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { TaxWorkbookDocument } from '../document/document';
import type { CompiledOutput } from '../review/compiledOutput';
import type { ReviewRegister } from '../review/register';
import { buildTaxWorkbookModel } from '../workbook/model';
import { writeTaxWorkbook } from '../workbook/writer';

export const exportNeedsDesktopMessage = 'Export requires the desktop application.';

export type TaxWorkbookExportResult = { cancelled: true } | { cancelled: false; savedPath: string } | { cancelled: false; error: string };

/** "<company>_TaxWorkbook_<year>.xlsx", the year the year end's first four digits ("Export" without them); "TaxWorkbook_Export.xlsx" without a company. */
export function suggestedWorkbookName(document: Pick<TaxWorkbookDocument, 'companyName' | 'financialYearEnd'>): string {
  const company = typeof document.companyName === 'string' ? document.companyName.trim() : '';
  if (company === '') return 'TaxWorkbook_Export.xlsx';
  const yearEnd = typeof document.financialYearEnd === 'string' ? document.financialYearEnd.trim() : '';
  const year = /^\d{4}/.test(yearEnd) ? yearEnd.slice(0, 4) : 'Export';
  return `${company}_TaxWorkbook_${year}.xlsx`;
}

/** A failure's own text. */
function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  if (typeof failure === 'object' && failure !== null && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

/**
 * Builds, writes and saves the workbook of the document and that compiled
 * output: the saved path, cancelled when the user closed the dialog, or the
 * failure's text. Outside the desktop program nothing is built.
 */
export async function exportTaxWorkbook(
  document: TaxWorkbookDocument,
  compiled: CompiledOutput,
  bridge: LedvikBridge | undefined = currentBridge(),
  register?: ReviewRegister,
): Promise<TaxWorkbookExportResult> {
  if (!bridge) return { cancelled: false, error: exportNeedsDesktopMessage };
  try {
    const now = new Date();
    const bytes = await writeTaxWorkbook(buildTaxWorkbookModel(document, compiled, { now, ...(register ? { register } : {}) }), now);
    const saved = await bridge.invoke('export_tax_workbook', bytesArguments('bytes', bytes, { suggestedName: suggestedWorkbookName(document) }));
    if (saved === null || saved === undefined) return { cancelled: true };
    if (typeof saved !== 'string') return { cancelled: false, error: 'Invalid save path.' };
    return { cancelled: false, savedPath: saved };
  } catch (failure) {
    return { cancelled: false, error: failureText(failure) };
  }
}
