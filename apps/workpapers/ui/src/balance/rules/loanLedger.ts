// The general ledger behind a loan's calculation: the candidate source made
// from the paper's ledger for the item's account, the rows of other accounts
// kept off it, the interest the ledger already carries for the loan, the
// transactions chosen to test, and how a retained source is described.

import { dispositionOf, normaliseHeading, proposeMappings, type ImportReview } from '@ledvik/ui-shared/loan-model';

import { centsText } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';
import { isPayableKind, type BalanceItem, type BalancePaper, type RetainedGlSource } from './document';
import { ledgerGridLines } from './items';
import { accountLinesOnly } from './loan';
import { displayDate } from '@ledvik/ui-shared/display';

type GlInterest = NonNullable<RetainedGlSource['glInterest']>;
type TxSample = NonNullable<RetainedGlSource['txSample']>;

export interface LedgerCandidate {
  /** The candidate, or null when the ledger offers no mapping for this loan. */
  source: RetainedGlSource | null;
  /** Why there is no candidate. */
  problem: string | null;
  otherRows: { count: number; lines: string[] };
  /** The other accounts of the grid, where the loan's interest may be booked. */
  otherAccounts: string[];
}

const listedOtherRows = 20;

function accountColumn(rows: string[][]): number {
  return rows[0]?.findIndex((cell) => normaliseHeading(cell) === 'account') ?? -1;
}

/** The source a review of the paper's ledger starts from for the item's account. */
export function ledgerCandidate(paper: BalancePaper, item: BalanceItem, newId: () => string): LedgerCandidate | null {
  const ledger = paper.ledger;
  if (!ledger) return null;
  const column = accountColumn(ledger.grid.rows);
  const code = item.accountCode.trim();
  const others: string[] = [];
  const accounts = new Set<string>();
  ledger.grid.rows.forEach((row, index) => {
    if (index === 0 || column < 0) return;
    const account = (row[column] ?? '').trim();
    if (account === code || row.every((c) => c.trim() === '')) return;
    if (account !== '') accounts.add(account);
    others.push(`Row ${index + 1}: ${account === '' ? 'no account code' : `account ${account}`}`);
  });
  const lines = others.slice(0, listedOtherRows);
  if (others.length > listedOtherRows) lines.push(`${others.length - listedOtherRows} further rows are on other accounts and stay off this paper.`);
  const otherRows = { count: others.length, lines };
  const otherAccounts = [...accounts].sort();
  // Rows are numbered as the loan engine numbers them: the heading is row 1.
  const grid = accountLinesOnly(ledger.grid, code);
  const proposal = grid === null ? null : proposeMappings(grid, isPayableKind(paper.kind) ? 'payable' : 'receivable');
  if (grid === null || proposal === null || proposal.mappings.length === 0) {
    const said = proposal?.message.trim() ?? '';
    return { source: null, problem: said !== '' ? said : 'The general ledger has no date and amount columns for this loan.', otherRows, otherAccounts };
  }
  const source: RetainedGlSource = {
    id: newId(), fileName: ledger.fileName, fingerprint: ledger.fingerprint, rawText: ledger.rawText, periodStart: paper.periodStart, periodEnd: paper.yearEnd,
    basis: '', accountCode: item.accountCode, bytes: [...ledger.bytes], grid: { rows: grid.rows },
    mapping: proposal.mappings[proposal.recommendedIndex ?? 0] as unknown as Record<string, unknown>,
    dispositions: {}, mappingConfirmed: false, interestConfirmed: false, overlapReviewed: false,
  };
  return { source, problem: null, otherRows, otherAccounts };
}

/** "<n> rows belong to another account and will not be applied." */
export const otherRowsText = (count: number): string =>
  count === 1 ? '1 row belongs to another account and will not be applied.' : `${count} rows belong to another account and will not be applied.`;

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "<n> movements read; <m> rows kept as skipped; <k> rows for other accounts." */
export const readingCountsText = (review: ImportReview, otherCount: number): string =>
  `${plural(review.rows.length, 'movement', 'movements')} read; ${plural(review.skippedRows.length, 'row', 'rows')} kept as skipped; ${plural(otherCount, 'row', 'rows')} for other accounts.`;

/** The interest the ledger already carries: the reading's possible-interest rows left out of principal, and the chosen interest account's rows in the period. */
export function ledgerInterestLines(
  paper: BalancePaper, review: ImportReview, dispositions: RetainedGlSource['dispositions'], interestAccount: string | null,
): { entries: GlInterest['entries']; total: string } {
  const entries: GlInterest['entries'] = [];
  for (const row of review.rows) {
    if (row.possibleInterestReasons.length === 0 || dispositionOf(row, dispositions as Record<number, 'include' | 'exclude'>) === 'include') continue;
    const size = row.deltaCents < 0n ? -row.deltaCents : row.deltaCents;
    entries.push({ sourceRow: row.sourceRowIndex, date: row.date, description: row.description ?? '', amount: centsText(size) });
  }
  const ledger = paper.ledger;
  if (ledger && interestAccount !== null && interestAccount.trim() !== '') {
    const column = accountColumn(ledger.grid.rows);
    const indexes = ledger.grid.rows.flatMap((row, index) => (index > 0 && (row[column] ?? '').trim() === interestAccount.trim() ? [index] : []));
    const grid = { sheetName: ledger.grid.sheetName, rows: [ledger.grid.rows[0]!, ...indexes.map((i) => ledger.grid.rows[i]!)] };
    const payable = isPayableKind(paper.kind);
    for (const l of column < 0 ? [] : (ledgerGridLines(grid, payable) ?? [])) {
      if (l.date < paper.periodStart || l.date > paper.yearEnd) continue;
      const cents = l.amount !== null ? l.amount : payable ? l.cents : -l.cents;
      if (cents === 0n) continue;
      entries.push({ sourceRow: indexes[l.row - 1]! + 1, date: l.date, description: l.description, amount: centsText(cents), account: interestAccount.trim() });
    }
  }
  const total = entries.reduce((sum, e) => sum + (exactCents(e.amount) ?? 0n), 0n);
  return { entries, total: centsText(total) };
}

/** The transactions chosen to test from a reading: by a seeded draw (with its seed and count) or by hand. */
export function transactionSample(review: ImportReview, chosen: readonly number[], seed: string | null, drawn: number): TxSample | undefined {
  if (chosen.length === 0) return undefined;
  const rows = review.rows
    .filter((r) => chosen.includes(r.sourceRowIndex))
    .map((r) => ({ sourceRow: r.sourceRowIndex, date: r.date, description: r.description ?? '', reference: r.sourceReference ?? '', amount: centsText(r.deltaCents) }));
  return seed !== null
    ? { method: 'random', seed, size: drawn, population: review.rows.length, rows }
    : { method: 'manual', seed: '', size: rows.length, population: review.rows.length, rows };
}

/** How a retained source is listed on the page. */
export function retainedSourceText(source: RetainedGlSource): string {
  const base = `${source.fileName} \u00b7 ${displayDate(source.periodStart)} to ${displayDate(source.periodEnd)} \u00b7 retained with source fingerprint and review decisions.`;
  const s = source.txSample;
  if (!s) return base;
  const count = s.rows.length === 1 ? '1 transaction' : `${s.rows.length} transactions`;
  return s.method === 'random'
    ? `${base} ${count} chosen for testing (random draw, seed ${s.seed.slice(0, 12)}\u2026).`
    : `${base} ${count} chosen for testing (chosen by hand).`;
}
