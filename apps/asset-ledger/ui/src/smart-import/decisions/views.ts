// Everything the review screen shows that follows from the state: the issue
// groups, the clean-template plan with review required, the must-fix and
// check bands, readiness, the import summary and the decision counts. One
// pure function, run again after every decision.

import type { ExactDecimal } from '@ledvik/ui-shared/decimal';
import {
  atRisk,
  buildImportSummary,
  canDownload,
  readinessChecklist,
  reviewBands,
  stagedRows,
  suggestionCount,
  unresolvedBlockingDecisions,
  type ChecklistStep,
  type GateContext,
  type ReviewBands,
  type SmartImportSummary,
  type SourceClassGroup,
} from '../gate';
import { buildIssueGroups } from '../issues/buildIssueGroups';
import { autoIgnorableIssues, focusedIssues, hiddenOptionalCount, type ReviewMode } from '../issues/focus';
import type { IssueGroup } from '../issues/model';
import { needsSheetClassDecision } from '../sheetClasses';
import { planCleanTemplate, type BuildOptions, type CleanTemplatePlan } from '../template/workbook';
import type { RememberedDecisions, RememberedMapping } from '../memory/entry';
import type { ReviewState } from './state';

/** A source-class label of a sheet whose unclassified rows wait for a decision. */
export interface PendingSourceClass extends SourceClassGroup {
  sheetName: string;
  label: string;
}

export interface ReviewViews {
  issues: IssueGroup[];
  /** The issues the current review mode shows. */
  shownIssues: IssueGroup[];
  plan: CleanTemplatePlan;
  bands: ReviewBands;
  /** Issues none of whose rows is a must-fix row, and that block nothing. */
  autoIgnorable: IssueGroup[];
  sourceClassGroups: PendingSourceClass[];
  sheetsAwaitingClassDecision: string[];
  unresolvedBlockingDecisions: number;
  atRisk: { assets: number; cost: ExactDecimal };
  checklist: [ChecklistStep, ChecklistStep, ChecklistStep];
  downloadAllowed: boolean;
  summary: SmartImportSummary;
  /** "<N> of <M> decisions resolved". */
  decisions: { resolved: number; total: number };
  /** The issue focus kept to rows still covered by an unacknowledged issue; none when nothing is left. */
  issueFocus?: string[];
}

export interface ViewOptions {
  reviewMode?: ReviewMode;
  hasWorkbook?: boolean;
  preparingDownload?: boolean;
}

/** The options the issue producers and the build share. */
function gateContext(state: ReviewState, issues: readonly IssueGroup[]): GateContext {
  return {
    issueGroups: issues,
    anomalyRowIds: new Set(),
    disposalOverrides: state.disposalOverrides,
    acknowledgements: state.acknowledgements,
    requireReviewedForExport: true,
    allowedCustomClasses: [],
    ...(state.confirmedTakeOnDate ? { confirmedTakeOnDate: state.confirmedTakeOnDate } : {}),
  };
}

export function reviewIssues(state: ReviewState): IssueGroup[] {
  return buildIssueGroups({
    rows: state.rows,
    sheetMappings: state.sheetMappings,
    sheetReviews: state.sheetReviews,
    columnOverrides: state.columnOverrides,
    completionDecisions: state.completionDecisions,
    anomalyDecisions: state.anomalyDecisions,
    disposalOverrides: state.disposalOverrides,
    depreciationTreatments: state.depreciationTreatments,
    residualOverrides: state.residualOverrides,
    sheetClassDecisions: state.sheetClassDecisions,
    acknowledgedIssueIds: state.acknowledgements.map((a) => a.issueId),
    ...(state.confirmedTakeOnDate ? { takeOnDate: state.confirmedTakeOnDate } : {}),
  });
}

