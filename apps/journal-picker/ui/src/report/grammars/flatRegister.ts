// Flat general-ledger registers: one G/L entry per row under one heading row,
// with no journal number. Rows are grouped into journals by Document No.
// within the namespaces the register itself evidences (Source Code, Book,
// Series, Fiscal Year); Entry No. stays line evidence. The grouping and the
// full scope, with the rows of each Source Code, are always confirmed by the
// user before a population is given.

import { journalCompleteness, sumCents, withJournalTotals, type BackupJournal, type ReportIssue } from '../journalValues';
import { is_error_cell, read_selected_amount } from '../legacyGrammars';
import type { Grid, ReportCell } from '../reportGrid';
import type { JournalReportResult, ReportConfirmation } from '../recognition';
import {
  composite_key,
  ordered_source_code_counts,
  type ColumnRole,
  type ReceiptV2,
  type RowDisposition,
  type SourceCodeCount,
} from '../evidence/receipt';
import { HelperWarnings, blank_dispositions, cell_at, helper_observations, normalise_heading, or_none, heading_repeat_test } from './rows';

const MARKS = '.:';
const norm = (text: string) => normalise_heading(text, MARKS);

/** The register's roles in dictionary order, which is also the receipt's column order. */
const ROLE_HEADINGS = {
  postingDate: ['posting date'],
  documentNo: ['document no', 'document number'],
  entryNo: ['entry no', 'entry number'],
  accountNo: ['g/l account no', 'gl account no', 'g/l account number', 'gl account number', 'account no', 'account number'],
  signedAmount: ['amount (lcy)', 'amount lcy'],
  debit: ['debit amount (lcy)', 'debit amount lcy'],
  credit: ['credit amount (lcy)', 'credit amount lcy'],
  sourceCode: ['source code'],
  documentType: ['document type'],
  book: ['book'],
  series: ['series'],
  fiscalYear: ['fiscal year'],
  user: ['user id', 'user'],
  description: ['description'],
  status: ['status', 'posting status'],
  entity: ['entity', 'company'],
  currency: ['currency'],
  units: ['units'],
  postingBasis: ['posting basis'],
} as const;

export type FlatRole = keyof typeof ROLE_HEADINGS;
const ROLE_ORDER = Object.keys(ROLE_HEADINGS) as FlatRole[];
const SCOPE_ROLES: readonly FlatRole[] = ['entity', 'currency', 'units', 'postingBasis'];
const NAMESPACES: ReadonlyArray<[FlatRole, string]> = [['sourceCode', 'Source Code'], ['book', 'Book'], ['series', 'Series'], ['fiscalYear', 'Fiscal Year']];

export const FLAT_LABEL = 'Flat G/L register (Document No. with evidenced namespaces)';
const FLAT_SOURCE = 'Flat G/L register — Document No. with evidenced namespaces';
const CONFIRM_REASON = 'Confirm the flat-register journal grouping and full report scope.';

export interface FlatHeading {
  row: number;
  columns: Map<FlatRole, number>;
}

/** The register's heading row with its role-to-column map, or null when the sheet is not a flat register. */
export function find_flat_register_heading(grid: Grid): FlatHeading | null {
  for (let index = 0; index < Math.min(60, grid.length); index += 1) {
    const headings = grid[index].map((cell) => norm(cell.text));
    const has = (list: readonly string[]) => headings.some((h) => list.includes(h));
    if (!(has(ROLE_HEADINGS.postingDate) && has(ROLE_HEADINGS.documentNo) && has(ROLE_HEADINGS.entryNo))) continue;
    if (has(['journal id', 'transaction no']) || (has(['reference']) && has(['exclusive']))) return null;
    const columns = new Map<FlatRole, number>();
    headings.forEach((heading, i) => {
      for (const role of ROLE_ORDER) {
        if (!(ROLE_HEADINGS[role] as readonly string[]).includes(heading)) continue;
        if (columns.has(role)) throw new Error(`The flat register has duplicate or conflicting ${role} headings.`);
        columns.set(role, i + 1);
      }
    });
    const debit = columns.has('debit');
    if (!columns.has('accountNo') || debit !== columns.has('credit') || (!columns.has('signedAmount') && !debit)) {
      throw new Error(
        'The flat register needs an explicit account number and Amount (LCY), or both Debit Amount (LCY) and Credit Amount (LCY) headings.',
      );
    }
    return { row: index + 1, columns };
  }
  return null;
}

/** Same grouping fields and same counts, pair by pair. */
function confirms(confirmation: ReportConfirmation | null, fields: readonly string[], counts: readonly SourceCodeCount[]): boolean {
  if (confirmation === null || confirmation.grouping !== 'documentNumber' || confirmation.scopeConfirmed !== true) return false;
  const given = confirmation.groupingFields;
  const givenCounts = confirmation.sourceCodeCounts;
  if (!Array.isArray(given) || given.length !== fields.length || given.some((f, i) => f !== fields[i])) return false;
  if (!Array.isArray(givenCounts) || givenCounts.length !== counts.length) return false;
  return givenCounts.every((c, i) => c !== null && typeof c === 'object' && c.value === counts[i].value && c.rowCount === counts[i].rowCount);
}

