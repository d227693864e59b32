// Accounting for every analysed row of a Smart Import: each row lands in one
// bucket with a reason code, the counts and costs per bucket and per class are
// totalled, the balance is proved, and the figures behind the review sheets of
// the clean template (metrics, exception rows, review details, decisions) are
// put together.

import {
  disposedAfterTakeOn,
  disposalTimingUndetermined,
  isTotalControlLine,
  issuesOfRow,
  nonAssetReason,
  totalControlReason,
  excludedDuringReview,
  sourceRowCategory,
  type GateContext,
  type GateIssueGroup,
  type GateRow,
  type RowEligibility,
  type SmartImportSummary,
  type SheetBuckets,
} from './gate';
import { contraReason, formatRand } from './disposals';
import { centsNumber, sumCents } from './money';
import { classDisplayOrder } from '../model/assetClasses';
import { sheetDecisionText, type SheetClassDecision } from './sheetClasses';
import { displayDate } from '@ledvik/ui-shared/display';

export type ReconciliationBucket = 'written' | 'blocked' | 'undetermined' | 'excluded_named' | 'excluded_non_asset';

export interface ValidationError {
  field: string;
  message: string;
}

export interface ReconciliationEntry {
  rowId: string;
  sourceSheet: string;
  sourceRow: number;
  referenceCode?: string;
  description: string;
  cost?: number;
  accumulatedDepreciation?: number;
  purchaseDate?: string;
  reviewReason?: string;
  eligibilityGate?: string;
  eligibilityReason?: string;
  issueGroupIds: string[];
  relatedIssueGroupIds: string[];
  bucket: ReconciliationBucket;
  reasonCode: string;
  reason: string;
  validationErrors?: ValidationError[];
}

export interface SourceReconciliation {
  sourceRowsStaged: number;
  sourceAssetRows: number;
  sourceAssetCost: number;
  writtenRows: number;
  writtenCost: number;
  balanced: boolean;
  unaccountedRowIds: string[];
  entries: ReconciliationEntry[];
}

export interface ReconcileInputs {
  rows: readonly GateRow[];
  /** Row ids written to a class sheet, with the class sheet they went to. */
  written: ReadonlyMap<string, string>;
  blocked: ReadonlyMap<string, readonly ValidationError[]>;
  gate: ReadonlyMap<string, RowEligibility>;
  context: GateContext;
  postTakeOnRowIds: ReadonlySet<string>;
  takeOnDate?: string;
  rowsOnClassSheets: number;
}

export const undeterminedReason =
  'Disposal timing undetermined — no take-on date is confirmed yet, so Ledvik cannot tell whether this asset was still held at the take-on date. Confirm the take-on date and it will resolve either way. Nothing is excluded or blocked by this.';

const named = (reasonCode: string, reason: string) => ({ bucket: 'excluded_named' as const, reasonCode, reason });

