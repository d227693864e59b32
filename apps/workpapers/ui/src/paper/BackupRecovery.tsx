// The welcome form's road back to the saved backup of a balance or trade
// paper: while an error is on screen the user may inspect the kind's backup,
// review what it holds and restore exactly the versions inspected. The restore is bound to both
// inspected tokens, so a file that changed since is refused, never
// overwritten; the current bytes are kept beside the paper by the program.

import { useState } from 'react';

export const restoredText = 'Reviewed backup restored and read back.';
export const restoreUnavailable = 'Backup restoration unavailable.';

/** A backup as inspected: the paper it holds and the tokens of both files (the current one's null when there is none). */
export interface Inspected<P> {
  paper: P;
  backupToken: string;
  currentToken: string | null;
}

interface Props<P, S> {
  /** Whether the program is there to restore (a browser preview has none). */
  available: boolean;
  inspect: () => Promise<Inspected<P>>;
  /** Restores exactly the inspected versions; answers the read-back paper. */
  restore: (inspected: Inspected<P>) => Promise<S>;
  /** The panel's line for what the backup holds. */
  describe: (inspected: Inspected<P>) => string;
  busy: boolean;
  /** Whether an error is on screen: only then is the backup offered. */
  errorShown: boolean;
  operate: (label: string, work: () => Promise<void>) => void;
  /** Opens the restored paper as the saved state. */
  onRestored: (saved: S) => void;
}

export function BackupRecovery<P, S>({ available, inspect, restore, describe, busy, errorShown, operate, onRestored }: Props<P, S>) {
  const [inspection, setInspection] = useState<Inspected<P> | null>(null);

  const look = () =>
    operate('Inspecting the saved backup', async () => {
      setInspection(null);
      setInspection(await inspect());
    });

  const putBack = () =>
    operate('Restoring the reviewed backup', async () => {
      const inspected = inspection;
      if (inspected === null) return;
      if (!available) throw new Error(restoreUnavailable);
      const saved = await restore(inspected);
      setInspection(null);
      onRestored(saved);
    });

  return (
    <>
      {errorShown && (
        <button type="button" disabled={busy} onClick={look}>
          Inspect saved backup
        </button>
      )}
      {inspection !== null && (
        <section className="tp-card tp-recovery" aria-label="Review backup before restoring">
          <h2>Review backup before restoring</h2>
          <p>{describe(inspection)}</p>
          <p>Current bytes will be preserved separately. Only the inspected versions can be restored.</p>
          <div className="tp-actions">
            <button type="button" disabled={busy} onClick={putBack}>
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
