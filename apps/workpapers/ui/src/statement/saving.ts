// Saving the statement paper from the page: one queue per engagement over
// the kit's save queue (one save at a time, the newest paper wins). Each
// send carries the revision the last successful save answered, so a second
// window that saved in between gets the store's revision conflict; changes
// that failed to go stay counted, so `idle` answers false until a later
// save stores them.

import { SaveQueue } from '@ledvik/ui-shared/saves';
import { paperSaveRefusal } from '../paper/ppe';
import type { Paper } from '../paper/records';

export type SaveState = 'saved' | 'saving' | 'failed';

export const saveFailedText = 'The paper could not be saved.';
export const groupChangedText = 'This group changed while the action was pending. Review the latest saved work and retry the action.';
export const pageChangeRefusal = 'Finish or undo the amount edit before changing page.';
export const groupChangeRefusal = 'Finish or undo the amount edit before changing group.';

export interface SaveReports {
  /** A save answered; `latest` tells whether no later change was handed over meanwhile. */
  saved: (paper: Paper, latest: boolean) => void;
  error: (message: string) => void;
  state: (state: SaveState) => void;
}

interface Offered {
  paper: Paper;
  /** The changes requested when this paper was handed over. */
  count: number;
}

function messageOf(error: unknown): string {
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return saveFailedText;
}

export class PaperSaveQueue {
  private revision: number | null = null;
  private requested = 0;
  private stored = 0;
  private disposed = false;
  private readonly queue: SaveQueue<Offered>;

  constructor(
    private readonly send: (paper: Paper) => Promise<unknown>,
    private readonly reports: SaveReports,
  ) {
    this.queue = new SaveQueue<Offered>((offered) => this.saveOne(offered));
  }

  /** Hands the newest paper over to be saved. */
  persist(paper: Paper): void {
    if (this.disposed) return;
    this.requested += 1;
    if (this.revision === null) this.revision = paper.revision;
    this.reports.state('saving');
    this.queue.offer({ paper, count: this.requested });
  }

  /** Waits until nothing is sending, then whether every change handed over is stored. */
  async idle(): Promise<boolean> {
    await this.queue.settled();
    return this.stored === this.requested;
  }

  /** Sends and reports nothing more. */
  dispose(): void {
    this.disposed = true;
  }

  private async saveOne({ paper, count }: Offered): Promise<void> {
    if (this.disposed) return;
    let answer: Paper;
    try {
      answer = (await this.send({ ...paper, revision: this.revision ?? paper.revision })) as Paper;
    } catch (error) {
      if (!this.disposed) {
        this.reports.error(messageOf(error));
        this.reports.state('failed');
      }
      return;
    }
    this.revision = answer.revision;
    this.stored = count;
    if (this.disposed) return;
    const latest = this.stored === this.requested;
    this.reports.saved(answer, latest);
    // A change handed over meanwhile is sent next; its save reports the end.
    if (latest) this.reports.state('saved');
  }
}

/**
 * The page's save step for a changed paper: a paper whose saved amounts are
 * invalid is never sent and the sentence refusing it comes back; any other
 * paper goes to the queue (none outside the program, where nothing is saved).
 */
export function pageSaveStep(paper: Paper, queue: Pick<PaperSaveQueue, 'persist'> | null): string | null {
  const refusal = paperSaveRefusal(paper);
  if (refusal === null) queue?.persist(paper);
  return refusal;
}
