// What the eligibility page shows of a period's review, apart from drawing
// it: the filters and their counts, the sign-off blocker, the frozen
// preview key of a sign-off and the sign-off saved through the document
// update, and the asset-type choices of a mixed-use batch.

import { canonicalJson, type EligibilityReview, type ReviewLine } from '../../rules/classification/rules';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import type { Blocker } from '../../rules/help/topics';
import { buildClaimSummary, type ClaimSummary } from '../../rules/refunds/claimSummary';
import { periodRegister } from '../../rules/register/periodRegister';
import type { AuditIssue } from '../../rules/register/issueRegister';
import { applySignoff, prepareSignoff, signoffState, type SignoffState } from '../../rules/signoff/signoff';
import { mixedBatchCandidates } from '../../rules/review-items/itemReview';

export type ReviewFilter = 'needs_review' | 'unreviewed' | 'stale' | 'pending' | 'mixed' | 'manual' | 'all';

export const FILTER_TEXT: Record<ReviewFilter, string> = {
  needs_review: 'Needs accountant attention',
  unreviewed: 'Unreviewed',
  stale: 'Stale',
  pending: 'Pending information',
  mixed: 'Mixed',
  manual: 'Manual decisions',
  all: 'All attention / manual',
};

export const FILTERS = Object.keys(FILTER_TEXT) as ReviewFilter[];

export const isAutomatic = (line: Pick<ReviewLine, 'status'>): boolean => line.status === 'automatic_eligible' || line.status === 'automatic_non_eligible';

export function matchesFilter(line: ReviewLine, filter: ReviewFilter): boolean {
  const bucket = line.systemResult.bucket;
  switch (filter) {
    case 'needs_review':
      return !isAutomatic(line) && line.status !== 'current_final';
    case 'unreviewed':
      return line.status === 'unreviewed';
    case 'stale':
      return line.status === 'stale';
    case 'pending':
      return line.status === 'current_pending' || (line.status !== 'current_final' && (bucket === 'pending_review' || bucket === 'unexplained'));
    case 'mixed':
      return bucket === 'mixed';
    case 'manual':
      return line.status === 'current_final';
    case 'all':
      return !isAutomatic(line);
  }
}

/** The period's claim summary, its sign-off state and its register rows, as of one moment. */
export interface PeriodPosition {
  summary: ClaimSummary;
  review: EligibilityReview;
  signoff: SignoffState;
  register: AuditIssue[];
}

export function periodPosition(doc: DieselDocument, now: Date): PeriodPosition | null {
  if (!selectedPeriod(doc)) return null;
  const summary = buildClaimSummary(doc, { now });
  const review = summary.eligibilityReview;
  return { summary, review, signoff: signoffState(doc, review), register: periodRegister(doc, now, summary) };
}

/** The register rows a sign-off must show: Critical or High, or an accepted risk. */
export const highRiskIssues = (register: readonly AuditIssue[]): AuditIssue[] =>
  register.filter((r) => r.severity === 'Critical' || r.severity === 'High' || r.status === 'AcceptedRisk');

/** What a sign-off preview freezes: the live sign-off, readiness and high-risk position. */
export function previewKey(p: PeriodPosition): string {
  return canonicalJson({
    signoffFingerprint: p.signoff.fingerprint,
    latestSignoffId: p.signoff.latest?.id ?? null,
    currentSignoffId: p.signoff.current?.id ?? null,
    readiness: p.summary.readiness.checks.map((c) => ({ id: c.id, passed: c.passed, failureSeverity: c.failureSeverity, detail: c.detail })),
    highRisk: highRiskIssues(p.register)
      .map((r) => ({ id: r.id, severity: r.severity, status: r.status }))
      .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)),
  });
}

export const PREVIEW_CHANGED = 'The review, controls or audit position changed after this preview. Refresh it before confirming.';
export const CONFIRM_CHANGED = 'The sign-off figures changed. Refresh the exact preview before confirming.';
export const PERIOD_CHANGED = 'The period changed before sign-off. Review the refreshed figures and confirm again.';

export type SignoffSave = { ok: true; doc: DieselDocument } | { ok: false; message: string };

