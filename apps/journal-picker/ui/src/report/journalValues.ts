// Pure values shared by the report reader, the grammar parsers, the checks
// and the screens: cell texts, exact amounts in integer cents, calendar
// dates, journal totals, completeness and same-numbered journals.
// Nothing here keeps state or touches files.

import type { FlatRegisterLineEvidence, HierarchicalLineEvidence, PairedLineEvidence } from './evidence/receipt';

/** Largest integer a double holds exactly; every amount and total stays within it. */
export const MAX_EXACT_CENTS = 9_007_199_254_740_991;

/** A cell as a workbook or CSV reader gives it. */
export type CellValue = unknown;

/** One posting line of a journal, in integer cents, with the grid row it came from. */
export interface BackupLine {
  date: string | null;
  accountCode: string | null;
  accountName: string | null;
  description: string | null;
  reference: string | null;
  debitCents: number;
  creditCents: number;
  sourceRow: number;
  /** The companion rows a paired listing read with this line. */
  continuationRows?: number[];
  companionEvidence?: PairedLineEvidence;
  flatRegisterEvidence?: FlatRegisterLineEvidence;
  hierarchicalEvidence?: HierarchicalLineEvidence;
}

/** One journal as a report grammar gives it; its lines are in source row order. */
export interface BackupJournal {
  journalId: string;
  sourceJournalId?: string;
  date: string | null;
  postedOn: string | null;
  postedBy: string | null;
  source: string;
  description: string | null;
  lines: BackupLine[];
}

export interface TotalledJournal extends BackupJournal {
  debitTotalCents: number;
  creditTotalCents: number;
  balances: boolean;
}

export interface CompletenessGap {
  afterId: string;
  beforeId: string;
  missingCount: number;
}

export interface CompletenessSummary {
  journalCount: number;
  numericIdMin: string | null;
  numericIdMax: string | null;
  gaps: CompletenessGap[];
  unbalancedJournalIds: string[];
  appearanceOutOfOrder: boolean;
  mixedIdSeries: boolean;
  duplicateJournalIds: string[];
}

export interface ReportIssue {
  row: number;
  message: string;
}

export type SumResult = { ok: true; cents: number } | { ok: false; message: string };

// ---------------------------------------------------------------- cell text

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null;

const pad = (n: number, width: number) => String(n).padStart(width, '0');

function localIsoDate(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function cellText(value: CellValue): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : localIsoDate(value);
  if (!isRecord(value)) return '';
  if ('text' in value) return typeof value.text === 'string' ? value.text : '';
  if (Array.isArray(value.richText)) {
    return value.richText.map((run) => (isRecord(run) && typeof run.text === 'string' ? run.text : '')).join('');
  }
  if ('result' in value) return cellText(value.result);
  return '';
}

// ---------------------------------------------------------------- amounts

const inExactRange = (n: number) => Number.isSafeInteger(n);

function numberToCents(value: number): number | null {
  if (!Number.isFinite(value)) return null;
  const scaled = value * 100;
  const cents = Math.round(scaled);
  if (!inExactRange(cents)) return null;
  const tolerance = Math.min(0.0000001, 4 * Number.EPSILON * Math.max(1, Math.abs(scaled)));
  if (Math.abs(cents - scaled) > tolerance) return null;
  return cents === 0 ? 0 : cents;
}

const GROUPED = /^\d{1,3}(,\d{3})+(\.\d+)?$/;
const PLAIN = /^(\d+)(?:\.(\d+))?$/;
const DASHES = new Set(['-', '\u2013', '\u2014']);

/** The text form of a cell for amounts: dates and formula cells give none. */
function amountText(value: CellValue): string | null {
  if (value instanceof Date) return null;
  if (isRecord(value) && !('text' in value) && !Array.isArray(value.richText) && 'result' in value) return null;
  return cellText(value);
}

