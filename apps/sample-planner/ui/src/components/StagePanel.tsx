// What stands above every stage's screen: the problems of the last action,
// its notice and the open project's validation checks; and the panel shown
// in place of a stage that may not be entered yet.

import type { ReactNode } from 'react';
import { validationHeading, validationMessage } from '../model/workflow/notices';
import type { Stage } from '../model/workflow/stages';

export function ErrorPanel({ lines }: { lines: readonly string[] }) {
  if (lines.length === 0) return null;
  return (
    <div className="planner-errors" role="alert">
      <p className="planner-errors__title">Please check</p>
      {lines.map((line, i) => (
        <p key={i}>{line}</p>
      ))}
    </div>
  );
}

export function Notice({ text, warning = false }: { text: string | null; warning?: boolean }) {
  return (
    <p className={warning ? 'planner-notice planner-notice--warning' : 'planner-notice'} role="status" aria-live="polite">
      {text}
    </p>
  );
}

export function ValidationPanel({ issues }: { issues: readonly { message?: unknown }[] }) {
  if (issues.length === 0) return null;
  return (
    <details className="planner-validation">
      <summary>{validationHeading(issues.length)}</summary>
      <ul>
        {issues.map((issue, i) => (
          <li key={i}>{validationMessage(issue.message)}</li>
        ))}
      </ul>
    </details>
  );
}

export function StageHeading({ stage, children }: { stage: Stage; children?: ReactNode }) {
  return (
    <header className="planner-stage-heading">
      <p className="planner-eyebrow">Stage {stage.number}</p>
      <h2>{stage.label}</h2>
      <p className="planner-lede">{stage.description}</p>
      {children}
    </header>
  );
}

export function LockedStage({ stage }: { stage: Stage }) {
  return (
    <section className="planner-locked" aria-label={`${stage.label} is locked`}>
      <StageHeading stage={stage} />
      <p className="planner-locked__note">Complete the preceding stage first.</p>
      <p className="planner-locked__why">The Sample Planner does not infer or skip missing audit evidence.</p>
    </section>
  );
}
