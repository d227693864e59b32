// The texts of the header: the claim period's month range, period line and
// selector options, and the company line and switcher names.

import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import type { ClaimPeriod } from '../../document/claimDocument';
import { periodKey, validDate } from '../../document/periodKey';
import { statusText } from '../../rules/status/badges';

const monthName = (iso: string): string => MONTH_NAMES[Number(iso.slice(5, 7)) - 1]!;
const yearOf = (iso: string): string => iso.slice(0, 4);

/**
 * The whole months a period covers, in English: "July 2026", "July to
 * September 2026", "December 2025 to January 2026". Dates that are not both
 * calendar dates give the period's label form instead.
 */
export function monthRange(start: string, end: string, periodType: string): string {
  if (!validDate(start) || !validDate(end)) return periodKey(start, end, periodType);
  const first = `${monthName(start)} ${yearOf(start)}`;
  if (start.slice(0, 7) === end.slice(0, 7)) return first;
  if (yearOf(start) === yearOf(end)) return `${monthName(start)} to ${monthName(end)} ${yearOf(end)}`;
  return `${first} to ${monthName(end)} ${yearOf(end)}`;
}

export { statusText } from '../../rules/status/badges';

export const NO_PERIOD_LINE = 'Claim period: not set';

/** The header's period line for the selected period, or the line for none. */
export function periodLine(period: ClaimPeriod | undefined): string {
  if (!period) return NO_PERIOD_LINE;
  const range = monthRange(period.startDate, period.endDate, period.periodType);
  return `Claim period: ${range} · ${period.periodType} · ${statusText(period.status)}`;
}

/** An option of the period selector: the range and, in brackets, the status. */
export function periodOptionLabel(period: ClaimPeriod): string {
  return `${monthRange(period.startDate, period.endDate, period.periodType)} (${statusText(period.status)})`;
}

export const NO_COMPANY = 'No company set up yet';
export const UNTITLED_COMPANY = 'Untitled company';
export const SAMPLE_DEMO_BADGE = 'Sample farm demo';

/** The company's name in the header: its trimmed name, or the sentence for none. */
export function headerCompanyName(name: string | undefined): string {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? NO_COMPANY : trimmed;
}

/** A company's name in the switcher: its trimmed name, or "Untitled company". */
export function switcherName(name: string | undefined): string {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? UNTITLED_COMPANY : trimmed;
}

/** The sample demo's company line. */
export function sampleDemoLine(name: string | undefined): string {
  return `${SAMPLE_DEMO_BADGE} · ${(name ?? '').trim()}`;
}

/** The menu toggle's title. */
export function menuToggleTitle(hidden: boolean): string {
  return `Menu, ${hidden ? 'show side menu' : 'hide side menu'}`;
}

export function footerText(isNative: boolean): string {
  return `SARS-ready support pack tool, subject to accountant/tax practitioner review. · ${
    isNative ? 'Desktop (local files)' : 'Web preview'
  }`;
}
