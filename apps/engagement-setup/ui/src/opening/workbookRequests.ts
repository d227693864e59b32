// Which asynchronous result of the import screen may still be applied: a
// pick counter, a review counter and the cancel signal of the current read.
// A pick or read overtaken by a newer request is dropped and its workbook
// token discarded; leaving the screen cancels the read.

import type { OpeningWorkbook, PickedWorkbook, SourceRole } from '@ledvik/ui-shared/opening-balance';
import type { OpeningWorkbookService, WorkbookScreenArgs } from '../serviceTypes';

export interface ReadWorkbook {
  picked: PickedWorkbook;
  book: OpeningWorkbook;
}

export class WorkbookRequests {
  private picks = 0;
  private reviews = 0;
  private controller: AbortController | null = null;

  constructor(private readonly service: OpeningWorkbookService) {}

  /**
   * Picks and reads a workbook. Null when nothing was picked or a newer
   * request overtook this one (its token then discarded); a failure of the
   * current request is thrown after its token is discarded.
   */
  async pickAndRead(args: WorkbookScreenArgs, role: SourceRole): Promise<ReadWorkbook | null> {
    const ticket = ++this.picks;
    this.reviews += 1;
    this.controller?.abort();
    const controller = (this.controller = new AbortController());
    let picked: PickedWorkbook | null = null;
    try {
      picked = await this.service.pick(args);
      if (!picked) return null;
      if (ticket !== this.picks) {
        void this.service.discard(picked);
        return null;
      }
      const book = await this.service.read(args, picked, role, controller.signal);
      if (ticket !== this.picks || controller.signal.aborted) {
        void this.service.discard(picked);
        return null;
      }
      return { picked, book };
    } catch (reason) {
      if (picked) void this.service.discard(picked);
      if (ticket !== this.picks) return null;
      throw reason;
    }
  }

  /** Whether a pick started with this ticket is still the latest. */
  isLatestPick = (ticket: number) => ticket === this.picks;
  get pickTicket() {
    return this.picks;
  }

  /** A new review (a build or a selection change); earlier builds are then dropped. */
  startReview = () => ++this.reviews;
  isLatestReview = (ticket: number) => ticket === this.reviews;

  /** Leaving the screen: no pending pick or read may apply, and the read stops. */
  leave() {
    this.picks += 1;
    this.reviews += 1;
    this.controller?.abort();
  }
}
