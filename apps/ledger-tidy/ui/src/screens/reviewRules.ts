// The Review and Export screens' rules that do not need the page.

import { columnLetters, countText, exactDifference, moneyText } from '@ledvik/ui-shared/display';
import type { LedgerImportSummary, RowFate, SourceRowEntry, SplitCode } from '../records';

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
 * Accounts without an opening/closing control in the source: the reading's
 * own count of accounts whose source prints none, when it gives one.
 */
export const controlsNotSupplied = (s: LedgerImportSummary, accountsWithoutControls?: number) =>
  accountsWithoutControls ?? Math.max(0, s.accounts - s.accountsReconciled - s.accountsDiverged);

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
