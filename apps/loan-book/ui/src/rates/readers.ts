// Reading the published rate sources strictly: the bank's lending-rates
// page, a pasted list of dates and rates, and the revenue authority's
// Table 3 of the official rate. A source that does not look exactly as
// expected is refused with a text that says what to do instead; nothing is
// kept from a source read in part.

import {
  buildPrimeEntries,
  daysInMonth,
  isIsoDate,
  makeDate,
  parseIsoDate,
  parseRatePercent,
  type OfficialRateProvenance,
  type RateEntry,
} from '@ledvik/ui-shared/loan-model';
import {
  contextText,
  findHeading,
  isCaptchaPage,
  listPageElements,
  tableAfterHeading,
  tableCellRows,
  type PageElement,
} from '@ledvik/ui-shared/rate-page';
import type { PdfText } from '../records';
import { failureText } from '@ledvik/ui-shared/failure';

// ---- The bank page -----------------------------------------------------------------------

export interface BankQuote {
  percent: string;
  publishedAt: string;
}

export interface DatedPercentRow {
  date: string;
  percent: string;
}

export interface BankReading {
  current: BankQuote;
  history: DatedPercentRow[];
}

export const plausiblePrimeLowest = 5;
export const plausiblePrimeHighest = 30;

const tableUnreadable = 'The published prime table could not be read.';

function primeTableAfter(elements: readonly PageElement[], heading: number): PageElement {
  const at = tableAfterHeading(elements, heading);
  if (at < 0) throw new Error(tableUnreadable);
  return elements[at]!;
}

interface QuoteReading {
  quote: BankQuote;
  elements: PageElement[];
}

function readQuote(html: string): QuoteReading {
  if (isCaptchaPage(html)) {
    throw new Error('The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the current prime from there.');
  }
  const elements = listPageElements(html);
  const heading = findHeading(elements, 'Prime Lending Rate');
  if (heading < 0) throw new Error('The bank rate page has changed. Open it in your browser and enter the current prime from there.');
  const table = primeTableAfter(elements, heading);
  const context = contextText(elements, heading, elements.indexOf(table));
  let percent: string | null = null;
  for (const cell of tableCellRows(table).flat()) {
    const trimmed = cell.trim();
    if (!trimmed.endsWith('%')) continue;
    const cleaned = trimmed.replace(/\s*%$/, '').trim().replace(',', '.');
    if (/^\d+(\.\d{1,4})?$/.test(cleaned)) {
      percent = cleaned;
      break;
    }
  }
  if (percent === null) throw new Error('The published prime quote could not be read as a percentage.');
  const scaled = parseRatePercent(percent);
  if (scaled < BigInt(plausiblePrimeLowest) * 10_000n || scaled > BigInt(plausiblePrimeHighest) * 10_000n) {
    throw new Error(
      `The bank page reported a prime of ${percent}%, which is outside the plausible ${plausiblePrimeLowest}–${plausiblePrimeHighest}% range. ` +
        'The page has probably changed — open it in your browser and enter the current prime from there.',
    );
  }
  const published = /Published at\s+(\d{4}-\d{2}-\d{2})/.exec(context);
  if (!published) throw new Error('The bank page does not identify its publication date.');
  return { quote: { percent, publishedAt: published[1]! }, elements };
}

/** The current quote of the bank page. */
export function readBankPrimeQuote(html: string): BankQuote {
  return readQuote(html).quote;
}

/** The current quote and the dated history of the bank page. */
export function readBankPrimeHistory(html: string): BankReading {
  const { quote, elements } = readQuote(html);
  const heading = findHeading(elements, 'Historical Prime Rates');
  if (heading < 0) throw new Error('The bank rate page has changed. Paste its dated history or enter the changes below.');
  const table = primeTableAfter(elements, heading);
  const lines: string[] = [];
  for (const cells of tableCellRows(table)) {
    if (cells.length === 0) continue;
    if (cells.length !== 2) throw new Error('A published prime history row could not be read.');
    lines.push(`${cells[0]!.trim()}\t${cells[1]!.trim()}`);
  }
  return { current: quote, history: parsePastedRateHistory(lines.join('\n')) };
}

/** The bank reading, with its quote checked as a prime entry on its publication date. */
export function readBankRateSources(html: string): BankReading {
  const reading = readBankPrimeHistory(html);
  parseIsoDate(reading.current.publishedAt);
  buildPrimeEntries([{ date: reading.current.publishedAt, percent: reading.current.percent }], '', '1970-01-01T00:00:00.000Z');
  return reading;
}

// ---- Pasted histories -------------------------------------------------------------------

export const pastedHistoryCharacterLimit = 30_000;

