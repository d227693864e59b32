// The issue register: every missing fact, claim risk and control weakness the
// records reveal for a claim period, generated afresh on every view. Rows are
// never deleted; a reviewer marks one resolved or accepts it as a risk with a
// note, stored as an override under the row's stable id.

import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { validDate } from '../../document/periodKey';
import type { LitreMovement } from '../ledger/ledger';
import { litresText } from '../ledger/units';
import { reviewPeriodTankControls, type AdjustmentReason, type PeriodTankControls } from '../refunds/readiness';
import type { TankWeek } from '../tanks/tankWeeks';
import { displayDate } from '@ledvik/ui-shared/display';

export type IssueSeverity = 'Critical' | 'High' | 'Warning' | 'Info';
export type IssueCategory = 'MissingData' | 'ClaimRisk' | 'UnsupportedEligibility' | 'WeakControl' | 'ReconciliationDifference';
export type IssueStatus = 'Open' | 'Resolved' | 'AcceptedRisk';
export type RelatedRecordType = 'BusinessEntity' | 'LitreMovement' | 'TankWeek' | 'ExceptionRecord';

/** A category as a user reads it. */
export const ISSUE_CATEGORY_TEXT: Record<IssueCategory, string> = {
  MissingData: 'Missing data',
  ClaimRisk: 'Claim risk',
  UnsupportedEligibility: 'Unsupported eligibility',
  WeakControl: 'Weak control',
  ReconciliationDifference: 'Reconciliation difference',
};

/** The kind of record an issue is about, as a user reads it. */
export const RELATED_RECORD_TEXT: Record<RelatedRecordType, string> = {
  BusinessEntity: 'Company',
  LitreMovement: 'Litre movement',
  TankWeek: 'Tank week',
  ExceptionRecord: 'Exception',
};

export const ISSUE_STATUS_TEXT: Record<IssueStatus, string> = { Open: 'Open', Resolved: 'Resolved', AcceptedRisk: 'Accepted risk' };

export interface AuditIssue {
  id: string;
  severity: IssueSeverity;
  category: IssueCategory;
  title: string;
  explanationPlainEnglish: string;
  suggestedAction: string;
  relatedRecordType: RelatedRecordType;
  relatedRecordId: string;
  status: IssueStatus;
  createdAt: string;
  updatedAt: string;
}

export interface AuditOverride {
  issueId: string;
  status: IssueStatus;
  reviewerNote: string;
  updatedAt: string;
}

export interface ExceptionRecord {
  id: string;
  kind: string;
  status: string;
  title: string;
  detail: string;
  relatedTankWeekId?: string;
  relatedSheetId?: string;
  relatedMovementId?: string;
  createdAt: string;
  updatedAt: string;
  [member: string]: unknown;
}

/** An exception's status as the screens show it: a reviewed tank variance reads "Reviewed", an approved one "Adjustment accepted". */
export function exceptionStatusText(exception: { kind?: unknown; status?: unknown }): string {
  const status = typeof exception.status === 'string' ? exception.status : '';
  if (exception.kind !== 'tank_variance') return status;
  return status === 'Explained' ? 'Reviewed' : status === 'Approved' ? 'Adjustment accepted' : status;
}

const STATUSES = new Set<IssueStatus>(['Open', 'Resolved', 'AcceptedRisk']);

/** The stored overrides that read, the last of an id winning. */
export function overridesOf(stored: readonly unknown[] | undefined): Map<string, AuditOverride> {
  const map = new Map<string, AuditOverride>();
  for (const raw of stored ?? []) {
    const o = raw as Partial<AuditOverride> | null;
    if (o && typeof o.issueId === 'string' && STATUSES.has(o.status as IssueStatus)) {
      map.set(o.issueId, { issueId: o.issueId, status: o.status as IssueStatus, reviewerNote: typeof o.reviewerNote === 'string' ? o.reviewerNote : '', updatedAt: typeof o.updatedAt === 'string' ? o.updatedAt : '' });
    }
  }
  return map;
}

// ---- Exception scope ----

const link = (v: unknown): string | null => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);

interface ScopeRecords {
  movements: readonly { id?: unknown; date?: unknown }[];
  sheets: readonly { id?: unknown; identity?: { sheetId?: unknown }; weekStart?: unknown; weekEnd?: unknown }[];
  tankWeeks: readonly { id?: unknown; weekEnd?: unknown }[];
}

