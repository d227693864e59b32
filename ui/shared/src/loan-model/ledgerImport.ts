// The ledger import of one loan account's movements: headings, proposed
// column mappings, rows read exactly, the checked review, and a batch applied
// or reversed as a whole.

import { addDays, isIsoDate, makeDate } from './calendar';
import { formatCents, parseRandAmount } from './money';
import { effectiveVerifiedBalance, isReversingEntry, makeReversal, markReversed, movementDelta, walkCapital } from './balances';
import { storedLoan } from './codec';
import { userEvent, type CapitalMovement, type Direction, type EventContext, type Loan, type LoanAuditEvent } from './types';

export class AmountMarkerConflictError extends Error {
  constructor() {
    super('The amount is marked DR or CR against the opposite column. Ledvik has not guessed which side is right.');
    this.name = 'AmountMarkerConflictError';
  }
}

export interface LedgerGrid {
  sheetName: string;
  rows: string[][];
}

export type AmountInterpretation = 'debit-credit' | 'positive-is-debit' | 'positive-is-credit';

export interface ImportMapping {
  headerRowIndex: number;
  dateColumn: number;
  descriptionColumn: number | null;
  referenceColumn: number | null;
  debitColumn: number | null;
  creditColumn: number | null;
  amountColumn: number | null;
  runningBalanceColumn: number | null;
  currency: string | null;
  amountInterpretation: AmountInterpretation;
  label: string;
  confidence: 'high' | 'medium' | 'low';
  reconciliationRatio: string | null;
}

export interface MappingProposal {
  mappings: ImportMapping[];
  recommendedIndex: 0 | null;
  ambiguous: boolean;
  message: string;
}

export interface ImportRow {
  sourceRowIndex: number;
  date: string;
  description: string | null;
  sourceReference: string | null;
  debitCents: bigint | null;
  creditCents: bigint | null;
  deltaCents: bigint;
  runningBalanceCents: bigint | null;
  transactionFingerprint: string;
  possibleInterestReasons: string[];
}

export interface SkippedRow {
  sourceRowIndex: number;
  reason: string;
}

export interface ImportWarning {
  code: string;
  severity: 'block' | 'review' | 'info';
  matchingBatchId: string | null;
  message: string;
}

export interface EarlierImport {
  batchId: string;
  fileName: string;
  sourceFingerprint: string;
  period: { start: string; end: string };
  transactionFingerprints: string[];
  reversed: boolean;
}

export interface ImportReview {
  loanSnapshot: string;
  expectedOpeningBalanceCents: bigint;
  fileName: string;
  sourceFingerprint: string;
  sheetName: string;
  period: { start: string; end: string };
  mapping: ImportMapping;
  rows: ImportRow[];
  skippedRows: SkippedRow[];
  openingBalanceCents: bigint | null;
  totalDebitsCents: bigint;
  totalCreditsCents: bigint;
  totalIncreasesCents: bigint;
  totalReductionsCents: bigint;
  calculatedClosingBalanceCents: bigint;
  runningBalanceAgrees: boolean | null;
  warnings: ImportWarning[];
  duplicateOf: EarlierImport | null;
  canApply: boolean;
}

export type RowDispositions = ReadonlyMap<number, 'include' | 'exclude'> | Readonly<Record<number, 'include' | 'exclude'>>;

// ---- headings -------------------------------------------------------------------

export function normaliseHeading(text: string): string {
  return text.trim().toLowerCase().replace(/[_\r\n]+/g, ' ').replace(/\s+/g, ' ');
}

const words = (text: string, list: readonly string[]) => list.some((w) => new RegExp(`(^|[^a-z0-9])${w.replace(/ /g, '\\s')}($|[^a-z0-9])`).test(text));
const isDateHeading = (h: string) => ['date', 'transaction date', 'trans date', 'posting date', 'document date', 'datum'].includes(h);
const isDescriptionHeading = (h: string) => ['description', 'details', 'narrative', 'transaction description', 'beskrywing'].includes(h);
const isReferenceHeading = (h: string) =>
  ['reference', 'ref', 'document no', 'document number', 'transaction no', 'transaction number', 'verwysing'].includes(h);