/** The clean-template build options of the state (review required): the plan after every change, the workbook on download. */
export function reviewBuildOptions(state: ReviewState, issues: readonly IssueGroup[], reviewCounts?: { focused: number; comprehensive: number; hidden: number }): BuildOptions {
  return {
    context: gateContext(state, issues),
    sourceWorkbook: state.sourceWorkbook,
    ...(state.scanDate ? { scanDate: state.scanDate } : {}),
    includedSheets: state.sheetReviews.filter((r) => r.action !== 'exclude').map((r) => r.sheetName),
    ...(reviewCounts ? { reviewCounts } : {}),
    disposalPairs: state.disposalPairs,
    anomalyDecisions: state.anomalyDecisions,
    sourceClassDecisions: state.sourceClassDecisions,
    sheetClassDecisions: state.sheetClassDecisions,
    rowClassDecisions: state.rowClassDecisions,
    financialBasisDecisions: state.financialBasisDecisions,
    ...(state.confirmedTakeOnDate ? { confirmedTakeOnDate: state.confirmedTakeOnDate } : {}),
    sheetMappings: state.sheetMappings,
    columnOverrides: state.columnOverrides,
    depreciationCompletionDecisions: state.completionDecisions,
    residualPercentOverrides: state.residualOverrides,
    depreciationTreatments: state.depreciationTreatments,
  };
}

/** The clean-template plan of the state, with review required. */
export const reviewPlan = (state: ReviewState, issues: readonly IssueGroup[], reviewCounts?: { focused: number; comprehensive: number; hidden: number }): CleanTemplatePlan =>
  planCleanTemplate(state.rows, reviewBuildOptions(state, issues, reviewCounts));

/** The decisions the memory keeps of this review. */
export function rememberedDecisionsOf(state: ReviewState): RememberedDecisions {
  const mapped = new Set<string>(['assetId', 'description', 'location', 'supplier', 'purchaseDate', 'cost', 'residualValue', 'usefulLife', 'accumulatedDepreciation', 'carryingAmount']);
  return {
    excludedSheets: state.sheetReviews.filter((r) => r.action === 'exclude').map((r) => r.sheetName),
    ...(state.confirmedTakeOnDate ? { confirmedTakeOnDate: state.confirmedTakeOnDate } : {}),
    sheetClassDecisions: state.sheetClassDecisions.map((d) => ({ ...d })),
    sourceClassDecisions: state.sourceClassDecisions.map((d) => ({ ...d })),
    depreciationTreatmentOverrides: state.depreciationTreatments.map((t) => ({ sheetName: t.sheetName, treatment: t.treatment, ...(t.columnIndex !== null ? { columnIndex: t.columnIndex } : {}) })),
    depreciationCompletionDecisions: state.completionDecisions.map((d) => ({ ...d })),
    financialBasisDecisions: state.financialBasisDecisions.map((d) => ({ issueId: d.issueId, rowIds: [...d.rowIds], basis: d.basis })),
    sheetMappingOverrides: state.columnOverrides
      .map((o) => ({ ...o, field: o.field === 'usefulLifeYears' ? 'usefulLife' : o.field }))
      .filter((o): o is RememberedMapping => mapped.has(o.field)),
  };
}

/** The issue the review panel opens for "Review individual rows" of a source label: the first unclassified-row issue sharing a row, narrowed to the label. */
export function sourceLabelIssue(issues: readonly IssueGroup[], group: PendingSourceClass): IssueGroup | undefined {
  const ids = new Set(group.rowIds);
  const first = issues.find((i) => i.issueType === 'unclassified_rows' && i.affectedRowIds.some((id) => ids.has(id)));
  if (!first) return undefined;
  return { ...first, sheetName: group.sheetName, affectedRowIds: [...group.rowIds], affectedRowCount: group.rowIds.length, title: `${group.label} — assign a Ledvik class` };
}

/** The unclassified rows that carry a source-class label, by sheet and label (sorted by label, then sheet). */
export function pendingSourceClasses(state: ReviewState): PendingSourceClass[] {
  const groups = new Map<string, PendingSourceClass>();
  for (const r of state.rows) {
    const label = (r.sourceClassLabel ?? '').trim();
    if (r.rowType !== 'asset' || r.status !== 'unclassified' || !label) continue;
    const key = JSON.stringify([r.sourceSheet, label]);
    let g = groups.get(key);
    if (!g) {
      const decided = state.sourceClassDecisions.some((d) => d.sourceSheet === r.sourceSheet && d.sourceClassLabel === label);
      g = { sheetName: r.sourceSheet, label, rowIds: [], decided };
      groups.set(key, g);
    }
    (g.rowIds as string[]).push(r.id);
  }
  return [...groups.values()].sort((a, b) => (a.label < b.label ? -1 : a.label > b.label ? 1 : a.sheetName < b.sheetName ? -1 : a.sheetName > b.sheetName ? 1 : 0));
}

