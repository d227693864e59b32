// The published rate tables: the SARS official rate and the prime history,
// seeded with the program, and the lookups every loan calculation uses.

import { addDays, formatDateLong, isIsoDate, parseIsoDate } from './calendar';
import { parseRatePercent } from './money';
import { bankRatePage } from './rateAddresses';
import { displayDate } from '../display/display';

export interface RateRecord {
  id: string;
  effectiveFrom: string;
  rateScaled: bigint;
  source: string | null;
  recordedAt: string;
}

export type OfficialRateProvenanceKind = 'ledvik-trained' | 'sars-pdf-import' | 'legacy-unspecified';

export interface OfficialRateProvenance {
  kind: OfficialRateProvenanceKind;
  trainedThrough: string | null;
  documentLabel: string;
  importedAt: string | null;
  fileName: string | null;
}

export interface TaxRates {
  primeRates: RateRecord[];
  officialRates: RateRecord[];
  officialRateProvenance: OfficialRateProvenance;
  dividendsTaxRateScaled: bigint;
  donationsTaxRateScaled: bigint;
}


const officialSeed: ReadonlyArray<readonly [string, string]> = [
  ['1985-03-01', '18.00'],
  ['1985-12-01', '15.00'],
  ['1987-01-01', '13.00'],
  ['1989-06-01', '16.00'],
  ['1990-05-01', '19.00'],
  ['1992-08-01', '17.00'],
  ['1993-01-01', '15.00'],
  ['1994-02-01', '14.00'],
  ['1995-09-01', '16.00'],
  ['1998-12-01', '19.00'],
  ['1999-05-01', '16.00'],
  ['1999-09-01', '14.50'],
  ['2000-03-01', '13.00'],
  ['2001-10-01', '10.50'],
  ['2002-03-01', '11.50'],
  ['2002-09-01', '13.50'],
  ['2003-03-01', '14.50'],
  ['2003-07-01', '13.00'],
  ['2003-09-01', '12.00'],
  ['2003-12-01', '9.50'],
  ['2004-03-01', '9.00'],
  ['2004-09-01', '8.50'],
  ['2005-09-01', '8.00'],
  ['2006-09-01', '9.00'],
  ['2007-03-01', '10.00'],
  ['2007-09-01', '11.00'],
  ['2008-03-01', '12.00'],
  ['2008-09-01', '13.00'],
  ['2009-03-01', '11.50'],
  ['2009-06-01', '9.50'],
  ['2009-07-01', '8.50'],
  ['2009-09-01', '8.00'],
  ['2010-10-01', '7.00'],
  ['2011-03-01', '6.50'],
  ['2012-08-01', '6.00'],
  ['2014-02-01', '6.50'],
  ['2014-08-01', '6.75'],
  ['2015-08-01', '7.00'],
  ['2015-12-01', '7.25'],
  ['2016-02-01', '7.75'],
  ['2016-04-01', '8.00'],
  ['2017-08-01', '7.75'],
  ['2018-04-01', '7.50'],
  ['2018-12-01', '7.75'],
  ['2019-08-01', '7.50'],
  ['2020-02-01', '7.25'],
  ['2020-04-01', '6.25'],
  ['2020-05-01', '5.25'],
  ['2020-06-01', '4.75'],
  ['2020-08-01', '4.50'],
  ['2021-12-01', '4.75'],
  ['2022-02-01', '5.00'],
  ['2022-04-01', '5.25'],
  ['2022-06-01', '5.75'],
  ['2022-08-01', '6.50'],
  ['2022-10-01', '7.25'],
  ['2022-12-01', '8.00'],
  ['2023-02-01', '8.25'],
  ['2023-04-01', '8.75'],
  ['2023-06-01', '9.25'],
  ['2024-10-01', '9.00'],
  ['2024-12-01', '8.75'],
  ['2025-02-01', '8.50'],
  ['2025-06-01', '8.25'],
  ['2025-09-01', '8.00'],
  ['2025-12-01', '7.75'],
  ['2026-06-01', '8.00'],
];

