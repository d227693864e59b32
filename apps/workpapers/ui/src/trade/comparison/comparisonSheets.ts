// The prior-year comparison's sheets in the trade workbook: the comparison
// with its totals and group procedures, the summary, the review responses in
// short numbered parts, the full rows, one sheet per category and group, and
// the archives. Each sheet left out carries the reason the cover shows.

import { canonicalText } from '../../paper/canonicalText';
import type { AmountUnit } from '../../paper/amountCells';
import type { ComparisonArchive, ComparisonReview, RetainedSource, TradePaper } from '../rules/document';
import { groupProcedureKeys } from '../rules/document';
import { bigMovementsExplanation, comparisonCurrent, comparisonRows, comparisonTotals, changeAndPercent, groupTexts, type ComparisonCategory, type ComparisonRow } from '../rules/priorComparison';
import { controlAmount, trialBalanceSentence } from '../rules/tieOut';
import { recordPartLength, textParts, type ComparisonSheets, type PlannedSheet, type SheetCell, type SheetPlan } from '../workbook/tradeWorkbook';

const statusWords: Readonly<Record<string, string>> = {
  not_started: 'Not started',
  in_progress: 'In progress',
  completed: 'Completed',
  not_applicable: 'Not applicable',
};
const words = (s: string): string => statusWords[s] ?? s.replace(/_/g, ' ');

export const categoryWords: Readonly<Record<ComparisonCategory, string>> = {
  'Matched code': 'Matched',
  'New to current report': 'New this year',
  'Absent from current report': 'Absent this year',
  'Identity review': 'Identity to check',
  'Reused code': 'Reused code',
  Unresolved: 'Still unresolved',
};

const outcomeWords: Readonly<Record<string, string>> = {
  exact_code_match: 'Same code',
  new_to_current_report: 'New this year',
  absent_from_current_report: 'Absent this year',
};

export const flagCaptions: Readonly<Record<string, string>> = {
  comparison_source_hash_mismatch: 'The comparison does not match these files',
  comparison_stale_not_current_evidence: 'This comparison is out of date',
  source_groups_changed_verify_identity: 'The group changed, so check it is the same party',
  party_name_missing_verify_identity: 'The name is missing',
  account_name_changed_verify_identity: 'The name changed, so check it is the same party',
  account_code_display_format_differs: "The code's number format differs from the prior file",
  reviewer_identified_different_party_or_reused_code: 'Marked as a different party or a reused code',
  current_source_unresolved: 'The current file has a row that could not be matched',
  prior_source_unresolved: 'The prior file has a row that could not be matched',
  duplicate_summary_account: 'The same code appears more than once',
  unresolved_counterpart: 'An unmatched row may be this party',
  current_unresolved_rows_may_contain_counterpart: 'An unmatched current row may be this party',
  prior_unresolved_rows_may_contain_counterpart: 'An unmatched prior row may be this party',
  currency_unknown_or_different: 'The currency is missing or not the same',
  sign_convention_unconfirmed: 'The balance sign is still to confirm',
  ageing_movement_not_comparable: 'The age columns cannot be compared',
  balance_direction_changed: 'The balance changed direction',
  movement_at_or_above_review_threshold: 'The movement is at or above the review amount',
  current_balance_direction_unknown: 'The current balance direction is not shown',
  opposite_direction_balance: 'Debit balance on a creditor / credit on a debtor',
};

/** A row's marks: the flag captions joined, then the age shift after a full stop. */
export function rowMarks(row: ComparisonRow): string {
  const captions = row.flags.map((f) => flagCaptions[f] ?? f.replace(/_/g, ' ')).join('; ');
  return row.ageShift === '' ? captions : `${captions}. ${row.ageShift}`;
}

