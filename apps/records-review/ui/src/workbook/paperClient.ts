// The page's side of the workbook worker: the Excel working paper built
// there from the stored paper's JSON text, handed over rather than copied,
// with its progress told; or on the page itself when no worker can be used.
// The bytes are the same either way.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { Engagement } from '../records';
import { buildStoredPaperWorkbook, type PaperProgress, type PaperReply, type PaperRequest, type PaperRequestBody } from './paperJob';

export type PaperWorkerFactory = BackgroundWorkerFactory<PaperRequest, BackgroundMessage<PaperReply, PaperProgress>>;

/** The module worker that ships with the page. */
export const shippedPaperWorker: PaperWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./paperWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-records-review-workbook' }) as unknown as ReturnType<PaperWorkerFactory>;
};

/** The stored paper's JSON text as load_paper_text answers it (null: none stored). */
export type StoredPaperReader = () => Promise<Uint8Array | null>;

export class PaperWorkbookClient {
  private readonly background: BackgroundClient<PaperRequestBody, PaperReply, PaperProgress>;

  constructor(makeWorker: PaperWorkerFactory = shippedPaperWorker) {
    // A worker for each job: what a large one leaves in its memory goes with it.
    this.background = new BackgroundClient(makeWorker, true);
  }

  /**
   * The working paper's xlsx bytes from the stored paper's text, or null
   * when the stored paper is not at `revision`; rejects with the builder's
   * failure. The text is the worker's once handed over: should the worker
   * stop after taking it, the page reads the stored paper again to build
   * the workbook itself.
   */
  async build(
    engagement: Engagement,
    stored: Uint8Array,
    revision: number,
    readAgain: StoredPaperReader,
    onProgress: (progress: PaperProgress) => void = () => {},
  ): Promise<Uint8Array | null> {
    const reply = await this.background.send({ kind: 'workbook', engagement, stored, revision }, { transfer: [stored.buffer], onProgress });
    if (reply === null) {
      onProgress({ step: 'workbook' });
      const here = stored.byteLength > 0 ? stored : await readAgain();
      return here === null ? null : buildStoredPaperWorkbook(engagement, () => here, revision);
    }
    if (reply.ok) return reply.bytes;
    if ('changed' in reply) return null;
    throw new Error(reply.message);
  }
}

/** The page's one client. */
export const pagePaperClient = new PaperWorkbookClient();