const primeSeed: ReadonlyArray<readonly [string, string]> = [
  ['2006-06-08', '11.00'],
  ['2006-08-03', '11.50'],
  ['2006-10-13', '12.00'],
  ['2006-12-08', '12.50'],
  ['2007-06-08', '13.00'],
  ['2007-08-17', '13.50'],
  ['2007-10-12', '14.00'],
  ['2007-12-07', '14.50'],
  ['2008-04-11', '15.00'],
  ['2008-06-13', '15.50'],
  ['2008-12-12', '15.00'],
  ['2009-02-06', '14.00'],
  ['2009-03-25', '13.00'],
  ['2009-05-04', '12.00'],
  ['2009-05-29', '11.00'],
  ['2009-08-14', '10.50'],
  ['2010-03-26', '10.00'],
  ['2010-09-10', '9.50'],
  ['2010-11-19', '9.00'],
  ['2012-07-20', '8.50'],
  ['2014-01-30', '9.00'],
  ['2014-07-18', '9.25'],
  ['2015-07-24', '9.50'],
  ['2015-11-20', '9.75'],
  ['2016-01-29', '10.25'],
  ['2016-03-18', '10.50'],
  ['2017-07-21', '10.25'],
  ['2018-03-29', '10.00'],
  ['2018-11-23', '10.25'],
  ['2019-07-19', '10.00'],
  ['2020-01-17', '9.75'],
  ['2020-03-20', '8.75'],
  ['2020-04-15', '7.75'],
  ['2020-05-22', '7.25'],
  ['2020-07-24', '7.00'],
  ['2021-11-19', '7.25'],
  ['2022-01-28', '7.50'],
  ['2022-03-25', '7.75'],
  ['2022-05-20', '8.25'],
  ['2022-07-22', '9.00'],
  ['2022-09-23', '9.75'],
  ['2022-11-25', '10.50'],
  ['2023-01-27', '10.75'],
  ['2023-03-31', '11.25'],
  ['2023-05-26', '11.75'],
  ['2024-09-20', '11.50'],
  ['2024-11-22', '11.25'],
  ['2025-01-30', '11.00'],
  ['2025-05-30', '10.75'],
  ['2025-08-01', '10.50'],
  ['2025-11-20', '10.25'],
  ['2026-05-29', '10.50'],
];

/** The tables of a new store, built fresh on each call. */
export function defaultTaxRates(): TaxRates {
  return {
    primeRates: primeSeed.map(([date, rate]) => ({
      id: `fnb-prime-${date}`,
      effectiveFrom: date,
      rateScaled: parseRatePercent(rate),
      source: `FNB published prime history · ${bankRatePage}, trained 16 September 2026`,
      recordedAt: '2026-09-16T00:00:00.000Z',
    })),
    officialRates: officialSeed.map(([date, rate]) => ({
      id: `sars-table3-${date}`,
      effectiveFrom: date,
      rateScaled: parseRatePercent(rate),
      source: 'SARS Table 3 (June 2026 issue), trained 14 September 2026',
      recordedAt: '2026-09-14T00:00:00.000Z',
    })),
    officialRateProvenance: {
      kind: 'ledvik-trained',
      trainedThrough: '2026-09-14',
      documentLabel: 'SARS Table 3, June 2026 issue',
      importedAt: null,
      fileName: null,
    },
    dividendsTaxRateScaled: 200_000n,
    donationsTaxRateScaled: 200_000n,
  };
}

const idOrder = new Intl.Collator('en');

/** A new list by effective date, ties by id in locale order. */
export function sortRateEntries<T extends { effectiveFrom: string; id: string }>(entries: readonly T[]): T[] {
  return [...entries].sort((a, b) =>
    a.effectiveFrom < b.effectiveFrom ? -1 : a.effectiveFrom > b.effectiveFrom ? 1 : idOrder.compare(a.id, b.id),
  );
}

/** The entry in force on a date (the later id on a shared day), or null. */
export function rateInForce<T extends { effectiveFrom: string; id: string }>(entries: readonly T[], date: string): T | null {
  let found: T | null = null;
  for (const entry of sortRateEntries(entries)) {
    if (entry.effectiveFrom > date) break;
    found = entry;
  }
  return found;
}

/** True when the official table is not known to be current on the date. */
export function officialRateIsStale(taxRates: TaxRates, date: string): boolean {
  const through = taxRates.officialRateProvenance.trainedThrough;
  return through === null || date > through;
}

export function officialRateStalenessNote(taxRates: TaxRates): string {
  const through = taxRates.officialRateProvenance.trainedThrough;
  if (through === null) {
    return 'Latest SARS issue not verified. Open Interest rates to update from SARS, or import and confirm the latest Table 3.';
  }
  return `Source checked through ${formatDateLong(through)}. For a later reporting date, open Interest rates to check for updates.`;
}

/** One dated rate, as the rate screens and readers name it. */
export type RateEntry = RateRecord;

/** Raised when an official-rate change would leave the table empty. */
export class OfficialRateError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'OfficialRateError';
  }
}

/** Raised when entered prime rows or a preview period cannot be used. */
export class PrimeRateError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PrimeRateError';
  }
}

/** A new sorted list in which the entry replaces any with its id or its date. */
export function upsertRateEntry(entries: readonly RateEntry[], entry: RateEntry): RateEntry[] {
  const kept = entries.filter((e) => e.id !== entry.id && e.effectiveFrom !== entry.effectiveFrom);
  return sortRateEntries([...kept, entry]);
}

