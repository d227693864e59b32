// The Interest rates screen's work, apart from its drawing: checking the
// published sources, importing a later Table 3, the preview of an update
// and its application, the prime history editor, single entries of either
// table and the two tax percentages. Every change goes through the save
// action the screen is given; a refused save keeps the preview or draft.

import {
  buildPrimeEntries,
  diffRateTables,
  formatDateLong,
  formatRatePercent,
  parseIsoDate,
  parseRatePercent,
  previewPrimePeriod,
  rateInForce,
  removeOfficialRate,
  sortRateEntries,
  upsertRateEntry,
  type PrimePeriodPreview,
  type RateEntry,
  type RateTableDifference,
  type TaxRates,
} from '@ledvik/ui-shared/loan-model';
import type { PdfText, PickedFile } from '../records';
import { bankRatePage } from '@ledvik/ui-shared/loan-model/rate-addresses';
import {
  extractPdfText,
  parsePastedRateHistory,
  parseSarsTable3,
  readBankRateSources,
  readTable3File,
  type BankReading,
  type DatedPercentRow,
  type Table3File,
  type Table3Reading,
} from './readers';
import { failureText } from '@ledvik/ui-shared/failure';
import { displayDate } from '@ledvik/ui-shared/display';

export type RateSource = 'sars' | 'prime';

/** What the rate screens reach through the native core (built in the commands folder). */
export interface RateCommands {
  fetchRateSource: (source: RateSource) => Promise<Uint8Array>;
  openBankRatePage: () => Promise<void>;
  openSarsTablesPage: () => Promise<void>;
  /** The chosen file, or null when the user cancelled. */
  pickImportFile: (kind: 'pdf') => Promise<PickedFile | null>;
  readPdfText: (bytes: Uint8Array) => Promise<PdfText>;
}

/** What the screen is given: its commands, the save-rates action, the clock and an id source. */
export interface RatesScreenServices {
  commands: RateCommands;
  saveRates: (rates: TaxRates, change: string) => Promise<boolean>;
  clock: () => Date;
  newId: () => string;
}

/** Today: the UTC date of the current time. */
export const todayOf = (services: RatesScreenServices): string => services.clock().toISOString().slice(0, 10);
const nowOf = (services: RatesScreenServices): string => services.clock().toISOString();

/** A Table 3 reading and whether it came from the download. */
export interface OfficialReading {
  reading: Table3Reading;
  fileName: string;
  downloaded: boolean;
}

export interface UpdateReadings {
  official: OfficialReading | null;
  bank: BankReading | null;
}

export const downloadedTable3Name = 'SARS Table 3 — downloaded from SARS';

/** The reason as the error line shows it: the error's name, a colon, a blank and its message. */
function reasonText(reason: unknown): string {
  return reason instanceof Error ? `${reason.name}: ${reason.message}` : String(reason);
}

export interface SourceCheck {
  readings: UpdateReadings;
  error: string | null;
}

/** Both sources downloaded at once and read; each that fails is named on the error line. */
export async function checkPublishedSources(services: RatesScreenServices): Promise<SourceCheck> {
  const { fetchRateSource, readPdfText } = services.commands;
  const today = todayOf(services);
  const [sars, prime] = await Promise.allSettled([
    (async (): Promise<OfficialReading> => {
      const text = await extractPdfText(await fetchRateSource('sars'), readPdfText);
      const reading = parseSarsTable3(text, { fileName: downloadedTable3Name, now: nowOf(services), today });
      reading.provenance = { ...reading.provenance, trainedThrough: today };
      return { reading, fileName: downloadedTable3Name, downloaded: true };
    })(),
    (async (): Promise<BankReading> => readBankRateSources(new TextDecoder('utf-8').decode(await fetchRateSource('prime'))))(),
  ]);
  const failures: string[] = [];
  if (sars.status === 'rejected') failures.push(`SARS: ${reasonText(sars.reason)}`);
  if (prime.status === 'rejected') failures.push(`Prime: ${reasonText(prime.reason)}`);
  return {
    readings: { official: sars.status === 'fulfilled' ? sars.value : null, bank: prime.status === 'fulfilled' ? prime.value : null },
    error: failures.length === 0 ? null : `${failures.join(' ')} Only sources that could be read can be applied. A later SARS PDF can still be imported.`,
  };
}