/** The exceptions that concern the period: linked to a record in it, linked to nothing, or linked to a record that cannot be found or dated. */
export function exceptionsInScope<E extends { relatedMovementId?: unknown; relatedSheetId?: unknown; relatedTankWeekId?: unknown }>(
  exceptions: readonly E[],
  start: string | undefined,
  end: string | undefined,
  records: ScopeRecords,
): E[] {
  if (!start || !end || !validDate(start) || !validDate(end) || start > end) return [...exceptions];
  const inPeriod = (d: unknown) => typeof d === 'string' && validDate(d) && start <= d && d <= end;
  return exceptions.filter((e) => {
    const movementLink = link(e.relatedMovementId);
    const sheetLink = link(e.relatedSheetId);
    const weekLink = link(e.relatedTankWeekId);
    if (!movementLink && !sheetLink && !weekLink) return true;
    // Each link: 'in' (affects the period), 'out' (resolved elsewhere) or 'lost' (unresolvable).
    const verdicts: ('in' | 'out' | 'lost')[] = [];
    if (movementLink) {
      const found = records.movements.filter((m) => m.id === movementLink);
      verdicts.push(found.length === 0 || found.some((m) => !(typeof m.date === 'string' && validDate(m.date))) ? 'lost' : found.some((m) => inPeriod(m.date)) ? 'in' : 'out');
    }
    if (sheetLink) {
      const found = records.sheets.filter((s) => s.id === sheetLink || s.identity?.sheetId === sheetLink);
      const dated = (s: (typeof found)[number]) => typeof s.weekStart === 'string' && typeof s.weekEnd === 'string' && validDate(s.weekStart) && validDate(s.weekEnd) && s.weekStart <= s.weekEnd;
      verdicts.push(
        found.length === 0 || found.some((s) => !dated(s)) ? 'lost' : found.some((s) => (s.weekStart as string) <= end && (s.weekEnd as string) >= start) ? 'in' : 'out',
      );
    }
    if (weekLink) {
      const found = records.tankWeeks.filter((w) => w.id === weekLink);
      verdicts.push(found.length === 0 || found.some((w) => !(typeof w.weekEnd === 'string' && validDate(w.weekEnd))) ? 'lost' : found.some((w) => inPeriod(w.weekEnd)) ? 'in' : 'out');
    }
    return verdicts.some((v) => v !== 'out');
  });
}

export function openExceptionsInScope<E extends { status?: unknown; relatedMovementId?: unknown; relatedSheetId?: unknown; relatedTankWeekId?: unknown }>(
  exceptions: readonly E[],
  start: string | undefined,
  end: string | undefined,
  records: ScopeRecords,
): E[] {
  return exceptionsInScope(exceptions, start, end, records).filter((e) => e.status === 'Open');
}

export const documentScopeRecords = (doc: DieselDocument): ScopeRecords => ({
  movements: doc.movements as ScopeRecords['movements'],
  sheets: doc.sheets as ScopeRecords['sheets'],
  tankWeeks: doc.tankWeeks as ScopeRecords['tankWeeks'],
});

// ---- Rows ----

export interface RegisterOptions {
  periodStart?: string;
  periodEnd?: string;
  periodId?: string;
  periodLabel?: string;
  overrides?: readonly unknown[];
  now: Date;
  /** The period's unresolved eligibility litres (from its claim summary). */
  unresolvedLitres: number;
  /** The period's tank controls, when already reviewed. */
  tankControls?: PeriodTankControls;
}

const ADJUSTMENT_TITLE: Record<AdjustmentReason, (week: string) => string> = {
  negative_stock: (w) => `${w} has negative expected closing stock`,
  multiple: (w) => `${w} has multiple current variance adjustments`,
  missing: (w) => `${w} has no current variance adjustment`,
  mismatched: (w) => `${w} variance adjustment does not match the accepted dip`,
};

function varianceText(varianceMl: number): string {
  if (varianceMl === 0) return 'balanced closing';
  return `${litresText(Math.abs(varianceMl))} ${varianceMl < 0 ? 'shortage' : 'surplus'}`;
}

