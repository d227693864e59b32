// The fixed rules that classify every diesel issue of a claim period
// before anyone looks at it, the facts they read (sheet, meter, purchase
// trail, exceptions), the snapshots a review is tied to, and the period
// review's exact millilitre allocations. Nothing here is stored: every
// figure is computed from the claim document on demand.

import type { CaptureRow } from '../capture/captureRows';
import type { ClaimPeriod, DieselDocument, LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { purchaseRouting, type Purchase } from '../ledger/purchases';
import type { Activity, ActivityEligibility, Asset } from '../registers/registers';
import { isoWeekOf } from '../sheets/isoWeek';
import type { WeeklySheet } from '../sheets/weeklySheet';
import { apportion } from '../review-items/apportion';
import { canonicalJson } from './canonicalJson';

export { canonicalJson };

export type Bucket = 'fully_eligible' | 'mixed' | 'non_eligible' | 'pending_review' | 'unexplained' | 'excluded';

export interface SystemAssessment {
  movementId: string;
  litresMl: number;
  bucket: Bucket;
  failedTests: string[];
  blockingFacts?: string[];
}

export interface EligibilityReport {
  periodStart: string;
  periodEnd: string;
  fullyEligibleMl: number;
  pendingReviewMl: number;
  mixedMl: number;
  nonEligibleMl: number;
  unexplainedMl: number;
  excludedMl: number;
  lines: SystemAssessment[];
}

export interface IssueFacts {
  movement: LitreMovement;
  asset: Asset | null;
  activity: Activity | null;
  sheetSignedAndImported: boolean;
  meterPresentAndNonDecreasing: boolean;
  purchaseTrailComplete: boolean;
  openExceptionAttached: boolean;
  activityDefaultEligibility: ActivityEligibility;
}

export type FactOverrides = Partial<
  Pick<IssueFacts, 'sheetSignedAndImported' | 'meterPresentAndNonDecreasing' | 'purchaseTrailComplete' | 'openExceptionAttached'> & {
    activityEligibleUnderRules: boolean;
  }
>;

export const MIXED_USE_NOTICE = 'The asset is configured as mixed use. The qualifying activity does not by itself determine the percentage.';
const OLDER_MIXED_NOTICE = 'Mixed-use asset requires explicit apportionment';
const NON_ELIGIBLE_REASONS = ['Asset default usage is non-eligible', 'Activity is not eligible under the rules'];

const ISSUE_TYPES = new Set(['tank_issue', 'garage_fill']);
const SIGNED_STATUSES = new Set(['Imported', 'Posted', 'Reviewed', 'Locked']);

/** A posted tank issue or direct fill. */
export const isIssue = (m: { status?: unknown; type?: unknown }): boolean => m.status === 'posted' && ISSUE_TYPES.has(m.type as string);

/** The activity's treatment, from the older boolean when it has none. */
export function resolvedTreatment(activity: { defaultEligibility?: unknown; eligibleUnderRules?: unknown }): ActivityEligibility {
  const stored = activity.defaultEligibility;
  if (stored === 'qualifying' || stored === 'non_qualifying' || stored === 'review') return stored;
  if (activity.eligibleUnderRules === true) return 'qualifying';
  if (activity.eligibleUnderRules === false) return 'non_qualifying';
  return 'review';
}

export function assessIssue(facts: IssueFacts): SystemAssessment {
  const { movement, asset, activity } = facts;
  const n: string[] = [];
  const b: string[] = [];
  if (!Number.isSafeInteger(movement.litresMl) || !(movement.litresMl > 0)) b.push('Litres missing or invalid');
  if (!isIssue(movement)) b.push('Movement is not a valid posted issue');
  if (asset) {
    if (asset.defaultUsage === 'non_eligible') n.push('Asset default usage is non-eligible');
    else if (asset.defaultUsage === 'pending_review') b.push('Asset default usage is pending review');
    if (asset.active === false) b.push('Asset inactive');
  } else {
    b.push('Asset unknown');
  }
  if (!facts.sheetSignedAndImported) b.push('Sheet not signed/imported');
  if (activity && activity.active !== false) {
    if (facts.activityDefaultEligibility === 'non_qualifying') n.push('Activity is not eligible under the rules');
    else if (facts.activityDefaultEligibility === 'review') b.push('Activity default eligibility requires review');
  } else if (activity) {
    b.push('Activity inactive');
  } else {
    b.push('Activity unknown');
  }
  if (!facts.meterPresentAndNonDecreasing) b.push('Meter evidence is invalid, decreasing or ambiguous');
  if (!facts.purchaseTrailComplete) b.push('Purchase trail incomplete');
  if (facts.openExceptionAttached) b.push('Open exception attached');
  const base = { movementId: movement.id, litresMl: movement.litresMl };
  if (asset && n.length > 0) return { ...base, bucket: 'non_eligible', failedTests: [...n, ...b], blockingFacts: b };
  if (asset?.defaultUsage === 'mixed' && b.length === 0) return { ...base, bucket: 'mixed', failedTests: [MIXED_USE_NOTICE], blockingFacts: [] };
  if (b.length === 0) return { ...base, bucket: 'fully_eligible', failedTests: [], blockingFacts: [] };
  return { ...base, bucket: 'pending_review', failedTests: [...n, ...b], blockingFacts: b };
}

/** The assessment's blocking facts, unique and sorted. */
export function blockingFactsOf(assessment: SystemAssessment): string[] {
  let facts: string[];
  if (assessment.blockingFacts) facts = assessment.blockingFacts;
  else if (assessment.bucket === 'non_eligible') facts = assessment.failedTests.filter((t) => !NON_ELIGIBLE_REASONS.includes(t));
  else if (assessment.bucket === 'mixed') facts = assessment.failedTests.filter((t) => t !== MIXED_USE_NOTICE && t !== OLDER_MIXED_NOTICE);
  else facts = assessment.failedTests;
  return [...new Set(facts)].sort();
}

// ---- The document's lookups, built once per document ----

interface ExceptionRef {
  id?: unknown;
  kind?: unknown;
  status?: unknown;
  relatedMovementId?: unknown;
  relatedSheetId?: unknown;
  relatedTankWeekId?: unknown;
}

interface TankWeekRef {
  id: string;
  tankAccountId: string;
  weekStart: string;
  weekEnd: string;
}

interface Lookups {
  accounts: Map<string, LedgerAccount>;
  assetByAccount: Map<string, Asset>;
  activityById: Map<string, Activity>;
  activityByCode: Map<string, Activity>;
  sheetById: Map<string, WeeklySheet>;
  sheetByPrinted: Map<string, WeeklySheet>;
  rowsById: Map<string, CaptureRow[]>;
  issuesByAccount: Map<string, LitreMovement[]>;
  purchaseById: Map<string, Purchase>;
  movementsByPurchase: Map<string, LitreMovement[]>;
  tankWeeksByAccount: Map<string, TankWeekRef[]>;
  exceptions: ExceptionRef[];
  /** Meter facts and row links of each issue, filled as they are asked for. */
  meters: Map<LitreMovement, MeterEvidence>;
  fills: Map<LitreMovement, Fill>;
  days: Map<string, MachineDays>;
}

const cache = new WeakMap<DieselDocument, Lookups>();

function push<K, V>(map: Map<K, V[]>, key: K, value: V): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

function lookupsOf(doc: DieselDocument): Lookups {
  const known = cache.get(doc);
  if (known) return known;
  const l: Lookups = {
    accounts: new Map(),
    assetByAccount: new Map(),
    activityById: new Map(),
    activityByCode: new Map(),
    sheetById: new Map(),
    sheetByPrinted: new Map(),
    rowsById: new Map(),
    issuesByAccount: new Map(),
    purchaseById: new Map(),
    movementsByPurchase: new Map(),
    tankWeeksByAccount: new Map(),
    exceptions: (doc.exceptions ?? []) as ExceptionRef[],
    meters: new Map(),
    fills: new Map(),
    days: new Map(),
  };
  for (const a of doc.accounts ?? []) if (a && typeof a.id === 'string' && !l.accounts.has(a.id)) l.accounts.set(a.id, a);
  for (const a of (doc.assets ?? []) as Asset[]) if (a && typeof a.accountId === 'string' && !l.assetByAccount.has(a.accountId)) l.assetByAccount.set(a.accountId, a);
  for (const a of (doc.activities ?? []) as Activity[]) {
    if (!a) continue;
    if (typeof a.id === 'string' && !l.activityById.has(a.id)) l.activityById.set(a.id, a);
    const code = String(a.code ?? '').trim().toUpperCase();
    if (code !== '' && !l.activityByCode.has(code)) l.activityByCode.set(code, a);
  }
  for (const s of (doc.sheets ?? []) as unknown as WeeklySheet[]) {
    if (!s) continue;
    if (!l.sheetById.has(s.id)) l.sheetById.set(s.id, s);
    const printed = s.identity?.sheetId;
    if (typeof printed === 'string' && !l.sheetByPrinted.has(printed)) l.sheetByPrinted.set(printed, s);
  }
  for (const r of (doc.captureRows ?? []) as unknown as CaptureRow[]) if (r) push(l.rowsById, r.id, r);
  for (const m of (doc.movements ?? []) as unknown as LitreMovement[]) {
    if (!m) continue;
    if (isIssue(m)) push(l.issuesByAccount, m.destinationAccountId, m);
    if (typeof m.purchaseId === 'string') push(l.movementsByPurchase, m.purchaseId, m);
  }
  for (const p of (doc.purchases ?? []) as unknown as Purchase[]) if (p && !l.purchaseById.has(p.id)) l.purchaseById.set(p.id, p);
  for (const w of (doc.tankWeeks ?? []) as unknown as TankWeekRef[]) if (w) push(l.tankWeeksByAccount, w.tankAccountId, w);
  cache.set(doc, l);
  return l;
}

const sheetOfMovement = (l: Lookups, m: { sheetId?: unknown }): WeeklySheet | undefined =>
  typeof m.sheetId === 'string' ? (l.sheetById.get(m.sheetId) ?? l.sheetByPrinted.get(m.sheetId)) : undefined;

function activityOf(l: Lookups, m: LitreMovement): Activity | null {
  if (typeof m.activityId === 'string') {
    const byId = l.activityById.get(m.activityId);
    if (byId) return byId;
  }
  const code = String(m.activityCode ?? '').trim().toUpperCase();
  return code === '' ? null : (l.activityByCode.get(code) ?? null);
}

function captureRowOf(l: Lookups, m: LitreMovement): CaptureRow | undefined {
  if (typeof m.sheetRowId !== 'string') return undefined;
  const rows = l.rowsById.get(m.sheetRowId);
  if (!rows) return undefined;
  const sheet = sheetOfMovement(l, m);
  const names = new Set<unknown>([m.sheetId, sheet?.id, sheet?.identity?.sheetId].filter((v) => v !== undefined));
  if (names.size === 0) return rows[0];
  return rows.find((r) => names.has(r.sheetId));
}

const finiteMeter = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

// ---- Meter evidence ----

export interface MeterEvidence {
  captureRowId: string | null;
  captureSheetId: string | null;
  captureRowVoided: boolean | null;
  meterReading: number | null;
  priorMovementId: string | null;
  priorCaptureRowId: string | null;
  priorMeterReading: number | null;
  presentAndNonDecreasing: boolean;
}

interface Fill {
  movement: LitreMovement;
  row: CaptureRow | undefined;
  sheet: WeeklySheet | undefined;
  /** The row and sheet make a valid link for the movement. */
  linked: boolean;
  meter: number | null;
}

function fillOf(l: Lookups, m: LitreMovement): Fill {
  const known = l.fills.get(m);
  if (known) return known;
  const row = captureRowOf(l, m);
  const sheet = row ? (l.sheetById.get(row.sheetId) ?? sheetOfMovement(l, m)) : undefined;
  const linked =
    !!row &&
    !!sheet &&
    !row.voided &&
    row.date === m.date &&
    Number.isInteger(row.rowNumber) &&
    row.rowNumber >= 1 &&
    sheet.weekStart <= m.date &&
    m.date <= sheet.weekEnd;
  const meter = row ? finiteMeter(row.meterReading) : m.type === 'garage_fill' ? finiteMeter(m.meterReading) : null;
  const fill = { movement: m, row, sheet, linked, meter };
  l.fills.set(m, fill);
  return fill;
}

const weekOfDate = new Map<string, string>();
function weekOf(date: string): string {
  let week = weekOfDate.get(date);
  if (week === undefined) {
    week = isoWeekOf(date);
    if (weekOfDate.size < 100_000) weekOfDate.set(date, week);
  }
  return week;
}

/** Fills on one sheet and one ISO week with distinct row numbers, by row number; null when they are not. */
function sameSheetOrder(fills: readonly Fill[]): Fill[] | null {
  if (!fills.every((f) => f.linked)) return null;
  const sheet = fills[0]!.sheet!.id;
  const week = weekOf(fills[0]!.movement.date);
  const numbers = new Set<number>();
  for (const f of fills) {
    if (f.sheet!.id !== sheet || weekOf(f.movement.date) !== week || numbers.has(f.row!.rowNumber)) return null;
    numbers.add(f.row!.rowNumber);
  }
  return [...fills].sort((a, b) => a.row!.rowNumber - b.row!.rowNumber);
}

/** A machine's issues grouped by date, the dates in order. */
interface MachineDays {
  dates: string[];
  byDate: Map<string, LitreMovement[]>;
}

function machineDays(l: Lookups, account: string): MachineDays {
  const known = l.days.get(account);
  if (known) return known;
  const byDate = new Map<string, LitreMovement[]>();
  for (const m of l.issuesByAccount.get(account) ?? []) push(byDate, String(m.date), m);
  const days = { dates: [...byDate.keys()].sort(), byDate };
  l.days.set(account, days);
  return days;
}

/** The index of the last date before the given one, or -1. */
function lastDateBefore(dates: readonly string[], date: string): number {
  let low = 0;
  let high = dates.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (dates[mid]! < date) low = mid + 1;
    else high = mid;
  }
  return low - 1;
}

