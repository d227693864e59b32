// Performance materiality: the plain amount while focused, the rand text
// once left; a text that gives no amount stays as typed, and once the field
// is left or Next pressed the field says why under it (the step does not
// advance while it gives none).

import { useId, useState } from 'react';
import { materialityFieldText } from '../selection/materiality';

interface Props {
  text: string;
  onText: (text: string) => void;
  /** Enter acts as Next. */
  onNext: () => void;
  /** Why the text gives no amount, shown while the field is not focused; null when it gives one or is not yet left. */
  problem: string | null;
  /** The field was left holding a text. */
  onLeft: () => void;
}

export function MaterialityField({ text, onText, onNext, problem, onLeft }: Props) {
  const [focused, setFocused] = useState(false);
  const problemId = useId();
  const shown = focused ? null : problem;
  // The reason stands outside the label, so that the box keeps its name.
  return (
    <>
      <label className="field">
        <span>Performance materiality</span>
        <input
          type="text"
          inputMode="decimal"
          className="amount"
          placeholder="R 1,000,000.00"
          value={text}
          onFocus={() => {
            setFocused(true);
            onText(materialityFieldText(text, true));
          }}
          onBlur={() => {
            setFocused(false);
            if (text.trim() !== '') onLeft();
            onText(materialityFieldText(text, false));
          }}
          onChange={(event) => onText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              setFocused(false);
              onNext();
            }
          }}
          aria-invalid={shown !== null}
          aria-describedby={shown !== null ? problemId : undefined}
          data-focused={focused || undefined}
        />
      </label>
      {shown !== null && (
        <p className="field-problem" id={problemId} role="alert">
          {shown}
        </p>
      )}
    </>
  );
}
