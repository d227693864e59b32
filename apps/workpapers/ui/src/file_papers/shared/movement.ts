// The movement of an account from last year and the two-threshold rule that
// decides which movements the papers ask the auditor to investigate. Amounts
// are decimal texts read as whole cents (the first two decimals kept); a
// figure that does not read gives null or false, never an error.

import { amountCents, centsText } from '../../paper/amounts';

/** The paper's thresholds, whole percentages. */
export interface Thresholds {
  percentOfPerformance: number;
  percentMovement: number;
}

export const defaultThresholds: Thresholds = { percentOfPerformance: 10, percentMovement: 10 };

/** Both thresholds are whole numbers from 1 to 100. */
export function thresholdsValid(thresholds: Thresholds): boolean {
  const valid = (n: number) => Number.isInteger(n) && n >= 1 && n <= 100;
  return valid(thresholds.percentOfPerformance) && valid(thresholds.percentMovement);
}

/** An amount text as cents: trimmed, blank is zero, null when it does not read. */
export function cents(text: string): bigint | null {
  return amountCents(text.trim());
}

const figure = (text: string | null): bigint | null => (text === null ? null : cents(text));
const abs = (n: bigint): bigint => (n < 0n ? -n : n);

/** Current minus prior as an amount text; null when either is missing or not an amount. */
export function movement(current: string | null, prior: string | null): string | null {
  const now = figure(current);
  const then = figure(prior);
  if (now === null || then === null) return null;
  return centsText(now - then);
}

/** The movement as a percentage of prior with two decimals (10.00, -0.01); null without a prior to divide by. */
export function percentText(current: string | null, prior: string | null): string | null {
  const now = figure(current);
  const then = figure(prior);
  if (now === null || then === null || then === 0n) return null;
  const d = now - then;
  const scaled = abs(d) * 10000n;
  const size = abs(then);
  let p = scaled / size;
  if ((scaled % size) * 2n >= size) p += 1n;
  const text = `${p / 100n}.${(p % 100n).toString().padStart(2, '0')}`;
  return d < 0n && text !== '0.00' ? `-${text}` : text;
}

/**
 * Whether a movement is investigated: it must be more than percentMovement of
 * last year and more than percentOfPerformance of performance materiality
 * (only the second when last year is zero). A movement exactly on a figure is
 * not investigated; invalid thresholds investigate nothing.
 */
export function investigate(
  current: string | null,
  prior: string | null,
  performanceMateriality: string,
  thresholds: Thresholds,
): boolean {
  const now = figure(current);
  const then = figure(prior);
  const pm = cents(performanceMateriality);
  if (now === null || then === null || pm === null || !thresholdsValid(thresholds)) return false;
  const m = abs(now - then);
  const overMateriality = m * 100n > abs(pm) * BigInt(thresholds.percentOfPerformance);
  if (then === 0n) return now !== 0n && overMateriality;
  return m * 100n > abs(then) * BigInt(thresholds.percentMovement) && overMateriality;
}
