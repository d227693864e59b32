// The full-window step wizard the asset forms share: the program eyebrow, a
// title, numbered step buttons, the current step's body and the caller's
// footer. Escape closes it without saving.

import { useEffect, useId, useRef, type ReactNode } from 'react';

export interface WizardStep {
  id: string;
  label: string;
  done?: boolean;
}

/** The step buttons of a form: a step before the current one is done unless one of its fields fails. */
export function wizardSteps<T extends string>(steps: readonly T[], current: T, label: (step: T) => string, failing: (step: T) => boolean): WizardStep[] {
  const at = steps.indexOf(current);
  return steps.map((s, i) => ({ id: s, label: label(s), done: i < at && !failing(s) }));
}

interface Props {
  title: string;
  meta?: ReactNode;
  steps: readonly WizardStep[];
  current: string;
  onStep: (id: string) => void;
  onClose: () => void;
  footer: ReactNode;
  children: ReactNode;
}

export function StepWizard({ title, meta, steps, current, onStep, onClose, footer, children }: Props) {
  const id = useId();
  const body = useRef<HTMLDivElement>(null);
  const wizard = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const active = document.activeElement;
    if (active instanceof HTMLInputElement || active instanceof HTMLSelectElement || active instanceof HTMLTextAreaElement) {
      if (body.current?.contains(active)) return;
    }
    const field = body.current?.querySelector<HTMLElement>('input:not([disabled]), select:not([disabled]), textarea:not([disabled])');
    // A step without a field takes the focus into the wizard itself, so that
    // Escape and Tab act here and not on the button behind that opened it.
    if (field) field.focus();
    else if (!wizard.current?.contains(document.activeElement)) wizard.current?.focus();
  }, [current]);
  const currentLabel = steps.find((s) => s.id === current)?.label ?? '';
  return (
    <div
      ref={wizard}
      tabIndex={-1}
      className="wizard"
      role="dialog"
      aria-modal="true"
      aria-labelledby={`${id}-title`}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <header className="wizard-head">
        <p className="eyebrow">Asset Ledger</p>
        <h2 id={`${id}-title`}>{title}</h2>
        {meta}
        <ol className="wizard-steps">
          {steps.map((s, i) => (
            <li key={s.id}>
              <button type="button" aria-current={s.id === current ? 'step' : undefined} className={s.done ? 'done' : undefined} onClick={() => onStep(s.id)}>
                <span className="step-number">{s.done && s.id !== current ? '✓' : i + 1}</span> {s.label}
              </button>
            </li>
          ))}
        </ol>
        <p className="visually-hidden" aria-live="polite">
          {currentLabel}
        </p>
      </header>
      <div className="wizard-body" ref={body}>
        {children}
      </div>
      <footer className="wizard-foot">{footer}</footer>
    </div>
  );
}
