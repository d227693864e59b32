// The review sheets of the Smart Import's clean template: "Import Summary",
// "Detail — All Rows" and "Detail — Decisions". Each opens with the review-only
// notice the plain import skips by, then one heading row and the data. A row
// that cannot be explained with guidance stops the build.

import type ExcelJS from 'exceljs';
import { safeText } from '@ledvik/ui-shared/workbook';
import type { ExactDecimal } from '@ledvik/ui-shared/decimal';
import type { GateIssueGroup } from './gate';
import type { ClassReconciliationLine, DecisionRow, ExceptionRow, ReconciliationEntry, ReviewDetail, SourceReconciliation, SummaryMetric } from './reconciliation';
import { addCents, randText, sumCents, withinCents } from './money';

export const importSummarySheetName = 'Import Summary';
export const allRowsSheetName = 'Detail — All Rows';
export const decisionsSheetName = 'Detail — Decisions';
export const reviewOnlyNotice =
  '⚠ REVIEW ONLY — DELETE THIS SHEET BEFORE RUNNING A NORMAL IMPORT. It is not an asset-class tab. Ledvik\'s importer skips it by name, but do not rename it or copy it into an import workbook.';

export class ReviewSheetError extends Error {}

/** A cell value; a program text of its own (an amount) is written as it stands, user texts guarded against formulas. */
type Cell = string | number | null | undefined | { plain: string };

// ------------------------------------------------------------ shared layout

export function reviewSheet(book: ExcelJS.Workbook, name: string, headings: readonly string[], rows: readonly (readonly Cell[])[], widths: readonly number[]): ExcelJS.Worksheet {
  const sheet = book.addWorksheet(name, { views: [{ state: 'frozen', xSplit: 0, ySplit: 2, topLeftCell: 'A3' }] });
  const n = Math.max(1, headings.length);
  sheet.columns = headings.map((_, i) => ({ width: widths[i] ?? 20 }));
  const notice = sheet.getRow(1);
  notice.getCell(1).value = reviewOnlyNotice;
  sheet.mergeCells(1, 1, 1, n);
  notice.height = 26;
  const amber = { style: 'medium' as const, color: { argb: 'FFD97706' } };
  notice.getCell(1).font = { bold: true, size: 12, color: { argb: 'FF78350F' } };
  notice.getCell(1).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFFEF3C7' } };
  notice.getCell(1).alignment = { horizontal: 'left', vertical: 'middle', wrapText: false };
  notice.getCell(1).border = { top: amber, bottom: amber };
  const head = sheet.getRow(2);
  const thin = { style: 'thin' as const, color: { argb: 'FF8FDDB3' } };
  headings.forEach((h, i) => {
    const c = head.getCell(i + 1);
    c.value = h;
    c.font = { bold: true, color: { argb: 'FF0F1B2D' } };
    c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFB7F7D0' } };
    c.alignment = { horizontal: 'center', vertical: 'middle', wrapText: true };
    c.border = { top: thin, bottom: thin, left: thin, right: thin };
  });
  rows.forEach((values, r) => {
    const row = sheet.getRow(r + 3);
    values.forEach((v, i) => {
      if (v === undefined || v === null || v === '') return;
      row.getCell(i + 1).value = typeof v === 'number' ? v : typeof v === 'string' ? safeText(v) : v.plain;
    });
  });
  sheet.autoFilter = { from: { row: 2, column: 1 }, to: { row: 2, column: n } };
  return sheet;
}

// ------------------------------------------------------------ fix guidance

export interface FixGuidance {
  howToFix: string;
  where: string;
}

const g = (howToFix: string, where: string): FixGuidance => ({ howToFix, where });

