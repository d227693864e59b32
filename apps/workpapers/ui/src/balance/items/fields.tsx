// The item page's fields: a text field or area, and an amount field that
// keeps what is typed while it has the focus.

import { useState, type ReactNode } from 'react';

/** A text field of the page; text areas for the longer answers. */
export function Field({ label, value, onChange, long = false, type = 'text' }: { label: string; value: string; onChange(v: string): void; long?: boolean; type?: 'text' | 'date' }) {
  return (
    <label className="tp-field">
      <span>{label}</span>
      {long ? (
        <textarea aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input type={type} aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} />
      )}
    </label>
  );
}

/**
 * An amount field: what is typed is kept as typed while the field has the
 * focus (so a point or a minus can be typed), and each keystroke stores the
 * text the rule gives; without the focus it shows the stored figure.
 */
export function AmountField({ label, shown, onType, children }: { label: string; shown: string; onType(typed: string): void; children?: ReactNode }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <label className="tp-field">
      <span>
        {label}
        {children}
      </span>
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        value={draft ?? shown}
        onFocus={() => setDraft(shown)}
        onBlur={() => setDraft(null)}
        onChange={(e) => {
          setDraft(e.target.value);
          onType(e.target.value);
        }}
      />
    </label>
  );
}

