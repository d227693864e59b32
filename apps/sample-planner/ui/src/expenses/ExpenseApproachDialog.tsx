// The choice, when Operating Expenses is chosen, between one expense
// population and expense groups.

export type ExpenseApproach = 'single' | 'groups';

export interface ExpenseApproachDialogProps {
  /** The section already holds a stored expense plan. */
  hasStoredPlan: boolean;
  busy: boolean;
  onChoose(approach: ExpenseApproach): void;
  onCancel(): void;
}

export function ExpenseApproachDialog(_props: ExpenseApproachDialogProps) {
  return null;
}
