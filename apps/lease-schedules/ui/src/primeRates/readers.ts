// Reading the banks' published prime pages and a pasted dated history
// strictly: a page that does not look exactly as expected is refused with a
// text that sends the user to the bank page, to paste the history or to
// enter the current prime by hand. Percentages are kept as their decimal
// text and rounded on that text, never through binary fractions.

import { isIsoDate, makeDate } from '@ledvik/ui-shared/loan-model';
import {
  contextText,
  findHeading,
  isCaptchaPage,
  listPageElements,
  tableAfterHeading,
  tableCellRows,
  type PageElement,
} from '@ledvik/ui-shared/rate-page';
import { displayDate } from '@ledvik/ui-shared/display';

/** A quote as read: the percent's decimal text and the date the bank gives it. */
export interface PrimeQuoteText {
  percent: string;
  publishedAt: string;
}

export interface DatedPrimeText {
  date: string;
  percent: string;
}

export interface PrimePageText {
  current: PrimeQuoteText;
  history: DatedPrimeText[];
}

export const plausiblePrimeRange = { lowest: 5, highest: 30 } as const;
export const pastedHistoryLimit = 30_000;
export const historyRateLimit = 200;

const quoteUnreadable = 'The published prime quote could not be read as a percentage.';
const tableUnreadable = 'The published prime table could not be read.';
const captchaText =
  'The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the current prime from there.';

// ---- Decimal text ------------------------------------------------------------------

/** The sign of (plain decimal text - n), or null when the text is not one. */
function compareWith(text: string, n: number): -1 | 0 | 1 | null {
  const m = /^(\d+)(?:\.(\d+))?$/.exec(text);
  if (!m) return null;
  const whole = BigInt(m[1]!);
  if (whole !== BigInt(n)) return whole < BigInt(n) ? -1 : 1;
  return /[1-9]/.test(m[2] ?? '') ? 1 : 0;
}

function withinPercent(text: string, lowest: number, highest: number): boolean {
  const low = compareWith(text, lowest);
  const high = compareWith(text, highest);
  return low !== null && high !== null && low >= 0 && high <= 0;
}

/** The text rounded to two places, halves upward, as a number. */
function roundedToCents(text: string): number | null {
  const m = /^(\d+)(?:\.(\d+))?$/.exec(text);
  if (!m) return null;
  const fraction = (m[2] ?? '').padEnd(3, '0');
  let cents = BigInt(m[1]!) * 100n + BigInt(fraction.slice(0, 2));
  if (fraction[2]! >= '5') cents += 1n;
  const whole = cents / 100n;
  const part = String(cents % 100n).padStart(2, '0');
  return Number(`${whole}.${part}`);
}

/** The percent rounded to two places, halves upward; refused outside 0 to 100. */
export function roundPrimePercent(text: string): number {
  const rounded = roundedToCents(text);
  if (rounded === null || !withinPercent(text, 0, 100) || rounded > 100) {
    throw new Error(quoteUnreadable);
  }
  return rounded;
}

/** As roundPrimePercent, then also refused outside the plausible 5 to 30. */
export function plausiblePrimePercent(text: string): number {
  const rounded = roundPrimePercent(text);
  if (rounded < plausiblePrimeRange.lowest || rounded > plausiblePrimeRange.highest) throw new Error(quoteUnreadable);
  return rounded;
}

/** A cell that ends in "%": its number as text ("11,75 %" gives "11.75"), or null. */
export function parsePrimeQuoteCell(text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed.endsWith('%')) return null;
  const number = trimmed.replace(/\s*%$/, '').trim().replace(',', '.');
  return /^\d+(?:\.\d{1,4})?$/.test(number) ? number : null;
}

// ---- The pages -----------------------------------------------------------------------

export function rejectCaptchaPage(page: string): void {
  if (isCaptchaPage(page)) throw new Error(captchaText);
}

function checkPlausible(quote: string): void {
  if (!withinPercent(quote, plausiblePrimeRange.lowest, plausiblePrimeRange.highest)) {
    throw new Error(
      `The bank page reported a prime of ${quote}%, which is outside the plausible 5–30% range. ` +
        'The page has probably changed — open it in your browser and enter the current prime from there.',
    );
  }
}

function tableAfter(elements: readonly PageElement[], heading: number): number {
  const at = tableAfterHeading(elements, heading);
  if (at < 0) throw new Error(tableUnreadable);
  return at;
}

