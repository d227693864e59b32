import { describe, expect, it } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import { defaultTaxRates } from '@ledvik/ui-shared/loan-model';
import { bankPage } from './fixtures.test-support';
import { readBankRateSources } from './readers';
import { InterestRatesScreen, OfficialRateHelp, RateUpdatePreview, rateSourceText } from './InterestRatesScreen';
import { updatePreview, type RatesScreenServices } from './updates';

const services: RatesScreenServices = {
  commands: {
    fetchRateSource: () => Promise.reject(new Error('not here')),
    openBankRatePage: async () => undefined,
    openSarsTablesPage: async () => undefined,
    pickImportFile: async () => null,
    readPdfText: () => Promise.reject(new Error('not here')),
  },
  clock: () => new Date('2026-10-01T09:30:00.000Z'),
  newId: () => 'rate-1',
  saveRates: async () => true,
};

/** Whether the named button is drawn disabled; undefined when it is not drawn. */
function buttonDisabled(html: string, name: string): boolean | undefined {
  const tag = new RegExp(`<button([^>]*)>${name}</button>`).exec(html);
  return tag ? tag[1]!.includes('disabled=""') : undefined;
}

describe('the Interest rates screen as drawn', () => {
  it('shows today’s rates with their origin and freshness', () => {
    const html = renderToStaticMarkup(<InterestRatesScreen rates={defaultTaxRates()} saving={false} services={services} />);
    expect(html).toContain('<h1>Interest rates</h1>');
    expect(html).toContain('8% per year');
    expect(html).toContain('In force from 1 June 2026.');
    expect(html).toContain('SARS Table 3, June 2026 issue');
    expect(html).toContain('Source checked through 14 September 2026.');
    expect(html).toContain('10.5% per year');
    expect(html).toContain('In force from 29 May 2026. Latest saved entry continues until another change.');
    expect(buttonDisabled(html, 'Check published sources')).toBe(false);
    expect(buttonDisabled(html, 'Import later SARS PDF')).toBe(false);
    expect(html).not.toContain('Back to loan setup');
  });

  it('waits while saving, marks a legacy table and keeps the last official rate', () => {
    const rates = defaultTaxRates();
    rates.officialRates = rates.officialRates.slice(0, 1);
    rates.officialRateProvenance = { kind: 'legacy-unspecified', trainedThrough: null, documentLabel: 'x', importedAt: null, fileName: null };
    const html = renderToStaticMarkup(<InterestRatesScreen rates={rates} saving services={services} onBack={() => undefined} />);
    expect(buttonDisabled(html, 'Check published sources')).toBe(true);
    expect(html).toContain('Unverified starting table — import the published history.');
    expect(html).toContain('Latest issue not verified. Use Check published sources to see whether a later table exists.');
    expect(html).toContain('title="The workspace needs one rate."');
    expect(html).toContain('Back to loan setup');
  });

  it('previews a new bank quote with its date field, its changes and the workspace’s loans', () => {
    const bank = readBankRateSources(bankPage({ quoteCell: '10.75%' }));
    const preview = updatePreview(defaultTaxRates(), { official: null, bank }, '2026-09-18', 'now');
    const html = renderToStaticMarkup(
      <RateUpdatePreview
        preview={preview}
        effectiveDate="2026-09-18"
        onEffectiveDate={() => undefined}
        confirmed={false}
        onConfirmed={() => undefined}
        loanNames={['Shareholder loan', 'Bank facility']}
        saving={false}
        onCancel={() => undefined}
        onApply={() => undefined}
      />,
    );
    expect(html).toContain('aria-label="Rate update preview"');
    expect(html).toContain('The current published quote is new — confirm its effective date.');
    expect(html).toContain('Current prime effective from');
    expect(html).toContain('View 1 added, changed or removed entries');
    expect(html).toContain('<td>Prime</td><td>18 September 2026</td><td>—</td><td>10.75</td>');
    expect(html).toContain('Review 2 loans in this workspace');
    expect(html).not.toContain('I checked this is the latest SARS Table 3');
  });

  it('gives the official-rate help in the terms forms', () => {
    const html = renderToStaticMarkup(<OfficialRateHelp rates={defaultTaxRates()} effectiveDate="2026-05-31" services={services} />);
    expect(html).toContain('The SARS official rate in force on this date is 7.75%');
    expect(html).toContain('Source checked through 14 September 2026. For a later reporting date, open Interest rates to check for updates.');
  });
});

describe('a rate source as shown', () => {
  it.each([
    ['FNB published prime history · https://bank.example/prime, trained 16 September 2026', 'FNB published prime history · https://bank.example/prime, checked 16 September 2026'],
    ['SARS Table 3 (June 2026 issue), trained 14 September 2026', 'SARS Table 3 (June 2026 issue), checked 14 September 2026'],
    ['Board minute 12, trained staff', 'Board minute 12, trained staff'],
    ['FNB current quote; effective date confirmed by user · https://bank.example/prime', 'FNB current quote; effective date confirmed by user · https://bank.example/prime'],
  ])('%s', (source, shown) => {
    expect(rateSourceText(source)).toBe(shown);
  });
});
