// The page's one way to the native core: the desktop shell's command
// bridge, its plain-text refusals turned into errors, and the wrappers every
// screen uses (the workbook file, the VAT201 and statement pickers, a PDF's
// text layer).

import { bytesArguments, currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { LoadWorkbookReply, PdfText, PickedPdf } from '../records';
import type { VatDeskCommandTable } from '../generated/commandTable';
import type { VatClient } from '../document/document';
import { buildVatWorkingPaper } from '../workbook/workingPaper';

export type CommandName = keyof VatDeskCommandTable;

/** A rejection as the error the page shows: the native text as it stands. */
export function rejectionError(rejection: unknown): Error {
  if (rejection instanceof Error) return rejection;
  if (typeof rejection === 'string') return new Error(rejection);
  if (typeof rejection === 'object' && rejection !== null && typeof (rejection as { message?: unknown }).message === 'string') {
    return new Error((rejection as { message: string }).message);
  }
  return new Error(String(rejection));
}

export interface VatDeskBridge {
  /** True when the page runs inside the desktop shell. */
  readonly desktop: boolean;
  invoke<N extends CommandName>(name: N, args: VatDeskCommandTable[N]['args']): Promise<VatDeskCommandTable[N]['reply']>;
}

export const outsideDesktopMessage = 'Ledvik VAT Desk is not running inside its desktop window.';

/** The bridge over the shell's object (the page's own by default). */
export function vatDeskBridge(shell: LedvikBridge | undefined = currentBridge()): VatDeskBridge {
  return {
    desktop: shell !== undefined,
    async invoke(name, args) {
      if (!shell) throw new Error(outsideDesktopMessage);
      try {
        return (await shell.invoke(name, args as Record<string, unknown>)) as never;
      } catch (rejection) {
        throw rejectionError(rejection);
      }
    },
  };
}

/**
 * The chosen VAT201 PDFs as browser files; null outside the desktop shell
 * (the caller then opens the page's own file input), an empty list when the
 * user cancelled.
 */
export async function pickVat201Pdfs(bridge: VatDeskBridge, multiple: boolean): Promise<File[] | null> {
  if (!bridge.desktop) return null;
  const picked: PickedPdf[] = await bridge.invoke('pick_vat201_pdfs', { multiple });
  return picked.map((p) => new File([p.bytes], p.name, { type: 'application/pdf' }));
}

/** The chosen VATSA statement PDF ({name, bytes}), or null when the user cancelled. */
export async function pickStatementPdf(bridge: VatDeskBridge): Promise<PickedPdf | null> {
  return bridge.invoke('pick_statement_pdf', {});
}

export interface LoadedWorkbook<Store> {
  store: Store | null;
  recoveryNotice: string | null;
  recoveredFromBackup: boolean;
  /** The revision the next save names: the loaded file's, or '' when there was none. */
  revision: string;
}

/** Loads the workbook file; `readWorkbook` turns the stored document into the page's store. */
export async function loadWorkbook<Store>(bridge: VatDeskBridge, readWorkbook: (stored: unknown) => Store): Promise<LoadedWorkbook<Store>> {
  const reply: LoadWorkbookReply = await bridge.invoke('load_vat_workbook', {});
  return {
    store: reply.workbook === undefined || reply.workbook === null ? null : readWorkbook(reply.workbook),
    recoveryNotice: reply.recoveryNotice,
    recoveredFromBackup: reply.recoveredFromBackup,
    revision: reply.revision ?? '',
  };
}

/**
 * Saves the store over the file of the given revision (the one this window
 * read or last saved); answers the saved file's revision. When another
 * window saved since, the native core refuses in words and nothing is written.
 */
export async function saveWorkbook(bridge: VatDeskBridge, store: unknown, revision: string): Promise<string> {
  return bridge.invoke('save_vat_workbook', { workbook: store, revision });
}

/** Whether a save's refusal says another window saved the workbook first. */
export function isStaleSave(message: string): boolean {
  return message.startsWith('Another VAT Desk window saved this workbook');
}

/**
 * The way on from a saved file that cannot be read and has no readable
 * backup: the native core keeps the unreadable files under other names and
 * answers the sentence naming them; the next load is a first start.
 */
export async function setAsideWorkbook(bridge: VatDeskBridge): Promise<string> {
  return bridge.invoke('set_aside_vat_workbook', {});
}

/** The file name the client's working paper is offered under: "VAT Desk working paper - <client name> FY<year>.xlsx". */
export function suggestedExportName(client: Pick<VatClient, 'clientName' | 'financialYear'>): string {
  const name = (client.clientName === '' ? 'client' : client.clientName).replace(/[\\/:*?"<>|]+/g, ' ').trim();
  return `VAT Desk working paper - ${name} FY${client.financialYear}.xlsx`;
}

/**
 * Exports the client's working paper through the native save dialog: the
 * workbook is built here, its bytes handed over with the suggested name;
 * the saved path, or null when the user cancelled. A failure of the build
 * or a native refusal rejects with its text, and nothing counts as saved.
 */
export async function exportVatWorkbook(bridge: VatDeskBridge, client: VatClient): Promise<string | null> {
  const bytes = await buildVatWorkingPaper(client);
  return bridge.invoke('export_vat_workbook', bytesArguments('bytes', bytes, { suggestedName: suggestedExportName(client) }));
}

/**
 * The PDF reader the VAT201 and statement readers take: the native text layer
 * of the bytes, each page's words in reading order (the statement reader's
 * rows) or in the order the page draws them (the VAT201 reader's box lines,
 * which a return may draw label last).
 */
export function nativePdfReader(bridge: VatDeskBridge, order: 'reading' | 'content' = 'reading'): (bytes: Uint8Array) => Promise<PdfText> {
  return (bytes) => bridge.invoke('read_pdf_text', bytesArguments('bytes', bytes, { order }));
}
