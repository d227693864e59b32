// An item's general ledger lines as the item page lists them: debit,
// credit, the running balance from the first line and each line's bucket,
// in pages of 25 rows, with a search once there are more than 20 lines.

import { isPayableKind, type BalanceKind, type PaperLedger } from './document';
import { classifyLedgerLine, ledgerGridLines, type LedgerBucket } from './items';
import { accountLinesOnly } from './loan';

export interface LedgerLineRow {
  /** The line's index among the account's rows of the grid, heading first. */
  row: number;
  date: string;
  reference: string;
  description: string;
  debit: bigint;
  credit: bigint;
  balance: bigint;
  bucket: LedgerBucket | 'other';
}

export const ledgerPageSize = 25;
export const searchAbove = 20;

/** The account's ledger lines with debit, credit, running balance (debit less credit) and bucket; null when the ledger cannot be read. */
export function itemLedgerLines(ledger: PaperLedger | null | undefined, code: string, kind: BalanceKind): LedgerLineRow[] | null {
  if (!ledger) return null;
  const grid = accountLinesOnly(ledger.grid, code);
  const lines = grid === null ? null : ledgerGridLines(grid, isPayableKind(kind));
  if (lines === null) return null;
  let balance = 0n;
  return lines.map((l) => {
    const debit = l.amount === null ? (l.debit ?? 0n) : l.cents > 0n ? l.cents : 0n;
    const credit = l.amount === null ? (l.credit ?? 0n) : l.cents < 0n ? -l.cents : 0n;
    balance += debit - credit;
    const buckets = classifyLedgerLine(l.description, l.reference, l.date, l.increases);
    return { row: l.row, date: l.date, reference: l.reference, description: l.description, debit, credit, balance, bucket: buckets.length === 1 ? buckets[0]! : 'other' };
  });
}

/** The first line of each bucket, the target of the journeys' ledger links. */
export function firstLineOfBuckets(rows: readonly LedgerLineRow[]): Partial<Record<LedgerLineRow['bucket'], number>> {
  const first: Partial<Record<LedgerLineRow['bucket'], number>> = {};
  for (const r of rows) if (first[r.bucket] === undefined) first[r.bucket] = r.row;
  return first;
}

/** One page of rows and its caption "Rows <a>–<b> of <n>". */
export function ledgerPage<T>(rows: readonly T[], page: number): { rows: T[]; caption: string; previous: boolean; next: boolean } {
  const pages = Math.max(1, Math.ceil(rows.length / ledgerPageSize));
  const at = Math.min(Math.max(0, page), pages - 1);
  const from = at * ledgerPageSize;
  const shown = rows.slice(from, from + ledgerPageSize);
  return { rows: shown, caption: `Rows ${rows.length === 0 ? 0 : from + 1}\u2013${from + shown.length} of ${rows.length}`, previous: at > 0, next: at < pages - 1 };
}

export const searchOffered = (lineCount: number): boolean => lineCount > searchAbove;