function meterEvidence(l: Lookups, t: LitreMovement): MeterEvidence {
  const known = l.meters.get(t);
  if (known) return known;
  const self = fillOf(l, t);
  const days = machineDays(l, t.destinationAccountId);
  const othersOn = (date: string) => (days.byDate.get(date) ?? []).filter((m) => m !== t && m.id !== t.id).map((m) => fillOf(l, m));
  let ambiguous = false;
  let prior: Fill | undefined;
  const sameDay = othersOn(t.date).filter((f) => !f.row?.voided);
  if (sameDay.length > 0) {
    const ordered = sameSheetOrder([self, ...sameDay]);
    if (!ordered) ambiguous = true;
    else {
      const at = ordered.indexOf(self);
      prior = at > 0 ? ordered[at - 1] : undefined;
      if (prior && prior.meter === null) ambiguous = true;
    }
  }
  if (!ambiguous && !prior) {
    // The latest earlier day with a fill that carries a meter.
    for (let d = lastDateBefore(days.dates, t.date); d >= 0; d--) {
      const onLatest = othersOn(days.dates[d]!).filter((f) => f.meter !== null && !f.row?.voided);
      if (onLatest.length === 0) continue;
      if (onLatest.length === 1) prior = onLatest[0];
      else {
        const ordered = sameSheetOrder(onLatest);
        if (!ordered) ambiguous = true;
        else prior = ordered[ordered.length - 1];
      }
      break;
    }
  }
  const carried = (v: unknown) => v !== null && v !== undefined;
  const captured = self.row ? carried(self.row.meterReading) : carried(t.meterReading);
  const link = t.type === 'tank_issue' ? self.linked : !self.row || !self.row.voided;
  const meter = self.meter;
  const passes =
    link &&
    (!captured || (!ambiguous && meter !== null && meter >= 0 && (!prior || prior.meter === null || meter >= prior.meter)));
  const evidence: MeterEvidence = {
    captureRowId: self.row?.id ?? null,
    captureSheetId: self.row?.sheetId ?? null,
    captureRowVoided: self.row ? self.row.voided === true : null,
    meterReading: meter,
    priorMovementId: prior?.movement.id ?? null,
    priorCaptureRowId: prior?.row?.id ?? null,
    priorMeterReading: prior?.meter ?? null,
    presentAndNonDecreasing: passes,
  };
  l.meters.set(t, evidence);
  return evidence;
}

