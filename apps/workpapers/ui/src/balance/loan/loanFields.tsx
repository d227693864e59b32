// The loan panel's checked fields: a rate or margin percentage of zero or
// more, and a rand amount (an opening or original principal, an instalment,
// a principal movement). Each is read as the loan book reads it and refused
// at the field when it is none; what is stored is the form the calculation
// reads ("11.75", "1800000.00").

import { randAmountText } from '@ledvik/ui-shared/decimal';
import { amountSignMessage, type AmountName, type Direction } from '@ledvik/ui-shared/loan-model';

import { amountCents, heldAsTypedNote } from '../../paper/amounts';
import { CheckedField } from '../../shared/entry/CheckedField';
import { randEntry, rateEntry, type EntryCheck } from '../../shared/entry/entryChecks';

interface FieldProps {
  label: string;
  value: string;
  onChange(stored: string): void;
}

/** A rand amount that is positive, as a principal the loan book is given is; a blank stores the empty text. */
export const unsignedRandEntry =
  (direction: Direction, name: AmountName) =>
  (typed: string): EntryCheck => {
    const read = randEntry(typed);
    return 'store' in read && read.store.startsWith('-') ? { problem: amountSignMessage(direction, name) } : read;
  };

/** An instalment: a rand amount of more than zero. */
export function instalmentEntry(typed: string): EntryCheck {
  const read = randEntry(typed);
  return 'store' in read && read.store !== '' && (amountCents(read.store) ?? 0n) <= 0n ? { problem: 'The instalment must be more than zero.' } : read;
}

export function RateField({ label, value, onChange }: FieldProps) {
  return <CheckedField className="tp-field" label={label} value={value} placeholder="Percent, for example 10.5" check={rateEntry} onChange={onChange} />;
}

export function AmountField({ label, value, onChange, check = randEntry }: FieldProps & { check?: (typed: string) => EntryCheck }) {
  return <CheckedField className="tp-field" label={label} value={value} check={check} show={randAmountText} heldNote={heldAsTypedNote} onChange={onChange} />;
}
