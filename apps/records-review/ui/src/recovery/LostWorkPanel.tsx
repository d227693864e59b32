// "Lost your work?" in the header: where the work is kept, and the open
// client's folder as paper_recovery_status finds it, checked on every opening.

import { useRef, useState } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { PaperRecoveryStatus } from '../records';
import { saveDescription } from '../app/texts';

interface Props {
  /** paper_recovery_status for a client and year end. */
  checkFolder: (clientName: string, yearEnd: string) => Promise<PaperRecoveryStatus>;
  client: { clientName: string; yearEnd: string } | null;
}

type Check =
  | { state: 'idle' }
  | { state: 'loading' }
  | { state: 'loaded'; status: PaperRecoveryStatus }
  | { state: 'failed'; text: string };

const points = [
  "Each time you save, Ledvik writes this paper to the client's folder inside your Ledvik folder, as paper.json. Changes you have not saved yet are not on disk; the header says when there are unsaved changes.",
  'Each save keeps the one before it beside it, as paper.json.bak.',
  'If the paper cannot be read (for example, a sync program such as OneDrive or another program changed the file), Ledvik does not open a blank paper in its place. It keeps the unreadable file and, when you open the client, offers to restore the last good save.',
  'The last good save is the one before your most recent change, so check your latest answer after restoring.',
  'Start over saves a copy of the whole draft to a file you choose before it clears the form. Keep that file; it is your record of the draft.',
  'Still missing? Check that you opened the same client and year end (a different year end is a different paper), and that Ledvik Audit points at the same Ledvik folder.',
];

export function LostWorkPanel({ checkFolder, client }: Props) {
  const [open, setOpen] = useState(false);
  const [check, setCheck] = useState<Check>({ state: 'idle' });
  const run = useRef(0);

  const toggle = () => {
    if (open) {
      setOpen(false);
      return;
    }
    setOpen(true);
    if (!client) return;
    const mine = ++run.current;
    setCheck({ state: 'loading' });
    checkFolder(client.clientName, client.yearEnd).then(
      (status) => mine === run.current && setCheck({ state: 'loaded', status }),
      (failure) =>
        mine === run.current && setCheck({ state: 'failed', text: messageOf(failure, "This client's folder could not be checked.") }),
    );
  };

  return (
    <div className="rr-lost-work">
      <button type="button" className="rr-link" aria-expanded={open} aria-controls="rr-lost-work-panel" onClick={toggle}>
        Lost your work?
      </button>
      {open && (
        <div className="rr-lost-work-panel" id="rr-lost-work-panel" role="region" aria-labelledby="rr-lost-work-heading">
          <h2 id="rr-lost-work-heading">Where your work is kept</h2>
          <ul>
            {points.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
          {client && (
            <div className="rr-lost-work-check" aria-live="polite">
              {check.state === 'loading' && <p>Checking this client&apos;s folder…</p>}
              {check.state === 'failed' && <p>{check.text}</p>}
              {check.state === 'loaded' && <FolderState status={check.status} />}
            </div>
          )}
          <button type="button" className="quiet" onClick={() => setOpen(false)}>
            Close
          </button>
        </div>
      )}
    </div>
  );
}

function FolderState({ status }: { status: PaperRecoveryStatus }) {
  return (
    <>
      <p>
        This client&apos;s folder: <span className="rr-mono">{status.folder}</span>
      </p>
      {status.backup ? (
        <p>
          Last good save ({status.backup.file}): {saveDescription(status.backup)}
        </p>
      ) : (
        <p>No earlier save is kept yet. One is kept from the second save onwards.</p>
      )}
      {status.damagedFile && (
        <p>
          A file that could not be read is waiting: {status.damagedFile}. Open this client again to restore the last good
          save.
        </p>
      )}
    </>
  );
}
