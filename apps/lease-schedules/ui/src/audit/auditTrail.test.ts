import { describe, expect, it } from 'vitest';
import type { AuditEvent } from '../records';
import { auditTrailCsv, auditTrailFileName, auditTrailRows, eventTag, leaseNumbersById, localDateFormatter } from './auditTrail';
import { exportAuditTrail } from './AuditViews';

const event = (extra: Partial<AuditEvent>): AuditEvent => ({
  timestamp: '2026-03-01T10:00:00Z',
  actionType: 'createLease',
  targetId: 'lease-1772359200000',
  description: '',
  ...extra,
});
const plain = (d: Date) => d.toISOString();

describe('the audit trail rows', () => {
  it('tags each action', () => {
    const cases: Array<[Partial<AuditEvent>, string]> = [
      [{ actionType: 'createLease' }, 'INITIAL_MEASUREMENT'],
      [{ actionType: 'modifyLease', description: 'Floating rate change to lease X effective' }, 'FLOATING_RATE_MOD'],
      [{ actionType: 'modifyLease', description: 'CPI / index escalation then Scope increase' }, 'CPI_REASSESSMENT'],
      [{ actionType: 'modifyLease', description: 'Structural modification / extension' }, 'STRUCTURAL_MOD'],
      [{ actionType: 'modifyLease', description: 'Partial termination / decrease' }, 'PARTIAL_TERM'],
      [{ actionType: 'modifyLease', description: 'Scope increase (not separate lease)' }, 'SCOPE_INCREASE'],
      [{ actionType: 'modifyLease', description: 'floating rate change' }, 'LEASE_MODIFICATION'],
      [{ actionType: 'deleteLease' }, 'DELETE_LEASE'],
      [{ actionType: 'createEntity' }, 'CREATE_ENTITY'],
      [{ actionType: 'deleteEntity' }, 'DELETE_ENTITY'],
      [{ actionType: 'systemBackup' }, 'SYSTEM_BACKUP'],
      [{ actionType: 'somethingNew' as AuditEvent['actionType'] }, 'SYSTEM_BACKUP'],
    ];
    for (const [extra, tag] of cases) expect(eventTag(event(extra)), JSON.stringify(extra)).toBe(tag);
  });

  it('takes references from the leases, then the description, then the id', () => {
    const numbers = leaseNumbersById([
      { id: 'lease-1', input: { contract: { leaseNumber: ' =1+1 ' } } },
      { id: 'lease-2345678901', input: { contract: { leaseNumber: '  ' } } },
    ]);
    expect(numbers.get('lease-2345678901')).toBe('lease-23');
    const rows = auditTrailRows(
      [
        event({ targetId: 'lease-1', timestamp: '2026-01-01T00:00:00Z' }),
        event({ targetId: 'lease-gone', description: 'Created new lease LSE-9 for Acme', timestamp: '2026-01-02T00:00:00Z' }),
        event({ actionType: 'deleteLease', targetId: 'lease-x', description: 'Deleted lease L/7 — CSV archive saved before removal', timestamp: '2026-01-03T00:00:00Z' }),
        event({ actionType: 'modifyLease', targetId: 'lease-y', description: 'Rate changed to lease Q1 effective 2026', timestamp: '2026-01-04T00:00:00Z' }),
        event({ actionType: 'createEntity', targetId: 'company-1', timestamp: '2026-01-05T00:00:00Z' }),
        event({ actionType: 'systemBackup', targetId: 'abcdefghijk', timestamp: 'not a date' }),
        event({ targetId: 'abcdefghijk', timestamp: '2026-01-05T00:00:00Z' }),
      ],
      numbers,
      plain,
    );
    expect(rows.map((r) => [r.timestamp, r.leaseReference, r.actor])).toEqual([
      ['not a date', '—', 'System'],
      ['2026-01-05T00:00:00.000Z', '—', 'User'],
      ['2026-01-05T00:00:00.000Z', 'abcdefgh', 'User'],
      ['2026-01-04T00:00:00.000Z', 'Q1', 'User'],
      ['2026-01-03T00:00:00.000Z', 'L/7', 'User'],
      ['2026-01-02T00:00:00.000Z', 'LSE-9', 'User'],
      ['2026-01-01T00:00:00.000Z', '=1+1', 'User'],
    ]);
    expect(rows[2]!.id).toBe('2026-01-05T00:00:00Z-abcdefghijk-2');
    // The guard is the CSV's only: the screen shows the number plain.
    const csv = auditTrailCsv(rows);
    expect(csv.split('\r\n')[0]).toBe('Date,Lease Reference,Event Type,Actor');
    expect(csv.split('\r\n').at(-1)).toBe("2026-01-01T00:00:00.000Z,'=1+1,INITIAL_MEASUREMENT,User");
    expect(csv.endsWith('\r\n')).toBe(false);
  });

  it('quotes a display date holding a comma, from the locale formatter', () => {
    const rows = auditTrailRows([event({})], new Map(), localDateFormatter('en-US'));
    expect(rows[0]!.timestamp).toContain(',');
    expect(auditTrailCsv(rows).split('\r\n')[1]).toBe(`"${rows[0]!.timestamp}",lease-17,INITIAL_MEASUREMENT,User`);
  });

  it('names the file by the UTC time', () => {
    expect(auditTrailFileName(new Date('2026-03-01T09:05:07.123Z'))).toBe('Audit_Trail_2026-03-01T09-05-07.csv');
  });

  it('refuses before any call outside the desktop and without events', async () => {
    const calls: unknown[] = [];
    const commands = (available: boolean) => ({ available, call: async (...args: unknown[]) => (calls.push(args), null) });
    const rows = auditTrailRows([event({})], new Map(), plain);
    await expect(exportAuditTrail(commands(false) as never, rows, new Date())).rejects.toThrow('Export requires the desktop application.');
    await expect(exportAuditTrail(commands(true) as never, [], new Date())).rejects.toThrow('No audit events to export.');
    expect(calls).toEqual([]);
    await exportAuditTrail(commands(true) as never, rows, new Date('2026-03-01T09:05:07Z'));
    expect(calls).toEqual([
      ['export_audit_trail_csv', { contents: auditTrailCsv(rows), suggestedName: 'Audit_Trail_2026-03-01T09-05-07.csv' }],
    ]);
  });
});
