// A row's date in the import review's grid: typed as dd/mm/yyyy (or
// YYYY-MM-DD), shown as dd/mm/yyyy, held as YYYY-MM-DD once it reads as a
// date when the cell is left or Enter is pressed. A text that is no date
// (31/02/2025) is refused under the cell and the row keeps the date it had;
// the refusal is told to `onProblemChange`, so that the wizard holds its
// next step while the cell shows it.

import { useEffect, useId, useRef, useState } from 'react';
import { readDateEntry } from '@ledvik/ui-shared/dates';
import { dateText } from '@ledvik/ui-shared/display';
import { fuelDateEntry } from '../../rules/dates/dateEntry';

export interface RowDateCellProps {
  label: string;
  /** The row's date: YYYY-MM-DD, empty, or a reading kept as it was read. */
  value: string;
  disabled?: boolean;
  /** A date typed that reads: YYYY-MM-DD, or empty when the cell was cleared. */
  onDate: (iso: string) => void;
  onProblemChange?: (problem: string | null) => void;
}

const shownDate = (value: string) => dateText(value) || value;

export function RowDateCell({ label, value, disabled, onDate, onProblemChange }: RowDateCellProps) {
  const problemId = useId();
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const tell = useRef(onProblemChange);
  tell.current = onProblemChange;
  useEffect(() => tell.current?.(problem), [problem]);
  useEffect(() => () => tell.current?.(null), []);

  const commit = () => {
    if (typed === null) return;
    const read = readDateEntry(typed, fuelDateEntry);
    if (read.kind === 'problem') {
      setProblem(read.message);
      return;
    }
    setTyped(null);
    setProblem(null);
    const iso = read.kind === 'date' ? read.iso : '';
    if (iso !== value) onDate(iso);
  };

  return (
    <>
      <input
        aria-label={label}
        placeholder="dd/mm/yyyy"
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        value={typed ?? shownDate(value)}
        disabled={disabled}
        aria-invalid={problem !== null}
        aria-describedby={problem !== null ? problemId : undefined}
        onChange={(e) => {
          // A refusal stands until the text changes; the next is said when the cell is left.
          setTyped(e.target.value);
          setProblem(null);
        }}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') commit();
        }}
      />
      {problem !== null && (
        <span className="import-row-problem" id={problemId} role="alert">
          {problem}
        </span>
      )}
    </>
  );
}
