// How far the reading of a report has come, and the line the busy pill shows
// for it under its label: the rows read of the report's rows, then each step
// after them.

export type ReadProgress =
  | { step: 'rows'; done: number; total: number }
  | { step: 'journals'; rows: number }
  | { step: 'flagging'; journals: number }
  | { step: 'handover'; done: number; total: number };

export type ProgressListener = (progress: ReadProgress) => void;

/** Rows between two reports of the rows read. */
export const ROWS_BETWEEN_REPORTS = 10_000;

const count = (n: number) => n.toLocaleString('en-US');

export function readProgressText(progress: ReadProgress): string {
  switch (progress.step) {
    case 'rows':
      return `Rows read: ${count(progress.done)} of ${count(progress.total)}`;
    case 'journals':
      return `Finding the journals in ${count(progress.rows)} rows…`;
    case 'flagging':
      return `Flagging ${count(progress.journals)} journals…`;
    case 'handover':
      return `Journals brought in: ${count(progress.done)} of ${count(progress.total)}`;
  }
}

/**
 * Each row of a list turned by `turn`, the rows read told to the listener
 * every few thousand rows and at the end.
 */
export function mapRows<T, U>(rows: readonly T[], turn: (row: T) => U, listener: ProgressListener | undefined): U[] {
  const out: U[] = new Array<U>(rows.length);
  const total = rows.length;
  for (let i = 0; i < total; i += 1) {
    out[i] = turn(rows[i]!);
    if (listener && (i + 1) % ROWS_BETWEEN_REPORTS === 0 && i + 1 < total) listener({ step: 'rows', done: i + 1, total });
  }
  listener?.({ step: 'rows', done: total, total });
  return out;
}