/** A reader finding in words: a text with its underscores as spaces, a record by its message or code and its plain members. */
export function findingWords(finding: unknown): string {
  const spaced = (t: string) => t.replace(/_/g, ' ');
  if (typeof finding === 'string') return spaced(finding);
  if (typeof finding !== 'object' || finding === null || Array.isArray(finding)) return 'Finding needs review';
  const f = finding as Record<string, unknown>;
  const message = typeof f.message === 'string' ? f.message.trim() : '';
  if (message !== '') return message;
  const head = spaced(typeof f.code === 'string' && f.code !== '' ? f.code : 'Finding');
  const members = Object.entries(f)
    .filter(([k, v]) => k !== 'code' && k !== 'message' && ((typeof v === 'string' && v !== '') || typeof v === 'number' || typeof v === 'boolean'))
    .map(([k, v]) => `${spaced(k)} ${String(v)}`);
  return members.length === 0 ? head : `${head}. ${members.join('; ')}`;
}

const lineLength = 65;
const linesPerPart = 7;

/** Long text for a sheet: lines end after 65 characters or at a line break, at most 7 lines a part. */
export function shortParts(text: string): string[] {
  const lines: string[] = [];
  for (const line of text.split('\n')) {
    if (line === '') lines.push('');
    for (let at = 0; at < line.length; at += lineLength) lines.push(line.slice(at, at + lineLength));
  }
  const parts: string[] = [];
  for (let at = 0; at < lines.length; at += linesPerPart) parts.push(lines.slice(at, at + linesPerPart).join('\n'));
  return parts.length === 0 ? [''] : parts;
}

/** A row's review fields in short numbered parts: field, part number and text. */
function reviewParts(row: ComparisonRow, r: ComparisonReview | undefined, status: string): [string, number, string][] {
  const identity = r?.identity === 'same_party' ? 'Same party' : r?.identity === 'different_party' ? 'Different party' : 'Not reviewed yet';
  const fields: [string, string][] = [
    ['Name', shownName(row.name)],
    ['Category', categoryWords[row.category]],
    ['Marks', rowMarks(row)],
    ['Identity assessment', identity],
    ['Identity evidence', r?.identityEvidence ?? ''],
    ['Review status', status],
    ['Review evidence', r?.response.evidence ?? ''],
    ['Finding / unresolved matter', r?.response.finding ?? ''],
  ];
  return fields.flatMap(([field, text]) => shortParts(text).map((part, i): [string, number, string] => [field, i + 1, part]));
}

/** The full row of the Comparison sheet. */
function comparisonCells(row: ComparisonRow, money: (t: string | null) => SheetCell, state: string, status: string): SheetCell[] {
  return [
    row.id,
    row.code,
    shownName(row.name),
    categoryWords[row.category],
    money(row.current),
    money(row.prior),
    money(row.movement),
    row.currency === 'unknown' ? '' : row.currency,
    rowMarks(row),
    row.currentRecords.join('; '),
    row.priorRecords.join('; '),
    outcomeWords[row.sourceOutcome] ?? row.sourceOutcome.replace(/_/g, ' '),
    state,
    status,
  ];
}

const shownName = (name: string): string => (name === 'Unknown name' ? 'Counterparty name not on the age analysis' : name);
const isUnresolvedEntry = (row: ComparisonRow): boolean => row.id.startsWith('unresolved:');

export const notPrepared = 'The comparison has not been prepared.';
export const lineByLineNotPrepared = 'The line-by-line comparison has not been prepared.';

