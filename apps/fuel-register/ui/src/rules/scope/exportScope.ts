// Export scope: which weekly sheets, exceptions and evidence records belong
// to a period's claim support, which are kept "Document-wide / unscoped"
// because their period cannot be decided, and the export context every
// period export of the claim shares.

import { periodIssues } from '../classification/rules';
import { selectedPeriod, type ClaimPeriod, type DieselDocument } from '../../document/claimDocument';
import { validDate } from '../../document/periodKey';
import type { LitreMovement } from '../ledger/ledger';
import { buildClaimSummary, type ClaimSummary } from '../refunds/claimSummary';
import { buildIssueRegister, exceptionsInScope, sortBySeverity, type AuditIssue } from '../register/issueRegister';
import { isoWeekOf, isoWeekRange } from '../sheets/isoWeek';
import { buildVat201Review, type Vat201Review } from '../vat201/vat201Review';

export type ExportScope = 'selected_period' | 'document_wide_unscoped' | 'outside_selected_period';

export const EXPORT_SCOPE_LABEL: Record<Exclude<ExportScope, 'outside_selected_period'>, string> = {
  selected_period: 'Selected period',
  document_wide_unscoped: 'Document-wide / unscoped',
};

export interface Scoped<R> {
  record: R;
  scope: Exclude<ExportScope, 'outside_selected_period'>;
  label: string;
  reason: string;
}

export interface ScopedRecords<S, E, V> {
  sheets: Scoped<S>[];
  exceptions: Scoped<E>[];
  evidence: Scoped<V>[];
}

type Rec = Record<string, unknown>;
type Verdict = { scope: ExportScope; reason: string };

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');
const dated = (v: unknown): v is string => typeof v === 'string' && validDate(v);

/** The scope of a date range against the period. */
export function rangeScope(periodStart: unknown, periodEnd: unknown, start: unknown, end: unknown): ExportScope {
  if (!dated(periodStart) || !dated(periodEnd) || periodStart > periodEnd) return 'document_wide_unscoped';
  if (!dated(start) || !dated(end) || start > end) return 'document_wide_unscoped';
  return start <= periodEnd && end >= periodStart ? 'selected_period' : 'outside_selected_period';
}

/** Whether the text names a real ISO week: YYYY-Www, week 01 to 53, its Monday mapping back to it. */
export function isRealIsoWeek(week: string): boolean {
  const m = /^\d{4}-W(\d{2})$/.exec(week);
  if (!m || Number(m[1]) < 1 || Number(m[1]) > 53) return false;
  try {
    return isoWeekOf(isoWeekRange(week).weekStart) === week;
  } catch {
    return false;
  }
}

interface PeriodRef {
  id: string;
  label: string;
  start: string;
  end: string;
}

const periodText = (p: PeriodRef) => `${p.label || p.id} (${p.start} to ${p.end})`;

function scoped<R>(record: R, scope: Exclude<ExportScope, 'outside_selected_period'>, reason: string): Scoped<R> {
  return { record, scope, label: EXPORT_SCOPE_LABEL[scope], reason };
}

