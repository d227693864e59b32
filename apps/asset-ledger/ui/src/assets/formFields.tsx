// A labelled field of the asset forms with its message: a refusal first, else a warning, else a hint.

import { useId, type ReactNode } from 'react';

export function Message({ problem, warning }: { problem?: string | undefined; warning?: string | undefined }) {
  if (problem) return <p className="field-error" role="alert">{problem}</p>;
  if (warning) return <p className="field-warning">{warning}</p>;
  return null;
}

export function Field({ label, children, problem, warning, hint }: { label: string; children: (id: string) => ReactNode; problem?: string | undefined; warning?: string | undefined; hint?: string }) {
  const id = useId();
  return (
    <div className="form-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
      <Message problem={problem} warning={warning} />
      {hint && !problem && !warning && <p className="hint">{hint}</p>}
    </div>
  );
}

