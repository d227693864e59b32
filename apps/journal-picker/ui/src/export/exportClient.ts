// The page's side of the export worker: the export built there with its
// progress told, or on the page itself when no worker can be used; the
// result is the same either way.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import { builtExport, handOverExport, JOURNALS_PER_SLICE, type BuiltExport, type ExportProgress, type ExportReply, type ExportRequest, type ExportRequestBody } from './exportJob';
import type { SampleExportInputs } from './packet';

export type ExportWorkerFactory = BackgroundWorkerFactory<ExportRequest, BackgroundMessage<ExportReply, ExportProgress>>;

/** The module worker that ships with the page. */
export const shippedExportWorker: ExportWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./exportWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-journal-export' }) as unknown as ReturnType<ExportWorkerFactory>;
};

export class SampleExportClient {
  private readonly background: BackgroundClient<ExportRequestBody, ExportReply, ExportProgress>;

  constructor(
    makeWorker: ExportWorkerFactory = shippedExportWorker,
    private readonly perSlice = JOURNALS_PER_SLICE,
  ) {
    // A worker for each job: what a large one leaves in its memory goes with it.
    this.background = new BackgroundClient(makeWorker, true);
  }

  async build(inputs: SampleExportInputs, now: Date, onProgress: (progress: ExportProgress) => void = () => {}): Promise<BuiltExport> {
    const { pieces, request } = handOverExport(inputs, now, onProgress, this.perSlice);
    const reply = await this.background.send(request, { pieces, onProgress });
    if (reply === null) return builtExport(inputs, now, (step) => onProgress({ step }));
    const { id: _id, ...built } = reply;
    return built;
  }
}

/** The page's one client. */
export const pageExportClient = new SampleExportClient();
