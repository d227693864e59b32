// Turns the analysed rows and the user's decisions so far into the sorted
// issue groups the review shows. One pure function of its inputs, so the
// screen rebuilds it after every decision.

import { applyCompletionDecisions, completionPass, type CompletionDecision, type ResidualPercentOverride } from '../completion';
import { buildAnomalyList, detectedAnomalies, duplicateIssues, labelledDuplicateIssue, type AnomalyDecision } from '../duplicates';
import type { PairOverride, PairStatus } from '../disposals';
import type { MappingColumn, SheetMapping, SheetReview } from '../headers';
import { fullyDepreciatedCheck, type DepreciationTreatment } from '../lives';
import type { ScanRow } from '../scan';
import { sheetDecisionIssues, type SheetClassDecision } from '../sheetClasses';
import { financialIssues, severityOrder } from './financialIssues';
import { groupBy, issue, smartRow, type IssueContext, type IssueGroup } from './model';
import { ignoredColumnIssues, sheetRowIssues, unreadableDateIssues } from './sheetIssues';
import { termIssues } from './termIssues';
import { disposalEvidenceIssue, disposalNoDateIssue, possibleDisposalsIssue, transferIssue, zeroValueIssue } from './workbookIssues';

/** A user's choice of column for a field of one sheet; a null or negative column removes the field. */
export interface ColumnOverride {
  sheetName: string;
  field: MappingColumn | 'usefulLife';
  columnIndex: number | null;
}

export interface IssueInputs {
  rows: readonly ScanRow[];
  sheetMappings: readonly SheetMapping[];
  sheetReviews: readonly SheetReview[];
  columnOverrides?: readonly ColumnOverride[];
  completionDecisions?: readonly CompletionDecision[];
  anomalyDecisions?: readonly AnomalyDecision[];
  disposalOverrides?: readonly PairOverride[];
  depreciationTreatments?: readonly DepreciationTreatment[];
  residualOverrides?: readonly ResidualPercentOverride[];
  sheetClassDecisions?: readonly SheetClassDecision[];
  acknowledgedIssueIds?: readonly string[];
  takeOnDate?: string;
}

/** The sheet mappings with the user's column choices applied. */
export function correctedMappings(mappings: readonly SheetMapping[], overrides: readonly ColumnOverride[]): SheetMapping[] {
  return mappings.map((m) => {
    const mine = overrides.filter((o) => o.sheetName === m.sheetName);
    if (mine.length === 0) return m;
    const columns = { ...m.columns };
    for (const o of mine) {
      const field: MappingColumn = o.field === 'usefulLife' ? 'usefulLifeYears' : o.field;
      if (o.columnIndex === null || o.columnIndex < 0) delete columns[field];
      else columns[field] = o.columnIndex;
    }
    return { ...m, columns };
  });
}

const consolidatedTypes = new Set(['fully_depreciated_blank_life', 'missing_purchase_dates', 'accdep_sign_convention']);

/** Two or more quiet issues of one type across sheets become one. */
export function consolidate(issues: readonly IssueGroup[]): IssueGroup[] {
  const quiet = (g: IssueGroup): boolean => consolidatedTypes.has(g.issueType) && (g.severity === 'info' || g.severity === 'low');
  const byType = groupBy(issues.filter(quiet), (g) => g.issueType);
  const out: IssueGroup[] = [];
  const done = new Set<string>();
  for (const g of issues) {
    const group = quiet(g) ? byType.get(g.issueType)! : undefined;
    if (!group || group.length < 2) {
      out.push(g);
      continue;
    }
    if (done.has(g.issueType)) continue;
    done.add(g.issueType);
    const first = group[0]!;
    const sheets: string[] = [];
    for (const x of group) for (const s of x.sourceSheetNames ?? (x.sheetName !== undefined ? [x.sheetName] : [])) if (!sheets.includes(s)) sheets.push(s);
    const prefix = first.sheetName !== undefined ? `${first.sheetName} - ` : '';
    const bare = prefix !== '' && first.title.startsWith(prefix) ? first.title.slice(prefix.length) : first.title;
    const rowIds: string[] = [];
    const seen = new Set<string>();
    for (const x of group) for (const id of x.affectedRowIds) if (!seen.has(id)) (seen.add(id), rowIds.push(id));
    const merged: IssueGroup = {
      ...first,
      id: `consolidated-${g.issueType}`,
      title: sheets.length > 1 ? `${bare} (${sheets.length} sheets)` : bare,
      description: `${first.description} Affected sheets: ${sheets.join(', ')}.`,
      sourceSheetNames: sheets,
      affectedRowIds: rowIds,
      affectedRowCount: rowIds.length,
    };
    delete merged.sheetName;
    out.push(merged);
  }
  return out;
}

/** By severity, then larger groups first; otherwise the order they were made in. */
export const sortIssues = (issues: readonly IssueGroup[]): IssueGroup[] =>
  issues
    .map((g, i) => ({ g, i }))
    .sort((a, b) => severityOrder(a.g.severity) - severityOrder(b.g.severity) || b.g.affectedRowCount - a.g.affectedRowCount || a.i - b.i)
    .map((x) => x.g);