/** A chosen Table 3 PDF read whole; its provenance is not confirmed. */
export async function importSarsPdf(file: Table3File, services: RatesScreenServices): Promise<OfficialReading> {
  const bytes = await readTable3File(file);
  const text = await extractPdfText(bytes, services.commands.readPdfText);
  const reading = parseSarsTable3(text, { fileName: file.name, now: nowOf(services), today: todayOf(services) });
  return { reading, fileName: file.name, downloaded: false };
}

/** The newest entry of a table (the latest effective date), or none. */
export function newestEntry(entries: readonly RateEntry[]): RateEntry | null {
  const sorted = sortRateEntries(entries);
  return sorted[sorted.length - 1] ?? null;
}

/** True when the bank's quote differs from the newest saved prime (or prime is empty). */
export function quoteIsNew(saved: TaxRates, bank: BankReading): boolean {
  const newest = newestEntry(saved.primeRates);
  return newest === null || newest.rateScaled !== parseRatePercent(bank.current.percent);
}

function bankPrimeTable(saved: TaxRates, bank: BankReading, effectiveDate: string, now: string): RateEntry[] {
  const entries = buildPrimeEntries(bank.history, `FNB published prime history · ${bankRatePage}`, now);
  if (effectiveDate.trim() !== '') {
    entries.push(
      ...buildPrimeEntries(
        [{ date: effectiveDate.trim(), percent: bank.current.percent }],
        `FNB current quote; effective date confirmed by user · ${bankRatePage}`,
        now,
      ),
    );
  }
  let table = sortRateEntries(saved.primeRates);
  for (const entry of entries) table = upsertRateEntry(table, entry);
  return table;
}

/** The prime table an update would save: the saved one without a bank reading, or when it cannot be built. */
export function proposedPrimeTable(saved: TaxRates, bank: BankReading | null, effectiveDate: string, now: string): RateEntry[] {
  if (!bank) return sortRateEntries(saved.primeRates);
  try {
    return bankPrimeTable(saved, bank, effectiveDate, now);
  } catch {
    return sortRateEntries(saved.primeRates);
  }
}

export interface PreviewDifference extends RateTableDifference {
  table: 'SARS' | 'Prime';
}

/** The preview's texts and its list of changed dates. */
export interface UpdatePreview {
  officialText: string | null;
  needsConfirmation: boolean;
  bankText: string | null;
  askEffectiveDate: boolean;
  differences: PreviewDifference[];
}

export function updatePreview(saved: TaxRates, readings: UpdateReadings, effectiveDate: string, now: string): UpdatePreview {
  const { official, bank } = readings;
  const fresh = bank !== null && quoteIsNew(saved, bank);
  const officialText = official
    ? `${official.reading.rows.length} official rates from ${official.fileName}. The official table will be replaced. ` +
      (official.downloaded ? 'Downloaded from SARS today.' : 'Importing a PDF does not verify that it is the latest issue.')
    : null;
  const bankText = bank
    ? `${bank.history.length} historical prime rates from FNB. ` +
      (fresh ? 'The current published quote is new — confirm its effective date.' : 'The current published quote matches Ledvik’s shipped prime.') +
      ` Current quote: ${bank.current.percent}%, published ${displayDate(bank.current.publishedAt)}.`
    : null;
  const proposedOfficial = official ? official.reading.entries : saved.officialRates;
  const differences: PreviewDifference[] = [
    ...diffRateTables(saved.officialRates, proposedOfficial).map((d) => ({ ...d, table: 'SARS' as const })),
    ...diffRateTables(saved.primeRates, proposedPrimeTable(saved, bank, effectiveDate, now)).map((d) => ({ ...d, table: 'Prime' as const })),
  ];
  return { officialText, needsConfirmation: official !== null && !official.downloaded, bankText, askEffectiveDate: fresh, differences };
}

export type SaveOutcome = { kind: 'saved'; message: string } | { kind: 'not-saved'; message: string } | { kind: 'refused'; message: string };