const isDebitHeading = (h: string) => words(h, ['debit', 'dr', 'debiet']);
const isCreditHeading = (h: string) => words(h, ['credit', 'cr', 'krediet']);
const isBalanceHeading = (h: string) => words(h, ['balance', 'saldo', 'running balance']);
const isAmountHeading = (h: string) => words(h, ['amount', 'movement', 'value', 'bedrag']) && !isBalanceHeading(h);

function headingCurrency(h: string): string | null {
  const m = /(^|[^a-z])(zar|rands?|usd|eur|gbp|aud|cad|bwp|nad)($|[^a-z])/.exec(h.toLowerCase());
  if (!m) return null;
  const code = m[2]!.toUpperCase();
  return code === 'RAND' || code === 'RANDS' ? 'ZAR' : code;
}

function findHeaderRow(grid: LedgerGrid): number | null {
  let best: number | null = null;
  let bestScore = -1;
  grid.rows.slice(0, 40).forEach((row, index) => {
    const headings = row.map(normaliseHeading);
    if (!headings.some(isDateHeading)) return;
    const monetary = headings.filter((h) => isDebitHeading(h) || isCreditHeading(h) || isAmountHeading(h) || isBalanceHeading(h)).length;
    if (monetary === 0) return;
    const score = 10 + 3 * monetary + row.filter((c) => c.trim() !== '').length;
    if (score > bestScore) {
      bestScore = score;
      best = index;
    }
  });
  return best;
}

// ---- dates and amounts ---------------------------------------------------------

const monthAbbreviations = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

function safeDate(year: number, month: number, day: number): string | null {
  try {
    return makeDate(year, month, day);
  } catch {
    return null;
  }
}

export function serialDate(serial: number): string | null {
  if (!Number.isInteger(serial) || serial < 32874 || serial > 73050) return null;
  return addDays('1970-01-01', serial - 25569);
}

/** A ledger date cell as a date; slash dates are day first. Null when it is not one. */
export function parseCellDate(input: string): string | null {
  const text = input.trim();
  if (text === '') return null;
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return isIsoDate(text) ? text : null;
  let m = /^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$/.exec(text);
  if (m) return safeDate(Number(m[1]), Number(m[2]), Number(m[3]));
  m = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})$/.exec(text);
  if (m) return safeDate(m[3]!.length === 2 ? 2000 + Number(m[3]) : Number(m[3]), Number(m[2]), Number(m[1]));
  m = /^(\d{1,2})[ -]([A-Za-z]+)[ -](\d{4})$/.exec(text);
  if (m) {
    const month = monthAbbreviations.indexOf(m[2]!.slice(0, 3).toLowerCase());
    return month < 0 || m[2]!.length < 3 ? null : safeDate(Number(m[3]), month + 1, Number(m[1]));
  }
  if (/^\d{1,5}$/.test(text)) return serialDate(Number(text));
  return null;
}

function dayFirstAmbiguity(text: string): { first: number; second: number } | null {
  const m = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})$/.exec(text.trim());
  return m ? { first: Number(m[1]), second: Number(m[2]) } : null;
}

type Marker = 'CR' | 'DR' | null;

function readAmountCell(text: string): { cents: bigint; marker: Marker } | null {
  let t = text.trim();
  if (t === '' || t === '-' || t === '\u2013') return null;
  let marker: Marker = null;
  const m = /\s+\(?(cr|dr)\)?\.?$/i.exec(t);
  if (m) {
    marker = m[1]!.toUpperCase() as Marker;
    t = t.slice(0, m.index);
  }
  return { cents: parseRandAmount(t.trim()), marker };
}

const interestPattern = /(^|[^a-z])(interest|rente|finance charges?|finansieringskoste)($|[^a-z])/;
const chargeSignal = /(^|[^a-z])(accrual|accrued|charge|charges|charged|monthly|month end|year end)($|[^a-z])/;

