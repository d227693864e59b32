// Fuel issued to machines and under activities: the effective issues in a
// scope, each resolved against the registers, summed per machine and per
// activity; and the register rules that look at that usage (locked periods,
// unposted capture rows).

import { displayDate } from '@ledvik/ui-shared/display';
import { eligibilityTotals, issueEligibilityLookup, type EligibilityTotals, type IssueEligibility } from '../classification/rules';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { isoWeekOf } from '../sheets/isoWeek';
import type { Activity, Asset } from './registers';

export type UsageScope = 'selected_period' | 'all_history';

export interface UsageRow {
  movement: LitreMovement;
  assetId: string | null;
  activityKey: string;
  activityCode: string;
  source: 'controlled_tank' | 'direct_garage';
  sourceText: string;
  operatorCode: string;
  operatorName: string;
  locationCode: string;
  locationName: string;
  meterReading: number | null;
  /** The issue's line in the selected period's eligibility review; outside it, "outside_period". */
  eligibility: IssueEligibility;
}

export interface Breakdown {
  key: string;
  code: string;
  label: string;
  count: number;
  totalMl: number;
}

export interface UsageGroup {
  key: string;
  code: string;
  label: string;
  count: number;
  totalMl: number;
  controlledTankMl: number;
  directGarageMl: number;
  firstDate: string | null;
  lastDate: string | null;
  averageMl: number;
  eligibility: EligibilityTotals;
  rows: UsageRow[];
}

export interface UsageSummary {
  scope: UsageScope;
  rows: UsageRow[];
  assets: UsageGroup[];
  activities: UsageGroup[];
}

const upper = (value: unknown): string => (typeof value === 'string' ? value.trim().toUpperCase() : '');
const order = (a: LitreMovement, b: LitreMovement): number =>
  a.date !== b.date ? (a.date < b.date ? -1 : 1) : a.createdAt !== b.createdAt ? (a.createdAt < b.createdAt ? -1 : 1) : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

/** A group's first or last use as the screens show dates; "No issues" when it has none. */
export const usageDayText = (date: string | null): string => (date === null ? 'No issues' : displayDate(date));

/** Posted, not voided tank issues and direct fills. */
export const isEffectiveIssue = (m: LitreMovement): boolean =>
  m.status === 'posted' && !m.voidedByMovementId && (m.type === 'tank_issue' || m.type === 'garage_fill');

function scopeDates(doc: DieselDocument, scope: UsageScope): { start: string; end: string } | null {
  if (scope === 'all_history') return null;
  const period = selectedPeriod(doc);
  return period ? { start: period.startDate, end: period.endDate } : { start: '9999-99-99', end: '' };
}

function group(key: string, code: string, label: string, rows: UsageRow[]): UsageGroup {
  const totalMl = rows.reduce((s, r) => s + r.movement.litresMl, 0);
  const controlledTankMl = rows.filter((r) => r.source === 'controlled_tank').reduce((s, r) => s + r.movement.litresMl, 0);
  return {
    key,
    code,
    label,
    count: rows.length,
    totalMl,
    controlledTankMl,
    directGarageMl: totalMl - controlledTankMl,
    firstDate: rows[0]?.movement.date ?? null,
    lastDate: rows[rows.length - 1]?.movement.date ?? null,
    averageMl: rows.length === 0 ? 0 : Math.round(totalMl / rows.length),
    eligibility: eligibilityTotals(rows.map((r) => ({ litresMl: r.movement.litresMl, eligibility: r.eligibility }))),
    rows,
  };
}

