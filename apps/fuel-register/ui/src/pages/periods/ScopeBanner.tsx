// The line above history and register screens that says which records they show.

import type { ClaimPeriod } from '../../document/claimDocument';
import { statusText } from '../../pieces/header/headerText';
import { periodName, periodDatesText } from '../../rules/periods/claimPeriods';

export type RecordScope = 'period' | 'all';

/** The banner's text for the selected period (or none) and the scope. */
export function scopeBannerText(period: ClaimPeriod | undefined, scope: RecordScope): string {
  if (scope === 'all') {
    const selected = period ? ` (${periodName(period)})` : '';
    return `Showing all-time records. Claim summaries and exports use the selected period only${selected}.`;
  }
  if (!period) return 'No VAT claim period selected. Create one via Manage periods. The support pack is prepared per period, not as a lifetime total.';
  const status = statusText(period.status);
  return `Showing selected claim period only: ${periodName(period)} (${periodDatesText(period)}) · ${period.periodType} · ${status}`;
}

export function ScopeBanner({ period, scope }: { period: ClaimPeriod | undefined; scope: RecordScope }) {
  return (
    <p className="scope-banner" data-scope={scope}>
      {scopeBannerText(period, scope)}
    </p>
  );
}
