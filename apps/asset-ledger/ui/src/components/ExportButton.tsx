// The button every report's Excel export runs from: busy while it runs, then
// the outcome beneath it. Hidden when printing.

import { useEffect, useRef, useState } from 'react';
import { failureText } from '../ledgerCall';

export interface ExportButtonProps {
  /** True when the workbook was saved, false when the save dialog was cancelled. */
  onExport: () => Promise<boolean>;
  label?: string;
  disabled?: boolean;
}

export type ExportOutcome = { kind: 'saved' } | { kind: 'cancelled' } | { kind: 'failed'; message: string };
type Outcome = ExportOutcome;

/** What one export ends in: saved, cancelled, or the failure's text. */
export async function runExport(onExport: () => Promise<boolean>): Promise<ExportOutcome> {
  try {
    return (await onExport()) ? { kind: 'saved' } : { kind: 'cancelled' };
  } catch (e) {
    return { kind: 'failed', message: failureText(e) };
  }
}

export function ExportButton({ onExport, label = 'Export to Excel', disabled = false }: ExportButtonProps) {
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const runningRef = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = async () => {
    if (runningRef.current || disabled) return;
    runningRef.current = true;
    setRunning(true);
    setOutcome(null);
    const next = await runExport(onExport);
    runningRef.current = false;
    if (!mounted.current) return;
    setRunning(false);
    setOutcome(next);
  };

  return <ExportButtonView label={label} disabled={disabled} running={running} outcome={outcome} onClick={() => void run()} />;
}

export interface ExportButtonViewProps {
  label: string;
  disabled: boolean;
  running: boolean;
  outcome: ExportOutcome | null;
  onClick: () => void;
}

export function ExportButtonView({ label, disabled, running, outcome, onClick }: ExportButtonViewProps) {
  return (
    <div className="export-button">
      <button type="button" disabled={running || disabled} aria-busy={running} onClick={onClick}>
        {running ? 'Exporting…' : label}
      </button>
      {outcome?.kind === 'saved' && (
        <p className="export-button-status" role="status">
          Excel export saved.
        </p>
      )}
      {outcome?.kind === 'cancelled' && (
        <p className="export-button-status" role="status">
          Export cancelled.
        </p>
      )}
      {outcome?.kind === 'failed' && (
        <p className="export-button-status error" role="alert">
          Export failed: {outcome.message}
        </p>
      )}
    </div>
  );
}
