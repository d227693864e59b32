import { describe, expect, it } from 'vitest';
import { defaultTaxRates, formatRatePercent, rateInForce, type TaxRates } from '@ledvik/ui-shared/loan-model';
import type { PdfText } from '../records';
import { bankPage, table3Text } from './fixtures.test-support';
import {
  addTableRate,
  applyRateUpdates,
  checkPublishedSources,
  importSarsPdf,
  newPrimeDraft,
  officialRateHelp,
  pasteIntoDraft,
  removeTableRate,
  savePrimeDraft,
  saveTaxPercentage,
  updatePreview,
  type RateCommands,
  type RatesScreenServices,
  type UpdateReadings,
} from './updates';

/** Commands that serve the two downloads and read every PDF as the given text. */
function fakeCommands(sources: { sars?: string | Error; prime?: string | Error }, pdfText = table3Text()): RateCommands {
  const reading: PdfText = {
    sha256: '0'.repeat(64), sizeBytes: 4,
    pages: [{ rotation: 0, width: 1, height: 1, items: pdfText.split('\n').map((text) => ({ text, x: 0, y: 0, width: 1, height: 1, endsLine: true })) }],
  };
  const unexpected = () => Promise.reject(new Error('unexpected command'));
  return {
    fetchRateSource: async (source) => {
      const answer = sources[source];
      if (answer === undefined) throw new Error('unexpected source');
      if (answer instanceof Error) throw answer;
      return new TextEncoder().encode(answer);
    },
    readPdfText: async () => reading,
    openBankRatePage: unexpected,
    openSarsTablesPage: unexpected,
    pickImportFile: unexpected,
  };
}

interface Saved {
  rates: TaxRates;
  change: string;
}

function services(commands: RateCommands | null, answer = true): RatesScreenServices & { saves: Saved[] } {
  const saves: Saved[] = [];
  let n = 0;
  return {
    saves,
    commands: commands ?? fakeCommands({}),
    clock: () => new Date('2026-10-01T09:30:00.000Z'),
    newId: () => `rate-${++n}`,
    saveRates: async (rates, change) => {
      saves.push({ rates, change });
      return answer;
    },
  };
}

const captchaPage = '<html><div class="h-captcha hcaptcha"></div></html>';

