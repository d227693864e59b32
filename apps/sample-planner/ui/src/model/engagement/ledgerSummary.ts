// The sentences that sum up how the engagement ledger's rows were read:
// rows set aside, rows that can be sampled, and rows that could not be read,
// with the listed blocked rows and how many more there are.

import { countText } from '@ledvik/ui-shared/display';

export interface BlockedRow {
  rowNumber: number;
  message: string;
}

export interface LedgerRowCounts {
  readyRows: number;
  reviewRows: number;
  setAsideRows: number;
  blockedRows: number;
  /** The blocked rows listed, in row order (fewer than all of them when many are blocked). */
  blocked: readonly BlockedRow[];
}

const noun = (n: number) => (n === 1 ? 'row' : 'rows');
const verb = (n: number) => (n === 1 ? 'was' : 'were');

export interface LedgerRowSummary {
  setAside: string | null;
  usable: string;
  blocked: string | null;
  /** "Row <n>: <message>" for each listed blocked row. */
  blockedLines: string[];
  /** The line after the listed rows when more rows are blocked than listed. */
  more: string | null;
}

export function ledgerRowSummary(counts: LedgerRowCounts): LedgerRowSummary {
  const { readyRows: clean, reviewRows: review, setAsideRows: setAside, blockedRows: blocked } = counts;
  const total = clean + review;
  let usable: string;
  if (review === 0) usable = `${countText(clean)} transaction ${noun(clean)} ready.`;
  else if (clean === 0) {
    usable = `${countText(total)} ${noun(total)} can be sampled (${countText(review)} flagged for review — they still go into the sample).`;
  } else {
    usable = `${countText(total)} ${noun(total)} can be sampled (${countText(clean)} clean; ${countText(review)} flagged for review — they still go into the sample).`;
  }
  const aboutDates = counts.blocked.some((row) => /date/i.test(row.message));
  const further = blocked - counts.blocked.length;
  return {
    setAside:
      setAside > 0
        ? `${countText(setAside)} heading and balance ${noun(setAside)} ${verb(setAside)} set aside — they are labels, not transactions.`
        : null,
    usable,
    blocked:
      blocked > 0
        ? aboutDates
          ? `${countText(blocked)} ${noun(blocked)} have dates that could not be read and are left out of the sample.`
          : `${countText(blocked)} ${noun(blocked)} could not be read and will not be sampled.`
        : null,
    blockedLines: counts.blocked.map((row) => `Row ${row.rowNumber}: ${row.message}`),
    more: further > 0 ? `…and ${countText(further)} more, listed in full on the export’s exclusions sheet.` : null,
  };
}

/** The counts of a ledger view as the native core writes it; missing members count as none. */
export function ledgerRowCounts(view: Record<string, unknown>): LedgerRowCounts {
  const count = (key: string) => (typeof view[key] === 'number' ? (view[key] as number) : 0);
  const blocked = Array.isArray(view.blocked)
    ? view.blocked
        .filter((row): row is Record<string, unknown> => typeof row === 'object' && row !== null)
        .map((row) => ({ rowNumber: Number(row.rowNumber), message: String(row.message ?? '') }))
    : [];
  return {
    readyRows: count('readyRows'),
    reviewRows: count('reviewRows'),
    setAsideRows: count('setAsideRows'),
    blockedRows: count('blockedRows'),
    blocked,
  };
}
