// Preparing a balance confirmation letter from the item page: the button of
// the confirmation life cycle ("Prepare confirmation from books") and the
// window's part of the flow, which saves the paper, offers the PDF for
// export and records its generation with the first save's token.

import type { BalancePaper } from '../rules/document';
import { exportConfirmation, type LetterHost, type LetterOutcome, type LetterSource } from '../rules/letters';

export function PrepareBooksConfirmation({ onPrepare, disabled }: { onPrepare(): void; disabled?: boolean }) {
  return (
    <button type="button" disabled={disabled} onClick={onPrepare}>
      Prepare confirmation from books
    </button>
  );
}

/** What the window lends the flow: its saving (with read-back), the export dialog and a save with a given token. */
export interface LetterWindow {
  paper(): BalancePaper | null;
  host: LetterHost;
}

/** Prepares the item's letter from the paper as it stands; the outcome's paper, when known, is the one now on disk. */
export async function prepareConfirmationLetter(win: LetterWindow, itemId: string | null, source: LetterSource, now: () => string = () => new Date().toISOString()): Promise<LetterOutcome> {
  const paper = win.paper();
  if (paper === null) return { message: 'Open a paper first.', paper: null, uncertainSave: false };
  return exportConfirmation(paper, itemId, source, now, win.host);
}
