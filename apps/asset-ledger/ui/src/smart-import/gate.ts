// The export gate of the Smart Import: the fixed sequence of checks that
// either lets an analysed row onto its class sheet or holds it back with a
// sentence the user can act on, the summary categories every source row falls
// into, the must-fix and check bands of the review issues, and whether the
// clean template may be downloaded.

import { looksLikeTotal } from '../import/vocabulary';
import { isBuiltInClass } from '../model/assetClasses';
import { isIsoDate } from '../model/calendar';
import type { ImportSafety, ScanRow } from './scan';
import type { SheetReview } from './headers';
import type { IssueGroup, SuggestedFix } from './issues/model';
import { excludedSheetWarning } from './scan';
import type { ExactDecimal } from '@ledvik/ui-shared/decimal';
import { isPositiveCents, shownCents, sumCents } from './money';

// ------------------------------------------------------------ inputs

/**
 * The fields of an issue group that the gate, the bands and the review sheets
 * read: a part of the issue groups the review builds, so those flow in as they are.
 */
export type GateIssueGroup = Pick<IssueGroup, 'id' | 'issueType' | 'severity' | 'issueLevel' | 'title' | 'sheetName' | 'acknowledged'> & {
  description?: IssueGroup['description'];
  affectedRowIds: readonly string[];
  suggestedFixes?: readonly (Pick<SuggestedFix, 'label' | 'depreciationTreatment'> & { action: string })[];
  currentMapping?: { label?: string };
};

export type GatePairStatus = 'confirmed_disposal' | 'not_disposal' | 'unresolved' | 'unreviewed';

export interface GateContext {
  issueGroups: readonly GateIssueGroup[];
  anomalyRowIds: ReadonlySet<string>;
  disposalOverrides: readonly { pairId: string; status: GatePairStatus }[];
  acknowledgements: readonly { issueId: string; decision: string }[];
  requireReviewedForExport: boolean;
  allowedCustomClasses: readonly string[];
  confirmedTakeOnDate?: string;
  ignorePostTakeOnConflict?: boolean;
}

export type GateCode =
  | 'non_asset_row'
  | 'row_status'
  | 'disposal_pair_unresolved'
  | 'negative_disposal_row'
  | 'disposal_evidence'
  | 'anomaly_listed'
  | 'asset_class_required'
  | 'total_control_row'
  | 'invalid_description'
  | 'post_take_on_purchase'
  | 'blocking_issue'
  | 'review_required'
  | 'eligible';

export interface RowEligibility {
  eligible: boolean;
  gateCode: GateCode;
  reason: string;
  issueGroupIds: string[];
}

/** A scanned row as the gate reads it; a contra line carries the reason it was excluded. */
export type GateRow = ScanRow & { excludedReason?: string; partialDisposal?: boolean };

// ------------------------------------------------------------ row facts

export const classOf = (r: GateRow): string => (r.suggestedClass || r.detectedClass || '').trim();
export const descriptionOf = (r: GateRow): string => (r.values.description ?? r.assetDescription ?? '').trim();
const isAssetRow = (r: GateRow): boolean => r.rowType === 'asset';
const highEvidence = (r: GateRow): boolean => r.disposalEvidence?.band === 'high';
/** A partial disposal: flagged on the row, or by the register's own status column. */
export const isPartialDisposal = (r: GateRow): boolean => r.partialDisposal === true || r.disposalEvidence?.signals.includes('status_flag_partial_disposal') === true;

export function pairStatusOf(r: GateRow, overrides: GateContext['disposalOverrides']): GatePairStatus | undefined {
  if (!r.possibleDisposalPairId) return undefined;
  return overrides.find((o) => o.pairId === r.possibleDisposalPairId)?.status ?? 'unreviewed';
}

export type DisposalTiming = 'take_on_date_unknown' | 'no_disposal_date' | 'disposal_date_unread' | 'post_take_on' | 'on_or_before';

// Dates meet only once both read as real days: a slash date the rows have not
// yet read (its day/month order undecided) is neither earlier nor later than
// the take-on date, however its text sorts.

/** The take-on date a row is measured against: its own when it reads as a day, else the confirmed one. */
export function takeOnDateOf(r: GateRow, confirmedTakeOnDate?: string): string | undefined {
  if (isIsoDate(r.values.takeOnDate)) return r.values.takeOnDate;
  return isIsoDate(confirmedTakeOnDate) ? confirmedTakeOnDate : undefined;
}

