// Where the selected claim period stands: the one next action, the nine
// stages, up to five attention items and the six latest events, computed
// from the claim document and the time. Nothing is stored; the dashboard,
// the side menu's marks and the posting receipt all read this one result.

import { countOf } from '@ledvik/ui-shared/display';
import { periodIssues } from '../classification/rules';
import type { ClaimPeriod, DieselDocument, StoredRecord } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { litresText, wholeMl } from '../ledger/units';
import { shortRange } from '../periods/claimPeriods';
import type { ClaimSummary } from '../refunds/claimSummary';
import { reviewPeriodTankControls } from '../refunds/readiness';
import type { AuditIssue } from '../register/issueRegister';
import { buildExportContext } from '../scope/exportScope';
import { POSTED_STATUSES, weeksWithoutSheet, type WeeklySheet } from '../sheets/weeklySheet';
import type { ReadinessStatus } from '../status/badges';
import type { TankWeek } from '../tanks/tankWeeks';
import { exportBlockers, type Vat201Review } from '../vat201/vat201Review';
import {
  companySetup,
  purchasesStage,
  setupAction,
  setupStage,
  type StageStatus,
  type WorkflowAction,
  type WorkflowOptions,
  type WorkflowPage,
  type WorkflowSeverity,
  type WorkflowStage,
  workflowAction,
} from './setupGuidance';

export type { StageStatus, WorkflowAction, WorkflowOptions, WorkflowPage, WorkflowSeverity, WorkflowStage } from './setupGuidance';

export interface AttentionItem {
  id: string;
  severity: WorkflowSeverity;
  title: string;
  detail: string;
  page: WorkflowPage;
  options: WorkflowOptions;
}

export type RecentEventKind =
  | 'sheet_posted'
  | 'dip_accepted'
  | 'eligibility_batch'
  | 'eligibility_signoff'
  | 'vat201_review'
  | 'workbook_export'
  | 'asset_observation';

export interface RecentEvent {
  id: string;
  kind: RecentEventKind;
  timestamp: string;
  title: string;
  detail: string;
  page: WorkflowPage;
  options: WorkflowOptions;
}

export interface ExportEventRef {
  id: string;
  periodId: string;
  mode: string;
  exportedAt: string;
  filename: string;
  vat201ReviewEventId: string | null;
  eligibilitySignoffEventId: string | null;
}

export interface PeriodWorkflow {
  period: ClaimPeriod | null;
  summary: ClaimSummary;
  vat201Review: Vat201Review;
  action: WorkflowAction;
  stages: WorkflowStage[];
  attention: AttentionItem[];
  recentActivity: RecentEvent[];
  exportBlockers: string[];
  finalExport: ExportEventRef | null;
  /**
   * The period's claim readiness as every screen says it: the claim
   * summary's grade, held at "Needs review" while work the workflow asks
   * for comes before the final workbook (weeks without sheets, items to
   * review, a sign-off).
   */
  readiness: ReadinessStatus;
  periodComplete: boolean;
  isLocked: boolean;
  hasPeriodActivity: boolean;
}

type Rec = Record<string, unknown>;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const filled = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';
const cmp = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);
const records = (list: unknown): Rec[] => (Array.isArray(list) ? list.filter((r): r is Rec => typeof r === 'object' && r !== null) : []);

/** Litres of a claim-summary figure, rounded to a millilitre, with up to three decimals. */
const L = (litres: number): string => litresText(wholeMl(litres), 3);
/** Millilitres as litres with up to three decimals. */
const ML = (ml: number): string => litresText(ml, 3);

/** A sheet's week as "6-12 Jul" or "27 Jul to 2 Aug". */
export const weekDates = (sheet: Pick<WeeklySheet, 'weekStart' | 'weekEnd'>): string => shortRange(text(sheet.weekStart), text(sheet.weekEnd));

const isPosted = (s: WeeklySheet): boolean => POSTED_STATUSES.includes(s.status);
const isOpenForCapture = (s: WeeklySheet): boolean => !isPosted(s) && s.status !== 'Missing' && s.status !== 'Replaced';

const stageOf = (id: string, label: string, status: StageStatus, fact: string, page: WorkflowPage, options: WorkflowOptions = {}): WorkflowStage => ({ id, label, status, fact, page, options });