const byReason: Record<string, FixGuidance | undefined> = {
  written_to_class_sheet: g('No action — this asset is already on its confirmed class sheet.', 'Asset class sheet'),
  disposal_timing_undetermined: g('Confirm the take-on date so Ledvik can decide whether this asset was still held, then re-download.', 'Smart Import wizard → Take-on date'),
  post_take_on_purchase: g('Finish the take-on import, then capture this asset as a normal addition in Ledvik.', 'Asset Ledger → Add Asset'),
  disposal: g('Confirm the disposal treatment and date; restore the row only if it was held at take-on, then re-download.', 'Smart Import → Possible Disposals'),
  non_asset_row: g('No action — this structural source row is intentionally excluded from asset import.', 'Detail — All Rows'),
  total_control_row: g('No action if this is a total; if it is an asset, replace it with a complete asset row in the source workbook and rescan.', 'Source workbook → asset row'),
  anomaly_listed: g('In Ledvik: leave this row on the Anomaly List for separate review. Or: correct the movement in the source workbook and rescan.', 'Smart Import → Anomaly List; Source workbook → movement row'),
  user_excluded: g('Restore this asset in the review table, resolve any highlighted fields, then re-download.', 'Needs Review table → Restore'),
  scan_excluded: g('The scan held this row back for the stated reason. Restore it in the review table if it is a real asset, then re-download.', 'Needs Review table → Restore'),
  contra_reconciling: g('No Ledvik action needed if the contra belongs to the source register\'s own history. To remove the difference, correct or net the line in the source workbook and rescan.', 'Source workbook → contra line'),
};

const descriptionFix = g('Enter a usable asset description in the source workbook, then rescan and re-download.', 'Source workbook → description column');
const byField: Record<string, FixGuidance> = {
  assetClass: g('Assign a Ledvik asset class to this asset, then re-download.', 'Needs Review table → Asset class'),
  name: descriptionFix,
  description: descriptionFix,
  purchaseDate: g("In Ledvik: use 'Include without purchase dates — pause depreciation and flag Register Health'. Or: add the date in the source workbook and rescan.", 'Must fix card → Include without purchase dates — pause depreciation and flag Register Health; Source workbook → purchase-date column'),
  cost: g("In Ledvik: if the cost review card offers the correct source column, use its 'Use Column …' button. Or: enter a valid cost in the source workbook and rescan.", 'Must fix card → Use Column …; Source workbook → cost column'),
  residualValue: g('Correct the residual value in the source workbook, then rescan and re-download.', 'Source workbook → residual-value column'),
  usefulLife: g("In Ledvik: if the useful-life review card offers the correct source column, use its 'Use Column …' button. Or: enter a valid useful life in the source workbook and rescan.", 'Must fix card → Use Column …; Source workbook → useful-life column'),
  leaseTermYears: g('Enter a positive whole-number lease term in years for this asset, then re-download.', 'Needs Review table → Lease term (years)'),
  takeOnDate: g('Confirm a valid take-on date for this asset, then re-download.', 'Smart Import wizard → Take-on date'),
  takeOnAccDepreciation: g("In Ledvik: use 'Use cost and source carrying value' if those figures are the reliable basis. Or: correct accumulated depreciation at take-on in the source workbook and rescan.", 'Check card → Use cost and source carrying value; Source workbook → accumulated-depreciation column'),
  takeOnCarryingAmount: g("In Ledvik: use 'Use cost and accumulated depreciation' if those figures are the reliable basis. Or: correct the carrying amount at take-on in the source workbook and rescan.", 'Check card → Use cost and accumulated depreciation; Source workbook → carrying-amount column'),
  depreciationCompleteAtTakeOn: g('Correct the depreciation-complete value to TRUE or blank in the source workbook, then rescan and re-download.', 'Source workbook → depreciation-complete column'),
  taxTreatment: g('Correct or remove the unrecognised tax treatment in the source workbook, then rescan and re-download.', 'Source workbook → tax-treatment column'),
  takeOnAccTaxAllowances: g('Remove or correct the accumulated tax allowance in the source workbook, then rescan and re-download.', 'Source workbook → accumulated-tax-allowance column'),
};
const convertRateFix = g("In Ledvik: use 'Convert dep rate to useful life' for this sheet. Or: enter a valid useful life in the source workbook and rescan.", 'Depreciation-term review card → Convert dep rate to useful life; Source workbook → useful-life column');
const classFix = g('Assign and confirm a Ledvik asset class for this asset, then re-download.', 'Needs Review table → Asset class');

/** The eligibility text of an entry: its trimmed eligibility reason, else its trimmed reason. */
export const eligibilityText = (e: Pick<ReconciliationEntry, 'eligibilityReason' | 'reason'>): string => (e.eligibilityReason ?? '').trim() || e.reason.trim();

