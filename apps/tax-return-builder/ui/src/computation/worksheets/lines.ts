// What the five worksheets share: their generated lines and the way their
// messages write amounts and rates.

import { groupDigits } from '@ledvik/ui-shared/decimal';
import { roundRand } from '../../document/rounding';
import { expectedSignWarning } from '../catalogue';

/** A line a worksheet adds to taxable income. */
export interface WorksheetLine {
  description: string;
  amount: number;
  calculatedAmount: number;
  group: string;
  subcategory: string;
  direction: 'Add-back' | 'Deduction';
  warning: string;
}

/** A worksheet line; a deduction, or every line when `checkAll`, carries its expected-sign check. */
export function worksheetLine(
  place: { group: string; subcategory: string; checkAll: boolean },
  description: string,
  amount: number,
  direction: 'Add-back' | 'Deduction',
): WorksheetLine {
  const line = { description, amount, calculatedAmount: amount, group: place.group, subcategory: place.subcategory, direction, warning: '' };
  if (place.checkAll || direction === 'Deduction') line.warning = expectedSignWarning(line);
  return line;
}

export const sumOf = (lines: readonly { amount: number }[]) => lines.reduce((s, l) => s + l.amount, 0);

function grouped(fixed: string): string {
  const negative = fixed.startsWith('-');
  const [whole, fraction] = (negative ? fixed.slice(1) : fixed).split('.');
  return (negative ? '-' : '') + groupDigits(whole!, ',') + (fraction ? `.${fraction}` : '');
}

/** An amount with comma thousands and at most three decimals: 40,000 or 1,234.5. */
export function amountText(value: number): string {
  const fixed = value.toFixed(3).replace(/\.?0+$/, '');
  return grouped(fixed === '-0' ? '0' : fixed);
}

/** "R" and the amount in whole rand with comma thousands: R150,000. */
export function wholeRandText(value: number): string {
  const whole = roundRand(value);
  return `R${grouped(String(whole === 0 ? 0 : whole))}`;
}

/** A percent rate: whole as it is (80%), else with two decimals (62.50%). */
export function rateText(rate: number): string {
  return Number.isInteger(rate) ? `${rate}%` : `${rate.toFixed(2)}%`;
}