/** The register, the confirmation it asks for, or null when the sheet is not one. */
export function parse_flat_register(grid: Grid, sheetName: string, confirmation: ReportConfirmation | null): JournalReportResult | null {
  const found = find_flat_register_heading(grid);
  if (found === null) return null;
  const { row: headerRow, columns } = found;
  const heading = grid[headerRow - 1];
  const repeatsHeading = heading_repeat_test(heading, MARKS);
  const col = (role: FlatRole) => columns.get(role) ?? null;
  const namespaces = NAMESPACES.filter(([role]) => columns.has(role));
  const groupingFields = ['Document No', ...namespaces.map(([, field]) => field)];
  const selectedColumns = [...new Set(ROLE_ORDER.flatMap((role) => (columns.has(role) ? [columns.get(role)!] : [])))];
  const selected = new Set(selectedColumns);

  const dispositions: RowDisposition[] = blank_dispositions(grid, headerRow);
  dispositions[headerRow - 1] = { row: headerRow, disposition: 'heading' };
  const issues: ReportIssue[] = [];
  const helpers = new HelperWarnings(issues);
  const journals = new Map<string, { journal: BackupJournal; documentType: string; users: Set<string>; unnamed: boolean }>();
  const counts = new Map<string, number>();
  const scopeValues = new Map<FlatRole, string>();

  const read = (row: readonly ReportCell[], role: FlatRole, n: number, required: boolean): string => {
    const column = col(role);
    if (column === null) return '';
    const text = cell_at(row, column)?.text ?? '';
    if (text !== '' && is_error_cell(text)) throw new Error(`Row ${n}: selected ${role} is an Excel error or has no cached formula value.`);
    if (required && text === '') throw new Error(`Row ${n}: selected ${role} is missing.`);
    return text;
  };

  for (let index = headerRow; index < grid.length; index += 1) {
    const row = grid[index];
    const n = index + 1;
    if (row.every((cell) => cell.text === '')) continue;
    if (repeatsHeading(row)) {
      dispositions[index] = { row: n, disposition: 'heading', description: 'Repeated register heading' };
      continue;
    }
    const documentNo = read(row, 'documentNo', n, true);
    const entryNo = read(row, 'entryNo', n, true);
    const accountNo = read(row, 'accountNo', n, true);
    read(row, 'postingDate', n, true);
    const postingDate = cell_at(row, col('postingDate'))?.date ?? null;
    if (postingDate === null) throw new Error(`Row ${n}: selected Posting Date is unreadable.`);
    const sourceCode = read(row, 'sourceCode', n, false);
    const documentType = read(row, 'documentType', n, false);
    const user = read(row, 'user', n, false);
    const description = read(row, 'description', n, false);
    for (const role of SCOPE_ROLES) {
      if (!columns.has(role)) continue;
      const value = read(row, role, n, true);
      const first = scopeValues.get(role);
      if (first === undefined) scopeValues.set(role, value);
      else if (value !== first) throw new Error(`Row ${n}: mixed or missing ${heading[col(role)! - 1].text} requires a separately scoped report.`);
    }
    const namespaceValues = namespaces.map(([role, field]) => ({ field, value: role === 'sourceCode' ? sourceCode : read(row, role, n, true) }));
    if (columns.has('status')) {
      const status = read(row, 'status', n, false).toLowerCase();
      if (status !== 'posted') {
        throw new Error(`Row ${n}: status is ${status === '' ? 'unknown' : status}. Export a confirmed posted population; no other status was included.`);
      }
    }

    const signed = columns.has('signedAmount') ? read_selected_amount(cell_at(row, col('signedAmount')), n) : null;
    let debitCents: number;
    let creditCents: number;
    let reportedDebit: number | null = null;
    let reportedCredit: number | null = null;
    if (columns.has('debit')) {
      reportedDebit = read_selected_amount(cell_at(row, col('debit')), n);
      reportedCredit = read_selected_amount(cell_at(row, col('credit')), n);
      if (reportedDebit === null && reportedCredit === null) throw new Error(`Row ${n}: both selected debit and credit amounts are absent.`);
      debitCents = reportedDebit ?? 0;
      creditCents = reportedCredit ?? 0;
    } else {
      debitCents = signed !== null && signed >= 0 ? signed : 0;
      creditCents = signed !== null && signed < 0 ? -signed : 0;
    }
    if (columns.has('signedAmount')) {
      if (signed === null) throw new Error(`Row ${n}: selected posting amount is missing or unreadable.`);
      if (columns.has('debit') && signed !== debitCents - creditCents) {
        throw new Error(`Row ${n}: Amount (LCY) does not equal Debit Amount (LCY) minus Credit Amount (LCY).`);
      }
    }

    const key = composite_key([documentNo, ...namespaceValues.map((v) => v.value)]);
    let open = journals.get(key);
    if (open === undefined) {
      open = {
        documentType,
        users: new Set(),
        unnamed: false,
        journal: { journalId: key, date: postingDate, postedOn: postingDate, postedBy: null, source: FLAT_SOURCE, description: or_none(description), lines: [] },
      };
      journals.set(key, open);
    } else {
      if (open.journal.date !== postingDate) {
        throw new Error(
          `Row ${n}: Document No. ${documentNo} repeats with a different Posting Date. Supply stronger namespace evidence or a separately scoped report; the date was not added to the key.`,
        );
      }
      if (open.documentType !== documentType) {
        throw new Error(
          `Row ${n}: Document No. ${documentNo} repeats with a different Document Type. Supply stronger namespace evidence or a separately scoped report; the type was not added to the key.`,
        );
      }
    }
    if (user === '') open.unnamed = true;
    else open.users.add(user);
    if (columns.has('sourceCode')) counts.set(sourceCode, (counts.get(sourceCode) ?? 0) + 1);

    open.journal.lines.push({
      date: postingDate,
      accountCode: accountNo,
      accountName: null,
      description: or_none(description),
      reference: documentNo,
      debitCents,
      creditCents,
      sourceRow: n,
      flatRegisterEvidence: {
        documentNo,
        entryNo,
        sourceCode: columns.has('sourceCode') ? sourceCode : null,
        documentType: columns.has('documentType') ? documentType : null,
        signedAmountCents: signed,
        reportedDebitCents: reportedDebit,
        reportedCreditCents: reportedCredit,
        userId: or_none(user),
        namespaceValues,
      },
    });
    const notes = helper_observations(row, selected);
    dispositions[index] = { row: n, disposition: 'posting', journalId: key, ...(notes.length > 0 ? { observations: notes } : {}) };
    if (notes.length > 0) helpers.note(n, 'An unselected optional helper contains an Excel error; selected posting fields remain readable.');
  }

  const sourceCodeCounts = ordered_source_code_counts([...counts].map(([value, rowCount]) => ({ value: value === '' ? null : value, rowCount })));
  for (const open of journals.values()) open.journal.postedBy = !open.unnamed && open.users.size === 1 ? [...open.users][0] : null;
  const totals = withJournalTotals([...journals.values()].map((j) => j.journal));
  if (!totals.ok) throw new Error(totals.message);
  if (!totals.journals.some((j) => j.lines.length >= 2)) throw new Error('No complete multi-line journal was found; Entry No. is line identity, not a journal key.');
  for (const side of [totals.journals.map((j) => j.debitTotalCents), totals.journals.map((j) => j.creditTotalCents)]) {
    const sum = sumCents(side);
    if (!sum.ok) throw new Error(sum.message);
  }
  helpers.finish(headerRow, (k) => `${k} rows contain optional helper errors; the first 40 are listed. Selected fields remain readable.`);

  if (!confirms(confirmation, groupingFields, sourceCodeCounts)) {
    const countLines = columns.has('sourceCode')
      ? [
          'Source Code row counts (all categories are included after confirmation):',
          ...sourceCodeCounts.map((c) => `  ${c.value === null ? '(blank source value)' : JSON.stringify(c.value)}: ${c.rowCount}`),
        ]
      : ['Source Code heading: not supplied; no Source Code namespace is used.'];
    return {
      ok: false,
      reason: CONFIRM_REASON,
      detail: [
        `Proposed grouping fields, in key order: ${groupingFields.join(' + ')}.`,
        'Entry No. is retained as line evidence only. Posting Date must agree within each proposed journal; Document Type must also agree when supplied. Conflicts require stronger namespace evidence or a separately scoped report.',
        ...countLines,
        'This confirmation includes every listed Source Code category with no General Journal-only filter. Confirm one entity, currency, units, reporting period and the posted population when status is supplied.',
      ],
      confirmation: {
        grouping: 'documentNumber',
        sourceFingerprint: confirmation?.sourceFingerprint ?? '',
        scopeConfirmed: false,
        groupingFields,
        sourceCodeCounts,
      },
    };
  }

  const selectedColumnRoles: ColumnRole[] = ROLE_ORDER.flatMap((role) => (columns.has(role) ? [{ role, column: columns.get(role)! }] : []));
  const importEvidence: ReceiptV2 = {
    version: 2,
    grammar: 'flatDocumentRegister',
    sourceFingerprint: '',
    grouping: 'documentNumber',
    headerRow,
    headerRows: [headerRow],
    selectedColumns,
    selectedColumnRoles,
    scopeConfirmed: true,
    groupingFields,
    sourceCodeCounts,
    rowDispositions: dispositions,
  };
  return {
    ok: true,
    format: 'format5',
    formatLabel: FLAT_LABEL,
    journals: totals.journals,
    completeness: journalCompleteness(totals.journals),
    issues,
    sheetName,
    importEvidence,
  };
}
