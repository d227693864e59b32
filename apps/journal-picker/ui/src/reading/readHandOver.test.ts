import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { buildSampleExport } from '../export/sampleExport';
import { computeJournalFlags, defaultSettings, initialKeptSet, initialUnusualTicks, journalSelection, type BackupSettings } from '../selection/selection';
import { flatRegisterCsv } from '../report/benchFigures';
import { BOOK_PAIRED_LISTING, DENSE_LISTING, FLAT_REGISTER, JOURNAL_ID_LISTING, PAIRED_LISTING, SPARSE_LISTING } from '../report/grammars/fixtures';
import { answer_read, HandOver, type HandOverMessage, type ReadAnswer } from './readHandOver';
import { readProgressText, type ReadProgress } from '../report/readProgress';
import { read_journal_report } from '../report/readReport';
import type { JournalReportResult, ReportConfirmation } from '../report/recognition';

const field = (text: string) => (/[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
const csv = (rows: string[][]) => new TextEncoder().encode(`${rows.map((row) => row.map(field).join(',')).join('\n')}\n`);

async function xlsx(rows: string[][]): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  book.addWorksheet('Journals').addRows(rows);
  book.addWorksheet('Notes').addRows([['Prepared by kim']]);
  return new Uint8Array(await book.xlsx.writeBuffer());
}

const ACCOUNT_TRANSACTIONS = [
  ['Date', 'Source', 'Description', 'Debit', 'Credit', 'Account'],
  ['#1'],
  ['15/03/2024', 'MJ', 'Director gift', '1,000.00', '', 'Bank (1000)'],
  ['15/03/2024', 'MJ', 'Director gift', '', '1,000.00', 'Sales (4000)'],
  ['Total #1'],
  ['#2'],
  ['28/02/2025', 'MJ', 'Wages', '2,000,000.00', '', 'Wages (6000)'],
  ['28/02/2025', 'MJ', 'Wages', '', '2,000,000.00', 'Bank (1000)'],
  ['Total #2'],
  ['#3'],
  ['02/03/2025', 'MJ', 'Accrual', '5.00', '', 'Bank (1000)'],
  ['02/03/2025', 'MJ', 'Accrual', '', '5.00', 'Sales (4000)'],
  ['Total #3'],
];

const workbookParts = (bytes: Uint8Array) =>
  Object.entries(unzipSync(bytes)).map(([name, part]) => [name, Buffer.from(part).toString('base64')]);

const SETTINGS: BackupSettings = { ...defaultSettings(), yearEnd: '2025-02-28', performanceMaterialityCents: 1_000_000_00 };
const NOW = new Date(Date.UTC(2025, 2, 1, 9, 30));

/** The answer of the worker's side, every part passed through a structured clone as a worker's message is. */
async function handedOver(bytes: Uint8Array, name: string, confirmation: ReportConfirmation | null) {
  const handOver = new HandOver();
  const shown: ReadProgress[] = [];
  const parts: HandOverMessage['kind'][] = [];
  await answer_read({ bytes, fileName: name, confirmation, settings: SETTINGS }, (message) => {
    parts.push(message.kind);
    const progress = handOver.take(structuredClone(message));
    if (progress) shown.push(progress);
  }, { journals: 2, items: 3 });
  return { answer: handOver.answer(SETTINGS), shown, parts };
}

/** A report read in place, and read again confirmed when it asks for that. */
async function inPlace(bytes: Uint8Array, name: string) {
  const shown: ReadProgress[] = [];
  let result: JournalReportResult = await read_journal_report(bytes, name, undefined, null, (p) => shown.push(p));
  let confirmation: ReportConfirmation | null = null;
  if (!result.ok && result.confirmation) {
    confirmation = { ...result.confirmation, scopeConfirmed: true };
    result = await read_journal_report(bytes, name, undefined, confirmation);
  }
  return { result, confirmation, shown };
}

async function exported(answer: ReadAnswer) {
  if (!answer.result.ok || !answer.flagged) throw new Error('not accepted');
  const flagged = answer.flagged.journals;
  const kept = initialKeptSet(flagged);
  const built = await buildSampleExport(
    {
      settings: SETTINGS,
      result: answer.result,
      selection: journalSelection(flagged, kept, initialUnusualTicks(flagged), {}),
      fileName: 'journals',
      initials: 'ab',
      clerkCount: null,
      reasons: {},
    },
    NOW,
  );
  if (!built.ok) throw new Error(built.message);
  return built;
}

const CASES: Array<[string, string, () => Promise<Uint8Array> | Uint8Array, number]> = [
  ['Account Transactions', 'at.csv', () => csv(ACCOUNT_TRANSACTIONS), 3],
  ['a Journal ID listing', 'id.csv', () => csv(JOURNAL_ID_LISTING), 2],
  ['a paired listing', 'paired.csv', () => csv(PAIRED_LISTING), 2],
  ['a paired listing by book', 'book.csv', () => csv(BOOK_PAIRED_LISTING), 1],
  ['a flat G/L register, confirmed', 'flat.csv', () => csv(FLAT_REGISTER), 3],
  ['a dense batch listing', 'dense.csv', () => csv(DENSE_LISTING), 2],
  ['a sparse batch listing', 'sparse.csv', () => csv(SPARSE_LISTING), 2],
  ['a Journal ID listing in a workbook of two sheets', 'id.xlsx', () => xlsx(JOURNAL_ID_LISTING), 2],
  ['a flat register of 25,000 postings, confirmed', 'long.csv', () => flatRegisterCsv(25_000, 3), 8334],
];

describe('a report read in a worker', () => {
  it.each(CASES)('gives %s as a read in place does, with the same flags, packet and workbook', async (_, name, bytesOf, journals) => {
    const bytes = await bytesOf();
    const here = await inPlace(bytes, name);
    const there = await handedOver(bytes, name, here.confirmation);
    expect(there.answer).not.toBeNull();
    const answer = there.answer!;
    // The same result, key for key in the same order.
    expect(JSON.stringify(answer.result)).toBe(JSON.stringify(here.result));
    expect(answer.result).toEqual(here.result);
    if (!here.result.ok) throw new Error(`${name} was not accepted: ${here.result.reason}`);
    expect(here.result.journals).toHaveLength(journals);
    expect(answer.flagged?.journals).toEqual(computeJournalFlags(here.result.journals, SETTINGS));
    const a = await exported(answer);
    const b = await exported({ result: here.result, flagged: { settings: SETTINGS, journals: computeJournalFlags(here.result.journals, SETTINGS) } });
    expect(a.packetText).toBe(b.packetText);
    // The workbook's parts, byte for byte (the archive's own times are those of the moment it was written).
    expect(workbookParts(a.workbook)).toEqual(workbookParts(b.workbook));
    // The journals came in parts of two, each with its flags.
    expect(there.parts.filter((k) => k === 'journals')).toHaveLength(Math.ceil(journals / 2));
  });

  it('tells the rows read of all the rows, then finding the journals, flagging and the journals brought in', async () => {
    const bytes = flatRegisterCsv(25_000, 3);
    const { confirmation } = await inPlace(bytes, 'long.csv');
    const { shown } = await handedOver(bytes, 'long.csv', confirmation);
    const texts = shown.map(readProgressText);
    const rows = texts.filter((t) => t.startsWith('Rows read'));
    expect(rows).toEqual(['Rows read: 10,000 of 25,001', 'Rows read: 20,000 of 25,001', 'Rows read: 25,001 of 25,001']);
    const steps = texts.filter((t) => !t.startsWith('Rows read') && !t.startsWith('Journals brought in'));
    expect(steps).toEqual(['Finding the journals in 25,001 rows…', 'Flagging 8,334 journals…']);
    const brought = texts.filter((t) => t.startsWith('Journals brought in'));
    expect(brought[0]).toBe('Journals brought in: 2 of 8,334');
    expect(brought.at(-1)).toBe('Journals brought in: 8,334 of 8,334');
    // In that order: the rows, the journals found, the flagging, the hand-over.
    expect(texts.indexOf(rows.at(-1)!)).toBeLessThan(texts.indexOf(steps[0]!));
    expect(texts.indexOf(steps[1]!)).toBeLessThan(texts.indexOf(brought[0]!));
  });

  it('tells the same reading steps when the report is read in place', async () => {
    const { shown } = await inPlace(csv(ACCOUNT_TRANSACTIONS), 'at.csv');
    expect(shown.map(readProgressText)).toEqual(['Rows read: 13 of 13', 'Finding the journals in 13 rows…']);
  });

  it('hands over a refused report whole, unflagged', async () => {
    const there = await handedOver(csv([['Trial balance', 'March']]), 'tb.csv', null);
    const here = await read_journal_report(csv([['Trial balance', 'March']]), 'tb.csv');
    expect(there.answer).toEqual({ result: here, flagged: null });
    expect(there.parts).not.toContain('journals');
  });
});
