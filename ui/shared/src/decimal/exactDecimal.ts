// Exact decimal arithmetic on text, for amounts the page adds, compares or
// shows. A value is an integer count of units at a scale (digits after the
// point), held as a BigInt: nothing passes through binary floating point.

export interface ExactDecimal {
  /** The value times 10^scale. */
  units: bigint;
  /** Digits after the decimal point. */
  scale: number;
}

const canonicalShape = /^(-?)(\d+)(?:\.(\d+))?$/;

/** The value of a plain decimal text ("-12.50", "3"), or null for anything else. */
export function parseDecimal(text: string): ExactDecimal | null {
  const m = canonicalShape.exec(text);
  if (!m) return null;
  const fraction = m[3] ?? '';
  const units = BigInt(m[2]! + fraction);
  return { units: m[1] === '-' ? -units : units, scale: fraction.length };
}

export function notCanonicalMessage(text: string): string {
  return `Not a canonical decimal: '${text}'`;
}

/** The value of a plain decimal text; anything else throws "Not a canonical decimal: '<text>'". */
export function requireDecimal(text: string): ExactDecimal {
  const d = parseDecimal(text);
  if (!d) throw new Error(notCanonicalMessage(text));
  return d;
}

/** The same value at a scale at least its own. */
export function atScale(d: ExactDecimal, scale: number): ExactDecimal {
  if (scale <= d.scale) return d;
  return { units: d.units * 10n ** BigInt(scale - d.scale), scale };
}

export function addDecimals(a: ExactDecimal, b: ExactDecimal): ExactDecimal {
  const scale = Math.max(a.scale, b.scale);
  return { units: atScale(a, scale).units + atScale(b, scale).units, scale };
}

export function negateDecimal(d: ExactDecimal): ExactDecimal {
  return { units: -d.units, scale: d.scale };
}

export function subtractDecimals(a: ExactDecimal, b: ExactDecimal): ExactDecimal {
  return addDecimals(a, negateDecimal(b));
}

export function compareDecimals(a: ExactDecimal, b: ExactDecimal): -1 | 0 | 1 {
  const scale = Math.max(a.scale, b.scale);
  const x = atScale(a, scale).units;
  const y = atScale(b, scale).units;
  return x < y ? -1 : x > y ? 1 : 0;
}

export function absDecimal(d: ExactDecimal): ExactDecimal {
  return d.units < 0n ? negateDecimal(d) : d;
}

/** The sum of decimal texts at the largest scale among them; "0" for none. Throws on a text that does not read. */
export function sumDecimalTexts(texts: Iterable<string>): string {
  let total: ExactDecimal = { units: 0n, scale: 0 };
  for (const text of texts) total = addDecimals(total, requireDecimal(text));
  return decimalText(total);
}

/** The canonical text of a plain decimal: no trailing fractional zeros, no point without a fraction ("75000.00" is "75000"); other text unchanged. */
export function canonicalDecimalText(text: string): string {
  const value = parseDecimal(text.trim());
  if (!value) return text;
  let { units, scale } = value;
  while (scale > 0 && units % 10n === 0n) {
    units /= 10n;
    scale -= 1;
  }
  return decimalText({ units, scale });
}

/** Rounded to a number of places, halves away from zero. */
export function roundHalfAwayFromZero(d: ExactDecimal, places: number): ExactDecimal {
  if (d.scale <= places) return atScale(d, places);
  const divisor = 10n ** BigInt(d.scale - places);
  const magnitude = d.units < 0n ? -d.units : d.units;
  let whole = magnitude / divisor;
  if ((magnitude % divisor) * 2n >= divisor) whole += 1n;
  return { units: d.units < 0n ? -whole : whole, scale: places };
}

/** The exact product: the units multiplied, the scales added. */
export function multiplyDecimals(a: ExactDecimal, b: ExactDecimal): ExactDecimal {
  return { units: a.units * b.units, scale: a.scale + b.scale };
}

/** The exact product rounded to cents, halves away from zero; the sign is applied after rounding. */
export function productToCents(a: ExactDecimal, b: ExactDecimal): ExactDecimal {
  return roundHalfAwayFromZero(multiplyDecimals(a, b), 2);
}

/** The plain text of a value, at its scale ("-0.50", "12"); a zero never carries a minus. */
export function decimalText(d: ExactDecimal): string {
  const negative = d.units < 0n;
  const digits = (negative ? -d.units : d.units).toString().padStart(d.scale + 1, '0');
  const whole = digits.slice(0, digits.length - d.scale);
  const fraction = digits.slice(digits.length - d.scale);
  return `${negative ? '-' : ''}${whole}${d.scale > 0 ? `.${fraction}` : ''}`;
}

export interface GroupedOptions {
  /** Places after the point, rounded half away from zero (default 2). */
  places?: number;
  /** Between groups of three digits (default one space). */
  separator?: string;
}

/** Digits with a separator between groups of three, counted from the right. */
export function groupDigits(digits: string, separator: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, separator);
}