function groupsOf(groups: readonly GateIssueGroup[], ids: readonly string[]): GateIssueGroup[] {
  return groups.filter((x) => ids.includes(x.id));
}

function validationGuidance(e: ReconciliationEntry, groups: readonly GateIssueGroup[]): FixGuidance {
  let errors = e.validationErrors ?? [];
  if (errors.length === 0 && eligibilityText(e).includes('Lease term (years) is required')) errors = [{ field: 'leaseTermYears', message: 'Lease term (years) is required.' }];
  const converts = groupsOf(groups, e.relatedIssueGroupIds).some(
    (x) => x.issueType === 'depreciation_terms' && (x.suggestedFixes ?? []).some((f) => f.action === 'set_depreciation_treatment' && f.depreciationTreatment === 'convert_rate_to_life'),
  );
  const found: FixGuidance[] = [];
  for (const err of errors) {
    const fix =
      err.field === 'usefulLife' && converts
        ? convertRateFix
        : byField[err.field] ?? g(`Correct this validation error in the source workbook: ${err.message} Then rescan and re-download.`, 'Source workbook → field named in Reason');
    if (!found.some((f) => f.howToFix === fix.howToFix && f.where === fix.where)) found.push(fix);
  }
  if (found.length === 0) return g('Correct every validation error shown in Reason in the source workbook, then rescan and re-download.', 'Source workbook → fields named in Reason');
  if (found.length === 1) return found[0]!;
  return { howToFix: found.map((f) => f.howToFix).join(' '), where: [...new Set(found.map((f) => f.where))].join('; ') };
}

function reviewGuidance(e: ReconciliationEntry, groups: readonly GateIssueGroup[]): FixGuidance {
  const gate = e.eligibilityGate;
  if (gate === 'asset_class_required' || eligibilityText(e).includes('Choose and confirm an asset class')) return classFix;
  if (gate === 'invalid_description') return descriptionFix;
  if (gate === 'review_required') return g('Review the row and tick Reviewed, then re-download.', 'Needs Review table → Reviewed');
  if (gate === 'disposal_pair_unresolved' || gate === 'disposal_evidence') return g('Confirm whether this row is a disposal before re-downloading.', 'Smart Import → Possible Disposals');
  if (gate === 'anomaly_listed') return byReason.anomaly_listed!;
  if (gate === 'row_status') return g('Restore this row and complete its highlighted review fields, then re-download.', 'Needs Review table → Restore');
  const types = new Set(groupsOf(groups, e.issueGroupIds).map((x) => x.issueType));
  if (types.has('duplicate_asset')) return g('Acknowledge that this duplicate group must import as separate assets, then re-download.', 'Check band → Keep as separate assets');
  if (types.has('depreciation_completion')) {
    return g('Confirm the fully-written-off suggestion with Mark as depreciation complete; if it is wrong, correct the source evidence and rescan.', 'Must fix card → Mark as depreciation complete');
  }
  if (types.has('unclassified_rows') || types.has('class_conflict')) return classFix;
  if (types.has('transfer_movement')) {
    return g("In Ledvik: use 'Keep on anomaly list' to accept separate review outside active import. Or: correct the transfer or reclassification in the source workbook and rescan.", 'Must fix card → Keep on anomaly list; Source workbook → transfer/reclassification row');
  }
  if (types.has('zero_value_rows')) {
    return g("In Ledvik: use 'Move zero-value rows to Anomaly List' to keep them traceable outside active import. Or: enter the asset balances in the source workbook and rescan.", 'Must fix card → Move zero-value rows to Anomaly List; Source workbook → asset balances');
  }
  return g('Resolve the named blocking review item for this asset, then re-download.', 'Must fix card → Review rows');
}

/** How and where to fix an entry; a reason code without guidance, or blank guidance, stops the build. */
export function fixGuidance(e: ReconciliationEntry, groups: readonly GateIssueGroup[]): FixGuidance {
  let fix: FixGuidance | undefined;
  if (e.reasonCode === 'import_validation_blocked') fix = validationGuidance(e, groups);
  else if (e.reasonCode === 'needs_review') fix = reviewGuidance(e, groups);
  else fix = Object.hasOwn(byReason, e.reasonCode) ? byReason[e.reasonCode] : undefined;
  if (!fix) throw new ReviewSheetError(`Unmapped Smart Import reconciliation reason code: ${e.reasonCode}`);
  if (fix.howToFix.trim() === '' || fix.where.trim() === '') throw new ReviewSheetError(`Blank Smart Import fix guidance for reason code: ${e.reasonCode}`);
  return fix;
}

