// The "System Audit Log" screen and the "Audit trail" slide-over: the same
// rows, read from the workspace the shell holds, which each view asks for
// afresh when it opens.

import { useEffect, useMemo, useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import type { AuditEvent } from '../records';
import { useCompany } from '../stores/CompanyProvider';
import { useLeaseRegister } from '../stores/LeaseRegisterProvider';
import {
  auditTrailCsv,
  auditTrailFileName,
  auditTrailRows,
  exportNeedsDesktopText,
  leaseNumbersById,
  noEventsShownText,
  noEventsText,
  type AuditTrailRow,
} from './auditTrail';

function useAuditRows(): { log: readonly AuditEvent[]; rows: AuditTrailRow[] } {
  const company = useCompany();
  const register = useLeaseRegister();
  useEffect(() => {
    company.refreshCompanies().catch(() => undefined);
    // Once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const log = company.store?.auditLog ?? [];
  const leases = register.portfolio?.leases ?? [];
  const rows = useMemo(() => auditTrailRows(log, leaseNumbersById(leases)), [log, leases]);
  return { log, rows };
}

/** Runs the screen's export: the CSV of the rows through the native save dialog. */
export async function exportAuditTrail(commands: LeaseCommands, rows: AuditTrailRow[], now: Date): Promise<void> {
  if (!commands.available) throw new Error(exportNeedsDesktopText);
  if (rows.length === 0) throw new Error(noEventsText);
  await commands.call('export_audit_trail_csv', { contents: auditTrailCsv(rows), suggestedName: auditTrailFileName(now) });
}

export function AuditLogScreen({ commands }: { commands: LeaseCommands }) {
  const { rows } = useAuditRows();
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async () => {
    setRunning(true);
    setError(null);
    try {
      await exportAuditTrail(commands, rows, new Date());
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setRunning(false);
    }
  };
  return (
    <section className="lease-page lease-audit" aria-labelledby="lease-audit-title">
      <h2 id="lease-audit-title">System Audit Log</h2>
      <p>Immutable record of entity, lease, and system events.</p>
      <button type="button" disabled={running || rows.length === 0} onClick={() => void run()}>
        {running ? 'Exporting…' : 'Export CSV'}
      </button>
      {error ? (
        <div role="alert" className="lease-alert">
          {error}
        </div>
      ) : null}
      <table className="lease-audit__table" data-guide-target="audit-log">
        <thead>
          <tr>
            <th>Date</th>
            <th>Lease reference</th>
            <th>Event type</th>
            <th>Actor</th>
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={4}>{noEventsShownText}</td>
            </tr>
          ) : (
            rows.map((row) => (
              <tr key={row.id}>
                <td>{row.timestamp}</td>
                <td>{row.leaseReference}</td>
                <td>{row.eventTag}</td>
                <td>{row.actor}</td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </section>
  );
}

export function AuditTrailPanel({ onClose }: { onClose: () => void }) {
  const { rows } = useAuditRows();
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [onClose]);
  return (
    <div className="lease-modal-backdrop lease-slide-over-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <aside className="lease-slide-over" role="dialog" aria-modal="true" aria-labelledby="lease-audit-trail-title">
        <h2 id="lease-audit-trail-title">Audit trail</h2>
        <p>{rows.length === 1 ? '1 event' : `${rows.length} events`}</p>
        {rows.length === 0 ? (
          <p>{noEventsShownText}</p>
        ) : (
          <ol className="lease-slide-over__timeline">
            {rows.map((row) => (
              <li key={row.id}>{[row.timestamp, row.leaseReference, row.eventTag, row.actor].join(' | ')}</li>
            ))}
          </ol>
        )}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </aside>
    </div>
  );
}
