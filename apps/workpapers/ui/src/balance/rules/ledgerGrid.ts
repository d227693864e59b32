// The grid a paper's general ledger is worked from, read from the file's
// own bytes: a workbook through the native reader's postings, a cleaned-ledger
// interchange text by its records, any other text as CSV rows. The ledger
// step reads a picked file with these, and a retained ledger source is read
// again with them to prove its rows.

import Papa from 'papaparse';
import { parseStrictJson } from '@ledvik/ui-shared/json';

import type { LedgerPosting } from '../balanceApi/balanceApi';
import type { PaperLedger } from './document';
import type { Outcome } from './loan';

export type LedgerGrid = PaperLedger['grid'];

export const cleanedLedgerName = 'cleaned-gl.interchange.json';
export const ledgerHeadings = ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'];
export const csvUnreadable = 'The CSV could not be read without errors.';

/** Reads a general-ledger workbook natively into postings. */
export type ReadLedgerWorkbook = (yearEnd: string, fileName: string, bytes: Uint8Array) => Promise<LedgerPosting[]>;

/** Whether a ledger file is a workbook for the native reader, by its name. */
export function isLedgerWorkbook(fileName: string): boolean {
  const name = fileName.toLowerCase();
  return name.endsWith('.xlsx') || name.endsWith('.xls');
}

/** The grid of a workbook's postings, under the file's name. */
export function postingsGrid(fileName: string, postings: readonly LedgerPosting[]): LedgerGrid {
  return { sheetName: fileName, rows: [ledgerHeadings, ...postings.map((p) => [p.date, p.accountCode, p.description, p.reference, p.debit, p.credit])] };
}

/** The bytes as UTF-8 text, refusing any invalid sequence (the decoder's own words). */
export function strictUtf8(bytes: Uint8Array): Outcome<string> {
  try {
    return { ok: true, value: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message.trim() : String(error) };
  }
}

/** The grid of a ledger text file: the interchange records of a ".json" file, else the CSV rows (refused on any parse error). */
export function readLedgerText(fileName: string, text: string): Outcome<LedgerGrid> {
  if (fileName.toLowerCase().endsWith('.json')) return readCleanedLedgerGrid(text, fileName);
  const parsed = Papa.parse<string[]>(text, { skipEmptyLines: 'greedy' });
  if (parsed.errors.length > 0) return { ok: false, message: csvUnreadable };
  return { ok: true, value: { sheetName: fileName, rows: parsed.data } };
}

const cellText = (v: unknown): string => (typeof v === 'string' ? v : '');
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The grid of a cleaned-ledger interchange text, or the sentence that refuses it. */
export function readCleanedLedgerGrid(text: string, sheetName: string = cleanedLedgerName): Outcome<LedgerGrid> {
  let file: unknown;
  try {
    file = parseStrictJson(text);
  } catch {
    return { ok: false, message: 'The cleaned GL file is not readable JSON.' };
  }
  if (!isRecord(file)) return { ok: false, message: 'The cleaned GL file has no interchange records.' };
  if (typeof file.version !== 'string' || !file.version.startsWith('ledvik-gl-interchange-v')) {
    return { ok: false, message: 'This is not a Ledvik cleaned GL interchange file.' };
  }
  if (!Array.isArray(file.records)) return { ok: false, message: 'The cleaned GL has no records.' };
  const rows: string[][] = [ledgerHeadings];
  for (const record of file.records as unknown[]) {
    if (!isRecord(record)) return { ok: false, message: 'A cleaned GL record is not readable.' };
    const [debit, credit] = recordSides(record);
    rows.push([cellText(record.date), cellText(record.accountCode), cellText(record.description), cellText(record.reference), debit, credit]);
  }
  if (rows.length === 1) return { ok: false, message: 'The cleaned GL has no movements.' };
  return { ok: true, value: { sheetName, rows } };
}

/** A record's debit and credit: the amounts as shown when it has them, else its signed amount split by sign. */
function recordSides(record: Record<string, unknown>): [string, string] {
  if (typeof record.debitAsShown === 'string' || typeof record.creditAsShown === 'string') {
    return [cellText(record.debitAsShown), cellText(record.creditAsShown)];
  }
  const signed = cellText(record.signedAmount).trim();
  if (signed === '' || signed === '0' || signed === '0.00') return ['', ''];
  return signed.startsWith('-') ? ['', signed.slice(1)] : [signed, ''];
}
