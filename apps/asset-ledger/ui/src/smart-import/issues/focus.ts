// Which issues the focused review shows, and which quiet issues may be
// ignored in one go.

import type { IssueGroup } from './model';

export type ReviewMode = 'focused' | 'comprehensive';

export function isFocusedIssue(g: IssueGroup): boolean {
  if (g.issueType === 'duplicate_asset') return true;
  if (g.acknowledged) return false;
  if (g.issueType === 'split_asset_candidate') return g.severity === 'high';
  return g.severity === 'high' || g.severity === 'medium';
}

export const focusedIssues = (issues: readonly IssueGroup[], mode: ReviewMode): IssueGroup[] =>
  mode === 'comprehensive' ? [...issues] : issues.filter(isFocusedIssue);

/** The number of issues the focused view leaves out. */
export const hiddenOptionalCount = (issues: readonly IssueGroup[]): number => issues.filter((g) => !isFocusedIssue(g)).length;

const keptOutTypes = new Set(['depreciation_completion', 'unclassified_rows', 'disposal_evidence', 'transfer_movement', 'zero_value_rows', 'unreadable_purchase_dates']);

/** Low and informational issues that block nothing and touch none of the rows the user worked on. */
export function autoIgnorableIssues(issues: readonly IssueGroup[], touchedRowIds: Iterable<string>): IssueGroup[] {
  const touched = new Set(touchedRowIds);
  return issues.filter(
    (g) =>
      !g.acknowledged &&
      g.issueType !== 'duplicate_asset' &&
      g.issueLevel !== 'blocking' &&
      !keptOutTypes.has(g.issueType) &&
      (g.severity === 'low' || g.severity === 'info') &&
      !g.affectedRowIds.some((id) => touched.has(id)),
  );
}

export interface IgnoreDecision {
  issueId: string;
  decision: string;
}

export const autoIgnoreDecisions = (issues: readonly IssueGroup[]): IgnoreDecision[] =>
  issues.map((g) => ({
    issueId: g.id,
    decision: `Ignored low/info Smart Import issue group after review (no rows changed, deleted, or merged): ${g.title}`,
  }));
