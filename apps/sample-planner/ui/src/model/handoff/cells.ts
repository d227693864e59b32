// How the hand-off builders turn model values into workbook cells and
// readable words. Amounts stay decimal text (or BigInt cents) until the very
// cell that shows them; nothing here goes through binary floating point
// except a finished amount of at most two decimals, which a spreadsheet
// number holds exactly enough to show.

const formulaStart = /^\s*[=+\-@]/;

/** A text that a spreadsheet would read as a formula gets an apostrophe in front. */
export function escapeCellText(text: string | null | undefined): string | null {
  if (text === null || text === undefined || text === '') return null;
  // Most texts start with a visible ASCII character other than those four: neither a blank nor a formula's start.
  const first = text.charCodeAt(0);
  if (first > 0x20 && first < 0x7f && first !== 0x3d && first !== 0x2b && first !== 0x2d && first !== 0x40) return text;
  return formulaStart.test(text) ? `'${text}` : text;
}

/** Lists are joined with "; " and then escaped. */
export function escapeCellList(items: readonly string[] | null | undefined): string | null {
  if (!items || items.length === 0) return null;
  return escapeCellText(items.join('; '));
}

const canonicalDecimal = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?$/;
const maxSafeCents = BigInt(Number.MAX_SAFE_INTEGER);

export function isCanonicalDecimal(text: string): boolean {
  return canonicalDecimal.test(text);
}

/**
 * The value an amount cell holds: a number for at most two decimals whose
 * cents are a safe integer, otherwise the decimal text itself; none for an
 * absent amount.
 */
export function amountCellValue(text: string | null | undefined): number | string | null {
  if (text === null || text === undefined || text === '') return null;
  const parts = parseDecimal(text);
  if (!parts || parts.scale > 2) return text;
  const cents = parts.units * 10n ** BigInt(2 - parts.scale);
  const magnitude = cents < 0n ? -cents : cents;
  if (magnitude > maxSafeCents) return text;
  return Number(cents) / 100;
}

interface DecimalParts {
  units: bigint;
  scale: number;
}

function parseDecimal(text: string): DecimalParts | null {
  if (!canonicalDecimal.test(text)) return null;
  const negative = text.startsWith('-');
  const body = negative ? text.slice(1) : text;
  const [whole, fraction = ''] = body.split('.');
  const units = BigInt(whole + fraction);
  return { units: negative ? -units : units, scale: fraction.length };
}

function formatDecimal(units: bigint, scale: number): string {
  const negative = units < 0n;
  let digits = (negative ? -units : units).toString();
  if (scale > 0) {
    digits = digits.padStart(scale + 1, '0');
    digits = `${digits.slice(0, -scale)}.${digits.slice(-scale)}`;
  }
  return negative && units !== 0n ? `-${digits}` : digits;
}

/**
 * The exact sum of canonical decimal texts at the largest scale among them
 * (at least `minScale`); null when a term is not a canonical decimal.
 */
export function sumDecimals(terms: readonly string[], minScale = 0): string | null {
  const parsed = terms.map(parseDecimal);
  if (parsed.some((p) => p === null)) return null;
  const scale = Math.max(minScale, ...parsed.map((p) => p!.scale));
  let total = 0n;
  for (const p of parsed) total += p!.units * 10n ** BigInt(scale - p!.scale);
  return formatDecimal(total, scale);
}

/** a - b, exactly, at the larger scale; null unless both are canonical. */
export function subtractDecimals(a: string, b: string): string | null {
  const pb = parseDecimal(b);
  if (!pb) return null;
  return sumDecimals([a, formatDecimal(-pb.units, pb.scale)]);
}

/** The canonical comparison form: trailing fraction zeros and a zero's minus sign dropped. */
export function canonicalFigure(text: string | null | undefined): string | null {
  if (text === null || text === undefined) return null;
  const parts = parseDecimal(text);
  if (!parts) return null;
  let { units, scale } = parts;
  while (scale > 0 && units % 10n === 0n) {
    units /= 10n;
    scale -= 1;
  }
  return formatDecimal(units, scale);
}

export function figuresEqual(a: string | null | undefined, b: string | null | undefined): boolean {
  const ca = canonicalFigure(a);
  return ca !== null && ca === canonicalFigure(b);
}

/** "risk_targeted" -> "Risk targeted". */
export function readableWord(key: string): string {
  const spaced = key.replaceAll('_', ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/** One collation for every sort the hand-off prints, so a packet reads the same on every machine. */
export const handoffCollator = new Intl.Collator('en');

const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A "YYYY-MM-DD" date as a date cell at midnight (UTC), or the build's refusal. */
export function dateCellValue(label: string, text: string | null | undefined): Date | null {
  if (text === null || text === undefined || text === '') return null;
  const m = isoDate.exec(text);
  if (!m) throw new Error(`${label} must be an ISO date (yyyy-mm-dd): ${text}`);
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) {
    throw new Error(`${label} is not a valid date: ${text}`);
  }
  return date;
}

const isoDateTime = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/;

/** An RFC 3339 time as a date-time cell, or the build's refusal. */
export function dateTimeCellValue(label: string, text: string | null | undefined): Date | null {
  if (text === null || text === undefined || text === '') return null;
  const time = Date.parse(text);
  if (!isoDateTime.test(text) || Number.isNaN(time)) throw new Error(`${label} must be an ISO date-time: ${text}`);
  return new Date(time);
}
