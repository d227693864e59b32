// Scanning a project: every listed workbook read in list order, scanned,
// its detections merged into the vault, and the project saved. The work
// past the reads runs in the background worker when one is given and can be
// used, else on the page; the outcome is the same.

import type { ScrubberClient } from '../../nativeClient';
import { mark_unsaved, save_project, type ProjectClient, type ScrubSession } from '../project';
import type { ScanBackground } from './scanClient';
import { scan_read_workbooks, type ScanProgress, type WorkbookRead } from './scanJob';

export type ScanClient = ProjectClient & Pick<ScrubberClient, 'readFileBytes'>;

export interface ScanOptions {
  /** The worker to scan in; the page scans itself without one. */
  background?: ScanBackground;
  onProgress?: (progress: ScanProgress) => void;
}

export async function scan_project_workbooks(
  client: ScanClient,
  session: ScrubSession,
  options: ScanOptions = {},
): Promise<{ filesScanned: number; filesFailed: number; detections: number; added: number }> {
  const onProgress = options.onProgress ?? (() => {});
  const files = [...session.files];
  const reads: WorkbookRead[] = [];
  for (const [index, file] of files.entries()) {
    onProgress({ step: 'reading', file: file.fileName, index, count: files.length });
    try {
      reads.push({ fileName: file.fileName, bytes: await client.readFileBytes(file.path) });
    } catch (failure) {
      reads.push({ fileName: file.fileName, error: failure instanceof Error ? failure.message : String(failure) });
    }
  }
  const fileNames = files.map((file) => file.fileName);
  const background = options.background ? await options.background.scan(reads, session.vault, fileNames, onProgress) : null;
  let plaintext: Uint8Array[] | undefined;
  let scanned;
  if (background) {
    session.vault = background.vault;
    plaintext = background.plaintext;
    scanned = background.scanned;
  } else {
    scanned = await scan_read_workbooks(reads, session.vault, fileNames, onProgress);
  }
  let filesScanned = 0;
  let filesFailed = 0;
  for (const [index, file] of files.entries()) {
    const outcome = scanned.outcomes[index]!;
    if (outcome.ok) {
      file.status = 'scanned';
      file.warnings = outcome.warnings;
      file.detections = outcome.detections;
      delete file.error;
      filesScanned += 1;
    } else {
      file.status = 'error';
      file.error = outcome.error;
      filesFailed += 1;
    }
  }
  mark_unsaved(session);
  onProgress({ step: 'saving' });
  await save_project(client, session, { plaintext });
  return { filesScanned, filesFailed, detections: scanned.detections, added: scanned.added };
}
