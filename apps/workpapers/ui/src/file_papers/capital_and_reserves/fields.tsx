// The small inputs of the capital and reserves screens: a labelled text
// field, the checked amount, count, rate, par and date fields, a choice
// among stored words shown as radio buttons, and how an amount or a worked
// figure reads on screen.

import { useId } from 'react';

import { groupDigits } from '@ledvik/ui-shared/decimal';

import { heldAsTypedNote } from '../../paper/amounts';
import { CheckedField, type EntryFieldProps } from '../../shared/entry/CheckedField';
import { countEntry, dateEntry, percentEntry, randEntry, shareCountEntry, shareDifferenceEntry, type EntryCheck } from '../../shared/entry/entryChecks';
import { amountOf } from './review';

export const notEnteredText = 'not entered yet';

/**
 * An amount as the screens show it: "R ", commas between thousands and two
 * decimals, a negative with a non-zero digit in brackets after the "R "; an
 * unknown amount "not entered yet"; other text as typed.
 */
export function showAmount(text: string | null | undefined): string {
  if (text === null || text === undefined || text.trim() === '') return notEnteredText;
  const c = amountOf(text);
  if (c === null) return text;
  const size = c < 0n ? -c : c;
  const body = `${groupDigits((size / 100n).toString(), ',')}.${(size % 100n).toString().padStart(2, '0')}`;
  return c < 0n ? `R (${body})` : `R ${body}`;
}

export const cannotBeReadText = 'cannot be read';

/**
 * A worked figure as the screens show it: the amount; when it is not worked
 * out, "cannot be read" where an entry it is worked from holds text that
 * does not read, else "not entered yet".
 */
export function showFigure(figure: string | null, unread: boolean): string {
  return figure === null && unread ? cannotBeReadText : showAmount(figure);
}

/** A worked count (shares held, points): as worked out, or why there is none. */
export function showCount(figure: string | number | null, unread: boolean): string {
  return figure !== null ? String(figure) : unread ? cannotBeReadText : notEnteredText;
}

interface TextProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  hint?: string;
}

export function Text({ label, value, onChange, placeholder, hint }: TextProps) {
  return (
    <label className="capital-field">
      <span>{label}</span>
      <input type="text" value={value} placeholder={placeholder} onChange={(e) => onChange(e.currentTarget.value)} />
      {hint !== undefined && <small>{hint}</small>}
    </label>
  );
}

type CheckedProps = EntryFieldProps;

const shownEntry = (text: string): string => (text.trim() === '' ? '' : showAmount(text));

/** A rand amount, refused at the field when it is not one. */
export function AmountText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={randEntry} show={shownEntry} heldNote={heldAsTypedNote} {...props} />;
}

/** A whole number of shares, refused at the field when it is not one. */
export function SharesText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={shareCountEntry} placeholder="Whole number" {...props} />;
}

/** A difference in shares between the lead and another record, signed, refused at the field when it is not one. */
export function ShareDifferenceText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={shareDifferenceEntry} placeholder="Whole number, for example -1,000" {...props} />;
}

/** A whole count of `what` (employees, beneficial interests), refused at the field when it is not one. */
export function CountText({ what, ...props }: CheckedProps & { what: string }) {
  return <CheckedField className="capital-field" check={countEntry(what)} placeholder="Whole number" {...props} />;
}

/** A tax rate percentage from 0 to 100, refused at the field when it is not one. */
export function PercentText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={percentEntry} {...props} />;
}

/** A date, refused at the field when it is not one (a day the month lacks included). */
export function DateText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={dateEntry} placeholder="YYYY-MM-DD" {...props} />;
}

/** A par value in rand: digits with any number of decimals, zero or more. */
export function parValueEntry(typed: string): EntryCheck {
  const text = typed.trim();
  if (text === '') return { store: '' };
  if (/^\d+(?:\.\d+)?$/.test(text)) return { store: text };
  return { problem: `${text} is not a par value. Type it in rand with a point before any decimals, for example 17.8522.` };
}

export function ParText(props: CheckedProps) {
  return <CheckedField className="capital-field" check={parValueEntry} {...props} />;
}

interface ChoiceProps<V extends string> {
  label: string;
  value: V;
  options: readonly (readonly [V, string])[];
  onChange: (value: V) => void;
}

/** A choice among stored words; "unset" shows no button ticked unless it is offered as "Not recorded". */
export function Choice<V extends string>({ label, value, options, onChange }: ChoiceProps<V>) {
  const name = useId();
  return (
    <fieldset className="capital-choice">
      <legend>{label}</legend>
      {options.map(([option, text]) => (
        <label key={option}>
          <input type="radio" name={name} checked={value === option} onChange={() => onChange(option)} /> {text}
        </label>
      ))}
    </fieldset>
  );
}