export function interestWords(description: string | null, reference: string | null, date: string): string[] {
  const text = `${description ?? ''} ${reference ?? ''}`.toLowerCase();
  if (!interestPattern.test(text)) return [];
  const lateInMonth = Number(date.slice(8, 10)) >= 28;
  return [
    chargeSignal.test(text) || lateInMonth
      ? 'Interest wording with a period-end or charge signal. Ledvik works out interest itself, so this row is excluded unless you include it.'
      : 'Interest wording. Ledvik works out interest itself, so this row is excluded unless you include it.',
  ];
}

const fnvOffset = 14695981039346656037n;
const fnvPrime = 1099511628211n;
const mask64 = (1n << 64n) - 1n;

/** 64-bit FNV-1a over a sequence of units (bytes, or UTF-16 code units), as 16 hex digits. */
export function fnv1a64Units(units: Iterable<number>): string {
  let hash = fnvOffset;
  for (const unit of units) {
    hash ^= BigInt(unit);
    hash = (hash * fnvPrime) & mask64;
  }
  return hash.toString(16).padStart(16, '0');
}

/** 64-bit FNV-1a over the text's UTF-16 code units, as 16 hex digits. */
export function fnv1a64(text: string): string {
  const units: number[] = [];
  for (let i = 0; i < text.length; i++) units.push(text.charCodeAt(i));
  return fnv1a64Units(units);
}

export function transactionFingerprint(date: string, reference: string | null, description: string | null, debit: bigint | null, credit: bigint | null): string {
  return fnv1a64([
    date, (reference ?? '').trim().toLowerCase(), (description ?? '').trim().toLowerCase(),
    debit === null ? '' : debit.toString(), credit === null ? '' : credit.toString(),
  ].join('\u001f'));
}

const summaryWords = ['total', 'totals', 'opening balance', 'balance brought forward', 'b/f', 'bf', 'saldo'];
const unreadableMoney = 'The monetary cells could not be read exactly as rand and cents.';

type RowOutcome = { kind: 'row'; row: ImportRow } | { kind: 'skipped'; reason: string } | { kind: 'blank' };

function readRow(cells: readonly string[], sourceRowIndex: number, mapping: ImportMapping, direction: Direction): RowOutcome {
  if (cells.every((c) => c.trim() === '')) return { kind: 'blank' };
  const cell = (column: number | null) => (column === null ? '' : (cells[column] ?? ''));
  const date = parseCellDate(cell(mapping.dateColumn));
  if (date === null) return { kind: 'skipped', reason: 'No valid transaction date.' };
  const description = cell(mapping.descriptionColumn).trim() || null;
  if (description !== null && summaryWords.includes(description.toLowerCase())) return { kind: 'skipped', reason: 'Summary or opening-balance row.' };
  let debit: bigint | null = null;
  let credit: bigint | null = null;
  let delta: bigint;
  let balance: bigint | null = null;
  try {
    if (mapping.amountInterpretation === 'debit-credit') {
      const d = readAmountCell(cell(mapping.debitColumn));
      const c = readAmountCell(cell(mapping.creditColumn));
      if (d?.marker === 'CR' || c?.marker === 'DR') throw new AmountMarkerConflictError();
      debit = d?.cents ?? null;
      credit = c?.cents ?? null;
    } else {
      const a = readAmountCell(cell(mapping.amountColumn));
      if (a !== null) {
        const magnitude = a.cents < 0n ? -a.cents : a.cents;
        const positiveIsDebit = mapping.amountInterpretation === 'positive-is-debit';
        const asDebit = a.marker === 'DR' ? true : a.marker === 'CR' ? false : (a.cents >= 0n) === positiveIsDebit;
        if (asDebit) debit = magnitude;
        else credit = magnitude;
      }
    }
    delta = movementDelta(direction, debit, credit);
    const b = readAmountCell(cell(mapping.runningBalanceColumn));
    if (b !== null) {
      const magnitude = b.cents < 0n ? -b.cents : b.cents;
      balance = b.marker === 'CR' ? -magnitude : b.marker === 'DR' ? magnitude : b.cents;
    }
  } catch (error) {
    return { kind: 'skipped', reason: error instanceof AmountMarkerConflictError ? error.message : unreadableMoney };
  }
  const sourceReference = cell(mapping.referenceColumn).trim() || null;
  return {
    kind: 'row',
    row: {
      sourceRowIndex, date, description, sourceReference, debitCents: debit, creditCents: credit, deltaCents: delta,
      runningBalanceCents: balance,
      transactionFingerprint: transactionFingerprint(date, sourceReference, description, debit, credit),
      possibleInterestReasons: interestWords(description, sourceReference, date),
    },
  };
}