/**
 * A value for reading: rounded to the places, digits grouped in threes, a
 * minus only when the rounded value is not zero. Text that is not a plain
 * decimal is returned unchanged.
 */
export function groupedDecimalText(text: string, options: GroupedOptions = {}): string {
  const d = parseDecimal(text.trim());
  if (!d) return text;
  const rounded = roundHalfAwayFromZero(d, options.places ?? 2);
  const plain = decimalText(absDecimal(rounded));
  const [whole, fraction] = plain.split('.');
  const grouped = groupDigits(whole!, options.separator ?? ' ') + (fraction !== undefined ? `.${fraction}` : '');
  return rounded.units < 0n ? `-${grouped}` : grouped;
}

// ---- Amounts as people type them ------------------------------------------

/** What a typed amount reads as: nothing, its canonical decimal text, or not an amount. */
export type AmountReading = { kind: 'blank' } | { kind: 'amount'; text: string } | { kind: 'invalid' };

const signs = /^[+-]/;

/** Whether whole digits are grouped as "1,234,567": one to three digits, then groups of exactly three. */
function groupedWhole(whole: string, separator: string): boolean {
  const groups = whole.split(separator);
  return /^\d{1,3}$/.test(groups[0]!) && groups.slice(1).every((group) => /^\d{3}$/.test(group));
}

/**
 * Reads an amount as it is typed: blanks (non-breaking ones too) and
 * apostrophes are ignored, parentheses make it negative, an optional sign and
 * "R" (either case) may lead, and "," or "." is taken as the decimal point or
 * a thousands separator by where it stands ("12.5.6" reads 125.6). With
 * `groupedThousands`, a thousands separator must stand before groups of
 * exactly three digits ("1.2.3" and "1,2345" are then not amounts), as the
 * papers that name such texts refused have it. The result is canonical
 * decimal text with the fraction as typed ("1250000.5", "-1000.00"); a zero
 * carries no minus.
 */
export function readAmount(typed: string, options: { groupedThousands?: boolean } = {}): AmountReading {
  let text = typed.replace(/[\s\u00a0\u202f']/g, '');
  if (text === '') return { kind: 'blank' };
  let negative = false;
  if (text.length >= 2 && text.startsWith('(') && text.endsWith(')')) {
    negative = true;
    text = text.slice(1, -1);
  }
  let before: string | null = null;
  let after: string | null = null;
  if (signs.test(text)) {
    before = text[0]!;
    text = text.slice(1);
  }
  if (/^[Rr]/.test(text)) {
    text = text.slice(1);
    if (signs.test(text)) {
      after = text[0]!;
      text = text.slice(1);
    }
  }
  if (before !== null && after !== null) return { kind: 'invalid' };
  if (before === '-' || after === '-') negative = !negative;
  const lastComma = text.lastIndexOf(',');
  const lastStop = text.lastIndexOf('.');
  let point = -1;
  let thousands = '';
  if (lastComma >= 0 && lastStop >= 0) {
    point = Math.max(lastComma, lastStop);
    thousands = lastComma > lastStop ? '.' : ',';
  } else if (lastComma >= 0) {
    const tail = text.length - lastComma - 1;
    if (tail === 1 || tail === 2) point = lastComma;
    thousands = ',';
  } else if (lastStop >= 0 && text.indexOf('.') !== lastStop) {
    const tail = text.length - lastStop - 1;
    if (tail === 1 || tail === 2) point = lastStop;
    thousands = '.';
  } else if (lastStop >= 0) {
    point = lastStop;
  }
  if (thousands !== '') {
    const whole = point >= 0 ? text.slice(0, point) : text;
    // A separator between thousands stands before every group of three.
    if (options.groupedThousands && whole.includes(thousands) && !groupedWhole(whole, thousands)) return { kind: 'invalid' };
    text = whole.split(thousands).join('') + (point >= 0 ? `.${text.slice(point + 1)}` : '');
  }
  const m = /^(?:(\d+)(?:\.(\d*))?|\.(\d+))$/.exec(text);
  if (!m) return { kind: 'invalid' };
  const whole = m[1] ?? '0';
  const fraction = m[2] ?? m[3] ?? '';
  const value = requireDecimal(fraction === '' ? whole : `${whole}.${fraction}`);
  const signed = negative && value.units !== 0n ? negateDecimal(value) : value;
  return { kind: 'amount', text: decimalText(signed) };
}

/**
 * "R 1,250,000.00": two places, comma thousands, a minus before the R; text
 * that is not a plain decimal is returned unchanged. A typed or kept amount
 * with more places is rounded half away from zero to the cent it is nearest
 * (so -0.001 reads "R 0.00"); the display's `moneyText` cuts instead, for
 * figures that must never show a cent they do not hold.
 */
export function randAmountText(text: string): string {
  const shown = groupedDecimalText(text, { separator: ',' });
  if (shown === text && parseDecimal(text.trim()) === null) return text;
  return shown.startsWith('-') ? `-R ${shown.slice(1)}` : `R ${shown}`;
}
