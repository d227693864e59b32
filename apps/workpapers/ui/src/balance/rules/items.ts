// One listed item's figures and typed amounts: the book roll-forward, the
// external support after reconciling items, how a typed amount is stored
// under the trial-balance sign, and the bucket of a ledger line.

import { groupDigits } from '@ledvik/ui-shared/decimal';
import { dateText } from '@ledvik/ui-shared/display';
import { interestWords, parseCellDate, parseRandAmount, proposeMappings } from '@ledvik/ui-shared/loan-model';

import { centsText, heldAsTyped, randFigure, storedTypedAmount } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';
import { accountLinesOnly } from './loan';
import { isPayableKind, type BalanceItem, type BalanceKind, type MovementSuggestion, type NilField, type PaperLedger, type SuggestionLine } from './document';

export interface RollForwardFigures {
  movementClosing: string | null;
  bookDifference: string | null;
  externalAdjusted: string | null;
  externalDifference: string | null;
}

const sumCents = (texts: readonly string[]): bigint | null => {
  let total = 0n;
  for (const t of texts) {
    const c = exactCents(t);
    if (c === null) return null;
    total += c;
  }
  return total;
};

const textOf = (c: bigint | null): string | null => (c === null ? null : centsText(c));

/** The four figures of an item; null (unknown) when any amount they need is not an exact cent. */
export function rollForwardFigures(item: BalanceItem): RollForwardFigures {
  const moved = sumCents([item.opening, item.advances, item.repayments, item.interest, item.fees, item.otherMovement]);
  const closing = exactCents(item.closing);
  const external = sumCents([item.externalBalance, ...item.reconcilingItems.map((r) => r.amount)]);
  return {
    movementClosing: textOf(moved),
    bookDifference: textOf(moved === null || closing === null ? null : closing - moved),
    externalAdjusted: textOf(external),
    externalDifference: textOf(external === null || closing === null ? null : closing - external),
  };
}

export type RollForwardField = 'opening' | 'advances' | 'repayments' | 'interest' | 'fees' | 'otherMovement' | 'closing';

const negate = (text: string): string => (text === '' ? '' : text.startsWith('-') ? text.slice(1) : `-${text}`);
const isCredit = (text: string): boolean => (exactCents(text) ?? 0n) < 0n;

/** The text stored when a figure is typed into a roll-forward line that holds `current`. */
export function storedRollForward(kind: BalanceKind, field: RollForwardField, typed: string, current: string): string {
  const text = storedTypedAmount(typed);
  if (heldAsTyped(text) || text === '' || text.startsWith('-')) return text;
  const keepSide = () => (isCredit(current) ? negate(text) : text);
  if (isPayableKind(kind)) return keepSide();
  if (field === 'repayments') return negate(text);
  if (field === 'otherMovement') return keepSide();
  return text;
}

/**
 * What a roll-forward field shows while it is edited, with commas between
 * thousands: the amount owed on a payable kind (the stored figure negated),
 * the size of a repayment or other movement elsewhere, else the figure.
 */
export function shownRollForward(kind: BalanceKind, field: RollForwardField, stored: string): string {
  const cents = exactCents(stored);
  if (cents === null) return stored;
  if (isPayableKind(kind)) return randFigure(-cents);
  if (field === 'repayments' || field === 'otherMovement') return randFigure(cents < 0n ? -cents : cents);
  return randFigure(cents);
}

/** What any other amount field of an item shows, in the same form as the roll-forward: the stored figure with commas between thousands, else the text as stored. */
export function shownItemAmount(stored: string): string {
  const cents = exactCents(stored);
  return cents === null ? stored : randFigure(cents);
}

export type LedgerBucket = 'advances' | 'repayments' | 'interest';

const advanceWords = /\b(?:advances?|advanced|draw-?downs?|drawn)\b/;
const repaymentWords = /\b(?:repayments?|repaid|pay-?downs?)\b/;
const capitalWords = /\b(?:capital|principal)\b/;

/** The bucket or buckets of one ledger line; more than one means the line needs the user's answer. */
export function classifyLedgerLine(description: string, reference: string, date: string, increases: boolean): LedgerBucket[] {
  const words = `${description} ${reference}`.toLowerCase();
  const interest = interestWords(description, reference, date).length > 0;
  const advance = advanceWords.test(words);
  const repayment = repaymentWords.test(words);
  const capital = capitalWords.test(words);
  if (interest && (advance || repayment || capital)) {
    const buckets: LedgerBucket[] = ['interest'];
    if (repayment || (capital && !advance)) buckets.push('repayments');
    if (advance || (capital && !repayment)) buckets.push('advances');
    return buckets;
  }
  if (advance && repayment) return ['advances', 'repayments'];
  if (interest) return ['interest'];
  return [increases ? 'advances' : 'repayments'];
}

