// The page's side of the company backup's worker: the workbook built there
// with its progress told, or on the page itself when no worker can be used;
// the bytes are the same either way. A failure in the worker (a limit, a
// check that did not hold) is the build's failure, as on the page.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { DieselDocument } from '../../document/claimDocument';
import { builtRetentionWorkbook, type RetentionProgress, type RetentionReply, type RetentionRequest, type RetentionRequestBody } from './retentionJob';
import type { CollectedRetentionFile } from './retentionWorkbook';

export type RetentionWorkerFactory = BackgroundWorkerFactory<RetentionRequest, BackgroundMessage<RetentionReply, RetentionProgress>>;

/** The module worker that ships with the page. */
export const shippedRetentionWorker: RetentionWorkerFactory = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./retentionWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-fuel-backup' }) as unknown as ReturnType<RetentionWorkerFactory>;
};

export class RetentionWorkbookClient {
  private readonly background: BackgroundClient<RetentionRequestBody, RetentionReply, RetentionProgress>;

  constructor(makeWorker: RetentionWorkerFactory = shippedRetentionWorker) {
    this.background = new BackgroundClient(makeWorker);
  }

  async build(
    document: DieselDocument,
    files: readonly CollectedRetentionFile[],
    now: Date,
    onProgress: (progress: RetentionProgress) => void = () => {},
  ): Promise<Uint8Array> {
    const reply = await this.background.send({ kind: 'retention', document, files, now }, { onProgress });
    if (reply === null) return builtRetentionWorkbook(document, files, now, onProgress);
    if (!reply.ok) throw new Error(reply.message);
    return reply.bytes;
  }
}

/** The page's one client. */
export const pageRetentionClient = new RetentionWorkbookClient();
