// The one commit path of the program root: every change is made on the
// in-memory store and saved whole with the revision the page last read.
// A refusal keeps the store in memory as it was, so the change can be
// retried; nothing here holds durable state of its own.

import {
  appendEvent, makeId, nowStamp, putLoan, setTaxRates, userEvent,
  type EventContext, type Loan, type LoanAuditEvent, type LoanStore, type StoreChange, type TaxRates,
} from '@ledvik/ui-shared/loan-model';
import type { LoanStoreFiles } from '../store/loanStoreFiles';
import { failureText } from '@ledvik/ui-shared/failure';

export type CommitOutcome = { ok: true; store: LoanStore } | { ok: false; message: string };

export const loanChangeNotSaved = 'The change was not saved. No data was changed. Review the workspace message and try again.';
export const correctionNotSaved = 'The correction was not saved. No data was changed. Review the workspace message and try again.';

const messageOf = (error: unknown): string => (failureText(error));

/** Saves `next` if the stored revision is still the one `current` was read at. */
export async function commitStore(files: LoanStoreFiles, current: LoanStore, next: LoanStore): Promise<CommitOutcome> {
  try {
    const result = await files.saveIfRevision(next, current.revision);
    return result.kind === 'saved' ? { ok: true, store: result.store } : { ok: false, message: result.message };
  } catch (error) {
    return { ok: false, message: messageOf(error) || 'The loan store could not be saved. No data was changed.' };
  }
}

export interface LoanChange {
  loan: Loan;
  events: readonly LoanAuditEvent[];
}

/** The changed loan put back, then its events appended in order. */
export function applyLoanChange(store: LoanStore, change: LoanChange, now: string): LoanStore {
  let next = putLoan(store, change.loan, now);
  for (const event of change.events) next = appendEvent(next, event, now);
  return next;
}

/** What a recorded event is given: now, a fresh identity, and the revision the save will store. */
export function eventContext(store: LoanStore, prefix: string, clock: () => Date = () => new Date()): EventContext {
  return { now: nowStamp(clock()), eventId: makeId(prefix), revision: store.revision + 1 };
}

/** A store change of the model as a store, or its first issue as an error. */
export function changedStore(change: StoreChange): LoanStore {
  if (change.kind === 'issues') throw new Error(change.issues[0]!.message);
  return change.store;
}

/** The rate tables' save: the tables, then one `official-rate-changed` event naming the change. */
export function taxRatesChange(store: LoanStore, taxRates: TaxRates, change: string, context: EventContext): LoanStore {
  const event = userEvent(context, 'official-rate-changed', store.activeEntityId, null, { change });
  return appendEvent(setTaxRates(store, taxRates, context.now), event, context.now);
}
