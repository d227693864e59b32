// The audit trail as both views and the CSV show it: one row per event,
// newest first, with its display date, lease reference, tag and actor.

import type { AuditEvent } from '../records';
import { csvRow, guardCsvText, joinCsvLines } from '../exports/csv';

export interface AuditTrailRow {
  id: string;
  timestamp: string;
  leaseReference: string;
  eventTag: string;
  actor: 'System' | 'User';
}

const modificationTags: ReadonlyArray<readonly [string, string]> = [
  ['Floating rate change', 'FLOATING_RATE_MOD'],
  ['CPI / index escalation', 'CPI_REASSESSMENT'],
  ['Structural modification', 'STRUCTURAL_MOD'],
  ['Partial termination', 'PARTIAL_TERM'],
  ['Scope increase', 'SCOPE_INCREASE'],
];

export function eventTag(event: Pick<AuditEvent, 'actionType' | 'description'>): string {
  switch (event.actionType) {
    case 'createLease':
      return 'INITIAL_MEASUREMENT';
    case 'modifyLease':
      return modificationTags.find(([words]) => event.description.includes(words))?.[1] ?? 'LEASE_MODIFICATION';
    case 'deleteLease':
      return 'DELETE_LEASE';
    case 'createEntity':
      return 'CREATE_ENTITY';
    case 'deleteEntity':
      return 'DELETE_ENTITY';
    default:
      return 'SYSTEM_BACKUP';
  }
}

const referencePatterns = [/Created new lease (\S+) for/, /to lease (\S+) effective/, /Deleted lease (\S+) —/];

export function leaseReference(event: AuditEvent, leaseNumbersById: ReadonlyMap<string, string>): string {
  if (event.actionType === 'createEntity' || event.actionType === 'deleteEntity' || event.actionType === 'systemBackup') {
    return '—';
  }
  const known = leaseNumbersById.get(event.targetId);
  if (known !== undefined && known.trim() !== '') return known;
  for (const pattern of referencePatterns) {
    const match = pattern.exec(event.description);
    if (match) return match[1]!;
  }
  return event.targetId.slice(0, 8);
}

/** Each lease's trimmed number, or the first eight characters of its id when that is empty. */
export function leaseNumbersById(leases: ReadonlyArray<{ id: string; input?: unknown }>): Map<string, string> {
  const out = new Map<string, string>();
  for (const lease of leases) {
    const contract = (lease.input as { contract?: { leaseNumber?: unknown } } | undefined)?.contract;
    const number = typeof contract?.leaseNumber === 'string' ? contract.leaseNumber.trim() : '';
    out.set(lease.id, number === '' ? lease.id.slice(0, 8) : number);
  }
  return out;
}

export type DateFormatter = (date: Date) => string;

export const localDateFormatter = (locale?: string): DateFormatter => {
  const format = new Intl.DateTimeFormat(locale, {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });
  return (date) => format.format(date);
};

export function displayDate(timestamp: string, format: DateFormatter): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? timestamp : format(date);
}

export function auditTrailRows(
  auditLog: readonly AuditEvent[],
  numbers: ReadonlyMap<string, string>,
  format: DateFormatter = localDateFormatter(),
): AuditTrailRow[] {
  const sorted = [...auditLog].sort((a, b) => b.timestamp.localeCompare(a.timestamp));
  return sorted.map((event, position) => ({
    id: `${event.timestamp}-${event.targetId}-${position}`,
    timestamp: displayDate(event.timestamp, format),
    leaseReference: leaseReference(event, numbers),
    eventTag: eventTag(event),
    actor: event.actionType === 'systemBackup' ? 'System' : 'User',
  }));
}

export function auditTrailCsv(rows: readonly AuditTrailRow[]): string {
  return joinCsvLines([
    'Date,Lease Reference,Event Type,Actor',
    ...rows.map((row) => csvRow([row.timestamp, guardCsvText(row.leaseReference), row.eventTag, row.actor])),
  ]);
}

/** "Audit_Trail_YYYY-MM-DDTHH-MM-SS.csv" of the UTC time. */
export const auditTrailFileName = (now: Date): string =>
  `Audit_Trail_${now.toISOString().replace(/[:.]/g, '-').slice(0, 19)}.csv`;

export const exportNeedsDesktopText = 'Export requires the desktop application.';
export const noEventsText = 'No audit events to export.';
export const noEventsShownText = 'No audit events recorded yet.';