function readRows(grid: LedgerGrid, mapping: ImportMapping, direction: Direction) {
  const rows: ImportRow[] = [];
  const skipped: SkippedRow[] = [];
  for (let i = mapping.headerRowIndex + 1; i < grid.rows.length; i++) {
    const outcome = readRow(grid.rows[i]!, i + 1, mapping, direction);
    if (outcome.kind === 'row') rows.push(outcome.row);
    else if (outcome.kind === 'skipped') skipped.push({ sourceRowIndex: i + 1, reason: outcome.reason });
  }
  return { rows, skipped };
}

interface BalanceCheck {
  comparisons: number;
  agreements: number;
  sign: 1n | -1n;
  reversed: boolean;
}

function checkRunningBalance(rows: readonly ImportRow[]): BalanceCheck {
  const withBalance = rows.filter((r) => r.runningBalanceCents !== null);
  const comparisons = Math.max(0, withBalance.length - 1);
  let best: BalanceCheck = { comparisons, agreements: -1, sign: 1n, reversed: false };
  for (const [reversed, sign] of [[false, 1n], [false, -1n], [true, 1n], [true, -1n]] as const) {
    let agreements = 0;
    for (let i = 1; i < withBalance.length; i++) {
      const a = withBalance[i - 1]!;
      const b = withBalance[i]!;
      const step = sign * (b.runningBalanceCents! - a.runningBalanceCents!);
      if (reversed ? step === -a.deltaCents : step === b.deltaCents) agreements++;
    }
    if (agreements > best.agreements) best = { comparisons, agreements, sign, reversed };
  }
  return { ...best, agreements: Math.max(0, best.agreements) };
}

// ---- proposals ---------------------------------------------------------------------

const noHeaderMessage = 'Ledvik could not identify a header row with both dates and amounts. Choose a tidier worksheet or export.';

