// "Lost your work?": a toggle that opens where a program keeps its paper
// and, for an open client, what that client's folder holds now (asked again
// on every opening). The program gives its own points and the words that
// differ: how a last good save is described and what to do about a file
// that could not be read.

import { useId, useRef, useState } from 'react';
import { useEscapeCloses } from '../modal/escape';
import { RequestGuard } from '../requests/requests';

export const lostWorkToggle = 'Lost your work?';
export const lostWorkHeading = 'Where your work is kept';
export const checkingFolderText = "Checking this client's folder…";
export const folderCheckFailedText = "This client's folder could not be checked.";
export const noBackupYetText = 'No earlier save is kept yet. One is kept from the second save onwards.';

/** What paper_recovery_status tells of a client's folder. */
export interface FolderStatus<Backup extends { file: string }> {
  folder: string;
  damagedFile: string | null;
  backup: Backup | null;
}

/** The program's own words of the panel. */
export interface LostWorkTexts<Backup extends { file: string }> {
  /** The points under "Where your work is kept", in order. */
  points: readonly string[];
  /** The last good save, after "Last good save (<file>): ". */
  describeBackup: (backup: Backup) => string;
  /** What follows "A file that could not be read is waiting: <file>". */
  damagedAdvice: string;
}

const folderLinePrefix = "This client's folder: ";

/** The first line of a client's folder once its status is in. */
export function folderLine(status: FolderStatus<{ file: string }>): string {
  return `${folderLinePrefix}${status.folder}`;
}

/** The lines after it: the last good save, or that none is kept, and a file waiting. */
export function savedStateLines<Backup extends { file: string }>(
  status: FolderStatus<Backup>,
  texts: Pick<LostWorkTexts<Backup>, 'describeBackup' | 'damagedAdvice'>,
): string[] {
  const lines = [status.backup ? `Last good save (${status.backup.file}): ${texts.describeBackup(status.backup)}` : noBackupYetText];
  if (status.damagedFile !== null) lines.push(`A file that could not be read is waiting: ${status.damagedFile}${texts.damagedAdvice}`);
  return lines;
}

/** The class names of the program's look. */
export interface LostWorkLook {
  root: string;
  toggle?: string;
  panel: string;
  check?: string;
  /** The folder's path in the first line. */
  folder?: string;
  close?: string;
}

interface Props<Backup extends { file: string }> {
  texts: LostWorkTexts<Backup>;
  look: LostWorkLook;
  /** paper_recovery_status for a client and year end. */
  checkFolder: (clientName: string, yearEnd: string) => Promise<FolderStatus<Backup>>;
  /** The client whose folder is checked; none before one is open. */
  client: { clientName: string; yearEnd: string } | null;
}

type Check<Backup extends { file: string }> =
  | { state: 'idle' }
  | { state: 'loading' }
  | { state: 'loaded'; status: FolderStatus<Backup> }
  | { state: 'failed'; text: string };

function failureText(failure: unknown): string {
  const message = typeof failure === 'object' && failure !== null ? (failure as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : folderCheckFailedText;
}

export function LostWorkPanel<Backup extends { file: string }>({ texts, look, checkFolder, client }: Props<Backup>) {
  const [open, setOpen] = useState(false);
  const [check, setCheck] = useState<Check<Backup>>({ state: 'idle' });
  const guard = useRef(new RequestGuard());
  const id = useId();
  const panelId = `${id}-panel`;
  const headingId = `${id}-heading`;

  const show = () => {
    setOpen(true);
    if (!client) return;
    const generation = guard.current.start();
    setCheck({ state: 'loading' });
    checkFolder(client.clientName, client.yearEnd).then(
      (status) => guard.current.isCurrent(generation) && setCheck({ state: 'loaded', status }),
      (failure: unknown) => guard.current.isCurrent(generation) && setCheck({ state: 'failed', text: failureText(failure) }),
    );
  };
  // Closing drops an answer still on its way; the next opening checks again.
  const hide = () => {
    guard.current.start();
    setOpen(false);
  };
  useEscapeCloses(open, hide);

  return (
    <div className={look.root}>
      <button type="button" className={look.toggle} aria-expanded={open} aria-controls={panelId} onClick={() => (open ? hide() : show())}>
        {lostWorkToggle}
      </button>
      {open && (
        <section className={look.panel} id={panelId} aria-labelledby={headingId}>
          <h2 id={headingId}>{lostWorkHeading}</h2>
          <ul>
            {texts.points.map((point) => (
              <li key={point}>{point}</li>
            ))}
          </ul>
          {client && (
            <div className={look.check} aria-live="polite">
              {check.state === 'loading' && <p>{checkingFolderText}</p>}
              {check.state === 'failed' && <p>{check.text}</p>}
              {check.state === 'loaded' && (
                <>
                  <p>
                    {folderLinePrefix}
                    <span className={look.folder}>{check.status.folder}</span>
                  </p>
                  {savedStateLines(check.status, texts).map((line) => (
                    <p key={line}>{line}</p>
                  ))}
                </>
              )}
            </div>
          )}
          <button type="button" className={look.close} onClick={hide}>
            Close
          </button>
        </section>
      )}
    </div>
  );
}
