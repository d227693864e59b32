// A signed rand amount field: while the user types it hands on the typed
// text; when the field loses focus or Enter is pressed it hands on the
// amount's canonical text (a leading "-" or "+", or brackets, for the sign;
// an "R" and thousands separators allowed), or the trimmed text when that is
// not an amount; while not focused it shows the amount as "-R 1,234.50".

import { useId, useState } from 'react';
import { entryAmount, readAmount } from '@ledvik/ui-shared/opening-balance';

interface Props {
  label: string;
  value: string;
  onChange(text: string): void;
  disabled?: boolean;
}

/** The text a finished entry hands on. */
export const finishedAmount = (typed: string): string => readAmount(typed).amount ?? typed.trim();

export function SignedAmountField({ label, value, onChange, disabled }: Props) {
  const id = useId();
  const [editing, setEditing] = useState(false);
  const finish = () => {
    setEditing(false);
    const done = finishedAmount(value);
    if (done !== value) onChange(done);
  };
  return (
    <div className="amount-field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        disabled={disabled}
        value={editing || readAmount(value).amount === undefined ? value : entryAmount(value)}
        onChange={(e) => {
          // Editing starts with the first change, so that the shown text is what a selection made on focus replaces.
          setEditing(true);
          onChange(e.target.value);
        }}
        onBlur={finish}
        onKeyDown={(e) => {
          if (e.key === 'Enter') finish();
        }}
      />
    </div>
  );
}