/** Exact cents of a decimal text of digits, optional point and digits; none otherwise. */
function plainTextToCents(text: string, negative: boolean): number | null {
  const match = PLAIN.exec(text);
  if (!match) return null;
  const whole = match[1];
  const fraction = match[2] ?? '';
  if (/[^0]/.test(fraction.slice(2))) return null;
  const cents = BigInt(whole) * 100n + BigInt((fraction + '00').slice(0, 2));
  if (cents > BigInt(MAX_EXACT_CENTS)) return null;
  const n = Number(cents);
  return negative && n !== 0 ? -n : n;
}

export function parseCellAmount(value: CellValue): number | null {
  if (value === null || value === undefined || value === '') return null;
  if (typeof value === 'number') return numberToCents(value);
  if (typeof value === 'bigint') {
    const cents = value * 100n;
    if (cents > BigInt(MAX_EXACT_CENTS) || cents < -BigInt(MAX_EXACT_CENTS)) return null;
    return Number(cents);
  }
  const raw = amountText(value);
  if (raw === null) return null;
  let text = raw.trim();
  if (text.length > 128 || text === '' || DASHES.has(text)) return null;
  text = text.replace(/^[Rr]\s*(?=[\d(])/, '').replace(/\s+/g, '');
  let negative = false;
  if (text.startsWith('(') && text.endsWith(')') && text.length >= 2) {
    negative = true;
    text = text.slice(1, -1);
  }
  if (text.startsWith('-')) {
    negative = true;
    text = text.slice(1);
  }
  if (text.includes(',')) {
    if (!GROUPED.test(text)) return null;
    text = text.replace(/,/g, '');
  }
  return plainTextToCents(text, negative);
}

// ---------------------------------------------------------------- dates

const MONTHS: Record<string, number> = {
  jan: 1, january: 1, feb: 2, february: 2, mar: 3, march: 3, apr: 4, april: 4, may: 5,
  jun: 6, june: 6, jul: 7, july: 7, aug: 8, august: 8, sep: 9, sept: 9, september: 9,
  oct: 10, october: 10, nov: 11, november: 11, dec: 12, december: 12,
};

const daysInMonth = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

function checkedIso(year: number, month: number, day: number): string | null {
  if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1) return null;
  if (day > daysInMonth(year, month)) return null;
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

const LAST_SERIAL = 2_958_465;

function serialToIso(serial: number): string | null {
  if (serial < 1 || serial > LAST_SERIAL) return null;
  const ms = Math.round((serial - 25_569) * 86_400_000);
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return null;
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1, 2)}-${pad(date.getUTCDate(), 2)}`;
}

function fullYear(digits: string): number {
  const year = Number(digits);
  if (year >= 100) return year;
  return year >= 70 ? 1900 + year : 2000 + year;
}

export function parseIsoDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (checkedIso(year, month, day) === null) return null;
  return new Date(year, month - 1, day, 12, 0, 0, 0);
}

export function normaliseCellDate(value: CellValue): string | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return null;
    const noon = new Date(value.getFullYear(), value.getMonth(), value.getDate(), 12);
    return localIsoDate(noon);
  }
  if (typeof value === 'number') return Number.isFinite(value) ? serialToIso(value) : null;
  const text = cellText(value).trim();
  if (text === '') return null;
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return parseIsoDate(text) ? text : null;
  const numeric = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})$/.exec(text);
  if (numeric) return checkedIso(fullYear(numeric[3]), Number(numeric[2]), Number(numeric[1]));
  const named = /^(\d{1,2})\s+([A-Za-z]+)\s+(\d{2}|\d{4})$/.exec(text);
  if (named) {
    const month = MONTHS[named[2].toLowerCase()];
    if (month === undefined) return null;
    return checkedIso(fullYear(named[3]), month, Number(named[1]));
  }
  return null;
}

export function isWeekendDate(iso: string): boolean {
  const date = parseIsoDate(iso);
  if (!date) return false;
  const day = date.getDay();
  return day === 0 || day === 6;
}

// ---------------------------------------------------------------- cents

export function randsToCents(rands: number): number {
  return Math.floor(rands * 100 + 0.5);
}

export function formatCents(cents: number): string {
  const negative = cents < 0;
  const digits = BigInt(Math.abs(Math.trunc(cents))).toString().padStart(3, '0');
  const whole = digits.slice(0, -2).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return `${negative ? '-' : ''}${whole}.${digits.slice(-2)}`;
}

export const AMOUNT_OUT_OF_RANGE = 'A journal amount exceeds the exact integer-cent range.';
export const TOTAL_OUT_OF_RANGE = 'Journal totals exceed the exact integer-cent range.';

export function sumCents(values: readonly number[]): SumResult {
  if (values.some((v) => !Number.isSafeInteger(v))) return { ok: false, message: AMOUNT_OUT_OF_RANGE };
  // While the running sum of magnitudes stays within the exact range, every
  // partial sum is exact in a double; the first step past it lands past it too.
  let magnitude = 0;
  let total = 0;
  for (const v of values) {
    magnitude += Math.abs(v);
    total += v;
  }
  if (magnitude <= MAX_EXACT_CENTS) return { ok: true, cents: total === 0 ? 0 : total };
  let absolute = 0n;
  let sum = 0n;
  for (const v of values) {
    const big = BigInt(v);
    absolute += big < 0n ? -big : big;
    sum += big;
  }
  if (absolute > BigInt(MAX_EXACT_CENTS)) return { ok: false, message: TOTAL_OUT_OF_RANGE };
  return { ok: true, cents: Number(sum) };
}

// ---------------------------------------------------------------- journals

export type TotalsResult = { ok: true; journals: TotalledJournal[] } | { ok: false; message: string };

export function withJournalTotals(journals: readonly BackupJournal[]): TotalsResult {
  const totalled: TotalledJournal[] = [];
  for (const journal of journals) {
    const debit = sumCents(journal.lines.map((l) => l.debitCents));
    if (!debit.ok) return debit;
    const credit = sumCents(journal.lines.map((l) => l.creditCents));
    if (!credit.ok) return credit;
    const date = journal.date ?? journal.lines.find((l) => l.date)?.date ?? null;
    totalled.push({
      ...journal,
      date,
      debitTotalCents: debit.cents,
      creditTotalCents: credit.cents,
      balances: debit.cents === credit.cents && journal.lines.length > 0,
    });
  }
  return { ok: true, journals: totalled };
}

export interface JournalSeries {
  key: string;
  number: number;
}

export function journalIdSeries(journalId: string): JournalSeries | null {
  if (journalId.startsWith('["')) return null;
  const compact = journalId.replace(/\s+/g, '');
  const match = /^(\D*)(\d+)/.exec(compact);
  if (!match) return null;
  const value = BigInt(match[2]);
  if (value > BigInt(MAX_EXACT_CENTS)) return null;
  return { key: `${match[1]}|${match[2].length}`, number: Number(value) };
}

export function journalCompleteness(journals: readonly TotalledJournal[]): CompletenessSummary {
  const series = new Map<string, Array<{ number: number; journalId: string }>>();
  let min: number | null = null;
  let max: number | null = null;
  let outOfOrder = false;
  const duplicates: string[] = [];
  for (const journal of journals) {
    if (journal.sourceJournalId !== undefined && !duplicates.includes(journal.sourceJournalId)) {
      duplicates.push(journal.sourceJournalId);
    }
    const found = journalIdSeries(journal.sourceJournalId ?? journal.journalId);
    if (!found) continue;
    const members = series.get(found.key) ?? [];
    if (members.length > 0 && found.number < members[members.length - 1].number) outOfOrder = true;
    members.push({ number: found.number, journalId: journal.journalId });
    series.set(found.key, members);
    min = min === null ? found.number : Math.min(min, found.number);
    max = max === null ? found.number : Math.max(max, found.number);
  }
  const gaps: CompletenessGap[] = [];
  for (const members of series.values()) {
    const standing = new Map<number, string>();
    for (const m of members) standing.set(m.number, m.journalId);
    const numbers = [...standing.keys()].sort((a, b) => a - b);
    for (let i = 1; i < numbers.length; i += 1) {
      const missing = numbers[i] - numbers[i - 1] - 1;
      if (missing > 0) {
        gaps.push({ afterId: standing.get(numbers[i - 1])!, beforeId: standing.get(numbers[i])!, missingCount: missing });
      }
    }
  }
  return {
    journalCount: journals.length,
    numericIdMin: min === null ? null : String(min),
    numericIdMax: max === null ? null : String(max),
    gaps,
    unbalancedJournalIds: journals.filter((j) => !j.balances).map((j) => j.journalId),
    appearanceOutOfOrder: outOfOrder,
    mixedIdSeries: series.size > 1,
    duplicateJournalIds: duplicates,
  };
}

const sameLines = (a: readonly BackupLine[], b: readonly BackupLine[]) =>
  a.length === b.length &&
  a.every(
    (line, i) =>
      line.date === b[i].date &&
      line.accountCode === b[i].accountCode &&
      line.accountName === b[i].accountName &&
      line.description === b[i].description &&
      line.debitCents === b[i].debitCents &&
      line.creditCents === b[i].creditCents,
  );

const firstRow = (journal: BackupJournal) => journal.lines[0]?.sourceRow ?? 0;

export type ResolveResult = { ok: true; journals: TotalledJournal[] } | { ok: false; message: string };

export function resolveDuplicateJournals(
  journals: readonly TotalledJournal[],
  issues: ReportIssue[],
  joinUnbalancedNamesakes: boolean,
): ResolveResult {
  const groups = new Map<string, TotalledJournal[]>();
  for (const journal of journals) {
    const group = groups.get(journal.journalId) ?? [];
    group.push(journal);
    groups.set(journal.journalId, group);
  }
  // Each original journal maps to its replacement, or to nothing when it leaves.
  const replaced = new Map<TotalledJournal, TotalledJournal | null>();
  for (const [journalId, group] of groups) {
    if (group.length === 1) continue;
    const kept: TotalledJournal[] = [];
    for (const journal of group) {
      if (kept.some((k) => sameLines(k.lines, journal.lines))) {
        replaced.set(journal, null);
        issues.push({
          row: firstRow(journal),
          message: `Journal ${journalId} is printed again with the same lines; it is read once.`,
        });
      } else {
        kept.push(journal);
      }
    }
    if (kept.length === 1) continue;
    if (joinUnbalancedNamesakes && !kept.every((k) => k.balances)) {
      const joined = withJournalTotals([{ ...kept[0], lines: kept.flatMap((k) => k.lines) }]);
      if (!joined.ok) return joined;
      replaced.set(kept[0], joined.journals[0]);
      for (const other of kept.slice(1)) replaced.set(other, null);
      continue;
    }
    const rows = kept.map(firstRow);
    for (const journal of kept) {
      replaced.set(journal, { ...journal, journalId: `${journalId}@row${firstRow(journal)}`, sourceJournalId: journalId });
    }
    issues.push({
      row: rows[0],
      message: `Duplicate journal number ${journalId}: ${kept.length} different journals use it (rows ${rows.join(', ')}). Each is kept as a separate journal.`,
    });
  }
  const result: TotalledJournal[] = [];
  for (const journal of journals) {
    if (!replaced.has(journal)) result.push(journal);
    else {
      const replacement = replaced.get(journal);
      if (replacement) result.push(replacement);
    }
  }
  return { ok: true, journals: result };
}

export function journalsWithoutUser(journals: readonly BackupJournal[]): string[] {
  const named = (j: BackupJournal) => j.postedBy !== null && j.postedBy.trim() !== '';
  if (!journals.some(named)) return [];
  return journals.filter((j) => !named(j)).map((j) => j.journalId);
}

export function journalDisplayId(journal: BackupJournal): string {
  if (journal.sourceJournalId === undefined) return journal.journalId;
  const match = /@row(\d+)$/.exec(journal.journalId);
  return match ? `${journal.sourceJournalId} (row ${match[1]})` : journal.sourceJournalId;
}

export function journalCountText(count: number): string {
  return count === 1 ? '1 journal' : `${count} journals`;
}
