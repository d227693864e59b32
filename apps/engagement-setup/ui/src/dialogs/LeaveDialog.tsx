// The question a screen with unsaved work asks before the page leaves it:
// save and go on, drop the changes and go on, or stay. Escape stays.

import type { ReactNode } from 'react';
import { ModalDialog } from './ModalDialog';

interface Props {
  /** The dialog's name, and its heading unless `heading` is false. */
  label: string;
  heading?: boolean;
  body: ReactNode;
  saveLabel: string;
  discardLabel: string;
  stayLabel: string;
  /** The save button is off while a save runs. */
  busy: boolean;
  onSave(): void;
  onDiscard(): void;
  onStay(): void;
  /** The stay choice takes the focus when the dialog opens (else its first button). */
  focusStay?: boolean;
}

export function LeaveDialog({ label, heading = true, body, saveLabel, discardLabel, stayLabel, busy, onSave, onDiscard, onStay, focusStay = false }: Props) {
  return (
    <ModalDialog label={label} onEscape={onStay}>
      {heading ? <h3>{label}</h3> : null}
      {body}
      <div className="form-buttons">
        <button type="button" disabled={busy} onClick={onSave}>
          {saveLabel}
        </button>
        <button type="button" onClick={onDiscard}>
          {discardLabel}
        </button>
        <button type="button" data-initial-focus={focusStay ? true : undefined} onClick={onStay}>
          {stayLabel}
        </button>
      </div>
    </ModalDialog>
  );
}