function fnbCurrent(elements: readonly PageElement[]): PrimeQuoteText {
  const heading = findHeading(elements, 'Prime Lending Rate');
  if (heading < 0) throw new Error('The bank rate page has changed. Open it in your browser and enter the current prime from there.');
  const at = tableAfter(elements, heading);
  let percent: string | null = null;
  for (const cell of tableCellRows(elements[at]!).flat()) {
    percent = parsePrimeQuoteCell(cell);
    if (percent !== null) break;
  }
  if (percent === null) throw new Error(quoteUnreadable);
  checkPlausible(percent);
  const context = contextText(elements, heading, at);
  const marker = context.indexOf('Published at');
  const published = marker < 0 ? null : /^\s+(\d{4}-\d{2}-\d{2})(?!\d)/.exec(context.slice(marker + 'Published at'.length));
  if (!published) throw new Error('The bank page does not identify its publication date.');
  return { percent, publishedAt: published[1]! };
}

/** The current quote of the first bank's lending-rates page. */
export function parseFnbCurrentPrime(page: string): PrimeQuoteText {
  rejectCaptchaPage(page);
  return fnbCurrent(listPageElements(page));
}

/** The current quote and the "Historical Prime Rates" table of the first bank's page. */
export function parseFnbPrimePage(page: string): PrimePageText {
  rejectCaptchaPage(page);
  const elements = listPageElements(page);
  const current = fnbCurrent(elements);
  const heading = findHeading(elements, 'Historical Prime Rates');
  if (heading < 0) throw new Error('The bank rate page has changed. Paste its dated history or enter the changes below.');
  const lines: string[] = [];
  for (const cells of tableCellRows(elements[tableAfter(elements, heading)]!)) {
    if (cells.length === 0) continue;
    if (cells.length !== 2) throw new Error('A published prime history row could not be read.');
    lines.push(`${cells[0]!.trim()}\t${cells[1]!.trim()}`);
  }
  return { current, history: parsePastedPrimeHistory(lines.join('\n')) };
}

type PageNode = PageElement['node'];

function nodeChildren(node: PageNode): PageNode[] {
  const inner = node as PageNode & { childNodes?: PageNode[]; content?: { childNodes?: PageNode[] } };
  if (node.nodeName === 'template' && inner.content) return inner.content.childNodes ?? [];
  return inner.childNodes ?? [];
}

function plainText(node: PageNode): string {
  if (node.nodeName === '#text') return (node as PageNode & { value?: string }).value ?? '';
  return nodeChildren(node).map(plainText).join('');
}

interface HeaderedCell {
  tag: 'td' | 'th';
  text: string;
}

/** The table's own rows that hold a td or th, as their cells. */
function headeredRows(table: PageNode): HeaderedCell[][] {
  const rows: HeaderedCell[][] = [];
  const walk = (node: PageNode, top: boolean): void => {
    if (!top && node.nodeName === 'table') return;
    if (node.nodeName === 'tr') {
      const cells: HeaderedCell[] = [];
      const cellWalk = (n: PageNode): void => {
        for (const child of nodeChildren(n)) {
          if (child.nodeName === 'table' || child.nodeName === 'tr') continue;
          if (child.nodeName === 'td' || child.nodeName === 'th') cells.push({ tag: child.nodeName, text: plainText(child) });
          else cellWalk(child);
        }
      };
      cellWalk(node);
      if (cells.length > 0) rows.push(cells);
      return;
    }
    for (const child of nodeChildren(node)) walk(child, false);
  };
  walk(table, true);
  return rows;
}

/** The current quote and its effective date from the second bank's indices page. */
export function parseAbsaPrimePage(page: string): PrimeQuoteText {
  rejectCaptchaPage(page);
  const table = listPageElements(page).find((e) => e.tag === 'table' && e.text.includes('Current Prime Rate'));
  if (!table) throw new Error('The Absa prime page has changed. Open it in your browser and enter the current prime from there.');
  const unreadable = 'The Absa prime table could not be read.';
  const rows = headeredRows(table.node);
  if (rows.length < 2) throw new Error(unreadable);
  const names = rows[0]!.map((c) => c.text.replace(/\s+/g, ' ').trim().replace(/:$/, ''));
  const rateAt = names.indexOf('Current Prime Rate');
  const dateAt = names.indexOf('Effective Date');
  if (rateAt < 0 || dateAt < 0) throw new Error(unreadable);
  const values = rows[1]!.filter((c) => c.tag === 'td').map((c) => c.text);
  const percent = parsePrimeQuoteCell(values[rateAt] ?? '');
  if (percent === null) throw new Error(quoteUnreadable);
  checkPlausible(percent);
  const effective = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec((values[dateAt] ?? '').trim());
  const publishedAt = effective ? calendarDate(Number(effective[3]), Number(effective[2]), Number(effective[1])) : null;
  if (publishedAt === null) throw new Error('The Absa page does not identify its effective date.');
  return { percent, publishedAt };
}

