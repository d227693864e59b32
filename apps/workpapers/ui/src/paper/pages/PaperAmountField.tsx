// An amount field of the paper: it keeps the typed text until the user
// leaves it or presses Enter, then stores the normal form (or the empty
// text); an entry that does not read stays pending with the refusal, and
// Escape or "Undo amount edit" puts the stored value back.

import { useId, useState } from 'react';

import { displayAmount } from '../amounts';
import { leaveAmountField } from '../ppe';

interface Props {
  label: string;
  value: string;
  onStore: (text: string) => void;
  /** Told whenever the field starts or stops holding an entry that is not stored. */
  onPending: (pending: boolean) => void;
}

export function PaperAmountField({ label, value, onStore, onPending }: Props) {
  const id = useId();
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const undo = () => {
    setTyped(null);
    setProblem(null);
    onPending(false);
  };
  const leave = () => {
    if (typed === null) return;
    const outcome = leaveAmountField(typed);
    if ('pending' in outcome) {
      setProblem(outcome.pending);
      onPending(true);
      return;
    }
    setTyped(null);
    setProblem(null);
    onPending(false);
    if (outcome.store !== value) onStore(outcome.store);
  };
  return (
    <div className="wp-amount-field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        aria-invalid={problem !== null}
        value={typed ?? (value === '' ? '' : displayAmount(value))}
        onChange={(event) => {
          setTyped(event.target.value);
          onPending(true);
        }}
        onBlur={leave}
        onKeyDown={(event) => {
          if (event.key === 'Enter') leave();
          if (event.key === 'Escape') undo();
        }}
      />
      {problem !== null && (
        <p role="alert" className="wp-field-problem">
          {problem}{' '}
          <button type="button" onClick={undo}>
            Undo amount edit
          </button>
        </p>
      )}
    </div>
  );
}
