// A text field whose typing is the user's draft until the field is left or
// Enter is pressed: then the draft is committed once. While it is not being
// edited it shows the stored value as the screen writes it; while it has
// the focus, as plain text to edit.

import { useId, useState, type ReactNode } from 'react';

interface Props {
  label: ReactNode;
  /** The stored value as shown when the field is not being edited. */
  shown: string;
  /** The stored value as plain text to edit. */
  plain: string;
  onCommit: (typed: string) => void;
  placeholder?: string;
  /** The field's own message, shown under it. */
  message?: string;
  hint?: ReactNode;
  className?: string;
}

export function CommitField({ label, shown, plain, onCommit, placeholder, message, hint, className }: Props) {
  const id = useId();
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft === null) return;
    const typed = draft;
    setDraft(null);
    onCommit(typed);
  };
  return (
    <div className={`vat-field ${className ?? ''}`.trim()}>
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        value={draft ?? shown}
        aria-invalid={message ? true : undefined}
        onFocus={() => setDraft(plain)}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            commit();
          }
        }}
      />
      {hint ? <p className="vat-hint">{hint}</p> : null}
      {message ? (
        <p className="vat-field-message" role="alert">
          {message}
        </p>
      ) : null}
    </div>
  );
}

/** A number as plain text to edit: no grouping, blank for none. */
export function plainNumber(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? '' : String(value);
}
