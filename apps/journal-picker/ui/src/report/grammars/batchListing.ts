// G/L batch listings: a title, report parameters, then batches of entries of
// posting lines, with Entry Total and Batch Total control rows. One journal
// is one entry of one batch. Entries of Posted batches (whose own status,
// when given, is Posted too) are sampled; every other entry is kept as
// excluded source evidence with its reason. Both the dense layout (each label
// followed by its value, a posting heading in every entry) and the sparse
// layout (one posting heading before the first batch, values further along
// the row) are read.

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
import type { JournalReportResult } from '../recognition';
import {
  composite_key,
  type BatchEvidence,
  type ColumnRole,
  type ControlEvidence,
  type EntryEvidence,
  type ExcludedJournal,
  type ReceiptV2,
  type RowDisposition,
} from '../evidence/receipt';
import { HelperWarnings, blank_dispositions, helper_observations, normalise_heading, or_none, row_text } from './rows';

const norm = (text: string) => normalise_heading(text, '.:');

export const BATCH_LABEL = 'G/L Batch Listing (Batch Number + Entry Number)';
export const NO_ELIGIBLE = 'No Posted journal entries are eligible for sampling.';

type Field = 'batchNumber' | 'creationDate' | 'batchStatus' | 'entryNumber' | 'postingDate' | 'documentDate' | 'entryStatus' | 'type' | 'yearPrd';

const METADATA_LABELS = new Map<string, Field>([
  ['batch number', 'batchNumber'],
  ['creation date', 'creationDate'],
  ['batch creation date', 'creationDate'],
  ['status', 'batchStatus'],
  ['batch status', 'batchStatus'],
  ['entry number', 'entryNumber'],
  ['posting date', 'postingDate'],
  ['post. date', 'postingDate'],
  ['document date', 'documentDate'],
  ['entry status', 'entryStatus'],
]);
const SPARSE_LABELS = new Map<string, Field>([...METADATA_LABELS, ['type', 'type'], ['year-prd', 'yearPrd']]);
const SPARSE_GROUPS: ReadonlyArray<readonly Field[]> = [['batchNumber'], ['creationDate', 'batchStatus', 'type'], ['entryNumber'], ['postingDate', 'documentDate', 'yearPrd']];
const BATCH_FIELDS: readonly Field[] = ['batchNumber', 'creationDate', 'batchStatus'];
const ENTRY_FIELDS: readonly Field[] = ['entryNumber', 'postingDate', 'documentDate', 'entryStatus'];

type PostingRole = 'account' | 'name' | 'debit' | 'credit' | 'postingDate' | 'documentDate' | 'sourceCode';
const POSTING_ROLES: ReadonlyArray<[PostingRole, readonly string[]]> = [
  ['account', ['account number']],
  ['name', ['account description']],
  ['debit', ['debit', 'debits']],
  ['credit', ['credit', 'credits']],
  ['postingDate', ['posting date']],
  ['documentDate', ['document date', 'doc. date']],
  ['sourceCode', ['srce']],
];

const PARAMETERS = new Set(['from batch number', 'to batch number', 'from source ledger', 'to source ledger', 'source ledger', 'from creation date', 'to creation date', 'status', 'type']);

function isReportParameter(first: string, row: readonly ReportCell[]): boolean {
  if (PARAMETERS.has(first) || /^include\s+\S/.test(first) || /^date\s*=\s*doc\. date$/.test(first)) return true;
  const filled = row.filter((cell) => cell.text !== '').map((cell) => norm(cell.text));
  return filled.length === 2 && filled[0] === 'date' && (filled[1] === 'doc. date' || filled[1] === 'post. date');
}

interface Entry {
  number: string;
  journalId: string;
  postingDate: string | null;
  documentDate: string | null;
  status: string | null;
  total: ControlEvidence | null;
  lines: BackupLine[];
  given: Set<Field>;
}

