// A money box: at rest it shows the amount as rand; in focus the same
// figure grouped the same way without the "R", ready to be typed over. A keystroke that would give more than 12 whole-rand digits is
// undone. Leaving the box (or Enter) commits the plain form of the amount;
// a text that does not read as rand and cents stays as typed, marked invalid,
// and is committed as typed so that the form refuses it.

import { useState, type InputHTMLAttributes } from 'react';
import { formatCentsPlain, formatRand, parseRandAmount } from '@ledvik/ui-shared/loan-model';

export const maxWholeRandDigits = 12;

/** The number of whole-rand digits a typed amount holds (before any decimal point). */
export function wholeRandDigits(text: string): number {
  const whole = text.split(/[.]/)[0] ?? '';
  return (whole.match(/\d/g) ?? []).length;
}

/** The committed form of a typed amount: '' for blank, the plain amount, or null when it does not read. */
export function committedMoney(text: string): string | null {
  if (text.trim() === '') return '';
  try {
    return formatCentsPlain(parseRandAmount(text));
  } catch {
    return null;
  }
}

function restingText(value: string): string {
  try {
    return formatRand(value);
  } catch {
    return value;
  }
}

/** The amount as it reads while the box has focus: "1 200 000.00" for R 1 200 000.00; any other text as it stands. */
function editingText(value: string): string {
  const rand = restingText(value);
  return rand === value ? value : rand.replace(/^(-?)R /, '$1');
}

export interface MoneyInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onBlur' | 'onFocus'> {
  value: string;
  onCommit: (value: string) => void;
  /** Each keystroke's text as it stands in the box, before it is committed. */
  onDraft?: (text: string) => void;
}

export function MoneyInput({ value, onCommit, onDraft, className, onKeyDown, ...rest }: MoneyInputProps) {
  const [focused, setFocused] = useState(false);
  const [draft, setDraft] = useState(value);
  const [invalid, setInvalid] = useState(false);
  const commit = () => {
    const committed = committedMoney(draft);
    if (committed === null) {
      // The typed text goes on as it stands, so the form's own check refuses it rather than an older amount.
      setInvalid(true);
      onCommit(draft);
      return false;
    }
    setInvalid(false);
    setDraft(committed);
    onCommit(committed);
    return true;
  };
  return (
    <input
      {...rest}
      className={`money-input ${className ?? ''}`.trim()}
      inputMode="decimal"
      aria-invalid={invalid || undefined}
      value={focused || invalid ? draft : restingText(value)}
      onFocus={() => {
        setFocused(true);
        if (!invalid) setDraft(editingText(value));
      }}
      onChange={(e) => {
        if (wholeRandDigits(e.target.value) > maxWholeRandDigits) return;
        setDraft(e.target.value);
        onDraft?.(e.target.value);
      }}
      onBlur={() => {
        setFocused(false);
        commit();
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !commit()) e.preventDefault();
        onKeyDown?.(e);
      }}
    />
  );
}