/** The comparison sheets of the paper, planned or with the reason each is left out. */
export const comparisonSheets: ComparisonSheets = (paper, { currency }) => {
  const comparison = paper.comparison;
  if (comparison.prior === null && comparison.prepared === null && comparison.archives.length === 0) {
    return [{ name: 'Comparison', reason: 'No prior age analysis was imported.' }];
  }
  const prepared = comparison.prepared !== null;
  const state = comparisonCurrent(paper) ? 'Current comparison — needs a decision' : prepared ? 'Stale — not current evidence' : 'Not prepared';
  const rows = comparisonRows(paper, true);
  const money = (text: string | null): SheetCell => (text === null ? null : { amount: text, unit: currency });
  const review = (row: ComparisonRow) => comparison.reviews[row.id];
  const reviewStatus = (row: ComparisonRow) => words(review(row)?.response.status ?? 'not_started');
  const sheets: PlannedSheet[] = [];
  const emptyReason = prepared ? 'This comparison has no rows.' : notPrepared;

  sheets.push({ name: 'Prior-year comparison', plan: priorYearPlan(paper, state, rows, money) });

  const summaryColumns = ['Code', 'Name', 'Category', 'Current balance', 'Prior balance', 'Movement', 'Review status'];
  const summaryWidths = [10, 22, 20, 28, 28, 28, 16];
  const summaryRow = (row: ComparisonRow) => ({
    cells: [row.code, shownName(row.name), categoryWords[row.category], money(row.current), money(row.prior), money(row.movement), reviewStatus(row)] as SheetCell[],
  });
  sheets.push(
    rows.length === 0
      ? { name: 'Comparison summary', reason: emptyReason }
      : {
          name: 'Comparison summary',
          plan: {
            name: 'Comparison summary',
            tab: 'comparison',
            headings: summaryColumns,
            widths: summaryWidths,
            note: `${state}. New and absent mean only that the balance is on one of these files. The review is on Comparison review. The full row is on Comparison.`,
            rows: rows.map(summaryRow),
          },
        },
  );

  const reviewRows: SheetPlan['rows'][number][] = [];
  for (const row of rows) for (const [field, part, text] of reviewParts(row, review(row), reviewStatus(row))) reviewRows.push({ cells: [row.id, field, part, text] });
  sheets.push(
    rows.length === 0
      ? { name: 'Comparison review', reason: emptyReason }
      : {
          name: 'Comparison review',
          plan: {
            name: 'Comparison review',
            tab: 'comparison',
            headings: ['Item ID', 'Field', 'Part', 'Review response / continued text'],
            widths: [24, 27, 7, 65],
            note: `${state}. Join continued parts by item and field. The full row is on Comparison.`,
            rows: reviewRows,
          },
        },
  );

  const fullColumns = [
    'Item ID',
    'Account code',
    'Name',
    'Category',
    'Current reported balance',
    'Prior reported balance',
    'Movement',
    'Currency',
    'Marks',
    'Current record IDs',
    'Prior record IDs',
    'How the files lined up',
    'Comparison state',
    'Review status',
  ];
  const fullWidths = [22, 12, 28, 22, 28, 28, 28, 12, 42, 68, 68, 24, 36, 18];
  const fullRow = (row: ComparisonRow) => ({ cells: comparisonCells(row, money, state, reviewStatus(row)) });
  const fullPlan = (name: string, members: readonly ComparisonRow[], note: string): SheetPlan => ({
    name,
    tab: 'comparison',
    detail: true,
    headings: fullColumns,
    widths: fullWidths,
    note,
    rows: members.map(fullRow),
  });
  sheets.push(
    rows.length === 0
      ? { name: 'Comparison', reason: emptyReason }
      : { name: 'Comparison', plan: fullPlan('Comparison', rows, 'These rows print at full size across pages. Comparison summary and Comparison review fit on the page width.') },
  );

  const categorySheets: [string, ComparisonCategory, string][] = [
    ['Matched balances', 'Matched code', 'This comparison has no matched balances.'],
    ['New this year', 'New to current report', 'This comparison has no new balances.'],
    ['Absent this year', 'Absent from current report', 'This comparison has no absent balances.'],
    ['Identity to check', 'Identity review', 'This comparison has no identity to check.'],
    ['Reused codes', 'Reused code', 'This comparison has no reused codes.'],
    ['Still unresolved', 'Unresolved', 'This comparison has nothing still unresolved.'],
  ];
  for (const [name, category, reason] of categorySheets) {
    const members = rows.filter((r) => r.category === category);
    sheets.push(members.length === 0 ? { name, reason } : { name, plan: fullPlan(name, members, `${state}. ${categoryWords[category]}.`) });
  }

  const groupSheets: [string, 'Big movements' | 'Sign flips', string][] = [
    ['Big movements', 'Big movements', 'This comparison has no big movements.'],
    ['Sign flips', 'Sign flips', 'This comparison has no sign flips.'],
  ];
  for (const [name, group, reason] of groupSheets) {
    const members = rows.filter((r) => r.lookAt.includes(group));
    sheets.push(
      members.length === 0
        ? { name, reason }
        : {
            name,
            plan: {
              name,
              tab: 'comparison',
              headings: summaryColumns,
              widths: summaryWidths,
              note: `${state}. These rows are the same comparison. A balance already in this year's test is not a second sample. The age note is on Comparison.`,
              rows: members.map(summaryRow),
            },
          },
    );
  }

  sheets.push(assumptionsSheet(paper, state));
  sheets.push({ name: 'Comparison inputs', plan: inputsPlan(paper, state) });
  const priorRows = comparison.prior === null ? [] : sourceRowCells(comparison.prior, currency);
  sheets.push(
    comparison.prior === null
      ? { name: 'Prior source rows', reason: 'No prior file was imported.' }
      : priorRows.length === 0
        ? { name: 'Prior source rows', reason: 'The prior file has no rows.' }
        : {
            name: 'Prior source rows',
            plan: { name: 'Prior source rows', tab: 'comparison', detail: true, headings: sourceRowColumns, widths: sourceRowWidths, rows: priorRows.map((cells) => ({ cells })) },
          },
  );

  if (comparison.archives.length === 0) {
    sheets.push({ name: 'Earlier comparisons', reason: 'No comparison has been replaced.' });
    return sheets;
  }
  sheets.push(...archiveSheets(paper, currency, fullColumns, fullWidths, summaryColumns, summaryWidths));
  return sheets;
};