export function classifyExportScope<S extends Rec, E extends Rec, V extends Rec>(
  periodStart: string | undefined,
  periodEnd: string | undefined,
  periods: readonly ClaimPeriod[],
  sheets: readonly S[],
  exceptions: readonly E[],
  evidence: readonly V[],
  movements: readonly Rec[],
  tankWeeks: readonly Rec[],
): ScopedRecords<S, E, V> {
  const validPeriod = dated(periodStart) && dated(periodEnd) && periodStart <= periodEnd;
  const storedValid: PeriodRef[] = periods
    .filter((p) => dated(p.startDate) && dated(p.endDate) && p.startDate <= p.endDate)
    .map((p) => ({ id: p.id, label: p.label, start: p.startDate, end: p.endDate }));

  // Sheets, by their week.
  const sheetScope = (s: Rec) => rangeScope(periodStart, periodEnd, s.weekStart, s.weekEnd);
  const outSheets: Scoped<S>[] = [];
  for (const s of sheets) {
    const scope = sheetScope(s);
    if (scope === 'selected_period') outSheets.push(scoped(s, scope, `Weekly sheet ${String(s.weekStart)} to ${String(s.weekEnd)} overlaps the selected period.`));
    else if (scope === 'document_wide_unscoped') {
      outSheets.push(
        scoped(
          s,
          scope,
          validPeriod
            ? 'The weekly sheet has invalid or unavailable period bounds, so it is retained document-wide for review.'
            : 'The selected period bounds are invalid or unavailable, so this weekly sheet is retained document-wide for review.',
        ),
      );
    }
  }
  const sheetsById = (id: string) => sheets.filter((s) => text(s.id) === id || text((s.identity as Rec | undefined)?.sheetId) === id);

  // Exceptions of the period's scope.
  const records = { movements: movements as { id?: unknown; date?: unknown }[], sheets: sheets as Rec[], tankWeeks: tankWeeks as Rec[] };
  const outExceptions: Scoped<E>[] = exceptionsInScope(exceptions, periodStart, periodEnd, records).map((e) => {
    if (!validPeriod) return scoped(e, 'document_wide_unscoped', 'The selected period bounds are invalid or unavailable, so this exception is retained document-wide.');
    const mv = text(e.relatedMovementId);
    const sh = text(e.relatedSheetId);
    const tw = text(e.relatedTankWeekId);
    if (!mv && !sh && !tw) return scoped(e, 'document_wide_unscoped', 'The exception has no dated source link and is retained document-wide.');
    const movementOk = () => {
      const found = movements.filter((m) => m.id === mv);
      return found.length === 1 && dated(found[0]!.date);
    };
    const sheetOk = () => {
      const found = sheetsById(sh);
      return found.length === 1 && sheetScope(found[0]!) !== 'document_wide_unscoped';
    };
    const weekOk = () => {
      const found = tankWeeks.filter((w) => w.id === tw);
      return found.length === 1 && dated(found[0]!.weekEnd);
    };
    if ((mv && !movementOk()) || (sh && !sheetOk()) || (tw && !weekOk())) {
      return scoped(e, 'document_wide_unscoped', 'A linked source record could not be resolved to one valid dated fact, so the exception is retained document-wide.');
    }
    return scoped(e, 'selected_period', 'Every linked source fact resolves deterministically and at least one affects the selected period.');
  });

  // Evidence: its movement attribution first, then its sheet, week or movements.
  const evidenceIdCount = new Map<string, number>();
  for (const v of evidence) evidenceIdCount.set(text(v.id), (evidenceIdCount.get(text(v.id)) ?? 0) + 1);
  const movementsByEvidence = new Map<string, Rec[]>();
  for (const m of movements) {
    const r = text(m.evidenceId);
    if (r === '') continue;
    const list = movementsByEvidence.get(r);
    if (list) list.push(m);
    else movementsByEvidence.set(r, [m]);
  }
  const exactSelected = validPeriod ? storedValid.filter((p) => p.start === periodStart && p.end === periodEnd) : [];
  const containing = (date: string) => storedValid.filter((p) => p.start <= date && date <= p.end);

  type Attribution = null | { scope: ExportScope; reason: string; period?: PeriodRef };
  const attribution = (r: string): Attribution => {
    const linked = r === '' ? [] : (movementsByEvidence.get(r) ?? []);
    if (linked.length === 0) return null;
    const unscoped = (reason: string): Attribution => ({ scope: 'document_wide_unscoped', reason });
    if ((evidenceIdCount.get(r) ?? 0) > 1) return unscoped(`Evidence ID ${r} is not unique, so its ledger-movement links are ambiguous and the evidence is retained document-wide.`);
    if (!validPeriod) return unscoped('The selected period bounds are invalid or unavailable, so movement-linked evidence is retained document-wide.');
    if (exactSelected.length !== 1) return unscoped('The selected claim period does not resolve uniquely in the period register, so movement-linked evidence is retained document-wide.');
    const found = new Map<string, PeriodRef>();
    for (const m of linked) {
      const id = String(m.id);
      if (!dated(m.date)) return unscoped(`Ledger movement ${id} has an invalid or missing date, so evidence ${r} cannot be assigned to one claim period.`);
      const covering = containing(m.date);
      if (covering.length === 0) return unscoped(`Ledger movement ${id} is not covered by one configured claim period, so evidence ${r} is retained document-wide.`);
      if (covering.length > 1) return unscoped(`Ledger movement ${id} falls in overlapping claim periods, so evidence ${r} is retained document-wide.`);
      const p = covering[0]!;
      found.set(`${p.id}\u0000${p.start}\u0000${p.end}`, p);
    }
    if (found.size > 1) return unscoped(`Evidence ${r} is linked to movements in multiple claim periods, so it is retained document-wide rather than assigned ambiguously.`);
    const period = [...found.values()][0]!;
    const selected = period.id === exactSelected[0]!.id && period.start === exactSelected[0]!.start && period.end === exactSelected[0]!.end;
    const n = linked.length;
    return {
      scope: selected ? 'selected_period' : 'outside_selected_period',
      reason: `All ${n} ledger movement ${n === 1 ? 'link' : 'links'} resolve to claim period ${periodText(period)}.`,
      period,
    };
  };
  const conflict = (a: Attribution, label: string, start: string, end: string): string | null => {
    if (!a) return null;
    if (a.scope === 'document_wide_unscoped') return `${label} cannot be used as the sole period attribution because the same evidence has unresolved ledger-movement links. ${a.reason}`;
    const p = a.period!;
    const agrees = storedValid.some((q) => q.start <= end && q.end >= start && q.id === p.id && q.start === p.start && q.end === p.end);
    return agrees ? null : `${label} conflicts with the ledger-movement attribution to ${periodText(p)}, so the evidence is retained document-wide.`;
  };

  const outEvidence: Scoped<V>[] = [];
  for (const v of evidence) {
    const verdict = evidenceVerdict(v);
    if (verdict.scope !== 'outside_selected_period') outEvidence.push(scoped(v, verdict.scope, verdict.reason));
  }
  function evidenceVerdict(v: V): Verdict {
    const a = attribution(text(v.id));
    const unscoped = (reason: string): Verdict => ({ scope: 'document_wide_unscoped', reason });
    const s = text(v.sheetId);
    if (s !== '') {
      const found = sheetsById(s);
      if (found.length === 0) return unscoped(`The linked weekly sheet ${s} is missing, so this orphan evidence is retained document-wide.`);
      if (found.length > 1) return unscoped(`The linked weekly sheet ${s} is ambiguous, so this evidence is retained document-wide.`);
      const sheet = found[0]!;
      const scope = sheetScope(sheet);
      if (scope === 'document_wide_unscoped') {
        return unscoped(
          validPeriod
            ? `The linked weekly sheet ${s} has invalid period bounds, so this evidence is retained document-wide.`
            : 'The selected period bounds are invalid or unavailable, so this linked evidence is retained document-wide.',
        );
      }
      const c = conflict(a, `The linked weekly sheet ${s}`, sheet.weekStart as string, sheet.weekEnd as string);
      if (c) return unscoped(c);
      return scope === 'outside_selected_period' ? { scope, reason: '' } : { scope, reason: `The linked weekly sheet ${s} overlaps the selected period.` };
    }
    const w = text(v.isoWeek);
    if (w !== '') {
      if (!isRealIsoWeek(w)) return unscoped(`The evidence ISO week ${w} is invalid, so the record is retained document-wide.`);
      const range = isoWeekRange(w);
      const scope = rangeScope(periodStart, periodEnd, range.weekStart, range.weekEnd);
      if (scope === 'document_wide_unscoped') return unscoped('The selected period bounds are invalid or unavailable, so this ISO-week evidence is retained document-wide.');
      const c = conflict(a, `Evidence ISO week ${w}`, range.weekStart, range.weekEnd);
      if (c) return unscoped(c);
      return scope === 'outside_selected_period' ? { scope, reason: '' } : { scope, reason: `Evidence ISO week ${w} overlaps the selected period.` };
    }
    if (a) return { scope: a.scope, reason: a.reason };
    return unscoped(
      'The evidence has no resolvable weekly-sheet link, source ISO week, or ledger-movement link. Its attachment date is audit metadata, not proof of claim-period scope.',
    );
  }

  return { sheets: outSheets, exceptions: outExceptions, evidence: outEvidence };
}

