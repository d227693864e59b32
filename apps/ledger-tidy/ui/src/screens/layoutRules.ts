// The Layout screen's rules that do not need the page: jobs, headings, the
// date-order question, the hints and the evidence notices.

import { columnLetters, localCountText } from '@ledvik/ui-shared/display';
import type {
  AmountBasis,
  AmountColumn,
  AssignmentRole,
  DateOrder,
  LayoutKind,
  LayoutMapping,
  LayoutReading,
  LegacyAlignmentSummary,
  OpenedWorkbook,
  PreviewRow,
  SignedAmountBasis,
} from '../records';

export const jobs: ReadonlyArray<{ role: AssignmentRole; label: string }> = [
  { role: 'date', label: 'Date' },
  { role: 'accountCode', label: 'Account code' },
  { role: 'accountName', label: 'Account name' },
  { role: 'description', label: 'Description' },
  { role: 'reference', label: 'Reference' },
  { role: 'debit', label: 'Debit' },
  { role: 'credit', label: 'Credit' },
  { role: 'cumulative', label: 'Cumulative' },
  { role: 'signedAmount', label: 'Signed amount (debit positive)' },
  { role: 'amountMagnitude', label: 'Amount magnitude' },
  { role: 'sideIndicator', label: 'D/C side indicator' },
  { role: 'source', label: 'Source' },
  { role: 'ignore', label: 'Ignore' },
];

export const jobLabel = (role: AssignmentRole) => jobs.find((j) => j.role === role)?.label ?? role;

export interface KindExample {
  heading: string | null;
  columns: string[];
  rows: string[][];
}

export const ledgerKinds: ReadonlyArray<{ kind: LayoutKind; label: string; hint: string; example: KindExample }> = [
  {
    kind: 'sectionedByAccount',
    label: 'Account sits in a heading above the postings',
    hint: 'Sage Partner, Xero, and similar detailed ledgers.',
    example: {
      heading: '4000/000 Sales',
      columns: ['Date', 'Reference', 'Amount'],
      rows: [
        ['31/07/2025', 'INV 114678', '274,826.00'],
        ['30/11/2025', 'INV 127468', '180,113.00'],
      ],
    },
  },
  {
    kind: 'flat',
    label: 'Account is on every posting row',
    hint: 'Business Central G/L Entries, or the Ledvik template.',
    example: {
      heading: null,
      columns: ['Account', 'Date', 'Amount'],
      rows: [
        ['4000/000', '31/07/2025', '274,826.00'],
        ['4000/000', '30/11/2025', '180,113.00'],
        ['6100/000', '25/06/2026', '2,796.18'],
      ],
    },
  },
  {
    kind: 'sectionedByJournal',
    label: 'Grouped by journal or audit trail number',
    hint: 'Pastel Evolution Audit Trail and similar journal reports.',
    example: {
      heading: 'Journal JN9 · 2026-06-25',
      columns: ['Account', 'Description', 'Amount'],
      rows: [
        ['4000/000', 'Sales', '274,826.00'],
        ['1200/000', 'Bank', '-274,826.00'],
      ],
    },
  },
];

export const dateOrders: ReadonlyArray<{ order: DateOrder; label: string }> = [
  { order: 'dayMonthYear', label: 'Day, then month, then year' },
  { order: 'monthDayYear', label: 'Month, then day, then year' },
];

/**
 * Gives a column a job: the column loses any other job, the job leaves any
 * other column, and Ignore leaves the column without one. Kept in column order.
 */
export function assignJob(mapping: LayoutMapping, column: number, role: AssignmentRole): LayoutMapping {
  const columns = mapping.columns.filter((a) => a.column !== column && (role === 'ignore' || a.role !== role));
  if (role !== 'ignore') columns.push({ column, role });
  columns.sort((a, b) => a.column - b.column);
  return { ...mapping, columns };
}

export const roleOfColumn = (mapping: LayoutMapping, column: number): AssignmentRole | null =>
  mapping.columns.find((a) => a.column === column)?.role ?? null;

/** The layout has no sheet when the sheet name is blank and the workbook has more than one sheet. */
export function withoutSheet(mapping: LayoutMapping, opened: OpenedWorkbook): boolean {
  return mapping.sheetName.trim() === '' && opened.sheetNames.length > 1;
}

/** "{letter} — {headings}" from the shown rows from three above the header row down to it. */
export function columnFinderLabel(rows: PreviewRow[], column: number, headerRow: number): string {
  const headings = rows
    .filter((r) => r.number >= headerRow - 3 && r.number <= headerRow)
    .map((r) => r.cells[column]?.text.trim() ?? '')
    .filter((t) => t !== '');
  return `${columnLetters(column)} — ${headings.length ? headings.join(' / ') : 'No heading'}`;
}

/** A date text that reads both as day/month and as month/day. */
export function readsBothWays(text: string): boolean {
  const parts = text.trim().split(/[/-]/);
  if (parts.length !== 3) return false;
  const [a, b] = parts as [string, string, string];
  if (!/^\d+$/.test(a) || !/^\d+$/.test(b)) return false;
  const x = Number(a);
  const y = Number(b);
  return x >= 1 && x <= 12 && y >= 1 && y <= 12 && x !== y;
}