// ------------------------------------------------------------ Import Summary

export interface ImportSummaryReport {
  sourceWorkbook: string;
  scanDate?: string;
  takeOnDate?: string;
  reconciliation: SourceReconciliation;
  issueGroups: readonly GateIssueGroup[];
  decisionRows: readonly DecisionRow[];
}

export const digestCategories = ['Clamps', 'Completion marks', 'Class assignments', 'Conversions', 'Acknowledgements'] as const;

export function digestCategory(d: DecisionRow): (typeof digestCategories)[number] | undefined {
  switch (d.decisionType) {
    case 'accumulated_depreciation_clamp':
      return 'Clamps';
    case 'depreciation_complete_at_take_on':
      return 'Completion marks';
    case 'Row class confirmation':
      return 'Class assignments';
    case 'Sheet class decision':
    case 'Source class decision':
      return /mapped|created/i.test(d.action) ? 'Class assignments' : undefined;
    case 'depreciation_conversion_provenance':
      return 'Conversions';
    case 'Review decision':
      return 'Acknowledgements';
    default:
      return undefined;
  }
}

const money = (d: ExactDecimal): { plain: string } => ({ plain: randText(d) });
const costOf = (entries: readonly ReconciliationEntry[]): ExactDecimal => sumCents(entries.map((e) => e.cost));

function problemReason(e: ReconciliationEntry): string {
  if (e.reasonCode === 'scan_excluded' || e.reasonCode === 'contra_reconciling') return e.reason;
  const text = eligibilityText(e);
  if (/^Review this row/.test(text) && e.reviewReason && e.reviewReason.trim() !== '') return e.reviewReason;
  return text;
}

