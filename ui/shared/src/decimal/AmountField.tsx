// A rand amount field: while it is not being edited it shows a valid amount
// as "R 5,800,000"; when editing ends it keeps the amount's plain text, or
// the trimmed text when that is not an amount. While the user types, the
// field shows what is typed.

import { useId, useState } from 'react';
import { amountValue, displayAmount } from './amountEntry';

interface Props {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  id?: string;
  disabled?: boolean;
}

export function AmountField({ label, value, onChange, placeholder, id, disabled }: Props) {
  const ownId = useId();
  const fieldId = id ?? ownId;
  const [editing, setEditing] = useState(false);
  return (
    <div className="amount-field">
      <label htmlFor={fieldId}>{label}</label>
      <input
        id={fieldId}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        disabled={disabled}
        value={editing ? value : displayAmount(value)}
        onChange={(event) => {
          // Editing starts with the first change, so that the shown text
          // is what a selection made on focus replaces.
          setEditing(true);
          onChange(event.target.value);
        }}
        onBlur={() => {
          setEditing(false);
          onChange(amountValue(value) || value.trim());
        }}
      />
    </div>
  );
}