/** The usage of machines and activities in the scope. */
export function usageSummary(doc: DieselDocument, scope: UsageScope): UsageSummary {
  const dates = scopeDates(doc, scope);
  const assets = doc.assets as Asset[];
  const activities = doc.activities as Activity[];
  const assetByAccount = new Map(assets.map((a) => [a.accountId, a]));
  const tanksByAccount = new Map(doc.tanks.map((t) => [String(t.accountId), t]));
  const accounts = new Map(doc.accounts.map((a) => [a.id, a]));
  const purchases = new Map(doc.purchases.map((p) => [String(p.id), p]));
  const captureRows = new Map(doc.captureRows.map((r) => [String(r.id), r]));
  const operators = new Map(doc.operators.map((o) => [upper(o.code), String(o.name ?? '')]));
  const locations = new Map(doc.locations.map((l) => [upper(l.code), String(l.name ?? '')]));
  const eligibilityOf = issueEligibilityLookup(doc, selectedPeriod(doc));
  const rows: UsageRow[] = (doc.movements as LitreMovement[])
    .filter((m) => isEffectiveIssue(m) && (!dates || (m.date >= dates.start && m.date <= dates.end)))
    .filter((m) => assetByAccount.has(m.destinationAccountId) || accounts.get(m.destinationAccountId)?.kind === 'asset')
    .sort(order)
    .map((m) => {
      const asset = assetByAccount.get(m.destinationAccountId);
      const activity =
        (typeof m.activityId === 'string' && m.activityId !== '' ? activities.find((a) => a.id === m.activityId) : undefined) ??
        (upper(m.activityCode) !== '' ? activities.find((a) => upper(a.code) === upper(m.activityCode)) : undefined);
      const code = activity ? activity.code : upper(m.activityCode);
      const capture = typeof m.sheetRowId === 'string' ? captureRows.get(m.sheetRowId) : undefined;
      const tank = tanksByAccount.get(m.sourceAccountId);
      const purchase = typeof m.purchaseId === 'string' ? purchases.get(m.purchaseId) : undefined;
      const source = m.type === 'tank_issue' ? 'controlled_tank' : 'direct_garage';
      const sourceText =
        source === 'controlled_tank'
          ? tank
            ? `${String(tank.code)} — ${String(tank.name)}`
            : (accounts.get(m.sourceAccountId)?.label ?? 'Unknown tank')
          : purchase
            ? `Direct purchase ${String(purchase.invoiceNumber)}`
            : (accounts.get(m.sourceAccountId)?.label ?? 'Direct garage fill');
      const reading = source === 'direct_garage' ? m.meterReading : capture?.meterReading;
      const operatorCode = upper(m.operatorCode) || upper(capture?.operatorCode);
      const locationCode = upper(capture?.locationCode);
      return {
        movement: m,
        assetId: asset?.id ?? null,
        activityKey: activity ? activity.id : code !== '' ? `unknown-code:${code}` : 'unknown',
        activityCode: code,
        source,
        sourceText,
        operatorCode: operators.has(operatorCode) ? operatorCode : 'UNKNOWN',
        operatorName: operators.get(operatorCode) ?? 'Unknown / not captured',
        locationCode: locations.has(locationCode) ? locationCode : 'UNKNOWN',
        locationName: locations.get(locationCode) ?? 'Unknown / not captured',
        meterReading: typeof reading === 'number' && Number.isFinite(reading) && reading >= 0 ? reading : null,
        eligibility: eligibilityOf(m.id),
      };
    });
  const byCode = (a: { code: string; key: string }, b: { code: string; key: string }) =>
    a.code !== b.code ? (a.code < b.code ? -1 : 1) : a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
  const assetGroups = [...assets]
    .map((a) => group(a.id, a.code, a.name, rows.filter((r) => r.assetId === a.id)))
    .sort(byCode);
  const unknownKeys = [...new Set(rows.map((r) => r.activityKey).filter((k) => !activities.some((a) => a.id === k)))];
  const activityGroups = [
    ...activities.map((a) => group(a.id, a.code, a.name, rows.filter((r) => r.activityKey === a.id))),
    ...unknownKeys.map((k) => {
      const code = k.startsWith('unknown-code:') ? k.slice('unknown-code:'.length) : '';
      return group(k, code, 'Unknown — not in register', rows.filter((r) => r.activityKey === k));
    }),
  ].sort(byCode);
  return { scope, rows, assets: assetGroups, activities: activityGroups };
}

/** The selected period's eligible millilitres of the rows: automatic and reviewed alike. */
export const classifiedEligibleMl = (rows: readonly UsageRow[]): number => rows.reduce((s, r) => s + r.eligibility.eligibleMl, 0);

