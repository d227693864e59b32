// The fuel register's rand field: the stored amount shown as typed money
// text, the plain text while typing; a text that is no amount gives way to
// the previous amount when the field is left and says so under the field,
// telling the form until the field is typed in again, so that the form holds
// its save.

import { useEffect, useId, useState } from 'react';
import { readAmount } from '@ledvik/ui-shared/decimal';
import { parseMoneyText } from '../../rules/ledger/units';

export const AMOUNT_KEPT_MESSAGE = 'Enter a valid amount, for example 1 234.56. The previous amount was kept.';

export function MoneyField({ label, value, onChange, onProblemChange }: { label: string; value: string; onChange: (text: string) => void; onProblemChange: (problem: string | null) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const problemId = useId();
  useEffect(() => onProblemChange(problem), [problem, onProblemChange]);
  useEffect(() => () => onProblemChange(null), [onProblemChange]);
  // The refusal stands outside the label, so that the box keeps its name.
  return (
    <>
      <label>
        {label}
        <input
          value={typed ?? value}
          inputMode="decimal"
          aria-invalid={problem !== null}
          aria-describedby={problem !== null ? problemId : undefined}
          onFocus={() => setTyped(value === '0.00' ? '' : value)}
          onChange={(e) => {
            setTyped(e.target.value);
            setProblem(null);
          }}
          onBlur={() => {
            if (typed !== null) {
              // A text that is no amount gives way to the previous amount, and
              // says so until the field is typed in again.
              if (readAmount(typed).kind === 'invalid') setProblem(AMOUNT_KEPT_MESSAGE);
              onChange(parseMoneyText(typed, value));
            }
            setTyped(null);
          }}
        />
      </label>
      {problem !== null && (
        <span className="field-problem" id={problemId} role="alert">
          {problem}
        </span>
      )}
    </>
  );
}
