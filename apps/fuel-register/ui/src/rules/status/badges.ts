// The texts of the status badges and of the claim period's status.

/** A period status as read: `InReview` is "In review", any other as stored. */
export function statusText(status: string): string {
  return status === 'InReview' ? 'In review' : status;
}

export type ReadinessStatus = 'Ready' | 'NeedsReview' | 'HighRisk';
export type FindingSeverity = 'Critical' | 'High' | 'Warning' | 'Info';
export type FindingStatus = 'Open' | 'Resolved' | 'AcceptedRisk';

export const readinessText: Record<ReadinessStatus, string> = { Ready: 'Ready', NeedsReview: 'Needs review', HighRisk: 'High risk' };
export const severityText: Record<FindingSeverity, string> = { Critical: 'Critical', High: 'High', Warning: 'Warning', Info: 'Info' };
export const findingStatusText: Record<FindingStatus, string> = { Open: 'Open', Resolved: 'Resolved', AcceptedRisk: 'Accepted risk' };

/** The badge's tone, for its colour. */
export const readinessTone: Record<ReadinessStatus, 'good' | 'warn' | 'bad'> = { Ready: 'good', NeedsReview: 'warn', HighRisk: 'bad' };
export const severityTone: Record<FindingSeverity, 'bad' | 'warn' | 'info'> = { Critical: 'bad', High: 'bad', Warning: 'warn', Info: 'info' };
export const findingStatusTone: Record<FindingStatus, 'warn' | 'good' | 'info'> = { Open: 'warn', Resolved: 'good', AcceptedRisk: 'info' };