// ---- Assumptions, inputs and source rows ---------------------------------------------------

const archivedState = 'Archived — not current evidence';
const confirmedWords = (b: boolean): string => (b ? 'Confirmed by preparer' : 'Still to confirm');
const yesNo = (b: boolean): string => (b ? 'Yes' : 'No');
const plainText = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '');
const currencyText = (v: unknown): string => (typeof v === 'string' && v !== 'unknown' ? v : '');
const signWords = (sign: string): string => (sign === '-1' ? 'This age analysis shows amounts owing as negative.' : 'Amounts owing are positive.');

/** A file's state in words: "The file adds up", "Needs review", another state with spaces, or "No file". */
export function fileStateWords(source: RetainedSource | null): string {
  if (source === null) return 'No file';
  const status = source.report.status;
  if (status === 'reconciled') return 'The file adds up';
  if (status === 'review_required') return 'Needs review';
  return typeof status === 'string' && status !== '' ? status.replace(/_/g, ' ') : 'No file';
}

/** The comparison as a paper of its own: an archive with the source and scope it was made on. */
function archiveView(paper: TradePaper, archive: ComparisonArchive): TradePaper {
  return { ...paper, source: archive.current, scope: archive.currentScope, comparison: { ...archive, archives: [] } };
}

/** The preparer's entries in order: period, field and value. */
function assumptionEntries(view: TradePaper): [string, string, string][] {
  const a = view.comparison.assumptions;
  const scope = view.scope;
  const files = (period: string, s: RetainedSource | null): [string, string, string][] => [
    [period, 'Source filename', s?.name ?? ''],
    [period, 'File check', s?.sha256 ?? ''],
    [period, 'File state', fileStateWords(s)],
    [period, 'Reported as-at date', plainText(s?.report.as_of)],
    [period, 'Reported currency', currencyText(s?.report.currency)],
  ];
  return [
    ['Comparison', 'Same entity', confirmedWords(a.sameEntity)],
    ['Comparison', 'Comparable scope', confirmedWords(a.comparableScope)],
    ['Comparison', 'Same account-code namespace', confirmedWords(a.codeNamespace)],
    ['Comparison', 'Comparability evidence / rationale', a.scopeReason],
    ['Comparison', 'Movement review threshold (exact decimal)', a.movementThreshold],
    ['Current', 'Scope description', scope.description],
    ['Current', 'Scope evidence reference', scope.evidence],
    ['Current', 'Control balance (exact decimal)', controlAmount(view)],
    ['Current', 'Reconciling items (exact decimal)', scope.reconciling],
    ['Current', 'Reconciliation explanation', scope.explanation],
    ['Current', 'Scope reconciled', yesNo(scope.confirmed)],
    ['Current', 'Selected currency', currencyText(scope.currency)],
    ['Current', 'Amount owed', trialBalanceSentence(view) ?? 'Not taken from a trial balance yet'],
    ['Current', 'Age analysis', signWords(scope.ageingSign)],
    ['Prior', 'Scope description', a.priorScope],
    ['Prior', 'Scope evidence reference', a.priorEvidence],
    ['Prior', 'Control balance (exact decimal)', a.priorControl],
    ['Prior', 'Reconciling items (exact decimal)', a.priorReconciling],
    ['Prior', 'Scope reconciled', yesNo(a.priorConfirmed)],
    ['Prior', 'Selected as-at date', a.priorDate],
    ['Prior', 'Selected currency', currencyText(a.priorCurrency)],
    ['Prior', 'Age analysis', signWords(a.priorSign)],
    ['Comparison', 'Prior year was prepared differently', yesNo(a.preparedDifferently)],
    ['Comparison', 'How the prior year differs', a.preparedDifferentlyNote],
    ...files('Current', view.source),
    ...files('Prior', view.comparison.prior),
  ];
}

