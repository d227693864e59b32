// Exact money and rates of the loan model: amounts are BigInt cents, rates
// BigInt ten-thousandths of a percent. No binary floating point anywhere.

export class MoneyParseError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'MoneyParseError';
  }
}

export type NumericText = { kind: 'blank' } | { kind: 'invalid' } | { kind: 'value'; text: string };

/** Lenient reading of typed or ledger numbers into a plain decimal text. */
export function normaliseNumericText(input: string): NumericText {
  let text = input.trim();
  if (text === '') return { kind: 'blank' };
  text = text.replace(/[\s\u00a0']/g, '');
  let negative = false;
  if (text.startsWith('(') && text.endsWith(')') && text.length >= 2) {
    text = text.slice(1, -1);
    negative = true;
  }
  let i = 0;
  let before: string | null = null;
  let after: string | null = null;
  if (text[i] === '+' || text[i] === '-') before = text[i++]!;
  if (text[i] === 'R' || text[i] === 'r') {
    i++;
    if (text[i] === '+' || text[i] === '-') after = text[i++]!;
  }
  if (before !== null && after !== null) return { kind: 'invalid' };
  if (before === '-') negative = !negative;
  if (after === '-') negative = !negative;
  text = text.slice(i);
  if (text === '') return { kind: 'invalid' };
  const lastComma = text.lastIndexOf(',');
  const lastPoint = text.lastIndexOf('.');
  if (lastComma >= 0 && lastPoint >= 0) {
    if (lastComma > lastPoint) {
      text = text.replace(/\./g, '').replace(',', '.');
    } else {
      text = text.replace(/,/g, '');
    }
  } else if (lastComma >= 0) {
    const tail = text.length - lastComma - 1;
    if (tail === 1 || tail === 2) {
      text = text.slice(0, lastComma).replace(/,/g, '') + '.' + text.slice(lastComma + 1);
    } else {
      text = text.replace(/,/g, '');
    }
  } else if (lastPoint >= 0 && text.indexOf('.') !== lastPoint) {
    const tail = text.length - lastPoint - 1;
    if (tail === 1 || tail === 2) {
      text = text.slice(0, lastPoint).replace(/\./g, '') + '.' + text.slice(lastPoint + 1);
    } else {
      text = text.replace(/\./g, '');
    }
  }
  if (!/^(\d+\.?\d*|\.\d+)$/.test(text)) return { kind: 'invalid' };
  if (/^[0.]*$/.test(text)) negative = false;
  return { kind: 'value', text: negative ? `-${text}` : text };
}

function separatorsAllowed(input: string): 'ok' | 'ambiguous' | 'not-amount' {
  const bare = input.replace(/[Rr()\s\u00a0'+-]/g, '');
  if (bare.includes(',')) {
    if (bare.includes('.')) {
      if (/^\d{1,3}(,\d{3})+\.\d*$/.test(bare)) return 'ok';
      if (/^(\d+|\d{1,3}(\.\d{3})+),\d{1,2}$/.test(bare)) return 'ok';
      return 'ambiguous';
    }
    if (/^\d*,\d{1,2}$/.test(bare)) return 'ok';
    if (/^\d{1,3}(,\d{3})+$/.test(bare)) return 'ok';
    return 'ambiguous';
  }
  const points = (bare.match(/\./g) ?? []).length;
  if (points >= 2 && !/^\d{1,3}(\.\d{3})+$/.test(bare)) return 'not-amount';
  return 'ok';
}

/** A rand amount as typed or as a ledger shows it, to cents. */
export function parseRandAmount(input: string): bigint {
  const notAmount = () => new MoneyParseError(`${input} is not a rand amount.`);
  const separators = separatorsAllowed(input);
  if (separators === 'ambiguous') {
    throw new MoneyParseError(`${input} has ambiguous separators. Use 1234.56 or 1 234,56; no amount was changed.`);
  }
  if (separators === 'not-amount') throw notAmount();
  let text = input.trim();
  const wrapped = /^[Rr]\s*\((.*)\)$/s.exec(text);
  if (wrapped) text = `(R${wrapped[1]})`;
  const normal = normaliseNumericText(text);
  if (normal.kind !== 'value') throw notAmount();
  let digits = normal.text;
  const negative = digits.startsWith('-');
  if (negative) digits = digits.slice(1);
  const [whole = '', decimals = ''] = digits.split('.');
  if (decimals.length > 2) {
    throw new MoneyParseError(`${input} has more than two decimal places. Cents are the smallest unit Loan Book stores.`);
  }
  if (whole === '' && decimals === '') throw notAmount();
  const cents = BigInt(whole === '' ? '0' : whole) * 100n + BigInt((decimals + '00').slice(0, 2));
  return negative ? -cents : cents;
}

export function parseNonNegativeAmount(input: string, negativeMessage: string): bigint {
  const cents = parseRandAmount(input);
  if (cents < 0n) throw new MoneyParseError(negativeMessage);
  return cents;
}

/** The magnitude of a typed negative amount, or null. */
export function negativeAmountMagnitude(input: string): bigint | null {
  try {
    const cents = parseRandAmount(input);
    return cents < 0n ? -cents : null;
  } catch {
    return null;
  }
}

export function absCents(cents: bigint): bigint {
  return cents < 0n ? -cents : cents;
}

export function formatCentsPlain(cents: bigint): string {
  const magnitude = absCents(cents);
  const text = `${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `-${text}` : text;
}

function groupThousands(whole: string): string {
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

/** 1 234 567.89; negatives in parentheses. */
export function formatCents(cents: bigint): string {
  const magnitude = absCents(cents);
  const text = `${groupThousands((magnitude / 100n).toString())}.${(magnitude % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `(${text})` : text;
}

/** The resting display of a money box: R 1 234.56, -R 1 234.56. */
export function formatRand(input: string): string {
  if (input === '') return '';
  const cents = parseRandAmount(input);
  const magnitude = absCents(cents);
  const text = `R ${groupThousands((magnitude / 100n).toString())}.${(magnitude % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `-${text}` : text;
}

export function sumCents(values: Iterable<bigint>): bigint {
  let total = 0n;
  for (const value of values) total += value;
  return total;
}

export function compareCents(a: bigint, b: bigint): -1 | 0 | 1 {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function minCents(a: bigint, b: bigint): bigint {
  return a < b ? a : b;
}

/** The model's one rounding: exact division, half away from zero. */
export function roundedDivide(numerator: bigint, denominator: bigint): bigint {
  if (denominator === 0n) throw new MoneyParseError('Division by zero in an exact money calculation.');
  let n = numerator;
  let d = denominator;
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const magnitude = n < 0n ? -n : n;
  let quotient = magnitude / d;
  if ((magnitude % d) * 2n >= d) quotient += 1n;
  return n < 0n ? -quotient : quotient;
}

export function interestForDays(balanceCents: bigint, rateScaled: bigint, days: number, denominator: number): bigint {
  if (!Number.isInteger(days) || days < 0) throw new MoneyParseError(`Day count ${days} is not a non-negative whole number.`);
  if (!Number.isInteger(denominator) || denominator <= 0) {
    throw new MoneyParseError(`Day-count denominator ${denominator} is not positive.`);
  }
  return roundedDivide(balanceCents * rateScaled * BigInt(days), 1_000_000n * BigInt(denominator));
}

/** A percentage as typed (or a number) to ten-thousandths of a percent. */
export function parseRatePercent(input: string | number): bigint {
  const text = (typeof input === 'number' ? String(input) : input).trim();
  if (!/^(\d+\.?\d*|\.\d+)$/.test(text)) throw new MoneyParseError(`"${text}" is not an interest rate percentage.`);
  const [whole = '', decimals = ''] = text.split('.');
  if (decimals.length > 4) {
    throw new MoneyParseError(`"${text}"% cannot be stored exactly. Loan Book holds rates to four decimal places of a percent.`);
  }
  return BigInt(whole === '' ? '0' : whole) * 10_000n + BigInt((decimals + '0000').slice(0, 4));
}

export function formatRatePercent(scaled: bigint): string {
  const magnitude = scaled < 0n ? -scaled : scaled;
  const fraction = (magnitude % 10_000n).toString().padStart(4, '0').replace(/0+$/, '');
  const text = fraction === '' ? `${magnitude / 10_000n}` : `${magnitude / 10_000n}.${fraction}`;
  return scaled < 0n ? `-${text}` : text;
}