export const checkMeterEvidence = (doc: DieselDocument, movement: LitreMovement): MeterEvidence => meterEvidence(lookupsOf(doc), movement);

// ---- Purchase trail ----

interface TrailDestination {
  kind: string | null;
  entityId: string | null;
  accountId: string | null;
  litresMl: number | null;
  meterReading: number | null;
  activityId: string | null;
  activityCode: string | null;
}

export interface PurchaseTrail {
  id: string;
  date: string | null;
  supplier: string | null;
  invoiceNumber: string | null;
  litresMl: number | null;
  destinationKind: string | null;
  destinations: TrailDestination[];
  sourceDocumentReference: string | null;
  evidenceId: string | null;
  trailComplete: boolean;
}

const orNull = <T>(value: T | undefined | null): T | null => (value === undefined || value === null ? null : value);
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function compareNullable(a: string | number | null, b: string | number | null): number {
  if (a === b) return 0;
  if (a === null) return -1;
  if (b === null) return 1;
  return a < b ? -1 : 1;
}

function normalDestinations(p: Purchase): TrailDestination[] {
  const list = Array.isArray(p.destinations) ? p.destinations : [];
  return list
    .map((d) => ({
      kind: textOrNull(d?.kind),
      entityId: textOrNull(d?.entityId),
      accountId: textOrNull(d?.accountId),
      litresMl: finiteMeter(d?.litresMl),
      meterReading: finiteMeter(d?.meterReading),
      activityId: textOrNull(d?.activityId),
      activityCode: textOrNull(d?.activityCode),
    }))
    .sort(
      (a, b) =>
        compareNullable(a.accountId, b.accountId) ||
        compareNullable(a.entityId, b.entityId) ||
        compareNullable(a.litresMl, b.litresMl) ||
        compareNullable(a.meterReading, b.meterReading) ||
        compareNullable(a.activityId, b.activityId) ||
        compareNullable(a.activityCode, b.activityCode),
    );
}