const blockingOrDuplicate = (i: IssueGroup): boolean => (i.issueLevel === 'blocking' || i.issueType === 'duplicate_asset') && i.issueType !== 'unclassified_rows';

export function deriveViews(state: ReviewState, options: ViewOptions = {}): ReviewViews {
  const mode = options.reviewMode ?? 'focused';
  const issues = reviewIssues(state);
  const shownIssues = focusedIssues(issues, mode);
  const hidden = mode === 'focused' ? hiddenOptionalCount(issues) : 0;
  const reviewCounts = { focused: focusedIssues(issues, 'focused').length, comprehensive: issues.length, hidden };
  const plan = reviewPlan(state, issues, reviewCounts);
  const sourceClassGroups = pendingSourceClasses(state);
  const sourceClassRowIds = new Set(sourceClassGroups.flatMap((g) => g.rowIds));
  const bands = reviewBands({ issues, entries: plan.reconciliation.entries, rows: plan.prepared.rows, sourceClassRowIds });
  const mustFixRowIds = new Set([...bands.mustFix.flatMap((i) => i.affectedRowIds), ...bands.mustFixRows.flatMap((g) => g.rowIds)]);
  const autoIgnorable = autoIgnorableIssues(bands.check as IssueGroup[], mustFixRowIds);
  const sheetsAwaitingClassDecision = state.sheetReviews
    .filter((review) => {
      const d = state.sheetClassDecisions.find((x) => x.sheetName === review.sheetName);
      return (d === undefined || d.action === 'pending') && review.action !== 'exclude' && needsSheetClassDecision(review, state.rows);
    })
    .map((r) => r.sheetName);
  const unresolved = unresolvedBlockingDecisions(bands.mustFix, sourceClassGroups, sheetsAwaitingClassDecision.length);
  const risk = atRisk(plan.prepared.rows, bands.mustFix, sourceClassGroups);
  const shownIds = new Set(shownIssues.map((i) => i.id));
  const checklist = readinessChecklist({
    rowsScanned: state.rows.length,
    rowsStaged: stagedRows(state.rows).length,
    unresolvedBlockingDecisions: unresolved,
    atRiskAssets: risk.assets,
    atRiskCost: risk.cost,
    suggestions: suggestionCount(bands.check, (i) => shownIds.has(i.id)),
  });
  const downloadAllowed = canDownload({
    ...(state.importSafety ? { importSafety: state.importSafety } : {}),
    hasWorkbook: options.hasWorkbook ?? true,
    hasScan: true,
    takeOnDateConfirmed: state.confirmedTakeOnDate !== undefined,
    ...(state.confirmedTakeOnDate ? { takeOnDate: state.confirmedTakeOnDate } : {}),
    unresolvedBlockingDecisions: unresolved,
    rows: plan.prepared.rows,
    preparingDownload: options.preparingDownload ?? false,
  });
  const summary = buildImportSummary({
    rows: plan.prepared.rows,
    context: plan.context,
    sheetReviews: state.sheetReviews,
    normalImport: { rowsReadyForNormalImport: plan.acceptedRowIds.length, rowsBlockedByNormalImport: plan.blockedRowIds.length, rowsAccepted: plan.acceptedRowIds.length },
    reviewCounts,
  });
  const counted = issues.filter(blockingOrDuplicate);
  const decisions = {
    resolved: counted.filter((i) => i.acknowledged).length + state.sourceClassDecisions.length,
    total: counted.length + state.sourceClassDecisions.length + sourceClassGroups.filter((g) => !g.decided).length,
  };
  let issueFocus: string[] | undefined;
  if (state.issueFocus) {
    const covered = new Set(issues.filter((i) => !i.acknowledged).flatMap((i) => i.affectedRowIds));
    const kept = state.issueFocus.filter((id) => covered.has(id));
    if (kept.length > 0) issueFocus = kept;
  }
  return {
    issues,
    shownIssues,
    plan,
    bands,
    autoIgnorable,
    sourceClassGroups,
    sheetsAwaitingClassDecision,
    unresolvedBlockingDecisions: unresolved,
    atRisk: risk,
    checklist,
    downloadAllowed,
    summary,
    decisions,
    ...(issueFocus ? { issueFocus } : {}),
  };
}
