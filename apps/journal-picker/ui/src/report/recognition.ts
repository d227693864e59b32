// Which report grammar a sheet follows: the heading-led grammars are offered
// the sheet first and their verdict is final; otherwise a check of dated
// amounts runs and the three positional grammars are scored against each
// other. Whatever happens becomes one result record; nothing here throws.

import {
  journalCompleteness,
  sumCents,
  type CompletenessSummary,
  type ReportIssue,
  type TotalledJournal,
} from './journalValues';
import {
  parse_account_transactions,
  parse_id_block_report,
  parse_two_row_general_journal,
  read_selected_amount,
  type GrammarReading,
} from './legacyGrammars';
import type { Grid, ReportCell, SheetGrid } from './reportGrid';
import type { ImportEvidence, SourceCodeCount } from './evidence/receipt';
import { parse_batch_listing } from './grammars/batchListing';
import { parse_flat_register } from './grammars/flatRegister';
import { parse_heading_led_listing } from './grammars/headingLedListing';

/** The grouping the user confirms before a grammar that needs it reads the report. */
export interface ReportConfirmation {
  grouping: 'reference' | 'transactionNumber' | 'documentNumber';
  sourceFingerprint: string;
  scopeConfirmed?: boolean;
  groupingFields?: string[];
  sourceCodeCounts?: SourceCodeCount[];
}

export type { ImportEvidence } from './evidence/receipt';

export interface JournalReportSuccess {
  ok: true;
  format: string;
  formatLabel: string;
  journals: TotalledJournal[];
  completeness: CompletenessSummary;
  issues: ReportIssue[];
  sheetName: string;
  workbookSheets?: string[];
  importEvidence?: ImportEvidence;
}

export interface JournalReportFailure {
  ok: false;
  reason: string;
  detail: string[];
  confirmation?: ReportConfirmation;
  importEvidence?: ImportEvidence;
}

export type JournalReportResult = JournalReportSuccess | JournalReportFailure;

/**
 * A heading-led grammar: null when it does not claim the sheet, else its
 * final verdict. May throw; the recognition turns that into a failure.
 */
export type HeadingLedGrammar = (grid: Grid, sheetName: string, confirmation: ReportConfirmation | null) => JournalReportResult | null;

/** The heading-led grammars, in the order they are offered a sheet. */
export const HEADING_LED_GRAMMARS: readonly HeadingLedGrammar[] = [
  (grid, sheetName) => parse_batch_listing(grid, sheetName),
  parse_flat_register,
  parse_heading_led_listing,
];

interface LegacyGrammar {
  format: 'format1' | 'format2' | 'format4';
  label: string;
  parse: (grid: Grid) => GrammarReading;
}

/** The positional grammars in the order that breaks equal scores. */
export const LEGACY_GRAMMARS: readonly LegacyGrammar[] = [
  { format: 'format1', label: 'Account Transactions (# journal / Total #)', parse: parse_account_transactions },
  { format: 'format2', label: 'Two-row general journal (Batch ID)', parse: parse_two_row_general_journal },
  { format: 'format4', label: 'Journal Report (ID blocks)', parse: parse_id_block_report },
];

export const NEEDS_CORRECTION = 'The journal source needs correction before import.';
export const NOT_A_LISTING = 'This report is not readable as a journal listing.';
export const NO_TWO_LINE_JOURNAL = 'Journals were found but none had both a debit and a credit line.';
export const CONFIRMATION_MISMATCH = 'The journal confirmation does not match this source.';

const failure = (reason: string, detail: string[]): JournalReportFailure => ({ ok: false, reason, detail });

export const CLEANED_LEDGER_LINE = "This is the ledger tidy's cleaned general ledger (cleaned-gl.xlsx): postings by account, not a journal listing.";
export const LEDGER_DETAIL_LINE =
  "This looks like a G/L detail listing: postings by account, with no entry number (a journal, batch or transaction number) to hold a journal's lines together. It is not a journal listing.";
/** The layouts a report that is not a listing was tried against, said in one line. */
export const NOT_A_LISTING_MATCH_LINE =
  'It did not match Account Transactions (#19609 / Total #19609), the two-row Batch ID layout, or a Journal Report of ID blocks that net to zero.';