/** The sign-off appended to the latest document when its position still has the frozen key. */
export function saveSignoff(latest: DieselDocument, frozenKey: string, eventId: string, initials: string, note: string, now: Date): SignoffSave {
  const position = periodPosition(latest, now);
  if (!position || previewKey(position) !== frozenKey) return { ok: false, message: PERIOD_CHANGED };
  const prepared = prepareSignoff(latest, eventId, position.review, initials, now.toISOString(), note);
  return prepared.ok ? { ok: true, doc: applySignoff(latest, prepared.event) } : prepared;
}

export type SignoffTarget = 'period_close' | 'weekly_sheets' | 'review_item' | 'attention';

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** The card above the sign-off panel, or null when nothing stops a sign-off. */
export function signoffBlocker(review: EligibilityReview): Blocker<SignoffTarget> | null {
  if (review.period.status === 'Locked')
    return {
      severity: 'error',
      title: 'Period sign-off is read-only',
      summary: 'This claim period is locked.',
      detail: ['Unlock the period before recording a new eligibility sign-off.'],
      primaryAction: { label: 'Review locked period', target: 'period_close' },
      helpTopic: 'period_signoff',
    };
  if (review.signoffBlockers.length === 0) return null;
  const open = review.lines.filter((l) => l.status === 'unreviewed' || l.status === 'current_pending' || l.status === 'stale');
  const mixed = open.filter((l) => l.systemResult.bucket === 'mixed').length;
  const stale = open.filter((l) => l.status === 'stale').length;
  const pending = open.filter((l) => l.status === 'current_pending').length;
  const summary =
    mixed > 0
      ? `Sign-off is blocked: ${mixed} mixed-use ${plural(mixed, 'issue still needs', 'issues still need')} an eligible percentage and rationale.`
      : stale > 0
        ? `Sign-off is blocked: ${stale} stale ${plural(stale, 'review', 'reviews')} must be replaced.`
        : pending > 0
          ? `Sign-off is blocked: ${pending} ${plural(pending, 'item still needs', 'items still need')} information.`
          : review.signoffBlockers[0]!;
  const primaryAction =
    review.lines.length === 0
      ? { label: 'Open weekly sheets', target: 'weekly_sheets' as const }
      : open.length === 1
        ? { label: 'Review the item', target: 'review_item' as const }
        : { label: 'Review attention items', target: 'attention' as const };
  return {
    severity: 'error',
    title: 'Period sign-off is blocked',
    summary,
    detail: review.signoffBlockers.filter((b) => b !== summary).slice(0, 3),
    primaryAction,
    helpTopic: 'period_signoff',
  };
}

export interface AssetTypeChoice {
  assetType: string;
  count: number;
  litresMl: number;
}

/** The batch's machine-type choices: the candidates' non-blank types, largest litres first. */
export function assetTypeChoices(review: Pick<EligibilityReview, 'lines'>): AssetTypeChoice[] {
  const byType = new Map<string, AssetTypeChoice>();
  for (const c of mixedBatchCandidates(review).candidates) {
    if (c.assetType.trim() === '') continue;
    const hit = byType.get(c.assetType) ?? { assetType: c.assetType, count: 0, litresMl: 0 };
    hit.count += 1;
    hit.litresMl += c.litresMl;
    byType.set(c.assetType, hit);
  }
  return [...byType.values()].sort((a, b) => b.litresMl - a.litresMl || (a.assetType < b.assetType ? -1 : 1));
}

export const batchSaved = (n: number, percentage: number): string => `${n} ${plural(n, 'issue', 'issues')} set to ${percentage}% farming. Change any one below if needed.`;

/** The weekly sheets (by internal id) that still carry a mixed-use line without any review. */
export function mixedWaitingSheets(review: Pick<EligibilityReview, 'lines'>): Set<string> {
  const sheets = new Set<string>();
  for (const line of review.lines) {
    if (line.systemResult.bucket !== 'mixed' || line.status !== 'unreviewed') continue;
    const sheet = line.context.sheetSnapshot as { id?: unknown } | null;
    const id = typeof sheet?.id === 'string' ? sheet.id : line.movement.sheetId;
    if (typeof id === 'string' && id !== '') sheets.add(id);
  }
  return sheets;
}
