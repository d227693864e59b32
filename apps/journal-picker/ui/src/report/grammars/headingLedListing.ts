// Journal listings of one line per row under one heading row, read strictly:
// the columns are found by their headings, a journal is what the Journal ID,
// the Transaction No or (the paired route) the Reference names, and every
// populated row is either read or refused. The paired route reads each
// posting row with the companion row below it that carries its Batch ID and
// Contra Acc.

import {
  journalCompleteness,
  sumCents,
  withJournalTotals,
  type BackupJournal,
  type BackupLine,
  type ReportIssue,
} from '../journalValues';
import { is_error_cell, read_selected_amount } from '../legacyGrammars';
import type { Grid, ReportCell } from '../reportGrid';
import type { JournalReportResult, ReportConfirmation } from '../recognition';
import { composite_key, type ColumnRole, type ReceiptV1, type ReceiptV2, type RowDisposition } from '../evidence/receipt';
import {
  HelperWarnings,
  blank_dispositions,
  cell_at,
  helper_observations,
  normalise_heading,
  or_none,
  heading_repeat_test,
  row_text,
  text_at,
} from './rows';

type Route = 'journalId' | 'transactionNumber' | 'reference';

const MARKS = '.';
const norm = (text: string) => normalise_heading(text, MARKS);

interface RoleEntry {
  label: string;
  headings: readonly string[];
}

const ROLES = {
  journalId: { label: 'journal ID', headings: ['journal id'] },
  transactionNumber: { label: 'transaction number', headings: ['transaction no'] },
  reference: { label: 'reference', headings: ['reference', 'document no'] },
  debit: { label: 'debit', headings: ['debit', 'debits', 'debit amount (lcy)'] },
  credit: { label: 'credit', headings: ['credit', 'credits', 'credit amount (lcy)'] },
  exclusive: { label: 'signed Exclusive amount', headings: ['exclusive'] },
  tax: { label: 'Tax', headings: ['tax'] },
  accountCode: { label: 'account code', headings: ['account code', 'g/l account no'] },
  account: { label: 'account', headings: ['account'] },
  name: { label: 'account name', headings: ['name'] },
  transactionDate: { label: 'transaction date', headings: ['date', 'transaction date'] },
  postingDate: { label: 'posting date', headings: ['posted date', 'posting date', 'posted on'] },
  user: { label: 'user', headings: ['posted by', 'user id'] },
  description: { label: 'description', headings: ['narration', 'description'] },
  status: { label: 'posting status', headings: ['status', 'posting status'] },
  book: { label: 'book', headings: ['book'] },
  series: { label: 'series', headings: ['series'] },
  fiscalYear: { label: 'fiscal year', headings: ['fiscal year'] },
} satisfies Record<string, RoleEntry>;

type Role = keyof typeof ROLES;

const NAMESPACE_ROLES = ['book', 'series', 'fiscalYear'] as const;
const SCOPE_HEADINGS = ['entity', 'company', 'currency', 'units', 'posting basis'];

const COMPANION_LABELS = new Set(['contra acc', 'contra account', 'batch id', 'user id', 'posted by', 'user', 'user name', 'if available', '(if available)', '']);
const COMPANION_ROLES = {
  contraAccount: { label: 'contra account', headings: ['contra acc', 'contra account'] },
  batchId: { label: 'batch ID', headings: ['batch id'] },
  companionUser: { label: 'companion user', headings: ['user id', 'posted by', 'user', 'user name'] },
} satisfies Record<string, RoleEntry>;

const NO_STATUS = 'Posting status is not supplied. The population is the rows in this report; posted status has not been inferred.';
const CONFIRM_REASON = 'Confirm what identifies one journal in this report.';
const CONFIRM_TAIL =
  'Confirm this grouping from the source report definition, and confirm one entity, book, currency, units, reporting period and posted population before continuing.';
const ROUTE_SENTENCE: Record<'reference' | 'transactionNumber', string> = {
  reference:
    'Reference is a candidate journal key. Batch ID and Contra Acc are metadata; they do not create counterpart postings. The signed Exclusive column is supported only when Tax is zero.',
  transactionNumber: 'Transaction No. is a candidate journal key. Entry No. identifies a line; repeated Document No. does not establish a journal.',
};
const NO_MULTI_LINE = 'No complete multi-line journal was found; a line ID cannot stand in for a journal ID.';

