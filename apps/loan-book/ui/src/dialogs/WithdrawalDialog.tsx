// The withdrawal confirmation of an entity or a loan: delete outright when
// nothing is recorded against it, else archive (or, for a loan with
// history, remove with its history).

import { useId, useState } from 'react';
import { Dialog } from './ModalLayer';

export type WithdrawalSubject = 'entity' | 'loan';

export interface WithdrawalTexts {
  title: string;
  intro: string;
  confirm: string;
}

/** The loan's "{holds}" sentence. */
export function loanHoldsText(movementCount: number): string {
  if (movementCount === 0) return 'This loan carries recorded history.';
  return movementCount === 1 ? 'This loan carries 1 capital movement.' : `This loan carries ${movementCount} capital movements.`;
}

/** The entity's "{holds}" sentence. */
export const entityHoldsText = (loans: number): string => `This entity holds ${loans} loan(s).`;

export function withdrawalTexts(subject: WithdrawalSubject, outcome: 'delete' | 'archive', hasHistory: boolean, holds: string): WithdrawalTexts {
  if (outcome === 'delete') {
    const intro = subject === 'loan' && hasHistory
      ? `Removing this loan deletes it from the register. ${holds} This cannot be restored.`
      : `Nothing has been recorded against this ${subject} yet, so it can be removed outright.`;
    return subject === 'entity'
      ? { title: 'Delete this entity', intro, confirm: 'Delete entity' }
      : { title: 'Remove this loan', intro, confirm: 'Remove loan' };
  }
  const intro = `${holds} Archiving takes it out of every list, total and report, and keeps all of it. You can restore it later.`;
  return subject === 'entity'
    ? { title: 'Archive this entity', intro, confirm: 'Archive entity' }
    : { title: 'Archive this loan', intro, confirm: 'Archive loan' };
}

export interface WithdrawalDialogProps {
  texts: WithdrawalTexts;
  saving: boolean;
  message: string | null;
  onConfirm: (reason: string | null) => void;
  onCancel: () => void;
}

export function WithdrawalDialog({ texts, saving, message, onConfirm, onCancel }: WithdrawalDialogProps) {
  const id = useId();
  const [reason, setReason] = useState('');
  return (
    <Dialog title={texts.title} intro={texts.intro} onCancel={onCancel}>
      <label htmlFor={id}>Reason (recorded in the history)</label>
      <textarea id={id} data-initial-focus value={reason} maxLength={300} onChange={(e) => setReason(e.target.value.slice(0, 300))} />
      {message !== null && <p className="field-error" role="alert">{message}</p>}
      <div className="actions">
        <button type="button" className="secondary" onClick={onCancel}>Cancel</button>
        <button type="button" className="danger" disabled={saving} onClick={() => onConfirm(reason.trim() === '' ? null : reason.trim())}>
          {texts.confirm}
        </button>
      </div>
    </Dialog>
  );
}