/** The record with its scope fields, as exported. */
export const withScopeFields = <R extends object>(s: Scoped<R>): R & { exportScope: string; exportScopeLabel: string; exportScopeReason: string } => ({
  ...s.record,
  exportScope: s.scope,
  exportScopeLabel: s.label,
  exportScopeReason: s.reason,
});

// ---- Export context ----

export interface ExportContext {
  doc: DieselDocument;
  selectedPeriod: ClaimPeriod | undefined;
  periodPurchases: Rec[];
  periodIssues: LitreMovement[];
  periodMovements: Rec[];
  periodTankWeeks: Rec[];
  supportRecords: ScopedRecords<Rec, Rec, Rec>;
  periodWeeklyPdfImports: Rec[];
  auditIssues: AuditIssue[];
  claimSummary: ClaimSummary;
  vat201Review: Vat201Review;
  generatedAt: string;
}

export function buildExportContext(doc: DieselDocument, now: Date = new Date()): ExportContext {
  const chosen = selectedPeriod(doc);
  const start = chosen?.startDate;
  const end = chosen?.endDate;
  const valid = dated(start) && dated(end) && start <= end;
  const inPeriod = (d: unknown) => valid && typeof d === 'string' && (start as string) <= d && d <= (end as string);
  const movements = doc.movements as Rec[];
  const supportRecords = classifyExportScope(start, end, doc.periods, doc.sheets as Rec[], doc.exceptions as Rec[], doc.evidence as Rec[], movements, doc.tankWeeks as Rec[]);
  const sheetIds = new Set(supportRecords.sheets.flatMap((s) => [text(s.record.id), text((s.record.identity as Rec | undefined)?.sheetId)].filter((x) => x !== '')));
  const evidenceIds = new Set(supportRecords.evidence.map((e) => text(e.record.id)).filter((x) => x !== ''));
  const claimSummary = buildClaimSummary(doc, { now });
  const auditIssues = sortBySeverity(
    buildIssueRegister(doc, { periodStart: start, periodEnd: end, periodId: chosen?.id, periodLabel: chosen?.label, overrides: doc.auditOverrides, now, unresolvedLitres: claimSummary.unresolvedIssueLitres }),
  );
  return {
    doc,
    selectedPeriod: chosen,
    periodPurchases: (doc.purchases as Rec[]).filter((p) => inPeriod(p.date)),
    periodIssues: valid ? periodIssues(doc, start, end) : [],
    periodMovements: chosen ? movements.filter((m) => m.status !== 'draft' && inPeriod(m.date)) : [],
    periodTankWeeks: (doc.tankWeeks as Rec[]).filter((w) => inPeriod(w.weekEnd)),
    supportRecords,
    periodWeeklyPdfImports: (doc.weeklyPdfImports as Rec[]).filter((r) => sheetIds.has(text(r.sheetId)) || evidenceIds.has(text(r.evidenceId))),
    auditIssues,
    claimSummary,
    vat201Review: buildVat201Review(doc, chosen, claimSummary, auditIssues, now),
    generatedAt: now.toISOString(),
  };
}
