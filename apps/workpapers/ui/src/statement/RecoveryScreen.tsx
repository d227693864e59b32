// The screen shown when a saved paper cannot be read (or, in the repair
// variant, reads but holds amounts to correct): what is kept where, and the
// ways on: restore the last good save, start a new blank paper, open the
// paper to correct it, or not now. One action at a time.

import { useRef, useState } from 'react';
import { backupSummaryText, damagedFileName, singleAction, type PaperRecoveryStatus } from '../paper/recovery';
import { displayDate } from '@ledvik/ui-shared/display';

export const recoveryFailedText = 'That did not work. Nothing was changed.';
export const startNewQuestion =
  'Start a new blank paper for this client? The unreadable file and the last good save stay in the client\'s folder under dated names, so they can still be recovered by hand.';

interface Props {
  clientName: string;
  yearEnd: string;
  status: PaperRecoveryStatus;
  /** The repair variant: the paper was read but has amounts to correct. */
  repair: boolean;
  restore: () => Promise<unknown>;
  startNew: () => Promise<unknown>;
  /** The recovery worked: the screen closes and the engagement opens again. */
  onRecovered: () => void;
  onOpenForRepair: () => void;
  onNotNow: () => void;
}

const messageOf = (error: unknown): string => {
  const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : recoveryFailedText;
};

export function RecoveryScreen({ clientName, yearEnd, status, repair, restore, startNew, onRecovered, onOpenForRepair, onNotNow }: Props) {
  const action = useRef(singleAction());
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const backup = status.backup;

  const run = (call: () => Promise<unknown>) => {
    setAsking(false);
    setBusy(true);
    setProblem(null);
    // A second click while one runs is dropped by the single action.
    void action.current.run(async () => {
      try {
        await call();
        onRecovered();
      } catch (error) {
        setProblem(messageOf(error));
        setBusy(false);
      }
    });
  };

  return (
    <section className="wp-recovery" role="region" aria-labelledby="wp-recovery-heading">
      <h2 id="wp-recovery-heading">{repair ? 'This paper has amounts to correct' : 'This paper could not be read'}</h2>
      <p>
        {repair
          ? `${clientName} · ${displayDate(yearEnd)}: the saved rows and work have been kept. Correct the incomplete amounts, or explicitly restore the last good save.`
          : `${clientName} · ${displayDate(yearEnd)}: the saved paper could not be read, so Ledvik has not opened it and has not replaced it with a blank paper. The unreadable file is kept in the client's folder as ${damagedFileName(status)}.`}
      </p>
      {backup ? (
        <>
          <p>
            <strong>The last good save can be restored.</strong> {backupSummaryText(backup)}
          </p>
          <p>It is the save before your most recent change, so check your latest tick or note after restoring.</p>
        </>
      ) : (
        <p>There is no readable earlier save of this paper to restore.</p>
      )}
      <p>Client folder: {status.folder}</p>
      {problem !== null && <p role="alert">{problem}</p>}
      <div className="wp-actions">
        {repair && (
          <button type="button" disabled={busy} onClick={onOpenForRepair}>
            Open saved paper to correct amounts
          </button>
        )}
        {backup && (
          <button type="button" className="primary" disabled={busy} onClick={() => run(restore)}>
            Restore the last good save
          </button>
        )}
        <button type="button" className={backup ? 'secondary' : 'primary'} disabled={busy} onClick={() => setAsking(true)}>
          Start a new blank paper
        </button>
        <button type="button" className="quiet" disabled={busy} onClick={onNotNow}>
          Not now
        </button>
      </div>
      {asking && (
        <div className="wp-close-veil">
          <section className="wp-close-prompt" role="alertdialog" aria-modal="true" aria-label="Start a new blank paper">
            <p>{startNewQuestion}</p>
            <div className="wp-close-actions">
              <button type="button" onClick={() => run(startNew)} disabled={busy}>
                Yes, start a new blank paper
              </button>
              <button type="button" onClick={() => setAsking(false)} autoFocus>
                Cancel
              </button>
            </div>
          </section>
        </div>
      )}
    </section>
  );
}
