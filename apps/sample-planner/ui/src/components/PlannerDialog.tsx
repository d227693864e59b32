// A modal dialog over the planner's page: a heading, its body and its
// buttons; Escape cancels and the first field or button takes the focus.
// A choice dialog offers a few exclusive choices before "Continue".

import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import './engagement.css';

interface Props {
  title: string;
  /** A small line above the title. */
  kicker?: string;
  onCancel(): void;
  children: ReactNode;
}

export function PlannerDialog({ title, kicker, onCancel, children }: Props) {
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = box.current?.querySelector<HTMLElement>('input, select, textarea, button:not([disabled])');
    first?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel.current();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      // The focus goes back where it was, if that is still on the page.
      if (opener?.isConnected) opener.focus();
    };
  }, []);
  return (
    <div className="planner-dialog-backdrop">
      <div ref={box} className="planner-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        {kicker && <p className="planner-eyebrow">{kicker}</p>}
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

export interface DialogChoice<T extends string> {
  value: T;
  label: string;
  detail?: string;
}

interface ChoiceProps<T extends string> {
  title: string;
  kicker?: string;
  /** Names the group of choices. */
  groupLabel: string;
  choices: readonly DialogChoice<T>[];
  /** The choice made when the dialog opens, if any; "Continue" waits for one. */
  initial: T | null;
  /** Text above the choices. */
  lead?: ReactNode;
  /** Text under the choices. */
  note?: ReactNode;
  onContinue(value: T): void;
  onCancel(): void;
}

/** A dialog of a few exclusive choices with "Cancel" and "Continue". */
export function ChoiceDialog<T extends string>({ title, kicker, groupLabel, choices, initial, lead, note, onContinue, onCancel }: ChoiceProps<T>) {
  const [chosen, setChosen] = useState<T | null>(initial);
  const name = useId();
  return (
    <PlannerDialog kicker={kicker} title={title} onCancel={onCancel}>
      {lead}
      <div className="planner-choice" role="radiogroup" aria-label={groupLabel}>
        {choices.map((choice) => (
          <label key={choice.value}>
            <input type="radio" name={name} checked={chosen === choice.value} onChange={() => setChosen(choice.value)} />
            {choice.detail ? (
              <span>
                <strong>{choice.label}</strong>
                <br />
                <span className="planner-hint">{choice.detail}</span>
              </span>
            ) : (
              choice.label
            )}
          </label>
        ))}
      </div>
      {note}
      <div className="planner-actions">
        <button type="button" className="planner-button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="planner-button planner-button--primary" disabled={chosen === null} onClick={() => onContinue(chosen!)}>
          Continue
        </button>
      </div>
    </PlannerDialog>
  );
}
