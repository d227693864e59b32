import { describe, expect, it } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import { evaluateAnnualReconciliation, financialYearPeriodCodes } from '../../reconciliation/annual';
import { emptyVat201Values, type Vat201Values } from '../../vat201/boxes';
import { recordVat201Source } from '../../period_import/periodImport';
import { createClient, createPeriod, type VatClient } from '../../document/document';
import { AnnualWorkingPaperScreen } from './AnnualWorkingPaperScreen';

const year = financialYearPeriodCodes(2025, 2);
const every: Partial<Vat201Values> = Object.fromEntries(
  Object.keys(emptyVat201Values())
    .filter((k) => !['paymentReference', 'declarationDate', 'tradingName', 'vatNumber', 'taxPeriod'].includes(k))
    .map((k) => [k, 0]),
);

/** The page as the window draws it, with a shell that records nothing. */
function page(client: VatClient): string {
  const html = renderToStaticMarkup(
    <AnnualWorkingPaperScreen
      client={client}
      evaluation={evaluateAnnualReconciliation(client)}
      onBack={() => undefined}
      onSave={async () => true}
      onOpenMonthly={() => undefined}
      onUpdateAnnual={() => undefined}
      onSetWorkingMode={() => undefined}
      onAcceptReviewItem={() => undefined}
    />,
  );
  return html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');
}

const withReturns = (values: Partial<Vat201Values>) =>
  createClient({
    vatNumber: '4123456789',
    financialYear: 2025,
    financialYearEndMonth: 2,
    periods: year.map((code) => recordVat201Source(createPeriod(code, 'monthly'), { ...emptyVat201Values(), vatNumber: '4123456789', taxPeriod: code, ...values }, { sourceFileName: `${code}.pdf`, warnings: [], importedAt: '2025-03-31T10:00:00.000Z' })),
  });

describe('the annual working paper', () => {
  it('has no blank-box section without blockers or confirmations, and no scope box with nothing missing', () => {
    const text = page(withReturns(every));
    expect(text).not.toContain('Boxes left blank on the returns');
    expect(text).not.toContain('Is this meant to be a partial or custom year?');
    expect(text).toContain('12 of 12 imported Nothing left to explain');
  });

  it('names the blank boxes when a return leaves one blank', () => {
    const text = page(withReturns({ ...every, standardRateCapitalBox1A: null }));
    expect(text).toContain('Boxes left blank on the returns');
    expect(text).toContain('12 blank boxes across 12 returns');
    expect(text).toContain('Box 1A — Standard-rate capital goods/services supplied');
  });
});