function completionIssue(rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter((r) => {
    if (r.depreciationCompletionEvidence?.outcome !== 'suggested' || r.values.depreciationCompleteAtTakeOn === true) return false;
    const done = fullyDepreciatedCheck(smartRow(r));
    return !(done.fullyDepreciated && !done.conflict);
  });
  if (found.length === 0) return [];
  return [
    issue({
      id: 'depreciation-completion-review',
      issueType: 'depreciation_completion',
      severity: 'medium',
      issueLevel: 'advisory',
      title: 'Assets that appear fully written off in the source register',
      description:
        'Ledvik found active assets with a remaining carrying amount but no periodic depreciation charges, or a positive stated rate whose nominal life ended before the shared source period. Review and mark only the rows that were already complete at take-on.',
      recommendedTreatment: 'Confirm the rows that were already depreciation-complete at take-on.',
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [
        {
          label: 'Mark as depreciation complete',
          description: 'Preserve the take-on accumulated depreciation and stop future book depreciation for the selected rows.',
          action: 'mark_depreciation_complete',
          resultHint: 'Accepted — marked depreciation complete at take-on.',
        },
      ],
    }),
  ];
}

export function buildIssueGroups(inputs: IssueInputs): IssueGroup[] {
  const mappings = correctedMappings(inputs.sheetMappings, inputs.columnOverrides ?? []);
  const mappingOf = new Map(mappings.map((m) => [m.sheetName, m]));
  const decisions = inputs.completionDecisions ?? [];
  const evidenced = applyCompletionDecisions(completionPass(inputs.rows, mappings, decisions), decisions);
  const anomalyIds = new Set(buildAnomalyList(evidenced, inputs.anomalyDecisions ?? []).map((e) => e.rowId));
  const kept = evidenced.filter((r) => !anomalyIds.has(r.id));
  const sheets: string[] = [];
  for (const review of inputs.sheetReviews) if (!sheets.includes(review.sheetName)) sheets.push(review.sheetName);
  for (const r of kept) if (!sheets.includes(r.sourceSheet)) sheets.push(r.sourceSheet);
  const bySheet = groupBy(kept.filter((r) => r.status !== 'excluded'), (r) => r.sourceSheet);
  const pairStatus = new Map((inputs.disposalOverrides ?? []).map((o) => [o.pairId, o.status]));
  const reviewOf = new Map(inputs.sheetReviews.map((r) => [r.sheetName, r]));
  const ctx: IssueContext = {
    rows: kept,
    allRows: evidenced,
    sheets,
    includedSheets: new Set(inputs.sheetReviews.filter((r) => r.action !== 'exclude').map((r) => r.sheetName)),
    mappingOf: (s) => mappingOf.get(s),
    classRowModeOf: (s) => reviewOf.get(s)?.classRowMode,
    pairStatusOf: (r): PairStatus | undefined => (r.possibleDisposalPairId === undefined ? undefined : pairStatus.get(r.possibleDisposalPairId) ?? 'unreviewed'),
    ...(inputs.takeOnDate !== undefined ? { takeOnDate: inputs.takeOnDate } : {}),
    treatedSheets: new Set((inputs.depreciationTreatments ?? []).map((t) => t.sheetName)),
    residualDecidedSheets: new Set((inputs.residualOverrides ?? []).map((o) => o.sheetName)),
  };
  const active = kept.filter((r) => r.status !== 'excluded');
  const duplicates = [labelledDuplicateIssue(active), ...duplicateIssues(active)].flatMap((d) =>
    d === undefined
      ? []
      : [issue({ id: d.id, issueType: d.issueType, severity: d.severity, title: d.title, description: d.description, sheetName: d.sheetName, affectedRowIds: d.rowIds, duplicateType: d.duplicateType, suggestedFixes: d.suggestedFixes.map(({ result, ...f }) => ({ ...f, action: f.action as 'review_rows', ...(result !== undefined ? { resultHint: result } : {}) })) })],
  );
  const sheetDecisions: IssueGroup[] = sheetDecisionIssues(inputs.sheetReviews, inputs.sheetClassDecisions ?? [], kept);
  const produced: IssueGroup[] = [
    ...completionIssue(active),
    ...sheetRowIssues(ctx, bySheet),
    ...unreadableDateIssues(ctx, bySheet),
    ...ignoredColumnIssues(ctx),
    ...termIssues(ctx, bySheet),
    ...financialIssues(ctx, bySheet),
    ...zeroValueIssue(kept),
    ...transferIssue(detectedAnomalies(evidenced)),
    ...disposalNoDateIssue(active),
    ...disposalEvidenceIssue(ctx, active),
    ...possibleDisposalsIssue(ctx, active),
    ...duplicates,
    ...sheetDecisions,
  ];
  const decidedSheets = new Set(sheetDecisions.map((d) => d.sheetName));
  const acknowledged = new Set(inputs.acknowledgedIssueIds ?? []);
  const finished = produced
    .filter((g) => !(g.issueType === 'unclassified_rows' && g.sheetName !== undefined && decidedSheets.has(g.sheetName)))
    .map((g) => (acknowledged.has(g.id) ? { ...g, acknowledged: true } : g));
  return sortIssues(consolidate(finished));
}