/** A purchase date that reads and falls after the row's take-on date. */
export function purchasedAfterTakeOn(r: GateRow, confirmedTakeOnDate?: string): boolean {
  const takeOn = takeOnDateOf(r, confirmedTakeOnDate);
  const bought = r.values.purchaseDate;
  return isAssetRow(r) && takeOn !== undefined && isIsoDate(bought) && bought > takeOn;
}

export function disposalTiming(r: GateRow, confirmedTakeOnDate?: string): DisposalTiming {
  const takeOn = takeOnDateOf(r, confirmedTakeOnDate);
  if (!takeOn) return 'take_on_date_unknown';
  const disposed = r.values.disposalDate;
  if (!disposed) return 'no_disposal_date';
  if (!isIsoDate(disposed)) return 'disposal_date_unread';
  return disposed > takeOn ? 'post_take_on' : 'on_or_before';
}

export const disposedAfterTakeOn = (r: GateRow, takeOn?: string): boolean =>
  isAssetRow(r) && (highEvidence(r) || !!r.values.disposalDate) && disposalTiming(r, takeOn) === 'post_take_on';

/** A disposal date with no take-on date to set it against, or one that does not read as a day. */
export const disposalTimingUndetermined = (r: GateRow, takeOn?: string): boolean => {
  if (!isAssetRow(r) || !r.values.disposalDate) return false;
  const timing = disposalTiming(r, takeOn);
  return timing === 'take_on_date_unknown' || timing === 'disposal_date_unread';
};

/** The total and control lines of the import vocabulary. */
export const isTotalControlLine = (r: GateRow): boolean => looksLikeTotal(descriptionOf(r));

const placeholderDescription = /no useful asset name|no asset name|no description|missing description|unknown asset|placeholder/i;

// ------------------------------------------------------------ the gate

export const rowStatusUnclassified = 'Choose and confirm an asset class before this row can be imported.';
export const excludedDuringReview = 'Excluded during review.';
export const nonAssetReason = (rowType: string): string => `Non-asset row (${rowType.replace(/_/g, ' ')}).`;
export const totalControlReason = 'Total / control row — not an asset.';

const blockingTypes = new Set(['depreciation_completion', 'unclassified_rows', 'disposal_evidence', 'duplicate_asset', 'transfer_movement', 'zero_value_rows', 'unreadable_purchase_dates']);
const reviewExemptTypes = new Set(['description_quality', 'financial_reconciliation', 'financial_integrity', 'residual_percent', 'duplicate_asset']);

const isAcknowledged = (issue: GateIssueGroup, ctx: GateContext): boolean =>
  issue.acknowledged === true || ctx.acknowledgements.some((a) => a.issueId === issue.id);

// The issues of each row, worked out once per issue list (a list is not changed
// once built): the gate asks for every row.
const rowIndexes = new WeakMap<readonly GateIssueGroup[], Map<string, GateIssueGroup[]>>();

export function issuesOfRow(rowId: string, issues: readonly GateIssueGroup[]): GateIssueGroup[] {
  let index = rowIndexes.get(issues);
  if (!index) {
    index = new Map();
    for (const i of issues) {
      for (const id of new Set(i.affectedRowIds)) {
        const list = index.get(id);
        if (list) list.push(i);
        else index.set(id, [i]);
      }
    }
    rowIndexes.set(issues, index);
  }
  return [...(index.get(rowId) ?? [])];
}

function blocksRow(issue: GateIssueGroup, ctx: GateContext): boolean {
  if (issue.issueType === 'depreciation_terms') return issue.issueLevel === 'blocking';
  if (!blockingTypes.has(issue.issueType)) return false;
  return !(issue.issueType === 'duplicate_asset' && isAcknowledged(issue, ctx));
}

const result = (gateCode: GateCode, reason: string, issueGroupIds: string[] = []): RowEligibility => ({
  eligible: gateCode === 'eligible',
  gateCode,
  reason,
  issueGroupIds,
});