const sortedRoutes = (routes: unknown[]): string[] => routes.map(canonicalJson).sort();

function purchaseTrail(doc: DieselDocument, l: Lookups, t: LitreMovement): PurchaseTrail | null {
  if (typeof t.purchaseId !== 'string') return null;
  const p = l.purchaseById.get(t.purchaseId);
  if (!p) return null;
  const destinations = normalDestinations(p);
  const tMeter = finiteMeter(t.meterReading);
  const matching = destinations.some(
    (d) =>
      d.kind === 'direct_asset' &&
      d.accountId === t.destinationAccountId &&
      d.litresMl === t.litresMl &&
      d.meterReading === tMeter &&
      d.activityId === orNull(t.activityId) &&
      d.activityCode === orNull(t.activityCode),
  );
  const expected = sortedRoutes(
    destinations.map((d) => {
      const direct = d.kind === 'direct_asset';
      return {
        type: direct ? 'garage_fill' : 'purchase',
        accountId: d.accountId,
        litresMl: d.litresMl,
        meterReading: direct ? d.meterReading : null,
        activityId: direct ? d.activityId : null,
        activityCode: direct ? d.activityCode : null,
      };
    }),
  );
  const posted = (l.movementsByPurchase.get(p.id) ?? []).filter((m) => m.status === 'posted' && m.type !== 'reversal');
  const postedRoutes = sortedRoutes(
    posted.map((m) => {
      const direct = m.type === 'garage_fill';
      return {
        type: direct ? 'garage_fill' : 'purchase',
        accountId: orNull(m.destinationAccountId),
        litresMl: finiteMeter(m.litresMl),
        meterReading: direct ? finiteMeter(m.meterReading) : null,
        activityId: direct ? orNull(m.activityId) : null,
        activityCode: direct ? orNull(m.activityCode) : null,
      };
    }),
  );
  const supplierId = doc.supplierAccountId;
  const destinationsMl = destinations.reduce((s, d) => s + (d.litresMl ?? 0), 0);
  const balanced =
    purchaseRouting(p, l.movementsByPurchase.get(p.id) ?? []).balanced &&
    destinationsMl === p.litresMl &&
    expected.length === postedRoutes.length &&
    expected.every((r, i) => r === postedRoutes[i]) &&
    posted.includes(t) &&
    posted.every((m) => m.sourceAccountId === supplierId && m.date === p.date);
  const supplier = l.accounts.get(supplierId);
  const trailComplete =
    isIssue(t) &&
    t.type === 'garage_fill' &&
    t.sourceAccountId === supplierId &&
    supplier?.kind === 'supplier' &&
    supplier.active === true &&
    p.date === t.date &&
    (p.destinationKind === 'direct_asset' || p.destinationKind === 'split') &&
    matching &&
    balanced;
  return {
    id: p.id,
    date: textOrNull(p.date),
    supplier: textOrNull(p.supplier),
    invoiceNumber: textOrNull(p.invoiceNumber),
    litresMl: finiteMeter(p.litresMl),
    destinationKind: textOrNull(p.destinationKind),
    destinations,
    sourceDocumentReference: textOrNull(p.sourceDocumentReference),
    evidenceId: textOrNull(p.evidenceId),
    trailComplete,
  };
}

export const checkPurchaseTrail = (doc: DieselDocument, movement: LitreMovement): PurchaseTrail | null => purchaseTrail(doc, lookupsOf(doc), movement);

// ---- Facts and the report ----

function coveringTankWeek(l: Lookups, m: LitreMovement): TankWeekRef | undefined {
  return (l.tankWeeksByAccount.get(m.sourceAccountId) ?? []).find((w) => w.weekStart <= m.date && m.date <= w.weekEnd);
}

/** The exceptions other than tank variances that name the movement, its sheet or the tank week covering it. */
function linkedExceptions(l: Lookups, m: LitreMovement): ExceptionRef[] {
  if (l.exceptions.length === 0) return [];
  const sheet = sheetOfMovement(l, m);
  const sheetNames = new Set<unknown>([m.sheetId, sheet?.id, sheet?.identity?.sheetId].filter((v) => v !== undefined));
  const week = coveringTankWeek(l, m);
  return l.exceptions.filter(
    (e) =>
      e &&
      e.kind !== 'tank_variance' &&
      (e.relatedMovementId === m.id || (e.relatedSheetId !== undefined && sheetNames.has(e.relatedSheetId)) || (week !== undefined && e.relatedTankWeekId === week.id)),
  );
}

