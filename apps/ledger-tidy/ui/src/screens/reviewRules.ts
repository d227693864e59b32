// The Review and Export screens' rules that do not need the page.

import { columnLetters, countText, exactDifference, moneyText } from '@ledvik/ui-shared/display';
import type { ClassifiedRow, LedgerImportSummary, RowFate, SourceRowEntry, SplitCode } from '../records';

export const fates: ReadonlyArray<{ fate: RowFate; label: string }> = [
  { fate: 'keep', label: 'Keep' },
  { fate: 'discardOpeningBalance', label: 'Opening balance' },
  { fate: 'discardClosingBalance', label: 'Closing balance' },
  { fate: 'discardSectionHeading', label: 'Section heading' },
  { fate: 'discardAuditTrailTotal', label: 'Audit trail total' },
  { fate: 'discardPageHeader', label: 'Page header' },
  { fate: 'discardTitle', label: 'Title' },
  { fate: 'blocked', label: 'Blocked' },
];

export const fateLabel = (fate: RowFate) => fates.find((f) => f.fate === fate)?.label ?? fate;

/** The reading's reasons for which a row the user keeps does become a posting. */
const datedBalanceReason =
  'This dated row is labelled as a balance, not a transaction. Keep it only if it is a real posting in this period; otherwise choose Opening balance or Closing balance to discard it.';
const noOwnNameReason = / has no name of its own here\. /;
const noDateReason = 'This row has no date that can be read.';

/** The reading's reasons whose words are the reading's own, and what they mean to the user. */
const reasonWords = new Map<string, string>([
  [
    'This balance-prefixed source label does not establish a supported control or account heading. Review its source disposition.',
    'This line is labelled as a balance (for example "Opening balance" or "Balance brought forward") and has no date, so it is not a posting. Choose Opening balance if it is the balance carried into the period, Closing balance if it is the balance at its end, or Section heading if it only heads an account.',
  ],
  [
    'This total line does not establish a supported control. Review its source disposition.',
    'This line totals other lines, so it is not a posting. Choose Audit trail total if it is a total of the report, or Section heading if it only closes an account.',
  ],
]);

/** A row's reason as the Review screen shows it: in a user's words where the reading's are its own. */
export function blockReasonText(reason: string | null): string {
  if (reason === null) return '';
  return reasonWords.get(reason) ?? reason;
}

/**
 * Why Keep cannot make this row a posting, in words that say what would; null
 * when Keep would be taken (the row is kept already, or its reason leaves
 * the choice to the user).
 */
export function keepRefusal(row: ClassifiedRow): string | null {
  const n = row.identity.originalRowNumber;
  if (row.fate === 'keep') return null;
  if (row.fate === 'blocked') {
    const reason = row.blockReason ?? '';
    if (reason === datedBalanceReason || noOwnNameReason.test(reason)) return null;
    if (reason === noDateReason) {
      return `Row ${n} was not kept: a posting needs a date, and this row has none that can be read. To keep it, give it a readable date in the source (or choose the right Date column and date order in Layout), then read the source again. Until then it stays blocked, or choose another fate for it.`;
    }
    return `Row ${n} was not kept. ${blockReasonText(reason)} Keep does not override this reason; correct the source, or the layout in Layout, and read it again. Until then it stays blocked, or choose another fate for it.`;
  }
  return `Row ${n} was not kept: the reading sets it aside as ${fateLabel(row.fate)}, and Keep does not turn a set-aside row into a posting. If it is a posting, correct the source or the layout in Layout and read it again.`;
}

const discardKindLabels: Record<string, string> = {
  OPENING_BALANCE: 'Opening balance',
  CLOSING_BALANCE: 'Closing balance',
  SECTION_HEADING: 'Section heading',
  AUDIT_TRAIL_TOTAL: 'Audit trail total',
  PAGE_HEADER: 'Page header',
  TITLE: 'Title',
  OTHER: 'Other',
};

export const discardKindLabel = (kind: string) => discardKindLabels[kind] ?? kind;

/**
 * The accounts whose source controls neither agree nor differ: every account
 * falls in exactly one of agree, differ and not supplied.
 */
export const controlsNotSupplied = (s: LedgerImportSummary) => Math.max(0, s.accounts - s.accountsReconciled - s.accountsDiverged);

/**
 * Of the accounts not supplied, those whose source prints no control at all
 * (the reading's own count, when it gives one) and those that print an
 * opening, closing or account-total line that could not be checked.
 */
