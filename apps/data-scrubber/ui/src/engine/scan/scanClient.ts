// The page's side of the scan's worker: the read workbooks and the open
// vault handed over (its entries a slice at a time, with a turn of the page
// between two), the merged entries taken back a slice at a time, and no
// answer (null) when no worker can be used or it stopped, so that the page
// scans itself. A save's vault goes over the same way to come back as its
// text's bytes for sealing.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorker, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { MappingEntry, MappingVault } from '../project';
import {
  ENTRIES_PER_SLICE,
  entry_slices,
  vault_head,
  type ScannedWorkbooks,
  type ScanProgress,
  type ScanReply,
  type ScanRequest,
  type ScanRequestBody,
  type ScanWorkerProgress,
  type WorkbookRead,
} from './scanJob';

export type ScanWorkerFactory = BackgroundWorkerFactory<ScanRequest, BackgroundMessage<ScanReply, ScanWorkerProgress>>;

/** The module worker that ships with the page; it also takes an export run's work. */
export function shippedWorker<Request, Message>(): BackgroundWorker<Request, Message> | null {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./scanWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-scrubber-scan' }) as unknown as BackgroundWorker<Request, Message>;
}
export const shippedScanWorker: ScanWorkerFactory = shippedWorker;

/** What the worker made: the outcomes, the merged vault and its text's bytes for sealing. */
export interface BackgroundScan {
  scanned: ScannedWorkbooks;
  vault: MappingVault;
  plaintext: Uint8Array[];
}

export class ScanBackground {
  private readonly background: BackgroundClient<ScanRequestBody, ScanReply, ScanWorkerProgress>;

  constructor(
    makeWorker: ScanWorkerFactory = shippedScanWorker,
    private readonly perSlice = ENTRIES_PER_SLICE,
  ) {
    // A worker for each scan: what a large one leaves in its memory goes with it.
    this.background = new BackgroundClient(makeWorker, true);
  }

  /**
   * The scan done in the worker, or null when it could not be; the open
   * vault is not changed (the merged one is a new vault). A failure the
   * worker reports in words is the scan's failure.
   */
  async scan(
    reads: readonly WorkbookRead[],
    vault: MappingVault,
    fileNames: readonly string[],
    onProgress: (progress: ScanProgress) => void = () => {},
  ): Promise<BackgroundScan | null> {
    const entries: MappingEntry[] = [];
    const reply = await this.background.send(
      { kind: 'scan', workbooks: [...reads], vault: vault_head(vault), fileNames: [...fileNames], perSlice: this.perSlice },
      {
        pieces: (function* (perSlice: number): Generator<ScanRequestBody> {
          for (const slice of entry_slices(vault.entries, perSlice)) yield { kind: 'entries', entries: slice };
        })(this.perSlice),
        onProgress: (progress) => {
          if (progress.step !== 'entries') return onProgress(progress);
          for (const entry of progress.entries) entries.push(entry);
          onProgress({ step: 'returning', returned: entries.length, total: progress.total });
        },
      },
    );
    if (reply === null) return null;
    if (!reply.ok) throw new Error(reply.message);
    // Every slice comes before the reply; one missing would lose mappings, so the page scans instead.
    if (reply.kind !== 'scan' || entries.length !== reply.entryCount) return null;
    const merged = reply.vault;
    merged.entries = entries;
    return { scanned: reply.scanned, vault: merged, plaintext: reply.plaintext };
  }

  /**
   * The vault's text as UTF-8 bytes in pieces, made in the worker (the bytes
   * `vault_bytes` makes on the page), or null when it could not be, so that
   * the page makes it itself. The entries cross a slice at a time, each as it
   * is when its slice goes; `onProgress` hears how many have gone.
   */
  async vaultText(vault: MappingVault, onProgress: (progress: ScanProgress) => void = () => {}): Promise<Uint8Array[] | null> {
    const total = vault.entries.length;
    const reply = await this.background.send(
      { kind: 'text', vault: vault_head(vault) },
      {
        pieces: (function* (perSlice: number): Generator<ScanRequestBody> {
          let handed = 0;
          for (const slice of entry_slices(vault.entries, perSlice)) {
            onProgress({ step: 'handing', handed, total });
            handed += slice.length;
            yield { kind: 'entries', entries: slice };
          }
        })(this.perSlice),
        onProgress: (progress) => {
          if (progress.step !== 'entries') onProgress(progress);
        },
      },
    );
    if (reply === null) return null;
    if (!reply.ok) throw new Error(reply.message);
    // A slice that went missing would leave mappings out of the saved vault.
    if (reply.kind !== 'text' || reply.entryCount !== total) return null;
    return reply.plaintext;
  }
}