const hasAssumptions = (view: TradePaper): boolean => view.comparison.prior !== null || view.comparison.prepared !== null;

function assumptionRows(view: TradePaper, lead: SheetCell[] = []): SheetPlan['rows'][number][] {
  const out: SheetPlan['rows'][number][] = [];
  for (const [period, field, value] of assumptionEntries(view)) shortParts(value).forEach((part, i) => out.push({ cells: [...lead, period, field, i + 1, part] }));
  return out;
}

const assumptionColumns = ['Period / area', 'Assumption / evidence reference', 'Part', 'Value / continued text'];
const assumptionWidths = [15, 38, 7, 65];
const assumptionsNote = (state: string): string =>
  `${state}. These are the preparer's entries. A decimal stays as typed, and the currency is in its own row. Join continued parts by period and field. The same entries are also in Comparison inputs and the complete audit record.`;

function assumptionsSheet(paper: TradePaper, state: string): PlannedSheet {
  if (!hasAssumptions(paper)) return { name: 'Comparison assumptions', reason: 'No comparison assumptions were recorded.' };
  return {
    name: 'Comparison assumptions',
    plan: { name: 'Comparison assumptions', tab: 'comparison', headings: assumptionColumns, widths: assumptionWidths, note: assumptionsNote(state), rows: assumptionRows(paper) },
  };
}

const scopeLabels: Readonly<Record<string, string>> = {
  description: 'Scope',
  control: 'Control',
  reconciling: 'Reconciling items',
  explanation: 'Explanation',
  evidence: 'Evidence',
  confirmed: 'Confirmed',
  ageingSign: 'Age analysis',
  currency: 'Currency',
};
const assumptionLabels: Readonly<Record<string, string>> = {
  sameEntity: 'Same entity',
  comparableScope: 'Comparable scope',
  codeNamespace: 'Same account-code namespace',
  scopeReason: 'Comparability evidence',
  movementThreshold: 'Movement review threshold',
  priorDate: 'Prior as-at date',
  priorScope: 'Prior scope',
  priorControl: 'Prior control',
  priorReconciling: 'Prior reconciling items',
  priorEvidence: 'Prior evidence',
  priorConfirmed: 'Prior scope reconciled',
  priorCurrency: 'Prior currency',
  priorSign: 'Prior age analysis',
};

