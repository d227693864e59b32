// An amount box: "R 1,250,000.00" while it is not being edited. Focusing it
// changes nothing, so a selection made then, or typing over it, works on
// the text the user sees; while typing the box holds exactly what is typed;
// on leaving it, or on Enter, a text that reads as an amount is replaced by
// its canonical text, and one that does not stays as typed, marked invalid
// with its problem beneath.

import { useId, useState } from 'react';
import { randAmountText, readAmount } from '@ledvik/ui-shared/decimal';
import { amountProblem } from '../model/engagement/engagementForm';

interface Props {
  label: string;
  value: string;
  onChange(value: string): void;
  disabled?: boolean;
  required?: boolean;
  hint?: string;
  /** Shows the field's problem even before the user has left it (a refused submit). */
  checked?: boolean;
}

export function AmountField({ label, value, onChange, disabled, required, hint, checked }: Props) {
  const inputId = useId();
  const problemId = useId();
  const hintId = useId();
  // The text being typed, from the first change until the field is left.
  const [draft, setDraft] = useState<string | null>(null);
  const [left, setLeft] = useState(false);
  const reading = readAmount(value);
  const shown = draft ?? (reading.kind === 'amount' ? randAmountText(reading.text) : value);
  const problem = draft === null && (left || checked) ? amountProblem(label, value, required ?? false) : null;
  const commit = () => {
    setDraft(null);
    setLeft(true);
    const read = readAmount(value);
    if (read.kind === 'amount' && read.text !== value) onChange(read.text);
  };
  return (
    <div className="planner-field">
      <label htmlFor={inputId}>{label}</label>
      <input
        id={inputId}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        value={shown}
        disabled={disabled}
        required={required}
        aria-invalid={problem ? true : undefined}
        aria-describedby={[problem ? problemId : null, hint ? hintId : null].filter((id) => id !== null).join(' ') || undefined}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          // Enter settles the amount; it does not submit the form.
          event.preventDefault();
          commit();
        }}
        onChange={(event) => {
          setDraft(event.target.value);
          onChange(event.target.value);
        }}
      />
      {problem && (
        <span id={problemId} className="field-error" role="alert">
          {problem}
        </span>
      )}
      {hint && (
        <span id={hintId} className="planner-hint">
          {hint}
        </span>
      )}
    </div>
  );
}