/**
 * The item after an edit, with its movement suggestion kept honest: a
 * suggested line whose figure no longer equals the suggestion leaves it,
 * a nil line no longer "0" leaves it, any such change empties the
 * confirmation, and a suggestion with nothing left is removed.
 */
export function keepSuggestionHonest(item: BalanceItem): BalanceItem {
  const s = item.movementSuggestion;
  if (!s) return item;
  const fields: MovementSuggestion['fields'] = {};
  for (const key of ['advances', 'repayments', 'interest'] as const) {
    const f = s.fields[key];
    if (f !== undefined && item[key] === f.amount) fields[key] = f;
  }
  const setToNil = s.setToNil.filter((k) => item[k] === '0');
  const changed = Object.keys(fields).length !== Object.keys(s.fields).length || setToNil.length !== s.setToNil.length;
  if (!changed) return item;
  const { movementSuggestion: _old, ...rest } = item;
  if (Object.keys(fields).length === 0 && s.questions.length === 0 && setToNil.length === 0) return rest;
  return { ...rest, movementSuggestion: { ...s, fields, setToNil, confirmedBy: '', confirmedAt: '' } };
}

/** A rand amount as the balance pages show it: "R1,250.00", "(R1,250.00)"; null is "Unknown". */
export function randAmount(cents: bigint | null): string {
  if (cents === null) return 'Unknown';
  const size = cents < 0n ? -cents : cents;
  const body = `R${groupDigits((size / 100n).toString(), ',')}.${(size % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `(${body})` : body;
}

// ---- The ledger behind an item's movements ------------------------------------------

export interface AccountLedgerLine {
  date: string;
  description: string;
  reference: string;
  cents: bigint;
  increases: boolean;
}

const cellCents = (cell: string | undefined): bigint | null => {
  if (cell === undefined || cell.trim() === '') return null;
  try {
    return parseRandAmount(cell);
  } catch {
    return null;
  }
};

/** One dated line of a ledger grid with its debit and credit as read (null where a cell holds no rand amount). */
export interface GridLedgerLine extends AccountLedgerLine {
  debit: bigint | null;
  credit: bigint | null;
  /** The amount column's figure when the mapping has no debit and credit columns. */
  amount: bigint | null;
  /** The row's index in the grid. */
  row: number;
}

/** The dated lines of a ledger grid read with the engine's mapping for a direction; null when the grid cannot be read as dated amounts. */
export function ledgerGridLines(grid: { sheetName: string; rows: string[][] }, payable: boolean): GridLedgerLine[] | null {
  const proposal = proposeMappings(grid, payable ? 'payable' : 'receivable');
  const only = proposal.mappings.length === 1 ? proposal.mappings[0]! : null;
  const plainDebitCredit = only !== null && only.amountInterpretation === 'debit-credit' && (only.currency === null || only.currency === 'ZAR');
  if (proposal.mappings.length === 0 || (proposal.ambiguous && !plainDebitCredit)) return null;
  const m = proposal.mappings[proposal.recommendedIndex ?? 0]!;
  const cell = (row: string[], column: number | null) => (column === null ? '' : (row[column] ?? ''));
  const lines: GridLedgerLine[] = [];
  grid.rows.forEach((row, index) => {
    if (index <= m.headerRowIndex) return;
    const date = parseCellDate(cell(row, m.dateColumn));
    if (date === null) return;
    let cents: bigint | null;
    let debit: bigint | null = null;
    let credit: bigint | null = null;
    let amount: bigint | null = null;
    if (m.amountInterpretation === 'debit-credit') {
      debit = cellCents(cell(row, m.debitColumn));
      credit = cellCents(cell(row, m.creditColumn));
      cents = debit === null && credit === null ? null : (debit ?? 0n) - (credit ?? 0n);
    } else {
      amount = cellCents(cell(row, m.amountColumn));
      cents = amount === null ? null : m.amountInterpretation === 'positive-is-debit' ? amount : -amount;
    }
    if (cents === null || cents === 0n) return;
    lines.push({ date, description: cell(row, m.descriptionColumn), reference: cell(row, m.referenceColumn), cents, increases: payable ? cents < 0n : cents > 0n, debit, credit, amount, row: index });
  });
  return lines;
}

/** The dated, signed lines of one account in the paper's ledger; null when the ledger cannot be read as dated amounts. */
export function accountLedgerLines(ledger: PaperLedger | null | undefined, code: string, kind: BalanceKind): AccountLedgerLine[] | null {
  if (!ledger) return null;
  const grid = accountLinesOnly(ledger.grid, code);
  return grid === null ? null : ledgerGridLines(grid, isPayableKind(kind));
}

const bucketLabels: Readonly<Record<LedgerBucket, string>> = { advances: 'Advances', repayments: 'Repayments', interest: 'Interest' };
const listWords = (words: string[], last: string): string =>
  words.length <= 2 ? words.join(` ${last} `) : `${words.slice(0, -1).join(', ')}, ${words.at(-1)!}`;

export interface SuggestedMovements {
  patch: Partial<Pick<BalanceItem, 'advances' | 'repayments' | 'interest' | 'fees' | 'otherMovement'>>;
  suggestion: MovementSuggestion;
  notice: string;
}

/** The blank movement lines of an item filled from its account's ledger lines, as a suggestion to confirm; null when there is nothing to suggest. */
export function suggestMovementsFromLedger(item: BalanceItem, ledger: PaperLedger | null | undefined, code: string, kind: BalanceKind): SuggestedMovements | null {
  const lines = accountLedgerLines(ledger, code, kind);
  if (lines === null) return null;
  const totals: Record<LedgerBucket, bigint> = { advances: 0n, repayments: 0n, interest: 0n };
  const kept: Record<LedgerBucket, SuggestionLine[]> = { advances: [], repayments: [], interest: [] };
  const blocked = new Set<LedgerBucket>();
  const questions: string[] = [];
  for (const l of lines) {
    const buckets = classifyLedgerLine(l.description, l.reference, l.date, l.increases);
    if (buckets.length === 1) {
      totals[buckets[0]!] += l.cents;
      kept[buckets[0]!].push({ date: l.date, reference: l.reference, description: l.description, amount: centsText(l.cents) });
      continue;
    }
    buckets.forEach((b) => blocked.add(b));
    const name = l.description.trim() || l.reference.trim() || 'This line';
    const labels = buckets.map((b) => bucketLabels[b]);
    questions.push(
      `${dateText(l.date)} ${name}, ${randAmount(l.cents)}, could be ${listWords(buckets, 'or')}. ${listWords(labels, 'and')} ${labels.length === 1 ? 'was' : 'were'} left blank.`,
    );
  }
  const patch: SuggestedMovements['patch'] = {};
  const fields: MovementSuggestion['fields'] = {};
  const filled: string[] = [];
  const zeroed: string[] = [];
  for (const b of ['advances', 'repayments', 'interest'] as const) {
    if (item[b] !== '' || blocked.has(b)) continue;
    const amount = centsText(totals[b]);
    patch[b] = amount;
    fields[b] = { amount, lines: kept[b] };
    if (totals[b] === 0n) zeroed.push(bucketLabels[b]);
    else filled.push(`${bucketLabels[b]} ${randAmount(b === 'repayments' && totals[b] < 0n ? -totals[b] : totals[b])}`);
  }
  const setToNil: NilField[] = [];
  for (const [f, label] of [['fees', 'Fees'], ['otherMovement', 'Other movement']] as const) {
    if (item[f] !== '') continue;
    patch[f] = '0';
    setToNil.push(f);
    zeroed.push(label);
  }
  if (filled.length === 0 && zeroed.length === 0 && questions.length === 0) return null;
  const parts: string[] = [];
  const any = filled.length > 0 || zeroed.length > 0;
  if (any) parts.push('Blank movement lines were filled from the general ledger.');
  if (filled.length > 0) parts.push(`${filled.join(', ')}.`);
  if (zeroed.length > 0) parts.push(`Set to R0.00 because the general ledger has no movement on that line: ${zeroed.join(', ')}.`);
  if (any) parts.push('Interest wording stays in Interest, not in principal.');
  parts.push(...questions, 'These figures are a suggestion until you confirm them.');
  return { patch, suggestion: { fields, setToNil, questions, confirmedBy: '', confirmedAt: '' }, notice: parts.join(' ') };
}