export function buildImportSummarySheet(book: ExcelJS.Workbook, r: ImportSummaryReport): ExcelJS.Worksheet {
  const entries = r.reconciliation.entries;
  const problems = entries.filter((e) => e.bucket !== 'written' && e.bucket !== 'excluded_non_asset');
  const structural = entries.filter((e) => e.bucket === 'excluded_non_asset');
  const problemCost = costOf(problems);
  const writtenCost = costOf(entries.filter((e) => e.bucket === 'written'));
  const foundCost = sumCents([r.reconciliation.sourceAssetCost]);
  const guidance = problems.map((e) => fixGuidance(e, r.issueGroups));
  const digest = new Map<string, number>(digestCategories.map((c) => [c, 0]));
  for (const d of r.decisionRows) {
    const c = digestCategory(d);
    if (c) digest.set(c, digest.get(c)! + 1);
  }
  const decisionsTaken = [...digest.values()].reduce((a, b) => a + b, 0);
  const checkSum = addCents(writtenCost, problemCost);
  const pass = r.reconciliation.balanced && withinCents(checkSum, foundCost, 1);
  const rows: Cell[][] = [
    ['Source workbook', null, null, r.sourceWorkbook],
    ['Scan date', null, null, r.scanDate || 'Not recorded'],
    ['Take-on date', null, null, r.takeOnDate || 'Not confirmed'],
    ['Rows scanned', r.reconciliation.sourceRowsStaged, null, 'Every captured source row'],
    ['Assets written', r.reconciliation.writtenRows, money(writtenCost), 'Written to class sheets'],
    ['Assets NOT written', problems.length, money(problemCost), 'Every asset is itemised below'],
    ['Structural non-asset rows excluded', structural.length, null, 'Blanks, headings, metadata and total/control rows'],
    ['Decisions taken', decisionsTaken, null, 'Count of the five cleaning-decision categories below; other operational and provenance records remain on Detail — Decisions'],
    ['Total asset cost found', r.reconciliation.sourceAssetRows, money(foundCost), 'Written plus not written'],
    ['CHECK — written cost + not-written cost = total asset cost found', null, money(checkSum), pass ? 'PASS — all captured source rows reconcile' : 'FAIL — do not import; report this reconciliation failure'],
    [],
    ['Problem assets — not written', problems.length, money(problemCost), 'Fix these in Smart Import, then re-download'],
    ['Source sheet', 'Source row', 'Code', 'Description', 'Cost', 'Acc dep', 'Reason', 'How to fix', 'Where'],
    ...problems.map((e, i) => [
      e.sourceSheet,
      e.sourceRow,
      e.referenceCode,
      e.description,
      e.cost === undefined ? null : money(sumCents([e.cost])),
      e.accumulatedDepreciation === undefined ? null : money(sumCents([e.accumulatedDepreciation])),
      problemReason(e),
      guidance[i]!.howToFix,
      guidance[i]!.where,
    ]),
    [],
    ['Decision digest'],
    ['Decision category', 'Count'],
    ...digestCategories.map((c) => [c, digest.get(c)!]),
    [],
    ['Per-sheet tie-out — written + not written = found'],
    ['Source sheet', 'Assets found', 'Cost found', 'Written', 'Cost written', 'Not written', 'Cost not written', 'Reconciling items (R)', 'Check'],
  ];
  const sheets = [...new Set(entries.filter((e) => e.bucket !== 'excluded_non_asset').map((e) => e.sourceSheet))];
  for (const name of sheets) {
    const of = entries.filter((e) => e.sourceSheet === name && e.bucket !== 'excluded_non_asset');
    const written = of.filter((e) => e.bucket === 'written');
    const others = of.filter((e) => e.bucket !== 'written');
    const contra = of.filter((e) => e.reasonCode === 'contra_reconciling');
    const found = costOf(of);
    const ok = withinCents(addCents(costOf(written), costOf(others)), found, 0);
    rows.push([
      name, of.length, money(found), written.length, money(costOf(written)), others.length, money(costOf(others)),
      contra.length > 0 && costOf(contra).units !== 0n ? money(costOf(contra)) : null,
      ok ? 'PASS — written + not written = found' : 'FAIL — report this reconciliation failure',
    ]);
  }
  rows.push(['Reconciling items are excluded contra lines the source sheet totals include — until the source is corrected, that class total in the clean register differs from the source total by exactly that amount.']);
  return reviewSheet(book, importSummarySheetName, ['Import Summary', 'Count', 'Amount (R)', 'Details', '', '', '', '', ''], rows, [34, 14, 18, 42, 18, 18, 72, 72, 42]);
}

// ------------------------------------------------------------ Detail — Decisions

export function buildDecisionsSheet(book: ExcelJS.Workbook, decisionRows: readonly DecisionRow[]): ExcelJS.Worksheet {
  return reviewSheet(
    book,
    decisionsSheetName,
    ['Decision Type', 'Sheet', 'Field', 'Source Column', 'Action', 'Note'],
    decisionRows.map((d) => [d.decisionType, d.sheetName, d.field, d.sourceColumn, d.action, d.note]),
    [26, 24, 20, 16, 45, 40],
  );
}

// ------------------------------------------------------------ Detail — All Rows

export const allRowsHeadings = [
  'Record type', 'Source sheet', 'Source row', 'Category', 'Fate', 'Reason', 'Code', 'Description', 'Cost', 'Acc dep', 'Purchase date', 'Eligibility gate',
  'Issue IDs', 'Issue type', 'Issue title', 'Issue message', 'Suggested action', 'Severity', 'Visible in Focused Review', 'User decision', 'Suggested class',
  'Status', 'Confidence', 'Review problem', 'Review suggested fix', 'Current mapping', 'Raw values / notes', 'Assets', 'Total cost', 'Total acc dep',
  'Total carrying amount', 'Metric', 'Value', 'Note', 'Asset Class', 'Total Cost', 'Total Acc Depreciation at Take-on', 'Total Take-on Carrying Amount',
  'Issue Type', 'Title', 'Sheet', 'Affected Rows', 'Message', 'Suggested Action', 'Review Only', 'User Decision', 'Source Sheet', 'Source Row',
  'Asset Description', 'Suggested Class', 'Problem', 'Suggested Fix', 'Current Mapping', 'Raw Values / Notes',
] as const;

export const allRowsWidth = (heading: string): number => (/Reason|Message|Fix|Notes|Note|Problem|Description/.test(heading) ? 55 : 20);

