// The reporting-date control's entries as the SARS Account screen takes
// them: the books balance in cents, a manual reconciling item and the
// preparation evidence, each with its message. The control's figures are
// the year-end computation's.

import { addYearEndReconcilingItem, editYearEndControl, recordYearEndPreparation } from '../../sars_account/yearEnd';
import type { StatementStore, YearEndControl } from '../../statements/store';
import { parseAmountCents } from '../../vat201/amounts';

export const yearEndMessages = {
  booksBalance: 'Enter the books VAT control balance with no more than two decimal places.',
  itemIncomplete: 'Complete the signed amount, description, reason, evidence reference and preparer before adding a year-end item.',
  itemAdded: 'Manual year-end reconciling item recorded with audit evidence.',
  itemRemoved: 'Manual year-end reconciling item removed.',
  preparerMissing: 'Enter the named year-end preparer first.',
  prepared: 'Year-end preparation evidence recorded.',
} as const;

export type YearEndOutcome = { kind: 'changed'; store: StatementStore; message: string } | { kind: 'refused'; message: string } | { kind: 'none' };

/** The books balance typed: blank stores null, cents only, the same value changes nothing. */
export function booksBalanceEdit(store: StatementStore, control: YearEndControl, typed: string): YearEndOutcome {
  const read = parseAmountCents(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: yearEndMessages.booksBalance };
  if (read.cents === control.booksVatControlBalanceCents) return { kind: 'none' };
  return { kind: 'changed', store: editYearEndControl(store, control, { booksVatControlBalanceCents: read.cents }), message: '' };
}

export interface YearEndItemForm {
  description: string;
  amount: string;
  reason: string;
  evidenceReference: string;
}

export const emptyYearEndItemForm: YearEndItemForm = { description: '', amount: '', reason: '', evidenceReference: '' };

/** A manual item from the form; every field and the preparer are needed, a zero amount is accepted. */
export function addItemFromForm(store: StatementStore, control: YearEndControl, form: YearEndItemForm, now: Date): YearEndOutcome {
  const read = parseAmountCents(form.amount);
  const blank = [form.description, form.reason, form.evidenceReference, control.preparedBy].some((t) => t.trim() === '');
  if (read.kind !== 'value' || blank) return { kind: 'refused', message: yearEndMessages.itemIncomplete };
  return {
    kind: 'changed',
    store: addYearEndReconcilingItem(store, control, { description: form.description, amountCents: read.cents, reason: form.reason, evidenceReference: form.evidenceReference }, now),
    message: yearEndMessages.itemAdded,
  };
}

export function recordPreparation(store: StatementStore, control: YearEndControl, at: string): YearEndOutcome {
  if (control.preparedBy.trim() === '') return { kind: 'refused', message: yearEndMessages.preparerMissing };
  return { kind: 'changed', store: recordYearEndPreparation(store, control, at), message: yearEndMessages.prepared };
}
