// The prior-year comparison's sheets in the trade workbook: the comparison
// with its totals and group procedures, the summary, the review responses in
// short numbered parts, the full rows, one sheet per category and group, and
// the archives. Each sheet left out carries the reason the cover shows.

import type { TradePaper } from '../rules/document';
import { groupProcedureKeys } from '../rules/document';
import { comparisonCurrent, comparisonRows, comparisonTotals, changeAndPercent, groupTexts, type ComparisonCategory, type ComparisonRow } from '../rules/priorComparison';
import type { ComparisonSheets, PlannedSheet, SheetCell, SheetPlan } from '../workbook/tradeWorkbook';

const statusWords: Readonly<Record<string, string>> = {
  not_started: 'Not started',
  in_progress: 'In progress',
  completed: 'Completed',
  not_applicable: 'Not applicable',
};
const words = (s: string): string => statusWords[s] ?? s.replace(/_/g, ' ');

const categoryWords: Readonly<Record<ComparisonCategory, string>> = {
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
  for (const row of rows) {
    const r = review(row);
    const identity = r?.identity === 'same_party' ? 'Same party' : r?.identity === 'different_party' ? 'Different party' : 'Not reviewed yet';
    const fields: [string, string][] = [
      ['Name', shownName(row.name)],
      ['Category', categoryWords[row.category]],
      ['Marks', rowMarks(row)],
      ['Identity assessment', identity],
      ['Identity evidence', r?.identityEvidence ?? ''],
      ['Review status', reviewStatus(row)],
      ['Review evidence', r?.response.evidence ?? ''],
      ['Finding / unresolved matter', r?.response.finding ?? ''],
    ];
    for (const [field, text] of fields) shortParts(text).forEach((part, i) => reviewRows.push({ cells: [row.id, field, i + 1, part] }));
  }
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
  const fullRow = (row: ComparisonRow) => ({
    cells: [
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
      reviewStatus(row),
    ] as SheetCell[],
  });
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

  if (comparison.archives.length === 0) {
    sheets.push({ name: 'Earlier comparisons', reason: 'No comparison has been replaced.' });
    return sheets;
  }
  const fileAndCheck = (s: { name: string; sha256: string } | null) => (s === null ? 'No file' : `${s.name} · ${s.sha256}`);
  sheets.push({
    name: 'Comparison archives',
    plan: {
      name: 'Comparison archives',
      tab: 'comparison',
      headings: ['Archive', 'Archived at', 'Reason', 'Current file and check', 'Prior file and check', 'Review count'],
      widths: [12, 24, 36, 72, 72, 16],
      note: 'Archived — not current evidence.',
      rows: comparison.archives.map((a, i) => ({
        cells: [String(i + 1), a.archivedAt, a.reason, fileAndCheck(a.current), fileAndCheck(a.prior), String(Object.keys(a.reviews).length)],
      })),
    },
  });
  return sheets;
};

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
    out.push({ cells: ['Group', key, 'Explanation', null, null, null, '', groupTexts[key].explanation] });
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