export interface AllRowsReport {
  reconciliation: SourceReconciliation;
  reviewDetails: readonly ReviewDetail[];
  exceptionRows: readonly ExceptionRow[];
  summaryRows: readonly SummaryMetric[];
  classReconciliation: readonly ClassReconciliationLine[];
}

type Heading = (typeof allRowsHeadings)[number];
const yesNo = (b: boolean): string => (b ? 'Yes' : 'No');
const amount = (n: number | undefined): { plain: string } | null => (n === undefined ? null : money(sumCents([n])));

export function buildAllRowsSheet(book: ExcelJS.Workbook, r: AllRowsReport): ExcelJS.Worksheet {
  const details = new Map(r.reviewDetails.map((d) => [d.rowId, d]));
  const record = (cells: Partial<Record<Heading, Cell>>): Cell[] => allRowsHeadings.map((h) => cells[h] ?? null);
  const rows: Cell[][] = [];
  for (const e of r.reconciliation.entries) {
    const d = details.get(e.rowId);
    rows.push(record({
      'Record type': 'Source row', 'Source sheet': e.sourceSheet, 'Source row': e.sourceRow, Category: e.reasonCode, Fate: e.bucket, Reason: eligibilityText(e),
      Code: e.referenceCode, Description: e.description, Cost: amount(e.cost), 'Acc dep': amount(e.accumulatedDepreciation), 'Purchase date': e.purchaseDate,
      'Eligibility gate': e.eligibilityGate, 'Issue IDs': [...new Set([...e.issueGroupIds, ...e.relatedIssueGroupIds])].join(', '),
      'Issue title': d?.issueTitle, 'Suggested class': d?.suggestedClass, Status: d?.status, Confidence: d?.confidence, 'Review problem': d?.problem,
      'Review suggested fix': d?.suggestedFix, 'Current mapping': d?.currentMapping, 'Raw values / notes': d?.rawNotes,
      'Issue Type': d?.issueTitle, 'Source Sheet': e.sourceSheet, 'Source Row': e.sourceRow, 'Asset Description': e.description, 'Suggested Class': d?.suggestedClass,
      Problem: d?.problem, 'Suggested Fix': d?.suggestedFix, 'Current Mapping': d?.currentMapping, 'Raw Values / Notes': d?.rawNotes,
    }));
  }
  for (const l of r.classReconciliation) {
    rows.push(record({
      'Record type': 'Reconciliation total', Category: l.label, Fate: 'Output control', Reason: l.note, Assets: l.assets, 'Total cost': amount(l.totalCost),
      'Total acc dep': amount(l.totalAccumulatedDepreciation), 'Total carrying amount': amount(l.totalCarryingAmount), 'Asset Class': l.label, 'Total Cost': amount(l.totalCost),
      'Total Acc Depreciation at Take-on': amount(l.totalAccumulatedDepreciation), 'Total Take-on Carrying Amount': amount(l.totalCarryingAmount),
    }));
  }
  for (const m of r.summaryRows) rows.push(record({ 'Record type': 'Summary metric', Category: m.metric, Fate: 'Summary', Reason: m.note, Metric: m.metric, Value: m.value, Note: m.note }));
  for (const x of r.exceptionRows) {
    rows.push(record({
      'Record type': 'Issue disclosure', 'Source sheet': x.sheetName, Category: x.issueType, Fate: x.reviewOnly ? 'Review only' : 'Affects import', Reason: x.message,
      'Issue type': x.issueType, 'Issue title': x.title, 'Issue message': x.message, 'Suggested action': x.suggestedAction, Severity: x.severity,
      'Visible in Focused Review': yesNo(x.focusedReviewVisible), 'User decision': x.userDecision, Assets: x.affectedRows,
      'Issue Type': x.issueType, Title: x.title, Sheet: x.sheetName, 'Affected Rows': x.affectedRows, Message: x.message, 'Suggested Action': x.suggestedAction,
      'Review Only': yesNo(x.reviewOnly), 'User Decision': x.userDecision,
    }));
  }
  return reviewSheet(book, allRowsSheetName, allRowsHeadings, rows, allRowsHeadings.map(allRowsWidth));
}