/** Whether the Date order question shows. */
export function dateOrderAsked(mapping: LayoutMapping, rows: PreviewRow[], preview: LayoutReading | null): boolean {
  if (preview?.stillNeeded.some((item) => item.startsWith('Choose date order:'))) return true;
  const dateColumn = mapping.columns.find((a) => a.role === 'date')?.column;
  if (dateColumn === undefined) return false;
  return rows.some((r) => r.number > mapping.headerRow && readsBothWays(r.cells[dateColumn]?.text ?? ''));
}

export function basisHint(mapping: LayoutMapping): string {
  const roles = new Set(mapping.columns.map((a) => a.role));
  if (roles.has('amountMagnitude') || roles.has('sideIndicator')) {
    return 'Choose ZAR as shown only when every original Currency cell supplies that evidence. Amount must be nonnegative; each original D/C cell must say D for debit or C for credit. The amount is not an original signed value. Negative signs, conflicting columns and other currencies stay unresolved. This does not declare functional currency.';
  }
  if (roles.has('signedAmount')) {
    return 'Choose ZAR as shown only when the original Net Amount (debit positive) header and every original Currency cell supply that evidence. Debit and credit are derived projections. No conversion or scaling is performed. This does not declare functional currency. Competing sign indicators, amount pairs and other currencies stay unresolved.';
  }
  return 'Choose ZAR or LCY only when both selected side headers use that same label. LCY is not treated as ZAR. No conversion or scaling is performed. Absent units remain unknown. Source, ACY and other labels stay alternative evidence. This does not declare functional currency.';
}

const columnText = (c: AmountColumn | string) => (typeof c === 'string' ? c : `${columnLetters(c.column)}: ${c.header}`);
const currencyText = (c: AmountColumn | string) => (typeof c === 'string' ? c : c.header);

export function signedBasisNotice(basis: SignedAmountBasis): string {
  const signed = typeof basis.convention === 'string';
  const parts = [
    signed ? 'Signed source basis:' : 'Original amount/side basis:',
    `${currencyText(basis.currency)} as shown. Original amount ${columnText(basis.amount)}; denomination ${columnText(basis.denomination)}.`,
  ];
  if (typeof basis.convention === 'string') {
    parts.push('Debit positive and credit negative come from the original header.');
  } else {
    const indicator = basis.convention.magnitudeDebitCreditIndicator.indicator;
    parts.push(
      `Original side ${columnText(indicator)}. D means debit and C means credit; the original amount is a nonnegative magnitude.`,
    );
  }
  parts.push(
    'The companion JSON and XLSX retain every original occurrence, including zeros and repeats. Debit and credit are derived projections.',
  );
  return parts.join(' ');
}

export function amountBasisNotice(basis: AmountBasis): string {
  const units = basis.units ? 'units explicitly supplied' : 'units not supplied';
  return `Selected source basis: ${basis.currency} as shown; ${units}. Debit ${columnText(basis.debit)}; Credit ${columnText(basis.credit)}. The companion JSON preserves this typed basis and raw alternatives. The XLSX is a presentation copy.`;
}

export function legacyAlignmentNotice(a: LegacyAlignmentSummary): string {
  const letters = (cols: number[]) => cols.map(columnLetters).join(' / ');
  return `The report's Debit / Credit / Balance labels at ${letters(a.printedAmountColumns)} align with the physical values at ${letters(a.physicalAmountColumns)}. ${localCountText(a.accounts)} account sections and ${localCountText(a.postings)} postings passed exact opening, running and closing checks. ${localCountText(a.continuityRows)} rows retain two absent amount cells with evidence of unchanged running balance. No posting side or source cell was changed.`;
}

export function layoutLede(noSheet: boolean, mapping: LayoutMapping): string {
  if (noSheet) {
    return 'Choose one source sheet before any columns are read. The sheets are separate views and are not joined, so the same postings are not counted twice. A suggested header does not import a sheet until you select it.';
  }
  if (mapping.columns.length === 0) {
    return 'This shape is not one we already know. Click the heading row, then click each column letter and tick its job. Choose whether the account sits above the postings or on every row.';
  }
  return 'Suggested answers are already ticked. Click a column to change its job. The sample rows update as you go.';
}

/** Why "Review this reading" is off, or null when it may be pressed. */
export function reviewReadingReason(noSheet: boolean, loading: boolean, preview: LayoutReading | null): string | null {
  if (noSheet) return 'Choose the sheet that holds the ledger, then review this reading.';
  if (loading) return 'The rows are still loading. Review this reading when they appear.';
  if (!preview) return 'Wait for the preview of this sheet, then review this reading.';
  if (preview.stillNeeded.length > 0) return 'Answer the items listed above, then review this reading.';
  return null;
}

export const defaultAnchor = (headerRow: number) => Math.max(1, headerRow - 4);

/** The year end shown read-only: its parts between "-" in reverse order, joined by "/". */
export const readOnlyYearEnd = (yearEnd: string) => yearEnd.split('-').reverse().join('/');

/** The mapping after the preview's basis advice, or null when nothing changes. */
export function basisFromPreview(mapping: LayoutMapping, reply: LayoutReading, handChosen: boolean): LayoutMapping | null {
  if (reply.amountBasisStale && mapping.amountBasis) {
    const { amountBasis: _dropped, ...rest } = mapping;
    void _dropped;
    return rest;
  }
  const implied = reply.impliedAmountBasis;
  if (!handChosen && (implied === 'zarAsShown' || implied === 'lcyAsShown') && implied !== mapping.amountBasis) {
    return { ...mapping, amountBasis: implied };
  }
  return null;
}
