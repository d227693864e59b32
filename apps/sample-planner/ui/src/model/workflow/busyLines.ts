// The overlay's label while a step runs long.

/** The overlay's label: the step's own, else the ledger read's, else a plain one. */
export function overlayLabel(label: string | null, ledgerReading: boolean): string {
  if (label) return label;
  return ledgerReading ? 'Reading the ledger…' : 'Working…';
}
