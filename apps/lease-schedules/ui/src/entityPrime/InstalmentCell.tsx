// A follower's bank instalment in the prime review: typed as an amount the
// suite's amount reader takes (grouped thousands allowed), kept as its plain
// decimal text; a text it does not take, or an amount of nil, is refused
// under the cell and told to the panel, which holds the review and the
// confirmation while it shows. An empty cell leaves the derived payment.

import { useEffect, useId, useState } from 'react';
import { readAmount } from '@ledvik/ui-shared/decimal';

export const instalmentRefusal = 'Enter the bank instalment as an amount above zero, for example 12 500.00, or leave it empty.';

/** The plain decimal text of a typed instalment, '' for an empty cell, or null when it is refused. */
export function readInstalment(typed: string): string | null {
  const reading = readAmount(typed, { groupedThousands: true });
  if (reading.kind === 'blank') return '';
  if (reading.kind !== 'amount' || !/^\d+(?:\.\d{1,2})?$/.test(reading.text) || !/[1-9]/.test(reading.text)) return null;
  return reading.text;
}

interface Props {
  label: string;
  /** The instalment held, plain decimal text or empty. */
  value: string;
  disabled?: boolean;
  onChange: (plain: string) => void;
  onProblemChange: (problem: string | null) => void;
}

export function InstalmentCell({ label, value, disabled, onChange, onProblemChange }: Props) {
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const problemId = useId();
  useEffect(() => onProblemChange(problem), [problem, onProblemChange]);
  useEffect(() => () => onProblemChange(null), [onProblemChange]);
  const leave = () => {
    if (typed === null) return;
    const plain = readInstalment(typed);
    if (plain === null) {
      setProblem(instalmentRefusal);
      return;
    }
    setTyped(null);
    setProblem(null);
    if (plain !== value) onChange(plain);
  };
  return (
    <>
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        aria-invalid={problem !== null}
        aria-describedby={problem !== null ? problemId : undefined}
        disabled={disabled}
        value={typed ?? value}
        onChange={(event) => {
          setTyped(event.target.value);
          setProblem(null);
        }}
        onBlur={leave}
        onKeyDown={(event) => {
          if (event.key === 'Enter') leave();
        }}
      />
      {problem !== null && (
        <span className="field-problem" id={problemId} role="alert">
          {problem}
        </span>
      )}
    </>
  );
}
