// The "Export Full Register" flow: the Section 12C gate, the save dialog,
// the progress status painted before the work, the pack and its bytes from
// the background worker (or the page), the write through the native command
// and the result. A flow started under an older generation of the reports
// screen (the company or the report year has changed since) shows nothing.

import { section12cExportBlock, type RegisterDocument } from '../model';
import { auditPackFileName } from '../exports/fileNames';
import type { SaveTarget } from '../exports/saveTarget';
import { pagePackClient, type AuditPackClient } from './client';
import type { AuditPack } from './model';
import { auditPackBytes } from './workbook';

export const PACK_PREPARING_MESSAGE = 'Preparing the full register for the auditors… Large registers can take a little while.';
export const packDialogTitle = 'Save the full asset ledger';
export const packAppVersion = '1.1.1';
export const exportFailedMessage = 'The register could not be exported. Please try again.';
export const exportCancelledMessage = 'Export cancelled.';
export const exportSavedMessage = (path: string) => `Full register export saved to ${path}.`;

/** The chosen path, or null when the dialog was cancelled. */
export function saveAuditPackDialog(companyName: string, reportFyYear: number, target: SaveTarget): Promise<string | null> {
  return target.choosePath(auditPackFileName(companyName, reportFyYear), packDialogTitle);
}

/** Takes the pack's bytes from the source and writes them to the path. */
export async function writeAuditPack(
  path: string,
  pack: AuditPack,
  target: SaveTarget,
  bytesSource: (pack: AuditPack) => Promise<Uint8Array> = auditPackBytes,
): Promise<void> {
  const bytes = await bytesSource(pack);
  await target.write(path, bytes);
}

/** What the flow shows on the reports screen. */
export interface ExportScreen {
  alert(message: string | null): void;
  status(message: string | null): void;
  busy(flag: boolean): void;
}

export interface FullRegisterExport {
  register: RegisterDocument | null | undefined;
  reportFyYear: number | null | undefined;
  /** The projection disclaimer when the screen shows a projection year, else null. */
  projectionText: string | null;
  /** The reports screen's generation: up by one, with its messages cleared, when the company or the report year changes. */
  generation: { readonly current: number };
  screen: ExportScreen;
  /** The save dialog and the write: the window shell hands in the program's own. */
  target: SaveTarget;
  client?: AuditPackClient;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : exportFailedMessage);

/** One animation frame, then a zero-delay timer: the status is painted before the work starts. */
function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const after = () => setTimeout(resolve, 0);
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(after);
    else after();
  });
}

export async function exportFullRegister(request: FullRegisterExport): Promise<void> {
  const { register, reportFyYear, screen, generation } = request;
  if (!register || reportFyYear === null || reportFyYear === undefined) return;
  const { target } = request;
  const client = request.client ?? pagePackClient;
  const blocked = section12cExportBlock(register.assets);
  if (blocked !== null) {
    screen.alert(blocked);
    return;
  }
  const started = generation.current;
  const current = () => generation.current === started;
  screen.alert(null);

  let path: string | null;
  try {
    path = await saveAuditPackDialog(register.registerSettings.companyName, reportFyYear, target);
  } catch (error) {
    if (current()) screen.alert(messageOf(error));
    return;
  }
  if (!current()) return;
  if (path === null) {
    screen.status(exportCancelledMessage);
    return;
  }

  screen.busy(true);
  screen.status(PACK_PREPARING_MESSAGE);
  try {
    await nextPaint();
    const pack = await client.requestAuditPack(register, reportFyYear, {
      appVersion: packAppVersion,
      projectionDisclaimer: request.projectionText ?? null,
    });
    await writeAuditPack(path, pack, target, (p) => client.requestAuditPackBytes(p));
    if (current()) screen.status(exportSavedMessage(path));
  } catch (error) {
    if (current()) screen.alert(messageOf(error));
  } finally {
    screen.busy(false);
  }
}
