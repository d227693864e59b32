import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { defaultLeaseInput } from '../model/form';
import type { AmortizationRow } from '../records';
import { PaymentVisualisationDialog, PaymentVisualisationPanel } from './PaymentVisualisationDialog';
import { compactMoney, showPointMarkers, visualisationInfoLines, visualisationSubtitle, visualisationTitle } from './visualisation';

const rows = (n: number): AmortizationRow[] =>
  Array.from({ length: n }, (_, i) => ({ period: i + 1, periodLabel: `P${i + 1}`, openingBalance: 1, payment: 1, interestExpense: 0, capitalRepayment: 1, closingBalance: 0, rouDepreciation: 0, rouCarryingAmount: 0, modificationNote: null }));

describe('payment visualisation', () => {
  it('with no rows says only the no-schedule sentence', () => {
    const html = renderToStaticMarkup(<PaymentVisualisationPanel input={defaultLeaseInput()} rows={[]} onClose={() => undefined} />);
    expect(html).toContain('<p>No engine amortisation schedule is available for this lease.</p>');
    expect(html).not.toContain('<table');
    expect(html).not.toContain('Interest vs capital over the term');
    expect(renderToStaticMarkup(<PaymentVisualisationDialog open={false} input={defaultLeaseInput()} rows={rows(2)} onClose={() => undefined} />)).toBe('');
  });
  it('gives an arrears lease without residuals only the schedule line', () => {
    const input = defaultLeaseInput();
    expect(visualisationInfoLines(input, 'ZAR')).toEqual(['Level payments · Payments in arrears.']);
    input.financial.paymentFrequency = 'advance';
    input.financial.balloonPayment = '1000';
    input.financial.unguaranteedResidual = '50';
    expect(visualisationInfoLines(input, 'ZAR')).toEqual([
      'Level payments · Payments in advance.',
      'The contractual commencement payment is excluded from the lease liability under IFRS 16.26, so it is not repeated as a liability-payment row below. Any depreciation-only tail is shown exactly as supplied by the engine.',
      'Balloon payment R 1,000.00 · Guaranteed residual value R 0.00 · Terminal contractual total R 1,000.00, included once in the engine’s final payment.',
      'Unguaranteed residual value R 50.00 is excluded from the lessee liability.',
    ]);
  });
  it('marks the line points on 18 rows, not on 19', () => {
    expect(showPointMarkers(rows(18))).toBe(true);
    expect(showPointMarkers(rows(19))).toBe(false);
  });
  it('names the dialog and words the axis ticks compactly', () => {
    const input = defaultLeaseInput();
    expect(visualisationTitle(input)).toBe('Payment visualisation · Unnamed lease');
    expect(visualisationSubtitle(input, 1)).toBe('Unknown provider · 1 schedule period');
    const cases: Array<[number, string]> = [
      [1_500_000, 'R1.5m'],
      [12_000_000, 'R12m'],
      [2_000, 'R2k'],
      [-45_300, '−R45k'],
      [0, 'R0'],
      [999.6, 'R 1,000'],
      [250, 'R 250'],
    ];
    for (const [value, text] of cases) expect(compactMoney(value), String(value)).toBe(text);
  });
});