/** The gate of one row: the first failing check decides. */
export function rowEligibility(r: GateRow, ctx: GateContext): RowEligibility {
  if (!isAssetRow(r)) return result('non_asset_row', nonAssetReason(r.rowType));
  if (r.status !== 'ready' && r.status !== 'needs_review') {
    if (r.status === 'unclassified') return result('row_status', rowStatusUnclassified);
    const scanReason = r.excludedBy === 'scan' ? r.reviewReason.trim() : '';
    return result('row_status', scanReason || excludedDuringReview);
  }
  const pair = pairStatusOf(r, ctx.disposalOverrides);
  if (pair !== undefined && pair !== 'not_disposal') {
    return result(
      'disposal_pair_unresolved',
      pair === 'confirmed_disposal' ? 'Confirmed disposal — not part of the active take-on register.' : 'Review this possible disposal pair before import.',
    );
  }
  if (r.disposalPairRole === 'negative') return result('negative_disposal_row', 'Negative disposal row — not an active asset at take-on.');
  if (highEvidence(r) && !disposedAfterTakeOn(r, ctx.confirmedTakeOnDate)) {
    return result('disposal_evidence', 'Disposal evidence must be resolved before this row can reach the active take-on template.');
  }
  if (ctx.anomalyRowIds.has(r.id)) return result('anomaly_listed', 'Moved to Smart Import Anomalies for separate review.');
  const cls = classOf(r);
  if (cls === '' || !(isBuiltInClass(cls) || ctx.allowedCustomClasses.includes(cls))) return result('asset_class_required', rowStatusUnclassified);
  if (isTotalControlLine(r)) return result('total_control_row', totalControlReason);
  const rowIssues = issuesOfRow(r.id, ctx.issueGroups);
  const description = descriptionOf(r);
  if ((description === '' || placeholderDescription.test(description)) && !rowIssues.some((i) => i.issueType === 'description_quality')) {
    return result('invalid_description', 'A usable asset description is required for import.');
  }
  if (!ctx.ignorePostTakeOnConflict && purchasedAfterTakeOn(r, ctx.confirmedTakeOnDate)) {
    return result('post_take_on_purchase', 'Purchased after the take-on date — capture this asset as an addition after the take-on import.');
  }
  const blocking = rowIssues.filter((i) => blocksRow(i, ctx));
  if (blocking.length > 0) {
    const reason = blocking.every((i) => i.issueType === 'duplicate_asset')
      ? 'Acknowledge this duplicate group before these rows can be imported as separate assets.'
      : blocking.map((i) => `Resolve “${i.title}” before this row can be imported.`).join(' ');
    return result('blocking_issue', reason, blocking.map((i) => i.id));
  }
  if (ctx.requireReviewedForExport && !r.reviewedForExport) {
    const exempt =
      rowIssues.some((i) => reviewExemptTypes.has(i.issueType)) &&
      rowIssues.every((i) => reviewExemptTypes.has(i.issueType) || i.issueLevel === 'informational');
    if (!exempt) return result('review_required', 'Review this row before it can be written to the clean template.');
  }
  return result('eligible', 'Will be written to its confirmed asset-class sheet.');
}

export const isEligible = (r: GateRow, ctx: GateContext): boolean => rowEligibility(r, ctx).eligible;
export const eligibleCount = (rows: readonly GateRow[], ctx: GateContext): number => rows.filter((r) => isEligible(r, ctx)).length;

// ------------------------------------------------------------ source-row categories

export type SourceRowCategory = 'active_take_on' | 'fully_disposed' | 'heading_blank_total_control' | 'genuine_unresolved' | 'disposal_timing_undetermined';

const nearNil = (x: number | undefined): boolean => x === undefined || Math.abs(x) <= 1;
const saysFullyGone = /fully (?:sold|disposed|scrapped)/i;
const mentionsDisposal = /(?:^|[^a-z])(?:sold|scrap|scrapped|disposed|disposal)(?![a-z])/i;
const structuralTypes = new Set(['class_heading', 'blank', 'subheading', 'total', 'repeated_header', 'note', 'summary', 'metadata', 'zero_value_non_asset', 'unknown']);

function fullyDisposedByEvidence(r: GateRow): boolean {
  const ev = r.disposalEvidence;
  if (ev?.signals.includes('status_flag_full_disposal')) return true;
  if (saysFullyGone.test(r.reviewReason)) return true;
  const nil = nearNil(r.values.cost) && nearNil(r.values.carryingAmount);
  if (highEvidence(r) && nil) return true;
  if ((r.rowType === 'zero_value_non_asset' || r.status === 'excluded') && nil) {
    const texts = [descriptionOf(r), r.reviewReason, ...(ev?.reasons ?? [])].join(' ');
    if (mentionsDisposal.test(texts)) return true;
  }
  return false;
}