describe('checking the published sources', () => {
  it('still previews the SARS table when the bank serves a captcha page, naming the prime failure', async () => {
    const s = services(fakeCommands({ sars: '%PDF-1.7', prime: captchaPage }));
    const check = await checkPublishedSources(s);
    expect(check.readings.bank).toBeNull();
    expect(check.readings.official!.reading.rows).toHaveLength(67);
    expect(check.readings.official!.reading.provenance.trainedThrough).toBe('2026-10-01');
    expect(check.error).toBe(
      'Prime: Error: The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the current prime from there.' +
        ' Only sources that could be read can be applied. A later SARS PDF can still be imported.',
    );
    const both = await checkPublishedSources(services(fakeCommands({ sars: new Error('Could not download the rate source.'), prime: captchaPage })));
    expect(both.error).toMatch(/^SARS: Error: Could not download the rate source\. Prime: Error: The bank asked/);
  });

  it('applies a quote equal to the newest prime without an effective date', async () => {
    const s = services(fakeCommands({ sars: '%PDF', prime: bankPage() }));
    const check = await checkPublishedSources(s);
    expect(check.error).toBeNull();
    const saved = defaultTaxRates();
    const preview = updatePreview(saved, check.readings, '', '2026-10-01T09:30:00.000Z');
    expect(preview.askEffectiveDate).toBe(false);
    expect(preview.officialText).toBe('67 official rates from SARS Table 3 — downloaded from SARS. The official table will be replaced. Downloaded from SARS today.');
    expect(preview.bankText).toBe(
      '4 historical prime rates from FNB. The current published quote matches Ledvik’s shipped prime. Current quote: 10.50%, published 29/05/2026.',
    );
    const outcome = await applyRateUpdates(saved, check.readings, { effectiveDate: '', confirmedLatest: false }, s);
    expect(outcome).toEqual({ kind: 'saved', message: 'Rates saved. Linked loans use the updated history.' });
    expect(s.saves[0]!.change).toBe('Reviewed rate update: SARS Table 3 — downloaded from SARS; FNB prime history; current effective date 2026-05-29');
    expect(s.saves[0]!.rates.officialRateProvenance.trainedThrough).toBe('2026-10-01');
  });

  it('asks for the effective date of a new quote and refuses one on the last historical date', async () => {
    const s = services(fakeCommands({ prime: bankPage({ quoteCell: '10.75%' }) }));
    const bank = (await checkPublishedSources(s)).readings.bank!;
    const readings: UpdateReadings = { official: null, bank };
    const saved = defaultTaxRates();
    expect(updatePreview(saved, readings, '', 'now').askEffectiveDate).toBe(true);
    expect(await applyRateUpdates(saved, readings, { effectiveDate: '', confirmedLatest: false }, s)).toEqual({
      kind: 'refused',
      message: 'Confirm the effective date of the new prime quote, or cancel. Ledvik already has the earlier published history.',
    });
    expect(await applyRateUpdates(saved, readings, { effectiveDate: '2026-05-29', confirmedLatest: false }, s)).toEqual({
      kind: 'refused',
      message: 'The current prime quote must start after the last published historical change.',
    });
    expect(s.saves).toHaveLength(0);
    const outcome = await applyRateUpdates(saved, readings, { effectiveDate: '2026-09-18', confirmedLatest: false }, s);
    expect(outcome.kind).toBe('saved');
    expect(s.saves[0]!.change).toBe('Reviewed rate update: ; FNB prime history; current effective date 2026-09-18');
    const entry = rateInForce(s.saves[0]!.rates.primeRates, '2026-09-18')!;
    expect(formatRatePercent(entry.rateScaled)).toBe('10.75');
    expect(entry.source).toMatch(/^FNB current quote; effective date confirmed by user · https:/);
    const diff = updatePreview(saved, readings, '2026-09-18', 'now').differences;
    expect(diff.map((d) => [d.table, d.date, d.old && formatRatePercent(d.old.rateScaled), d.new && formatRatePercent(d.new.rateScaled)])).toEqual([
      ['Prime', '2026-09-18', null, '10.75'],
    ]);
  });

  it('keeps the preview when the save is refused', async () => {
    const s = services(fakeCommands({ sars: '%PDF', prime: bankPage() }), false);
    const readings = (await checkPublishedSources(s)).readings;
    const outcome = await applyRateUpdates(defaultTaxRates(), readings, { effectiveDate: '', confirmedLatest: false }, s);
    expect(outcome).toEqual({ kind: 'not-saved', message: 'Rates were not saved. The preview is still here; resolve the save error and retry.' });
    expect(readings.official).not.toBeNull();
  });
});

describe('importing a later SARS PDF', () => {
  const file = { name: 'Table 3 June.pdf', size: 5, bytes: async () => new Uint8Array([37, 80, 68, 70, 45]) };

  it('leaves the table not verified unless the box is ticked, which records today', async () => {
    const s = services(fakeCommands({}));
    const official = await importSarsPdf(file, s);
    expect(updatePreview(defaultTaxRates(), { official, bank: null }, '', 'now')).toMatchObject({
      officialText: '67 official rates from Table 3 June.pdf. The official table will be replaced. Importing a PDF does not verify that it is the latest issue.',
      needsConfirmation: true,
      bankText: null,
    });
    await applyRateUpdates(defaultTaxRates(), { official, bank: null }, { effectiveDate: '', confirmedLatest: false }, s);
    await applyRateUpdates(defaultTaxRates(), { official, bank: null }, { effectiveDate: '', confirmedLatest: true }, s);
    expect(s.saves.map((x) => x.change)).toEqual(['Reviewed rate update: Table 3 June.pdf', 'Reviewed rate update: Table 3 June.pdf']);
    expect(s.saves[0]!.rates.officialRateProvenance).toMatchObject({ kind: 'sars-pdf-import', trainedThrough: null, documentLabel: 'SARS Table 3 imported from Table 3 June.pdf' });
    expect(s.saves[1]!.rates.officialRateProvenance).toMatchObject({
      trainedThrough: '2026-10-01',
      documentLabel: 'SARS Table 3 imported from Table 3 June.pdf; user confirmed latest issue on 2026-10-01',
    });
  });

  it('shows a refusal of the file', async () => {
    const s = services(fakeCommands({}, 'A letter with plenty of words but no table in it at all.'));
    await expect(importSarsPdf(file, s)).rejects.toThrow('This is not SARS Table 3 (official rate of interest).');
  });
});

