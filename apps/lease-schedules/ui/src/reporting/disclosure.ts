// The combined disclosure's reading of a portfolio reporting snapshot: the
// year-end options and default, the labels and names the screens show, and
// the exact display sums of the per-lease tables. Every figure comes from
// the snapshot; nothing here works one out.

import { sumDecimalTexts } from '@ledvik/ui-shared/decimal';
import { amountDecimalText, formatMoney } from '../model/amounts';
import { frameworkLabel } from '../entities/picker';

export type SnapshotAmount = string | number | null | undefined;

export interface SnapshotBucket {
  label: string;
  leaseLiability: SnapshotAmount;
}

export interface SnapshotExclusion {
  leaseId: string;
  leaseNumber: string;
  code: string;
  readinessCode?: string;
  reason?: string;
}

export interface SnapshotLeaseDetail {
  leaseId: string;
  leaseNumber: string;
  netLeaseAsset: Partial<Record<'opening' | 'additions' | 'adjustments' | 'depreciation' | 'derecognition' | 'closing', SnapshotAmount>>;
}

export interface SnapshotExpenseDetail {
  leaseId: string;
  leaseNumber: string;
  periodExpense: SnapshotAmount;
}

export interface PortfolioReportingSnapshot {
  companyId: string;
  companyName: string;
  framework: string;
  reportingDate: string;
  periodStart: string;
  currency: string;
  scopeComplete: boolean;
  selectedCount: number;
  includedCount: number;
  excludedCount: number;
  excluded: SnapshotExclusion[];
  leaseDetail: SnapshotLeaseDetail[];
  expenseDetail: SnapshotExpenseDetail[];
  liabilityMovement: Record<string, SnapshotAmount>;
  liabilitySplit: { total: SnapshotAmount; current: SnapshotAmount; nonCurrent: SnapshotAmount };
  netLeaseAssetMovement: Record<string, SnapshotAmount>;
  maturityAnalysis: SnapshotBucket[];
  expensePeriodTotal: SnapshotAmount;
  expenseCommitmentMaturity: SnapshotBucket[];
  controls: { blocking: boolean };
  snapshotHash: string;
  netRouPresentation: string;
}

/** What the disclosure command answers: the snapshot, or its refusal. */
export type DisclosureReply = PortfolioReportingSnapshot | { code: string; message: string };

export function isRefusal(reply: DisclosureReply): reply is { code: string; message: string } {
  return typeof (reply as { code?: unknown }).code === 'string' && !('snapshotHash' in reply);
}

/** What the page says of a refused disclosure: a request for a company other than the open one in words, else the refusal as given. */
export function refusalWords(refusal: { code: string; message: string }): string {
  if (refusal.code === 'portfolioReportingBlocked' && /does not match the active company/.test(refusal.message)) {
    return 'Another company was opened since this one was shown. Choose this company again from the company list to see its disclosures.';
  }
  return refusal.message;
}

// ---- Year ends -----------------------------------------------------------------

function lastDayText(year: number, month: number): string {
  const day = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

export interface LeaseDates {
  input?: { contract?: { startDate?: string; contractEndDate?: string } };
}

/** The last day of the year-end month in every year the leases' dates span, latest first. */
export function yearEndOptions(leases: readonly LeaseDates[], yearEndMonth: number): string[] {
  const years: number[] = [];
  for (const lease of leases) {
    for (const text of [lease.input?.contract?.startDate, lease.input?.contract?.contractEndDate]) {
      const year = text ? Number.parseInt(text.slice(0, 4), 10) : Number.NaN;
      if (text && text.trim() !== '' && Number.isFinite(year)) years.push(year);
    }
  }
  if (years.length === 0) return [];
  const options: string[] = [];
  for (let year = Math.max(...years); year >= Math.min(...years); year -= 1) options.push(lastDayText(year, yearEndMonth));
  return options;
}

/** The year end a tab opens on: the current one, else the first on or after today, else the earliest. */
export function defaultYearEnd(options: readonly string[], yearEndMonth: number, today: Date): string {
  if (options.length === 0) return '';
  const todayText = `${String(today.getFullYear()).padStart(4, '0')}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
  let current = lastDayText(today.getFullYear(), yearEndMonth);
  if (todayText > current) current = lastDayText(today.getFullYear() + 1, yearEndMonth);
  if (options.includes(current)) return current;
  const ahead = [...options].sort().find((option) => option >= todayText);
  return ahead ?? options[options.length - 1]!;
}

/** The selection kept when the options change: itself while still offered, else the default. */
export function keptYearEnd(selected: string, options: readonly string[], yearEndMonth: number, today: Date): string {
  return options.includes(selected) ? selected : defaultYearEnd(options, yearEndMonth, today);
}

// ---- Labels --------------------------------------------------------------------

/** 2027-02-28 as 28/02/2027; "—" for nothing; other text as it is. */
export function dayMonthYear(text: string): string {
  if (text === '') return '—';
  const parts = text.split('-');
  return parts.length === 3 ? `${parts[2]}/${parts[1]}/${parts[0]}` : text;
}

/** A snapshot's framework as the screens name it; an unknown word as it is. */
export const snapshotFrameworkLabel = (framework: string): string =>
  framework === 'ifrsSme' || framework === 'fullIfrs' ? frameworkLabel(framework) : framework;

const exclusionLabels: Record<string, string> = {
  notVerifiedCurrent: 'Not a freshly verified saved result',
  companyIdentityMismatch: 'Company identity mismatch',
  frameworkMismatch: 'Framework mismatch',
  unsupportedTreatment: 'Unsupported treatment for combined reporting',
  unsupportedLifecycle: 'Unsupported lifecycle event for combined reporting',
  missingRequiredLineage: 'Missing required reporting lineage',
  duplicateStableId: 'Duplicate stable lease identity',
  projectionControlFailure: 'Projection control failure',
};

export const exclusionCodeLabel = (code: string): string => exclusionLabels[code] ?? code;

export const leaseName = (lease: { leaseId: string; leaseNumber: string }): string => lease.leaseNumber || lease.leaseId;

/** One excluded lease as the lists show it: "{name}: {reason or code label}". */
export function exclusionLine(exclusion: SnapshotExclusion): string {
  return `${leaseName(exclusion)}: ${exclusion.reason || exclusionCodeLabel(exclusion.code)}`;
}

// ---- Amounts -------------------------------------------------------------------

/** A snapshot amount in the lease money format. */
export const money = (amount: SnapshotAmount, currency: string): string => formatMoney(amount ?? null, currency);

/** The exact sum of snapshot amounts; an absent or unreadable one counts as 0. */
export function exactSum(amounts: Iterable<SnapshotAmount>): string {
  const texts: string[] = [];
  for (const amount of amounts) texts.push(amountDecimalText(amount ?? null) ?? '0');
  return sumDecimalTexts(texts);
}

/** Whether a snapshot amount is zero (an absent one counts as 0). */
export const isZeroAmount = (amount: SnapshotAmount): boolean => Number(amountDecimalText(amount ?? null) ?? '0') === 0;

export const assetColumns = ['opening', 'additions', 'adjustments', 'depreciation', 'closing'] as const;

/** The "Total" row of the per-lease asset table: each column summed exactly. */
export function assetTotals(details: readonly SnapshotLeaseDetail[]): Record<(typeof assetColumns)[number], string> {
  const out = {} as Record<(typeof assetColumns)[number], string>;
  for (const column of assetColumns) out[column] = exactSum(details.map((d) => d.netLeaseAsset[column]));
  return out;
}