const headingWord = String.raw`(?:date|effective\s+from|rate|interest(?:\s*\(per annum\))?)`;
const headingTail = String.raw`(?:date|rate|interest(?:\s*\(per annum\))?)`;
const headingLine = new RegExp(`^${headingWord}[\\s|,;]+${headingTail}$`, 'i');
const firstDate =
  /(?<!\d)(?:(\d{4}-\d{2}-\d{2})|(\d{1,2}[/.]\d{1,2}[/.]\d{4})|(\d{1,2}\s+[A-Za-z]+\s+\d{4}))(?!\d)/;
const ratePart = /^\d+(?:[.,]\d{1,4})?(?:\s*%)?$/;
const monthWords = [
  'january', 'february', 'march', 'april', 'may', 'june',
  'july', 'august', 'september', 'october', 'november', 'december',
];

function monthNumber(text: string): number | null {
  if (/^\d{1,2}$/.test(text)) return Number(text);
  const lower = text.toLowerCase();
  const at = monthWords.findIndex((m) => m === lower || m.slice(0, 3) === lower);
  return at < 0 ? null : at + 1;
}

function dayFirstDate(text: string): string | null {
  const [day, month, year] = text.split(/[/.\s]+/);
  const m = monthNumber(month ?? '');
  const d = Number(day);
  const y = Number(year);
  if (m === null || m < 1 || m > 12 || !Number.isInteger(d) || y < 1) return null;
  if (d < 1 || d > daysInMonth(y, m)) return null;
  return makeDate(y, m, d);
}

const separators = new Set(['|', ';', '\t', ',', ' ']);

/** The text without bars, semicolons, tabs, commas and blanks at either end (in one pass each way). */
function stripSeparators(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && separators.has(text[start]!)) start += 1;
  while (end > start && separators.has(text[end - 1]!)) end -= 1;
  return text.slice(start, end);
}

/** Dated percent rows, ascending, from pasted text (or the bank's history lines). */
export function parsePastedRateHistory(text: string): DatedPercentRow[] {
  if (text.length > pastedHistoryCharacterLimit) throw new Error('Paste up to 200 rate changes at a time.');
  const rows: DatedPercentRow[] = [];
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i]!.replace(/\r$/, '').trim();
    if (line === '' || headingLine.test(line)) continue;
    const refused = (): Error => new Error(`Line ${i + 1}: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.`);
    const found = firstDate.exec(line);
    if (!found) throw refused();
    const rest = stripSeparators((line.slice(0, found.index) + line.slice(found.index + found[0].length)).trim()).trim();
    if (!ratePart.test(rest)) throw refused();
    const date = found[1] !== undefined ? (isIsoDate(found[1]) ? found[1] : null) : dayFirstDate(found[0]);
    if (date === null) throw refused();
    rows.push({ date, percent: rest.replace(/[\s%]/g, '').replace(',', '.') });
  }
  buildPrimeEntries(rows, '', '1970-01-01T00:00:00.000Z');
  return [...rows].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

// ---- Table 3 ------------------------------------------------------------------------------

/** Every refusal of a Table 3 file or text. */
export class SarsTable3ImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'SarsTable3ImportError';
  }
}

export const table3FileLimit = 4 * 1024 * 1024;
export const table3PageLimit = 20;
const table3MinimumText = 40;
const table3MinimumRows = 50;
const table3FirstDay = '1985-03-01';

/** A file to read: its name and either its bytes or a way to read them. */
export interface Table3File {
  name: string;
  size: number;
  bytes: () => Promise<Uint8Array>;
}

/** The bytes of the chosen PDF, refused above 4 MiB. */
export async function readTable3File(file: Table3File): Promise<Uint8Array> {
  if (file.size > table3FileLimit) throw new SarsTable3ImportError('Choose the original SARS Table 3 PDF, up to 4 MB.');
  let bytes: Uint8Array;
  try {
    bytes = await file.bytes();
  } catch {
    throw new SarsTable3ImportError('The PDF could not be read.');
  }
  if (bytes.length > table3FileLimit) throw new SarsTable3ImportError('Choose the original SARS Table 3 PDF, up to 4 MB.');
  return bytes;
}

/** The text layer of a PDF, from the suite's PDF reader: words joined as they are laid out. */
export async function extractPdfText(bytes: Uint8Array, readPdfText: (bytes: Uint8Array) => Promise<PdfText>): Promise<string> {
  let reading: PdfText;
  try {
    reading = await readPdfText(bytes);
  } catch (error) {
    throw new SarsTable3ImportError(failureText(error));
  }
  if (reading.pages.length > table3PageLimit) throw new SarsTable3ImportError('Choose the short SARS Table 3 PDF (up to 20 pages).');
  const text = reading.pages
    .map((page) => page.items.map((item) => item.text + (item.endsLine ? '\n' : ' ')).join(''))
    .join('\n');
  if (text.replace(/\s+/g, ' ').trim().length < table3MinimumText) {
    throw new SarsTable3ImportError('This PDF has no readable text. Ledvik needs the SARS Table 3 text layer, not a scan.');
  }
  return text;
}

