// The computation's amount field: the figure shown formatted while the field
// is not being edited, the raw value while it is; leaving the field (or
// Enter) reads the text and commits it, or shows why it did not.

import { useId, useState } from 'react';
import { amountEditText, amountFieldText, commitTypedAmount, negativeStatement } from './amountRules';

export interface AmountFieldProps {
  value: number | undefined | null;
  onCommit: (value: number) => void;
  label: string;
  placeholder?: string;
  align?: 'left' | 'right';
  disabled?: boolean;
  blankForZero?: boolean;
  kind?: 'money' | 'plain' | 'screen';
  currencySymbol?: string;
  validate?: (value: number) => string | undefined | null;
  hint?: string;
  statement?: string;
  /** The value the computation uses when a negative value is entered. */
  usedWhenNegative?: (value: number) => number;
}

export function AmountField(props: AmountFieldProps) {
  const { value, onCommit, label, placeholder, align = 'right', disabled, blankForZero, kind, currencySymbol, validate, hint, statement, usedWhenNegative } = props;
  const id = useId();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);

  const finish = () => {
    setEditing(false);
    const commit = commitTypedAmount(text, value, validate);
    if (commit.kind === 'error') {
      setError(commit.message);
      return;
    }
    setError(null);
    if (commit.kind === 'commit') onCommit(commit.value);
  };

  const typed = editing ? commitTypedAmount(text, value) : null;
  const negative = typed ? typed.kind === 'commit' && typed.value < 0 : typeof value === 'number' && value < 0;
  const shownStatement =
    statement ?? (!editing && typeof value === 'number' && value < 0 && usedWhenNegative ? negativeStatement(value, usedWhenNegative(value)) : undefined);
  const describedBy = error ? `${id}-error` : hint ? `${id}-hint` : undefined;

  return (
    <div className="tax-amount-field">
      <input
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        aria-label={label}
        aria-invalid={error ? true : undefined}
        aria-describedby={describedBy}
        placeholder={placeholder}
        disabled={disabled}
        style={{ textAlign: align }}
        value={editing ? text : amountFieldText(value, { kind, symbol: currencySymbol, blankForZero })}
        onFocus={() => {
          setText(amountEditText(value));
          setEditing(true);
        }}
        onChange={(event) => setText(event.target.value)}
        onBlur={finish}
        onKeyDown={(event) => {
          // The key goes no further: a dialog the commit opens must not take it as a press of its first button.
          if (event.key === 'Enter') {
            event.preventDefault();
            event.currentTarget.blur();
          }
        }}
      />
      {error && (
        <p id={`${id}-error`} className="tax-amount-field__error" role="alert">
          {error}
        </p>
      )}
      {hint && (
        <p id={`${id}-hint`} className={negative ? 'tax-amount-field__hint tax-amount-field__hint--negative' : 'tax-amount-field__hint'}>
          {hint}
        </p>
      )}
      {shownStatement && <p className="tax-amount-field__statement">{shownStatement}</p>}
    </div>
  );
}

/** The hint texts the computation's fields share. */
export const amountHints = {
  deducted: 'Enter as a positive amount — the app deducts it.',
  positive: 'Enter as a positive amount.',
  addedBack: 'Enter as a positive amount — the app adds it back.',
  incomeAsCredit: 'Enter as a positive amount, even though the trial balance shows income as a credit.',
  itemTypeSide: 'Enter as a positive amount, as it appears in the accounts. Asset or liability is set by the item type, not by the sign.',
  deferredSide: 'Enter as a positive amount. DTA or DTL is set by the item type, not by the sign.',
} as const;