/** The selected period's unresolved millilitres of the rows; a stale review leaves its litres unresolved. */
export const unresolvedMl = (rows: readonly UsageRow[]): number => rows.reduce((s, r) => s + r.eligibility.unresolvedMl, 0);

/** The labels of the locked claim periods that contain one of the dates. */
export function lockedPeriodLabels(doc: DieselDocument, dates: readonly string[]): string[] {
  return doc.periods
    .filter((p) => p.status === 'Locked' && dates.some((d) => d >= p.startDate && d <= p.endDate))
    .map((p) => p.label);
}

const SETTLED_SHEETS = ['Posted', 'Reviewed', 'Locked', 'Replaced'];

/** Whether a capture row that is neither voided nor blank, on a sheet not yet settled, names the code in the field. */
export function unpostedCaptureUses(doc: DieselDocument, field: 'assetCode' | 'activityCode' | 'operatorCode', code: string): boolean {
  const wanted = upper(code);
  const settled = new Set(doc.sheets.filter((s) => SETTLED_SHEETS.includes(String(s.status))).map((s) => String(s.id)));
  return doc.captureRows.some((r) => {
    if (r.voided === true || settled.has(String(r.sheetId))) return false;
    const blank = ['assetCode', 'activityCode', 'operatorCode', 'locationCode'].every((f) => upper(r[f]) === '') && !(typeof r.litres === 'number' && r.litres > 0);
    return !blank && upper(r[field]) === wanted;
  });
}

/** The dates of the effective issues to the machine. */
export const assetIssueDates = (doc: DieselDocument, asset: Pick<Asset, 'accountId'>): string[] =>
  (doc.movements as LitreMovement[]).filter((m) => isEffectiveIssue(m) && issueToAsset(asset)(m)).map((m) => m.date);

/** The dates of the effective issues under the activity. */
export const activityIssueDates = (doc: DieselDocument, activity: Pick<Activity, 'id' | 'code'>): string[] =>
  (doc.movements as LitreMovement[])
    .filter((m) => isEffectiveIssue(m) && issueUnderActivity(activity)(m))
    .map((m) => m.date);

/** "Classification cannot change while affected period<s> <labels> <is | are> locked. …" */
export const classificationLockedText = (labels: readonly string[]): string =>
  `Classification cannot change while affected period${labels.length === 1 ? '' : 's'} ${labels.join(', ')} ${labels.length === 1 ? 'is' : 'are'} locked. Unlock through Exceptions / close first.`;

/** "Status cannot change because <labels> contains this <kind> and is locked. …" */
export const statusLockedText = (labels: readonly string[], kind: 'asset' | 'activity'): string =>
  `Status cannot change because ${labels.join(', ')} contains this ${kind} and is locked. Unlock it through Exceptions / close first.`;

/** The rows grouped by machine, activity, location or operator: largest litres first, then code and label. */
export function breakdown(doc: DieselDocument, rows: readonly UsageRow[], by: 'asset' | 'activity' | 'location' | 'operator'): Breakdown[] {
  const assets = new Map((doc.assets as Asset[]).map((a) => [a.id, a]));
  const activities = new Map((doc.activities as Activity[]).map((a) => [a.id, a]));
  const groups = new Map<string, Breakdown>();
  for (const r of rows) {
    const [key, code, label] =
      by === 'asset'
        ? r.assetId
          ? [r.assetId, assets.get(r.assetId)?.code ?? '', assets.get(r.assetId)?.name ?? 'Unknown asset']
          : ['unknown', 'UNKNOWN', 'Unknown asset']
        : by === 'activity'
          ? [r.activityKey, r.activityCode || 'UNKNOWN', activities.get(r.activityKey)?.name ?? 'Unknown activity']
          : by === 'location'
            ? [r.locationCode, r.locationCode, r.locationName]
            : [r.operatorCode, r.operatorCode, r.operatorName];
    const group = groups.get(key) ?? { key, code, label, count: 0, totalMl: 0 };
    group.count += 1;
    group.totalMl += r.movement.litresMl;
    groups.set(key, group);
  }
  return [...groups.values()].sort((a, b) =>
    a.totalMl !== b.totalMl ? b.totalMl - a.totalMl : a.code !== b.code ? (a.code < b.code ? -1 : 1) : a.label < b.label ? -1 : a.label > b.label ? 1 : 0,
  );
}

