// Every message of the page is a notice: plain, a problem under its
// "Please check" caption, or information.

import type { ReactNode } from 'react';

interface Props {
  tone?: 'plain' | 'problem' | 'info';
  /** How the notice is announced: a problem is an alert unless it says otherwise. */
  role?: 'alert' | 'status' | 'none';
  children: ReactNode;
}

export function Notice({ tone = 'plain', role, children }: Props) {
  const announced = role ?? (tone === 'problem' ? 'alert' : 'none');
  const roleAttr = announced === 'none' ? undefined : announced;
  if (tone === 'problem') {
    return (
      <div className="notice" data-tone="problem">
        <p className="notice-caption">Please check</p>
        <p role={roleAttr}>{children}</p>
      </div>
    );
  }
  return (
    <div className="notice" data-tone={tone === 'info' ? 'info' : undefined}>
      <p role={roleAttr}>{children}</p>
    </div>
  );
}

/** A field's own problem text, directly under the field. */
export function FieldProblem({ id, children }: { id: string; children: ReactNode }) {
  return (
    <p className="field-problem" id={id}>
      {children}
    </p>
  );
}