/** The page a register row opens: an exception on the exceptions page, a movement on the eligibility page, else the audit page. */
export function registerRowPage(issue: Pick<AuditIssue, 'relatedRecordType' | 'relatedRecordId'>): { page: WorkflowPage; options: WorkflowOptions } {
  if (issue.relatedRecordType === 'ExceptionRecord') return { page: 'exceptions', options: { exceptionId: issue.relatedRecordId } };
  if (issue.relatedRecordType === 'LitreMovement') return { page: 'eligibility', options: { movementId: issue.relatedRecordId } };
  return { page: 'audit', options: {} };
}

const SEVERITY_ORDER: Record<WorkflowSeverity, number> = { high: 0, review: 1, info: 2 };

/** The items with a repeated title and page dropped, ordered high, review, info and then by title, at most five. */
export function rankAttention(items: readonly AttentionItem[]): AttentionItem[] {
  const seen = new Set<string>();
  const kept = items.filter((item) => {
    const key = `${item.title}\u0000${item.page}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return kept.sort((a, b) => SEVERITY_ORDER[a.severity] - SEVERITY_ORDER[b.severity] || cmp(a.title, b.title)).slice(0, 5);
}

/** The events that carry a time, newest first and then by id, at most six. */
export function latestEvents(events: readonly RecentEvent[]): RecentEvent[] {
  return events
    .filter((e) => e.timestamp !== '')
    .sort((a, b) => cmp(b.timestamp, a.timestamp) || cmp(a.id, b.id))
    .slice(0, 6);
}

function exportEventsOf(doc: DieselDocument, periodId: string): ExportEventRef[] {
  return records(doc.claimSupportExportEvents)
    .filter((e) => e.periodId === periodId)
    .map((e) => ({
      id: text(e.id),
      periodId,
      mode: text(e.mode),
      exportedAt: text(e.exportedAt),
      filename: text(e.filename),
      vat201ReviewEventId: filled(e.vat201ReviewEventId) ? e.vat201ReviewEventId : null,
      eligibilitySignoffEventId: filled(e.eligibilitySignoffEventId) ? e.eligibilitySignoffEventId : null,
    }));
}

/** The latest final export made on the current VAT201 review and the current sign-off (or with neither). */
function finalExportOf(events: readonly ExportEventRef[], review: Vat201Review): ExportEventRef | null {
  const reviewId = review.currentReview?.id ?? null;
  const signoffId = review.currentEligibilitySignoff?.id ?? null;
  let last: ExportEventRef | null = null;
  for (const e of events) {
    if (e.mode !== 'final' || e.vat201ReviewEventId !== reviewId || e.eligibilitySignoffEventId !== signoffId) continue;
    if (!last || e.exportedAt >= last.exportedAt) last = e;
  }
  return last;
}

/** Whether an open exception concerns the period: by its tank week, else its movement, else always; a link to a record that is gone counts too. */
function exceptionInPeriod(e: Rec, period: ClaimPeriod, weeks: readonly TankWeek[], movements: readonly Rec[]): boolean {
  const inside = (d: unknown) => typeof d === 'string' && period.startDate <= d && d <= period.endDate;
  if (filled(e.relatedTankWeekId)) {
    const week = weeks.find((w) => w.id === e.relatedTankWeekId);
    return !week || inside(week.weekEnd);
  }
  if (filled(e.relatedMovementId)) {
    const movement = movements.find((m) => m.id === e.relatedMovementId);
    return !movement || inside(movement.date);
  }
  return true;
}

/** The sheets of the period: not replaced, their week overlapping it, by week start and then creation. */
export function periodSheetsOf(doc: DieselDocument, period: Pick<ClaimPeriod, 'startDate' | 'endDate'>, leaveOut: readonly string[] = ['Replaced']): WeeklySheet[] {
  return (doc.sheets as unknown as WeeklySheet[])
    .filter((s) => s && !leaveOut.includes(s.status) && text(s.weekStart) <= period.endDate && text(s.weekEnd) >= period.startDate)
    .sort((a, b) => cmp(text(a.weekStart), text(b.weekStart)) || cmp(text(a.createdAt), text(b.createdAt)));
}

export function buildPeriodWorkflow(doc: DieselDocument, now: Date = new Date()): PeriodWorkflow {
  const ctx = buildExportContext(doc, now);
  const period = ctx.selectedPeriod ?? null;
  const summary = ctx.claimSummary;
  const review = ctx.vat201Review;
  const blockers = exportBlockers(ctx);
  const locked = period?.status === 'Locked';

  const weeks = doc.tankWeeks as unknown as TankWeek[];
  const movements = doc.movements as unknown as Rec[];
  const controls = period
    ? reviewPeriodTankControls(period.startDate, period.endDate, doc.accounts, doc.movements as unknown as LitreMovement[], weeks)
    : { relevantWeeks: [], uncoveredTankIssueMovements: [], missingAcceptedClosingWeeks: [], adjustmentProblems: [] };
  const sheets = period ? periodSheetsOf(doc, period) : [];
  const openSheet = sheets.find(isOpenForCapture);
  const weekOfSheet = (s: WeeklySheet) => weeks.find((w) => w.tankAccountId === s.tankAccountId && w.isoWeek === s.identity?.isoWeek);
  const checkInSheet = locked
    ? undefined
    : sheets.find((s) => {
        if (!isPosted(s)) return false;
        if (s.closeBlock?.foremanSignaturePresent !== true) return true;
        return typeof s.closeBlock?.physicalClosingLitres !== 'number' && typeof weekOfSheet(s)?.physicalClosingMl !== 'number';
      });
  const sheetOfWeek = (w: TankWeek) => sheets.find((s) => s.tankAccountId === w.tankAccountId && s.weekStart === w.weekStart && s.weekEnd === w.weekEnd);
  const dipPlace = (w: TankWeek): { page: WorkflowPage; options: WorkflowOptions } => {
    const sheet = sheetOfWeek(w);
    return sheet ? { page: 'capture', options: { sheetId: sheet.id } } : { page: 'exceptions', options: {} };
  };
  const negativeWeeks = controls.adjustmentProblems.filter((p) => p.reason === 'negative_stock').map((p) => p.week);
  const otherProblems = controls.adjustmentProblems.filter((p) => p.reason !== 'negative_stock');
  const unaccepted = controls.missingAcceptedClosingWeeks;
  const variance = period
    ? records(doc.exceptions)
        .filter((e) => e.status === 'Open' && e.kind === 'tank_variance' && exceptionInPeriod(e, period, weeks, movements))
        .sort((a, b) => cmp(text(a.createdAt), text(b.createdAt)))[0]
    : undefined;
  const missingWeeks = period ? weeksWithoutSheet(doc, period.startDate, period.endDate) : [];
  const purchases = ctx.periodPurchases;
  const exports = period ? exportEventsOf(doc, period.id) : [];
  const drafts = exports.filter((e) => e.mode === 'draft');
  const finalExport = period ? finalExportOf(exports, review) : null;
  const signedOff = summary.currentPeriodEligibilitySignedOff;
  const signoffStale = summary.eligibilitySignoffStale;
  const reviewStale = review.status === 'reviewed_stale';
  const eligibility = summary.eligibilityReview;
  const unresolvedLines = eligibility.lines.filter((l) => l.unresolvedMl > 0).length;
  const blockerIds = new Set(review.blockers.map((b) => b.id));
  const highAudit = review.auditIssues.filter(
    (i) => (i.severity === 'Critical' || i.severity === 'High') && i.status !== 'AcceptedRisk' && blockerIds.has(`audit:${i.id}`),
  );
  const allocated = period !== null && summary.allocatedIssueLitres > 0;
  const periodComplete = period !== null && signedOff && review.currentReview !== null && finalExport !== null && blockers.length === 0;

  // ---- The next action: the first rung that applies ----
  const nextRung = (): WorkflowAction => {
    const first = setupAction(doc);
    if (first) return first;
    if (negativeWeeks.length > 0) {
      const n = negativeWeeks.length;
      return workflowAction('negative-stock', 'exceptions', 'tank_reconciliation', 'Correct negative tank stock', `${countOf(n, 'tank week')} ${n === 1 ? 'has' : 'have'} negative expected closing stock. Correct the ledger facts before continuing.`, 'exceptions', 'high', 'Review negative tank stock', { count: n, relatedId: negativeWeeks[0]!.id });
    }
    if (sheets.length === 0) {
      return workflowAction('generate-sheet', 'sheets', 'weekly_sheets', 'Generate weekly sheet', 'No weekly issue sheet overlaps the selected claim period.', 'sheets', 'info', 'Generate weekly sheet', { count: 0 });
    }
    if (openSheet) {
      const week = weekDates(openSheet);
      return workflowAction(
        'capture-sheet',
        'capture_open',
        'capture_dips',
        'Capture returned sheet',
        `${text(openSheet.identity?.sheetId) || openSheet.id} for ${week} has not been posted. PDF import remains review-first and never auto-posts.`,
        'capture',
        'review',
        `Continue: Capture week ${week}`,
        { count: 1, relatedId: openSheet.id, options: { sheetId: openSheet.id } },
      );
    }
    if (checkInSheet) {
      const week = weekDates(checkInSheet);
      return workflowAction('finish-checkin', 'capture_checkin', 'capture_dips', 'Finish sheet check-in', `Add the foreman signature and physical closing dip for ${week}.`, 'capture', 'high', `Continue: Finish check-in for week ${week}`, {
        count: 1,
        relatedId: checkInSheet.id,
        options: { sheetId: checkInSheet.id },
      });
    }
    if (unaccepted.length > 0) {
      const w = unaccepted[0]!;
      const reason =
        typeof w.physicalClosingMl === 'number'
          ? `${w.isoWeek} has a physical dip, but it has not been deliberately accepted.`
          : `${w.isoWeek} still needs a physical closing dip and deliberate acceptance.`;
      const place = dipPlace(w);
      return workflowAction('accept-dip', 'capture_checkin', 'capture_dips', 'Accept closing dip', reason, place.page, 'high', 'Review and accept closing dip', { count: unaccepted.length, relatedId: w.id, options: place.options });
    }
    const reconciliationCount = controls.uncoveredTankIssueMovements.length + otherProblems.length;
    if (reconciliationCount > 0 || variance) {
      const alone = reconciliationCount === 0;
      const count = reconciliationCount + (variance ? 1 : 0);
      const options: WorkflowOptions = variance ? { exceptionId: text(variance.id) } : {};
      return workflowAction(
        'reconciliation',
        'exceptions',
        'tank_reconciliation',
        alone ? 'Review tank variance' : 'Resolve tank reconciliation',
        alone
          ? 'Review the accepted stock adjustment. Any unexplained shortage remains excluded from the claim.'
          : `${countOf(count, 'reconciliation control')} ${count === 1 ? 'needs' : 'need'} attention. A resolved exception never makes shortage eligible.`,
        'exceptions',
        'high',
        alone ? 'Continue: Review tank variance' : 'Review tank reconciliation',
        { count, relatedId: variance ? text(variance.id) : undefined, options },
      );
    }
    if (summary.unresolvedIssueLitres > 0) {
      return workflowAction(
        'eligibility-items',
        'eligibility',
        'eligibility_review',
        'Review unreviewed or stale items',
        `${countOf(unresolvedLines, 'issue item')}, ${ML(eligibility.unresolvedMl)}, ${unresolvedLines === 1 ? 'remains' : 'remain'} excluded until current final review.`,
        'eligibility',
        'review',
        'Continue: Review eligibility items',
        { count: unresolvedLines, litres: summary.unresolvedIssueLitres },
      );
    }
    if (missingWeeks.length > 0) {
      const n = missingWeeks.length;
      return workflowAction('generate-remaining-weeks', 'sheets', 'weekly_sheets', 'Generate remaining weekly sheets', `${countOf(n, 'week')} of this period ${n === 1 ? 'has' : 'have'} no issue sheet yet: ${missingWeeks.join(', ')}.`, 'sheets', 'info', 'Continue: Generate remaining weekly sheets', { count: n });
    }
    if (!signedOff) {
      return workflowAction(
        'eligibility-signoff',
        'eligibility',
        'period_signoff',
        'Sign off eligibility',
        signoffStale
          ? 'The prior period sign-off is stale. Review the current facts and sign off again.'
          : 'All automatic classifications and manual allocations are final. Complete the period sign-off before VAT201 review.',
        'eligibility',
        'review',
        'Continue: Sign off eligibility review',
        { count: eligibility.lines.length },
      );
    }
    if (highAudit.length > 0) {
      const first = highAudit[0]!;
      const place = registerRowPage(first);
      return workflowAction('high-audit', 'audit', 'vat201_review', 'Review high-risk control', `${countOf(highAudit.length, 'high-risk or critical audit control')} still ${highAudit.length === 1 ? 'blocks' : 'block'} VAT201 review. ${first.title}.`, place.page, 'high', 'Review high-risk control', {
        count: highAudit.length,
        relatedId: first.relatedRecordId,
        options: place.options,
      });
    }
    if (review.currentReview && finalExport) {
      return workflowAction('period-complete', 'complete', 'evidence_workbook', 'No action required', 'This period is ready for filing / retained evidence. This is not a claim of SARS submission or approval.', 'client', 'info', 'Start or select next period');
    }
    if (review.currentReview) {
      return workflowAction(
        'final-export',
        'exports',
        'evidence_workbook',
        'Export accountant workbook',
        drafts.length > 0
          ? 'A draft workbook exists, but only a successful final workbook completes this stage.'
          : 'Ready to export the final period-scoped evidence workbook using the current sign-off and VAT201 review.',
        'exports',
        'info',
        'Export accountant evidence workbook',
        { count: drafts.length },
      );
    }
    return workflowAction(
      'vat201-review',
      'vat201',
      'vat201_review',
      reviewStale ? 'Review stale VAT201 support' : 'Review VAT201',
      reviewStale
        ? "The saved VAT201 review is stale and no longer matches this period's current support facts."
        : (review.blockers[0]?.message ?? 'Complete the controlled, period-specific VAT201 review.'),
      'vat201',
      reviewStale ? 'high' : 'review',
      'Continue: Review VAT201 summary',
    );
  };
  const chosen = nextRung();
  const graded = summary.claimReadinessStatus;
  const readiness: ReadinessStatus =
    graded === 'HighRisk' || chosen.id === 'final-export' || chosen.id === 'period-complete' ? graded : 'NeedsReview';
  const lockedReason = `This period is read-only. Review its history, then use the existing reasoned unlock workflow before changing reviewed facts. ${chosen.title} is still required.`;
  const action: WorkflowAction =
    period && locked && !periodComplete && chosen.id !== 'period-complete'
      ? {
          ...chosen,
          id: 'locked-period',
          kind: 'period',
          title: 'Review locked period',
          reason: lockedReason,
          hint: lockedReason,
          page: 'exceptions',
          severity: chosen.severity === 'info' ? 'review' : chosen.severity,
          buttonLabel: 'Continue: Review locked period',
          label: 'Continue: Review locked period',
        }
      : chosen;

  // ---- The nine stages ----
  const stages: WorkflowStage[] = [setupStage(doc), purchasesStage(doc)];
  if (!period) {
    stages.push(stageOf('weekly_sheets', 'Weekly sheets', 'blocked', 'Select a period before assessing weekly sheets.', 'sheets'));
    stages.push(stageOf('capture_dips', 'Capture and dips', 'not_started', 'No period sheets to check.', 'capture'));
  } else {
    stages.push(
      stageOf(
        'weekly_sheets',
        'Weekly sheets',
        sheets.length === 0 ? 'not_started' : openSheet ? 'needs_attention' : 'complete',
        `${countOf(sheets.length, 'period sheet')} · ${openSheet ? 'capture outstanding' : 'no open capture'}`,
        openSheet ? 'capture' : 'sheets',
        openSheet ? { sheetId: openSheet.id } : {},
      ),
    );
    const captureSheet = openSheet ?? checkInSheet;
    stages.push(
      sheets.length === 0
        ? stageOf('capture_dips', 'Capture and dips', 'not_started', 'No period sheets to check.', 'capture')
        : stageOf(
            'capture_dips',
            'Capture and dips',
            captureSheet ? 'needs_attention' : unaccepted.length > 0 ? 'blocked' : 'complete',
            `${countOf(sheets.filter(isPosted).length, 'posted/read-only sheet')} · ${countOf(unaccepted.length, 'unaccepted closing dip')}`,
            'capture',
            captureSheet ? { sheetId: captureSheet.id } : {},
          ),
    );
  }
  const controlled = period !== null && summary.controlledTankIssueLitres > 0;
  const tankChecksPass = summary.readiness.checks.filter((c) => c.id.startsWith('tank-week')).every((c) => c.passed);
  stages.push(
    controlled
      ? stageOf(
          'tank_reconciliation',
          'Tank reconciliation',
          negativeWeeks.length > 0 ? 'blocked' : tankChecksPass && !variance ? 'complete' : 'needs_attention',
          `${L(summary.totalControlledTankOutflowLitres)} controlled outflow · ${L(summary.unexplainedShortageLitres)} shortage excluded`,
          'exceptions',
          variance ? { exceptionId: text(variance.id) } : {},
        )
      : stageOf('tank_reconciliation', 'Tank reconciliation', 'not_applicable', 'No controlled-tank issues in this period.', 'exceptions'),
  );
  const noIssues = 'No issue litres in this period.';
  stages.push(
    allocated
      ? stageOf(
          'eligibility_review',
          'Eligibility review',
          eligibility.staleReviewMl > 0 ? 'stale' : summary.unresolvedIssueLitres > 0 ? 'needs_attention' : 'complete',
          `${L(summary.eligibleIssueLitres)} currently eligible · ${L(summary.unresolvedIssueLitres)} unresolved/stale`,
          'eligibility',
        )
      : stageOf('eligibility_review', 'Eligibility review', 'not_applicable', noIssues, 'eligibility'),
  );
  stages.push(
    !allocated
      ? stageOf('period_signoff', 'Period sign-off', 'not_applicable', noIssues, 'eligibility')
      : signedOff
        ? stageOf('period_signoff', 'Period sign-off', 'complete', `Current · ${text(review.currentEligibilitySignoff?.reviewerInitials)}`, 'eligibility')
        : signoffStale
          ? stageOf('period_signoff', 'Period sign-off', 'stale', 'Prior sign-off is stale.', 'eligibility')
          : stageOf('period_signoff', 'Period sign-off', summary.unresolvedIssueLitres > 0 ? 'blocked' : 'needs_attention', 'A current sign-off is still required.', 'eligibility'),
  );
  stages.push(
    !allocated
      ? stageOf('vat201_review', 'VAT201 review', 'not_applicable', noIssues, 'vat201')
      : review.currentReview
        ? stageOf('vat201_review', 'VAT201 review', 'complete', `Current · ${review.currentReview.reviewerInitials}`, 'vat201')
        : reviewStale
          ? stageOf('vat201_review', 'VAT201 review', 'stale', 'The period-specific review is stale.', 'vat201')
          : stageOf('vat201_review', 'VAT201 review', review.canReview ? 'needs_attention' : 'blocked', countOf(review.blockers.length, 'blocker'), 'vat201'),
  );
  const workbookFact = finalExport
    ? `Final · ${finalExport.filename}`
    : drafts.length > 0
      ? `${countOf(drafts.length, 'draft export')}; draft is not final.`
      : 'No current final workbook export.';
  stages.push(
    stageOf(
      'evidence_workbook',
      'Evidence workbook',
      !period ? 'not_started' : finalExport ? 'complete' : review.currentReview ? 'needs_attention' : 'blocked',
      workbookFact,
      'exports',
    ),
  );

  // ---- Attention items ----
  const attention: AttentionItem[] = [];
  if (period) {
    const item = (id: string, severity: WorkflowSeverity, title: string, detail: string, page: WorkflowPage, options: WorkflowOptions = {}) => attention.push({ id, severity, title, detail, page, options });
    for (const w of negativeWeeks) item(`negative-stock:${w.id}`, 'high', `${w.isoWeek} has negative expected stock`, 'Correct missing inflows or overstated issues before relying on the period.', 'exceptions');
    for (const w of unaccepted) {
      const place = dipPlace(w);
      item(
        `closing-dip:${w.id}`,
        'high',
        `${w.isoWeek} closing dip is not accepted`,
        typeof w.physicalClosingMl === 'number' ? 'A dip was entered, but deliberate acceptance is still required.' : 'Capture the physical closing dip, then deliberately accept it.',
        place.page,
        place.options,
      );
    }
    if (summary.unexplainedShortageLitres > 0) {
      item('shortage', 'review', `${L(summary.unexplainedShortageLitres)} unexplained shortage is excluded`, 'The shortage remains separate from issue eligibility and cannot become eligible.', 'exceptions');
    }
    if (summary.unresolvedIssueLitres > 0) {
      item('unresolved', 'review', `${L(summary.unresolvedIssueLitres)} is unreviewed, stale, or pending`, `${ML(eligibility.unreviewedMl)} unreviewed · ${ML(eligibility.staleReviewMl)} stale. These litres remain excluded.`, 'eligibility');
    }
    if (signoffStale) item('signoff-stale', 'review', 'Eligibility sign-off is stale', "The signed review no longer matches the selected period's current facts.", 'eligibility');
    if (reviewStale) item('vat201-stale', 'high', 'VAT201 review is stale', 'Review the current period support again before preparing a final workbook.', 'vat201');
    const listedWeeks = new Set([...negativeWeeks, ...unaccepted].map((w) => w.id));
    for (const issue of review.auditIssues) {
      if ((issue.severity !== 'Critical' && issue.severity !== 'High') || issue.status === 'AcceptedRisk') continue;
      if (issue.relatedRecordType === 'TankWeek' && listedWeeks.has(issue.relatedRecordId)) continue;
      const place = registerRowPage(issue);
      item(`audit:${issue.id}`, 'high', issue.title, issue.explanationPlainEnglish, place.page, place.options);
    }
    if (!finalExport && blockers.length > 0 && !reviewStale) item('export-blocked', 'review', 'Final evidence workbook is blocked', blockers[0]!, 'exports');
  }

  const recentActivity = period ? latestEvents(periodEvents(doc, period, sheets, exports)) : [];
  const hasPeriodActivity =
    period !== null && (purchases.length > 0 || periodIssues(doc, period.startDate, period.endDate).length > 0 || sheets.length > 0 || recentActivity.length > 0);

  return {
    period,
    summary,
    vat201Review: review,
    readiness,
    action,
    stages,
    attention: rankAttention(attention),
    recentActivity,
    exportBlockers: blockers,
    finalExport,
    periodComplete,
    isLocked: locked,
    hasPeriodActivity,
  };
}

function periodEvents(doc: DieselDocument, period: ClaimPeriod, sheets: readonly WeeklySheet[], exports: readonly ExportEventRef[]): RecentEvent[] {
  const inside = (d: string) => period.startDate <= d && d <= period.endDate;
  const events: RecentEvent[] = [];
  const add = (id: string, kind: RecentEventKind, timestamp: unknown, title: string, detail: string, page: WorkflowPage, options: WorkflowOptions = {}) =>
    events.push({ id, kind, timestamp: text(timestamp), title, detail, page, options });
  for (const s of sheets) {
    if (isPosted(s)) add(`sheet:${s.id}`, 'sheet_posted', s.updatedAt, 'Weekly sheet posted', `${text(s.identity?.sheetId) || s.id} · ${weekDates(s)}`, 'capture', { sheetId: s.id });
  }
  for (const w of doc.tankWeeks as unknown as TankWeek[]) {
    if (!w || !filled(w.acceptedAt) || !inside(text(w.weekEnd))) continue;
    const sheet = sheets.find((s) => s.tankAccountId === w.tankAccountId && s.weekStart === w.weekStart && s.weekEnd === w.weekEnd);
    const accepted = typeof w.acceptedClosingMl === 'number' ? ML(w.acceptedClosingMl) : '';
    add(`dip:${w.id}:${w.acceptedAt}`, 'dip_accepted', w.acceptedAt, 'Closing dip accepted', `${w.isoWeek} · ${accepted}`, sheet ? 'capture' : 'exceptions', sheet ? { sheetId: sheet.id } : {});
  }
  const batches = new Map<string, Rec[]>();
  for (const e of records(doc.eligibilityReviewEvents)) {
    if (e.periodId !== period.id || !filled(e.batchId)) continue;
    const list = batches.get(e.batchId) ?? [];
    list.push(e);
    batches.set(e.batchId, list);
  }
  for (const [batchId, list] of batches) {
    const latest = list.map((e) => text(e.reviewedAt)).reduce((a, b) => (b > a ? b : a), '');
    add(`batch:${batchId}`, 'eligibility_batch', latest, 'Eligibility batch reviewed', `${countOf(list.length, 'item')} · ${text(list[list.length - 1]!.reviewerInitials)}`, 'eligibility');
  }
  for (const e of records(doc.eligibilitySignoffEvents)) {
    if (e.periodId !== period.id) continue;
    const issues = Array.isArray(e.issueMovementIds) ? e.issueMovementIds.length : 0;
    add(`signoff:${text(e.id)}`, 'eligibility_signoff', e.signedOffAt, 'Eligibility period signed off', `${text(e.reviewerInitials)} · ${countOf(issues, 'issue')}`, 'eligibility');
  }
  for (const e of records(doc.vat201ReviewEvents)) {
    if (e.periodId === period.id) add(`vat201:${text(e.id)}`, 'vat201_review', e.reviewedAt, 'VAT201 support reviewed', `${text(e.reviewerInitials)} · period-specific review`, 'vat201');
  }
  for (const e of exports) {
    add(`export:${e.id}`, 'workbook_export', e.exportedAt, e.mode === 'final' ? 'Final evidence workbook exported' : 'Draft evidence workbook exported', e.filename, 'exports');
  }
  for (const o of records(doc.assetFuelObservations)) {
    const at = text(o.observedAt);
    if (!inside(at.slice(0, 10))) continue;
    const asset = (doc.assets as StoredRecord[]).find((a) => a.id === o.assetId);
    const code = asset && filled(asset.code) ? asset.code : text(o.assetId);
    const what = o.kind === 'marked_empty' ? 'marked empty' : `${ML(typeof o.estimatedLitresMl === 'number' ? o.estimatedLitresMl : 0)} estimate`;
    add(`observation:${text(o.id)}`, 'asset_observation', at, 'Asset fuel observation recorded', `${code} · ${what}`, 'assets', { assetId: text(o.assetId) });
  }
  return events;
}

// ---- Navigation marks ----

export const NAVIGATION_PAGES: readonly WorkflowPage[] = [
  'welcome',
  'dashboard',
  'company',
  'client',
  'setup',
  'tanks',
  'assets',
  'activities',
  'sheets',
  'capture',
  'eligibility',
  'eligible',
  'exceptions',
  'vat201',
  'audit',
  'exports',
];

export interface PageMark {
  page: WorkflowPage;
  done: boolean;
  next: boolean;
}

export interface NavigationStatus {
  nextPage: WorkflowPage;
  nextOptions: WorkflowOptions;
  pages: PageMark[];
}

/** A stage is done when it is complete or does not apply. */
export const stageDone = (stage: WorkflowStage | undefined): boolean => stage?.status === 'complete' || stage?.status === 'not_applicable';

export function navigationStatus(doc: DieselDocument, workflow: PeriodWorkflow): NavigationStatus {
  const stage = (id: string) => workflow.stages.find((s) => s.id === id);
  const done = (id: string) => stageDone(stage(id));
  // A review step is ticked only once its review is complete: a step with
  // nothing to review yet is not done.
  const reviewed = (id: string) => stage(id)?.status === 'complete';
  const setup = companySetup(doc);
  const chosen = workflow.period !== null;
  const sheetsStage = stage('weekly_sheets')?.status;
  const isDone: Record<WorkflowPage, boolean> = {
    welcome: doc.onboardingComplete === true,
    dashboard: false,
    company: setup.detailsComplete,
    client: chosen,
    setup: done('purchases'),
    tanks: setup.tanks > 0,
    assets: setup.assets > 0,
    activities: setup.activities > 0,
    sheets: sheetsStage === 'complete' || sheetsStage === 'needs_attention',
    capture: done('capture_dips'),
    eligibility: chosen && reviewed('eligibility_review') && reviewed('period_signoff'),
    eligible: chosen && reviewed('eligibility_review'),
    exceptions: chosen && reviewed('tank_reconciliation'),
    vat201: chosen && reviewed('vat201_review'),
    audit: false,
    exports: done('evidence_workbook'),
  };
  const nextPage = workflow.action.page;
  return {
    nextPage,
    nextOptions: workflow.action.options,
    pages: NAVIGATION_PAGES.map((page) => ({ page, done: isDone[page], next: page === nextPage })),
  };
}

/** What every screen says while the period's readiness is short of Ready though its reviews are done. */
export const NOT_READY_FOR_FILING = 'Not ready for filing yet';

const cache = new WeakMap<DieselDocument, PeriodWorkflow>();

/** The workflow of this document, computed once per document value. */
export function periodWorkflowOf(doc: DieselDocument): PeriodWorkflow {
  let hit = cache.get(doc);
  if (!hit) {
    hit = buildPeriodWorkflow(doc);
    cache.set(doc, hit);
  }
  return hit;
}