/** A new sorted list without the entry; the official table is never left empty. */
export function removeOfficialRate(entries: readonly RateEntry[], id: string): RateEntry[] {
  const kept = entries.filter((e) => e.id !== id);
  if (kept.length === 0) {
    throw new OfficialRateError('The workspace needs at least one official rate. Add the replacement before removing this one.');
  }
  return sortRateEntries(kept);
}

export interface PrimeRow {
  date: string;
  percent: string;
}

const hundredPercent = 100n * 10_000n;

/** Validated prime entries from dated percent rows; stops at the first bad row. */
export function buildPrimeEntries(rows: readonly PrimeRow[], source: string, recordedAt: string): RateEntry[] {
  if (rows.length < 1 || rows.length > 200) throw new PrimeRateError('Enter between 1 and 200 rates.');
  const seen = new Set<string>();
  const label = source.trim() === '' ? 'User-entered prime history' : source.trim();
  const entries: RateEntry[] = [];
  rows.forEach((row, index) => {
    const n = index + 1;
    const date = row.date.trim();
    if (!isIsoDate(date)) throw new PrimeRateError(`Row ${n}: enter a valid effective date.`);
    if (seen.has(date)) throw new PrimeRateError(`Two rates have the same date (${displayDate(date)}). Keep one rate for that day.`);
    seen.add(date);
    let rateScaled: bigint;
    try {
      rateScaled = parseRatePercent(row.percent.trim().replace(',', '.'));
    } catch (error) {
      throw new PrimeRateError(error instanceof Error ? error.message : String(error));
    }
    if (rateScaled > hundredPercent) throw new PrimeRateError(`Row ${n}: prime must be between 0% and 100%.`);
    entries.push({ id: `prime-${date}`, effectiveFrom: date, rateScaled, source: label, recordedAt });
  });
  return sortRateEntries(entries);
}

export interface PrimeRatePeriod {
  from: string;
  to: string;
  entry: RateEntry;
}

export interface PrimePeriodPreview {
  entries: RateEntry[];
  periods: PrimeRatePeriod[];
  changed: number;
}

/** The saved table with the new entries merged, and the rate periods of the period under review. */
export function previewPrimePeriod(
  existing: readonly RateEntry[],
  newEntries: readonly RateEntry[],
  periodFrom: string,
  periodTo: string,
): PrimePeriodPreview {
  for (const date of [periodFrom, periodTo]) {
    try {
      parseIsoDate(date);
    } catch (error) {
      throw new PrimeRateError(error instanceof Error ? error.message : String(error));
    }
  }
  if (periodTo < periodFrom) throw new PrimeRateError('The period end must be on or after its start.');
  let merged = sortRateEntries(existing);
  for (const entry of newEntries) merged = upsertRateEntry(merged, entry);
  const opening = rateInForce(merged, periodFrom);
  if (opening === null) {
    throw new PrimeRateError('Add the opening rate in force on or before the period start. The first days otherwise have no prime rate.');
  }
  const changes = merged.filter((e) => e.effectiveFrom > periodFrom && e.effectiveFrom <= periodTo);
  const starts = [{ from: periodFrom, entry: opening }, ...changes.map((e) => ({ from: e.effectiveFrom, entry: e }))];
  const periods = starts.map((start, i) => ({
    from: start.from,
    to: i + 1 < starts.length ? addDays(starts[i + 1]!.from, -1) : periodTo,
    entry: start.entry,
  }));
  const changed = newEntries.filter((n) => existing.some((e) => e.effectiveFrom === n.effectiveFrom && e.rateScaled !== n.rateScaled)).length;
  return { entries: merged, periods, changed };
}

export interface RateTableDifference {
  date: string;
  old: RateEntry | null;
  new: RateEntry | null;
}

/** The dates, ascending, on which two tables give different rates. */
export function diffRateTables(saved: readonly RateEntry[], proposed: readonly RateEntry[]): RateTableDifference[] {
  const savedSorted = sortRateEntries(saved);
  const proposedSorted = sortRateEntries(proposed);
  const dates = [...new Set([...savedSorted, ...proposedSorted].map((e) => e.effectiveFrom))].sort();
  const differences: RateTableDifference[] = [];
  for (const date of dates) {
    const old = savedSorted.find((e) => e.effectiveFrom === date) ?? null;
    const next = proposedSorted.find((e) => e.effectiveFrom === date) ?? null;
    if ((old?.rateScaled ?? null) === (next?.rateScaled ?? null)) continue;
    differences.push({ date, old, new: next });
  }
  return differences;
}