/** A value as sheet text: Yes and No, lists joined by "; ", records as labelled pairs. */
function valueText(value: unknown, labels: Readonly<Record<string, string>> = {}): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'boolean') return yesNo(value);
  if (typeof value === 'string' || typeof value === 'number') return String(value);
  if (Array.isArray(value)) return value.map((v) => valueText(v)).join('; ');
  if (typeof value === 'object') {
    return Object.entries(value as Record<string, unknown>)
      .filter(([k]) => k !== 'normalSign')
      .map(([k, v]) => `${labels[k] ?? k}: ${/currency/i.test(k) ? currencyText(v) : valueText(v)}`)
      .join('; ');
  }
  return String(value);
}

const inputsNote =
  "The movement in the complete audit record is the engine's figure. Use the review columns for identity and for a comparison that is out of date. The original file stays in the saved paper.";
const newAndAbsent =
  'New/absent describes only these supplied comparable reports, not a new relationship, settlement or closure. Exact codes are identity candidates; names never merge parties. Comparison review does not change current-year sampling or testing.';

function inputsPlan(paper: TradePaper, state: string): SheetPlan {
  const c = paper.comparison;
  const result = c.prepared?.result ?? {};
  const findings = (v: unknown): string => (Array.isArray(v) ? v.map(findingWords).join('; ') : '');
  const fields: [string, string][] = [
    ['Comparison state', state],
    ['How to read new and absent', newAndAbsent],
    ['Current file', paper.source?.name ?? ''],
    ['Current file check', paper.source?.sha256 ?? ''],
    ['Current as-at date', plainText(paper.source?.report.as_of)],
    ['Current currency', currencyText(paper.source?.report.currency)],
    ['Prior file', c.prior?.name ?? ''],
    ['Prior file check', c.prior?.sha256 ?? ''],
    ['Result current file check', plainText(result.current_source_sha256)],
    ['Result prior file check', plainText(result.prior_source_sha256)],
    ['Prior as-at date', plainText(c.prior?.report.as_of)],
    ['Prior currency', currencyText(c.prior?.report.currency)],
    ['Current scope', valueText({ ...paper.scope, control: controlAmount(paper) }, scopeLabels)],
    ['Assumptions', valueText(c.assumptions, assumptionLabels)],
    ['Current file state', fileStateWords(paper.source)],
    ['Prior file state', fileStateWords(c.prior)],
    ['Prior import choices', valueText(c.prior?.options)],
    ['Comparison engine state', c.prepared === null ? 'Not prepared' : valueText(result.status)],
    ['Comparison engine notes', findings(result.issues)],
    ['Note', inputsNote],
  ];
  const rows: SheetPlan['rows'][number][] = [];
  for (const [field, value] of fields) textParts(value, recordPartLength).forEach((part, i) => rows.push({ cells: [field, i + 1, part] }));
  return { name: 'Comparison inputs', tab: 'comparison', headings: ['Field', 'Part', 'Value (join the parts in order)'], widths: [32, 10, 72], rows };
}

const sourceRowColumns = ['Source', 'File check', 'File state', 'As-at date', 'Record ID', 'Sheet', 'Row', 'Source group', 'Code', 'Name', 'Signed balance', 'Row currency'];
const sourceRowWidths = [28, 68, 18, 14, 68, 16, 8, 22, 14, 28, 22, 12];