function bucketOf(r: GateRow, i: ReconcileInputs): Pick<ReconciliationEntry, 'bucket' | 'reasonCode' | 'reason' | 'validationErrors' | 'eligibilityGate'> {
  const takeOn = i.takeOnDate ?? i.context.confirmedTakeOnDate;
  const sheet = i.written.get(r.id);
  if (sheet !== undefined) return { bucket: 'written', reasonCode: 'written_to_class_sheet', reason: `Written to the ${sheet} sheet.` };
  const errors = i.blocked.get(r.id);
  if (errors) {
    return { bucket: 'blocked', reasonCode: 'import_validation_blocked', reason: errors.map((e) => e.message).join(' '), eligibilityGate: 'normal_import_validation', validationErrors: [...errors] };
  }
  if (disposalTimingUndetermined(r, takeOn)) return { bucket: 'undetermined', reasonCode: 'disposal_timing_undetermined', reason: undeterminedReason };
  if (i.postTakeOnRowIds.has(r.id)) {
    return named('post_take_on_purchase', `Purchased ${displayDate(r.values.purchaseDate ?? '')}, after the take-on date${takeOn ? ` ${displayDate(takeOn)}` : ''}. The import is a snapshot at the take-on date; capture this asset as an addition in the register.`);
  }
  const ctx = { ...i.context, confirmedTakeOnDate: takeOn };
  if (sourceRowCategory(r, ctx) === 'fully_disposed' && !disposedAfterTakeOn(r, takeOn)) {
    return named('disposal', 'Fully disposed / scrapped before the take-on date — see the Smart Import Disposals sheet.');
  }
  if (r.rowType !== 'asset') return { bucket: 'excluded_non_asset', reasonCode: 'non_asset_row', reason: nonAssetReason(r.rowType) };
  if (isTotalControlLine(r)) return { bucket: 'excluded_non_asset', reasonCode: 'total_control_row', reason: totalControlReason };
  if (i.context.anomalyRowIds.has(r.id)) return named('anomaly_listed', 'Listed on the Smart Import Anomalies sheet — accountant review required.');
  if (r.status === 'excluded' && r.excludedReason === contraReason) return named('contra_reconciling', contraReason);
  const highNotAfter = r.disposalEvidence?.band === 'high' && !disposedAfterTakeOn(r, takeOn);
  if (r.possibleDisposalPairId || r.disposalPairRole === 'negative' || highNotAfter) {
    return named(
      'disposal',
      r.values.disposalDate
        ? 'Disposed on or before the take-on date — recorded on the Smart Import Disposals sheet.'
        : 'Disposal evidence with no date — confirm whether the asset was held at the take-on date. Recorded on the Smart Import Disposal Rows sheet.',
    );
  }
  if (r.status === 'excluded') {
    const scanReason = r.excludedBy === 'scan' ? r.reviewReason.trim() : '';
    return scanReason ? named('scan_excluded', scanReason) : named('user_excluded', excludedDuringReview);
  }
  return named('needs_review', 'In the Needs Review table — not exported until resolved.');
}

const trimmedOrUndefined = (t: string | undefined): string | undefined => (t && t.trim() !== '' ? t.trim() : undefined);

export function reconcileSourceRows(i: ReconcileInputs): SourceReconciliation {
  const entries: ReconciliationEntry[] = i.rows.map((r) => {
    const b = bucketOf(r, i);
    const gate = i.gate.get(r.id);
    const entry: ReconciliationEntry = {
      rowId: r.id,
      sourceSheet: r.sourceSheet,
      sourceRow: r.sourceRow,
      description: (trimmedOrUndefined(r.values.description) ?? trimmedOrUndefined(r.assetDescription) ?? r.assetId ?? '').trim(),
      issueGroupIds: gate?.issueGroupIds ?? [],
      relatedIssueGroupIds: issuesOfRow(r.id, i.context.issueGroups).map((g) => g.id),
      eligibilityGate: b.eligibilityGate ?? gate?.gateCode,
      eligibilityReason: gate?.reason,
      reviewReason: trimmedOrUndefined(r.reviewReason) ?? trimmedOrUndefined(r.mappingWarnings.join(' ')),
      bucket: b.bucket,
      reasonCode: b.reasonCode,
      reason: b.reason,
    };
    if (r.values.referenceCode) entry.referenceCode = r.values.referenceCode;
    if (b.bucket !== 'excluded_non_asset' && typeof r.values.cost === 'number') entry.cost = r.values.cost;
    if (typeof r.values.accDepreciationAtTakeOn === 'number') entry.accumulatedDepreciation = r.values.accDepreciationAtTakeOn;
    if (r.values.purchaseDate) entry.purchaseDate = r.values.purchaseDate;
    if (b.validationErrors) entry.validationErrors = b.validationErrors;
    return entry;
  });
  const seen = new Set<string>();
  let repeated = false;
  for (const e of entries) {
    if (seen.has(e.rowId)) repeated = true;
    seen.add(e.rowId);
  }
  const unaccountedRowIds = i.rows.map((r) => r.id).filter((id) => !seen.has(id));
  const assets = entries.filter((e) => e.bucket !== 'excluded_non_asset');
  const written = entries.filter((e) => e.bucket === 'written');
  return {
    sourceRowsStaged: i.rows.length,
    sourceAssetRows: assets.length,
    sourceAssetCost: centsNumber(sumCents(assets.map((e) => e.cost))),
    writtenRows: written.length,
    writtenCost: centsNumber(sumCents(written.map((e) => e.cost))),
    balanced: !repeated && unaccountedRowIds.length === 0 && written.length === i.rowsOnClassSheets,
    unaccountedRowIds,
    entries,
  };
}

