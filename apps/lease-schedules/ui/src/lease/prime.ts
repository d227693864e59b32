// A lease that follows the entity's prime rate: the prime at its start, the
// applied rate and the margin as the form enters it.

import { isValidDateText } from '../model/term';
import type { EntityPrimeHistoryRow } from '../records';

export interface EntityPrime {
  entityPrimePercent?: number | null;
  entityPrimeAsAt?: string | null;
  entityPrimeHistory?: EntityPrimeHistoryRow[];
}

export function entityPrimeSet(prime: EntityPrime): boolean {
  return typeof prime.entityPrimePercent === 'number' && Number.isFinite(prime.entityPrimePercent) && (prime.entityPrimeAsAt ?? '').trim() !== '';
}

/** The prime rate in force on the start date, or null. */
export function entityPrimeAtStart(startDate: string, prime: EntityPrime): number | null {
  if (!isValidDateText(startDate)) return null;
  let best: EntityPrimeHistoryRow | null = null;
  for (const row of prime.entityPrimeHistory ?? []) {
    if (!isValidDateText(row.effectiveDate) || row.effectiveDate > startDate) continue;
    if (best === null || row.effectiveDate >= best.effectiveDate) best = row;
  }
  if (best) return best.percent;
  const current = prime.entityPrimePercent;
  const asAt = (prime.entityPrimeAsAt ?? '').trim();
  if (typeof current === 'number' && Number.isFinite(current) && asAt !== '' && asAt <= startDate) return current;
  return null;
}

/** Prime at start plus the margin, never below 0; null while either is unknown. */
export function appliedPrimeRate(startDate: string, margin: number, prime: EntityPrime): number | null {
  if (!entityPrimeSet(prime)) return null;
  const atStart = entityPrimeAtStart(startDate, prime);
  if (atStart === null) return null;
  return Math.max(0, atStart + margin);
}

export type MarginDirection = 'plus' | 'less';

export const directionOf = (margin: number): MarginDirection => (margin < 0 ? 'less' : 'plus');

/** The margin's magnitude as the field shows it. */
export const marginFieldText = (margin: number): string => (margin === 0 ? '0' : String(Math.abs(margin)));

/** The signed margin that leaving the field with the text gives; null when the text changes nothing. */
export function committedMargin(text: string, direction: MarginDirection): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  const n = Number(trimmed);
  if (!Number.isFinite(n)) return null;
  const magnitude = Math.abs(n);
  return direction === 'less' && magnitude !== 0 ? -magnitude : magnitude;
}

/** The margin reported when the direction changes. */
export function marginForDirection(margin: number, direction: MarginDirection): number {
  const magnitude = Math.abs(margin);
  return direction === 'less' && magnitude !== 0 ? -magnitude : magnitude;
}

export const primeUnknownText = 'Set entity prime to fill the applied rate.';

/** "9.60% (10.50% − 0.90% at start)", or the note to set entity prime. */
export function appliedRateText(startDate: string, margin: number, direction: MarginDirection, prime: EntityPrime): string {
  const applied = appliedPrimeRate(startDate, margin, prime);
  const atStart = entityPrimeAtStart(startDate, prime);
  if (applied === null || atStart === null) return primeUnknownText;
  const sign = direction === 'less' ? '−' : '+';
  return `${applied.toFixed(2)}% (${atStart.toFixed(2)}% ${sign} ${Math.abs(margin).toFixed(2)}% at start)`;
}

/** The discount rate a prime-following lease must carry, when it differs from the one it has. */
export function rateToKeep(current: number, applied: number | null, following: boolean, locked: boolean): number | null {
  if (!following || locked || applied === null) return null;
  return Math.abs(current - applied) >= 1e-9 ? applied : null;
}

export interface FollowChange {
  follow: boolean;
  margin: number;
  requestEntityPrime: boolean;
}

/** Ticking or unticking "Follow entity prime". */
export function followToggled(follow: boolean, margin: number, prime: EntityPrime): FollowChange {
  return { follow, margin, requestEntityPrime: follow && !entityPrimeSet(prime) };
}