export const EXPORT_A_JOURNAL_LINE =
  'Export a journal report from the accounting system instead (Excel from Pastel, Sage or Xero, or CSV): Account Transactions, a G/L Batch Listing, a journal listing with a Journal ID or Transaction No column, or a Journal Report of ID blocks.';

const TIDY_GL_HEADINGS = ['date', 'account code', 'account name', 'description', 'reference', 'debit', 'credit'];
const headingText = (cell: ReportCell | undefined) => (cell?.text ?? '').trim().toLowerCase().replace(/\s+/g, ' ').replace(/[.:]$/, '');
const rowTexts = (row: readonly ReportCell[]) => row.map(headingText).filter((text) => text !== '');

/** The ledger tidy's cleaned workbook: its cover's title, or its GL sheet's heading row. */
function isCleanedLedger(sheets: readonly SheetGrid[]): boolean {
  return sheets.some(
    ({ name, grid }) =>
      grid.slice(0, 3).some((row) => rowTexts(row).includes('cleaned general ledger')) ||
      (name === 'GL' && grid.length > 0 && rowTexts(grid[0]).join('|') === TIDY_GL_HEADINGS.join('|')),
  );
}

const LEDGER_TITLES = ['general ledger', 'g/l detail', 'gl detail', 'detailed ledger', 'ledger detail', 'ledger transactions'];
const JOURNAL_KEYS = ['journal', 'journal id', 'journal no', 'journal number', 'transaction no', 'transaction number', 'batch', 'batch id', 'batch number', 'entry no', 'entry number', 'document no'];

/** A ledger listed by account: a ledger title near the top, or a heading row of date, account and amounts with no journal number. */
function isLedgerDetail(grid: Grid): boolean {
  const top = grid.slice(0, 40).map(rowTexts);
  if (top.slice(0, 8).some((texts) => texts.some((t) => LEDGER_TITLES.some((title) => t.includes(title)) && !t.includes('journal')))) return true;
  return top.some((texts) => {
    const dated = texts.some((t) => t === 'date' || t.endsWith(' date'));
    const account = texts.some((t) => t.includes('account'));
    const amounts = (texts.includes('debit') && texts.includes('credit')) || texts.includes('amount') || texts.includes('balance');
    return dated && account && amounts && !texts.some((t) => JOURNAL_KEYS.includes(t));
  });
}

/** What a file that is no journal listing is, where it is recognisably the suite's ledger or a ledger listing, and what to export instead. */
export function not_a_listing_advice(sheets: readonly SheetGrid[]): string[] {
  const what = isCleanedLedger(sheets) ? [CLEANED_LEDGER_LINE] : sheets.some((sheet) => isLedgerDetail(sheet.grid)) ? [LEDGER_DETAIL_LINE] : [];
  return [...what, EXPORT_A_JOURNAL_LINE];
}

/**
 * The first rows' texts, for telling the user what the sheet looked like. A
 * merged cell's text, which the reader gives every cell of the merge, is said
 * once: a text equal to the one before it in the row is left out.
 */
export function sheet_start_line(grid: Grid): string {
  const rows = grid
    .slice(0, 12)
    .map((row) =>
      row
        .map((cell) => cell.text)
        .filter((text, i, texts) => text !== '' && text !== texts.slice(0, i).filter((t) => t !== '').at(-1))
        .join(' | '),
    )
    .filter((text) => text !== '')
    .slice(0, 4);
  return rows.length === 0 ? 'The first rows did not look like a journal header.' : `The sheet begins: ${rows.join(' / ')}`;
}

const AMOUNT_HEADINGS = new Set(['amount', 'debit', 'debit (zar)', 'credit', 'credit (zar)']);

/** Every amount under an amount heading in a dated row must read, whether or not a grammar would use it. */
function checkDatedAmounts(grid: Grid): void {
  const headingIndex = grid.slice(0, 60).findIndex(
    (row) => row.some((cell) => cell.text.toLowerCase() === 'date') && row.some((cell) => AMOUNT_HEADINGS.has(cell.text.toLowerCase())),
  );
  if (headingIndex < 0) return;
  const heading = grid[headingIndex];
  const dateColumn = heading.findIndex((cell) => cell.text.toLowerCase() === 'date');
  const amountColumns = heading.flatMap((cell, column) => (AMOUNT_HEADINGS.has(cell.text.toLowerCase()) ? [column] : []));
  for (let index = headingIndex + 1; index < grid.length; index += 1) {
    const row = grid[index];
    if (row[dateColumn]?.date == null) continue;
    for (const column of amountColumns) read_selected_amount(row[column], index + 1);
  }
}

