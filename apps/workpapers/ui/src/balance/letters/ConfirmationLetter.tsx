// Preparing a balance confirmation letter from the item page: the button of
// the confirmation life cycle ("Prepare confirmation from books") and the
// window's part of the flow, which saves the paper, offers the PDF for
// export and records its generation with the first save's token.

import type { Outcome } from '../rules/loan';
import type { BalancePaper } from '../rules/document';
import type { ReadLedgerWorkbook } from '../rules/ledgerGrid';
import { exportConfirmation, type LetterSource } from '../rules/letters';

export function PrepareBooksConfirmation({ onPrepare, disabled }: { onPrepare(): void; disabled?: boolean }) {
  return (
    <button type="button" disabled={disabled} onClick={onPrepare}>
      Prepare confirmation from books
    </button>
  );
}

/** What the window lends the flow. */
export interface LetterWindow {
  /** Runs one operation at a time; a thrown failure is shown as the alert. */
  operate(label: string, work: () => Promise<void>): void;
  paperNow(): BalancePaper | null;
  /** Saves the paper on screen with read-back (a failure leaves the uncertain-save state). */
  saveNow(): Promise<Outcome<{ paper: BalancePaper; token: string }>>;
  exportBytes(name: string, bytes: Uint8Array): Promise<string | null>;
  /** Saves the given paper against the token (a failure leaves the uncertain-save state). */
  saveWithToken(paper: BalancePaper, token: string): Promise<Outcome<{ paper: BalancePaper }>>;
  onMessage(text: string): void;
  /** Reads a workbook ledger natively, to prove a retained workbook source. */
  readWorkbook?: ReadLedgerWorkbook;
}

const reported = new Set(['Confirmation PDF prepared. No sending or receipt recorded.', 'Paper saved; confirmation export cancelled.']);

/** The letter action of the item page (one operation of the window): prepares the item's letter from the paper as it stands. */
export function confirmationLetterAction(win: LetterWindow): (itemId: string, source: LetterSource) => void {
  return (itemId, source) =>
    win.operate('Preparing the confirmation', async () => {
      const paper = win.paperNow();
      if (paper === null) throw new Error('Open a paper first.');
      const outcome = await exportConfirmation(paper, itemId, source, () => new Date().toISOString(), {
        save: () => win.saveNow(),
        exportBytes: win.exportBytes,
        saveAgain: win.saveWithToken,
        readWorkbook: win.readWorkbook,
      });
      if (!reported.has(outcome.message)) throw new Error(outcome.message);
      win.onMessage(outcome.message);
    });
}