describe('the prime history editor, single entries and tax percentages', () => {
  it('saves a reviewed year with its description and keeps the draft when refused', async () => {
    const s = services(null);
    const draft = pasteIntoDraft(newPrimeDraft(s), '2026-01-01 10.25\n29/05/2026 10.60%\n18 Sep 2026 10.75');
    expect(draft.periodFrom).toBe('2026-01-01');
    expect(await savePrimeDraft(defaultTaxRates(), draft, s)).toEqual({ kind: 'saved', message: 'Prime history saved. Linked loans now use these dated rates.' });
    expect(s.saves[0]!.change).toBe('Prime history: 3 entries reviewed for 2026-01-01 to 2026-12-31; 1 existing rates corrected');
    expect(() => pasteIntoDraft(draft, '31/02/2026 11')).toThrow('Line 1:');
    const refused = services(null, false);
    expect((await savePrimeDraft(defaultTaxRates(), draft, refused)).message).toBe(
      'Prime history was not saved. Your changes are still here; resolve the save error and retry.',
    );
  });

  it('adds and removes single rates with their descriptions; the last official rate stays', async () => {
    const s = services(null);
    const rates = defaultTaxRates();
    await addTableRate(rates, 'official', { date: '2026-10-01', percent: '8.25', source: ' SARS notice ' }, s);
    await addTableRate(rates, 'prime', { date: '2026-09-19', percent: '10.750', source: '' }, s);
    await removeTableRate(rates, 'prime', rates.primeRates[0]!.id, s);
    expect(s.saves.map((x) => x.change)).toEqual(['Official rate of interest 8.25% from 2026-10-01', 'Prime lending rate 10.75% from 2026-09-19', 'Prime lending rate removed']);
    expect(s.saves[0]!.rates.officialRateProvenance).toMatchObject({ kind: 'ledvik-trained', trainedThrough: null, documentLabel: 'Manually amended official-rate history' });
    expect(s.saves[0]!.rates.officialRates.find((e) => e.id === 'rate-1')!.source).toBe('SARS notice');
    expect(s.saves[1]!.rates.primeRates.find((e) => e.id === 'rate-2')!.source).toBeNull();
    const one = { ...rates, officialRates: rates.officialRates.slice(0, 1) };
    expect((await removeTableRate(one, 'official', one.officialRates[0]!.id, s)).kind).toBe('refused');
    expect(s.saves).toHaveLength(3);
  });

  it('saves the tax percentages under their own descriptions', async () => {
    const s = services(null);
    await saveTaxPercentage(defaultTaxRates(), 'dividends', '20.5', s);
    await saveTaxPercentage(defaultTaxRates(), 'donations', '25', s);
    expect(s.saves.map((x) => [x.change, x.rates.dividendsTaxRateScaled, x.rates.donationsTaxRateScaled])).toEqual([
      ['Dividends tax rate', 205_000n, 200_000n],
      ['Donations tax rate', 200_000n, 250_000n],
    ]);
    expect((await saveTaxPercentage(defaultTaxRates(), 'dividends', '20', services(null, false))).message).toBe(
      'Tax rate was not saved. Please retry after resolving the save error.',
    );
  });

  it('gives the official-rate help for a date', () => {
    expect(officialRateHelp(defaultTaxRates(), '2026-05-31')).toBe(
      'The SARS official rate in force on this date is 7.75%, in force from 1 December 2025. Ledvik uses the table on the Rates screen and splits the calculation on every official-rate change. There is no plus or minus margin.',
    );
    for (const date of ['1985-02-28', '2026-02-30', '']) {
      expect(officialRateHelp(defaultTaxRates(), date)).toBe('Add at least one official rate on the Rates screen that is in force on this date.');
    }
  });
});
