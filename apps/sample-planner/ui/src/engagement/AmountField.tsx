// An amount box: "R 1,250,000.00" while it is not focused, the plain number
// while typing, and the canonical text once the user leaves it or presses Enter.

import { useState } from 'react';
import { randAmountText, readAmount } from '@ledvik/ui-shared/decimal';

interface Props {
  label: string;
  value: string;
  onChange(value: string): void;
  disabled?: boolean;
  required?: boolean;
  hint?: string;
}

export function AmountField({ label, value, onChange, disabled, required, hint }: Props) {
  const [focused, setFocused] = useState(false);
  const reading = readAmount(value);
  const shown = !focused && reading.kind === 'amount' ? randAmountText(reading.text) : value;
  const commit = () => {
    const read = readAmount(value);
    if (read.kind === 'amount' && read.text !== value) onChange(read.text);
  };
  return (
    <label className="planner-field">
      {label}
      <input
        type="text"
        inputMode="decimal"
        value={shown}
        disabled={disabled}
        required={required}
        onFocus={(event) => {
          setFocused(true);
          // The plain number replaces the display; typing then replaces it whole.
          const box = event.currentTarget;
          window.requestAnimationFrame(() => box === document.activeElement && box.select());
        }}
        onBlur={() => {
          setFocused(false);
          commit();
        }}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          // Enter settles the amount; it does not submit the form.
          event.preventDefault();
          commit();
        }}
        onChange={(event) => onChange(event.target.value)}
      />
      {hint && <span className="planner-hint">{hint}</span>}
    </label>
  );
}
