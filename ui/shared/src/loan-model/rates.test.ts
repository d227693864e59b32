import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  buildPrimeEntries, defaultTaxRates, diffRateTables, officialRateIsStale, officialRateStalenessNote, OfficialRateError, previewPrimePeriod,
  PrimeRateError, rateInForce, removeOfficialRate, sortRateEntries, upsertRateEntry, type TaxRates,
} from './rates';
import { formatRatePercent, parseRatePercent } from './money';
import { decodeLoanStore, encodeLoanStore } from './codec';
import { newLoanStore } from './store';
import { stamp } from './fixtures.test-support';
import { bankRatePage, sarsTable3Document, sarsTablesPage } from './rateAddresses';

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

  it("names the bank's page of the loan book's build setting in every prime seed", () => {
    // The settings' defaults as the build declares them; the loan book's
    // command tests check the generated copy against the configured values.
    const cmake = readFileSync(new URL('../../../../apps/loan-book/CMakeLists.txt', import.meta.url), 'utf8');
    const setting = (name: string) => new RegExp(`set\\(${name}\\s+"([^"]+)"`).exec(cmake)?.[1];
    expect([bankRatePage, sarsTablesPage, sarsTable3Document]).toEqual(
      ['LEDVIK_LOAN_BOOK_PRIME_RATE_PAGE', 'LEDVIK_LOAN_BOOK_OFFICIAL_RATE_PAGE', 'LEDVIK_LOAN_BOOK_TABLE3_DOCUMENT'].map(setting),
    );
    for (const entry of seed.primeRates) {
      expect(entry.source).toBe(`FNB published prime history · ${bankRatePage}, trained 16 September 2026`);
    }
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

describe('rate table operations', () => {
  const entry = (id: string, effectiveFrom: string, percent: string) =>
    ({ id, effectiveFrom, rateScaled: parseRatePercent(percent), source: null, recordedAt: '2026-01-01T00:00:00.000Z' });

  it('seeds ascend with no date twice, and the seed prime year opens at 11 with three changes', () => {
    const seed = defaultTaxRates();
    for (const table of [seed.officialRates, seed.primeRates]) {
      expect(sortRateEntries(table)).toEqual(table);
      expect(new Set(table.map((e) => e.effectiveFrom)).size).toBe(table.length);
    }
    const preview = previewPrimePeriod(seed.primeRates, [], '2025-03-01', '2026-02-28');
    expect(preview.periods.map((p) => [p.from, p.to, formatRatePercent(p.entry.rateScaled)])).toEqual([
      ['2025-03-01', '2025-05-29', '11'], ['2025-05-30', '2025-07-31', '10.75'],
      ['2025-08-01', '2025-11-19', '10.5'], ['2025-11-20', '2026-02-28', '10.25'],
    ]);
    expect(preview.changed).toBe(0);
  });

  it('replaces on the same date or id, and removes', () => {
    const table = [entry('a', '2026-01-01', '8'), entry('b', '2026-03-01', '9')];
    expect(upsertRateEntry(table, entry('c', '2026-01-01', '7')).map((e) => e.id)).toEqual(['c', 'b']);
    expect(upsertRateEntry(table, entry('b', '2025-01-01', '7')).map((e) => [e.id, e.effectiveFrom])).toEqual([['b', '2025-01-01'], ['a', '2026-01-01']]);
    expect(removeOfficialRate(table, 'a').map((e) => e.id)).toEqual(['b']);
    expect(() => removeOfficialRate([table[0]!], 'a')).toThrow(OfficialRateError);
    expect(() => removeOfficialRate([table[0]!], 'a')).toThrow('The workspace needs at least one official rate. Add the replacement before removing this one.');
  });

  it.each([
    ['no rows', [], 'Enter between 1 and 200 rates.'],
    ['201 rows', Array.from({ length: 201 }, (_, i) => ({ date: `2020-01-01`, percent: String(i) })), 'Enter between 1 and 200 rates.'],
    ['an impossible date', [{ date: '2025-02-30', percent: '10' }], 'Row 1: enter a valid effective date.'],
    ['a second bad date', [{ date: '2025-02-01', percent: '10' }, { date: '1 March 2025', percent: '10' }], 'Row 2: enter a valid effective date.'],
    ['a repeated date', [{ date: '2025-02-01', percent: '10' }, { date: '2025-02-01', percent: '11' }], 'Two rates have the same date (01/02/2025). Keep one rate for that day.'],
    ['above 100', [{ date: '2025-02-01', percent: '100.0001' }], 'Row 1: prime must be between 0% and 100%.'],
    ['five decimals', [{ date: '2025-02-01', percent: '11.12345' }], '"11.12345"% cannot be stored exactly. Loan Book holds rates to four decimal places of a percent.'],
    ['not a number', [{ date: '2025-02-01', percent: 'ten' }], '"ten" is not an interest rate percentage.'],
  ])('refuses %s', (_name, rows, message) => {
    expect(() => buildPrimeEntries(rows, '', stamp)).toThrow(PrimeRateError);
    expect(() => buildPrimeEntries(rows, '', stamp)).toThrow(message);
  });

  it('builds sorted prime entries with a comma decimal, 100 and the default source', () => {
    const built = buildPrimeEntries([{ date: '2025-05-30', percent: ' 10,5 ' }, { date: '2025-01-30', percent: '100' }], '  ', stamp);
    expect(built).toEqual([
      { id: 'prime-2025-01-30', effectiveFrom: '2025-01-30', rateScaled: 1_000_000n, source: 'User-entered prime history', recordedAt: stamp },
      { id: 'prime-2025-05-30', effectiveFrom: '2025-05-30', rateScaled: 105_000n, source: 'User-entered prime history', recordedAt: stamp },
    ]);
    expect(buildPrimeEntries([{ date: '2025-05-30', percent: '1' }], ' FNB ', stamp)[0]!.source).toBe('FNB');
  });

  it('previews a period: its refusals, changed counts and entries outside kept', () => {
    const saved = [entry('p1', '2025-01-01', '11'), entry('p2', '2025-06-01', '10.75')];
    expect(() => previewPrimePeriod(saved, [], '2025-03-01', '2025-02-28')).toThrow('The period end must be on or after its start.');
    expect(() => previewPrimePeriod(saved, [], '2024-12-31', '2025-12-31'))
      .toThrow('Add the opening rate in force on or before the period start. The first days otherwise have no prime rate.');
    expect(() => previewPrimePeriod(saved, [], '2025-02-30', '2025-12-31')).toThrow(PrimeRateError);
    const added = [entry('n1', '2025-06-01', '10.5'), entry('n2', '2025-01-01', '11'), entry('n3', '2025-09-01', '10'), entry('n4', '2027-01-01', '9')];
    const preview = previewPrimePeriod(saved, added, '2025-03-01', '2025-12-31');
    expect(preview.changed).toBe(1);
    expect(preview.entries.map((e) => e.id)).toEqual(['n2', 'n1', 'n3', 'n4']);
    expect(preview.periods.map((p) => [p.from, p.to, p.entry.id])).toEqual([
      ['2025-03-01', '2025-05-31', 'n2'], ['2025-06-01', '2025-08-31', 'n1'], ['2025-09-01', '2025-12-31', 'n3'],
    ]);
  });

  it('diffs two tables by date', () => {
    const saved = [entry('a', '2025-01-01', '11'), entry('b', '2025-06-01', '10.75'), entry('c', '2025-09-01', '10')];
    const proposed = [entry('x', '2025-01-01', '11'), entry('y', '2025-06-01', '10.5'), entry('z', '2025-11-01', '9.5')];
    expect(diffRateTables(saved, proposed).map((d) => [d.date, d.old?.id ?? null, d.new?.id ?? null])).toEqual([
      ['2025-06-01', 'b', 'y'], ['2025-09-01', 'c', null], ['2025-11-01', null, 'z'],
    ]);
  });
});

describe('reading a stored rate block', () => {
  const base = () => JSON.parse(encodeLoanStore(newLoanStore(stamp)));
  const read = (change: (d: any) => void) => {
    const d = base();
    change(d);
    return decodeLoanStore(JSON.stringify(d));
  };
  const rates = (change: (d: any) => void): TaxRates => {
    const out = read(change);
    if (out.kind !== 'decoded') throw new Error(out.message);
    return out.store.taxRates;
  };

  it.each([
    ['no block', (d: any) => delete d.taxRates, 'SARS Table 3, June 2026 issue'],
    ['a null block', (d: any) => (d.taxRates = null), 'SARS Table 3, June 2026 issue'],
    ['an empty official list without provenance', (d: any) => { d.taxRates.officialRates = []; delete d.taxRates.officialRateProvenance; }, 'Ledvik default official rate'],
    ['Ledvik default sources without provenance', (d: any) => {
      d.taxRates.officialRates = [{ id: 'o', effectiveFrom: '2020-01-01', rateScaled: '7', source: 'Ledvik default rate', recordedAt: stamp }];
      d.taxRates.officialRateProvenance = null;
    }, 'Ledvik default official rate'],
    ['other sources without provenance', (d: any) => {
      d.taxRates.officialRates = [
        { id: 'o', effectiveFrom: '2020-01-01', rateScaled: '7', source: 'Ledvik default rate', recordedAt: stamp },
        { id: 'p', effectiveFrom: '2021-01-01', rateScaled: '7.5', source: null, recordedAt: stamp },
      ];
      delete d.taxRates.officialRateProvenance;
    }, 'Official rates recorded before provenance'],
  ])('%s', (_name, change, label) => {
    expect(rates(change).officialRateProvenance.documentLabel).toBe(label);
  });

  it('replaces an empty official list by the seed but keeps a stored provenance', () => {
    const t = rates((d) => {
      d.taxRates.officialRates = [];
      d.taxRates.officialRateProvenance = { kind: 'sars-pdf-import', trainedThrough: null, documentLabel: 'SARS Table 3 imported from t3.pdf', importedAt: stamp, fileName: 't3.pdf' };
    });
    expect(t.officialRates).toEqual(defaultTaxRates().officialRates);
    expect(t.officialRateProvenance.kind).toBe('sars-pdf-import');
  });

  it('gives the seed prime for an empty or missing list and 20 for absent percentages', () => {
    for (const change of [(d: any) => (d.taxRates.primeRates = []), (d: any) => delete d.taxRates.primeRates]) {
      expect(rates(change).primeRates).toEqual(defaultTaxRates().primeRates);
    }
    const t = rates((d) => { delete d.taxRates.dividendsTaxRateScaled; d.taxRates.donationsTaxRateScaled = null; });
    expect([t.dividendsTaxRateScaled, t.donationsTaxRateScaled]).toEqual([200_000n, 200_000n]);
    const kept = rates((d) => (d.taxRates.primeRates = [{ id: 'prime-2020-01-01', effectiveFrom: '2020-01-01', rateScaled: '7', source: null, recordedAt: stamp }]));
    expect(kept.primeRates.map((e) => e.id)).toEqual(['prime-2020-01-01']);
  });

  it.each([
    ['a numeric rate', (d: any) => (d.taxRates.primeRates[0].rateScaled = 11), 'store.taxRates.primeRates[0].rateScaled: an interest rate must be a percentage string'],
    ['an unknown provenance kind', (d: any) => (d.taxRates.officialRateProvenance.kind = 'other'), 'store.taxRates.officialRateProvenance.kind: "other" is not one of'],
    ['a trained-through that is no date', (d: any) => (d.taxRates.officialRateProvenance.trainedThrough = '2026-02-30'), 'store.taxRates.officialRateProvenance.trainedThrough'],
  ])('refuses %s', (_name, change, message) => {
    const out = read(change);
    expect(out.kind).toBe('refused');
    expect(out.kind === 'refused' && out.message).toContain(message);
  });
});