// ---- Pasted history --------------------------------------------------------------------

const headerLine = /^(?:date|effective from|rate|interest \(per annum\))[\s|,;]+(?:date|rate|interest \(per annum\))$/i;
// The month of a worded date is any word here: one that names no month is
// told apart from a date that is not on the calendar.
const dateToken = /(?<![\p{L}\p{N}_])(?:\d{4}-\d{2}-\d{2}|\d{1,2}[/.]\d{1,2}[/.]\d{4}|\d{1,2}\s+\p{L}+\s+\d{4})(?![\p{L}\p{N}_])/u;
const rateText = /^\d+(?:[.,]\d{1,4})?(?:\s*%)?$/;
const months = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];

function calendarDate(year: number, month: number, day: number): string | null {
  try {
    return makeDate(year, month, day);
  } catch {
    return null;
  }
}

function monthOf(text: string): number | null {
  if (/^\d{1,2}$/.test(text)) return Number(text);
  const lower = text.toLowerCase();
  const at = months.findIndex((m) => m === lower || m.slice(0, 3) === lower);
  return at < 0 ? null : at + 1;
}

export const incompleteDateText = 'The published history date is incomplete.';
export const invalidDateText = 'Enter a valid effective date.';

/** A refused history line: the line's own message, and why its date was refused when it was. */
export class PrimeHistoryLineError extends Error {
  readonly reason: string | null;
  constructor(line: number, reason: string | null) {
    super(`Line ${line}: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.`);
    this.name = 'PrimeHistoryLineError';
    this.reason = reason;
  }
}

/** The token as YYYY-MM-DD, or the reason it names no date. */
function tokenDate(token: string): { date: string } | { reason: string } {
  if (/^\d{4}-/.test(token)) return isIsoDate(token) ? { date: token } : { reason: invalidDateText };
  const [day, month, year] = token.split(/[/.\s]+/);
  const m = month === undefined ? null : monthOf(month);
  if (m === null) return { reason: incompleteDateText };
  const date = calendarDate(Number(year), m, Number(day));
  return date === null ? { reason: invalidDateText } : { date };
}

/** The text without "|", ";", tabs, commas and blanks at either end. */
function stripEdges(text: string): string {
  return text.replace(/^[\s|;,]+/, '').replace(/[\s|;,]+$/, '');
}

/** Dated rates from pasted lines (or the published table's rows), oldest first. */
export function parsePastedPrimeHistory(text: string): DatedPrimeText[] {
  if (text.length > pastedHistoryLimit) throw new Error('Paste up to 200 rate changes at a time.');
  const rows: DatedPrimeText[] = [];
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i]!.replace(/\r$/, '').trim();
    if (line === '' || headerLine.test(line)) continue;
    const found = dateToken.exec(line);
    if (!found) throw new PrimeHistoryLineError(i + 1, null);
    const rest = stripEdges(line.slice(0, found.index) + line.slice(found.index + found[0].length));
    if (!rateText.test(rest)) throw new PrimeHistoryLineError(i + 1, null);
    const read = tokenDate(found[0]);
    if ('reason' in read) throw new PrimeHistoryLineError(i + 1, read.reason);
    rows.push({ date: read.date, percent: rest.replace(/[\s%]/g, '').replace(',', '.') });
  }
  if (rows.length < 1 || rows.length > historyRateLimit) throw new Error('Enter between 1 and 200 rates.');
  const seen = new Set<string>();
  rows.forEach((row, at) => {
    if (!withinPercent(row.percent, 0, 100)) throw new Error(`Row ${at + 1}: prime must be between 0% and 100%.`);
    if (seen.has(row.date)) throw new Error(`Two rates have the same date (${displayDate(row.date)}). Keep one rate for that day.`);
    seen.add(row.date);
  });
  return [...rows].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}