export function proposeMappings(grid: LedgerGrid, direction: Direction): MappingProposal {
  const header = findHeaderRow(grid);
  if (header === null) return { mappings: [], recommendedIndex: null, ambiguous: true, message: noHeaderMessage };
  const raw = grid.rows[header]!;
  const headings = raw.map(normaliseHeading);
  const columns = (test: (h: string) => boolean) => headings.map((h, i) => (test(h) ? i : -1)).filter((i) => i >= 0);
  const dateColumn = columns(isDateHeading)[0]!;
  const descriptionColumn = columns(isDescriptionHeading)[0] ?? null;
  const referenceColumn = columns(isReferenceHeading)[0] ?? null;
  const balances = columns(isBalanceHeading);
  const balanceFor = (currency: string | null): number | null => {
    const named = balances.find((i) => currency !== null && headingCurrency(headings[i]!) === currency);
    if (named !== undefined) return named;
    return balances.length === 1 ? balances[0]! : null;
  };
  const base = { headerRowIndex: header, dateColumn, descriptionColumn, referenceColumn };
  const candidates: Omit<ImportMapping, 'confidence' | 'reconciliationRatio'>[] = [];
  for (const d of columns(isDebitHeading)) {
    for (const c of columns(isCreditHeading)) {
      if (d === c) continue;
      const dc = headingCurrency(headings[d]!);
      const cc = headingCurrency(headings[c]!);
      if (dc !== null && cc !== null && dc !== cc) continue;
      const currency = dc ?? cc;
      candidates.push({
        ...base, debitColumn: d, creditColumn: c, amountColumn: null, runningBalanceColumn: balanceFor(currency), currency,
        amountInterpretation: 'debit-credit', label: `${headings[d] || 'Debit'} / ${headings[c] || 'Credit'}`,
      });
    }
  }
  for (const a of columns(isAmountHeading)) {
    const currency = headingCurrency(headings[a]!);
    for (const interpretation of ['positive-is-debit', 'positive-is-credit'] as const) {
      candidates.push({
        ...base, debitColumn: null, creditColumn: null, amountColumn: a, runningBalanceColumn: balanceFor(currency), currency,
        amountInterpretation: interpretation,
        label: `${raw[a]!.trim() === '' ? 'Amount' : headings[a]} (${interpretation === 'positive-is-debit' ? 'positive = debit' : 'positive = credit'})`,
      });
    }
  }
  if (candidates.length === 0) {
    return { mappings: [], recommendedIndex: null, ambiguous: true, message: 'Ledvik found the transaction date but not a safe debit/credit or amount mapping.' };
  }
  const scored = candidates.map((candidate) => {
    const probe: ImportMapping = { ...candidate, confidence: 'low', reconciliationRatio: null };
    const { rows } = readRows(grid, probe, direction);
    const check = checkRunningBalance(rows);
    const percent = check.comparisons === 0 ? 0 : Math.floor((check.agreements * 100) / check.comparisons);
    const confidence: ImportMapping['confidence'] =
      percent >= 90 && check.comparisons >= 2 ? 'high' : rows.length >= 2 && (percent >= 50 || check.comparisons === 0) ? 'medium' : 'low';
    const mapping: ImportMapping = {
      ...candidate, confidence, reconciliationRatio: check.comparisons === 0 ? null : `${check.agreements}/${check.comparisons}`,
    };
    const score = (confidence === 'high' ? 100 : confidence === 'medium' ? 50 : 0) + (mapping.currency === 'ZAR' ? 20 : 0) + (mapping.amountInterpretation === 'debit-credit' ? 10 : 0);
    return { mapping, score };
  });
  scored.sort((a, b) => b.score - a.score || (a.mapping.label < b.mapping.label ? -1 : a.mapping.label > b.mapping.label ? 1 : 0));
  const best = scored[0]!;
  const second = scored[1]?.score ?? -1;
  const currencies = new Set(scored.map((s) => s.mapping.currency).filter((c) => c !== null));
  const ambiguous =
    best.mapping.confidence === 'low' || best.score - second < 15 || (best.mapping.currency !== null && best.mapping.currency !== 'ZAR') ||
    (currencies.size > 1 && best.mapping.currency !== 'ZAR');
  const mappings = scored.map((s) => s.mapping);
  if (ambiguous) {
    return { mappings, recommendedIndex: null, ambiguous, message: 'We found more than one plausible monetary mapping. Confirm which columns represent this loan account in ZAR.' };
  }
  const ratio = best.mapping.reconciliationRatio;
  return {
    mappings, recommendedIndex: 0, ambiguous,
    message: `Ledvik recommends ${best.mapping.label}${ratio === null ? '' : `; ${ratio} of running-balance steps reconcile`}.`,
  };
}

// ---- review ------------------------------------------------------------------------

function plural(n: number, one: string, many: string): string {
  return n === 1 ? one : many;
}

export function loanSnapshot(loan: Loan): string {
  return JSON.stringify(storedLoan(loan));
}