/** The rows with a meter reading, by date then movement id. */
export const meterPoints = (rows: readonly UsageRow[]): UsageRow[] =>
  rows.filter((r) => r.meterReading !== null).sort((a, b) => (a.movement.date !== b.movement.date ? (a.movement.date < b.movement.date ? -1 : 1) : a.movement.id < b.movement.id ? -1 : 1));

/** The selected period's effective issues, among those the test picks, that carry a review decision of that period. */
export function reviewedSelectedIssues(doc: DieselDocument, picks: (m: LitreMovement) => boolean): number {
  const period = selectedPeriod(doc);
  if (!period) return 0;
  const reviewed = new Set(
    doc.eligibilityReviewEvents
      .filter((e): e is { periodId: unknown; movementId: unknown } => typeof e === 'object' && e !== null)
      .filter((e) => e.periodId === period.id && typeof e.movementId === 'string')
      .map((e) => e.movementId as string),
  );
  return (doc.movements as LitreMovement[]).filter((m) => isEffectiveIssue(m) && m.date >= period.startDate && m.date <= period.endDate && picks(m) && reviewed.has(m.id)).length;
}

const issues = (n: number): string => `${n} selected-period reviewed issue${n === 1 ? '' : 's'}`;

/** The questions a register change asks while reviewed issues of the selected period depend on it. */
export const staleReviewQuestion = {
  assetClassification: (n: number) => `Changing type or usual use can make ${issues(n)}, eligibility sign-off and VAT201 review stale. Existing review history will be preserved. Continue?`,
  assetStatus: (n: number) => `Changing active status can make ${issues(n)}, eligibility sign-off and VAT201 review stale. Existing history and account linkage will be preserved. Continue?`,
  activityClassification: (n: number) => `Changing the configured classification can make ${issues(n)}, eligibility sign-off and VAT201 review stale. Existing review history will be preserved. Continue?`,
  activityStatus: (n: number) => `Changing active status can make ${issues(n)}, eligibility sign-off and VAT201 review stale. Existing history will be preserved. Continue?`,
};

/** Whether an issue goes to the machine. */
export const issueToAsset = (asset: Pick<Asset, 'accountId'>) => (m: LitreMovement): boolean => m.destinationAccountId === asset.accountId;

/** Whether an issue resolves to the activity, by id or else by code. */
export const issueUnderActivity = (activity: Pick<Activity, 'id' | 'code'>) => (m: LitreMovement): boolean =>
  m.activityId ? m.activityId === activity.id : upper(m.activityCode) === upper(activity.code);

/** Litres per ISO week of the date (selected period) or per year and month (all history), in key order. */
export function usageTrend(rows: readonly UsageRow[], scope: UsageScope): { key: string; totalMl: number }[] {
  const buckets = new Map<string, number>();
  for (const r of rows) {
    const key = scope === 'selected_period' ? isoWeekOf(r.movement.date) : r.movement.date.slice(0, 7);
    buckets.set(key, (buckets.get(key) ?? 0) + r.movement.litresMl);
  }
  return [...buckets.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([key, totalMl]) => ({ key, totalMl }));
}

/** The local calendar date of a timestamp, YYYY-MM-DD. */
export function localDate(timestamp: string): string {
  const at = new Date(timestamp);
  if (Number.isNaN(at.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** The litres of effective issues to the machine dated after the observation's calendar date. */
export function issuedAfterObservationMl(doc: DieselDocument, asset: Pick<Asset, 'accountId'>, observedAt: string): number {
  const day = localDate(observedAt);
  return (doc.movements as LitreMovement[]).filter((m) => isEffectiveIssue(m) && issueToAsset(asset)(m) && m.date > day).reduce((s, m) => s + m.litresMl, 0);
}
