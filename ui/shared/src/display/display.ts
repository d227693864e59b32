// How a page shows amounts, counts, dates and column letters.
// Amounts stay decimal text; the one sum the page does (debits minus credits)
// is exact, on BigInt.

import { decimalText, groupDigits, parseDecimal, subtractDecimals } from '../decimal/exactDecimal';

const decimalShape = /^(-?)(\d+)(?:\.(\d+))?$/;

interface Decimal {
  negative: boolean;
  whole: string;
  fraction: string;
}

function readDecimal(text: string): Decimal | null {
  const m = decimalShape.exec(text.trim().replace(/,/g, ''));
  if (!m) return null;
  return { negative: m[1] === '-', whole: m[2]!, fraction: m[3] ?? '' };
}

function groupThousands(digits: string): string {
  return groupDigits(digits, ',');
}

/** "R 1,234.50" for 1234.5; two decimals, cut and not rounded; other texts unchanged. */
export function moneyText(text: string): string {
  const d = readDecimal(text);
  if (!d) return text;
  const cents = (d.fraction + '00').slice(0, 2);
  return `${d.negative ? '-' : ''}R ${groupThousands(d.whole)}.${cents}`;
}

const nameSeparator = ' · ';

/**
 * An account as a page names it: its code, then its name, each part once.
 * A code column that already carries the name ("40000 · Sales" beside
 * "Sales"), a name column that carries the code, or a name that repeats its
 * own words still reads "40000 · Sales". The parts of the code and of the
 * name are split at " · "; `joiner` stands between the code and what the
 * name adds. A blank code and name read as the code.
 */
export function accountText(code: string, name: string | null | undefined, joiner = nameSeparator): string {
  const shown: string[] = [];
  const fresh = (text: string): string => {
    const parts: string[] = [];
    for (const part of text.split(/\s*·\s*/)) {
      const trimmed = part.trim();
      if (trimmed === '' || shown.includes(trimmed)) continue;
      shown.push(trimmed);
      parts.push(trimmed);
    }
    return parts.join(nameSeparator);
  };
  const coded = fresh(code);
  const named = fresh(name ?? '');
  if (coded === '') return named === '' ? code : named;
  return named === '' ? coded : `${coded}${joiner}${named}`;
}

/** Empty for a blank text, else the money text. */
export function optionalMoneyText(text: string | null | undefined): string {
  if (text === null || text === undefined || text.trim() === '') return '';
  return moneyText(text);
}

/** A whole number with "," between groups of three, whatever the system's language. */
export function countText(n: number | bigint): string {
  const s = typeof n === 'bigint' ? n.toString() : Math.trunc(n).toString();
  const negative = s.startsWith('-');
  return (negative ? '-' : '') + groupThousands(negative ? s.slice(1) : s);
}

/** "1 line", "3 lines", "1,204 journals": the count and its noun, one or many. */
export function countOf(n: number | bigint, one: string, many = `${one}s`): string {
  return `${countText(n)} ${n === 1 || n === 1n ? one : many}`;
}

/** A count grouped as the system's own language groups numbers. */
export function localCountText(n: number): string {
  return n.toLocaleString();
}

/** The exact decimal text of a minus b, or null when either does not read. */
export function exactDifference(a: string, b: string): string | null {
  const x = parseDecimal(a.trim().replace(/,/g, ''));
  const y = parseDecimal(b.trim().replace(/,/g, ''));
  if (!x || !y) return null;
  return decimalText(subtractDecimals(x, y));
}

/** Spreadsheet letters of a 0-based column: 0 is A, 26 is AA, 702 is AAA. */
export function columnLetters(index: number): string {
  let n = Math.trunc(index) + 1;
  let out = '';
  while (n > 0) {
    const rem = (n - 1) % 26;
    out = String.fromCharCode(65 + rem) + out;
    n = Math.floor((n - 1) / 26);
  }
  return out;
}

/** DD/MM/YYYY for a YYYY-MM-DD text; empty for any other text. */
export function dateText(text: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : '';
}

const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;
const isoDateTime = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/;

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** A date as DD/MM/YYYY: "YYYY-MM-DD" rearranged, a date and time as its local date; any other text unchanged. */
export function displayDate(text: string | null | undefined): string {
  const value = text ?? '';
  const match = isoDate.exec(value);
  if (match) return `${match[3]}/${match[2]}/${match[1]}`;
  if (isoDateTime.test(value)) {
    const when = new Date(value);
    if (!Number.isNaN(when.getTime())) {
      return `${twoDigits(when.getDate())}/${twoDigits(when.getMonth() + 1)}/${when.getFullYear()}`;
    }
  }
  return value;
}

/** A sentence made elsewhere as shown: each date written as stored ("from 2025-03-01") in DD/MM/YYYY. */
export function datesShownIn(text: string): string {
  return text.replace(/(?<![\d-])(\d{4})-(\d{2})-(\d{2})(?![\d-])/g, '$3/$2/$1');
}

/** Today's local date as DD/MM/YYYY. */
export function todayDisplayDate(now: Date = new Date()): string {
  return `${twoDigits(now.getDate())}/${twoDigits(now.getMonth() + 1)}/${now.getFullYear()}`;
}

const isoDateAndTime = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})/;

/**
 * A time stamp as "DD/MM/YYYY HH:MM UTC": a stamp with its zone is read as
 * the instant it names, one without a zone as a UTC time; a bare
 * "YYYY-MM-DD" as DD/MM/YYYY; any other text unchanged.
 */
export function displayTime(text: string | null | undefined): string {
  const value = text ?? '';
  if (isoDate.test(value)) return displayDate(value);
  const parts = isoDateAndTime.exec(value);
  if (!parts) return value;
  const zoned = /(?:Z|[+-]\d{2}:?\d{2})$/i.test(value.trim());
  const when = zoned ? new Date(value.trim()) : null;
  if (when && !Number.isNaN(when.getTime())) {
    const day = `${twoDigits(when.getUTCDate())}/${twoDigits(when.getUTCMonth() + 1)}/${when.getUTCFullYear()}`;
    return `${day} ${twoDigits(when.getUTCHours())}:${twoDigits(when.getUTCMinutes())} UTC`;
  }
  return `${parts[3]}/${parts[2]}/${parts[1]} ${parts[4]}:${parts[5]} UTC`;
}