export function reviewImport(
  grid: LedgerGrid,
  mapping: ImportMapping,
  loan: Loan,
  period: { start: string; end: string },
  fileName: string,
  sourceFingerprint: string,
  earlier: readonly EarlierImport[],
): ImportReview {
  const { start, end } = period;
  if (start > end) throw new Error('The import period starts after it ends.');
  const anchor = effectiveVerifiedBalance(loan);
  if (start <= anchor.asAtDate) {
    throw new Error('The import period must start after the verified balance date. Earlier movements are already represented by the trusted balance. No data was changed.');
  }
  if (mapping.amountInterpretation === 'debit-credit' && (mapping.debitColumn === null || mapping.creditColumn === null)) {
    throw new Error('The selected mapping does not identify both debit and credit columns.');
  }
  if (mapping.amountInterpretation !== 'debit-credit' && mapping.amountColumn === null) {
    throw new Error('The selected mapping does not identify a signed amount column.');
  }
  const { rows, skipped } = readRows(grid, mapping, loan.direction);
  if (rows.length === 0) throw new Error('No dated monetary transactions were found below the selected headings.');
  const warnings: ImportWarning[] = [];
  const warn = (code: string, severity: ImportWarning['severity'], message: string, matchingBatchId: string | null = null) =>
    warnings.push({ code, severity, matchingBatchId, message });
  const outside = rows.filter((r) => r.date < start || r.date > end).length;
  if (outside > 0) {
    warn('out-of-period', 'block', `${outside} ${plural(outside, 'transaction is', 'transactions are')} outside the selected period. Correct the period or source before applying.`);
  }
  if (skipped.length > 0) {
    warn('unmapped-rows', 'review', `${skipped.length} non-blank source ${plural(skipped.length, 'row was', 'rows were')} not treated as a transaction. Review the row accountability list.`);
  }
  const dateCells = rows.map((r) => dayFirstAmbiguity(grid.rows[r.sourceRowIndex - 1]![mapping.dateColumn] ?? ''));
  const settled = dateCells.some((d) => d !== null && d.first > 12);
  const ambiguousDates = settled ? 0 : dateCells.filter((d) => d !== null && d.first !== d.second).length;
  if (ambiguousDates > 0) {
    warn('date-format', 'review', `Ledvik read the dates day-first, so 03/04/2026 is 3 April 2026. ${ambiguousDates} ${plural(ambiguousDates, 'date', 'dates')} in this file could also be read month-first, and nothing in the file settles it. Confirm the source's date format before applying.`);
  }
  const interestRows = rows.filter((r) => r.possibleInterestReasons.length > 0).length;
  if (interestRows > 0) {
    warn('possible-interest', 'review', `${interestRows} possible interest ${plural(interestRows, 'entry was', 'entries were')} detected. Review the reasons; Ledvik has not removed any transaction.`);
  }
  const active = earlier.filter((e) => !e.reversed);
  const fingerprints = new Set(rows.map((r) => r.transactionFingerprint));
  const sameFile = active.find((e) => e.sourceFingerprint === sourceFingerprint);
  const duplicate = sameFile ?? active.find((e) => e.transactionFingerprints.some((f) => fingerprints.has(f))) ?? null;
  if (duplicate) {
    warn(sameFile ? 'duplicate-file' : 'duplicate-transactions', 'block', `This looks like import ${duplicate.batchId} from ${duplicate.fileName}. It has not been applied again.`, duplicate.batchId);
  } else {
    const overlap = active.find((e) => e.period.start <= end && start <= e.period.end);
    if (overlap) {
      warn('period-overlap', 'review', `The selected period overlaps import ${overlap.batchId}. Confirm the overlap is intentional before applying.`, overlap.batchId);
    }
  }
  const latest = active.reduce<EarlierImport | null>((a, e) => (a === null || e.period.end > a.period.end ? e : a), null);
  if (latest && start > addDays(latest.period.end, 1)) {
    warn('period-gap', 'info', `There is a gap after ${latest.period.end}; the next import starts on ${start}.`, latest.batchId);
  }
  const check = checkRunningBalance(rows);
  if (check.comparisons > 0 && check.agreements < check.comparisons) {
    warn('running-balance', 'review', 'The selected monetary columns do not consistently reconstruct the supplied running balance. Confirm the mapping before applying.');
  }
  const expectedOpening = walkCapital(anchor, loan.movements, addDays(start, -1)).closingBalanceCents;
  let sourceOpening: bigint | null = null;
  const withBalance = rows.map((r, i) => [r, i] as const).filter(([r]) => r.runningBalanceCents !== null);
  if (withBalance.length > 0) {
    const [row, at] = check.reversed ? withBalance[withBalance.length - 1]! : withBalance[0]!;
    const span = check.reversed ? rows.slice(at) : rows.slice(0, at + 1);
    const changes = span.reduce((sum, r) => sum + r.deltaCents, 0n);
    sourceOpening = check.sign * row.runningBalanceCents! - changes;
    if (sourceOpening !== expectedOpening) {
      warn('running-balance', 'review', `The source opening balance differs from Ledvik's capital opening of R ${formatCents(expectedOpening)}. Review prior movements, balance sign and any posted interest; Ledvik has not inserted a balancing adjustment.`);
    }
  }
  let debits = 0n;
  let credits = 0n;
  let increases = 0n;
  let reductions = 0n;
  let changes = 0n;
  for (const r of rows) {
    debits += r.debitCents ?? 0n;
    credits += r.creditCents ?? 0n;
    if (r.deltaCents > 0n) increases += r.deltaCents;
    else reductions -= r.deltaCents;
    changes += r.deltaCents;
  }
  return {
    loanSnapshot: loanSnapshot(loan),
    expectedOpeningBalanceCents: expectedOpening,
    fileName, sourceFingerprint, sheetName: grid.sheetName, period: { start, end }, mapping, rows, skippedRows: skipped,
    openingBalanceCents: sourceOpening,
    totalDebitsCents: debits, totalCreditsCents: credits, totalIncreasesCents: increases, totalReductionsCents: reductions,
    calculatedClosingBalanceCents: expectedOpening + changes,
    runningBalanceAgrees: check.comparisons === 0 ? null : check.agreements === check.comparisons,
    warnings, duplicateOf: duplicate, canApply: !warnings.some((w) => w.severity === 'block'),
  };
}

