// The histories of the setup paper's sections: a replaced value is appended
// at the end, and once a history is at its cap its oldest entry makes room,
// as the native save expects, so that a paper always stays within the caps
// its reader enforces.

export const HISTORY_CAP = {
  journalReviewHistory: 20,
  priorSourceHistory: 20,
  clientSourceHistory: 20,
  mappingHistory: 20,
  explanationHistory: 20,
  closingHistory: 200,
  movementHistory: 20,
  procedureHistory: 200,
} as const;

export type HistoryKey = keyof typeof HISTORY_CAP;

/** The history (missing reads as empty) with `entry` appended, the oldest dropped past `cap`. */
export function appendCapped<T>(history: unknown, entry: T, cap: number): T[] {
  const next = [...(Array.isArray(history) ? (history as T[]) : []), entry];
  return next.length > cap ? next.slice(next.length - cap) : next;
}
