// The eligible litres report's issue drill-down: per review line the
// machine, date, activity and sheet, its status, its portions, the human
// decision behind them and the records it links to.

import type { LineStatus, ReviewLine } from '../../rules/classification/rules';
import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { DECISION_REPORT_TEXT, type Decision } from '../../rules/review-items/itemReview';
import { stampText } from '../../rules/dates/stamps';

export const DRILL_DOWN_STATUS_TEXT: Record<LineStatus, string> = {
  unreviewed: 'Needs accountant attention',
  automatic_eligible: 'Automatically classified 100%',
  automatic_non_eligible: 'Automatically classified 0%',
  current_final: 'Current',
  current_pending: 'Pending information',
  stale: 'Stale',
};

export interface DrillDownRow {
  movementId: string;
  machine: string;
  date: string;
  activity: string;
  sheet: string;
  status: string;
  originalMl: number;
  systemAssessment: string;
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
  humanDecision: string;
  systemReasons: string;
  /** "<initials> · <time>" of the review behind the figures, or null. */
  reviewer: string | null;
  assetId: string | null;
  activityId: string | null;
}

const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);

/**
 * One row per line. A line into a machine account whose machine is not on
 * the register reads "Unknown asset"; a line into any other account "No
 * linked asset".
 */
export function drillDownRows(doc: DieselDocument, lines: readonly ReviewLine[]): DrillDownRow[] {
  const machineAccounts = new Set((doc.accounts as LedgerAccount[]).filter((a) => a.kind === 'asset').map((a) => a.id));
  return lines.map((line) => {
    const m = line.movement;
    const asset = line.context.assetSnapshot as { id?: unknown; code?: unknown; name?: unknown } | null;
    const activity = line.context.activitySnapshot as { id?: unknown; code?: unknown } | null;
    const sheet = line.context.sheetSnapshot as { printedSheetId?: unknown } | null;
    const machine = asset
      ? [text(asset.code), text(asset.name)].filter((x) => x !== null).join(' ') || String(asset.id)
      : machineAccounts.has(m.destinationAccountId)
        ? 'Unknown asset'
        : 'No linked asset';
    const review = line.currentReview;
    const shown = line.currentReview ?? line.latestReview;
    const automatic = line.status === 'automatic_eligible' || line.status === 'automatic_non_eligible';
    const humanDecision =
      review && review.decision in DECISION_REPORT_TEXT ? DECISION_REPORT_TEXT[review.decision as Decision] : automatic ? 'Automatic; available for override' : 'No human decision';
    return {
      movementId: m.id,
      machine,
      date: m.date,
      activity: text(activity?.code) ?? text(m.activityCode) ?? 'n/a',
      sheet: text(sheet?.printedSheetId) ?? text(m.sheetId) ?? 'n/a',
      status: DRILL_DOWN_STATUS_TEXT[line.status],
      originalMl: m.litresMl,
      systemAssessment: line.systemResult.bucket.replaceAll('_', ' '),
      eligibleMl: line.eligibleMl,
      nonEligibleMl: line.nonEligibleMl,
      unresolvedMl: line.unresolvedMl,
      humanDecision,
      systemReasons: line.systemResult.failedTests.length > 0 ? line.systemResult.failedTests.join('; ') : 'All current deterministic checks passed.',
      reviewer: shown ? `${shown.reviewerInitials} · ${stampText(shown.reviewedAt)}` : null,
      assetId: asset && typeof asset.id === 'string' ? asset.id : null,
      activityId: activity && typeof activity.id === 'string' ? activity.id : null,
    };
  });
}
