// Shown instead of the stage when the stored paper cannot be read: restore
// the last good save, or start a new blank paper, or leave it for now.

import { useRef, useState } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { PaperRecoveryStatus } from '../records';
import { saveDescription } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props {
  clientName: string;
  yearEnd: string;
  status: PaperRecoveryStatus;
  onRestore: () => Promise<void>;
  onStartNew: () => Promise<void>;
  onCancel: () => void;
}

export function RecoveryScreen({ clientName, yearEnd, status, onRestore, onStartNew, onCancel }: Props) {
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  // Two clicks can land before the screen draws again: the ref holds them off.
  const running = useRef(false);

  const run = async (choice: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setProblem(null);
    try {
      await choice();
    } catch (failure) {
      setProblem(messageOf(failure, 'That did not work. Nothing was changed.'));
      running.current = false;
      setBusy(false);
    }
  };

  const kept = status.damagedFile ?? `${status.paperFile}.corrupt`;
  const backup = status.backup;
  return (
    <section className="screen rr-recovery" aria-labelledby="rr-recovery-heading">
      <h1 id="rr-recovery-heading">This paper could not be read</h1>
      <p>
        {clientName} · {displayDate(yearEnd)}: the saved paper could not be read, so Ledvik has not opened it and has not replaced it
        with a blank paper. The unreadable file is kept in the client&apos;s folder as {kept}.
      </p>
      {backup ? (
        <>
          <p>
            <strong>The last good save can be restored.</strong> {saveDescription(backup)}
          </p>
          <p className="hint">It is the save before your most recent change, so check your latest answer after restoring.</p>
        </>
      ) : (
        <p>There is no readable earlier save of this paper to restore.</p>
      )}
      <p className="rr-folder">
        Client folder: <span className="rr-mono">{status.folder}</span>
      </p>
      {problem !== null && <ProblemLine text={problem} />}
      {confirming ? (
        <div className="rr-confirm" role="group" aria-label="Start a new blank paper">
          <p>
            Start a new blank paper for this client? The unreadable file and the last good save stay in the client&apos;s
            folder under dated names, so they can still be recovered by hand.
          </p>
          <div className="rr-actions">
            <button type="button" className="primary" disabled={busy} onClick={() => void run(onStartNew)}>
              Yes, start a new blank paper
            </button>
            <button type="button" className="quiet" disabled={busy} onClick={() => setConfirming(false)}>
              Cancel
            </button>
          </div>
        </div>
      ) : (
        <div className="rr-actions">
          {backup && (
            <button type="button" className="primary" disabled={busy} onClick={() => void run(onRestore)}>
              Restore the last good save
            </button>
          )}
          <button type="button" className={backup ? 'quiet' : 'primary'} disabled={busy} onClick={() => setConfirming(true)}>
            Start a new blank paper
          </button>
          <button type="button" className="quiet" disabled={busy} onClick={onCancel}>
            Not now
          </button>
        </div>
      )}
    </section>
  );
}
