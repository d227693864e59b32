// The controls of the trade stages beside the papers' plain fields: the
// amount input on the trade rule and the procedure-response controls.

import { useState } from 'react';

import { Choice, TextArea, TextField } from '../../paper/controls';
import type { ProcedureResponse, ProcedureStatus } from '../rules/document';
import { cleanAmount, groupedTyping, shownAmount } from './amountInput';

interface AmountInputProps {
  label: string;
  value: string;
  onChange(text: string): void;
  style?: 'plain' | 'rand';
  /** Always show the typing form (the days card's figures). */
  typingForm?: boolean;
  disabled?: boolean;
}

/** An amount input on the trade rule: every change cleaned, shown grouped. */
export function AmountInput({ label, value, onChange, style = 'plain', typingForm = false, disabled }: AmountInputProps) {
  const [focused, setFocused] = useState(false);
  const shown = focused || typingForm ? groupedTyping(value) : shownAmount(value, style);
  return (
    <label className="tp-field">
      <span>{label}</span>
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        value={shown}
        disabled={disabled}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onChange={(e) => onChange(cleanAmount(e.target.value))}
      />
    </label>
  );
}

/** The status words of a procedure response; testing steps ask for actual evidence. */
export function statusOptions(actual: boolean): readonly (readonly [ProcedureStatus, string])[] {
  return [
    ['not_started', 'Not started'],
    ['in_progress', 'In progress'],
    ['completed', actual ? 'Completed — actual evidence required' : 'Completed — evidence required'],
    ['not_applicable', 'Not applicable — reason required'],
  ];
}

export const statusWords = (status: string): string =>
  ({ not_started: 'Not started', in_progress: 'In progress', completed: 'Completed', not_applicable: 'Not applicable' })[status] ?? status;

export function ResponseControls({
  response,
  onChange,
  disabled,
}: {
  response: ProcedureResponse;
  onChange(next: ProcedureResponse): void;
  disabled?: boolean;
}) {
  return (
    <div className="tp-response">
      <Choice
        label="Procedure status"
        value={response.status}
        options={statusOptions(false)}
        disabled={disabled}
        onChange={(status) => onChange({ ...response, status: status as ProcedureStatus })}
      />
      <TextField label="Evidence reference" value={response.evidence} disabled={disabled} onChange={(evidence) => onChange({ ...response, evidence })} />
      <TextArea label="Finding / reason / unresolved matter" value={response.finding} disabled={disabled} onChange={(finding) => onChange({ ...response, finding })} />
    </div>
  );
}
