// The small fields the borrowings steps are made of: a text, a long text,
// an amount (blank stores null), a rate, a date, an answer, a choice and a
// tick. Amounts, rates and dates are checked when the field is left, and a
// text that is none is refused at the field.

import { moneyText } from '@ledvik/ui-shared/display';

import { heldAsTypedNote } from '../../paper/amounts';
import { cents, centsOut } from './computations';
import { CheckedField } from '../../shared/entry/CheckedField';
import { amountEntry, dateEntry, randEntry, rateEntry } from '../../shared/entry/entryChecks';
import { answerLabels, type Answer } from './paper';

/** An amount in rand as the steps show it; a blank one not entered yet, and text kept that is not an amount said to be unreadable. */
export function money(text: string | null | undefined): string {
  const value = cents(text);
  if (value !== null) return moneyText(centsOut(value));
  return (text ?? '').trim() === '' ? 'not entered yet' : 'cannot be read';
}

export function Text({ label, value, onChange, hint }: { label: string; value: string; onChange: (v: string) => void; hint?: string }) {
  return (
    <label className="borrowings-field">
      {label}
      <input type="text" value={value} title={hint} placeholder={hint} onChange={(e) => onChange(e.currentTarget.value)} />
    </label>
  );
}

export function LongText({ label, value, onChange, hint }: { label: string; value: string; onChange: (v: string) => void; hint?: string }) {
  return (
    <label className="borrowings-field wide">
      {label}
      <textarea aria-label={label} value={value} placeholder={hint} rows={2} onChange={(e) => onChange(e.currentTarget.value)} />
    </label>
  );
}

export function Amount({ label, value, onChange, hint }: { label: string; value: string | null; onChange: (v: string | null) => void; hint?: string }) {
  return (
    <CheckedField
      className="borrowings-field"
      label={label}
      value={value ?? ''}
      placeholder={hint}
      check={randEntry}
      show={moneyText}
      heldNote={heldAsTypedNote}
      onChange={(text) => onChange(text === '' ? null : text)}
    />
  );
}

/** A figure measured against a covenant: a signed number with any decimals (a ratio such as 1.85 included). */
export function Figure({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return <CheckedField className="borrowings-field" label={label} value={value} placeholder="A number, for example 1.85" check={amountEntry} heldNote={heldAsTypedNote} onChange={onChange} />;
}

/** A signed rand amount (a difference that may go either way); blank stores the empty text. */
export function SignedAmount({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return <CheckedField className="borrowings-field" label={label} value={value} placeholder="Rand, for example -1 250.00" check={randEntry} show={moneyText} heldNote={heldAsTypedNote} onChange={onChange} />;
}

export function Rate({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return <CheckedField className="borrowings-field" label={label} value={value} placeholder="Percent, for example 10.5" check={rateEntry} onChange={onChange} />;
}

export function DateText({ label, value, onChange, hint }: { label: string; value: string; onChange: (v: string) => void; hint?: string }) {
  return <CheckedField className="borrowings-field" label={label} value={value} placeholder={hint ?? 'YYYY-MM-DD or dd/mm/yyyy'} check={dateEntry} onChange={onChange} />;
}

export function Choice<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (v: T) => void;
}) {
  return (
    <label className="borrowings-field">
      {label}
      <select value={value} onChange={(e) => onChange(e.currentTarget.value as T)}>
        {options.map(([id, text]) => (
          <option key={id} value={id}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

const answers = (['unset', 'yes', 'no', 'unknown'] as const).map((a) => [a, answerLabels[a]] as const);

export function AnswerChoice({ label, value, onChange }: { label: string; value: Answer; onChange: (v: Answer) => void }) {
  return <Choice label={label} value={value} options={answers} onChange={onChange} />;
}

export function Tick({ label, checked, onChange }: { label: string; checked: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="borrowings-tick">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.currentTarget.checked)} /> {label}
    </label>
  );
}