/** One row per record of a retained source, its balance as the file gives it in the row's currency. */
function sourceRowCells(source: RetainedSource, fallback: AmountUnit): SheetCell[][] {
  return source.report.records.map((r) => {
    const code = currencyText(r.currency);
    const group = r.group === undefined || r.group === null ? '' : typeof r.group === 'string' ? r.group : canonicalText(r.group, 'codeUnits');
    return [
      source.name,
      source.sha256,
      fileStateWords(source),
      plainText(source.report.as_of),
      r.id,
      typeof r.sheet === 'string' ? r.sheet : '',
      r.row,
      group,
      r.account_id ?? '',
      r.name ?? '',
      typeof r.total === 'string' ? { amount: r.total, unit: code !== '' ? { currency: code } : fallback } : null,
      code,
    ];
  });
}

// ---- Archives ------------------------------------------------------------------------------------

function archiveSheets(
  paper: TradePaper,
  currency: AmountUnit,
  fullColumns: readonly string[],
  fullWidths: readonly number[],
  summaryColumns: readonly string[],
  summaryWidths: readonly number[],
): PlannedSheet[] {
  const archives = paper.comparison.archives;
  const money = (text: string | null): SheetCell => (text === null ? null : { amount: text, unit: currency });
  const fileAndCheck = (s: { name: string; sha256: string } | null) => (s === null ? 'No file' : `${s.name} · ${s.sha256}`);
  const planned = (name: string, headings: readonly string[], widths: readonly number[], note: string, rows: SheetPlan['rows'][number][], reason: string, detail = false): PlannedSheet =>
    rows.length === 0 ? { name, reason } : { name, plan: { name, tab: 'comparison', detail, headings, widths, note: `${archivedState}. ${note}`.trim(), rows } };

  const full: SheetPlan['rows'][number][] = [];
  const assumptions: SheetPlan['rows'][number][] = [];
  const summary: SheetPlan['rows'][number][] = [];
  const review: SheetPlan['rows'][number][] = [];
  const sources: SheetPlan['rows'][number][] = [];
  archives.forEach((archive, i) => {
    const n = String(i + 1);
    const view = archiveView(paper, archive);
    const status = (row: ComparisonRow) => words(archive.reviews[row.id]?.response.status ?? 'not_started');
    for (const row of comparisonRows(view, true)) {
      full.push({ cells: [n, ...comparisonCells(row, money, archivedState, status(row))] });
      summary.push({ cells: [n, row.code, shownName(row.name), categoryWords[row.category], money(row.current), money(row.prior), money(row.movement), status(row)] });
      for (const [field, part, text] of reviewParts(row, archive.reviews[row.id], status(row))) review.push({ cells: [n, row.id, field, part, text] });
    }
    if (hasAssumptions(view)) assumptions.push(...assumptionRows(view, [n]));
    for (const [period, s] of [['Current', archive.current], ['Prior', archive.prior]] as const) {
      if (s !== null) for (const cells of sourceRowCells(s, currency)) sources.push({ cells: [n, period, ...cells] });
    }
  });

  return [
    {
      name: 'Comparison archives',
      plan: {
        name: 'Comparison archives',
        tab: 'comparison',
        headings: ['Archive', 'Archived at', 'Reason', 'Current file and check', 'Prior file and check', 'Review count'],
        widths: [12, 24, 36, 72, 72, 16],
        note: `${archivedState}.`,
        rows: archives.map((a, i) => ({
          cells: [String(i + 1), a.archivedAt, a.reason, fileAndCheck(a.current), fileAndCheck(a.prior), String(Object.keys(a.reviews).length)],
        })),
      },
    },
    planned('Archived comparison rows', ['Archive', ...fullColumns], [12, ...fullWidths], 'Each archive is shown as it was compared on its own files.', full, 'The replaced comparison has no rows.', true),
    planned('Archived assumptions', ['Archive', ...assumptionColumns], [12, ...assumptionWidths], 'Join continued parts by archive, period and field.', assumptions, 'The replaced comparison has no assumptions.'),
    planned('Archived summary', ['Archive', ...summaryColumns], [12, ...summaryWidths], 'The review is on Archived review.', summary, 'The replaced comparison has no summary rows.'),
    planned('Archived review', ['Archive', 'Item ID', 'Field', 'Part', 'Review response / continued text'], [12, 24, 27, 7, 65], 'Join continued parts by archive, item and field.', review, 'The replaced comparison has no review.'),
    planned('Archived source rows', ['Archive', 'Period', ...sourceRowColumns], [12, 10, ...sourceRowWidths], 'The original files stay in the saved paper.', sources, 'The replaced comparison has no source rows.', true),
  ];
}

