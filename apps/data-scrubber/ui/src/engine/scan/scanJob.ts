// The scan of a project's workbooks once their bytes are read: each one
// loaded, scanned and its detections found, in list order, then all of them
// merged into the mapping vault. The page runs it itself, or hands it to the
// background worker with the vault (its entries a slice at a time); the
// worker also makes the vault's text for sealing, and sends the merged
// entries back a slice at a time, so that the window never takes in the
// whole vault in one message. The outcome is the same either way. A save
// hands the worker the vault the same way for its text alone, so that the
// window never stops to make a large vault's text.

import type { BackgroundAnswer } from '@ledvik/ui-shared/background/serve';
import { ingest_detections, vault_bytes, type LocatedDetection, type MappingEntry, type MappingVault, type WorkbookWarning } from '../project';
import { detections_of_file_name, detections_of_scan, scan_workbook } from './scan';

/** One listed workbook: its bytes as read, or why they could not be read. */
export type WorkbookRead = { fileName: string; bytes: Uint8Array } | { fileName: string; error: string };

/** What the scan made of one workbook. */
export type WorkbookOutcome = { ok: true; warnings: WorkbookWarning[]; detections: number } | { ok: false; error: string };

export interface ScannedWorkbooks {
  outcomes: WorkbookOutcome[];
  detections: number;
  added: number;
}

/** How far a scan has come, told in words by `scan_progress_text`. */
export type ScanProgress =
  | { step: 'reading' | 'opening'; file: string; index: number; count: number }
  | { step: 'looking'; file: string; index: number; count: number; read: number; total: number }
  | { step: 'merging'; merged: number; total: number }
  | { step: 'handing'; handed: number; total: number }
  | { step: 'preparing' }
  | { step: 'returning'; returned: number; total: number }
  | { step: 'saving' };

const grouped = (n: number) => n.toLocaleString('en-US');

export function scan_progress_text(progress: ScanProgress): string {
  switch (progress.step) {
    case 'reading':
      return `Reading ${progress.file} (workbook ${progress.index + 1} of ${progress.count})…`;
    case 'opening':
      return `Opening ${progress.file} (workbook ${progress.index + 1} of ${progress.count})…`;
    case 'looking':
      return `Looking for identifying values in ${progress.file} (workbook ${progress.index + 1} of ${progress.count}): ${grouped(progress.read)} of ${grouped(progress.total)} texts…`;
    case 'merging':
      return `Adding what was found to the mapping vault: ${grouped(progress.merged)} of ${grouped(progress.total)} values…`;
    case 'handing':
      return `Preparing the mapping vault for encryption: ${grouped(progress.handed)} of ${grouped(progress.total)} mappings…`;
    case 'preparing':
      return 'Preparing the mapping vault for encryption…';
    case 'returning':
      return `Bringing the mappings to the review: ${grouped(progress.returned)} of ${grouped(progress.total)}…`;
    case 'saving':
      return 'Encrypting and saving the project…';
  }
}

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

/**
 * Scans the read workbooks in order and merges every detection into the
 * vault, changing it in place; a workbook that cannot be loaded or scanned
 * is an outcome with its reason, and the others go on.
 */
export async function scan_read_workbooks(
  reads: readonly WorkbookRead[],
  vault: MappingVault,
  fileNames: readonly string[],
  onProgress: (progress: ScanProgress) => void = () => {},
): Promise<ScannedWorkbooks> {
  const all: LocatedDetection[] = [];
  const outcomes: WorkbookOutcome[] = [];
  const count = reads.length;
  for (const [index, read] of reads.entries()) {
    if ('error' in read) {
      outcomes.push({ ok: false, error: read.error });
      continue;
    }
    const file = read.fileName;
    try {
      onProgress({ step: 'opening', file, index, count });
      const scan = await scan_workbook(read.bytes, file);
      const found = detections_of_scan(scan, (textsRead, total) => onProgress({ step: 'looking', file, index, count, read: textsRead, total }));
      for (const one of detections_of_file_name(file)) found.push(one);
      // One at a time: a spread of a large workbook's detections outgrows the call stack.
      for (const one of found) all.push(one);
      outcomes.push({ ok: true, warnings: scan.warnings, detections: found.length });
    } catch (failure) {
      outcomes.push({ ok: false, error: failureText(failure) });
    }
  }
  const { added } = ingest_detections(vault, all, fileNames, (merged, total) => onProgress({ step: 'merging', merged, total }));
  return { outcomes, detections: all.length, added };
}