export function dispositionOf(row: ImportRow, dispositions: RowDispositions): 'include' | 'exclude' {
  const explicit = dispositions instanceof Map ? dispositions.get(row.sourceRowIndex) : (dispositions as Record<number, 'include' | 'exclude'>)[row.sourceRowIndex];
  return explicit ?? (row.possibleInterestReasons.length > 0 ? 'exclude' : 'include');
}

export function applyDispositions(review: ImportReview, dispositions: RowDispositions) {
  const included: ImportRow[] = [];
  const excluded: ImportRow[] = [];
  let closing = review.calculatedClosingBalanceCents;
  for (const row of review.rows) {
    if (dispositionOf(row, dispositions) === 'include') included.push(row);
    else {
      excluded.push(row);
      closing -= row.deltaCents;
    }
  }
  return { included, excluded, closingBalanceCents: closing };
}

export function importTotalsText(review: ImportReview | null): { debits: string; credits: string; increases: string; reductions: string; closing: string } {
  const show = (cents: bigint | undefined) => (cents === undefined ? 'Unavailable' : `R ${formatCents(cents)}`);
  return {
    debits: show(review?.totalDebitsCents),
    credits: show(review?.totalCreditsCents),
    increases: show(review?.totalIncreasesCents),
    reductions: show(review?.totalReductionsCents),
    closing: show(review?.calculatedClosingBalanceCents),
  };
}

export interface ApplyOptions extends EventContext {
  batchId: string;
  movementId: (sourceRowIndex: number) => string;
  interestNotDoubleCountedConfirmed: boolean;
  overlapReviewed: boolean;
  mappingConfirmed: boolean;
  rowDispositions: RowDispositions;
}

const centsText = (cents: bigint) => cents.toString();
const optionalCents = (cents: bigint | null) => (cents === null ? null : cents.toString());