function priorYearPlan(paper: TradePaper, state: string, rows: readonly ComparisonRow[], money: (t: string | null) => SheetCell): SheetPlan {
  const out: SheetPlan['rows'][number][] = [];
  const totals = comparisonTotals(paper);
  out.push({ cells: ['Totals', 'Prior total', 'The prior file total.', money(totals?.prior ?? null), null, null, '', ''] });
  out.push({ cells: ['Totals', 'Current total', "This year's file total.", null, money(totals?.current ?? null), null, '', ''] });
  out.push({ cells: ['Totals', 'Movement', 'Current total less prior total.', null, null, money(totals?.movement ?? null), '', ''] });
  const area = paper.kind === 'debtors' ? 'Debtor' : 'Creditor';
  const lines = rows.filter((r) => !isUnresolvedEntry(r));
  if (paper.comparison.prepared === null) out.push({ cells: [area, '', lineByLineNotPrepared, null, null, null, '', ''] });
  for (const row of lines) {
    const { change, percent } = changeAndPercent(row.current, row.prior);
    out.push({
      cells: [area, row.code, shownName(row.name), money(row.prior), money(row.current), money(change), percent, row.inCurrentTest ? 'Already in this year\'s test.' : ''],
    });
  }
  for (const key of groupProcedureKeys) {
    const response = paper.comparison.groupProcedures[key].response;
    const members = lines.filter((r) => r.lookAt.includes(key));
    out.push({ cells: ['Group', key, 'Explanation', null, null, null, '', key === 'Big movements' ? bigMovementsExplanation(paper) : groupTexts[key].explanation] });
    out.push({ cells: ['Group', key, 'Testing procedure', null, null, null, '', groupTexts[key].procedure] });
    out.push({ cells: ['Group', key, 'Status', null, null, null, '', words(response.status)] });
    out.push({ cells: ['Group', key, 'What was tested', null, null, null, '', response.evidence] });
    out.push({ cells: ['Group', key, 'Conclusion', null, null, null, '', response.finding] });
    if (members.length === 0) out.push({ cells: ['Group', key, 'None in this comparison.', null, null, null, '', ''] });
    for (const row of members) out.push({ cells: ['Group', row.code, shownName(row.name), money(row.prior), money(row.current), money(row.movement), '', ''] });
  }
  if (paper.comparison.assumptions.preparedDifferently) {
    out.push({ cells: ['Note', 'Prior year was prepared differently', paper.comparison.assumptions.preparedDifferentlyNote, null, null, null, '', ''] });
  }
  return {
    name: 'Prior-year comparison',
    tab: 'comparison',
    detail: true,
    headings: ['Area', 'Code', 'Name', 'Prior', 'Current', 'Change', 'Percent', 'Testing'],
    widths: [16, 22, 28, 18, 18, 18, 14, 56],
    note: `${state === 'Current comparison — needs a decision' ? 'Current comparison' : state}. Totals are the file totals. Change is current less prior. A zero prior balance is shown as new, and a change of sign is shown as sign flip. Each group is a procedure: the explanation, the testing steps, what was tested, and the conclusion.`,
    rows: out,
  };
}
