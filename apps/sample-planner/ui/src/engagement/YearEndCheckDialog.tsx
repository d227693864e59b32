// The one year-end check: a year end that is not a month-end asks for
// confirmation; screens that want it also take an optional reason.

import { useState } from 'react';
import { PlannerDialog } from '../components/PlannerDialog';
import { yearEndCheckBody, yearEndReasonLimit } from '../model/engagement/engagementForm';

interface Props {
  yearEnd: string;
  /** Shows the field "Why this year end (optional)". */
  withReason?: boolean;
  onChangeDate(): void;
  /** The trimmed reason ('' without the field or when left blank). */
  onConfirm(reason: string): void;
}

export function YearEndCheckDialog({ yearEnd, withReason = false, onChangeDate, onConfirm }: Props) {
  const [reason, setReason] = useState('');
  return (
    <PlannerDialog title="Please check the financial year-end" onCancel={onChangeDate}>
      <p>{yearEndCheckBody(yearEnd)}</p>
      {withReason && (
        <label className="planner-field">
          Why this year end (optional)
          <textarea maxLength={yearEndReasonLimit} value={reason} onChange={(e) => setReason(e.target.value)} />
        </label>
      )}
      <div className="planner-actions">
        <button type="button" className="planner-button" onClick={onChangeDate}>
          Change date
        </button>
        <button type="button" className="planner-button planner-button--primary" onClick={() => onConfirm(reason.trim())}>
          Confirm this year-end
        </button>
      </div>
    </PlannerDialog>
  );
}