export interface Table3Row {
  effectiveFrom: string;
  dateTo: string | 'open';
  ratePercent: string;
}

export interface Table3Reading {
  rows: Table3Row[];
  entries: RateEntry[];
  provenance: OfficialRateProvenance;
}

function normaliseTable3Text(text: string): string {
  let out = text.replace(/\u00a0/g, ' ');
  for (let i = 0; i < 8; i += 1) {
    const next = out
      .replace(/(\d)[ \t]+(?=\.)/g, '$1')
      .replace(/\.[ \t]+(?=\d)/g, '.')
      .replace(/(\.\d)[ \t]+(?=\d)/g, '$1')
      .replace(/(\d)[ \t]+(?=%)/g, '$1');
    if (next === out) break;
    out = next;
  }
  return out;
}

const spaced = (word: string): string => [...word.replace(/ /g, '')].join(String.raw`\s*`);
const table3Heading = new RegExp(`${spaced('date from')}\\s*${spaced('date to')}\\s*${spaced('rate')}`, 'i');
const table3Row =
  /(\d{2}\.\d{2}\.\d{4})\s+(\d{2}\.\d{2}\.\d{4}|until\s+change\s+in\s+repo\s*\*?\s*rate)\s+(\d+(?:\.\d{1,2})?)\s*%/gi;
const table3Date = /\d{2}\.\d{2}\.\d{4}/g;

function table3IsoDate(printed: string, isDateTo: boolean): string {
  const [day, month, year] = printed.split('.').map(Number) as [number, number, number];
  if (isDateTo && day === 31 && month === 6 && year === 2009) return '2009-06-30';
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    throw new SarsTable3ImportError(`Table 3 has a date Ledvik cannot read: ${printed}.`);
  }
  return makeDate(year, month, day);
}

/** A Table 3 reading from the PDF's text, whole or refused. */
export function parseSarsTable3(text: string, options: { fileName: string; now: string; today: string }): Table3Reading {
  const normalised = normaliseTable3Text(text);
  if (!/table\s*3/i.test(normalised) || !/official rate of interest/i.test(normalised) || !table3Heading.test(normalised)) {
    throw new SarsTable3ImportError(
      'This is not SARS Table 3 (official rate of interest). Download Table 3 from the SARS tables of interest rates page.',
    );
  }
  const rows: Table3Row[] = [];
  for (const match of normalised.matchAll(table3Row)) {
    const effectiveFrom = table3IsoDate(match[1]!, false);
    const dateTo = /^\d/.test(match[2]!) ? table3IsoDate(match[2]!, true) : 'open';
    try {
      parseRatePercent(match[3]!);
    } catch (error) {
      throw new SarsTable3ImportError(failureText(error));
    }
    rows.push({ effectiveFrom, dateTo, ratePercent: match[3]! });
  }
  if (rows.length < table3MinimumRows) {
    throw new SarsTable3ImportError('This PDF does not contain a complete Table 3 rate history. Ledvik saved nothing.');
  }
  // Every closed row prints two dates, an open one only its start: one
  // date more or fewer means a row was not read whole.
  const printedDates = normalised.match(table3Date)?.length ?? 0;
  const openRows = rows.filter((r) => r.dateTo === 'open').length;
  if (printedDates !== 2 * rows.length - openRows || rows[0]!.effectiveFrom !== table3FirstDay) {
    throw new SarsTable3ImportError(
      'A Table 3 row could not be read completely. No partial history was saved. Please use the original SARS PDF.',
    );
  }
  for (let i = 1; i < rows.length; i += 1) {
    if (rows[i]!.effectiveFrom <= rows[i - 1]!.effectiveFrom) {
      throw new SarsTable3ImportError(`Table 3 dates are not in order after ${rows[i - 1]!.effectiveFrom}. Ledvik saved nothing.`);
    }
  }
  if (rows[rows.length - 1]!.dateTo !== 'open') {
    throw new SarsTable3ImportError('The last Table 3 row should run until the next repo change. Ledvik saved nothing.');
  }
  const source = `SARS Table 3 imported ${options.today} from ${options.fileName}`;
  const entries: RateEntry[] = rows.map((r) => ({
    id: `sars-table3-${r.effectiveFrom}`,
    effectiveFrom: r.effectiveFrom,
    rateScaled: parseRatePercent(r.ratePercent),
    source,
    recordedAt: options.now,
  }));
  return {
    rows,
    entries,
    provenance: {
      kind: 'sars-pdf-import',
      trainedThrough: null,
      documentLabel: `SARS Table 3 imported from ${options.fileName}`,
      importedAt: options.now,
      fileName: options.fileName,
    },
  };
}
