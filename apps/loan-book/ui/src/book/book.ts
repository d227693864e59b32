// What the program root hands every page and dialog: the store in memory,
// the saving flag, the last refusal, and the one commit path.

import type { LoanStore } from '@ledvik/ui-shared/loan-model';
import type { LoanChange } from './commit';
import { failureText } from '@ledvik/ui-shared/failure';

export interface Book {
  store: LoanStore;
  saving: boolean;
  /** The last refusal or error text; also shown inside the open dialog. */
  message: string | null;
  /** `saveIfRevision` with the current revision; true when it saved. */
  commitStore: (next: LoanStore) => Promise<boolean>;
  /** `putLoan` of the changed loan, `appendEvent` for each event, then `commitStore`. */
  commitLoanChange: (change: LoanChange) => Promise<boolean>;
  /** Builds the next store from the current one and commits it; a refusal of the build becomes the message. */
  commitChange: (build: (store: LoanStore) => LoanStore) => Promise<boolean>;
}

export const messageOf = (error: unknown): string => (failureText(error));
