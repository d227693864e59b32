// The header's "Back up" and "Restore" controls: the backup popover, and the
// restore dialog that unlocks, previews, confirms and reports.

import { useEffect, useRef, useState } from 'react';
import type { LauncherCommands } from '../commands';
import {
  asksForPassphrase,
  backupLine,
  failureText,
  outcomeRows,
  passedOverLines,
  previewRow,
  removedLines,
  replacesLine,
  type BackupManifest,
  type RestoreOutcome,
} from '../backup/backupText';

type DialogState =
  | { kind: 'loading' }
  | { kind: 'passphrase'; error: string | null }
  | { kind: 'manifest'; manifest: BackupManifest }
  | { kind: 'error'; message: string }
  | { kind: 'outcome'; outcome: RestoreOutcome };

const nbsp = '\u00a0';

function ErrorLine({ text }: { text: string | null }) {
  return text ? (
    <p className="backup-error" role="alert">
      {text}
    </p>
  ) : (
    <p className="backup-error">{nbsp}</p>
  );
}

/** The entries a restore skips and the tools it leaves as they are, each with why. */
function PassedOver({ notes }: { notes: Pick<BackupManifest, 'skipped' | 'left'> }) {
  const { skipped, left } = passedOverLines({ skipped: notes.skipped ?? [], left: notes.left ?? [] });
  if (skipped.length === 0 && left.length === 0) return null;
  return (
    <div className="restore-passed-over">
      {skipped.length > 0 ? (
        <ul className="restore-rows" aria-label="Skipped from the backup">
          {skipped.map((line, i) => (
            <li key={`s${i}`}>{line}</li>
          ))}
        </ul>
      ) : null}
      {left.length > 0 ? (
        <ul className="restore-rows" aria-label="Left as they are">
          {left.map((line, i) => (
            <li key={`l${i}`}>{line}</li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

/** Each file on this computer the restore sets aside because the backup does not hold it. */
function SetAside({ notes, done }: { notes: Pick<BackupManifest, 'removed'>; done: boolean }) {
  const words = removedLines(notes.removed ?? [], done);
  if (words === null) return null;
  return (
    <div className="restore-passed-over">
      <p>{words.heading}</p>
      <ul className="restore-rows" aria-label={done ? 'Set aside by the restore' : 'Set aside by restoring'}>
        {words.lines.map((line, i) => (
          <li key={`r${i}`}>{line}</li>
        ))}
      </ul>
    </div>
  );
}

export function BackupControls({ commands, disabled }: { commands: LauncherCommands; disabled: boolean }) {
  const [open, setOpen] = useState(false);
  const [backupField, setBackupField] = useState('');
  const [running, setRunning] = useState(false);
  const [savedTo, setSavedTo] = useState<string | null>(null);
  const [backupError, setBackupError] = useState<string | null>(null);

  const [path, setPath] = useState<string | null>(null);
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [field, setField] = useState('');
  const [unlocking, setUnlocking] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const area = useRef<HTMLDivElement>(null);

  const reset = () => {
    setPath(null);
    setDialog(null);
    setField('');
    setUnlocking(null);
    setBusy(false);
  };

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    const onPress = (e: MouseEvent) => {
      if (area.current && !area.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('mousedown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onPress);
    };
  }, [open]);

  useEffect(() => {
    if (dialog === null || busy) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') reset();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [dialog, busy]);

  const toggleBackup = () => {
    if (busy) return;
    setSavedTo(null);
    if (open) {
      setOpen(false);
      return;
    }
    setBackupError(null);
    setBackupField('');
    reset();
    setOpen(true);
  };

  const runBackup = async () => {
    setRunning(true);
    setBackupError(null);
    setSavedTo(null);
    try {
      const saved = (await commands.call('backup_toolkit', { passphrase: backupField === '' ? null : backupField })) as
        | string
        | null;
      if (saved !== null) {
        setBackupField('');
        setSavedTo(saved);
        setOpen(false);
      }
    } catch (failure) {
      setBackupError(failureText(failure, 'Backup failed.'));
    } finally {
      setRunning(false);
    }
  };

  const preview = async (chosen: string, passphrase: string | null) => {
    setBusy(true);
    setDialog({ kind: 'loading' });
    try {
      const manifest = (await commands.call('restore_preview', { path: chosen, passphrase })) as BackupManifest;
      setUnlocking(passphrase);
      setDialog({ kind: 'manifest', manifest });
    } catch (failure) {
      const text = failureText(failure, 'Could not read backup.');
      if (asksForPassphrase(text)) setDialog({ kind: 'passphrase', error: passphrase !== null ? text : null });
      else setDialog({ kind: 'error', message: text });
    } finally {
      setBusy(false);
    }
  };

  const startRestore = async () => {
    if (running) return;
    setOpen(false);
    setBackupError(null);
    setBackupField('');
    let chosen: string | null;
    try {
      chosen = (await commands.call('restore_pick_backup', {})) as string | null;
    } catch (failure) {
      setDialog({ kind: 'error', message: failureText(failure, 'Could not open the file picker.') });
      return;
    }
    if (chosen === null) return;
    setPath(chosen);
    await preview(chosen, null);
  };

  const unlock = async () => {
    if (path === null) return;
    if (field.trim() === '') {
      setDialog({ kind: 'passphrase', error: "Enter the backup's passphrase." });
      return;
    }
    await preview(path, field);
  };

  const apply = async () => {
    if (path === null) return;
    setBusy(true);
    try {
      const outcome = (await commands.call('restore_apply', { path, passphrase: unlocking })) as RestoreOutcome;
      setDialog({ kind: 'outcome', outcome });
    } catch (failure) {
      setDialog({ kind: 'error', message: failureText(failure, 'Restore failed.') });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="backup-area" ref={area}>
      <div className="backup-controls">
        <button type="button" className="plain" aria-expanded={open} disabled={disabled} onClick={toggleBackup}>
          Back up
        </button>
        <button type="button" className="plain" disabled={disabled} onClick={() => void startRestore()}>
          Restore
        </button>
      </div>
      {savedTo !== null ? (
        <p className="backup-saved" role="status">
          Backed up to {savedTo}
        </p>
      ) : null}
      {open ? (
        <div className="backup-popover" role="dialog" aria-label="Back up toolkit">
          <p>
            Saves Asset Ledger, Lease Schedules, Tax Return Builder, VAT Desk, Fuel Register and Loans data, plus the
            configured Ledvik audit engagement folders and preparer details, in one file.
          </p>
          <p className="small">
            Data Scrubber projects and source files outside those folders are not included. Keep a separate copy of those
            files.
          </p>
          <label>
            Passphrase (optional)
            <input
              type="password"
              autoComplete="off"
              value={backupField}
              disabled={running}
              onChange={(e) => setBackupField(e.target.value)}
            />
          </label>
          <p className="small">With a passphrase the file is encrypted. A forgotten passphrase cannot be recovered.</p>
          <ErrorLine text={backupError} />
          <button type="button" className="primary" disabled={running} onClick={() => void runBackup()}>
            {running ? 'Backing up…' : 'Create backup'}
          </button>
        </div>
      ) : null}
      {dialog !== null ? (
        <div className="backdrop backdrop--top" onClick={() => (busy ? undefined : reset())}>
          <div
            className="chooser restore-dialog"
            role="dialog"
            aria-modal="true"
            aria-label="Restore toolkit"
            onClick={(e) => e.stopPropagation()}
          >
            <h2>Restore toolkit</h2>
            {dialog.kind === 'loading' ? <p>Reading backup…</p> : null}
            {dialog.kind === 'passphrase' ? (
              <>
                <p>This backup is encrypted. Enter the passphrase to continue.</p>
                <label>
                  Passphrase
                  <input type="password" autoComplete="off" value={field} onChange={(e) => setField(e.target.value)} />
                </label>
                <ErrorLine text={dialog.error} />
                <div className="wizard__buttons">
                  <button type="button" className="primary" disabled={busy} onClick={() => void unlock()}>
                    {busy ? 'Unlocking…' : 'Unlock'}
                  </button>
                  <button type="button" className="plain" disabled={busy} onClick={reset}>
                    Cancel
                  </button>
                </div>
              </>
            ) : null}
            {dialog.kind === 'manifest' ? (
              <>
                <p>{backupLine(dialog.manifest)}</p>
                <ul className="restore-rows">
                  {dialog.manifest.tools.map((tool, i) => (
                    <li key={i}>{previewRow(tool)}</li>
                  ))}
                </ul>
                <PassedOver notes={dialog.manifest} />
                <SetAside notes={dialog.manifest} done={false} />
                <p className="restore-warning">
                  Close all Ledvik tools before restoring. {replacesLine(dialog.manifest)} A
                  safety copy of the current data is saved first. Audit papers return to the Ledvik audit folder configured
                  on this computer; other files in that folder stay in place.
                </p>
                <p className="small">
                  Asset Ledger data returns to the storage folder Asset Ledger is set to use on this computer; that
                  setting itself is not part of the backup.
                </p>
                <div className="wizard__buttons">
                  <button type="button" className="primary" disabled={busy} onClick={() => void apply()}>
                    {busy ? 'Restoring…' : "Replace this computer's data"}
                  </button>
                  <button type="button" className="plain" disabled={busy} onClick={reset}>
                    Cancel
                  </button>
                </div>
              </>
            ) : null}
            {dialog.kind === 'error' ? (
              <>
                <p role="alert">{dialog.message}</p>
                <button type="button" className="plain" onClick={reset}>
                  Close
                </button>
              </>
            ) : null}
            {dialog.kind === 'outcome'
              ? (() => {
                  const rows = outcomeRows(dialog.outcome);
                  return (
                    <>
                      <ul className="restore-rows">
                        {rows.restored.map((line, i) => (
                          <li key={`r${i}`}>{line}</li>
                        ))}
                        {rows.empty.map((line, i) => (
                          <li key={`e${i}`} className="muted">
                            {line}
                          </li>
                        ))}
                      </ul>
                      {rows.failed.length > 0 ? (
                        <div className="alert" role="alert">
                          {rows.failed.map((line, i) => (
                            <p key={i}>{line}</p>
                          ))}
                        </div>
                      ) : null}
                      <PassedOver notes={dialog.outcome} />
                      <SetAside notes={dialog.outcome} done />
                      {dialog.outcome.snapshotPath !== null ? <p>Safety copy: {dialog.outcome.snapshotPath}</p> : null}
                      <button type="button" className="plain" onClick={reset}>
                        Close
                      </button>
                    </>
                  );
                })()
              : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}
