// What the section's screens read off the open project and engagement.

import type { AuditProject, Engagement, EngagementAccount, JsonObject } from '../../records';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The purpose stored in a project's details, or ''. */
export function savedPurposeOf(project: AuditProject | null): string {
  const details = project && isObject(project.details) ? project.details : null;
  return details && typeof details.purpose === 'string' ? details.purpose : '';
}

/** The engagement preparer as the actor of a change ('' when none is recorded). */
export function preparerOf(engagement: Engagement | null): string {
  const details = engagement && isObject(engagement.details) ? engagement.details : null;
  const preparer = details && typeof details.preparer === 'string' ? details.preparer.trim() : '';
  return preparer === 'Not recorded' ? '' : preparer;
}

export function accountOf(engagement: Engagement | null, accountId: string | null): EngagementAccount | null {
  const accounts = engagement && Array.isArray(engagement.accounts) ? (engagement.accounts as EngagementAccount[]) : [];
  return accounts.find((a) => a.accountId === accountId) ?? null;
}

