// The page's one way to the native core: the bridge object the desktop
// shell defines, its plain-text refusals turned into errors, and the two
// operations that reach the user outside the store (saving a report and
// opening a rate page), each with its plain-browser form.

import type { CommandBridge } from '../bridge';
import type { PageGrid } from '../records';
import type { LedgerFile, ReadCells, WorkbookCells } from '@ledvik/ui-shared/loan-model/workbook';
import { bytesArguments, currentBridge } from '@ledvik/ui-shared/commands';
import { failureText } from '@ledvik/ui-shared/failure';
import type { Deliver, SaveExportResult } from '../reports/delivery';

export type { CommandBridge, CommandName } from '../bridge';

interface ShellObject {
  invoke?: unknown;
}

export const bridgeMissingMessage = 'The Loan Book desktop app did not expose its command bridge. No data was changed.';

/**
 * A rejection as the error the page shows: the native text as it stands, a
 * record by its message, and one with nothing readable as the unfinished step.
 */
export function rejectionError(rejection: unknown): Error {
  if (rejection instanceof Error && rejection.message.trim() !== '') return rejection;
  if (typeof rejection === 'string') return new Error(rejection);
  return new Error(failureText(rejection));
}

/** The bridge of the page, or null in a plain browser (no global bridge object). */
export function commandBridge(shell: unknown = currentBridge()): CommandBridge | null {
  if (shell === undefined || shell === null) return null;
  const invoke = (shell as ShellObject).invoke;
  if (typeof invoke !== 'function') {
    return { call: () => Promise.reject(new Error(bridgeMissingMessage)) };
  }
  return {
    async call(name, args) {
      try {
        return (await (invoke as (n: string, a: unknown) => Promise<unknown>).call(shell, name, args)) as never;
      } catch (rejection) {
        throw rejectionError(rejection);
      }
    },
  };
}

export type { SaveExportResult } from '../reports/delivery';
export { saveExportStatus } from '../reports/delivery';

/** Offers bytes as a browser download under the file name. */
export function downloadBytes(bytes: Uint8Array | string, fileName: string, mimeType: string): void {
  const blob = new Blob([bytes as BlobPart], { type: mimeType });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export async function saveExport(
  bytes: Uint8Array,
  fileName: string,
  mimeType: string,
  bridge: CommandBridge | null,
  abortSignal?: AbortSignal,
): Promise<SaveExportResult> {
  if (abortSignal?.aborted) return { kind: 'cancelled' };
  if (bridge) {
    const path = await bridge.call('save_export', bytesArguments('bytes', bytes, { suggestedName: fileName }));
    return path === null ? { kind: 'cancelled' } : { kind: 'saved', path };
  }
  downloadBytes(bytes, fileName, mimeType);
  return { kind: 'downloaded' };
}

/** The loan reports' delivery: the save helper over the page's bridge (a download in a plain browser). */
export const deliverReport: Deliver = (bytes, fileName, contentType, abortSignal) =>
  saveExport(bytes, fileName, contentType, commandBridge(), abortSignal);

export async function openRatePage(url: string, bridge: CommandBridge | null): Promise<void> {
  if (bridge) {
    await bridge.call('open_external_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** The ledger reader's `readCells` over the native readers: xls by workbook, everything else as CSV. */
export function nativeReadCells(bridge: CommandBridge): ReadCells {
  return async (file: LedgerFile, sheetName: string | null): Promise<WorkbookCells> => {
    const csv = !file.name.toLowerCase().endsWith('.xls');
    const grid: PageGrid = await bridge.call(csv ? 'read_import_csv' : 'read_import_workbook', bytesArguments('bytes', file.bytes));
    return cellsOfGrid(grid, csv ? fileStem(file.name) : null, sheetName);
  };
}

function fileStem(name: string): string {
  const base = name.replace(/^.*[\\/]/, '');
  const dot = base.lastIndexOf('.');
  return dot > 0 ? base.slice(0, dot) : base;
}

/** One sheet of a native grid in the ledger reader's shape: the named sheet, else the first. */
export function cellsOfGrid(grid: PageGrid, csvName: string | null, sheetName: string | null): WorkbookCells {
  const sheets = grid.sheets.map((s) => ({ name: csvName ?? s.name, cells: s.cells }));
  const sheet = (sheetName === null ? undefined : sheets.find((s) => s.name === sheetName)) ?? sheets[0];
  return {
    sheetNames: sheets.map((s) => s.name),
    sheetName: sheet?.name ?? '',
    cells: sheet ? sheet.cells.map((c) => ({ row: c.row, column: c.column, text: c.text, number: c.number })) : [],
  };
}
