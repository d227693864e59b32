import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { ClaimSummary } from '../../rules/refunds/claimSummary';
import { calculateDatedRefund, type PricedLine } from '../../rules/refunds/refund';
import { DatedRefundWorking, rand } from './RefundWorking';
import { fixedText } from '../../rules/refunds/rates';

const line = (date: string, eligibleMl: number, nonEligibleMl = 0): PricedLine => ({ movement: { date, litresMl: eligibleMl + nonEligibleMl }, eligibleMl, nonEligibleMl, unresolvedMl: 0 });
const rule = (id: string, effectiveFrom: string, value: number) => ({ id, kind: 'refund_rate_per_litre', effectiveFrom, value, notes: '' });
const text = (html: string) => html.replace(/<[^>]+>/g, '|').replace(/\|+/g, '|');

describe('dated refund display', () => {
  it('shows the March worked example: slices, the estimate rounded once, and the VAT201 working', () => {
    const rateCalculation = calculateDatedRefund('2027-03-01', '2027-03-31', [rule('rate-a', '2027-01-01', 3.9325), rule('rate-b', '2027-03-15', 4.0125)], 0, [line('2027-03-05', 1_234_567, 100_000), line('2027-03-20', 2_345_678)], [
      { date: '2027-03-14', litresMl: 12_500 },
    ]);
    const shown = text(renderToStaticMarkup(createElement(DatedRefundWorking, { summary: { rateCalculation } as ClaimSummary })));
    expect(shown).toContain('|01/03/2027 to 14/03/2027|1,234.567 L|3.9325|R 4,854.93|15/03/2027 to 31/03/2027|2,345.678 L|4.0125|R 9,412.03|');
    expect(shown).toContain('Estimated refund: R 14,266.97. Rounded once after summing dated eligible allocations. Displayed slice rounding difference: R 0.01.');
    expect(shown).toContain('Reference rate at 31/03/2027: R 4.0125 / L.');
    expect(shown).toContain('|01/03/2027 to 14/03/2027|0.98006|1,347.067 L|112.5 L|1,320 L|110 L|15/03/2027 to 31/03/2027|1.00000|');
    expect(shown).toContain('Adjusted total 3,666 L − non-eligible 110 L = 3,556 L. Adjusted refund: R 14,268.45. Difference from dated estimate: R 1.48.');
    expect(shown).toContain('|SARS calculation policy|');
  });

  it('marks a slice without a rate and withholds the VAT201 working', () => {
    const rateCalculation = calculateDatedRefund('2027-03-01', '2027-03-31', [], 0, [line('2027-03-02', 1000)], []);
    const shown = text(renderToStaticMarkup(createElement(DatedRefundWorking, { summary: { rateCalculation } as ClaimSummary })));
    expect(shown).toContain('|1 L|Rate missing / review|R 0.00|');
    expect(shown).toContain('Complete dated rates and resolve all issue allocations before using VAT201 adjustment working.');
    expect(shown).not.toContain('Displayed slice rounding difference');
  });

  it.each([
    [4.0125, 4, '4.0125'],
    [1, 5, '1.00000'],
    [0.000001, 4, '0.0000'],
    [2.5, 0, '3'],
  ])('writes %d with %d decimals as %s', (value, places, expected) => {
    expect(fixedText(value, places)).toBe(expected);
  });

  it('writes money as R with two decimals and comma groups', () => {
    expect([rand(14266.97), rand(-1.5), rand(0)]).toEqual(['R 14,266.97', '-R 1.50', 'R 0.00']);
  });
});
