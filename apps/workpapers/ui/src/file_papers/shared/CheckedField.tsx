// A text field of a file paper that checks what is typed when the user leaves
// it (or presses Enter): a text its check takes is stored in the check's
// form; one it refuses stays in the field with the reason, and the paper
// keeps its last accepted value. Escape puts that value back.

import { useId, useState } from 'react';

import type { EntryCheck } from './entryChecks';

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
}

export function CheckedField({ label, value, check, onChange, show, placeholder, className }: Props) {
  const id = useId();
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const leave = () => {
    if (typed === null) return;
    const outcome = check(typed);
    if ('problem' in outcome) {
      setProblem(outcome.problem);
      return;
    }
    setTyped(null);
    setProblem(null);
    if (outcome.store !== value) onChange(outcome.store);
  };
  return (
    <div className={className}>
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="text"
        value={typed ?? (show ? show(value) : value)}
        placeholder={placeholder}
        title={placeholder}
        aria-invalid={problem !== null}
        onChange={(e) => {
          setTyped(e.currentTarget.value);
          setProblem(null);
        }}
        onBlur={leave}
        onKeyDown={(e) => {
          if (e.key === 'Enter') leave();
          if (e.key === 'Escape') {
            setTyped(null);
            setProblem(null);
          }
        }}
      />
      {problem !== null && (
        <span role="alert" className="checked-field-problem">
          {`${problem} It was not taken; the paper keeps ${value.trim() === '' ? 'this field empty' : `“${show ? show(value) : value}”`}.`}
        </span>
      )}
    </div>
  );
}
