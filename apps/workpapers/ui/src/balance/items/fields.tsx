// The balance item page's amount field: it keeps what is typed while it
// has the focus, and stores the text its rule gives on every keystroke.

import { useState, type ReactNode } from 'react';

import { heldAsTypedNote } from '../../paper/amounts';

/**
 * An amount field: what is typed is kept as typed while the field has the
 * focus (so a point or a minus can be typed), and each keystroke stores the
 * text the rule gives; without the focus it shows the stored figure, with a
 * note when `held` says the stored text is not an exact amount.
 */
export function AmountField({ label, shown, held = false, onType, children }: { label: string; shown: string; held?: boolean; onType(typed: string): void; children?: ReactNode }) {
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
        aria-invalid={draft === null && held}
        onFocus={() => setDraft(shown)}
        onBlur={() => setDraft(null)}
        onChange={(e) => {
          setDraft(e.target.value);
          onType(e.target.value);
        }}
      />
      {draft === null && held && <small className="tp-field-note">{heldAsTypedNote}</small>}
    </label>
  );
}