export function sourceRowCategory(r: GateRow, ctx: GateContext): SourceRowCategory {
  if (fullyDisposedByEvidence(r)) return 'fully_disposed';
  if (structuralTypes.has(r.rowType) || !isAssetRow(r) || isTotalControlLine(r)) return 'heading_blank_total_control';
  const pair = pairStatusOf(r, ctx.disposalOverrides);
  if (pair === 'confirmed_disposal' || (r.disposalPairRole === 'negative' && pair !== 'not_disposal')) return 'fully_disposed';
  if (ctx.anomalyRowIds.has(r.id)) return 'genuine_unresolved';
  if (disposalTimingUndetermined(r, ctx.confirmedTakeOnDate)) return 'disposal_timing_undetermined';
  if ((highEvidence(r) || r.values.disposalDate) && disposalTiming(r, ctx.confirmedTakeOnDate) === 'on_or_before') return 'fully_disposed';
  const ready = r.status === 'ready' && classOf(r) !== '';
  const heldPair = pair === 'unresolved' || pair === 'unreviewed';
  if (
    isEligible(r, { ...ctx, requireReviewedForExport: false }) ||
    (ready && !highEvidence(r) && r.disposalPairRole !== 'negative' && !heldPair) ||
    (ready && !r.needsReview) ||
    (ready && isPartialDisposal(r))
  ) {
    return 'active_take_on';
  }
  return 'genuine_unresolved';
}

export interface CategoryCounts {
  totalSourceRowsScanned: number;
  detailedAssetRows: number;
  activeTakeOnAssets: number;
  fullyDisposedOrScrapped: number;
  partialDisposalsRetained: number;
  blankRowsIgnored: number;
  headingRowsIgnored: number;
  totalControlReconciliationIgnored: number;
  zeroValueRowsIgnored: number;
  otherNonAssetRowsIgnored: number;
  genuineUnresolvedActiveAssets: number;
  disposalTimingUndetermined: number;
  rowsReadyForNormalImport: number;
  rowsBlockedByNormalImport: number;
}

export interface NormalImportCounts {
  rowsReadyForNormalImport?: number;
  rowsBlockedByNormalImport?: number;
}

export function categoryCounts(rows: readonly GateRow[], ctx: GateContext, reviews: readonly SheetReview[] = [], normal: NormalImportCounts = {}): CategoryCounts {
  const c: CategoryCounts = {
    totalSourceRowsScanned: reviews.length > 0 ? reviews.reduce((n, s) => n + s.rowCount, 0) : rows.length,
    detailedAssetRows: 0,
    activeTakeOnAssets: 0,
    fullyDisposedOrScrapped: 0,
    partialDisposalsRetained: 0,
    blankRowsIgnored: 0,
    headingRowsIgnored: 0,
    totalControlReconciliationIgnored: 0,
    zeroValueRowsIgnored: 0,
    otherNonAssetRowsIgnored: 0,
    genuineUnresolvedActiveAssets: 0,
    disposalTimingUndetermined: 0,
    rowsReadyForNormalImport: 0,
    rowsBlockedByNormalImport: normal.rowsBlockedByNormalImport ?? 0,
  };
  for (const r of rows) {
    const category = sourceRowCategory(r, ctx);
    if (isAssetRow(r) || category === 'fully_disposed') c.detailedAssetRows++;
    switch (category) {
      case 'active_take_on':
        c.activeTakeOnAssets++;
        if (isPartialDisposal(r)) c.partialDisposalsRetained++;
        break;
      case 'fully_disposed':
        c.fullyDisposedOrScrapped++;
        break;
      case 'disposal_timing_undetermined':
        c.disposalTimingUndetermined++;
        break;
      case 'genuine_unresolved':
        c.genuineUnresolvedActiveAssets++;
        break;
      default:
        if (r.rowType === 'blank') c.blankRowsIgnored++;
        else if (r.rowType === 'class_heading' || r.rowType === 'subheading' || r.rowType === 'repeated_header') c.headingRowsIgnored++;
        else if (r.rowType === 'total' || isTotalControlLine(r)) c.totalControlReconciliationIgnored++;
        else if (r.rowType === 'zero_value_non_asset') c.zeroValueRowsIgnored++;
        else c.otherNonAssetRowsIgnored++;
    }
  }
  c.rowsReadyForNormalImport = normal.rowsReadyForNormalImport ?? c.activeTakeOnAssets;
  return c;
}

// ------------------------------------------------------------ status line

const grouped = (n: number): string => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');

export interface StatusInputs {
  rowsBlockedByNormalImport: number;
  focusedReviewItems: number;
  hiddenOptionalReviewItems: number;
}