function adjustmentExplanation(reason: AdjustmentReason, varianceMl: number, count: number): string {
  const x = varianceText(varianceMl);
  switch (reason) {
    case 'negative_stock':
      return 'The accepted tank-week calculation produces negative expected closing stock. That indicates missing inflows, overstated issues, or another ledger error. A variance adjustment or resolved exception cannot repair negative pre-adjustment stock.';
    case 'multiple':
      return `The accepted closing snapshot produces a ${x}, but ${count} posted variance adjustments are linked to this tank week. There must be at most one current linked adjustment, and resolving an exception does not repair duplicate ledger entries.`;
    case 'missing':
      return `The accepted closing snapshot produces a ${x}, but no posted variance adjustment is linked to this tank week. Resolving an exception does not replace the required ledger adjustment.`;
    case 'mismatched':
      return `The accepted closing snapshot produces a ${x}, but the posted linked variance adjustment has the wrong amount, direction, or account. Resolving an exception does not change this ledger mismatch.`;
  }
}

export function buildIssueRegister(doc: DieselDocument, options: RegisterOptions): AuditIssue[] {
  const at = options.now.toISOString();
  const b = doc.business.id;
  const s = options.periodStart;
  const e = options.periodEnd;
  const validPeriod = !!s && !!e && validDate(s) && validDate(e) && s <= e;
  const rows: Omit<AuditIssue, 'status' | 'createdAt' | 'updatedAt'>[] = [];
  const business = (id: string, severity: IssueSeverity, category: IssueCategory, title: string, explanationPlainEnglish: string, suggestedAction: string) =>
    rows.push({ id, severity, category, title, explanationPlainEnglish, suggestedAction, relatedRecordType: 'BusinessEntity', relatedRecordId: b });
  if (!validPeriod) {
    business(
      `period-empty:${b}`,
      'Critical',
      'MissingData',
      'No VAT claim period selected',
      'The diesel refund support pack is prepared per VAT/diesel claim period. Without a selected period the app cannot filter purchases and usage into the correct claim window.',
      'Create and select a VAT claim period in Company Setup.',
    );
  }
  if (typeof doc.business.vatNumber !== 'string' || doc.business.vatNumber.trim() === '') {
    business(
      `client-vat-missing:${b}`,
      'Critical',
      'MissingData',
      'VAT number missing',
      'Diesel refunds run through the VAT system. Without a VAT number the claim cannot be linked to a registered VAT vendor.',
      'Capture the business VAT number in Company Setup.',
    );
  }
  if (doc.business.dieselRefundRegistered !== true) {
    business(
      `client-not-registered:${b}`,
      'Critical',
      'ClaimRisk',
      'Not registered for diesel refunds',
      'Only taxpayers registered for the diesel refund scheme may claim. Claiming without registration is a serious compliance risk.',
      'Confirm the diesel refund registration with SARS before preparing a claim, then update Company Setup.',
    );
  }
  if (validPeriod) {
    const purchases = (doc.purchases as { date?: unknown }[]).filter((p) => typeof p.date === 'string' && s <= p.date && p.date <= e);
    if (purchases.length === 0) {
      business(
        `purchases-none-in-period:${b}:${s}:${e}`,
        'High',
        'MissingData',
        'No purchases in the selected period',
        `No diesel purchases fall inside ${s} to ${e}. A claim needs supplier invoices that cover the litres you want to support.`,
        'Capture purchases for this period, or select the period that matches your invoices.',
      );
    }
    if (options.unresolvedLitres > 0) {
      business(
        `pending-review-litres:${b}:${s}:${e}`,
        'Warning',
        'UnsupportedEligibility',
        `${litresText(Math.round(options.unresolvedLitres * 1000))} still needs eligibility review`,
        'These litres are pending review or unexplained. They are excluded from the claim until the checklist is resolved. Never claim them blindly.',
        'Open Eligibility Review and clear each blocked issue (sheet, asset/activity, meter, purchase trail, or issue-linked exception).',
      );
    }
    const tc =
      options.tankControls ??
      reviewPeriodTankControls(s, e, doc.accounts as LedgerAccount[], doc.movements as unknown as LitreMovement[], doc.tankWeeks as unknown as TankWeek[]);
    for (const m of tc.uncoveredTankIssueMovements) {
      rows.push({
        id: `tank-issue-week-missing:${m.id}`,
        severity: 'High',
        category: 'WeakControl',
        title: `Tank issue ${m.id} has no covering tank week`,
        explanationPlainEnglish: `This posted controlled-tank issue is dated ${displayDate(m.date)}, inside the selected claim period, but no tank week covers that tank and date. Its issue classification remains separate, but the period reconciliation is incomplete.`,
        suggestedAction: 'Create or restore the correct tank week, then deliberately accept its closing dip.',
        relatedRecordType: 'LitreMovement',
        relatedRecordId: m.id,
      });
    }
    for (const w of tc.missingAcceptedClosingWeeks) {
      rows.push({
        id: `tank-week-closing-unaccepted:${w.id}`,
        severity: 'High',
        category: 'WeakControl',
        title: `${w.isoWeek} has no accepted closing dip`,
        explanationPlainEnglish: `This tank week closes on ${w.weekEnd}, inside the selected claim period, but its closing dip has not been deliberately accepted. A typed or imported physical value and a resolved exception do not close the tank week.`,
        suggestedAction: 'Review the expected close against the physical dip, then deliberately accept the tank-week closing.',
        relatedRecordType: 'TankWeek',
        relatedRecordId: w.id,
      });
    }
    for (const p of tc.adjustmentProblems) {
      rows.push({
        id: `tank-week-adjustment-invalid:${p.week.id}`,
        severity: 'High',
        category: 'ReconciliationDifference',
        title: ADJUSTMENT_TITLE[p.reason](p.week.isoWeek),
        explanationPlainEnglish: adjustmentExplanation(p.reason, p.rawVarianceMl, p.currentAdjustmentCount),
        suggestedAction:
          p.reason === 'negative_stock'
            ? 'Correct the missing inflow, overstated issue, or other ledger error before accepting this tank-week closing.'
            : 'Reopen and re-accept the tank-week closing so the app safely replaces the current linked adjustment.',
        relatedRecordType: 'TankWeek',
        relatedRecordId: p.week.id,
      });
    }
  }
  for (const x of openExceptionsInScope(doc.exceptions as unknown as ExceptionRecord[], s, e, documentScopeRecords(doc))) {
    const detail = typeof x.detail === 'string' ? x.detail.trim() : '';
    rows.push({
      id: `exception-open:${x.id}`,
      severity: 'High',
      category: 'ClaimRisk',
      title: `Open exception: ${x.title}`,
      explanationPlainEnglish:
        detail !== '' ? detail : 'An open exception means the records are not yet defensible for that litre trail. Resolve or exclude it before finalising the claim.',
      suggestedAction: 'Review, correct, approve, or exclude this exception on the Exceptions screen.',
      relatedRecordType: 'ExceptionRecord',
      relatedRecordId: x.id,
    });
  }
  const overrides = overridesOf(options.overrides ?? doc.auditOverrides);
  return rows.map((row) => {
    const o = overrides.get(row.id);
    return { ...row, status: o ? o.status : 'Open', createdAt: at, updatedAt: o ? o.updatedAt : at };
  });
}

