// The pinned-traces workbook: the cover that identifies the ledger and the
// sheet "Pinned traces" with one row per pin, in the suite's workbook look.
//
//   const bytes = await build_trace_workbook(opening, rows, preparer, client, yearEnd);

import { addCoverSheet } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { exactAmount, safeText } from '@ledvik/ui-shared/workbook';
import { addListSheet, setCoverPage } from '../shared/workbook/listSheet';
import { displayDate, todayDisplay } from './displayForms';
import type { LedgerOpening, TraceEntry } from './glTypes';
import { note_with_source } from './journalRisk';

export const traceWorkbookTitle = 'GL Analyser — pinned traces';
export const traceSheetName = 'Pinned traces';

/** The file name the export offers. */
export function traceWorkbookName(clientName: string): string {
  return `GL Analyser pinned traces ${clientName}.xlsx`;
}

const headers = ['Date', 'Account', 'Reference', 'Description', 'Debit', 'Credit', 'Source', 'Other side', 'Reversal', 'Note', 'Preparer', 'Pin still matches'];
const widths = [14, 28, 18, 36, 14, 14, 42, 36, 36, 36, 18, 32];
const wrapped = ['Description', 'Source', 'Other side', 'Reversal', 'Note', 'Pin still matches'].map((name) => headers.indexOf(name) + 1);
const numberFormat = '#,##0.00';

/** The period on the cover: the dates present joined by " to ", else the opening's notice. */
export function periodText(opening: LedgerOpening): string {
  const dates = [opening.periodFrom, opening.periodTo].filter((text): text is string => !!text).map(displayDate);
  return dates.length > 0 ? dates.join(' to ') : opening.notice;
}

/** A debit or credit text as a cell: a number after dropping "R" or "LCY" and commas, else the text as it came. */
export function traceAmountCell(text: string | null | undefined): number | string | null {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return null;
  const bare = trimmed.replace(/^(?:lcy|r)\s*/i, '').replace(/,/g, '');
  const value = exactAmount(bare);
  return typeof value === 'number' ? value : safeText(trimmed);
}

function rowValues(entry: TraceEntry, yearEnd: string): (string | number | null)[] {
  const view = entry.transaction ?? null;
  const posting = view?.posting ?? null;
  const source = posting
    ? `${posting.sourceType.trim() !== '' ? `${posting.sourceType} · ` : ''}${posting.sheet !== '' ? posting.sheet : 'Sheet'} row ${posting.sourceRow}`
    : '';
  return [
    posting ? displayDate(posting.date) : '',
    posting ? `${posting.accountCode} ${posting.accountName}`.trim() : entry.trace.postingId,
    posting?.reference ?? '',
    posting?.description ?? '',
    posting ? traceAmountCell(posting.debit) : null,
    posting ? traceAmountCell(posting.credit) : null,
    source,
    view?.contra.words ?? '',
    view?.reversal.words ?? '',
    view ? note_with_source(view, entry.trace.note, yearEnd) : entry.trace.note,
    entry.trace.preparer,
    entry.notice,
  ];
}

/** The workbook's bytes: the cover and the sheet of pinned traces, finished like every workbook of the suite. */
export async function build_trace_workbook(
  opening: LedgerOpening,
  rows: readonly TraceEntry[],
  preparerName: string,
  clientName: string,
  yearEnd: string,
  now: Date = new Date(),
): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  book.title = traceWorkbookTitle;
  const engagement = [
    { label: 'Client', value: clientName },
    { label: 'Year end', value: displayDate(yearEnd) },
    { label: 'Period', value: periodText(opening) },
    { label: 'Ledger fingerprint', value: opening.fingerprint },
    ...(opening.readOn ? [{ label: 'Ledger read on', value: displayDate(opening.readOn) }] : []),
    ...(opening.lastDate ? [{ label: 'Ledger runs to', value: displayDate(opening.lastDate) }] : []),
    { label: 'Exported on', value: todayDisplay(now) },
    { label: 'Preparer', value: preparerName },
  ];
  const cover = addCoverSheet(book, {
    product: 'GL Analyser',
    title: traceWorkbookTitle,
    sections: [{ heading: 'Engagement', rows: engagement }],
    note: 'Pinned traces are evidence on this paper. They do not change a sample.',
  });
  const heading = { clientName, title: traceWorkbookTitle, yearEnd };
  setCoverPage(cover, heading);
  addListSheet(
    book,
    { name: traceSheetName, headers, widths, wrap: wrapped, rows: rows.map((entry) => rowValues(entry, yearEnd)), numberFormat },
    heading,
  );
  return writeFinishedWorkbook(book);
}