export function applyImport(loan: Loan, review: ImportReview, options: ApplyOptions): { loan: Loan; event: LoanAuditEvent } {
  if (loanSnapshot(loan) !== review.loanSnapshot) {
    throw new Error('The loan changed after this import was reviewed. Review it again before applying. No data was changed.');
  }
  if (!review.canApply) throw new Error('This import has blocking issues and was not applied.');
  if (!options.interestNotDoubleCountedConfirmed) throw new Error('Confirm that the ledger does not already include interest that Ledvik would count twice.');
  if (!options.mappingConfirmed) throw new Error('Confirm that the selected monetary columns represent this loan in ZAR before applying.');
  if (review.warnings.some((w) => w.code === 'period-overlap') && !options.overlapReviewed) {
    throw new Error('Confirm that the overlapping period is intentional before applying.');
  }
  const { included, excluded, closingBalanceCents } = applyDispositions(review, options.rowDispositions);
  if (included.length === 0) throw new Error('There are no included movements to apply. No data was changed.');
  const movements: CapitalMovement[] = included.map((r) => ({
    id: options.movementId(r.sourceRowIndex), date: r.date, deltaCents: r.deltaCents, origin: 'gl-import', description: r.description,
    sourceReference: r.sourceReference, debitCents: r.debitCents, creditCents: r.creditCents, importBatchId: options.batchId,
    sourceRowIndex: r.sourceRowIndex, reversed: false, recordedAt: options.now,
  }));
  const evidence = review.rows.map((r) => ({
    sourceRowIndex: String(r.sourceRowIndex), date: r.date, description: r.description, sourceReference: r.sourceReference,
    debitCents: optionalCents(r.debitCents), creditCents: optionalCents(r.creditCents), deltaCents: centsText(r.deltaCents),
    runningBalanceCents: optionalCents(r.runningBalanceCents), transactionFingerprint: r.transactionFingerprint,
    possibleInterestReasons: r.possibleInterestReasons, disposition: dispositionOf(r, options.rowDispositions),
  }));
  const sum = (rows: ImportRow[], pick: (r: ImportRow) => bigint | null) => rows.reduce((s, r) => s + (pick(r) ?? 0n), 0n);
  const event = userEvent(options, 'gl-import-batch-applied', loan.entityId, loan.id, {
    batchId: options.batchId, fileName: review.fileName, sheetName: review.sheetName, sourceFingerprint: review.sourceFingerprint,
    periodStart: review.period.start, periodEnd: review.period.end,
    rowCount: included.length, sourceRowCount: review.rows.length, excludedRowCount: excluded.length,
    rowDispositionEvidence: JSON.stringify(evidence),
    totalDebits: centsText(sum(included, (r) => r.debitCents)), totalCredits: centsText(sum(included, (r) => r.creditCents)),
    sourceTotalDebits: centsText(review.totalDebitsCents), sourceTotalCredits: centsText(review.totalCreditsCents),
    closingBalance: centsText(closingBalanceCents), sourceClosingBalance: centsText(review.calculatedClosingBalanceCents),
    interestNotDoubleCountedConfirmed: true,
    transactionFingerprints: included.map((r) => r.transactionFingerprint).join('|'),
    possibleInterestRows: review.rows.filter((r) => r.possibleInterestReasons.length > 0).length,
  });
  return { loan: { ...loan, movements: [...loan.movements, ...movements], updatedAt: options.now }, event };
}

export function reverseImport(
  loan: Loan,
  batchId: string,
  options: EventContext & { movementId: (originalId: string) => string },
): { loan: Loan; event: LoanAuditEvent } {
  const activeIds = new Set(
    loan.movements.filter((m) => m.importBatchId === batchId && !m.reversed && !isReversingEntry(m, loan.movements)).map((m) => m.id),
  );
  if (activeIds.size === 0) throw new Error(`Import ${batchId} has no active movements to reverse.`);
  const reversals: CapitalMovement[] = [];
  const movements = loan.movements.map((m) => {
    if (!activeIds.has(m.id)) return m;
    reversals.push(makeReversal(m, options.movementId(m.id), options.now));
    return markReversed(m);
  });
  const event = userEvent(options, 'gl-import-batch-reversed', loan.entityId, loan.id, { batchId, rowCount: activeIds.size });
  return { loan: { ...loan, movements: [...movements, ...reversals], updatedAt: options.now }, event };
}

/** The loan's imports read back from its events, reversed batches flagged. */
export function earlierImports(events: readonly LoanAuditEvent[], loanId: string): EarlierImport[] {
  const reversed = new Set(events.filter((e) => e.loanId === loanId && e.kind === 'gl-import-batch-reversed').map((e) => String(e.payload.batchId)));
  return events
    .filter((e) => e.loanId === loanId && e.kind === 'gl-import-batch-applied')
    .map((e) => {
      const p = e.payload;
      const batchId = String(p.batchId);
      const fingerprints = typeof p.transactionFingerprints === 'string' && p.transactionFingerprints !== '' ? p.transactionFingerprints.split('|') : [];
      return {
        batchId,
        fileName: typeof p.fileName === 'string' ? p.fileName : '',
        sourceFingerprint: typeof p.sourceFingerprint === 'string' ? p.sourceFingerprint : '',
        period: { start: String(p.periodStart), end: String(p.periodEnd) },
        transactionFingerprints: fingerprints,
        reversed: reversed.has(batchId),
      };
    });
}