export function statusLine(summary: StatusInputs, safety?: Pick<ImportSafety, 'blockAutoImport' | 'requireGuidedImport' | 'message'>): string {
  if (safety && (safety.blockAutoImport || safety.requireGuidedImport) && safety.message) return safety.message;
  const n = summary.rowsBlockedByNormalImport;
  if (n > 0) return `${grouped(n)} active ${n === 1 ? 'asset stays' : 'assets stay'} off the class sheets until the reason on each row is dealt with.`;
  if (summary.focusedReviewItems > 0) return 'Review the focused items above before relying on the clean template.';
  if (summary.hiddenOptionalReviewItems > 0) return 'Only optional/comprehensive review items remain hidden. They do not block the clean template.';
  return 'Focused Review is clear. You can download the clean template, but Comprehensive Review remains available for optional checks.';
}

// ------------------------------------------------------------ sheet buckets

export interface SheetBuckets {
  detected: string[];
  included: string[];
  excludedBeforeScan: string[];
  excludedByLedvik: string[];
  excludedAfterScan: string[];
  excluded: string[];
  awaitingDecision: string[];
}

type BucketReview = Pick<SheetReview, 'sheetName' | 'action' | 'defaultAction' | 'reason' | 'warnings'>;

export function sheetBucketsOf(reviews: readonly BucketReview[]): SheetBuckets {
  const b: SheetBuckets = { detected: [], included: [], excludedBeforeScan: [], excludedByLedvik: [], excludedAfterScan: [], excluded: [], awaitingDecision: [] };
  for (const s of reviews) {
    b.detected.push(s.sheetName);
    if (s.action === 'include') b.included.push(s.sheetName);
    else if (s.action === 'review') b.awaitingDecision.push(s.sheetName);
    else {
      b.excluded.push(s.sheetName);
      if (s.reason.includes(excludedSheetWarning) || s.warnings.some((w) => w.includes(excludedSheetWarning))) b.excludedBeforeScan.push(s.sheetName);
      else if (s.defaultAction === 'include') b.excludedAfterScan.push(s.sheetName);
      else b.excludedByLedvik.push(s.sheetName);
    }
  }
  return b;
}

export function sheetBucketLine(b: SheetBuckets): string {
  const parts = [`${b.detected.length} detected`, `${b.included.length} included`, `${b.excluded.length} excluded`];
  if (b.awaitingDecision.length > 0) parts.push(`${b.awaitingDecision.length} awaiting a decision`);
  return parts.join(' · ');
}

const headingTypes = new Set(['repeated_header', 'class_heading', 'subheading']);

export function includedSheetsWithoutRows(reviews: readonly BucketReview[], rows: readonly GateRow[]): string[] {
  return reviews
    .filter((s) => s.action === 'include')
    .filter((s) => !rows.some((r) => r.sourceSheet === s.sheetName && !headingTypes.has(r.rowType) && r.status !== 'excluded'))
    .map((s) => s.sheetName);
}

// ------------------------------------------------------------ review bands

export type ReviewBand = 'must_fix' | 'check';

/** What the bands read of a row's reconciliation entry. */
export interface BandEntry {
  rowId: string;
  sourceSheet: string;
  bucket: string;
  reasonCode: string;
  reason: string;
  issueGroupIds: readonly string[];
  cost?: number;
}

const advisoryOnlyTypes = new Set(['description_quality', 'financial_reconciliation', 'financial_integrity', 'residual_percent']);
const keepOutTypes = new Set(['disposal_evidence', 'transfer_movement', 'possible_disposals']);
const typeBlocksRows = (i: GateIssueGroup): boolean => blockingTypes.has(i.issueType) || (i.issueType === 'depreciation_terms' && i.issueLevel === 'blocking');
const isWritten = (rowId: string, entries: ReadonlyMap<string, BandEntry>): boolean => entries.get(rowId)?.bucket === 'written';

export function issueBand(issue: GateIssueGroup, entries: ReadonlyMap<string, BandEntry>): ReviewBand {
  if (issue.issueType === 'duplicate_asset' || advisoryOnlyTypes.has(issue.issueType) || issue.issueLevel === 'informational') return 'check';
  if (issue.issueType === 'depreciation_terms' && issue.issueLevel === 'blocking' && !issue.acknowledged) return 'must_fix';
  if (issue.acknowledged && (keepOutTypes.has(issue.issueType) || !typeBlocksRows(issue))) return 'check';
  return issue.affectedRowIds.some((id) => !isWritten(id, entries)) ? 'must_fix' : 'check';
}

export type MustFixGroupKind = 'class_decision' | 'structural' | 'reason' | 'row';

export interface MustFixGroup {
  kind: MustFixGroupKind;
  name: string;
  rowIds: string[];
}