// ------------------------------------------------------------ class reconciliation

export interface ClassReconciliationLine {
  label: string;
  assets: number;
  totalCost: number;
  totalAccumulatedDepreciation?: number;
  totalCarryingAmount?: number;
  note?: string;
}

/** A row on a class sheet with its three take-on amounts. */
export interface WrittenRow {
  rowId: string;
  className: string;
  cost?: number;
  accumulatedDepreciation?: number;
  carryingAmount?: number;
}

export const incompleteBalancesNote =
  'Excluded from the money totals so Cost − Acc Dep = Carrying remains a valid check; missing balances are not treated as nil.';
export const reconciliationFailureLine = 'RECONCILIATION FAILURE — source rows are not accounted for. Do not import this template.';

const reasonLines: readonly [string, (takeOn?: string) => string][] = [
  ['import_validation_blocked', () => 'Blocked by normal LDG import validation'],
  ['disposal_timing_undetermined', () => 'Undetermined — disposal timing awaits the confirmed take-on date'],
  ['post_take_on_purchase', (d) => `Excluded — purchased after the take-on date${d ? ` (${d})` : ''}`],
  ['disposal', () => 'Disposals — see the Smart Import disposal review sheets'],
  ['non_asset_row', () => 'Excluded structural non-asset rows'],
  ['total_control_row', () => 'Excluded total/control rows'],
  ['anomaly_listed', () => 'Anomalies — see Smart Import Anomalies'],
  ['user_excluded', () => 'Excluded during review'],
  ['scan_excluded', () => 'Held back by the scan — reason shown per row'],
  ['contra_reconciling', () => 'Reconciling items — contra lines the source totals include'],
  ['needs_review', () => 'Unresolved review rows'],
];

const complete = (w: WrittenRow): boolean => [w.cost, w.accumulatedDepreciation, w.carryingAmount].every((x) => typeof x === 'number' && Number.isFinite(x));

function moneyLine(label: string, rows: readonly WrittenRow[], assets: number): ClassReconciliationLine {
  const full = rows.filter(complete);
  return {
    label,
    assets,
    totalCost: centsNumber(sumCents(full.map((w) => w.cost))),
    totalAccumulatedDepreciation: centsNumber(sumCents(full.map((w) => w.accumulatedDepreciation))),
    totalCarryingAmount: centsNumber(sumCents(full.map((w) => w.carryingAmount))),
  };
}

export function buildClassReconciliation(written: readonly WrittenRow[], customClasses: readonly string[], rec: SourceReconciliation, takeOnDate?: string): ClassReconciliationLine[] {
  const lines: ClassReconciliationLine[] = [];
  const order = [...classDisplayOrder, ...customClasses.filter((c) => !classDisplayOrder.includes(c))];
  for (const c of order) {
    const rows = written.filter((w) => w.className === c);
    if (rows.length > 0) lines.push(moneyLine(c, rows, rows.length));
  }
  lines.push(moneyLine('TOTAL (all classes)', written, written.length));
  const incomplete = written.filter((w) => !complete(w));
  if (incomplete.length > 0) {
    lines.push({ label: 'Rows with incomplete take-on balances', assets: incomplete.length, totalCost: centsNumber(sumCents(incomplete.map((w) => w.cost))), note: incompleteBalancesNote });
  }
  lines.push({ label: 'Source asset rows (captured before writing)', assets: rec.sourceAssetRows, totalCost: rec.sourceAssetCost });
  lines.push({ label: 'Written to class sheets', assets: rec.writtenRows, totalCost: rec.writtenCost });
  for (const [code, label] of reasonLines) {
    const of = rec.entries.filter((e) => e.reasonCode === code);
    if (of.length > 0) lines.push({ label: label(takeOnDate), assets: of.length, totalCost: centsNumber(sumCents(of.map((e) => e.cost))) });
  }
  lines.push({ label: rec.balanced ? 'Unaccounted source rows' : reconciliationFailureLine, assets: rec.unaccountedRowIds.length, totalCost: 0 });
  return lines;
}

