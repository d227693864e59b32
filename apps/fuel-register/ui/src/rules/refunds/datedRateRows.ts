// The dated refund calculation as Field and Value rows, the way both
// workbooks print it: coverage, rounding, each slice, the policy and the
// VAT201 adjustment working.

import { calculationPolicy, VAT201_ADJUSTMENT_BASIS } from './calculationPolicy';
import { fixedText } from './rates';
import type { RateCalculation } from './refund';

export type DatedRateValue = string | number;

const dates = (s: { startDate: string; endDate: string }): string => `${s.startDate} to ${s.endDate}`;

function references(slice: RateCalculation['slices'][number]): string {
  if (slice.error) return 'No applicable valid dated rule';
  return slice.rateRuleIds.length > 0 ? slice.rateRuleIds.join('; ') : 'Undated legacy rate';
}

/** The rows in their printed order. */
export function datedRateWorkingRows(calc: RateCalculation): Array<[string, DatedRateValue]> {
  const rows: Array<[string, DatedRateValue]> = [
    ['Dated rate coverage', calc.errors.length === 0 ? 'Complete' : calc.errors.join('; ')],
    ['Refund rounding adjustment: total minus displayed slices', calc.roundingAdjustment],
  ];
  for (const slice of calc.slices) {
    const d = dates(slice);
    rows.push(
      [`Dated rate ${d} (R/L)`, slice.error ?? slice.rate],
      [`Dated rule references ${d}`, references(slice)],
      [`Eligible issue litres ${d}`, slice.eligibleIssueLitres],
      [`Dated refund ${d}`, slice.refundAmount],
    );
  }
  rows.push(['VAT201 adjustment basis', VAT201_ADJUSTMENT_BASIS], ['Calculation policy', calculationPolicy.address]);
  const adj = calc.vat201Adjustment;
  if (!adj) {
    rows.push(['VAT201 adjustment', 'Unavailable: resolve rate coverage and issue allocations.']);
    return rows;
  }
  rows.push(['VAT201 reference rate at period end (R/L)', adj.referenceRate]);
  for (const line of adj.lines) {
    const d = dates(line);
    rows.push(
      [`VAT201 factor ${d}`, fixedText(line.factor, 5)],
      [`VAT201 total used ${d}`, line.totalUsedLitres],
      [`VAT201 non-eligible ${d}`, line.nonEligibleLitres],
      [`VAT201 adjusted total ${d}`, line.adjustedTotalUsedLitres],
      [`VAT201 adjusted non-eligible ${d}`, line.adjustedNonEligibleLitres],
    );
  }
  rows.push(
    ['VAT201 adjusted total used (whole L)', adj.adjustedTotalUsedLitres],
    ['VAT201 adjusted non-eligible (whole L)', adj.adjustedNonEligibleLitres],
    ['VAT201 adjusted eligible (whole L)', adj.adjustedEligibleLitres],
    ['VAT201 adjusted refund', adj.refundAmount],
    ['VAT201 adjustment difference from dated estimate', adj.differenceFromDatedEstimate],
  );
  return rows;
}
