// The balance item page's amount field, the papers' checked field: a text
// the amount reader takes is stored at once as its exact amount; one it
// refuses is refused at the field when it is left, and the item keeps the
// amount it held. A roll-forward line keeps its own field: the side of the
// figure already in it decides the sign of a figure typed without one.

import { useState, type ReactNode } from 'react';

import { heldAsTypedNote } from '../../paper/amounts';
import { CheckedField } from '../../shared/entry/CheckedField';
import { randEntry } from '../../shared/entry/entryChecks';
import { shownItemAmount } from '../rules/items';

/**
 * An amount field: what is typed shows as typed while the field is being
 * typed in; without the focus it shows the stored figure, with a note when
 * the stored text (kept by an older save) is not an exact amount.
 */
export function AmountField({ label, value, onChange }: { label: string; value: string; onChange(stored: string): void }) {
  return <CheckedField className="tp-field" label={label} value={value} check={randEntry} show={shownItemAmount} heldNote={heldAsTypedNote} onChange={onChange} />;
}

/**
 * A roll-forward line's field: what is typed is kept as typed while the field has the
 * focus (so a point or a minus can be typed), and each keystroke stores the
 * text the rule gives; without the focus it shows the stored figure, with a
 * note when `held` says the stored text is not an exact amount.
 */
export function SidedAmountField({ label, shown, held = false, onType, children }: { label: string; shown: string; held?: boolean; onType(typed: string): void; children?: ReactNode }) {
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