// ------------------------------------------------------------ summary metrics

export interface SummaryMetric {
  metric: string;
  value: string | number;
  note?: string;
}

export interface MetricInputs {
  summary: SmartImportSummary;
  sourceWorkbook?: string;
  sheets?: SheetBuckets;
  includedSheets: readonly string[];
  informationalNote: string;
  postTakeOnPurchases: number;
  reconciliation: SourceReconciliation;
}

const names = (list: readonly string[]): string => list.join(', ');

export function buildSummaryMetrics(m: MetricInputs): SummaryMetric[] {
  const s = m.summary;
  const c = s.categories;
  const out: SummaryMetric[] = [{ metric: 'Source workbook', value: m.sourceWorkbook || 'Unknown' }];
  if (!m.sheets) out.push({ metric: 'Sheets included in this import', value: m.includedSheets.length, note: names(m.includedSheets) });
  else {
    const b = m.sheets;
    out.push(
      { metric: 'Sheets detected in workbook', value: b.detected.length, note: names(b.detected) },
      { metric: 'Sheets included in this import', value: b.included.length, note: names(b.included) },
      { metric: 'Sheets excluded', value: b.excluded.length, note: names(b.excluded) },
    );
    const sub: [string[], string, string][] = [
      [b.excludedBeforeScan, '— excluded before scan', 'present in the source workbook, left out of this import and never scanned.'],
      [b.excludedAfterScan, '— excluded after scan', 'scanned, then set to Exclude in the sheet review table.'],
      [b.excludedByLedvik, '— excluded by Ledvik', 'held back by Ledvik as notes, summary, movement or reconciliation sheets.'],
      [b.awaitingDecision, '— awaiting an include/exclude decision', 'scanned but not yet included or excluded, so they contributed no rows.'],
    ];
    for (const [list, metric, tail] of sub) if (list.length > 0) out.push({ metric, value: list.length, note: `${names(list)} — ${tail}` });
  }
  out.push(
    { metric: 'Total source rows scanned', value: c.totalSourceRowsScanned },
    { metric: 'Detailed asset rows found', value: c.detailedAssetRows },
    { metric: 'Active take-on assets', value: c.activeTakeOnAssets },
    { metric: 'Fully sold/scrapped assets excluded', value: c.fullyDisposedOrScrapped },
    { metric: 'Partial disposals retained', value: c.partialDisposalsRetained, note: 'Remaining current balances kept as active take-on assets' },
    { metric: 'Blank rows ignored', value: c.blankRowsIgnored },
    { metric: 'Heading rows ignored', value: c.headingRowsIgnored },
    { metric: 'Total/control/reconciliation rows ignored', value: c.totalControlReconciliationIgnored },
    { metric: 'Zero-value non-asset rows ignored', value: c.zeroValueRowsIgnored },
    { metric: 'Other metadata/note rows ignored', value: c.otherNonAssetRowsIgnored },
    { metric: 'Genuine unresolved active assets', value: c.genuineUnresolvedActiveAssets },
    { metric: 'Rows ready for normal import', value: c.rowsReadyForNormalImport },
    { metric: 'Rows blocked by normal-import validation', value: c.rowsBlockedByNormalImport },
    { metric: 'Ready for clean template', value: s.rowsReadyForTemplate },
    { metric: 'Needs review', value: s.rowsNeedingReview },
    { metric: 'Excluded', value: s.rowsExcluded },
    { metric: 'Disposal rows routed to Smart Import Disposals', value: s.disposalRows, note: `Confirmed: ${s.confirmedDisposalRows}, Unresolved: ${s.unresolvedDisposalRows}` },
    { metric: 'Rows routed to Smart Import Anomalies', value: s.anomalyRows, note: 'Transfers, reclassifications, unresolved movements, and accountant-moved rows. Not imported as active assets; nothing deleted.' },
    { metric: 'Duplicate/split warnings', value: s.duplicateOrSplitWarnings },
    { metric: 'Financial integrity warnings', value: s.financialIntegrityWarnings },
    { metric: 'Depreciation warnings', value: s.depreciationWarnings },
    { metric: 'Fully depreciated blank useful-life rows', value: s.fullyDepreciatedBlankLifeRows, note: 'Treated as acceptable/informational, not a warning' },
    { metric: 'Focused Review items', value: s.focusedReviewItems },
    { metric: 'Comprehensive Review items', value: s.comprehensiveReviewItems },
    { metric: 'Hidden optional review items', value: s.hiddenOptionalReviewItems, note: 'Visible only in Comprehensive Review' },
    { metric: 'High severity issues', value: s.highSeverityItems },
    { metric: 'Medium severity issues', value: s.mediumSeverityItems },
    { metric: 'Low severity issues', value: s.lowSeverityItems },
    { metric: 'Info-only issues', value: s.infoItems },
    { metric: 'Note', value: m.informationalNote },
  );
  if (m.postTakeOnPurchases > 0) {
    out.push({ metric: 'Post-take-on purchases excluded (not in the snapshot)', value: m.postTakeOnPurchases, note: 'Named on Import Summary and Detail — All Rows — capture as additions in the register after import.' });
  }
  if (!m.reconciliation.balanced) {
    out.push({ metric: 'RECONCILIATION FAILURE — unaccounted source rows', value: m.reconciliation.unaccountedRowIds.length, note: 'The output does not account for every source row. Do not import this template; report this to support.' });
  }
  return out;
}

