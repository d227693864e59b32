// A text field of a paper that checks what is typed. While the user
// types, a text its check takes is stored at once in the check's form (the
// field keeps showing what was typed, so a click made straight after typing
// lands where it was aimed); it shows in the stored form once left. A text
// the check refuses when the field is left (or Enter is pressed) stays in the
// field with the reason, and the paper keeps the value it held before the
// typing began (a field left by a pointer press shows the reason once the
// press is over). Escape puts that value back. A stored text
// the check does not take (kept by an older save) shows with a note that it
// is kept as typed and nothing is worked from it. A field given
// an `entry` name tells the `EntryRefusalContext` around it while it holds a
// text it refused, so that what is worked from that entry can say so.

import { createContext, useContext, useEffect, useId, useRef, useState } from 'react';

import type { EntryCheck } from './entryChecks';
import './checkedField.css';

// Whether a pointer is pressed on the page: a field left by a press (a
// click on its way to a button below it) shows its refusal only once the
// press is over and its click has landed, so that the reason's line never
// moves the control under the pointer.
let pressed = false;
if (typeof document !== 'undefined') {
  document.addEventListener('pointerdown', () => (pressed = true), true);
  for (const end of ['pointerup', 'pointercancel'] as const) document.addEventListener(end, () => (pressed = false), true);
}

/** Runs `show` now, or, while a press is on, after the press and the click it makes. */
function afterPress(show: () => void): void {
  if (!pressed) return show();
  const ended = () => {
    window.removeEventListener('pointerup', ended, true);
    window.removeEventListener('pointercancel', ended, true);
    // The click of this press is dispatched in the same task as its pointerup.
    setTimeout(show, 0);
  };
  window.addEventListener('pointerup', ended, true);
  window.addEventListener('pointercancel', ended, true);
}

/** Told, by entry name, the text a field holds and refused, and null once it holds none. */
export const EntryRefusalContext = createContext<((entry: string, refused: string | null) => void) | null>(null);

interface Props {
  label: string;
  /** The stored text. */
  value: string;
  check: (typed: string) => EntryCheck;
  onChange: (stored: string) => void;
  /** How the stored text shows when the field is not being typed in; as stored when absent. */
  show?: (stored: string) => string;
  placeholder?: string;
  className: string;
  /** The label is read out but not shown (a table cell under its column heading). */
  labelHidden?: boolean;
  /** The name the field's refusal is told by. */
  entry?: string;
  /** The note under a stored text the check does not take; else the check's reason and that it is kept as typed. */
  heldNote?: string;
  disabled?: boolean;
}

/** What a paper's own checked field (an amount, a count, a date) is given; the check, form and look are its own. */
export type EntryFieldProps = Pick<Props, 'label' | 'value' | 'onChange' | 'placeholder' | 'labelHidden' | 'entry' | 'disabled'>;

export function CheckedField({ label, value, check, onChange, show, placeholder, className, labelHidden = false, entry, heldNote, disabled }: Props) {
  const id = useId();
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const report = useContext(EntryRefusalContext);
  const refused = problem !== null ? typed : null;
  const kept = typed === null && value.trim() !== '' ? check(value) : null;
  const held = kept !== null && 'problem' in kept ? (heldNote ?? `${kept.problem} It is kept as typed, and no figure is worked from it.`) : null;
  useEffect(() => {
    if (entry === undefined || report === null) return;
    report(entry, refused);
    return () => report(entry, null);
  }, [entry, report, refused]);
  // The stored value when the typing began: what a refused or abandoned text gives back.
  const before = useRef<string | null>(null);
  const putBack = () => {
    const kept = before.current;
    before.current = null;
    if (kept !== null && kept !== value) onChange(kept);
  };
  // What was typed last: a refusal shown after a press is for that text only.
  const lastTyped = useRef<string | null>(null);
  const type = (text: string) => {
    lastTyped.current = text;
    const start = before.current ?? value;
    before.current = start;
    setTyped(text);
    setProblem(null);
    const outcome = check(text);
    const store = 'problem' in outcome ? start : outcome.store;
    if (store !== value) onChange(store);
  };
  const leave = () => {
    if (typed === null) return;
    const outcome = check(typed);
    if ('problem' in outcome) {
      const reason = outcome.problem;
      const refusedText = typed;
      afterPress(() => {
        if (lastTyped.current === refusedText) setProblem(reason);
      });
      putBack();
      return;
    }
    before.current = null;
    setTyped(null);
    setProblem(null);
    if (outcome.store !== value) onChange(outcome.store);
  };
  return (
    <div className={className}>
      <label htmlFor={id} className={labelHidden ? 'checked-field-label-hidden' : undefined}>
        {label}
      </label>
      <input
        id={id}
        type="text"
        value={typed ?? (show ? show(value) : value)}
        placeholder={placeholder}
        title={placeholder}
        disabled={disabled}
        aria-invalid={problem !== null || held !== null}
        onChange={(e) => type(e.currentTarget.value)}
        onBlur={leave}
        onKeyDown={(e) => {
          if (e.key === 'Enter') leave();
          if (e.key === 'Escape') {
            putBack();
            setTyped(null);
            setProblem(null);
          }
        }}
      />
      {held !== null && <small className="checked-field-note">{held}</small>}
      {problem !== null && (
        <span role="alert" className="checked-field-problem">
          {`${problem} It was not taken; the paper keeps ${value.trim() === '' ? 'this field empty' : `“${show ? show(value) : value}”`}.`}
        </span>
      )}
    </div>
  );
}