const messageOf = (error: unknown): string => (failureText(error));

/** Applies the previewed readings; nothing is saved after a refusal. */
export async function applyRateUpdates(
  saved: TaxRates,
  readings: UpdateReadings,
  choice: { effectiveDate: string; confirmedLatest: boolean },
  services: RatesScreenServices,
): Promise<SaveOutcome> {
  const { official, bank } = readings;
  const effectiveDate = choice.effectiveDate.trim();
  const today = todayOf(services);
  let rates: TaxRates;
  let currentFrom = '';
  try {
    if (bank && quoteIsNew(saved, bank) && effectiveDate === '') {
      throw new Error('Confirm the effective date of the new prime quote, or cancel. Ledvik already has the earlier published history.');
    }
    if (bank && effectiveDate !== '') {
      parseIsoDate(effectiveDate);
      const last = bank.history[bank.history.length - 1];
      if (last && effectiveDate <= last.date) throw new Error('The current prime quote must start after the last published historical change.');
    }
    rates = { ...saved };
    if (official) {
      const provenance = { ...official.reading.provenance };
      if (choice.confirmedLatest && !official.downloaded) {
        provenance.trainedThrough = today;
        provenance.documentLabel = `${provenance.documentLabel}; user confirmed latest issue on ${today}`;
      }
      rates.officialRates = official.reading.entries;
      rates.officialRateProvenance = provenance;
    }
    if (bank) {
      rates.primeRates = bankPrimeTable(saved, bank, effectiveDate, nowOf(services));
      currentFrom = effectiveDate !== '' ? effectiveDate : (rateInForce(rates.primeRates, today)?.effectiveFrom ?? newestEntry(rates.primeRates)?.effectiveFrom ?? '');
    }
  } catch (error) {
    return { kind: 'refused', message: messageOf(error) };
  }
  const change = `Reviewed rate update: ${official?.fileName ?? ''}${bank ? `; FNB prime history; current effective date ${currentFrom}` : ''}`;
  if (await services.saveRates(rates, change)) return { kind: 'saved', message: 'Rates saved. Linked loans use the updated history.' };
  return { kind: 'not-saved', message: 'Rates were not saved. The preview is still here; resolve the save error and retry.' };
}

// ---- The prime history editor ------------------------------------------------------------

export interface PrimeDraft {
  periodFrom: string;
  periodTo: string;
  rows: DatedPercentRow[];
  source: string;
}

export const primeDraftRowLimit = 200;

export function newPrimeDraft(services: RatesScreenServices): PrimeDraft {
  const year = todayOf(services).slice(0, 4);
  return { periodFrom: `${year}-01-01`, periodTo: `${year}-12-31`, rows: [{ date: `${year}-01-01`, percent: '' }], source: '' };
}

/** The draft with its rows replaced by a pasted history (or the paste's refusal). */
export function pasteIntoDraft(draft: PrimeDraft, pasted: string): PrimeDraft {
  return { ...draft, rows: parsePastedRateHistory(pasted) };
}

export function reviewPrimeDraft(saved: TaxRates, draft: PrimeDraft, now: string): PrimePeriodPreview {
  return previewPrimePeriod(saved.primeRates, buildPrimeEntries(draft.rows, draft.source, now), draft.periodFrom, draft.periodTo);
}

export async function savePrimeDraft(saved: TaxRates, draft: PrimeDraft, services: RatesScreenServices): Promise<SaveOutcome> {
  let preview: PrimePeriodPreview;
  try {
    preview = reviewPrimeDraft(saved, draft, nowOf(services));
  } catch (error) {
    return { kind: 'refused', message: messageOf(error) };
  }
  const change = `Prime history: ${draft.rows.length === 1 ? '1 entry' : `${draft.rows.length} entries`} reviewed for ${draft.periodFrom} to ${draft.periodTo}; ${preview.changed} existing rates corrected`;
  if (await services.saveRates({ ...saved, primeRates: preview.entries }, change)) {
    return { kind: 'saved', message: 'Prime history saved. Linked loans now use these dated rates.' };
  }
  return { kind: 'not-saved', message: 'Prime history was not saved. Your changes are still here; resolve the save error and retry.' };
}