// ------------------------------------------------------------ exception rows

export interface ExceptionRow {
  severity: string;
  issueType: string;
  title: string;
  sheetName: string;
  affectedRows: number;
  focusedReviewVisible: boolean;
  message: string;
  suggestedAction: string;
  reviewOnly: boolean;
  userDecision: string;
}

export interface ExceptionInputs {
  issues: readonly GateIssueGroup[];
  /** The catalogue's suggested action and review-only flag of an issue type. */
  catalogue: (issueType: string) => { suggestedAction: string; reviewOnly: boolean };
  isFocused: (issue: GateIssueGroup) => boolean;
  reconciliation: SourceReconciliation;
  takeOnDate?: string;
}

export function buildExceptionRows(x: ExceptionInputs): ExceptionRow[] {
  const out: ExceptionRow[] = x.issues.map((i) => {
    const c = x.catalogue(i.issueType);
    return {
      severity: i.severity,
      issueType: i.issueType,
      title: i.title,
      sheetName: i.sheetName ?? '',
      affectedRows: i.affectedRowIds.length,
      focusedReviewVisible: x.isFocused(i),
      message: i.description ?? '',
      suggestedAction: c.suggestedAction,
      reviewOnly: c.reviewOnly,
      userDecision: i.acknowledged ? 'Accepted / reviewed' : '',
    };
  });
  const plain = (o: Omit<ExceptionRow, 'reviewOnly' | 'userDecision' | 'focusedReviewVisible'>): ExceptionRow => ({ ...o, focusedReviewVisible: false, reviewOnly: false, userDecision: '' });
  for (const e of x.reconciliation.entries.filter((e) => e.bucket === 'blocked')) {
    out.push(plain({
      severity: 'high',
      issueType: 'normal_import_validation',
      title: 'Blocked by normal LDG import validation',
      sheetName: e.sourceSheet,
      affectedRows: 1,
      message: `Row ${e.sourceRow} "${e.description}": ${(e.validationErrors ?? []).map((v) => v.message).join(' ')}`,
      suggestedAction: 'Fix the source values or mapping so the normal importer accepts this active asset.',
    }));
  }
  const post = x.reconciliation.entries.filter((e) => e.reasonCode === 'post_take_on_purchase');
  if (post.length > 0) {
    const sheets = new Set(post.map((e) => e.sourceSheet));
    const items = post.map((e) => `${e.description} (purchased ${displayDate(e.purchaseDate ?? '')}, ${formatRand(e.cost ?? Number.NaN)})`).join('; ');
    out.push(plain({
      severity: 'medium',
      issueType: 'post_take_on_purchase',
      title: 'Excluded: purchased after the take-on date',
      sheetName: sheets.size === 1 ? [...sheets][0]! : 'Multiple sheets',
      affectedRows: post.length,
      message: `The import is a snapshot as at ${displayDate(x.takeOnDate ?? '')}; these assets did not exist at that date and were not imported: ${items}.`,
      suggestedAction: 'Capture each of these as a normal addition in the register after the take-on import — movements after the take-on date are recorded in Ledvik, never imported.',
    }));
  }
  if (!x.reconciliation.balanced) {
    out.push(plain({
      severity: 'high',
      issueType: 'reconciliation_failure',
      title: 'RECONCILIATION FAILURE — source rows unaccounted for',
      sheetName: '',
      affectedRows: x.reconciliation.unaccountedRowIds.length,
      message: 'The generated template does not account for every source row. This is a defect in the generator, not in your file. Do not import this template.',
      suggestedAction: 'Re-run the export; if the failure repeats, report it.',
    }));
  }
  return out;
}

