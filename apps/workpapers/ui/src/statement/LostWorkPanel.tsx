// "Lost your work?": where the paper is kept and, for a client, what its
// folder holds now (asked each time the panel opens).

import { useRef, useState } from 'react';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import type { PaperRecoveryStatus } from '../paper/recovery';
import type { PaperApi } from '../paperApi';
import { checkingFolderText, folderCheckFailedText, folderLines, lostWorkHeading, lostWorkPoints, lostWorkToggle } from './lostWork';

interface Props {
  api: Pick<PaperApi, 'paperRecoveryStatus'>;
  paperFile: string;
  /** The client whose folder is checked; none before an engagement is open. */
  client: { clientName: string; yearEnd: string } | null;
}

type Folder = { kind: 'checking' } | { kind: 'lines'; lines: string[] } | { kind: 'failed'; message: string };

export function LostWorkPanel({ api, paperFile, client }: Props) {
  const [open, setOpen] = useState(false);
  const [folder, setFolder] = useState<Folder | null>(null);
  const guard = useRef(new RequestGuard());

  const show = () => {
    setOpen(true);
    if (!client) return;
    const generation = guard.current.start();
    setFolder({ kind: 'checking' });
    api.paperRecoveryStatus(client.clientName, client.yearEnd).then(
      (status) => guard.current.isCurrent(generation) && setFolder({ kind: 'lines', lines: folderLines(status as PaperRecoveryStatus) }),
      (error: unknown) => {
        if (!guard.current.isCurrent(generation)) return;
        const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
        setFolder({ kind: 'failed', message: typeof message === 'string' && message !== '' ? message : folderCheckFailedText });
      },
    );
  };
  const hide = () => {
    guard.current.start();
    setOpen(false);
    setFolder(null);
  };

  return (
    <div className="wp-lost-work">
      <button type="button" className="quiet" aria-expanded={open} onClick={() => (open ? hide() : show())}>
        {lostWorkToggle}
      </button>
      {open && (
        <section aria-label={lostWorkHeading} className="wp-lost-work-panel">
          <h2>{lostWorkHeading}</h2>
          <ul>
            {lostWorkPoints(paperFile).map((point) => (
              <li key={point}>{point}</li>
            ))}
          </ul>
          {folder?.kind === 'checking' && <p>{checkingFolderText}</p>}
          {folder?.kind === 'lines' && folder.lines.map((line) => <p key={line}>{line}</p>)}
          {folder?.kind === 'failed' && <p role="alert">{folder.message}</p>}
          <button type="button" onClick={hide}>
            Close
          </button>
        </section>
      )}
    </div>
  );
}