export interface ReviewBands {
  mustFix: GateIssueGroup[];
  check: GateIssueGroup[];
  mustFixRows: MustFixGroup[];
}

export const blankSheetsGroupName = 'Blank / metadata-only sheets';
const structuralRowTypes = new Set(['blank', 'repeated_header', 'metadata', 'class_heading', 'subheading', 'zero_value_non_asset']);
const blankOrMetadata = new Set(['blank', 'metadata']);

export interface BandInputs {
  issues: readonly GateIssueGroup[];
  entries: readonly BandEntry[];
  rows: readonly GateRow[];
  /** Rows covered by a source-class decision group. */
  sourceClassRowIds: ReadonlySet<string>;
}

export function reviewBands({ issues, entries, rows, sourceClassRowIds }: BandInputs): ReviewBands {
  const byRow = new Map(entries.map((e) => [e.rowId, e]));
  const mustFix: GateIssueGroup[] = [];
  const check: GateIssueGroup[] = [];
  for (const i of issues) {
    if (issueBand(i, byRow) === 'check') check.push(i);
    else mustFix.push({ ...i, affectedRowIds: i.affectedRowIds.filter((id) => !isWritten(id, byRow)) });
  }
  const issueById = new Map(issues.map((i) => [i.id, i]));
  const rowById = new Map(rows.map((r) => [r.id, r]));
  const keptOut = new Set(issues.filter((i) => i.acknowledged && keepOutTypes.has(i.issueType)).flatMap((i) => i.affectedRowIds));
  const onlyDuplicates = (e: BandEntry): boolean =>
    e.issueGroupIds.length > 0 && e.issueGroupIds.every((id) => issueById.get(id)?.issueType === 'duplicate_asset');
  const open = entries.filter((e) => e.bucket !== 'written' && !onlyDuplicates(e));

  const groups: MustFixGroup[] = [];
  const keyed = new Map<string, MustFixGroup>();
  const add = (key: string, kind: MustFixGroupKind, name: string, rowId: string) => {
    let g = keyed.get(key);
    if (!g) {
      g = { kind, name, rowIds: [] };
      keyed.set(key, g);
      groups.push(g);
    }
    g.rowIds.push(rowId);
  };
  const reasonKey = (e: BandEntry) => JSON.stringify([e.sourceSheet, e.reasonCode, e.reason]);
  const reasonCounts = new Map<string, number>();
  for (const e of open) reasonCounts.set(reasonKey(e), (reasonCounts.get(reasonKey(e)) ?? 0) + 1);
  for (const e of open) {
    const type = rowById.get(e.rowId)?.rowType ?? '';
    if (sourceClassRowIds.has(e.rowId) || keptOut.has(e.rowId)) add('class', 'class_decision', 'Covered by a class decision', e.rowId);
    else if (structuralRowTypes.has(type)) add(`sheet:${e.sourceSheet}`, 'structural', e.sourceSheet, e.rowId);
    else if ((reasonCounts.get(reasonKey(e)) ?? 0) > 1) add(`reason:${reasonKey(e)}`, 'reason', e.reason, e.rowId);
    else add(`row:${e.rowId}`, 'row', e.rowId, e.rowId);
  }
  const blankOnly = (sheet: string) => rows.filter((r) => r.sourceSheet === sheet).every((r) => blankOrMetadata.has(r.rowType));
  const blankGroups = groups.filter((g) => g.kind === 'structural' && blankOnly(g.name));
  if (blankGroups.length >= 2) {
    const merged: MustFixGroup = { kind: 'structural', name: blankSheetsGroupName, rowIds: blankGroups.flatMap((g) => g.rowIds) };
    const first = groups.indexOf(blankGroups[0]!);
    const rest = groups.filter((g) => !blankGroups.includes(g));
    rest.splice(first, 0, merged);
    return { mustFix, check, mustFixRows: rest };
  }
  return { mustFix, check, mustFixRows: groups };
}

// ------------------------------------------------------------ download and checklist

export interface SourceClassGroup {
  rowIds: readonly string[];
  decided: boolean;
}

/** The blocking decisions still open: must-fix issues, undecided source classes and sheets awaiting a class decision. */
export function unresolvedBlockingDecisions(mustFix: readonly GateIssueGroup[], sourceClassGroups: readonly SourceClassGroup[], sheetsAwaitingClassDecision: number): number {
  const sourceRows = new Set(sourceClassGroups.flatMap((g) => g.rowIds));
  const issues = mustFix.filter(
    (i) => i.issueType !== 'sheet_class_decision' && !(i.issueType === 'unclassified_rows' && i.affectedRowIds.length > 0 && i.affectedRowIds.every((id) => sourceRows.has(id))),
  );
  return issues.length + sourceClassGroups.filter((g) => !g.decided).length + sheetsAwaitingClassDecision;
}