// ------------------------------------------------------------ decision log

export interface DecisionRow {
  decisionType: string;
  action: string;
  sheetName?: string;
  field?: string;
  sourceColumn?: string;
  note?: string;
}

export interface DecisionLogInputs {
  depreciationTreatments?: readonly { sheetName: string; columnNumber?: number; treatment: 'convert_rate_to_life' | 'use_selected_column' | 'leave_blank' }[];
  residualOverrides?: readonly { sheetName: string; columnNumber?: number; treatment: 'convert_percent_to_rands' | 'keep_as_rands' }[];
  columnOverrides?: readonly { sheetName?: string; field: string; columnNumber: number | null }[];
  sheetClassDecisions?: readonly SheetClassDecision[];
  sourceClassDecisions?: readonly { sheetName: string; label: string; action: 'exclude' | 'create_custom' | 'map_to_existing'; className?: string }[];
  rowClassDecisions?: readonly { rowId: string; sheetName: string; sourceRow: number; className: string; bulk: boolean }[];
  confirmedPairs?: readonly { sheetName: string; assetCode?: string; matchReasons: readonly string[] }[];
  unresolvedPairs?: readonly { sheetName: string; assetCode?: string; netCost: number }[];
  acknowledgements?: readonly { sheetName?: string; decision: string; title: string; rows: number }[];
  anomalyMoves?: readonly { reasonLabel: string }[];
  /** Completion marks worded by the completion evidence: the action and note already chosen. */
  completionMarks?: readonly { sheetName: string; header: string; sourceRow: number; action: string; note: string }[];
  clamps?: readonly { sheetName: string; sourceRow: number; sentence: string }[];
  reviewedLeaseTerms?: readonly { sheetName: string; years: number; label: string }[];
  takeOnDate?: string;
  conversions?: readonly { sheetName: string; header: string; sourceValue: string; life: number }[];
  financialDerivationNotes?: readonly { note: string; clampedNegativeCarrying?: boolean }[];
}

const column = (n: number | undefined | null): string | undefined => (typeof n === 'number' && n >= 0 ? `Column ${n}` : undefined);
const bracketed = (text: string, code: string | undefined): string => (code ? `${text} (${code})` : text);
const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;
const depreciationActions = { convert_rate_to_life: 'Dep rate converted to useful life (100 ÷ rate)', use_selected_column: 'Selected column used for useful life', leave_blank: 'Useful life left blank' } as const;

export const clampRulingNote = 'Ruling 2026-07-31: accumulated-depreciation overshoot was within shared tolerance and adopted at cost.';
export const financialDerivationLimit = 50;

