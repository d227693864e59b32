// The paper's amounts and the figures worked out from them: amount texts in
// exact cents, how they are typed and shown, the account key, which
// trial-balance lines are significant, how each account compares with what
// the ledger moved, and whether the population reconciles to the lead
// schedule. The screens and the Excel export use these alike. Pure functions
// over the paper; cents are BigInt, never binary floating point (only the
// significance test reads floating point, as auditors' thresholds do).

import { readAmountText, type AmountTextReading } from '@ledvik/ui-shared/decimal/amount';
import { groupDigits, readAmount } from '@ledvik/ui-shared/decimal';
import { moneyText } from '@ledvik/ui-shared/display';

import type { ReconciliationBasis } from './kinds';
import type {
  Paper,
  PaperProcedure,
  PlannerAccountEvidence,
  ReconcilingItem,
  ReconState,
  SampleTransaction,
  TrialBalanceLine,
} from './records';

// ---- Amount texts ---------------------------------------------------------------

const amountTextShape = /^(-?)(\d+)(?:\.(\d*))?$/;
const plainAmountShape = /^-?\d+(?:\.\d{1,2})?$/;

/**
 * The cents of an amount text (optional "-", digits, optionally "." and
 * decimals): the whole units and the first two decimals, further decimals
 * ignored. The empty text is zero; any other text is null.
 */
export function amountCents(text: string): bigint | null {
  if (text === '') return 0n;
  const m = amountTextShape.exec(text);
  if (!m) return null;
  const cents = BigInt(m[2]!) * 100n + BigInt((m[3] ?? '').padEnd(2, '0').slice(0, 2));
  return m[1] === '-' ? -cents : cents;
}

/** Cents as an amount text: the whole units, then "." and two digits only when the cents are not zero ("1234.50", "7", "-0.05"). */
export function centsText(cents: bigint): string {
  const negative = cents < 0n;
  const size = negative ? -cents : cents;
  const whole = (size / 100n).toString();
  const part = size % 100n;
  const body = part === 0n ? whole : `${whole}.${part.toString().padStart(2, '0')}`;
  return negative ? `-${body}` : body;
}

/** The sum of amount texts as an amount text; null when one does not read. */
export function sumAmountTexts(texts: Iterable<string>): string | null {
  let total = 0n;
  for (const text of texts) {
    const cents = amountCents(text);
    if (cents === null) return null;
    total += cents;
  }
  return centsText(total);
}

/** Whether a stored text is blank or a plain amount: optional "-", digits, at most two decimals. */
export function isStoredAmount(text: string): boolean {
  return text === '' || plainAmountShape.test(text);
}

// ---- Showing amounts --------------------------------------------------------------