interface Batch {
  number: string;
  creationDate: string | null;
  status: string | null;
  total: ControlEvidence | null;
  entries: Entry[];
  given: Set<Field>;
}

const fail = (n: number, text: string): never => {
  throw new Error(`Row ${n}: ${text}`);
};

function checkedSum(values: number[]): number {
  const sum = sumCents(values);
  if (!sum.ok) throw new Error(sum.message);
  return sum.cents;
}

/** The exclusion reason of an entry, or null when it is eligible. */
export function batch_exclusion_reason(batchStatus: string | null, entryStatus: string | null): string | null {
  if (batchStatus === null || batchStatus.trim() === '') return 'Batch Status is missing.';
  if (batchStatus.trim().toLowerCase() !== 'posted') return `Batch Status is ${batchStatus}.`;
  if (entryStatus === null) return null;
  if (entryStatus.trim() === '') return 'Entry Status is missing.';
  if (entryStatus.trim().toLowerCase() !== 'posted') return `Entry Status is ${entryStatus}.`;
  return null;
}

/** The listing, its all-ineligible failure, or null when the sheet has no G/L Batch Listing title. */
export function parse_batch_listing(grid: Grid, sheetName: string): JournalReportResult | null {
  const titleIndex = grid.findIndex((row) => /^\s*g\/l batch listing\b/i.test(row.map((cell) => cell.text).join(' ')));
  if (titleIndex < 0) return null;
  const titleRow = titleIndex + 1;
  const dispositions: RowDisposition[] = blank_dispositions(grid, titleRow);
  dispositions[titleIndex] = { row: titleRow, disposition: 'title', description: row_text(grid[titleIndex]) };
  const issues: ReportIssue[] = [];
  const helpers = new HelperWarnings(issues);

  const batches: Batch[] = [];
  const batchNumbers = new Set<string>();
  let batch: Batch | null = null;
  let entry: Entry | null = null;
  let map: Map<PostingRole, number> | null = null;
  let firstMap: Map<PostingRole, number> | null = null;
  const headerRows: number[] = [];
  let sparse = false;
  const usedControlRows = new Set<number>();

  const observe = (index: number, row: readonly ReportCell[], selected: ReadonlySet<number>) => {
    const notes = helper_observations(row, selected);
    if (notes.length === 0) return;
    dispositions[index].observations = notes;
    helpers.note(index + 1, 'An unselected optional helper contains an Excel error; selected evidence remains readable.');
  };

  const closeEntry = (n: number) => {
    if (entry === null) return;
    if (entry.postingDate === null || entry.lines.length === 0) fail(n, `entry ${entry.number} has no complete posting evidence and Posting Date.`);
    checkedSum(entry.lines.map((l) => l.debitCents));
    checkedSum(entry.lines.map((l) => l.creditCents));
    entry = null;
  };
  const closeBatch = (n: number) => {
    if (batch === null) return;
    closeEntry(n);
    if (batch.entries.length === 0) fail(n, `batch ${batch.number} has no entries.`);
    const lines = batch.entries.flatMap((e) => e.lines);
    checkedSum(lines.map((l) => l.debitCents));
    checkedSum(lines.map((l) => l.creditCents));
    batches.push(batch);
    batch = null;
    if (!sparse) map = null;
  };

  const control = (index: number, row: readonly ReportCell[], labelColumn: number, lines: readonly BackupLine[], total: string): ControlEvidence => {
    const n = index + 1;
    if (map === null || map.get('debit') === labelColumn || map.get('credit') === labelColumn) fail(n, 'control total has no unambiguous selected amount columns.');
    const debitColumn = map!.get('debit')!;
    const creditColumn = map!.get('credit')!;
    row.forEach((cell, i) => {
      const c = i + 1;
      if (c === labelColumn || c === debitColumn || c === creditColumn || cell.text === '') return;
      if (!is_error_cell(cell.text)) fail(n, 'unrecognized data on a control total row.');
    });
    const debitCents = read_selected_amount(row[debitColumn - 1], n);
    const creditCents = read_selected_amount(row[creditColumn - 1], n);
    if (debitCents === null && creditCents === null) fail(n, 'control total has no debit or credit amount.');
    if (
      (debitCents !== null && debitCents !== checkedSum(lines.map((l) => l.debitCents))) ||
      (creditCents !== null && creditCents !== checkedSum(lines.map((l) => l.creditCents)))
    ) {
      fail(n, `${total} control does not agree with posting amounts.`);
    }
    usedControlRows.add(n);
    observe(index, row, new Set([labelColumn, debitColumn, creditColumn]));
    return { sourceRow: n, debitCents, creditCents };
  };

  /** The label-value pairs of a metadata row, and the columns they occupy. */
  const metadataPairs = (index: number, row: readonly ReportCell[]): { pairs: Array<[Field, string, ReportCell]>; used: Set<number> } => {
    const n = index + 1;
    const pairs: Array<[Field, string, ReportCell]> = [];
    const used = new Set<number>();
    const filled = row.flatMap((cell, i) => (cell.text === '' ? [] : [i]));
    if (!sparse) {
      const seen = new Set<Field>();
      for (let k = 0; k < row.length; k += 1) {
        const cell = row[k];
        if (cell.text === '') continue;
        const field = METADATA_LABELS.get(norm(cell.text));
        if (field === undefined) {
          if (!is_error_cell(cell.text)) fail(n, `unrecognized metadata token ${JSON.stringify(cell.text)}.`);
          continue;
        }
        if (seen.has(field)) fail(n, `duplicate metadata for ${field}.`);
        seen.add(field);
        const value = row[k + 1] ?? { text: '', number: null, date: null };
        if (value.text !== '' && METADATA_LABELS.has(norm(value.text))) fail(n, `missing adjacent value for ${field}.`);
        if (value.text !== '' && is_error_cell(value.text)) fail(n, 'selected metadata is an Excel error or has no cached formula value.');
        pairs.push([field, value.text.trim(), value]);
        used.add(k + 1).add(k + 2);
        k += 1;
      }
      return { pairs, used };
    }
    const labelAt = filled.filter((i) => SPARSE_LABELS.has(norm(row[i].text)));
    if (labelAt[0] !== filled[0]) fail(n, 'unrecognized sparse metadata row.');
    const fields = labelAt.map((i) => SPARSE_LABELS.get(norm(row[i].text))!);
    const group = SPARSE_GROUPS.find((g) => g[0] === fields[0] || (g[0] === 'creationDate' && fields[0] === 'creationDate'));
    if (group === undefined || group[0] !== fields[0]) fail(n, 'unrecognized sparse metadata row.');
    if (fields.some((f) => !group!.includes(f)) || new Set(fields).size !== fields.length) fail(n, 'sparse metadata labels are mixed or repeated.');
    labelAt.forEach((start, j) => {
      const field = fields[j];
      const end = labelAt[j + 1] ?? row.length;
      const values = filled.filter((i) => i > start && i < end);
      const allowed = field === 'batchNumber' || field === 'entryNumber' ? values.length === 1 || values.length === 2 : values.length === 1;
      if (!allowed) fail(n, `sparse ${field} has missing or unrecognized populated values.`);
      if (values.some((i) => is_error_cell(row[i].text))) fail(n, 'selected metadata is an Excel error or has no cached formula value.');
      used.add(start + 1);
      for (const i of values) used.add(i + 1);
      if (field !== 'type' && field !== 'yearPrd') pairs.push([field, row[values[0]].text.trim(), row[values[0]]]);
    });
    return { pairs, used };
  };

  const dateOf = (n: number, cell: ReportCell, required: boolean): string | null => {
    if (cell.text === '') {
      if (required) fail(n, 'required date is missing.');
      return null;
    }
    if (is_error_cell(cell.text) || cell.date === null) fail(n, 'selected date is unreadable.');
    return cell.date;
  };

  const metadata = (index: number, row: readonly ReportCell[]) => {
    const n = index + 1;
    const { pairs, used } = metadataPairs(index, row);
    const fields = new Set(pairs.map(([f]) => f));
    let allowed: readonly Field[];
    let target: Batch | Entry;
    if (fields.has('batchNumber')) {
      closeBatch(n);
      const number = pairs.find(([f]) => f === 'batchNumber')![1];
      if (number === '') fail(n, 'Batch Number is missing.');
      if (batchNumbers.has(number)) fail(n, `duplicate Batch Number ${number}.`);
      batchNumbers.add(number);
      batch = { number, creationDate: null, status: null, total: null, entries: [], given: new Set() };
      allowed = BATCH_FIELDS;
      target = batch;
    } else if (fields.has('entryNumber')) {
      if (batch === null) fail(n, 'Entry Number is orphaned.');
      closeEntry(n);
      const number = pairs.find(([f]) => f === 'entryNumber')![1];
      if (number === '') fail(n, 'Entry Number is missing.');
      if (batch!.entries.some((e) => e.number === number)) fail(n, `duplicate entry identity within batch ${batch!.number}.`);
      entry = { number, journalId: composite_key([batch!.number, number]), postingDate: null, documentDate: null, status: null, total: null, lines: [], given: new Set() };
      batch!.entries.push(entry);
      allowed = ENTRY_FIELDS;
      target = entry;
    } else if (fields.has('batchStatus') || fields.has('creationDate')) {
      if (batch === null || batch.entries.some((e) => e.lines.length > 0)) fail(n, 'batch metadata cannot be orphaned or changed after postings.');
      allowed = BATCH_FIELDS;
      target = batch!;
    } else {
      if (entry === null || entry.lines.length > 0) fail(n, 'entry metadata cannot be orphaned or changed after postings.');
      allowed = ENTRY_FIELDS;
      target = entry!;
    }
    for (const [field, value, cell] of pairs) {
      if (!allowed.includes(field)) fail(n, 'metadata mixes batch and entry ownership.');
      if (target.given.has(field)) fail(n, `duplicate or conflicting ${field} metadata.`);
      target.given.add(field);
      if (field === 'creationDate') (target as Batch).creationDate = dateOf(n, cell, false);
      else if (field === 'batchStatus') (target as Batch).status = value;
      else if (field === 'postingDate') (target as Entry).postingDate = dateOf(n, cell, true);
      else if (field === 'documentDate') (target as Entry).documentDate = dateOf(n, cell, false);
      else if (field === 'entryStatus') (target as Entry).status = value;
    }
    const owner: Batch | null = batch;
    const open: Entry | null = entry;
    dispositions[index] = {
      row: n,
      disposition: 'metadata',
      ...(owner !== null ? { batchNumber: owner.number } : {}),
      ...(open !== null ? { journalId: open.journalId } : {}),
      description: row_text(row),
    };
    observe(index, row, used);
  };

  const postingHeading = (index: number, row: readonly ReportCell[]) => {
    const n = index + 1;
    if (!(entry !== null || (batch === null && (firstMap === null || sparse)))) fail(n, 'posting header has no open entry.');
    const found = new Map<PostingRole, number>();
    row.forEach((cell, i) => {
      const heading = norm(cell.text);
      for (const [role, headings] of POSTING_ROLES) {
        if (!headings.includes(heading)) continue;
        if (found.has(role)) fail(n, `duplicate or conflicting ${role} posting headings.`);
        found.set(role, i + 1);
      }
    });
    if (!(['account', 'name', 'debit', 'credit'] as const).every((role) => found.has(role))) {
      fail(n, 'posting headings require Account Number, Account Description, Debit(s), and Credit(s).');
    }
    if (firstMap !== null && (firstMap.size !== found.size || [...firstMap].some(([role, c]) => found.get(role) !== c))) {
      fail(n, 'repeated posting headings change the selected column mapping.');
    }
    if (batch === null) sparse = true;
    firstMap ??= found;
    map = found;
    headerRows.push(n);
    const owner: Batch | null = batch;
    const open: Entry | null = entry;
    dispositions[index] = {
      row: n,
      disposition: 'postingHeader',
      description: row_text(row),
      ...(open !== null && owner !== null ? { batchNumber: owner.number, journalId: open.journalId } : {}),
    };
    observe(index, row, new Set(found.values()));
  };

  const posting = (index: number, row: readonly ReportCell[]) => {
    const n = index + 1;
    if (batch === null || entry === null || map === null) fail(n, 'unrecognized or orphaned structural row.');
    const open = entry!;
    const columns = new Set(map!.values());
    if (sparse && row.some((cell, i) => cell.text !== '' && !columns.has(i + 1) && !is_error_cell(cell.text))) fail(n, 'unrecognized populated posting column.');
    for (const c of columns) {
      const text = row[c - 1]?.text ?? '';
      if (text !== '' && is_error_cell(text)) fail(n, 'selected posting data contains an Excel error or uncached formula.');
    }
    const at = (role: PostingRole) => (map!.has(role) ? (row[map!.get(role)! - 1] ?? { text: '', number: null, date: null }) : null);
    const account = at('account')!.text;
    const debit = read_selected_amount(at('debit')!, n);
    const credit = read_selected_amount(at('credit')!, n);
    if (account === '' || (debit === null && credit === null)) fail(n, 'posting needs an account and a debit or credit amount.');
    if (open.postingDate === null) fail(n, 'Entry Posting Date is required before postings.');
    const postingCell = at('postingDate');
    const documentCell = at('documentDate');
    const postingDate = postingCell !== null ? dateOf(n, postingCell, true)! : open.postingDate!;
    const documentDate = documentCell !== null ? dateOf(n, documentCell, false) : open.documentDate;
    if (postingDate !== open.postingDate || (documentDate !== null && open.documentDate !== null && documentDate !== open.documentDate)) {
      fail(n, 'posting date conflicts with entry metadata.');
    }
    open.lines.push({
      date: postingDate,
      accountCode: account,
      accountName: or_none(at('name')!.text),
      description: null,
      reference: open.number,
      debitCents: debit ?? 0,
      creditCents: credit ?? 0,
      sourceRow: n,
      hierarchicalEvidence: { batchNumber: batch!.number, entryNumber: open.number, postingDate, documentDate },
    });
    const source = at('sourceCode')?.text ?? '';
    dispositions[index] = {
      row: n,
      disposition: 'posting',
      batchNumber: batch!.number,
      journalId: open.journalId,
      ...(source !== '' ? { description: `Srce.: ${source}` } : {}),
    };
    observe(index, row, columns);
  };

  for (let index = titleIndex + 1; index < grid.length; index += 1) {
    const row = grid[index];
    const n = index + 1;
    const firstIndex = row.findIndex((cell) => cell.text !== '');
    if (firstIndex < 0) continue;
    const first = norm(row[firstIndex].text);
    if (batch === null && firstMap === null && isReportParameter(first, row)) {
      dispositions[index] = { row: n, disposition: 'preamble', description: row_text(row) };
    } else if (first === 'entry total') {
      if (batch === null || entry === null) fail(n, 'Entry Total has no open entry.');
      dispositions[index] = { row: n, disposition: 'entryTotal', batchNumber: batch!.number, journalId: entry!.journalId };
      entry!.total = control(index, row, firstIndex + 1, entry!.lines, 'Entry Total');
      closeEntry(n);
    } else if (first === 'batch total') {
      if (batch === null) fail(n, 'Batch Total has no open batch.');
      const open = batch!;
      closeEntry(n);
      dispositions[index] = { row: n, disposition: 'batchTotal', batchNumber: open.number };
      open.total = control(index, row, firstIndex + 1, open.entries.flatMap((e) => e.lines), 'Batch Total');
      closeBatch(n);
    } else if (row.some((cell) => norm(cell.text) === 'account number')) {
      postingHeading(index, row);
    } else if (METADATA_LABELS.has(first)) {
      metadata(index, row);
    } else {
      posting(index, row);
    }
  }
  closeBatch(grid.length);
  if (batches.length === 0) throw new Error('The G/L Batch Listing contains no complete batch and entry hierarchy.');
  const allLines = batches.flatMap((b) => b.entries.flatMap((e) => e.lines));
  checkedSum(allLines.map((l) => l.debitCents));
  checkedSum(allLines.map((l) => l.creditCents));

  const entries: EntryEvidence[] = [];
  const excluded: ExcludedJournal[] = [];
  const journals: BackupJournal[] = [];
  for (const b of batches) {
    for (const e of b.entries) {
      const reason = batch_exclusion_reason(b.status, e.status);
      entries.push({
        journalId: e.journalId,
        batchNumber: b.number,
        entryNumber: e.number,
        postingDate: e.postingDate!,
        documentDate: e.documentDate,
        status: e.status,
        eligible: reason === null,
        postingDebitTotalCents: checkedSum(e.lines.map((l) => l.debitCents)),
        postingCreditTotalCents: checkedSum(e.lines.map((l) => l.creditCents)),
        entryTotal: e.total,
      });
      if (reason === null) {
        journals.push({ journalId: e.journalId, date: e.postingDate, postedOn: e.postingDate, postedBy: null, source: 'G/L Batch Listing', description: null, lines: e.lines });
      } else {
        excluded.push({
          journalId: e.journalId,
          batchNumber: b.number,
          creationDate: b.creationDate,
          batchStatus: b.status,
          entryNumber: e.number,
          postingDate: e.postingDate!,
          documentDate: e.documentDate,
          entryStatus: e.status,
          exclusionReason: reason,
          lines: e.lines,
        });
      }
    }
  }
  const roleOrder: readonly PostingRole[] = ['account', 'name', 'debit', 'credit', 'postingDate', 'documentDate', 'sourceCode'];
  const selectedColumnRoles: ColumnRole[] = roleOrder.flatMap((role) => (firstMap!.has(role) ? [{ role, column: firstMap!.get(role)! }] : []));
  const batchEvidence: BatchEvidence[] = batches.map((b) => ({ batchNumber: b.number, creationDate: b.creationDate, status: b.status, batchTotal: b.total }));
  const importEvidence: ReceiptV2 = {
    version: 2,
    sourceFingerprint: '',
    grammar: 'hierarchicalBatchListing',
    grouping: 'batchEntry',
    headerRow: headerRows[0],
    headerRows,
    selectedColumns: selectedColumnRoles.map((r) => r.column),
    selectedColumnRoles,
    scopeConfirmed: true,
    rowDispositions: dispositions,
    batches: batchEvidence,
    entries,
    excludedSourceJournals: excluded,
  };
  if (journals.length === 0) {
    return {
      ok: false,
      reason: NO_ELIGIBLE,
      detail: [`Excluded ${excluded.length === 1 ? '1 entry' : `${excluded.length} entries`} by batch or entry status:`, ...excluded.map((x) => `${x.journalId}: ${x.exclusionReason}`)],
      importEvidence,
    };
  }
  helpers.finish(titleRow, (k) => `${k} rows contain optional helper errors; the first 40 are listed.`);
  const totals = withJournalTotals(journals);
  if (!totals.ok) throw new Error(totals.message);
  return {
    ok: true,
    format: 'format6',
    formatLabel: BATCH_LABEL,
    journals: totals.journals,
    completeness: journalCompleteness(totals.journals),
    issues,
    sheetName,
    importEvidence,
  };
}
