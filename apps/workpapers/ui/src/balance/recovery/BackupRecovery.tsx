// The welcome form's road back to the saved backup: while an error is on
// screen the user may inspect the kind's backup, review what it holds and
// restore exactly the versions inspected. The restore is bound to both
// inspected tokens, so a file that changed since is refused, never
// overwritten; the current bytes are kept beside the paper by the program.

import { useState } from 'react';

import type { BalanceApi, RecoveryInspection, SavedBalancePaper } from '../balanceApi/balanceApi';
import type { BalanceKind } from '../rules/document';

export const restoredText = 'Reviewed backup restored and read back.';
export const restoreUnavailable = 'Backup restoration unavailable.';

/** The panel's line: "<client> · <year end> · <n> retained items." */
export const inspectionLine = (inspection: RecoveryInspection): string =>
  `${inspection.paper.client} · ${inspection.paper.yearEnd} · ${inspection.paper.items.length} retained items.`;

interface Props {
  kind: BalanceKind;
  client: string;
  yearEnd: string;
  api: BalanceApi;
  busy: boolean;
  /** Whether an error is on screen: only then is the backup offered. */
  errorShown: boolean;
  operate: (label: string, work: () => Promise<void>) => void;
  /** Opens the restored paper as the saved state. */
  onRestored: (saved: SavedBalancePaper) => void;
}

export function BackupRecovery({ kind, client, yearEnd, api, busy, errorShown, operate, onRestored }: Props) {
  const [inspection, setInspection] = useState<RecoveryInspection | null>(null);

  const inspect = () =>
    operate('Inspecting the saved backup', async () => {
      setInspection(null);
      setInspection(await api.recovery(kind, client.trim(), yearEnd));
    });

  const restore = () =>
    operate('Restoring the reviewed backup', async () => {
      const inspected = inspection;
      if (inspected === null) return;
      if (!api.available) throw new Error(restoreUnavailable);
      const { client: c, yearEnd: y } = inspected.paper;
      const saved = await api.restore(kind, c, y, inspected.currentToken, inspected.backupToken);
      setInspection(null);
      onRestored(saved);
    });

  return (
    <>
      {errorShown && (
        <button type="button" disabled={busy} onClick={inspect}>
          Inspect saved backup
        </button>
      )}
      {inspection !== null && (
        <section className="tp-card tp-recovery" aria-label="Review backup before restoring">
          <h2>Review backup before restoring</h2>
          <p>{inspectionLine(inspection)}</p>
          <p>Current bytes will be preserved separately. Only the inspected versions can be restored.</p>
          <div className="tp-actions">
            <button type="button" disabled={busy} onClick={restore}>
              Restore reviewed backup
            </button>
            <button type="button" disabled={busy} onClick={() => setInspection(null)}>
              Cancel recovery
            </button>
          </div>
        </section>
      )}
    </>
  );
}