function factsOf(doc: DieselDocument, l: Lookups, m: LitreMovement, overrides: FactOverrides = {}): IssueFacts {
  const asset = l.assetByAccount.get(m.destinationAccountId) ?? null;
  const activity = activityOf(l, m);
  let treatment: ActivityEligibility = activity ? resolvedTreatment(activity) : 'review';
  if (overrides.activityEligibleUnderRules !== undefined) treatment = overrides.activityEligibleUnderRules ? 'qualifying' : 'non_qualifying';
  const sheet = sheetOfMovement(l, m);
  const signed =
    m.type === 'garage_fill' || (!!sheet && SIGNED_STATUSES.has(sheet.status) && sheet.closeBlock?.foremanSignaturePresent === true);
  let trail: boolean;
  if (m.type === 'tank_issue') {
    const source = l.accounts.get(m.sourceAccountId);
    trail = source?.kind === 'tank' && source.active === true;
  } else if (m.type === 'garage_fill') trail = purchaseTrail(doc, l, m)?.trailComplete === true;
  else trail = false;
  return {
    movement: m,
    asset,
    activity,
    activityDefaultEligibility: treatment,
    sheetSignedAndImported: overrides.sheetSignedAndImported ?? signed,
    meterPresentAndNonDecreasing: overrides.meterPresentAndNonDecreasing ?? meterEvidence(l, m).presentAndNonDecreasing,
    purchaseTrailComplete: overrides.purchaseTrailComplete ?? trail,
    openExceptionAttached: overrides.openExceptionAttached ?? linkedExceptions(l, m).some((e) => e.status === 'Open'),
  };
}

/** The posted issues dated inside the period, in the ledger's order; none when its dates are missing or reversed. */
export function periodIssues(doc: DieselDocument, start: string | undefined, end: string | undefined): LitreMovement[] {
  if (!start || !end || start > end) return [];
  return (doc.movements as unknown as LitreMovement[]).filter((m) => m && isIssue(m) && typeof m.date === 'string' && start <= m.date && m.date <= end);
}

export function buildEligibilityReport(doc: DieselDocument, start: string, end: string, overrides?: FactOverrides): EligibilityReport {
  const l = lookupsOf(doc);
  const lines = periodIssues(doc, start, end).map((m) => assessIssue(factsOf(doc, l, m, overrides)));
  const sum = (bucket: Bucket) => lines.reduce((s, line) => (line.bucket === bucket ? s + line.litresMl : s), 0);
  return {
    periodStart: start,
    periodEnd: end,
    fullyEligibleMl: sum('fully_eligible'),
    pendingReviewMl: sum('pending_review'),
    mixedMl: sum('mixed'),
    nonEligibleMl: sum('non_eligible'),
    unexplainedMl: sum('unexplained'),
    excludedMl: sum('excluded'),
    lines,
  };
}

// ---- Review context ----

export interface ReviewContext {
  movementSnapshot: Record<string, unknown>;
  sourceAccountSnapshot: Record<string, unknown> | null;
  assetSnapshot: Record<string, unknown> | null;
  activitySnapshot: Record<string, unknown> | null;
  sheetSnapshot: Record<string, unknown> | null;
  meterSnapshot: MeterEvidence;
  purchaseSnapshot: PurchaseTrail | null;
  issueExceptionSnapshot: Record<string, unknown>[];
  reviewInputFingerprint: string;
}

export const REVIEW_FINGERPRINT_TAG = 'diesel-item-review-v1';

function reviewContext(doc: DieselDocument, l: Lookups, period: Pick<ClaimPeriod, 'id' | 'startDate' | 'endDate'>, m: LitreMovement, assessment: SystemAssessment): ReviewContext {
  const movementSnapshot = {
    id: m.id,
    date: orNull(m.date),
    litresMl: orNull(m.litresMl),
    status: orNull(m.status),
    type: orNull(m.type),
    sourceAccountId: orNull(m.sourceAccountId),
    destinationAccountId: orNull(m.destinationAccountId),
    purchaseId: orNull(m.purchaseId),
    evidenceId: orNull(m.evidenceId),
    activityId: orNull(m.activityId),
    activityCode: orNull(m.activityCode),
    sheetId: orNull(m.sheetId),
    sheetRowId: orNull(m.sheetRowId),
    meterReading: finiteMeter(m.meterReading),
  };
  const source = l.accounts.get(m.sourceAccountId);
  const sourceAccountSnapshot = source ? { id: source.id, kind: orNull(source.kind), active: orNull(source.active), entityId: orNull(source.entityId as string | undefined) } : null;
  const asset = l.assetByAccount.get(m.destinationAccountId);
  const assetSnapshot = asset
    ? { id: asset.id, code: orNull(asset.code), name: orNull(asset.name), assetType: orNull(asset.assetType), defaultUsage: orNull(asset.defaultUsage), active: orNull(asset.active) }
    : null;
  const activity = activityOf(l, m);
  const treatment = activity ? resolvedTreatment(activity) : null;
  const activitySnapshot = activity
    ? { id: activity.id, code: orNull(activity.code), name: orNull(activity.name), defaultEligibility: treatment, eligibleUnderRules: treatment === 'qualifying', active: orNull(activity.active) }
    : null;
  const sheet = sheetOfMovement(l, m);
  const sheetSnapshot = sheet
    ? { id: sheet.id, printedSheetId: orNull(sheet.identity?.sheetId), status: orNull(sheet.status), foremanSignaturePresent: orNull(sheet.closeBlock?.foremanSignaturePresent) }
    : null;
  const meterSnapshot = meterEvidence(l, m);
  const purchaseSnapshot = purchaseTrail(doc, l, m);
  const issueExceptionSnapshot = linkedExceptions(l, m)
    .map((e) => ({
      id: orNull(e.id),
      kind: orNull(e.kind),
      status: orNull(e.status),
      relatedMovementId: orNull(e.relatedMovementId),
      relatedSheetId: orNull(e.relatedSheetId),
      relatedTankWeekId: orNull(e.relatedTankWeekId),
    }))
    .sort((a, b) => compareNullable(a.id as string | null, b.id as string | null));
  const fingerprint = `${REVIEW_FINGERPRINT_TAG}:${canonicalJson({
    movement: movementSnapshot,
    sourceAccount: sourceAccountSnapshot,
    asset: assetSnapshot ? { id: assetSnapshot.id, assetType: assetSnapshot.assetType, defaultUsage: assetSnapshot.defaultUsage, active: assetSnapshot.active } : null,
    activity: activitySnapshot ? { id: activitySnapshot.id, code: activitySnapshot.code, eligibleUnderRules: activitySnapshot.eligibleUnderRules, active: activitySnapshot.active } : null,
    sheet: sheetSnapshot,
    meter: meterSnapshot,
    purchase: purchaseSnapshot,
    issueExceptions: issueExceptionSnapshot,
    period: { id: period.id, startDate: period.startDate, endDate: period.endDate },
    systemAssessment: { bucket: assessment.bucket, reasons: assessment.failedTests, blockingFacts: blockingFactsOf(assessment) },
  })}`;
  return { movementSnapshot, sourceAccountSnapshot, assetSnapshot, activitySnapshot, sheetSnapshot, meterSnapshot, purchaseSnapshot, issueExceptionSnapshot, reviewInputFingerprint: fingerprint };
}