export function buildDecisionLog(d: DecisionLogInputs): DecisionRow[] {
  const out: DecisionRow[] = [];
  const push = (row: DecisionRow) => {
    const clean: DecisionRow = { decisionType: row.decisionType, action: row.action };
    for (const k of ['sheetName', 'field', 'sourceColumn', 'note'] as const) if (row[k] !== undefined) clean[k] = row[k];
    out.push(clean);
  };
  for (const t of d.depreciationTreatments ?? []) push({ decisionType: 'Depreciation treatment', sheetName: t.sheetName, field: 'Useful Life (years)', sourceColumn: column(t.columnNumber), action: depreciationActions[t.treatment] });
  for (const r of d.residualOverrides ?? []) {
    push({ decisionType: 'Residual percent treatment', sheetName: r.sheetName, field: 'Residual Value', sourceColumn: column(r.columnNumber), action: r.treatment === 'convert_percent_to_rands' ? 'Residual treated as a percent of cost' : 'Residual kept as rands' });
  }
  for (const c of d.columnOverrides ?? []) {
    const col = column(c.columnNumber);
    push({ decisionType: 'Column mapping override', sheetName: c.sheetName, field: c.field, sourceColumn: col, action: col ? `${col} used as ${c.field}` : `Mapping cleared for ${c.field}` });
  }
  for (const s of d.sheetClassDecisions ?? []) {
    if (s.action === 'pending') continue;
    push({ decisionType: 'Sheet class decision', sheetName: s.sheetName, action: sheetDecisionText(s), note: s.suggestedName ? `Suggested from sheet tab: ${s.suggestedName}` : undefined });
  }
  for (const s of d.sourceClassDecisions ?? []) {
    const action = s.action === 'exclude' ? `Excluded source class (${s.label})` : s.action === 'create_custom' ? `Created custom asset class (${s.className ?? s.label})` : `Mapped source class to existing Ledvik class (${s.className ?? ''})`;
    push({ decisionType: 'Source class decision', sheetName: s.sheetName, field: s.label, action });
  }
  for (const r of d.rowClassDecisions ?? []) {
    push({ decisionType: 'Row class confirmation', sheetName: r.sheetName, field: 'Asset class', sourceColumn: `Source row ${r.sourceRow}`, action: `Confirmed as ${r.className}`, note: `${r.bulk ? 'Bulk' : 'Single-row'} confirmation (${r.rowId})` });
  }
  for (const p of d.confirmedPairs ?? []) push({ decisionType: 'Disposal confirmed', sheetName: p.sheetName, action: bracketed('Confirmed as disposal', p.assetCode), note: p.matchReasons.join('; ') });
  for (const p of d.unresolvedPairs ?? []) {
    push({ decisionType: 'Disposal left unresolved', sheetName: p.sheetName, action: bracketed('Unresolved - accountant review required', p.assetCode), note: `Net cost ${formatRand(p.netCost)}; not imported as active assets; exported to Smart Import Disposals.` });
  }
  for (const a of d.acknowledgements ?? []) push({ decisionType: 'Review decision', sheetName: a.sheetName, action: a.decision, note: `${a.title} (${plural(a.rows, 'row')})` });
  const moves = new Map<string, number>();
  for (const m of d.anomalyMoves ?? []) moves.set(m.reasonLabel, (moves.get(m.reasonLabel) ?? 0) + 1);
  for (const [label, n] of moves) {
    push({ decisionType: 'Moved to Smart Import Anomalies', action: `${plural(n, 'row')} moved to the Anomaly List (${label})`, note: 'Rows were kept out of the clean class sheets, not deleted. See the Smart Import Anomalies sheet.' });
  }
  for (const c of d.completionMarks ?? []) {
    push({ decisionType: 'depreciation_complete_at_take_on', sheetName: c.sheetName, field: 'depreciationCompleteAtTakeOn', sourceColumn: `${c.header} (source row ${c.sourceRow})`, action: c.action, note: c.note });
  }
  for (const c of d.clamps ?? []) push({ decisionType: 'accumulated_depreciation_clamp', sheetName: c.sheetName, field: 'accDepreciationAtTakeOn', sourceColumn: `Source row ${c.sourceRow}`, action: c.sentence, note: clampRulingNote });
  for (const l of d.reviewedLeaseTerms ?? []) {
    push({ decisionType: 'reviewed_lease_term', sheetName: l.sheetName, field: 'leaseTermYears', action: `Reviewed lease term of ${l.years} years applied to ${l.label}.`, note: 'Explicit accountant review; lease term was not inferred from useful life.' });
  }
  if (d.takeOnDate) {
    push({ decisionType: 'take_on_date', field: 'takeOnDate', action: `Applied confirmed take-on date ${d.takeOnDate} to every exported active asset.`, note: 'Cost, accumulated depreciation and carrying values apply at this date.' }); // stored form
  }
  const seen = new Set<string>();
  for (const c of d.conversions ?? []) {
    const key = JSON.stringify([c.sheetName, c.header, c.sourceValue, c.life]);
    if (seen.has(key)) continue;
    seen.add(key);
    push({ decisionType: 'depreciation_conversion_provenance', sheetName: c.sheetName, field: 'usefulLife', sourceColumn: c.header, action: `${c.sourceValue} interpreted as annual percentage rate and converted once to ${c.life} years`, note: 'Converted value carries provenance and is not offered for a second conversion.' });
  }
  for (const n of (d.financialDerivationNotes ?? []).filter((n) => !n.clampedNegativeCarrying).slice(0, financialDerivationLimit)) {
    push({ decisionType: 'financial_derivation', field: 'takeOnBalances', action: n.note, note: 'Minor rounding / derived take-on field within documented tolerance.' });
  }
  return out;
}

