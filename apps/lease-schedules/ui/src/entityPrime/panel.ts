// The entity prime panel's state: the dated rows gathered from the saved
// history, a bank's published history, pasted text and typed rows; the
// changes the ticked rows make; the grouping by year; the per-lease ticks
// and bank instalment overrides of the last preview.

import type { CompanyProfile } from '../records';
import type { DatedPrime } from '../primeRates/published';
import { displayDate } from '@ledvik/ui-shared/display';

export type RowSource = 'saved' | 'published' | 'paste' | 'manual';

export interface HistoryRow {
  key: string;
  date: string;
  percent: string;
  ticked: boolean;
  source: RowSource;
}

export interface EntityPrimeChange {
  effectiveDate: string;
  percent: number;
}

export interface EntityPrimePaymentOverride {
  leaseId: string;
  newPaymentAmount: number;
}

export interface EntityPrimePreviewRow {
  leaseId: string;
  leaseNumber: string;
  followEntityPrime: boolean;
  primeSpreadPercent: number;
  oldRatePercent: number;
  newRatePercent: number;
  oldPaymentAmount: number;
  derivedPaymentAmount: number;
  remeasurementAdjustment: number;
  capitalised: boolean;
  include: boolean;
  warning?: string;
  blockReason?: string;
  appliedDates?: string[];
  skippedDates?: string[];
}

export interface EntityPrimeApplyResult {
  applied: string[];
  failed: Array<{ leaseId: string; reason: string }>;
  primeSaved: boolean;
}

export const undatedGroup = 'Undated rows';
export const invalidPercentText = 'Enter a rate from 0% to 100%, with up to two decimal places.';

const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A real calendar date written YYYY-MM-DD. */
export function validDate(text: string): boolean {
  const m = isoDate.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const probe = new Date(Date.UTC(y, mo - 1, d));
  return probe.getUTCFullYear() === y && probe.getUTCMonth() === mo - 1 && probe.getUTCDate() === d;
}

/** The percent of a row's text: digits, at most two decimals (a comma is the point), 0 to 100. */
export function rowPercent(text: string): number | null {
  const m = /^(\d+)(?:[.,](\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const whole = Number(m[1]);
  const cents = Number((m[2] ?? '').padEnd(2, '0'));
  if (whole > 100 || (whole === 100 && cents > 0)) return null;
  return Number(`${m[1]}.${String(cents).padStart(2, '0')}`);
}

/** Two decimals: 10.5 -> "10.50". */
export function percentText(percent: number): string {
  return percent.toFixed(2);
}

/** Two decimals, a plus sign when positive, then " pp". */
export function spreadText(spread: number): string {
  return `${spread > 0 ? '+' : ''}${spread.toFixed(2)} pp`;
}

const byDate = (a: HistoryRow, b: HistoryRow) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0);

/** The saved history as rows: unticked, source saved, by date. */
export function savedRows(company: CompanyProfile | null): HistoryRow[] {
  return (company?.entityPrimeHistory ?? [])
    .map((row) => ({ key: `saved-${row.effectiveDate}`, date: row.effectiveDate, percent: percentText(row.percent), ticked: false, source: 'saved' as const }))
    .sort(byDate);
}

/**
 * Arriving rows replace everything but the saved history: each replaces the
 * saved row of its date, ticked unless that saved row has the same percent.
 */
export function withArrivingRows(company: CompanyProfile | null, arriving: DatedPrime[], source: 'published' | 'paste'): HistoryRow[] {
  const saved = new Map((company?.entityPrimeHistory ?? []).map((row) => [row.effectiveDate, row.percent]));
  const rows = new Map(savedRows(company).map((row) => [row.date, row]));
  for (const row of arriving) {
    const same = saved.has(row.date) && saved.get(row.date) === row.percent;
    rows.set(row.date, { key: `${source}-${row.date}`, date: row.date, percent: percentText(row.percent), ticked: !same, source });
  }
  return [...rows.values()].sort(byDate);
}

/** The ticked rows with a valid date and percent, by date. */
export function changesOf(rows: readonly HistoryRow[]): EntityPrimeChange[] {
  const out: EntityPrimeChange[] = [];
  for (const row of rows) {
    if (!row.ticked || !validDate(row.date)) continue;
    const percent = rowPercent(row.percent);
    if (percent !== null) out.push({ effectiveDate: row.date, percent });
  }
  return out.sort((a, b) => (a.effectiveDate < b.effectiveDate ? -1 : a.effectiveDate > b.effectiveDate ? 1 : 0));
}

export interface RowGroup {
  name: string;
  rows: HistoryRow[];
}

/** Rows grouped by the year of their date, undated ones last. */
export function groupsOf(rows: readonly HistoryRow[]): RowGroup[] {
  const years = new Map<string, HistoryRow[]>();
  const undated: HistoryRow[] = [];
  for (const row of rows) {
    if (validDate(row.date)) {
      const year = row.date.slice(0, 4);
      years.set(year, [...(years.get(year) ?? []), row]);
    } else {
      undated.push(row);
    }
  }
  const groups = [...years.entries()].sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, list]) => ({ name, rows: list }));
  if (undated.length > 0) groups.push({ name: undatedGroup, rows: undated });
  return groups;
}

