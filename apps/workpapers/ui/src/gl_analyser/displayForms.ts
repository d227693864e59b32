// The GL analyser's own display forms for dates, amounts and counts.

export { displayDate, todayDisplayDate as todayDisplay } from '@ledvik/ui-shared/display';

/** A whole number with a comma between every three digits. */
export function groupDigits(whole: string): string {
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/** A count with its thousands commas. */
export function displayCount(count: number): string {
  return groupDigits(String(Math.trunc(count)));
}

/** "1 posting", "2 postings". */
export function postingCount(count: number): string {
  return `${displayCount(count)} posting${count === 1 ? '' : 's'}`;
}

interface Figure {
  negative: boolean;
  text: string; // grouped whole part and two decimals
}

// The figure of an amount text (digits, point and minus kept), exact, or null when nothing usable is left.
function figure(text: string): Figure | null {
  const kept = text.replace(/[^0-9.-]/g, '');
  const match = /^(-?)(\d*)(?:\.(\d*))?$/.exec(kept);
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) return null;
  let whole = match[2]!.replace(/^0+(?=\d)/, '') || '0';
  let fraction = match[3] ?? '';
  if (fraction.length > 2) {
    // Round half away from zero on the digits, never through a binary number.
    const cents = BigInt(whole + fraction.slice(0, 2)) + (fraction[2]! >= '5' ? 1n : 0n);
    const padded = cents.toString().padStart(3, '0');
    whole = padded.slice(0, -2);
    fraction = padded.slice(-2);
  }
  fraction = fraction.padEnd(2, '0');
  const zero = /^0+$/.test(whole + fraction);
  return { negative: match[1] === '-' && !zero, text: `${groupDigits(whole)}.${fraction}` };
}

/** An amount with thousands commas and two decimals, a negative in round brackets; unusable text as it came. */
export function displayAmount(text: string | null | undefined): string {
  const value = text ?? '';
  const found = figure(value);
  if (!found) return value;
  return found.negative ? `(${found.text})` : found.text;
}

/** A ledger total: the amount form with "R" in front (inside the brackets); empty shows "—". */
export function displayTotal(text: string | null | undefined): string {
  const value = text ?? '';
  if (value.trim() === '') return '—';
  const found = figure(value);
  if (!found) return value;
  return found.negative ? `(R${found.text})` : `R${found.text}`;
}

const rungLabels: Readonly<Record<string, string>> = {
  A: 'Named on the ledger',
  B: 'Same reference, same date, and it balances',
  C: 'Same reference, and it balances across the dates',
  D: 'Same reference. Part of the other side is not in this ledger',
  E: 'Possible only: the same amount on the same date. Not chosen',
  F: 'No other side in this ledger',
};

/** The label of an other-side rung; any other rung as it is. */
export function rungLabel(rung: string): string {
  return Object.prototype.hasOwnProperty.call(rungLabels, rung) ? rungLabels[rung]! : rung;
}