// ------------------------------------------------------------ review details

export interface ReviewDetail {
  rowId: string;
  issueTitle: string;
  suggestedClass: string;
  status: string;
  confidence: string;
  problem: string;
  suggestedFix: string;
  currentMapping: string;
  rawNotes: string;
}

export interface ReviewDetailInputs {
  rows: readonly GateRow[];
  gate: ReadonlyMap<string, RowEligibility>;
  context: GateContext;
  postTakeOnRowIds: ReadonlySet<string>;
  blockedRowIds: ReadonlySet<string>;
}

/** The first eight filled source cells, each as "header: value". */
export const rawNotesOf = (r: GateRow): string =>
  Object.entries(r.rawRow)
    .filter(([, v]) => String(v ?? '').trim() !== '')
    .slice(0, 8)
    .map(([h, v]) => `${h}: ${v}`)
    .join('; ');

function problemOf(r: GateRow): string {
  if (r.possibleDisposalPairId) return `Row is part of a possible disposal pair (${r.disposalPairRole ?? 'pair'}).`;
  if (r.status === 'unclassified') return 'Row is not classified.';
  if (r.status === 'excluded') return 'Row was excluded from class sheets.';
  if (r.reviewReason.trim() !== '') return r.reviewReason.trim();
  if (r.mappingWarnings.length > 0) return r.mappingWarnings.join(' ');
  return 'Row needs review before export.';
}

export function buildReviewDetails(d: ReviewDetailInputs): ReviewDetail[] {
  const ctx = d.context;
  const setAside = (r: GateRow): boolean =>
    !!r.possibleDisposalPairId || (r.disposalEvidence?.band === 'high' && !r.possibleDisposalPairId) || ctx.anomalyRowIds.has(r.id);
  const chosen: GateRow[] = [];
  const seen = new Set<string>();
  const take = (r: GateRow) => {
    if (seen.has(r.id)) return;
    seen.add(r.id);
    chosen.push(r);
  };
  for (const r of d.rows) {
    if (r.rowType !== 'asset' || r.status === 'excluded') continue;
    const inPair = !!r.possibleDisposalPairId;
    if (!(inPair || d.gate.get(r.id)?.eligible === false)) continue;
    if (setAside(r) || d.postTakeOnRowIds.has(r.id)) continue;
    take(r);
  }
  for (const r of d.rows) if (d.blockedRowIds.has(r.id) && !setAside(r)) take(r);
  return chosen.map((r) => {
    const first = issuesOfRow(r.id, ctx.issueGroups)[0];
    const fix =
      first?.suggestedFixes?.[0]?.label ??
      (r.status === 'unclassified'
        ? 'Choose a Ledvik asset class or leave this row out.'
        : r.possibleDisposalPairId
          ? 'Confirm whether this is a disposal duplicate before importing.'
          : 'Review the row and fix the source workbook or Smart Import mapping.');
    return {
      rowId: r.id,
      issueTitle: first?.title ?? 'Needs review',
      suggestedClass: r.suggestedClass || r.detectedClass || '',
      status: r.status,
      confidence: r.confidence,
      problem: problemOf(r),
      suggestedFix: fix,
      currentMapping: first?.currentMapping?.label ?? '',
      rawNotes: rawNotesOf(r),
    };
  });
}
