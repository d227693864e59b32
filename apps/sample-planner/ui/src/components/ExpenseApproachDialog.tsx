// The choice, when Operating Expenses is chosen, between one expense
// population and expense groups. The choice is kept for the open section, so
// the expense panel opens in the chosen mode.

import { useEffect, useRef } from 'react';
import { usePlanner } from '../planner/plannerContext';
import './expenses.css';

export type ExpenseApproach = 'single' | 'groups';

export interface ExpenseApproachDialogProps {
  /** The section already holds a stored expense plan. */
  hasStoredPlan: boolean;
  busy: boolean;
  onChoose(approach: ExpenseApproach): void;
  onCancel(): void;
}

export const approachTitle = 'How would you like to test Operating Expenses?';
export const storedPlanNote =
  'This section already has saved groups. Continue with those groups and their retained selections. Switching this existing plan to one population is not available here.';
export const orderOfWork = [
  'Select the complete expense scope.',
  'Create groups and choose their procedure templates.',
  'Reconcile the complete scope once.',
  'Work through each group: assertions, method, selection and finalisation.',
  'Review all groups and save the complete Expenses selection.',
] as const;

export function ExpenseApproachDialog({ hasStoredPlan, busy, onChoose, onCancel }: ExpenseApproachDialogProps) {
  const { accountId, setExpenseApproach } = usePlanner();
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    return () => element?.close();
  }, []);
  const choose = (approach: ExpenseApproach) => {
    if (accountId) setExpenseApproach({ accountId, approach });
    onChoose(approach);
  };
  return (
    <dialog
      ref={dialog}
      className="expense-dialog"
      aria-labelledby="expense-approach-title"
      onCancel={(e) => {
        e.preventDefault();
        onCancel();
      }}
    >
      <h2 id="expense-approach-title">{approachTitle}</h2>
      <div className="expense-dialog__choices">
        <div className="expense-dialog__choice">
          <button type="button" className="planner-button" disabled={busy || hasStoredPlan} onClick={() => choose('single')}>
            Use one expense population
          </button>
          <p>One reconciliation, one method and one debit and credit selection, through the normal stages.</p>
        </div>
        <div className="expense-dialog__choice">
          <button type="button" className="planner-button planner-button--primary" disabled={busy} onClick={() => choose('groups')}>
            {hasStoredPlan ? 'Continue with saved expense groups' : 'Set up expense groups'}
          </button>
          <p>Put whole accounts that need different testing into named groups; the rest form General expenses.</p>
        </div>
      </div>
      {hasStoredPlan && <p className="expense-note">{storedPlanNote}</p>}
      <ol className="expense-dialog__order" aria-label="Order of work">
        {orderOfWork.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <div className="planner-actions">
        <button type="button" className="planner-button" disabled={busy} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </dialog>
  );
}