export function notSuppliedParts(s: LedgerImportSummary, accountsWithoutControls?: number): { printsNone: number; unchecked: number } {
  const notSupplied = controlsNotSupplied(s);
  const printsNone = Math.min(notSupplied, accountsWithoutControls ?? notSupplied);
  return { printsNone, unchecked: notSupplied - printsNone };
}

/** Said when an account prints a control the reading could not check against its postings. */
export function uncheckedControlsNote(n: number): string | null {
  if (n <= 0) return null;
  return n === 1
    ? '1 account prints an opening, closing or account-total line that could not be checked against its postings, so it is counted as not supplied. Its lines are listed under the excluded or the blocked rows.'
    : `${countText(n)} accounts print an opening, closing or account-total line that could not be checked against their postings, so they are counted as not supplied. Their lines are listed under the excluded or the blocked rows.`;
}

/** Said wherever a reading made account codes up: on Review and before saving. */
export function synthesisedCodesNote(s: LedgerImportSummary): string | null {
  const n = s.synthesisedAccountCodes ?? 0;
  if (n <= 0) return null;
  return `${countText(n)} kept ${n === 1 ? 'posting carries' : 'postings carry'} an account code made from a heading or account name, not read from the source.`;
}

/** "Debits exceed by R 0.01" for an unbalanced ledger; null when balanced or not computable. */
export function imbalanceLine(s: LedgerImportSummary): string | null {
  if (s.balanced) return null;
  const diff = exactDifference(s.debitTotal, s.creditTotal);
  if (diff === null) return null;
  if (diff.startsWith('-')) return `Credits exceed by ${moneyText(diff.slice(1))}`;
  return `Debits exceed by ${moneyText(diff)}`;
}

export function notSuppliedNote(n: number): string | null {
  if (n <= 0) return null;
  return `${countText(n)} ${n === 1 ? 'account has' : 'accounts have'} no opening/closing control in the source. This is optional and does not block Save.`;
}

/** The Export screen's blocking reasons, in order of precedence. */
export interface ExportBlocks {
  rowsNeedReview: string | null;
  unresolved: string | null;
  noPostings: string | null;
  controlDifferences: string | null;
  noBridge: string | null;
}

export function exportBlocks(s: LedgerImportSummary, stillNeeded: string[], bridge: boolean): ExportBlocks {
  return {
    rowsNeedReview:
      s.blocked > 0
        ? `${countText(s.blocked)} source ${s.blocked === 1 ? 'row still needs' : 'rows still need'} review before this ledger can be saved.`
        : null,
    unresolved: stillNeeded.length > 0 ? `Complete the layout in Review before saving: ${stillNeeded.join(', ')}.` : null,
    noPostings: s.transactions === 0 ? 'Keep at least one posting in Review before saving.' : null,
    controlDifferences:
      s.accountsDiverged > 0
        ? `Resolve source-control differences for ${s.accountsDiverged} account${s.accountsDiverged === 1 ? '' : 's'} in Review before saving.`
        : null,
    noBridge: bridge ? null : 'Open the desktop app to save these files.',
  };
}

export const anyBlock = (b: ExportBlocks) => Object.values(b).some((v) => v !== null);

/** The heading of the "Done" card. */
export function doneHeading(templatePath: string): string {
  return /(^|[/\\])engagements([/\\])/i.test(templatePath) ? "Saved in this client's Ledvik folder" : 'Saved';
}

/** The split-account set as one text, to tell whether the user acknowledged this exact set. */
export const splitCodesKey = (codes: SplitCode[]) =>
  JSON.stringify(codes.map((c) => [c.accountCode, c.names.map((n) => [n.name, n.postings])]));

/** The row number text of an evidence row. */
export function evidenceRowText(entry: SourceRowEntry): string {
  const original = entry.row.identity.originalRowNumber;
  const number = entry.sourceRow.number;
  if (number !== original) return `${number} (continuation of ${original})`;
  if (entry.continuationCount > 0) return `${number} (owns ${entry.continuationCount} continuation rows)`;
  return String(number);
}

/** "{letter}{row}: {text}" for each non-empty cell. */
export function cellLines(entry: SourceRowEntry): string[] {
  const lines: string[] = [];
  entry.sourceRow.cells.forEach((cell, i) => {
    if (cell.text.trim() !== '') lines.push(`${columnLetters(i)}${entry.sourceRow.number}: ${cell.text}`);
  });
  return lines;
}

export const pageSize = 40;

/** "Physical source rows {from}-{to} of {total}". */
export function pageRangeText(offset: number, shown: number, total: number): string {
  const from = shown === 0 ? 0 : offset + 1;
  return `Physical source rows ${from}-${offset + shown} of ${total}`;
}
