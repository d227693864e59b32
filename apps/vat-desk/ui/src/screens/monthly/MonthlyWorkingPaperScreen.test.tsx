import { describe, expect, it } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import { reconcilePeriod } from '../../reconciliation/period';
import { emptyVat201Values } from '../../vat201/boxes';
import { acceptReviewItem, recordVat201Override, recordVat201Source, vat201ReviewItems } from '../../period_import/periodImport';
import { box4ShareWarning, notOneAmountWarning } from '../../vat201/reading';
import { createClient, createPeriod, emptyBooks, type VatPeriod } from '../../document/document';
import { MonthlyWorkingPaperScreen } from './MonthlyWorkingPaperScreen';

const client = createClient({ clientName: 'Karoo Traders', vatNumber: '4123456789' });

/** The page as the window draws it, with a shell that records nothing. */
function page(period: VatPeriod): string {
  return renderToStaticMarkup(
    <MonthlyWorkingPaperScreen
      client={client}
      period={period}
      computed={reconcilePeriod(period, client.vatNumber)}
      saveMessage="Saved locally."
      onBack={() => undefined}
      onSave={async () => true}
      onUpdatePeriod={() => undefined}
    />,
  );
}

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/&#x27;|&apos;/g, "'").replace(/\s+/g, ' ');
const sectionA = (html: string) => text(html.slice(html.indexOf('id="monthly-section-A"'), html.indexOf('id="monthly-section-B"')));

describe('the monthly working paper', () => {
  it('shows only the empty-state text in section A without an import', () => {
    const html = page(createPeriod('202503', 'monthly'));
    expect(sectionA(html)).toContain('No VAT201 has been imported for this period. Return to the overview to upload the SARS-generated VAT201 PDF.');
    expect(sectionA(html)).not.toContain('Source history');
    expect(sectionA(html)).not.toContain('Box 13');
    expect(text(html)).toContain('Source VAT201: Not imported');
    expect(text(html)).toContain('1 – 31 March 2025');
  });

  it('names the VAT-exclusive base when income was entered including VAT', () => {
    const imported = recordVat201Source(
      createPeriod('202503', 'monthly'),
      { ...emptyVat201Values(), vatNumber: '4123456789', taxPeriod: '202503', totalOutputTaxBox13: 1500, totalInputTaxBox19: 0, vatPayableRefundableBox20: 1500 },
      { sourceFileName: 'mar.pdf', warnings: [], importedAt: '2025-04-10T08:00:00.000Z' },
    );
    const html = text(page({ ...imported, books: { ...emptyBooks(), booksStandardRatedTurnover: 11500, booksOutputVat: 1500, booksInputVat: 0 } }));
    expect(html).toContain('Income statement implies R 1,725.00 against R 1,500.00 per the control account');
    expect(html).toContain('A difference of R 225.00.');
    expect(html).toContain('Read that way they imply 1500.00, which is exactly your control account.');
    expect(html).not.toContain('payments basis');
    expect(html).toContain('Accept this difference');
    expect(html).toContain('Source VAT201: mar.pdf');
  });

  // A return whose sums hold but whose Box 2A was not read as one amount is
  // not called consistent until that box is corrected or the item accepted.
  describe('calling a return internally consistent', () => {
    const misread = notOneAmountWarning('2A', '000.00 250 1');
    const imported = (warnings: string[]) =>
      recordVat201Source(
        createPeriod('202506', 'monthly'),
        {
          ...emptyVat201Values(),
          vatNumber: '4123456789',
          taxPeriod: '202506',
          standardRateSuppliesBox1: 920,
          zeroRateExportsBox2A: 2501,
          standardRateOutputTaxBox4: 120,
          totalOutputTaxBox13: 120,
          otherGoodsInputBox15: 80,
          totalInputTaxBox19: 80,
          vatPayableRefundableBox20: 40,
        },
        { sourceFileName: 'jun.pdf', warnings, importedAt: '2025-07-10T08:00:00.000Z', parserConfidence: warnings.length > 0 ? 'low' : 'high' },
      );
    const consistent = 'This return is internally consistent.';
    const notice = 'The boxes that were read add up, but not every box was read as printed, so this return is not yet shown as internally consistent.';
    const accepted = (p: VatPeriod) => acceptReviewItem(p, vat201ReviewItems(p)[0]!, { acceptedAt: '2025-07-11T08:00:00.000Z', acceptedBy: 'Local user' });
    it.each<[string, VatPeriod, boolean]>([
      ['read as printed', imported([]), true],
      ['with Box 2A not one amount', imported([misread]), false],
      ['with Box 4 not the VAT in Box 1', imported([box4ShareWarning]), false],
      ['with Box 2A corrected', recordVat201Override(imported([misread]), 'zeroRateExportsBox2A', 1250000, 'Agreed to the PDF.', 'Local user'), true],
      ['with Box 4 corrected', recordVat201Override(imported([box4ShareWarning]), 'standardRateOutputTaxBox4', 120, 'Agreed to the PDF.', 'Local user'), true],
      ['with another box corrected', recordVat201Override(imported([misread]), 'zeroRateExcludingExportsBox2', 5, 'Agreed to the PDF.', 'Local user'), false],
      ['with the item accepted', accepted(imported([misread])), true],
    ])('%s', (_name, period, called) => {
      const shown = sectionA(page(period));
      expect(shown.includes(consistent)).toBe(called);
      expect(shown.includes(notice)).toBe(!called);
    });
  });
});
