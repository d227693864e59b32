// The controls of the trade stages beside the papers' plain fields: the
// amount input and the procedure-response controls.

import { Choice, TextArea, TextField } from '../../paper/controls';
import type { ProcedureResponse, ProcedureStatus } from '../rules/document';
import { heldAsTypedNote } from '../../paper/amounts';
import { CheckedField } from '../../shared/entry/CheckedField';
import { randEntry } from '../../shared/entry/entryChecks';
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
 * An amount input of the trade paper, the papers' checked field: a text the
 * amount reader takes is stored at once as its exact amount; one it refuses
 * (a letter, a third decimal) is refused at the field when it is left, and
 * the paper keeps the amount it held. A stored text that is not an exact
 * amount (kept by an older save) shows with the note that it is kept as
 * typed.
 */
export function AmountInput({ label, value, onChange, style = 'plain', typingForm = false, disabled }: AmountInputProps) {
  return (
    <CheckedField
      className="tp-field"
      label={label}
      value={value}
      check={randEntry}
      show={(stored) => (typingForm ? groupedTyping(stored) : shownAmount(stored, style))}
      heldNote={heldAsTypedNote}
      onChange={onChange}
      disabled={disabled}
    />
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
