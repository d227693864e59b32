// The page's side of the workbook worker: the Excel working paper built
// there with its progress told, or on the page itself when no worker can be
// used; the bytes are the same either way.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { Engagement, Paper } from '../records';
import { handOverPaper, JOURNALS_PER_SLICE, type PaperProgress, type PaperReply, type PaperRequest, type PaperRequestBody } from './paperJob';
import { buildPaperWorkbook } from './paperWorkbook';

export type PaperWorkerFactory = BackgroundWorkerFactory<PaperRequest, BackgroundMessage<PaperReply, PaperProgress>>;

/** The module worker that ships with the page. */
export const shippedPaperWorker: PaperWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./paperWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-records-review-workbook' }) as unknown as ReturnType<PaperWorkerFactory>;
};

export class PaperWorkbookClient {
  private readonly background: BackgroundClient<PaperRequestBody, PaperReply, PaperProgress>;

  constructor(
    makeWorker: PaperWorkerFactory = shippedPaperWorker,
    private readonly perSlice = JOURNALS_PER_SLICE,
  ) {
    // A worker for each job: what a large one leaves in its memory goes with it.
    this.background = new BackgroundClient(makeWorker, true);
  }

  /** The working paper's xlsx bytes; rejects with the builder's failure. */
  async build(engagement: Engagement, paper: Paper, onProgress: (progress: PaperProgress) => void = () => {}): Promise<Uint8Array> {
    const { pieces, request } = handOverPaper(engagement, paper, onProgress, this.perSlice);
    const reply = await this.background.send(request, { pieces, onProgress });
    if (reply === null) {
      onProgress({ step: 'workbook' });
      return buildPaperWorkbook(engagement, paper);
    }
    if (!reply.ok) throw new Error(reply.message);
    return reply.bytes;
  }
}

/** The page's one client. */
export const pagePaperClient = new PaperWorkbookClient();