/** Rows holding at least one non-zero number, headings and totals included. */
const numericRowCount = (grid: Grid) => grid.filter((row) => row.some((cell) => cell.number !== null && cell.number !== 0)).length;

/** 2 per journal, 1 per balanced journal, half a point per line up to 4, less 6 when numbers far outrun the lines. */
export function legacy_score(reading: GrammarReading, numericRows: number): number {
  const journals = reading.journals;
  if (journals.length === 0) return 0;
  const lines = journals.reduce((count, journal) => count + journal.lines.length, 0);
  const balanced = journals.filter((journal) => journal.balances).length;
  const penalty = numericRows > 2 * lines ? 6 : 0;
  return 2 * journals.length + balanced + Math.min(4, lines / 2) - penalty;
}

function recogniseLegacy(grid: Grid, sheetName: string): JournalReportResult {
  checkDatedAmounts(grid);
  const numericRows = numericRowCount(grid);
  let best: { grammar: LegacyGrammar; reading: GrammarReading; score: number } | null = null;
  for (const grammar of LEGACY_GRAMMARS) {
    const reading = grammar.parse(grid);
    const score = legacy_score(reading, numericRows);
    if (best === null || score > best.score) best = { grammar, reading, score };
  }
  const winner = best!;
  if (winner.reading.journals.length === 0 || winner.score < 2) {
    return failure(NOT_A_LISTING, [
      NOT_A_LISTING_MATCH_LINE,
      sheet_start_line(grid),
    ]);
  }
  const { journals, issues } = winner.reading;
  for (const totals of [journals.map((j) => j.debitTotalCents), journals.map((j) => j.creditTotalCents)]) {
    const sum = sumCents(totals);
    if (!sum.ok) throw new Error(sum.message);
  }
  if (!journals.some((journal) => journal.lines.length >= 2)) {
    return failure(NO_TWO_LINE_JOURNAL, [
      `The best match was ${winner.grammar.label}.`,
      'A journal needs at least two posting lines before sampling can start.',
    ]);
  }
  return {
    ok: true,
    format: winner.grammar.format,
    formatLabel: winner.grammar.label,
    journals,
    completeness: journalCompleteness(journals),
    issues,
    sheetName,
  };
}

/** The one result of reading a sheet as a journal report; never throws. */
export function recognise_journal_report(grid: Grid, sheetName: string, confirmation: ReportConfirmation | null): JournalReportResult {
  try {
    if (grid.length === 0 || grid.every((row) => row.every((cell) => cell.text === ''))) {
      return failure('The sheet is empty.', ['There were no cells with text to read.']);
    }
    for (const grammar of HEADING_LED_GRAMMARS) {
      const verdict = grammar(grid, sheetName, confirmation);
      if (verdict === null) continue;
      return verdict.ok ? { ...verdict, sheetName } : verdict;
    }
    return recogniseLegacy(grid, sheetName);
  } catch (error) {
    const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
    return failure(NEEDS_CORRECTION, [message !== '' ? message : 'A required source value is unresolved.']);
  }
}

export interface ChosenSheet {
  name: string;
  grid: Grid;
  result: JournalReportResult;
}

/** The first sheet that reads; else the first that asks for a confirmation; else the first sheet's failure. */
export function choose_report_sheet(sheets: readonly SheetGrid[], confirmation: ReportConfirmation | null): ChosenSheet {
  let asking: ChosenSheet | null = null;
  let first: ChosenSheet | null = null;
  for (const sheet of sheets) {
    const chosen = { ...sheet, result: recognise_journal_report(sheet.grid, sheet.name, confirmation) };
    if (chosen.result.ok) return chosen;
    if (asking === null && chosen.result.confirmation !== undefined) asking = chosen;
    first ??= chosen;
  }
  if (first === null) throw new Error('The workbook has no worksheets.');
  return asking ?? first;
}

/** Lower-case hexadecimal SHA-256 of the file exactly as chosen. */
export async function source_fingerprint(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>);
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}