const SEVERITY_ORDER: Record<IssueSeverity, number> = { Critical: 0, High: 1, Warning: 2, Info: 3 };

/** Critical, High, Warning, Info; generation order within one severity. */
export function sortBySeverity(issues: readonly AuditIssue[]): AuditIssue[] {
  return issues.map((issue, i) => ({ issue, i })).sort((a, b) => SEVERITY_ORDER[a.issue.severity] - SEVERITY_ORDER[b.issue.severity] || a.i - b.i).map((x) => x.issue);
}

// ---- Overrides ----

export const ACCEPTED_RISK_NEEDS_NOTE = 'Accepted risks require a reviewer note explaining the reason.';
export const acceptRiskNeedsNote = (title: string): string => `Add a reviewer note before accepting the risk for "${title}".`;

export type OverrideResult = { ok: true; doc: DieselDocument } | { ok: false; message: string };

/**
 * Stores a row's status and note, replacing any earlier override of the id.
 * `accepting` marks the "Accept risk" button, whose refusal names the row.
 */
export function storeOverride(doc: DieselDocument, issue: Pick<AuditIssue, 'id' | 'title'>, status: IssueStatus, note: string, now: Date, accepting = false): OverrideResult {
  const reviewerNote = note.trim();
  if (status === 'AcceptedRisk' && reviewerNote === '') return { ok: false, message: accepting ? acceptRiskNeedsNote(issue.title) : ACCEPTED_RISK_NEEDS_NOTE };
  const kept = (doc.auditOverrides ?? []).filter((o) => (o as { issueId?: unknown } | null)?.issueId !== issue.id);
  const override: AuditOverride = { issueId: issue.id, status, reviewerNote, updatedAt: now.toISOString() };
  return { ok: true, doc: { ...doc, auditOverrides: [...kept, override] } };
}