/**
 * Entries go to and from the worker this many at a time: few enough that
 * copying one slice of entries with hundreds of places each keeps the
 * window answering within a tenth of a second.
 */
export const ENTRIES_PER_SLICE = 500;

/** The vault without its entries: what goes in one message. */
export function vault_head(vault: MappingVault): MappingVault {
  return { ...vault, entries: [] };
}

export function* entry_slices(entries: readonly MappingEntry[], perSlice = ENTRIES_PER_SLICE): Generator<MappingEntry[]> {
  for (let at = 0; at < entries.length; at += perSlice) yield entries.slice(at, at + perSlice);
}

export type ScanRequestBody =
  /** A slice of the open vault's entries, sent before the scan itself. */
  | { kind: 'entries'; entries: MappingEntry[] }
  | { kind: 'scan'; workbooks: WorkbookRead[]; vault: MappingVault; fileNames: string[]; perSlice: number }
  /** The vault (its entries sent before) to be made into its text for sealing. */
  | { kind: 'text'; vault: MappingVault };
export type ScanRequest = ScanRequestBody & { id: number };

/** A slice of the merged entries, sent back ahead of the reply. */
export type ScanWorkerProgress = ScanProgress | { step: 'entries'; entries: MappingEntry[]; total: number };

export type ScanReply = { id: number } & (
  | {
      ok: true;
      kind: 'scan';
      scanned: ScannedWorkbooks;
      /** The merged vault without its entries, which came back in slices before this. */
      vault: MappingVault;
      entryCount: number;
      /** The merged vault's text as UTF-8 bytes in pieces, for sealing. */
      plaintext: Uint8Array[];
    }
  | {
      ok: true;
      kind: 'text';
      /** How many entries the text holds, to tell that none went missing on the way. */
      entryCount: number;
      /** The vault's text as UTF-8 bytes in pieces, as `vault_bytes` makes them. */
      plaintext: Uint8Array[];
    }
  | { ok: false; message: string }
);

/** Counting steps are told at most this often, in milliseconds. */
const REPORT_EVERY_MS = 100;

/** The progress a worker posts: steps as they begin, counts at most every tenth of a second. */
function throttled(post: (progress: ScanWorkerProgress) => void): (progress: ScanProgress) => void {
  let last = 0;
  let lastStep = '';
  return (progress) => {
    const now = Date.now();
    const counting = progress.step === 'looking' || progress.step === 'merging';
    if (counting && progress.step === lastStep && now - last < REPORT_EVERY_MS) return;
    last = now;
    lastStep = progress.step;
    post(progress);
  };
}

/** The worker's side: the entries slices held by request, until the request itself. */
export function scanAnswerer() {
  const held = new Map<number, MappingEntry[]>();
  return async (request: ScanRequest, post: (progress: ScanWorkerProgress) => void): Promise<BackgroundAnswer<ScanReply> | null> => {
    if (request.kind === 'entries') {
      const entries = held.get(request.id) ?? [];
      for (const entry of request.entries) entries.push(entry);
      held.set(request.id, entries);
      return null;
    }
    const vault = request.vault;
    vault.entries = held.get(request.id) ?? [];
    held.delete(request.id);
    try {
      if (request.kind === 'text') {
        post({ step: 'preparing' });
        const plaintext = vault_bytes(vault);
        return {
          reply: { id: request.id, ok: true, kind: 'text', entryCount: vault.entries.length, plaintext },
          transfer: plaintext.map((piece) => piece.buffer),
        };
      }
      const progress = throttled(post);
      const scanned = await scan_read_workbooks(request.workbooks, vault, request.fileNames, progress);
      progress({ step: 'preparing' });
      const plaintext = vault_bytes(vault);
      const entries = vault.entries;
      for (const slice of entry_slices(entries, request.perSlice)) post({ step: 'entries', entries: slice, total: entries.length });
      return {
        reply: { id: request.id, ok: true, kind: 'scan', scanned, vault: vault_head(vault), entryCount: entries.length, plaintext },
        transfer: plaintext.map((piece) => piece.buffer),
      };
    } catch (failure) {
      return { reply: { id: request.id, ok: false, message: failureText(failure) }, transfer: [] };
    }
  };
}
