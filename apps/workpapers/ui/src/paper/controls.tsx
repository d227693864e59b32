// The plain controls the paper windows share: a text field (or a date
// field, the suite's own), a text area, a choice of options and a tick.

import { DateField } from '@ledvik/ui-shared/dates/field';
import { moneyText } from '@ledvik/ui-shared/display';

import { CheckedField } from '../shared/entry/CheckedField';
import { randEntry } from '../shared/entry/entryChecks';
import { heldAsTypedNote } from './amounts';

interface TextProps {
  label: string;
  value: string;
  onChange(text: string): void;
  placeholder?: string;
  disabled?: boolean;
  type?: 'text' | 'date';
}

export function TextField({ label, value, onChange, placeholder, disabled, type = 'text' }: TextProps) {
  // A date is typed as dd/mm/yyyy (or YYYY-MM-DD) with the suite's calendar,
  // and passed on as YYYY-MM-DD.
  if (type === 'date') return <DateField label={label} value={value} onChange={onChange} disabled={disabled} />;
  return (
    <label className="tp-field">
      <span>{label}</span>
      <input type={type} aria-label={label} value={value} placeholder={placeholder} disabled={disabled} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

/**
 * A rand amount of a paper or a form: a text the amount reader takes is
 * stored at once as its exact amount; one it refuses is refused at the field
 * when it is left, and the value held before stays.
 */
export function AmountText({ label, value, onChange, disabled }: { label: string; value: string; onChange(text: string): void; disabled?: boolean }) {
  return <CheckedField className="tp-field" label={label} value={value} check={randEntry} show={(stored) => (stored.trim() === '' ? '' : moneyText(stored))} heldNote={heldAsTypedNote} onChange={onChange} disabled={disabled} />;
}

/**
 * A welcome form's "Year end": typed as dd/mm/yyyy, passed on as YYYY-MM-DD
 * with every keystroke that gives a whole date, so that what the form asks
 * beside it follows the date typed. The field tells its refusal of a typed
 * text (null once none shows): the form then holds the date it had before.
 */
export function YearEndField({
  value,
  onChange,
  disabled,
  onProblemChange,
}: {
  value: string;
  onChange(iso: string): void;
  disabled?: boolean;
  onProblemChange(problem: string | null): void;
}) {
  return (
    <div className="tp-field">
      <DateField label="Year end" value={value} onChange={onChange} disabled={disabled} liveEntry onProblemChange={onProblemChange} />
    </div>
  );
}

export function TextArea({ label, value, onChange, placeholder, disabled }: TextProps) {
  return (
    <label className="tp-field">
      <span>{label}</span>
      <textarea aria-label={label} value={value} placeholder={placeholder} disabled={disabled} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function Choice({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: string;
  options: readonly (readonly [string, string])[];
  onChange(value: string): void;
  disabled?: boolean;
}) {
  return (
    <label className="tp-field">
      <span>{label}</span>
      <select aria-label={label} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function Tick({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange(v: boolean): void; disabled?: boolean }) {
  return (
    <label className="tp-tick">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}
