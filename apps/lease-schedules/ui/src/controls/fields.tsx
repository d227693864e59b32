// The lease page's money, percent and limited-text controls: they show and
// read as the amount rules say and report each committed value.

import { useId, useState, type KeyboardEvent, type ReactNode } from 'react';
import { committedMoney, committedPercent, moneyFieldText, parseAmountText, percentFieldText } from '../model/amounts';
import type { DecimalText } from '../records';

interface FieldFrame {
  label: string;
  id?: string;
  tooltip?: string;
  hint?: ReactNode;
  error?: string | null;
  disabled?: boolean;
}

/** A "?" that opens the tooltip below the heading it sits in. */
export function Tip({ label, tooltip }: { label: string; tooltip: string }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="lease-field__tip" aria-label={`About ${label}`} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ?
      </button>
      {open ? <span className="lease-field__tooltip">{tooltip}</span> : null}
    </>
  );
}

/** The label and tooltip, the hint and the error of one field. */
export function Field({ label, id, tooltip, hint, error, guideTarget, children }: FieldFrame & { id: string; guideTarget?: string; children: ReactNode }) {
  return (
    <div className="lease-field" data-guide-target={guideTarget}>
      <div className="lease-field__head">
        <label htmlFor={id}>{label}</label>
        {tooltip ? <Tip label={label} tooltip={tooltip} /> : null}
      </div>
      {children}
      {hint ? <p className="lease-field__hint">{hint}</p> : null}
      {error ? (
        <p className="lease-field__error" id={`${id}-error`} role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}

const leaveOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === 'Enter') event.currentTarget.blur();
};

/** Said under a money field left holding a text that is not an amount, until it is typed in again. */
export const moneyKeptMessage = 'Enter a valid amount, for example 1 234.56. The previous amount was kept.';

export function MoneyField(props: FieldFrame & { value: DecimalText | null | undefined; onChange: (value: DecimalText) => void }) {
  const ownId = useId();
  const id = props.id ?? ownId;
  const [typed, setTyped] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const shownError = message ?? props.error ?? null;
  const plain = props.value ?? '';
  return (
    <Field {...props} id={id} error={shownError}>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        disabled={props.disabled}
        aria-invalid={shownError ? true : undefined}
        aria-describedby={shownError ? `${id}-error` : undefined}
        value={typed ?? moneyFieldText(props.value)}
        onFocus={(event) => {
          setTyped(plain);
          const input = event.currentTarget;
          // Selecting focuses in Chromium: select only while the field still
          // holds focus, or a quick move on would be pulled back here.
          requestAnimationFrame(() => {
            if (document.activeElement === input) input.select();
          });
        }}
        onChange={(event) => {
          setTyped(event.target.value);
          setMessage(null);
        }}
        onKeyDown={leaveOnEnter}
        onBlur={() => {
          if (typed === null) return;
          // Unreadable text leaves the value as it was, and the field says so.
          setMessage(parseAmountText(typed).kind === 'invalid' ? moneyKeptMessage : null);
          const next = committedMoney(typed, plain === '' ? '0' : plain);
          setTyped(null);
          if (next !== props.value) props.onChange(next);
        }}
      />
    </Field>
  );
}

export function PercentField(props: FieldFrame & { value: number; max?: number; onChange: (value: number) => void }) {
  const ownId = useId();
  const id = props.id ?? ownId;
  const [typed, setTyped] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const shownError = message ?? props.error ?? null;
  return (
    <Field {...props} id={id} error={shownError}>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        disabled={props.disabled}
        aria-invalid={shownError ? true : undefined}
        value={typed ?? percentFieldText(props.value)}
        onFocus={() => setTyped(Number.isFinite(props.value) ? String(props.value) : '')}
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={leaveOnEnter}
        onBlur={() => {
          if (typed === null) return;
          const next = committedPercent(typed, props.value, props.max ?? 100);
          setTyped(null);
          setMessage(next.message);
          if (next.message === null && next.value !== props.value) props.onChange(next.value);
        }}
      />
    </Field>
  );
}

export function LimitedTextField(
  props: FieldFrame & { value: string; limit: number; placeholder?: string; onChange: (value: string) => void },
) {
  const ownId = useId();
  const id = props.id ?? ownId;
  return (
    <Field {...props} id={id}>
      <input
        id={id}
        type="text"
        autoComplete="off"
        disabled={props.disabled}
        placeholder={props.placeholder}
        aria-invalid={props.error ? true : undefined}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value.slice(0, props.limit))}
      />
    </Field>
  );
}