export interface LeaseSpan {
  startDate?: string;
  contractEndDate?: string;
}

/** The groups open on entry: every year a follower spans, each year with a tick, the latest year, the undated group. */
export function openOnEntry(rows: readonly HistoryRow[], spans: readonly LeaseSpan[]): Set<string> {
  const open = new Set<string>([undatedGroup]);
  for (const span of spans) {
    if (!span.startDate || !span.contractEndDate || !validDate(span.startDate) || !validDate(span.contractEndDate)) continue;
    for (let y = Number(span.startDate.slice(0, 4)); y <= Number(span.contractEndDate.slice(0, 4)); y += 1) open.add(String(y));
  }
  const groups = groupsOf(rows).filter((g) => g.name !== undatedGroup);
  for (const g of groups) if (g.rows.some((r) => r.ticked)) open.add(g.name);
  const latest = groups.at(-1);
  if (latest) open.add(latest.name);
  return open;
}

/** Overrides for every lease whose typed bank instalment is a finite number above 0. */
export function overridesOf(instalments: Readonly<Record<string, string>>): EntityPrimePaymentOverride[] {
  const out: EntityPrimePaymentOverride[] = [];
  for (const [leaseId, text] of Object.entries(instalments)) {
    const trimmed = text.trim();
    const value = trimmed === '' ? Number.NaN : Number(trimmed);
    if (Number.isFinite(value) && value > 0) out.push({ leaseId, newPaymentAmount: value });
  }
  return out;
}

/** Each preview row's tick: included and not blocked. */
export function ticksOf(rows: readonly EntityPrimePreviewRow[]): Record<string, boolean> {
  return Object.fromEntries(rows.map((row) => [row.leaseId, row.include && !row.blockReason]));
}

export function summaryLines(result: EntityPrimeApplyResult, latest: EntityPrimeChange | undefined): string[] {
  const n = result.applied.length;
  return [
    result.primeSaved && latest ? `Entity prime saved at ${percentText(latest.percent)}% as at ${displayDate(latest.effectiveDate)}.` : 'Entity prime was not saved.',
    `Remesured ${n} ${n === 1 ? 'lease' : 'leases'}.`,
  ];
}

/** The term of every lease of the company that follows entity prime, as the register holds it. */
export function followerSpans(leases: ReadonlyArray<{ companyId?: unknown; followEntityPrime?: unknown; input?: unknown }>, companyId: string): LeaseSpan[] {
  const spans: LeaseSpan[] = [];
  for (const lease of leases) {
    if (lease.companyId !== companyId || lease.followEntityPrime !== true) continue;
    const contract = (lease.input as { contract?: { startDate?: unknown; contractEndDate?: unknown } } | undefined)?.contract;
    const startDate = typeof contract?.startDate === 'string' ? contract.startDate : undefined;
    const contractEndDate = typeof contract?.contractEndDate === 'string' ? contract.contractEndDate : undefined;
    spans.push({ startDate, contractEndDate });
  }
  return spans;
}
