// A mixed-use issue split by an eligible percentage, exactly in integers:
// eligible millilitres rounded down, the two portions adding to the issue.

export type Apportionment = { ok: true; eligiblePercentage: number; eligibleMl: number; nonEligibleMl: number } | { ok: false; message: string };

export const PERCENT_TWO_PLACES = 'Eligible percentage supports at most two decimal places.';

export function apportion(issueMl: number, percentage: number | null | undefined): Apportionment {
  if (!Number.isSafeInteger(issueMl) || issueMl < 0) return { ok: false, message: 'Issue millilitres must be a safe non-negative integer.' };
  if (typeof percentage !== 'number' || !Number.isFinite(percentage)) return { ok: false, message: 'Enter an eligible percentage.' };
  const basis = Math.round(percentage * 100);
  if (Math.abs(basis / 100 - percentage) > 0.000000001) return { ok: false, message: PERCENT_TWO_PLACES };
  if (basis < 0 || basis > 10_000) return { ok: false, message: 'Eligible percentage must be between 0% and 100%.' };
  const eligibleMl = Math.floor(issueMl / 10_000) * basis + Math.floor(((issueMl % 10_000) * basis) / 10_000);
  return { ok: true, eligiblePercentage: percentage, eligibleMl, nonEligibleMl: issueMl - eligibleMl };
}