export const buildReviewContext = (doc: DieselDocument, period: Pick<ClaimPeriod, 'id' | 'startDate' | 'endDate'>, movement: LitreMovement, assessment: SystemAssessment): ReviewContext =>
  reviewContext(doc, lookupsOf(doc), period, movement, assessment);

// ---- The period review ----

export type LineStatus = 'automatic_eligible' | 'automatic_non_eligible' | 'unreviewed' | 'stale' | 'current_pending' | 'current_final';
export type AllocationSource = 'automatic' | 'stale_override' | 'human_batch' | 'human_individual' | 'unresolved';

export const LINE_STATUS_TEXT: Record<LineStatus, string> = {
  unreviewed: 'Needs accountant attention',
  automatic_eligible: 'Automatically classified 100%',
  automatic_non_eligible: 'Automatically classified 0%',
  stale: 'Stale review',
  current_pending: 'Pending information',
  current_final: 'Current review',
};

export interface ReviewEvent {
  id: string;
  periodId: string;
  movementId: string;
  decision: string;
  reviewerInitials: string;
  reviewedAt: string;
  note: string;
  systemBucket: string;
  systemReasons: string[];
  systemBlockingFacts: string[];
  reviewInputFingerprint: string;
  source: string;
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
  movementLitresMl: number;
  eligiblePercentage?: number;
  priorReviewEventId?: string;
  batchId?: string;
  [member: string]: unknown;
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isTexts = (v: unknown): boolean => Array.isArray(v) && v.every(isText);

/** Whether a stored object has the shape of a review event. */
export function isReviewEvent(value: unknown): value is ReviewEvent {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as Record<string, unknown>;
  return (
    ['id', 'periodId', 'movementId', 'decision', 'reviewerInitials', 'reviewedAt', 'note', 'systemBucket', 'reviewInputFingerprint', 'source'].every((k) => isText(e[k])) &&
    isTexts(e.systemReasons) &&
    isTexts(e.systemBlockingFacts) &&
    ['eligibleMl', 'nonEligibleMl', 'unresolvedMl', 'movementLitresMl'].every((k) => typeof e[k] === 'number')
  );
}

const blankText = (v: unknown) => !isText(v) || v.trim() === '';

/**
 * Whether a stored review still holds for the live line (its fingerprint
 * already equal): its identity and source, the assessment it was made on,
 * and portions that add back to the issue's millilitres as its decision
 * allows.
 */
export function isCurrentReview(event: ReviewEvent, line: { movement: LitreMovement; systemResult: SystemAssessment }): boolean {
  const litres = line.movement.litresMl;
  const facts = blockingFactsOf(line.systemResult);
  if (blankText(event.id) || blankText(event.periodId) || blankText(event.reviewerInitials) || event.movementId !== line.movement.id) return false;
  if (Number.isNaN(Date.parse(event.reviewedAt))) return false;
  if (event.source !== 'individual' && event.source !== 'batch') return false;
  if (event.source === 'batch' && blankText(event.batchId)) return false;
  if (event.systemBucket !== line.systemResult.bucket) return false;
  if (canonicalJson(event.systemReasons) !== canonicalJson(line.systemResult.failedTests)) return false;
  if (canonicalJson(event.systemBlockingFacts) !== canonicalJson(facts)) return false;
  if (event.movementLitresMl !== litres) return false;
  const portions = [event.eligibleMl, event.nonEligibleMl, event.unresolvedMl];
  if (!portions.every((p) => Number.isSafeInteger(p) && p >= 0) || portions[0]! + portions[1]! + portions[2]! !== litres) return false;
  const bucket = line.systemResult.bucket;
  const decided = ['fully_eligible', 'mixed', 'non_eligible'].includes(bucket);
  const noteRequired =
    ['mixed_apportionment', 'exclude', 'keep_pending'].includes(event.decision) ||
    !blankText(event.priorReviewEventId) ||
    (event.source === 'individual' &&
      !((event.decision === 'confirm_eligible' && bucket === 'fully_eligible') || (event.decision === 'confirm_non_eligible' && bucket === 'non_eligible'))) ||
    facts.length > 0 ||
    (event.decision === 'confirm_eligible' && bucket !== 'fully_eligible') ||
    (event.decision === 'confirm_non_eligible' && bucket !== 'non_eligible');
  if (!isText(event.note) || (noteRequired && event.note.trim() === '')) return false;
  const noPercent = event.eligiblePercentage === undefined || event.eligiblePercentage === null;
  switch (event.decision) {
    case 'confirm_eligible':
      return decided && facts.length === 0 && noPercent && event.eligibleMl === litres;
    case 'confirm_non_eligible':
    case 'exclude':
      return noPercent && event.nonEligibleMl === litres;
    case 'keep_pending':
      return noPercent && event.unresolvedMl === litres;
    case 'mixed_apportionment': {
      if (!decided || facts.length > 0 || event.unresolvedMl !== 0) return false;
      const split = apportion(litres, event.eligiblePercentage);
      return (
        split.ok &&
        split.eligiblePercentage > 0 &&
        split.eligiblePercentage < 100 &&
        split.eligibleMl === event.eligibleMl &&
        split.nonEligibleMl === event.nonEligibleMl
      );
    }
    default:
      return false;
  }
}

export interface ReviewLine {
  movement: LitreMovement;
  systemResult: SystemAssessment;
  context: ReviewContext;
  history: ReviewEvent[];
  latestReview: ReviewEvent | null;
  currentReview: ReviewEvent | null;
  status: LineStatus;
  allocationSource: AllocationSource;
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
}

export interface TankControls {
  recordedKnownLossMl: number;
  unexplainedShortageMl: number;
  tankSurplusMl: number;
  signedTankVarianceMl: number;
}

export interface EligibilityReview {
  period: ClaimPeriod;
  lines: ReviewLine[];
  controls: TankControls;
  allocatedIssueMl: number;
  provisionalSystemEligibleMl: number;
  automaticallyEligibleMl: number;
  automaticallyNonEligibleMl: number;
  reviewedEligibleMl: number;
  reviewedNonEligibleMl: number;
  reviewedMixedEligibleMl: number;
  reviewedMixedNonEligibleMl: number;
  classifiedEligibleMl: number;
  classifiedNonEligibleMl: number;
  unreviewedMl: number;
  staleReviewMl: number;
  unresolvedMl: number;
  conservationOk: boolean;
  canSignOff: boolean;
  signoffBlockers: string[];
}

const byDateThenId = (a: LitreMovement, b: LitreMovement) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

export function buildEligibilityReview(
  doc: DieselDocument,
  period: ClaimPeriod,
  issues: readonly LitreMovement[],
  report: EligibilityReport,
  controls: Partial<TankControls> = {},
): EligibilityReview {
  const l = lookupsOf(doc);
  const assessed = new Map(report.lines.map((line) => [line.movementId, line]));
  const events = new Map<string, unknown[]>();
  for (const e of doc.eligibilityReviewEvents ?? []) {
    const raw = e as { periodId?: unknown; movementId?: unknown };
    if (raw && raw.periodId === period.id && typeof raw.movementId === 'string') push(events, raw.movementId, e);
  }
  const lines: ReviewLine[] = [...issues].sort(byDateThenId).map((movement) => {
    const systemResult = assessed.get(movement.id) ?? { movementId: movement.id, litresMl: movement.litresMl, bucket: 'pending_review' as const, failedTests: ['System assessment unavailable'] };
    const context = reviewContext(doc, l, period, movement, systemResult);
    const stored = events.get(movement.id) ?? [];
    const history = stored.filter(isReviewEvent);
    const last = stored[stored.length - 1];
    const latestReview = last !== undefined && isReviewEvent(last) ? last : null;
    const line = { movement, systemResult };
    const currentReview = latestReview && latestReview.reviewInputFingerprint === context.reviewInputFingerprint && isCurrentReview(latestReview, line) ? latestReview : null;
    const facts = blockingFactsOf(systemResult);
    let status: LineStatus;
    if (stored.length === 0 && facts.length === 0 && systemResult.bucket === 'fully_eligible') status = 'automatic_eligible';
    else if (stored.length === 0 && facts.length === 0 && systemResult.bucket === 'non_eligible') status = 'automatic_non_eligible';
    else if (stored.length === 0) status = 'unreviewed';
    else if (!currentReview) status = 'stale';
    else if (currentReview.decision === 'keep_pending') status = 'current_pending';
    else status = 'current_final';
    const litres = movement.litresMl;
    let allocation: [number, number, number];
    if (currentReview) allocation = [currentReview.eligibleMl, currentReview.nonEligibleMl, currentReview.unresolvedMl];
    else if (status === 'automatic_eligible') allocation = [litres, 0, 0];
    else if (status === 'automatic_non_eligible') allocation = [0, litres, 0];
    else allocation = [0, 0, litres];
    const allocationSource: AllocationSource =
      status === 'automatic_eligible' || status === 'automatic_non_eligible'
        ? 'automatic'
        : status === 'stale'
          ? 'stale_override'
          : currentReview
            ? currentReview.source === 'batch'
              ? 'human_batch'
              : 'human_individual'
            : 'unresolved';
    return { movement, systemResult, context, history, latestReview, currentReview, status, allocationSource, eligibleMl: allocation[0], nonEligibleMl: allocation[1], unresolvedMl: allocation[2] };
  });
  const total = (pick: (line: ReviewLine) => number) => lines.reduce((s, line) => s + pick(line), 0);
  const decision = (line: ReviewLine, ...names: string[]) => line.currentReview !== null && names.includes(line.currentReview.decision);
  const automaticEligible = total((x) => (x.allocationSource === 'automatic' ? x.eligibleMl : 0));
  const automaticNonEligible = total((x) => (x.allocationSource === 'automatic' ? x.nonEligibleMl : 0));
  const reviewedEligible = total((x) => (decision(x, 'confirm_eligible') ? x.eligibleMl : 0));
  const reviewedNonEligible = total((x) => (decision(x, 'confirm_non_eligible', 'exclude') ? x.nonEligibleMl : 0));
  const mixedEligible = total((x) => (decision(x, 'mixed_apportionment') ? x.eligibleMl : 0));
  const mixedNonEligible = total((x) => (decision(x, 'mixed_apportionment') ? x.nonEligibleMl : 0));
  const allocated = total((x) => x.movement.litresMl);
  const unresolved = total((x) => x.unresolvedMl);
  const classifiedEligible = automaticEligible + reviewedEligible + mixedEligible;
  const classifiedNonEligible = automaticNonEligible + reviewedNonEligible + mixedNonEligible;
  const conservationOk = classifiedEligible + classifiedNonEligible + unresolved === allocated;
  const unreviewedCount = lines.filter((x) => x.status === 'unreviewed').length;
  const blockers: string[] = [];
  if (lines.length === 0) blockers.push('There are no issue rows in this period to sign off.');
  if (unreviewedCount > 0) blockers.push(`Sign-off is blocked: ${unreviewedCount} ${unreviewedCount === 1 ? 'issue' : 'issues'} still need accountant attention.`);
  if (lines.some((x) => x.status === 'stale')) blockers.push('Stale item reviews must be reviewed again.');
  if (lines.some((x) => x.status === 'current_pending')) blockers.push('Pending-information items are not final reviews.');
  if (!conservationOk) blockers.push('Issue allocations do not conserve exact millilitres.');
  return {
    period,
    lines,
    controls: {
      recordedKnownLossMl: controls.recordedKnownLossMl ?? 0,
      unexplainedShortageMl: controls.unexplainedShortageMl ?? 0,
      tankSurplusMl: controls.tankSurplusMl ?? 0,
      signedTankVarianceMl: controls.signedTankVarianceMl ?? 0,
    },
    allocatedIssueMl: allocated,
    provisionalSystemEligibleMl: total((x) => (x.systemResult.bucket === 'fully_eligible' ? x.movement.litresMl : 0)),
    automaticallyEligibleMl: automaticEligible,
    automaticallyNonEligibleMl: automaticNonEligible,
    reviewedEligibleMl: reviewedEligible,
    reviewedNonEligibleMl: reviewedNonEligible,
    reviewedMixedEligibleMl: mixedEligible,
    reviewedMixedNonEligibleMl: mixedNonEligible,
    classifiedEligibleMl: classifiedEligible,
    classifiedNonEligibleMl: classifiedNonEligible,
    unreviewedMl: total((x) => (x.status === 'unreviewed' ? x.movement.litresMl : 0)),
    staleReviewMl: total((x) => (x.status === 'stale' ? x.movement.litresMl : 0)),
    unresolvedMl: unresolved,
    conservationOk,
    canSignOff: blockers.length === 0,
    signoffBlockers: blockers,
  };
}

/** The selected period's review, built from its issues and report. */
export function periodEligibilityReview(doc: DieselDocument, period: ClaimPeriod, controls?: Partial<TankControls>): EligibilityReview {
  const issues = periodIssues(doc, period.startDate, period.endDate);
  return buildEligibilityReview(doc, period, issues, buildEligibilityReport(doc, period.startDate, period.endDate), controls);
}

// ---- The eligibility figures of the machine and activity pages ----

export interface IssueEligibility {
  systemBucket: Bucket | 'outside_period';
  reasons: string[];
  reviewStatus: LineStatus | 'outside_selected_period';
  decision: string | null;
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
}

const OUTSIDE: IssueEligibility = { systemBucket: 'outside_period', reasons: [], reviewStatus: 'outside_selected_period', decision: null, eligibleMl: 0, nonEligibleMl: 0, unresolvedMl: 0 };

/**
 * Each issue's figures from the selected period's review, by movement id:
 * the lookup `usageSummary` reads for every issue row; an issue the review
 * does not hold reads as outside the selected period.
 */
export function issueEligibilityLookup(doc: DieselDocument, period: ClaimPeriod | undefined): (movementId: string) => IssueEligibility {
  if (!period) return () => OUTSIDE;
  const review = periodEligibilityReview(doc, period);
  const byId = new Map<string, IssueEligibility>();
  for (const line of review.lines) {
    byId.set(line.movement.id, {
      systemBucket: line.systemResult.bucket,
      reasons: line.systemResult.failedTests,
      reviewStatus: line.status,
      decision: line.currentReview?.decision ?? null,
      eligibleMl: line.eligibleMl,
      nonEligibleMl: line.nonEligibleMl,
      unresolvedMl: line.unresolvedMl,
    });
  }
  return (id) => byId.get(id) ?? OUTSIDE;
}

export interface EligibilityTotals {
  provisionalSystemEligibleMl: number;
  staleMl: number;
  unreviewedMl: number;
  pendingMl: number;
  unresolvedMl: number;
  automaticEligibleMl: number;
  automaticNonEligibleMl: number;
  reviewedEligibleMl: number;
  reviewedNonEligibleMl: number;
  reviewedMixedEligibleMl: number;
  reviewedMixedNonEligibleMl: number;
}

/** The eligibility totals of a group of issue rows (a machine's, an activity's). */
export function eligibilityTotals(rows: readonly { litresMl: number; eligibility: IssueEligibility }[]): EligibilityTotals {
  const t: EligibilityTotals = {
    provisionalSystemEligibleMl: 0,
    staleMl: 0,
    unreviewedMl: 0,
    pendingMl: 0,
    unresolvedMl: 0,
    automaticEligibleMl: 0,
    automaticNonEligibleMl: 0,
    reviewedEligibleMl: 0,
    reviewedNonEligibleMl: 0,
    reviewedMixedEligibleMl: 0,
    reviewedMixedNonEligibleMl: 0,
  };
  for (const { litresMl, eligibility: e } of rows) {
    if (e.systemBucket === 'fully_eligible') t.provisionalSystemEligibleMl += litresMl;
    if (e.reviewStatus === 'stale') t.staleMl += litresMl;
    if (e.reviewStatus === 'unreviewed') t.unreviewedMl += litresMl;
    if (e.reviewStatus === 'current_pending') t.pendingMl += litresMl;
    t.unresolvedMl += e.unresolvedMl;
    if (e.reviewStatus === 'automatic_eligible') t.automaticEligibleMl += e.eligibleMl;
    if (e.reviewStatus === 'automatic_non_eligible') t.automaticNonEligibleMl += e.nonEligibleMl;
    if (e.reviewStatus === 'current_final') {
      if (e.decision === 'mixed_apportionment') {
        t.reviewedMixedEligibleMl += e.eligibleMl;
        t.reviewedMixedNonEligibleMl += e.nonEligibleMl;
      } else {
        t.reviewedEligibleMl += e.eligibleMl;
        t.reviewedNonEligibleMl += e.nonEligibleMl;
      }
    }
  }
  return t;
}

