import { describe, expect, it } from 'vitest';
import { defaultTaxRates, officialRateIsStale, officialRateStalenessNote, rateInForce, sortRateEntries } from './rates';
import { formatRatePercent } from './money';

describe('rate tables', () => {
  const seed = defaultTaxRates();

  it.each([
    ['officialRates', '2026-05-31', '7.75'], ['officialRates', '2026-06-01', '8'], ['officialRates', '1985-02-28', null],
    ['primeRates', '2026-05-28', '10.25'], ['primeRates', '2026-05-29', '10.5'], ['primeRates', '2006-06-07', null],
  ] as const)('%s on %s', (table, date, rate) => {
    const found = rateInForce(seed[table], date);
    expect(found === null ? null : formatRatePercent(found.rateScaled)).toBe(rate);
  });

  it('seeds both tables fresh on each call', () => {
    expect([seed.officialRates.length, seed.primeRates.length]).toEqual([67, 52]);
    expect(seed.officialRates[0]).toMatchObject({ id: 'sars-table3-1985-03-01', rateScaled: 180_000n, recordedAt: '2026-09-14T00:00:00.000Z' });
    expect(seed.dividendsTaxRateScaled).toBe(200_000n);
    seed.officialRates.pop();
    expect(defaultTaxRates().officialRates).toHaveLength(67);
  });

  it('on a shared day the later id wins', () => {
    const rows = [
      { id: 'b', effectiveFrom: '2026-01-01', rateScaled: 2n }, { id: 'a', effectiveFrom: '2026-01-01', rateScaled: 1n },
      { id: 'c', effectiveFrom: '2025-01-01', rateScaled: 3n },
    ];
    expect(sortRateEntries(rows).map((r) => r.id)).toEqual(['c', 'a', 'b']);
    expect(rateInForce(rows, '2026-06-01')!.id).toBe('b');
  });

  it('is stale after the date the source was checked through', () => {
    expect(officialRateIsStale(seed, '2026-09-14')).toBe(false);
    expect(officialRateIsStale(seed, '2026-09-15')).toBe(true);
    expect(officialRateStalenessNote(seed)).toBe('Source checked through 14 September 2026. For a later reporting date, open Interest rates to check for updates.');
    const unknown = { ...seed, officialRateProvenance: { ...seed.officialRateProvenance, trainedThrough: null } };
    expect(officialRateIsStale(unknown, '2000-01-01')).toBe(true);
    expect(officialRateStalenessNote(unknown)).toBe('Latest SARS issue not verified. Open Interest rates to update from SARS, or import and confirm the latest Table 3.');
  });
});