/** "1 234.50", "(1 234.50)"; zero is "0". */
export function displayCents(cents: bigint): string {
  if (cents === 0n) return '0';
  const size = cents < 0n ? -cents : cents;
  const shown = `${groupDigits((size / 100n).toString(), ' ')}.${(size % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `(${shown})` : shown;
}

/** An amount text as the paper shows it ("1 234.50", "(1 234.50)", "0"); a text that does not read stands as it is. */
export function displayAmount(text: string): string {
  const cents = amountCents(text);
  return cents === null ? text : displayCents(cents);
}

/** A figure that may be absent: its display, or the text given for none. */
export function displayFigure(cents: bigint | null, none = ''): string {
  return cents === null ? none : displayCents(cents);
}

/** The rand figure without its "R": commas between thousands, cents only when not zero ("1,234.50", "-5", "0"). */
export function randFigure(cents: bigint): string {
  const size = cents < 0n ? -cents : cents;
  const part = size % 100n;
  const body = groupDigits((size / 100n).toString(), ',') + (part === 0n ? '' : `.${part.toString().padStart(2, '0')}`);
  return cents < 0n ? `-${body}` : body;
}

/**
 * The rand display of the reconciliation page: "R 1,234.50", "R (1,234.50)",
 * "R 1,234"; a text that is not a plain amount of at most two decimals stands
 * as it is.
 */
export function randDisplay(text: string): string {
  if (!plainAmountShape.test(text)) return text;
  const cents = amountCents(text)!;
  const body = randFigure(cents < 0n ? -cents : cents);
  return cents < 0n ? `R (${body})` : `R ${body}`;
}

/** What a rand field stores as typed: the amount it reads as, else the text as typed. */
export const randTyped = (typed: string): string => storedTypedAmount(typed);

// ---- Typed amounts --------------------------------------------------------------

/**
 * The text a paper stores for an amount typed into a field that keeps what
 * it cannot read: the exact amount the suite's amount reader makes of it
 * ("1 234,56" is "1234.56", "(5 000.00)" is "-5000.00"), the empty text for
 * a blank, and any other text exactly as typed, which no figure is worked
 * from.
 */
export function storedTypedAmount(typed: string): string {
  const reading = readAmount(typed, { groupedThousands: true });
  if (reading.kind === 'blank') return '';
  return reading.kind === 'amount' && plainAmountShape.test(reading.text) ? reading.text : typed;
}

/** Whether a stored text is held as typed because it is not an exact amount. */
export const heldAsTyped = (text: string): boolean => text !== '' && !plainAmountShape.test(text);

/** The note under a field holding text that is not an exact amount. */
export const heldAsTypedNote = 'This is not an exact amount. It is kept as typed, and no figure is worked from it.';


export const signedEntryRefusal =
  'Enter a complete amount with at most two decimal places. Group thousands with commas or spaces.';

export type SignedEntry =
  | { kind: 'blank' }
  | { kind: 'amount'; cents: bigint; text: string }
  | { kind: 'invalid'; message: string };

const groupedDigits = /^(?:\d+|\d{1,3}(?:,\d{3})+|\d{1,3}(?: \d{3})+)(?:\.\d{1,2})?$/;

type Signed = { negative: boolean; rest: string } | null;

/** Steps shared by typed and imported amounts: the sign, by parentheses or one leading "+" or "-". */
function splitSign(text: string): Signed {
  let negative = false;
  let rest = text;
  if (rest.length >= 2 && rest.startsWith('(') && rest.endsWith(')')) {
    negative = true;
    rest = rest.slice(1, -1);
  } else if (rest.startsWith('-') || rest.startsWith('+')) {
    negative = rest.startsWith('-');
    rest = rest.slice(1);
  }
  return /[()+-]/.test(rest) ? null : { negative, rest };
}

/** The cents of digits, optionally grouped in threes by commas or by spaces, with at most two decimals; null otherwise. */
function groupedCents(rest: string, negative: boolean): bigint | null {
  if (!groupedDigits.test(rest)) return null;
  const cents = amountCents(rest.replace(/[, ]/g, ''))!;
  return negative ? -cents : cents;
}

/**
 * A signed amount typed on the paper (sample differences, reconciling items,
 * PPE figures). The text stored is the normal form: whole amounts without
 * decimals, others with two, negatives with a leading minus ("1 234.5" is
 * "1234.50", "(12)" is "-12").
 */
export function readSignedEntry(typed: string): SignedEntry {
  const text = typed.trim().replace(/\u2212/g, '-').replace(/^[Rr] */, '');
  if (typed.trim() === '') return { kind: 'blank' };
  const signed = splitSign(text);
  const cents = signed === null ? null : groupedCents(signed.rest, signed.negative);
  if (cents === null) return { kind: 'invalid', message: signedEntryRefusal };
  return { kind: 'amount', cents, text: centsText(cents) };
}

/**
 * A non-negative amount typed on the paper (materiality, asset costs and
 * carrying amounts): the value is the text without "R", commas and spaces,
 * or the sentence saying why it is refused.
 */
export function readNonNegativeEntry(typed: string): AmountTextReading {
  return readAmountText(typed);
}

export type ImportedAmountCode =
  | 'AMOUNT_MISSING'
  | 'AMOUNT_DASH'
  | 'AMOUNT_UNSUPPORTED'
  | 'AMOUNT_SIGN'
  | 'AMOUNT_FORMAT'
  | 'AMOUNT_UNSAFE_NUMBER';

export type ImportedAmount = { ok: true; cents: bigint; text: string } | { ok: false; code: ImportedAmountCode };

const largestSafeCents = 9007199254740991;
const dashes = new Set(['-', '\u2013', '\u2014']);

/** A number's cents when its text shows at most two decimals, or when it lies within the tolerance of its cents. */
function numberAmountText(value: number): ImportedAmount | string {
  if (!Number.isFinite(value)) return { ok: false, code: 'AMOUNT_UNSUPPORTED' };
  if (Math.abs(value) * 100 > largestSafeCents) return { ok: false, code: 'AMOUNT_UNSAFE_NUMBER' };
  const text = String(value);
  const fraction = /\.(\d+)$/.exec(text)?.[1] ?? '';
  if (!text.includes('e') && fraction.length < 3) return text;
  const cents = Math.sign(value) * Math.round(Math.abs(value) * 100);
  if (!Number.isSafeInteger(cents)) return { ok: false, code: 'AMOUNT_UNSAFE_NUMBER' };
  if (cents === 0 && value !== 0) return { ok: false, code: 'AMOUNT_FORMAT' };
  const tolerance = Math.min(0.0000001, 2 * Number.EPSILON * Math.max(1, Math.abs(value)));
  if (Math.abs(value - cents / 100) > tolerance) return { ok: false, code: 'AMOUNT_FORMAT' };
  return centsText(BigInt(cents));
}

/**
 * An amount read from an imported cell (text, number or empty). With
 * `blankIsZero` a blank cell and a lone dash are zero; otherwise they are
 * refused as missing and as a dash.
 */
export function readImportedAmount(value: string | number | null | undefined, blankIsZero: boolean): ImportedAmount {
  const zero: ImportedAmount = { ok: true, cents: 0n, text: '0' };
  let text: string;
  if (typeof value === 'number') {
    const read = numberAmountText(value);
    if (typeof read !== 'string') return read;
    text = read;
  } else {
    text = (value ?? '').trim();
    if (text === '') return blankIsZero ? zero : { ok: false, code: 'AMOUNT_MISSING' };
    if (dashes.has(text)) return blankIsZero ? zero : { ok: false, code: 'AMOUNT_DASH' };
  }
  const signed = splitSign(text);
  if (signed === null) return { ok: false, code: 'AMOUNT_SIGN' };
  const cents = groupedCents(signed.rest, signed.negative);
  if (cents === null) return { ok: false, code: 'AMOUNT_FORMAT' };
  if ((cents < 0n ? -cents : cents) > BigInt(largestSafeCents)) return { ok: false, code: 'AMOUNT_UNSAFE_NUMBER' };
  return { ok: true, cents, text: centsText(cents) };
}

// ---- Saved sample differences -----------------------------------------------------

export const saveRefusalText = 'Correct the remaining saved amounts before saving. Your changes stay on this page.';

export function isValidDifference(text: string): boolean {
  return isStoredAmount(text);
}

const lineReference = (line: SampleTransaction): string => (line.reference === '' ? line.id : line.reference);

/** The lines whose saved difference is not a plain amount, by reference; an expense group's prefixed with its name. */
export function invalidDifferences(paper: Paper): string[] {
  const own = (p: Paper, prefix: string): string[] =>
    [...p.credits, ...p.debits, ...p.cutoff].filter((l) => !isValidDifference(l.difference)).map((l) => prefix + lineReference(l));
  const out = own(paper, '');
  const walk = (p: Paper): void => {
    for (const group of p.expenseGroups ?? []) {
      out.push(...own(group.paper, `${group.name}: `));
      walk(group.paper);
    }
  };
  walk(paper);
  return out;
}

/** Why the export is refused, or null when every saved difference reads. */
export function differencesExportRefusal(paper: Paper): string | null {
  const invalid = invalidDifferences(paper);
  if (invalid.length === 0) return null;
  return `Correct the saved sample differences before saving or exporting: ${invalid.join(', ')}. No invalid amount has been treated as zero.`;
}

// ---- Account key ------------------------------------------------------------------

/** The key accounts are matched by: the code without "/", "-" and white space, in lower case; else the trimmed code in upper case. */
export function accountKey(code: string): string {
  const key = code.replace(/[/\-\s]/g, '').toLowerCase();
  return key === '' ? code.trim().toUpperCase() : key;
}

/** A run of a code: digits (held without leading zeros) or other text. */
type CodeRun = { digits: true; value: string } | { digits: false; value: string };

function codeRuns(code: string): CodeRun[] {
  return (code.match(/\d+|\D+/g) ?? []).map((run) =>
    /^\d/.test(run) ? { digits: true, value: run.replace(/^0+(?=\d)/, '') } : { digits: false, value: run },
  );
}

/** Digit runs by their value (a longer run without leading zeros is larger), other runs as text. */
function compareRuns(a: string, left: readonly CodeRun[], b: string, right: readonly CodeRun[]): number {
  for (let i = 0; i < Math.min(left.length, right.length); i += 1) {
    const x = left[i]!;
    const y = right[i]!;
    if (x.digits && y.digits && x.value.length !== y.value.length) return x.value.length - y.value.length;
    if (x.value !== y.value) return x.value < y.value ? -1 : 1;
  }
  if (left.length !== right.length) return left.length - right.length;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Account codes in order, runs of digits compared by their value. */
export function compareAccountCodes(a: string, b: string): number {
  return compareRuns(a, codeRuns(a), b, codeRuns(b));
}

/** Items sorted by their account code (as compareAccountCodes orders them), each code split once. */
export function sortByAccountCode<T>(items: readonly T[], codeOf: (item: T) => string): T[] {
  return items
    .map((item) => ({ item, code: codeOf(item), runs: codeRuns(codeOf(item)) }))
    .sort((x, y) => compareRuns(x.code, x.runs, y.code, y.runs))
    .map((x) => x.item);
}

// ---- Significance ---------------------------------------------------------------

/** A threshold as typed or stored: a trailing "%" dropped; blank or not a number counts as 10. */
export function readThreshold(text: string): number {
  const bare = text.trim().replace(/%$/, '').trim();
  const value = bare === '' ? NaN : Number(bare);
  return Number.isFinite(value) ? value : 10;
}

/** The stored text of a threshold the user typed: rounded to a whole number between 1 and 100. */
export function thresholdText(typed: string): string {
  return String(Math.min(100, Math.max(1, Math.round(readThreshold(typed)))));
}

const floatOf = (text: string): number => (text.trim() === '' ? NaN : Number(text));

/** Whether a trial-balance line moved enough to be significant, against the performance materiality. */
export function isSignificant(
  line: Pick<TrialBalanceLine, 'current' | 'prior'>,
  performanceMateriality: string,
  movementPercent: string,
  movementOfPmPercent: string,
): boolean {
  if (line.current.trim() === '' || line.prior.trim() === '') return false;
  const current = floatOf(line.current);
  const prior = floatOf(line.prior);
  const pm = floatOf(performanceMateriality);
  if (Number.isNaN(current) || Number.isNaN(prior) || Number.isNaN(pm)) return false;
  const floor = (Math.abs(pm) * readThreshold(movementOfPmPercent)) / 100;
  if (prior === 0) return current !== 0 && Math.abs(current) > floor;
  const change = Math.abs(current - prior);
  return (change / Math.abs(prior)) * 100 > readThreshold(movementPercent) && change > floor;
}

/** The paper with every line's `significant` worked out again. */
export function withSignificance(paper: Paper, performanceMateriality: string): Paper {
  return {
    ...paper,
    trialBalance: paper.trialBalance.map((line) => ({
      ...line,
      significant: isSignificant(line, performanceMateriality, paper.movementPercent, paper.movementOfPmPercent),
    })),
  };
}

/** The paper with the two thresholds as the user typed them (stored rounded and limited) and every line recomputed. */
export function withThresholds(paper: Paper, movementPercent: string, movementOfPmPercent: string, performanceMateriality: string): Paper {
  return withSignificance(
    { ...paper, movementPercent: thresholdText(movementPercent), movementOfPmPercent: thresholdText(movementOfPmPercent) },
    performanceMateriality,
  );
}

// ---- Account comparison -----------------------------------------------------------

export type ComparisonOutcome =
  | 'agrees'
  | 'differs'
  | 'missingEvidence'
  | 'openingNotStated'
  | 'noPostingsNoMovement'
  | 'differentBasis'
  | 'movementNotClosing';

export const noPostingsOutcome = 'No postings — no movement';
export const openingReadAsNilNote = 'Opening blank on the trial balance — read as nil';

export function outcomeLabel(outcome: string): string {
  switch (outcome) {
    case 'agrees':
      return 'Agrees';
    case 'noPostingsNoMovement':
      return noPostingsOutcome;
    case 'openingNotStated':
      return 'Opening balance not stated';
    case 'missingEvidence':
      return 'Missing evidence';
    case 'differentBasis':
      return 'Closing balance — movement basis required';
    case 'movementNotClosing':
      return 'Period movement — closing balance required';
    default:
      return 'Differs';
  }
}

export interface ComparisonRow {
  key: string;
  accountCode: string;
  accountName: string;
  trialBalance: bigint | null;
  ledgerMoved: bigint | null;
  /** Opening-plus-movement basis only (undefined on the movement basis). */
  opening?: bigint | null;
  expectedClosing?: bigint | null;
  openingBlankReadAsNil: boolean;
  difference: bigint | null;
  outcome: ComparisonOutcome;
}

/** A figure of the paper: null for a blank or a text that does not read (never zero). */
const figure = (text: string | null | undefined): bigint | null =>
  text === null || text === undefined || text.trim() === '' ? null : amountCents(text.trim());

const addFigures = (a: bigint | null, b: bigint | null): bigint | null => (a === null || b === null ? null : a + b);

/**
 * What the ledger moved per account key; null when the paper has no ledger
 * figures. A key whose lines do not all read has a null figure.
 */
export function ledgerMovement(paper: Pick<Paper, 'ledgerSource' | 'ledgerMoved'>): Map<string, bigint | null> | null {
  if (paper.ledgerSource === 'pending' || paper.ledgerSource === 'unavailable') return null;
  if (paper.ledgerSource !== 'cleaned-gl' && paper.ledgerMoved.length === 0) return null;
  const out = new Map<string, bigint | null>();
  for (const line of paper.ledgerMoved) {
    const key = accountKey(line.accountCode);
    const value = figure(line.ledgerMoved);
    out.set(key, out.has(key) ? addFigures(out.get(key)!, value) : value);
  }
  return out;
}

interface Gathered {
  key: string;
  code: string;
  name: string;
  trialBalance: bigint | null;
  prior: bigint | null;
}

/** A running sum of figures: blanks add nothing, a text that does not read makes it unknown, all blank is none. */
class FigureSum {
  private total = 0n;
  private any = false;
  private unreadable = false;
  add(text: string): void {
    if (text.trim() === '') return;
    const value = amountCents(text.trim());
    if (value === null) this.unreadable = true;
    else this.total += value;
    this.any = true;
  }
  get value(): bigint | null {
    return this.unreadable || !this.any ? null : this.total;
  }
}

function gatherAccounts(paper: Pick<Paper, 'trialBalance' | 'accountEvidence'>): Gathered[] {
  const byKey = new Map<string, { key: string; code: string; name: string; current: FigureSum; prior: FigureSum }>();
  for (const line of paper.trialBalance) {
    const key = accountKey(line.accountCode);
    let held = byKey.get(key);
    if (!held) {
      held = { key, code: line.accountCode.trim(), name: line.accountName, current: new FigureSum(), prior: new FigureSum() };
      byKey.set(key, held);
    } else if (held.name === '') {
      held.name = line.accountName;
    }
    held.current.add(line.current);
    held.prior.add(line.prior);
  }
  const out: Gathered[] = [...byKey.values()].map((a) => ({ key: a.key, code: a.code, name: a.name, trialBalance: a.current.value, prior: a.prior.value }));
  const seen = new Set(byKey.keys());
  for (const evidence of paper.accountEvidence ?? []) {
    const key = accountKey(evidence.accountCode);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({
      key,
      code: evidence.accountCode.trim(),
      name: evidence.accountName ?? '',
      trialBalance: figure(evidence.trialBalance),
      prior: figure(evidence.priorBalance),
    });
  }
  return out;
}

export interface ComparisonInput {
  paper: Pick<
    Paper,
    | 'trialBalance'
    | 'accountEvidence'
    | 'ledgerSource'
    | 'ledgerMoved'
    | 'reconSource'
    | 'manualTrialBalanceEvidence'
    | 'trialBalanceProvenance'
  >;
  basis: ReconciliationBasis;
}

/** The role of the trial-balance column read by hand, or null when the trial balance was not read by hand. */
function handReadRole(paper: ComparisonInput['paper']): string | null {
  if (paper.reconSource !== 'manual') return null;
  return paper.manualTrialBalanceEvidence?.selection.currentRole ?? null;
}

/** Keys of the accounts whose frozen comparison read a blank opening as nil, with the trial-balance figure it was read against. */
function frozenNilOpenings(paper: ComparisonInput['paper']): Map<string, bigint[]> {
  const out = new Map<string, bigint[]>();
  for (const reading of paper.trialBalanceProvenance?.readings ?? []) {
    if (reading.readingReference.basis !== 'opening_plus_movement') continue;
    for (const frozen of reading.comparisons ?? []) {
      if (frozen.openingBlankReadAsNil !== true || figure(frozen.opening) !== 0n) continue;
      const current = figure(frozen.current);
      if (current === null) continue;
      const key = accountKey(frozen.accountCode);
      out.set(key, [...(out.get(key) ?? []), current]);
    }
  }
  return out;
}

/** The paper's accounts compared with what the ledger moved, sorted by account code. */
export function comparisonRows({ paper, basis }: ComparisonInput): ComparisonRow[] {
  const accounts = sortByAccountCode(gatherAccounts(paper), (a) => a.code);
  const ledger = ledgerMovement(paper);
  const evidenceByKey = new Map<string, PlannerAccountEvidence>();
  for (const evidence of paper.accountEvidence ?? []) {
    const key = accountKey(evidence.accountCode);
    if (!evidenceByKey.has(key)) evidenceByKey.set(key, evidence);
  }
  const role = handReadRole(paper);
  const nilOpenings =
    basis === 'opening_plus_movement' && paper.reconSource === 'planner' && (paper.accountEvidence ?? []).length === 0
      ? frozenNilOpenings(paper)
      : new Map<string, bigint[]>();
  return accounts.map((account): ComparisonRow => {
    const evidence = evidenceByKey.get(account.key);
    const ledgerMoved = ledger === null ? null : (ledger.get(account.key) ?? null);
    const trialBalance = account.trialBalance;
    const base = { key: account.key, accountCode: account.code, accountName: account.name, trialBalance, ledgerMoved };
    const noPostings = evidence?.outcome === noPostingsOutcome;
    if (basis === 'movement') {
      if (role === 'closing') return { ...base, openingBlankReadAsNil: false, difference: null, outcome: 'differentBasis' };
      if (trialBalance === null || ledgerMoved === null) {
        return { ...base, openingBlankReadAsNil: false, difference: null, outcome: 'missingEvidence' };
      }
      const difference = trialBalance - ledgerMoved;
      const outcome = difference !== 0n ? 'differs' : noPostings ? 'noPostingsNoMovement' : 'agrees';
      return { ...base, openingBlankReadAsNil: false, difference, outcome };
    }
    const opening = evidence && evidence.priorBalance !== null ? figure(evidence.priorBalance) : account.prior;
    const frozen = nilOpenings.get(account.key);
    const openingBlankReadAsNil =
      evidence?.openingBlankReadAsNil === true ||
      (frozen !== undefined && opening === 0n && trialBalance !== null && frozen.includes(trialBalance));
    const row = { ...base, opening, openingBlankReadAsNil };
    if (role === 'movement') return { ...row, expectedClosing: null, difference: null, outcome: 'movementNotClosing' };
    if (trialBalance === null || ledgerMoved === null) return { ...row, expectedClosing: null, difference: null, outcome: 'missingEvidence' };
    if (opening === null) return { ...row, expectedClosing: null, difference: null, outcome: 'openingNotStated' };
    const expectedClosing = opening + ledgerMoved;
    const difference = trialBalance - expectedClosing;
    const outcome = difference !== 0n ? 'differs' : noPostings ? 'noPostingsNoMovement' : 'agrees';
    return { ...row, expectedClosing, difference, outcome };
  });
}

/** Material rows: a trial-balance figure at least the performance materiality in absolute value. */
export function isMaterialRow(row: ComparisonRow, performanceMaterialityCents: bigint): boolean {
  if (row.trialBalance === null) return false;
  const size = row.trialBalance < 0n ? -row.trialBalance : row.trialBalance;
  const pm = performanceMaterialityCents < 0n ? -performanceMaterialityCents : performanceMaterialityCents;
  return size >= pm;
}

export interface ComparisonTotals {
  trialBalance: bigint | null;
  ledgerMoved: bigint | null;
  opening?: bigint | null;
  expectedClosing?: bigint | null;
  difference: bigint | null;
}

const sumAll = (values: readonly (bigint | null | undefined)[]): bigint | null => {
  let total = 0n;
  for (const v of values) {
    if (v === null || v === undefined) return null;
    total += v;
  }
  return total;
};

export function comparisonTotals(rows: readonly ComparisonRow[], basis: ReconciliationBasis): ComparisonTotals {
  const trialBalance = sumAll(rows.map((r) => r.trialBalance));
  const ledgerMoved = sumAll(rows.map((r) => r.ledgerMoved));
  const anyMissing = rows.some((r) => r.difference === null);
  if (basis === 'opening_plus_movement') {
    return {
      trialBalance,
      ledgerMoved,
      opening: sumAll(rows.map((r) => r.opening)),
      expectedClosing: sumAll(rows.map((r) => r.expectedClosing)),
      difference: anyMissing ? null : sumAll(rows.map((r) => r.difference)),
    };
  }
  const difference = anyMissing || trialBalance === null || ledgerMoved === null ? null : trialBalance - ledgerMoved;
  return { trialBalance, ledgerMoved, difference };
}

// ---- Reconciliation ---------------------------------------------------------------

export interface PopulationAmounts {
  materialDebits: bigint | null;
  materialCredits: bigint | null;
  nonMaterialDebits: bigint | null;
  nonMaterialCredits: bigint | null;
}

export interface ReconciliationFigures extends PopulationAmounts {
  /** Whether the amounts are the planner evidence's totals rather than the saved ones. */
  fromEvidence: boolean;
  leadSheetTotal: bigint | null;
  items: bigint | null;
  opening: bigint | null;
  difference: bigint | null;
  agrees: boolean;
}

const reconFigure = (text: string): bigint | null => amountCents(text.trim());

/** The four population amounts of the evidence: debits summed, credits summed and negated; null where a figure does not read. */
export function evidenceTotals(evidence: readonly PlannerAccountEvidence[]): PopulationAmounts {
  const sum = (pick: (e: PlannerAccountEvidence) => string) => sumAll(evidence.map((e) => reconFigure(pick(e))));
  const negate = (v: bigint | null) => (v === null ? null : -v);
  return {
    materialDebits: sum((e) => e.materialDebits),
    materialCredits: negate(sum((e) => e.materialCredits)),
    nonMaterialDebits: sum((e) => e.nonMaterialDebits),
    nonMaterialCredits: negate(sum((e) => e.nonMaterialCredits)),
  };
}

function savedAmounts(recon: ReconState): PopulationAmounts {
  return {
    materialDebits: reconFigure(recon.materialDebits),
    materialCredits: reconFigure(recon.materialCredits),
    nonMaterialDebits: reconFigure(recon.nonMaterialDebits),
    nonMaterialCredits: reconFigure(recon.nonMaterialCredits),
  };
}

const fourOf = (a: PopulationAmounts) => [a.materialDebits, a.materialCredits, a.nonMaterialDebits, a.nonMaterialCredits];

function usesEvidenceTotals(paper: Pick<Paper, 'accountEvidence' | 'ledgerSource' | 'recon'>): boolean {
  return (paper.accountEvidence ?? []).length > 0 && paper.ledgerSource === '' && fourOf(savedAmounts(paper.recon)).every((v) => v === 0n);
}

/** The lead-schedule total: the saved one, or the trial balance's current figures when that is zero. */
function leadSheetTotal(paper: Pick<Paper, 'recon' | 'trialBalance'>): bigint | null {
  const saved = reconFigure(paper.recon.leadSheetTotal);
  if (saved !== 0n) return saved;
  return sumAll(paper.trialBalance.map((l) => amountCents(l.current.trim())));
}

/** The reconciliation as the page and the export show it; the saved `difference` and `agrees` are not used. */
export function reconciliationFigures(
  paper: Pick<Paper, 'accountEvidence' | 'ledgerSource' | 'recon' | 'trialBalance'>,
  rows: readonly ComparisonRow[],
  basis: ReconciliationBasis,
): ReconciliationFigures {
  const fromEvidence = usesEvidenceTotals(paper);
  const amounts = fromEvidence ? evidenceTotals(paper.accountEvidence ?? []) : savedAmounts(paper.recon);
  const lead = leadSheetTotal(paper);
  const items = sumAll(paper.recon.items.map((i) => reconFigure(i.amount)));
  const opening = basis === 'opening_plus_movement' ? sumAll(rows.map((r) => r.opening)) : 0n;
  const parts = [...fourOf(amounts), items, opening];
  const difference = parts.some((p) => p === null) || lead === null ? null : (parts as bigint[]).reduce((a, b) => a + b, 0n) - lead;
  const agrees =
    difference === 0n &&
    rows.length > 0 &&
    rows.every((r) => r.outcome === 'agrees' || r.outcome === 'noPostingsNoMovement') &&
    ((paper.accountEvidence ?? []).length > 0 || fourOf(amounts).some((v) => v !== 0n));
  return {
    ...amounts,
    fromEvidence,
    leadSheetTotal: lead,
    items,
    opening: basis === 'opening_plus_movement' ? opening : null,
    difference,
    agrees,
  };
}

/**
 * The saved reconciliation with the evidence totals and the lead-schedule
 * total written in, when the page finds the four saved amounts zero and the
 * evidence totals not; null when there is nothing to store.
 */
export function reconWithEvidenceTotals(paper: Pick<Paper, 'accountEvidence' | 'ledgerSource' | 'recon' | 'trialBalance'>): ReconState | null {
  if (!usesEvidenceTotals(paper)) return null;
  const totals = evidenceTotals(paper.accountEvidence ?? []);
  const four = fourOf(totals);
  if (four.some((v) => v === null) || four.every((v) => v === 0n)) return null;
  const lead = leadSheetTotal(paper);
  return {
    ...paper.recon,
    materialDebits: centsText(totals.materialDebits!),
    materialCredits: centsText(totals.materialCredits!),
    nonMaterialDebits: centsText(totals.nonMaterialDebits!),
    nonMaterialCredits: centsText(totals.nonMaterialCredits!),
    leadSheetTotal: lead === null ? paper.recon.leadSheetTotal : centsText(lead),
  };
}

/**
 * A new reconciling item: "r" and one more than the items before it (raised
 * until no item has that id, so that a removed row never leaves two alike),
 * no description, amount "0".
 */
export function newReconcilingItem(items: readonly ReconcilingItem[]): ReconcilingItem {
  const taken = new Set(items.map((i) => i.id));
  let n = items.length + 1;
  while (taken.has(`r${n}`)) n += 1;
  return { id: `r${n}`, description: '', amount: '0' };
}

// ---- The "agree-tb" box -----------------------------------------------------------

export const agreeTbId = 'agree-tb';

/** Whether the user cleared the box since the reconciliation last began to agree, and whether it agreed then. */
export interface AgreeTbMemory {
  agreed: boolean;
  cleared: boolean;
}

export const freshAgreeTbMemory: AgreeTbMemory = { agreed: false, cleared: false };

/** The memory after the reconciliation is worked out again: a new agreement forgets an earlier clearing. */
export function rememberAgreement(memory: AgreeTbMemory, agrees: boolean): AgreeTbMemory {
  if (agrees && !memory.agreed) return { agreed: true, cleared: false };
  if (!agrees && memory.agreed) return { agreed: false, cleared: memory.cleared };
  return memory;
}

/** The procedure and memory after the user clicks the box: `ticked` as clicked; a clearing is remembered. */
export function clickAgreeTb(procedure: PaperProcedure, memory: AgreeTbMemory, checked: boolean): { procedure: PaperProcedure; memory: AgreeTbMemory } {
  return { procedure: { ...procedure, ticked: checked }, memory: checked ? memory : { ...memory, cleared: true } };
}

/** Whether the box shows as done: ticked, or, on the paper itself, agreeing and not cleared since. */
export function agreeTbShownDone(procedure: PaperProcedure, memory: AgreeTbMemory, agrees: boolean, onGroupPaper: boolean): boolean {
  return procedure.ticked || (!onGroupPaper && agrees && memory.agreed && !memory.cleared);
}

// ---- Analytical review --------------------------------------------------------------

export interface AnalyticalLine {
  line: TrialBalanceLine;
  index: number;
  current: string;
  prior: string;
  /** "query" for a significant line (a query tick and a comment), else its note. */
  state: 'query' | 'Not significant' | 'Prior balance unavailable';
}

export interface AnalyticalReview {
  lines: AnalyticalLine[];
  currentTotal: string;
  priorTotal: string;
}

/** The trial-balance lines the search finds, shown with their totals. */
export function analyticalReview(paper: Pick<Paper, 'trialBalance'>, search: string): AnalyticalReview {
  const wanted = search.trim().toLowerCase();
  const lines: AnalyticalLine[] = [];
  paper.trialBalance.forEach((line, index) => {
    if (wanted !== '' && !`${line.accountCode} ${line.accountName}`.toLowerCase().includes(wanted)) return;
    const blankPrior = line.prior.trim() === '';
    lines.push({
      line,
      index,
      current: displayAmount(line.current),
      prior: blankPrior ? '·' : displayAmount(line.prior),
      state: line.significant ? 'query' : blankPrior ? 'Prior balance unavailable' : 'Not significant',
    });
  });
  const current = sumAll(lines.map((l) => amountCents(l.line.current.trim())));
  const anyBlankPrior = lines.some((l) => l.line.prior.trim() === '');
  const prior = anyBlankPrior ? null : sumAll(lines.map((l) => amountCents(l.line.prior.trim())));
  return {
    lines,
    currentTotal: current === null ? 'Check amounts' : displayCents(current),
    priorTotal: anyBlankPrior ? 'Incomplete' : prior === null ? 'Check amounts' : displayCents(prior),
  };
}

/** The page's procedures of the reconciliation: the applicable ones placed on it. */
export function reconProcedures(paper: Pick<Paper, 'procedures'>): PaperProcedure[] {
  return paper.procedures.filter((p) => p.applicable && p.destination === 'recon');
}

/**
 * A materiality figure as every paper's facts show it, in the suite's money
 * form ("R 250,000.00", "-R 5,000.00"); blank is "not entered yet", and a
 * text that does not read as an amount is "cannot be read".
 */
export function materialityText(text: string | null | undefined): string {
  if (text === null || text === undefined || text.trim() === '') return 'not entered yet';
  const cents = amountCents(text.trim());
  if (cents === null) return 'cannot be read';
  const size = cents < 0n ? -cents : cents;
  return moneyText(`${cents < 0n ? '-' : ''}${size / 100n}.${(size % 100n).toString().padStart(2, '0')}`);
}
