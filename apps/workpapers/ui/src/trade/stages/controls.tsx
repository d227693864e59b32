// The controls of the trade stages beside the papers' plain fields: the
// amount input and the procedure-response controls.

import { useState } from 'react';

import { Choice, TextArea, TextField } from '../../paper/controls';
import type { ProcedureResponse, ProcedureStatus } from '../rules/document';
import { heldAsTyped, heldAsTypedNote, storedTypedAmount } from '../../paper/amounts';
import { groupedTyping, shownAmount } from './amountInput';

interface AmountInputProps {
  label: string;
  value: string;
  onChange(text: string): void;
  style?: 'plain' | 'rand';
  /** Always show the typing form (the days card's figures). */
  typingForm?: boolean;
  disabled?: boolean;
}

/**
 * An amount input of the trade paper: the field shows exactly what is typed
 * while the user types; each change stores the amount it reads as, or the
 * text as typed with a note when it is not an exact amount.
 */
export function AmountInput({ label, value, onChange, style = 'plain', typingForm = false, disabled }: AmountInputProps) {
  const [typed, setTyped] = useState<string | null>(null);
  const shown = typed ?? (typingForm ? groupedTyping(value) : shownAmount(value, style));
  return (
    <label className="tp-field">
      <span>{label}</span>
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        aria-invalid={typed === null && heldAsTyped(value)}
        value={shown}
        disabled={disabled}
        onBlur={() => setTyped(null)}
        onChange={(e) => {
          setTyped(e.target.value);
          onChange(storedTypedAmount(e.target.value));
        }}
      />
      {typed === null && heldAsTyped(value) && <small className="tp-field-note">{heldAsTypedNote}</small>}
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