const LEGACY_START = /^(ID\s+\d+\b|#\s*\d+$)/;
const SEPARATOR = /^entry type\s*\d*\s*[-:\u2013\u2014]\s*general journal$/i;
const PERIOD = /^period\s*:?\s*(\d+)$/i;

const duplicate = (label: string) => new Error(`The report has duplicate or conflicting ${label} headings.`);

/** The 1-based columns of each role over the rows, refusing a role found twice. */
function mapRoles<K extends string>(rows: readonly (readonly ReportCell[])[], dictionary: Record<K, RoleEntry>, only: readonly K[]): Map<K, number> {
  const found = new Map<K, number>();
  for (const row of rows) {
    row.forEach((cell, index) => {
      const heading = norm(cell.text);
      for (const role of only) {
        if (!dictionary[role].headings.includes(heading)) continue;
        if (found.has(role)) throw duplicate(dictionary[role].label);
        found.set(role, index + 1);
      }
    });
  }
  return found;
}

function headingRowIndex(grid: Grid): number {
  for (let index = 0; index < Math.min(60, grid.length); index += 1) {
    const headings = new Set(grid[index].map((cell) => norm(cell.text)));
    if (headings.has('journal id')) return index;
    if (headings.has('transaction no') && headings.has('entry no')) return index;
    if (headings.has('exclusive') && headings.has('reference') && headings.has('date')) return index;
  }
  return -1;
}

const firstText = (row: readonly ReportCell[]) => row.find((cell) => cell.text !== '')?.text ?? '';

/** The listing, or null when the sheet is not one. */
export function parse_heading_led_listing(grid: Grid, sheetName: string, confirmation: ReportConfirmation | null): JournalReportResult | null {
  if (grid.some((row) => LEGACY_START.test(firstText(row)))) return null;
  const headingIndex = headingRowIndex(grid);
  if (headingIndex < 0) return null;
  const heading = grid[headingIndex];
  const repeatsHeading = heading_repeat_test(heading, MARKS);
  const headerRow = headingIndex + 1;

  const keys = mapRoles<Role>([heading], ROLES, ['journalId', 'transactionNumber', 'reference']);
  const route: Route = keys.has('journalId') ? 'journalId' : keys.has('transactionNumber') ? 'transactionNumber' : 'reference';
  const confirmed = route !== 'journalId' && confirmation !== null && confirmation.grouping === route && confirmation.scopeConfirmed === true;
  if (route !== 'journalId' && !confirmed) {
    return {
      ok: false,
      reason: CONFIRM_REASON,
      detail: [ROUTE_SENTENCE[route], CONFIRM_TAIL],
      confirmation: { grouping: route, sourceFingerprint: '' },
    };
  }
  const paired = route === 'reference';
  const others = (Object.keys(ROLES) as Role[]).filter((role) => !keys.has(role) && role !== 'journalId' && role !== 'transactionNumber' && role !== 'reference');
  const columns = new Map<Role, number>([...keys, ...mapRoles<Role>([heading], ROLES, others)]);
  const col = (role: Role) => columns.get(role) ?? null;

  const accountColumn = col('accountCode') ?? col('account');
  const nameColumn = col('name') ?? (col('accountCode') !== null ? col('account') : null);
  const amountsMissing = paired ? col('exclusive') === null || col('tax') === null : col('debit') === null || col('credit') === null;
  if (accountColumn === null || amountsMissing) throw new Error('The report needs explicit account and supported amount headings.');
  if (col('transactionDate') === null && col('postingDate') === null) throw new Error('The report has no supported transaction or posting date heading.');
  const identityColumn = col('journalId') ?? col('transactionNumber') ?? col('reference')!;

  // Scope columns: the first heading cell of each scope heading.
  const scope: Array<{ column: number; printed: string; role: string }> = [];
  for (const name of [...SCOPE_HEADINGS, ...(confirmed ? ['book'] : [])]) {
    const index = heading.findIndex((cell) => norm(cell.text) === name);
    if (index >= 0) scope.push({ column: index + 1, printed: heading[index].text, role: name });
  }
  const namespaces = NAMESPACE_ROLES.flatMap((role) => (col(role) === null ? [] : [{ role, column: col(role)!, printed: heading[col(role)! - 1].text }]));

  // Companion headings below the paired heading row.
  const headerRows = [headerRow];
  let companion: { batchId: number; contraAccount: number; companionUser: number | null } | null = null;
  if (paired) {
    const first = grid[headingIndex + 1];
    if (first === undefined) throw new Error('The paired report needs its Contra Acc / Contra Account and Batch ID metadata headings.');
    const companionRows = [first];
    headerRows.push(headerRow + 1);
    const second = grid[headingIndex + 2];
    if (second !== undefined && second.some((cell) => cell.text !== '') && second.every((cell) => COMPANION_LABELS.has(norm(cell.text)))) {
      companionRows.push(second);
      headerRows.push(headerRow + 2);
    }
    if (companionRows.some((row) => row.some((cell) => !COMPANION_LABELS.has(norm(cell.text))))) {
      throw new Error('The paired metadata heading contains an unrecognized or conflicting field.');
    }
    const found = mapRoles(companionRows, COMPANION_ROLES, ['contraAccount', 'batchId', 'companionUser']);
    const batchId = found.get('batchId');
    const contraAccount = found.get('contraAccount');
    if (batchId === undefined || contraAccount === undefined) {
      throw new Error('The paired report needs its Contra Acc / Contra Account and Batch ID metadata headings.');
    }
    const companionUser = found.get('companionUser') ?? null;
    const distinct = new Set([batchId, contraAccount, ...(companionUser === null ? [] : [companionUser])]);
    if (distinct.size !== (companionUser === null ? 2 : 3)) throw new Error('Batch, Contra Account and User companion roles must map to distinct source columns.');
    companion = { batchId, contraAccount, companionUser };
  }

  const issues: ReportIssue[] = [];
  if (!confirmed && col('status') === null) issues.push({ row: headerRow, message: NO_STATUS });

  // The columns the listing relies on, each once, in the receipt's order.
  const ordered = [
    identityColumn,
    col('reference'),
    accountColumn,
    nameColumn,
    col('transactionDate'),
    col('postingDate'),
    col('user'),
    col('description'),
    col('status'),
    ...namespaces.map((n) => n.column),
    ...scope.map((s) => s.column),
    col('debit'),
    col('credit'),
    col('exclusive'),
    col('tax'),
    ...(companion ? [companion.batchId, companion.contraAccount, companion.companionUser] : []),
  ];
  const selectedColumns = [...new Set(ordered.filter((c): c is number => c !== null))];
  const selected = new Set(selectedColumns);
  const postingColumns = new Set(
    [identityColumn, accountColumn, nameColumn, col('transactionDate'), col('postingDate'), col('user'), col('description'), col('status'),
      ...namespaces.map((n) => n.column), ...scope.map((s) => s.column), col('debit'), col('credit'), col('exclusive'), col('tax')].filter(
      (c): c is number => c !== null,
    ),
  );

  const dispositions: RowDisposition[] = paired ? blank_dispositions(grid, headerRow) : [];
  if (paired) for (const row of headerRows) dispositions[row - 1] = { row, disposition: 'heading' };

  const helpers = new HelperWarnings(issues);
  const journals = new Map<string, { journal: BackupJournal; transactionDate: string | null; postingDate: string | null; batchId: string | null }>();
  const scopeValues = new Map<number, string>();

  const selectedText = (row: readonly ReportCell[], column: number | null, label: string, n: number, required: boolean): string => {
    const cell = cell_at(row, column);
    const text = cell?.text ?? '';
    if (column === null) return '';
    if (text !== '' && is_error_cell(text)) throw new Error(`Row ${n}: selected ${label} is an Excel error or has no cached formula value.`);
    if (required && text === '') throw new Error(`Row ${n}: selected ${label} is missing.`);
    return text;
  };
  const selectedDate = (row: readonly ReportCell[], column: number | null, label: string, n: number): string | null => {
    if (column === null) return null;
    const cell = cell_at(row, column);
    if (cell !== undefined && cell.text !== '' && is_error_cell(cell.text)) throw new Error(`Row ${n}: selected ${label} is an Excel error or has no cached formula value.`);
    if (cell?.date == null) throw new Error(`Row ${n}: a selected date is missing or unreadable.`);
    return cell.date;
  };

  for (let index = headerRows[headerRows.length - 1]; index < grid.length; index += 1) {
    const row = grid[index];
    const n = index + 1;
    const joined = row_text(row);
    if (joined === '') continue;
    if (paired) {
      const period = PERIOD.exec(joined);
      if (SEPARATOR.test(joined) || (period !== null && Number(period[1]) >= 1 && Number(period[1]) <= 12)) {
        dispositions[index] = { row: n, disposition: 'structuralSeparator' };
        continue;
      }
    }
    if (repeatsHeading(row)) {
      if (paired) dispositions[index] = { row: n, disposition: 'heading' };
      continue;
    }

    const account = selectedText(row, accountColumn, 'account', n, false);
    if (account === '') {
      if (!paired && /^total\b/i.test(firstText(row))) continue;
      throw new Error(`Row ${n}: selected account is missing; a populated row cannot be silently omitted.`);
    }
    const identity = selectedText(row, identityColumn, 'journal identity', n, true);
    const user = selectedText(row, col('user'), 'user', n, false);
    for (const s of scope) {
      const value = selectedText(row, s.column, s.printed, n, false);
      const first = scopeValues.get(s.column);
      if (first === undefined && value !== '') scopeValues.set(s.column, value);
      if (value === '' || (first !== undefined && value !== first)) throw new Error(`Row ${n}: mixed or missing ${s.printed} requires a separately scoped report.`);
    }
    const namespaceValues = namespaces.map((ns) => selectedText(row, ns.column, ns.printed, n, true));
    const key = namespaces.length > 0 ? composite_key([...namespaceValues, identity]) : identity;
    if (col('status') !== null) {
      const status = selectedText(row, col('status'), 'status', n, false).toLowerCase();
      if (status !== 'posted') {
        throw new Error(
          `Row ${n}: status is ${status === '' ? 'unknown' : status}. Export a confirmed posted population; unposted, void and failed rows are not silently treated as posted.`,
        );
      }
    }
    const transactionDate = selectedDate(row, col('transactionDate'), 'transaction date', n);
    const postingDate = selectedDate(row, col('postingDate'), 'posting date', n);
    const accountName = selectedText(row, nameColumn, 'account name', n, false);
    const description = selectedText(row, col('description'), 'description', n, false);
    const reference = selectedText(row, col('reference'), 'reference', n, false);

    let debitCents: number;
    let creditCents: number;
    if (paired) {
      const exclusive = read_selected_amount(cell_at(row, col('exclusive')), n);
      const tax = read_selected_amount(cell_at(row, col('tax')), n);
      if (exclusive === null) throw new Error(`Row ${n}: the signed Exclusive amount is missing; re-export the actual posting amount.`);
      if (tax === null) throw new Error(`Row ${n}: Tax is blank. This paired route requires explicit zero Tax in the source report; re-export with that evidence.`);
      if (tax !== 0) {
        throw new Error(`Row ${n}: this paired route requires an explicit signed amount and zero Tax. Re-export the actual posting amount when tax is present.`);
      }
      debitCents = exclusive >= 0 ? exclusive : 0;
      creditCents = exclusive < 0 ? -exclusive : 0;
    } else {
      const debit = read_selected_amount(cell_at(row, col('debit')), n);
      const credit = read_selected_amount(cell_at(row, col('credit')), n);
      if (debit === null && credit === null) throw new Error(`Row ${n}: both selected amounts are absent.`);
      debitCents = debit ?? 0;
      creditCents = credit ?? 0;
    }

    const line: BackupLine = {
      date: transactionDate,
      accountCode: account,
      accountName: or_none(accountName),
      description: or_none(description),
      reference: or_none(reference),
      debitCents,
      creditCents,
      sourceRow: n,
    };

    let batchId: string | null = null;
    if (companion !== null) {
      const next = grid[index + 1];
      if (next === undefined) throw new Error(`Row ${n}: the adjacent Contra Acc / Batch ID row is missing.`);
      const metadataError = () => new Error(`Row ${n}: the adjacent Contra Acc / Batch ID row has missing or unreadable selected metadata.`);
      batchId = text_at(next, companion.batchId);
      const contraAccount = text_at(next, companion.contraAccount);
      const companionUser = text_at(next, companion.companionUser);
      if (batchId === '' || contraAccount === '' || [batchId, contraAccount, companionUser].some((t) => t !== '' && is_error_cell(t))) throw metadataError();
      const companionColumns = new Set([companion.batchId, companion.contraAccount, companion.companionUser]);
      const notes: string[] = [];
      next.forEach((cell, i) => {
        const c = i + 1;
        if (cell.text === '' || companionColumns.has(c)) return;
        if (postingColumns.has(c)) throw new Error(`Row ${n}: the adjacent metadata row contains conflicting posting identity, date, status or amount evidence.`);
        if (!is_error_cell(cell.text)) throw new Error(`Row ${n}: the adjacent metadata row contains an unrecognized populated field at column ${c}.`);
        notes.push(`Optional unselected companion helper at column ${c} contains ${cell.text}.`);
      });
      const seen = journals.get(key);
      if (seen !== undefined && seen.batchId !== batchId) {
        throw new Error(`Row ${n}: reference ${identity} repeats in a different Batch ID. Supply stronger source identity; the journals were not split by inference.`);
      }
      line.continuationRows = [n + 1];
      line.companionEvidence = {
        sourceRow: n + 1,
        batchId,
        userId: or_none(companionUser),
        contraAccount,
        ...(col('user') !== null ? { postingUserId: or_none(user) } : {}),
      };
      const postingNotes = helper_observations(row, selected);
      dispositions[index] = { row: n, disposition: 'posting', relatedRow: n + 1, journalId: key, ...(postingNotes.length > 0 ? { observations: postingNotes } : {}) };
      dispositions[index + 1] = { row: n + 1, disposition: 'continuationMetadata', relatedRow: n, journalId: key, ...(notes.length > 0 ? { observations: notes } : {}) };
      if (postingNotes.length > 0) helpers.note(n, 'An unselected optional helper contains an Excel error; selected posting amounts remain readable.');
      if (notes.length > 0) helpers.note(n + 1, 'An unselected optional companion helper contains an Excel error; selected companion evidence remains readable.');
      index += 1;
    } else if (helper_observations(row, selected).length > 0) {
      helpers.note(n, 'An unselected optional helper contains an Excel error; selected posting amounts remain readable.');
    }

    const open = journals.get(key);
    if (open === undefined) {
      journals.set(key, {
        transactionDate,
        postingDate,
        batchId,
        journal: {
          journalId: key,
          date: transactionDate,
          postedOn: postingDate,
          postedBy: paired ? null : or_none(user),
          source: `Journal listing — ${route}; ${confirmed ? 'scope confirmed' : 'status not supplied'}`,
          description: or_none(description),
          lines: [line],
        },
      });
    } else {
      if (open.transactionDate !== transactionDate || open.postingDate !== postingDate) {
        throw new Error(
          `Row ${n}: journal ${identity} repeats with different dates. Supply a book/series/fiscal-year namespace or a separately scoped report; no cross-period grouping was inferred.`,
        );
      }
      open.journal.lines.push(line);
    }
  }

  helpers.finish(headerRow, (k) => `${k} rows contain unselected helper errors; only the first 40 are listed. No selected amount errors were ignored.`);
  const built = [...journals.values()].map((j) => j.journal);
  if (paired) {
    for (const journal of built) {
      const users = journal.lines.map((l) => l.companionEvidence!.userId);
      const first = users[0];
      const agree = first !== null && users.every((u) => u === first);
      const postingAgrees = journal.lines.every((l) => l.companionEvidence!.postingUserId == null || l.companionEvidence!.postingUserId === first);
      journal.postedBy = agree && postingAgrees ? first : null;
    }
  }
  const totals = withJournalTotals(built);
  if (!totals.ok) throw new Error(totals.message);
  if (!totals.journals.some((j) => j.lines.length >= 2)) throw new Error(NO_MULTI_LINE);
  for (const side of [totals.journals.map((j) => j.debitTotalCents), totals.journals.map((j) => j.creditTotalCents)]) {
    const sum = sumCents(side);
    if (!sum.ok) throw new Error(sum.message);
  }

  let importEvidence: ReceiptV1 | ReceiptV2;
  if (!paired) {
    importEvidence = { version: 1, sourceFingerprint: '', grouping: route, headerRow, selectedColumns, scopeConfirmed: confirmed };
  } else {
    const roles: ColumnRole[] = [];
    const roleFor = (column: number): string => {
      if (column === identityColumn) return 'reference';
      if (column === accountColumn) return 'account';
      if (column === nameColumn) return 'name';
      const named: Array<[Role, string]> = [['exclusive', 'exclusive'], ['tax', 'tax'], ['debit', 'debit'], ['credit', 'credit'], ['transactionDate', 'transactionDate'], ['postingDate', 'postingDate']];
      for (const [role, key] of named) if (col(role) === column) return key;
      return norm(heading[column - 1]?.text ?? '');
    };
    for (const column of [...postingColumns].sort((a, b) => ordered.indexOf(a) - ordered.indexOf(b))) roles.push({ role: roleFor(column), column });
    roles.push({ role: 'batchId', column: companion!.batchId }, { role: 'contraAccount', column: companion!.contraAccount });
    if (companion!.companionUser !== null) roles.push({ role: 'companionUser', column: companion!.companionUser });
    importEvidence = {
      version: 2,
      grammar: 'pairedReferenceListing',
      sourceFingerprint: '',
      grouping: 'reference',
      headerRow,
      headerRows,
      selectedColumns,
      selectedColumnRoles: roles,
      scopeConfirmed: true,
      rowDispositions: dispositions,
    };
  }
  return {
    ok: true,
    format: paired ? 'format2' : 'format4',
    formatLabel: `Heading-led journal listing (${route})`,
    journals: totals.journals,
    completeness: journalCompleteness(totals.journals),
    issues,
    sheetName,
    importEvidence,
  };
}