export interface DownloadInputs {
  importSafety?: Pick<ImportSafety, 'blockAutoImport'>;
  hasWorkbook: boolean;
  hasScan: boolean;
  takeOnDateConfirmed: boolean;
  takeOnDate?: string;
  unresolvedBlockingDecisions: number;
  rows: readonly GateRow[];
  preparingDownload: boolean;
}

/** Asset rows the user kept: the rows the clean template could take. */
export const stagedRows = (rows: readonly GateRow[]): GateRow[] => rows.filter((r) => isAssetRow(r) && r.status !== 'excluded');

export function canDownload(d: DownloadInputs): boolean {
  if (d.preparingDownload || d.importSafety?.blockAutoImport) return false;
  if (!d.hasWorkbook || !d.hasScan) return false;
  if (!d.takeOnDateConfirmed || !isIsoDate(d.takeOnDate)) return false;
  if (d.unresolvedBlockingDecisions !== 0) return false;
  if (d.rows.length > 0 && stagedRows(d.rows).length === 0) return false;
  return d.rows.some((r) => r.status === 'ready' && classOf(r) !== '' && r.disposalPairRole !== 'negative');
}

export interface ChecklistStep {
  title: string;
  detail: string;
  button: string;
  optional: boolean;
  done: boolean;
}

export interface ChecklistInputs {
  rowsScanned: number;
  rowsStaged: number;
  unresolvedBlockingDecisions: number;
  /** Asset rows covered by unanswered blockers and undecided source-class groups. */
  atRiskAssets: number;
  atRiskCost: ExactDecimal;
  /** Check-band issues shown in the current review mode, less unclassified-row and sheet-class-decision issues. */
  suggestions: number;
}

const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

export function readinessChecklist(c: ChecklistInputs): [ChecklistStep, ChecklistStep, ChecklistStep] {
  const noneStaged = c.rowsScanned > 0 && c.rowsStaged === 0;
  const n = c.unresolvedBlockingDecisions;
  let blockers: ChecklistStep;
  if (noneStaged) {
    blockers = { title: 'Decide the blockers — no assets staged', detail: 'No assets were staged. Check sheet mapping warnings, exclusions, and sheets still awaiting an include/exclude decision.', button: 'Go to blockers', optional: false, done: false };
  } else if (n === 0) {
    blockers = { title: 'Decide the blockers — none outstanding', detail: 'No blockers outstanding.', button: 'Go to blockers', optional: false, done: true };
  } else {
    let detail = "These assets will not be included if you don't decide.";
    if (c.atRiskAssets > 0) detail += ` ${plural(c.atRiskAssets, 'asset')} at risk.`;
    if (isPositiveCents(c.atRiskCost)) detail += ` ${shownCents(c.atRiskCost)} at risk.`;
    blockers = { title: `Decide the blockers — ${plural(n, 'item')}`, detail, button: 'Go to blockers', optional: false, done: false };
  }
  const s = c.suggestions;
  return [
    { title: 'Read the scan summary below', detail: 'Optional — confidence, sheet counts, and what Ledvik detected.', button: 'Go to scan summary', optional: true, done: true },
    blockers,
    s > 0
      ? { title: `Review suggestions — ${plural(s, 'item')}`, detail: 'Each can be ignored or fixed.', button: 'Go to suggestions', optional: false, done: false }
      : { title: 'Review suggestions — none outstanding', detail: 'No suggestions outstanding.', button: 'Go to suggestions', optional: false, done: true },
  ];
}

/** The asset rows at risk and their cost: the unwritten rows of unanswered blockers and undecided source-class groups. */
export function atRisk(rows: readonly GateRow[], mustFix: readonly GateIssueGroup[], sourceClassGroups: readonly SourceClassGroup[]): { assets: number; cost: ExactDecimal } {
  const ids = new Set([...mustFix.flatMap((i) => i.affectedRowIds), ...sourceClassGroups.filter((g) => !g.decided).flatMap((g) => g.rowIds)]);
  const covered = rows.filter((r) => isAssetRow(r) && ids.has(r.id));
  return { assets: covered.length, cost: sumCents(covered.map((r) => r.values.cost)) };
}