// ---- Single entries ----------------------------------------------------------------------

export type RateTableKind = 'official' | 'prime';

export const rateTableTitles: Record<RateTableKind, string> = {
  official: 'Official rate of interest',
  prime: 'Prime lending rate',
};

/** The block with one table replaced; an official change marks the table as amended by hand. */
function withTable(rates: TaxRates, kind: RateTableKind, entries: RateEntry[]): TaxRates {
  if (kind === 'prime') return { ...rates, primeRates: entries };
  return {
    ...rates,
    officialRates: entries,
    officialRateProvenance: { ...rates.officialRateProvenance, trainedThrough: null, documentLabel: 'Manually amended official-rate history' },
  };
}

export interface NewRateInput {
  date: string;
  percent: string;
  source: string;
}

export async function addTableRate(
  rates: TaxRates,
  kind: RateTableKind,
  input: NewRateInput,
  services: RatesScreenServices,
): Promise<SaveOutcome> {
  let entry: RateEntry;
  try {
    const effectiveFrom = parseIsoDate(input.date);
    const rateScaled = parseRatePercent(input.percent);
    const source = input.source.trim();
    entry = { id: services.newId(), effectiveFrom, rateScaled, source: source === '' ? null : source, recordedAt: nowOf(services) };
  } catch (error) {
    return { kind: 'refused', message: messageOf(error) };
  }
  const table = kind === 'official' ? rates.officialRates : rates.primeRates;
  const change = `${rateTableTitles[kind]} ${formatRatePercent(entry.rateScaled)}% from ${entry.effectiveFrom}`;
  const saved = await services.saveRates(withTable(rates, kind, upsertRateEntry(table, entry)), change);
  return saved ? { kind: 'saved', message: '' } : { kind: 'not-saved', message: 'The rate was not saved. Please retry after resolving the save error.' };
}

export async function removeTableRate(rates: TaxRates, kind: RateTableKind, id: string, services: RatesScreenServices): Promise<SaveOutcome> {
  let entries: RateEntry[];
  try {
    entries = kind === 'official' ? removeOfficialRate(rates.officialRates, id) : sortRateEntries(rates.primeRates.filter((e) => e.id !== id));
  } catch (error) {
    return { kind: 'refused', message: messageOf(error) };
  }
  const saved = await services.saveRates(withTable(rates, kind, entries), `${rateTableTitles[kind]} removed`);
  return saved ? { kind: 'saved', message: '' } : { kind: 'not-saved', message: 'The rate was not removed. Please retry after resolving the save error.' };
}

// ---- Tax percentages ---------------------------------------------------------------------

export type TaxKind = 'dividends' | 'donations';

export async function saveTaxPercentage(rates: TaxRates, kind: TaxKind, text: string, services: RatesScreenServices): Promise<SaveOutcome> {
  let scaled: bigint;
  try {
    scaled = parseRatePercent(text);
  } catch (error) {
    return { kind: 'refused', message: messageOf(error) };
  }
  const next = kind === 'dividends' ? { ...rates, dividendsTaxRateScaled: scaled } : { ...rates, donationsTaxRateScaled: scaled };
  const saved = await services.saveRates(next, kind === 'dividends' ? 'Dividends tax rate' : 'Donations tax rate');
  return saved ? { kind: 'saved', message: '' } : { kind: 'not-saved', message: 'Tax rate was not saved. Please retry after resolving the save error.' };
}

// ---- The official-rate help ----------------------------------------------------------------

export function officialRateHelp(rates: TaxRates, date: string): string {
  let entry: RateEntry | null = null;
  try {
    entry = rateInForce(rates.officialRates, parseIsoDate(date));
  } catch {
    entry = null;
  }
  if (!entry) return 'Add at least one official rate on the Rates screen that is in force on this date.';
  return (
    `The SARS official rate in force on this date is ${formatRatePercent(entry.rateScaled)}%, in force from ${formatDateLong(entry.effectiveFrom)}. ` +
    'Ledvik uses the table on the Rates screen and splits the calculation on every official-rate change. There is no plus or minus margin.'
  );
}