/** The check-band issues the step counts, by whether the current review mode shows them. */
export const suggestionCount = (check: readonly GateIssueGroup[], shown: (i: GateIssueGroup) => boolean): number =>
  check.filter((i) => shown(i) && i.issueType !== 'unclassified_rows' && i.issueType !== 'sheet_class_decision').length;

// ------------------------------------------------------------ import summary

export interface SmartImportSummary {
  totalRowsScanned: number;
  assetRowsDetected: number;
  rowsReadyForTemplate: number;
  rowsNeedingReview: number;
  rowsExcluded: number;
  disposalRows: number;
  unresolvedDisposalRows: number;
  confirmedDisposalRows: number;
  anomalyRows: number;
  duplicateOrSplitWarnings: number;
  financialIntegrityWarnings: number;
  depreciationWarnings: number;
  fullyDepreciatedBlankLifeRows: number;
  focusedReviewItems: number;
  comprehensiveReviewItems: number;
  hiddenOptionalReviewItems: number;
  highSeverityItems: number;
  mediumSeverityItems: number;
  lowSeverityItems: number;
  infoItems: number;
  rowsReadyForNormalImport: number;
  rowsBlockedByNormalImport: number;
  categories: CategoryCounts;
}

export interface SummaryInputs {
  rows: readonly GateRow[];
  context: GateContext;
  sheetReviews?: readonly SheetReview[];
  normalImport?: NormalImportCounts & { rowsAccepted?: number };
  /** The review counts of the issue list: focused, all, and the others. */
  reviewCounts: { focused: number; comprehensive: number; hidden: number };
}

const countTypes = (issues: readonly GateIssueGroup[], types: readonly string[]): number => issues.filter((i) => types.includes(i.issueType)).length;
const depreciationTypes = ['depreciation_terms', 'depreciation_interpretation', 'suspicious_useful_life', 'land_has_depreciation_terms'];

export function buildImportSummary({ rows, context: ctx, sheetReviews = [], normalImport = {}, reviewCounts }: SummaryInputs): SmartImportSummary {
  const categories = categoryCounts(rows, ctx, sheetReviews, normalImport);
  const issues = ctx.issueGroups;
  let confirmed = 0;
  let unresolved = 0;
  let evidence = 0;
  for (const r of rows) {
    const pair = pairStatusOf(r, ctx.disposalOverrides);
    if (pair === 'confirmed_disposal') confirmed++;
    else if (pair !== undefined && pair !== 'not_disposal') unresolved++;
    else if (pair === undefined && highEvidence(r)) evidence++;
  }
  const excluded = rows.filter((r) => r.status === 'excluded').length;
  const depreciationIssues = issues.filter((i) => depreciationTypes.includes(i.issueType));
  return {
    totalRowsScanned: categories.totalSourceRowsScanned,
    assetRowsDetected: categories.detailedAssetRows || rows.filter(isAssetRow).length,
    rowsReadyForTemplate: normalImport.rowsAccepted ?? eligibleCount(rows, ctx),
    rowsNeedingReview: categories.genuineUnresolvedActiveAssets || rows.filter((r) => r.status !== 'excluded' && r.needsReview).length,
    rowsExcluded: excluded,
    disposalRows: confirmed + unresolved + evidence,
    unresolvedDisposalRows: unresolved,
    confirmedDisposalRows: confirmed,
    anomalyRows: ctx.anomalyRowIds.size,
    duplicateOrSplitWarnings: countTypes(issues, ['duplicate_asset', 'split_asset_candidate']),
    financialIntegrityWarnings: countTypes(issues, ['financial_reconciliation', 'financial_integrity', 'accdep_sign_convention']),
    depreciationWarnings: depreciationIssues.length,
    fullyDepreciatedBlankLifeRows: new Set(depreciationIssues.flatMap((i) => i.affectedRowIds)).size,
    focusedReviewItems: reviewCounts.focused,
    comprehensiveReviewItems: reviewCounts.comprehensive,
    hiddenOptionalReviewItems: reviewCounts.hidden,
    highSeverityItems: issues.filter((i) => i.severity === 'high').length,
    mediumSeverityItems: issues.filter((i) => i.severity === 'medium').length,
    lowSeverityItems: issues.filter((i) => i.severity === 'low').length,
    infoItems: issues.filter((i) => i.severity === 'info').length,
    rowsReadyForNormalImport: categories.rowsReadyForNormalImport,
    rowsBlockedByNormalImport: categories.rowsBlockedByNormalImport,
    categories,
  };
}
