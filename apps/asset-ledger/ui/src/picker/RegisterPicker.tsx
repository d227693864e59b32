// The register picker, shown while no register is open: the registers of
// the clients folder, most recently opened first, with create, open,
// remove and, for a damaged file, restore.

import { useEffect, useId, useRef, useState } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import type { SaveTarget } from '../exports';
import type { LedgerCommands } from '../ledgerCall';
import { failureText } from '../ledgerCall';
import { AppSettingsDialog } from '../settings/AppSettingsDialog';
import { MemorySection } from '../smart-import/memory/MemorySection';
import { nativeMemoryFiles } from '../smart-import/memory/memoryFiles';
import { useAppConfigActions, useAppConfigState, useAssetActions } from '../store/providers';
import { RegisterCorruptedError, registerFileName } from '../store/registerStore';
import { forgetRecent, orderRegisters, pickerSlots, readRecent, recordOpened, registerDisplayName, rowMeta, rowNumber, type RecentStorage } from './recent';
import { RemoveDialog } from './RemoveDialog';
import { SetupForm } from './SetupForm';
import type { RegisterSummary } from '../records';

export const manualRecoveryMessage =
  'This register file is corrupted and no valid auto-backup was found. The file may need manual recovery.';

function localStore(): RecentStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The heading of the notice that names the register files the list leaves out. */
export const unreadableHeading = (count: number): string =>
  count === 1 ? 'A register file could not be read:' : `${count} register files could not be read:`;

/** What the notice of unreadable files offers: the backups it can restore, else a new register beside them. */
export function unreadableWayOn(unreadable: number, restorable: number): string {
  const one = unreadable === 1;
  if (restorable === 0) {
    return one
      ? 'Create a new register to start afresh beside it, or open a copy of it outside Ledvik.'
      : 'Create a new register to start afresh beside them, or open copies of them outside Ledvik.';
  }
  const restoring = 'Restoring a backup keeps the damaged file beside the register, its name ending in .corrupt.';
  return restorable === unreadable ? restoring : `${restoring} A file without a backup stays as it is; a new register can start afresh beside it.`;
}

/** A file in a folder, joined with the folder's own separator. */
function joinPath(folder: string, name: string): string {
  const separator = folder.includes('\\') && !folder.includes('/') ? '\\' : '/';
  return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

export interface RegisterPickerProps {
  commands: LedgerCommands;
  saveTarget: SaveTarget;
  storage?: RecentStorage | null;
}

let openAttempts = 0;

export function RegisterPicker({ commands, saveTarget, storage = localStore() }: RegisterPickerProps) {
  const id = useId();
  const config = useAppConfigState();
  const { refresh, noteRegisterOpened } = useAppConfigActions();
  const { loadRegister, restoreRegisterFromBackup, setupRegister } = useAssetActions();
  const [recent, setRecent] = useState(() => readRecent(storage));
  const [opening, setOpening] = useState<string | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);
  const [dialog, setDialog] = useState<
    { kind: 'create' } | { kind: 'settings' } | { kind: 'remove'; register: RegisterSummary } | { kind: 'restore'; path: string; reason?: string | null } | null
  >(null);

  const refreshing = useRef(false);
  useEffect(() => {
    if (config.isLoading || refreshing.current) return;
    if (config.registersLoadedAt === null || config.registerOpenedSinceLoad) {
      if (config.registersLoadedAt === null && config.registersError !== null) return;
      refreshing.current = true;
      void refresh().finally(() => (refreshing.current = false));
    }
  }, [config.isLoading, config.registersLoadedAt, config.registerOpenedSinceLoad, config.registersError, refresh]);

  const opened = (path: string) => {
    setRecent(recordOpened(storage, path, new Date()));
    noteRegisterOpened();
  };

  const open = async (path: string) => {
    const attempt = ++openAttempts;
    setOpening(path);
    setOpenError(null);
    try {
      await loadRegister(path);
      console.info(`[LDG][register-open] #${attempt} opened ${path}`);
      opened(path);
    } catch (e) {
      if (e instanceof RegisterCorruptedError && e.backupAvailable) {
        console.info(`[LDG][register-open] #${attempt} restore ${path}`);
        setDialog({ kind: 'restore', path, reason: e.reason });
      } else {
        console.info(`[LDG][register-open] #${attempt} failed ${path}`);
        setOpenError(e instanceof RegisterCorruptedError ? manualRecoveryMessage : failureText(e));
      }
    } finally {
      setOpening(null);
    }
  };

  const rows = orderRegisters(config.registers, recent);
  const alert = config.error ?? openError;
  const placeholders = Math.max(0, pickerSlots - rows.length);

  return (
    <div className="picker">
      <header className="picker-header">
        <div className="brand">
          <BrandMark />
          <span className="brand-name">Ledvik Tools</span>
          <span className="tool-label">Asset Ledger</span>
        </div>
        <div className="picker-tools">
          <button type="button" title="Refresh register list" aria-label="Refresh register list" onClick={() => void refresh()}>
            ↻
          </button>
          <button type="button" title="App settings" aria-label="App settings" onClick={() => setDialog({ kind: 'settings' })}>
            ⚙
          </button>
        </div>
      </header>
      <main className="picker-main">
        <div className="picker-intro">
          <div>
            <h1>Your registers</h1>
            <p>Select a client register to open, or create a new one.</p>
          </div>
          <button type="button" className="primary" onClick={() => setDialog({ kind: 'create' })}>
            Create new register
          </button>
        </div>
        {alert && (
          <div className="alert" role="alert">
            <strong>Could not continue</strong>
            <p>{alert}</p>
          </div>
        )}
        {config.registersError !== null && (
          <div className="notice">
            <strong>Showing the last known list.</strong>
            <p>The register list could not be refreshed, so what you see below may be out of date. Use Refresh to try again.</p>
          </div>
        )}
        {config.unreadableRegisters.length > 0 && (
          <div className="notice warning unreadable-registers" role="status">
            <strong>{unreadableHeading(config.unreadableRegisters.length)}</strong>
            <p>
              {config.unreadableRegisters.join(', ')}
              {config.clientsDir ? ` in ${config.clientsDir}` : ''}.{' '}
              {config.unreadableRegisters.length === 1
                ? 'It is left out of the list below and kept as it is: nothing is saved over it.'
                : 'They are left out of the list below and kept as they are: nothing is saved over them.'}{' '}
              {unreadableWayOn(config.unreadableRegisters.length, config.restorableRegisters.length)}
            </p>
            {config.clientsDir && config.restorableRegisters.length > 0 && (
              <ul className="restorable-registers">
                {config.restorableRegisters.map((name) => (
                  <li key={name}>
                    <button type="button" disabled={opening !== null} onClick={() => setDialog({ kind: 'restore', path: joinPath(config.clientsDir!, name) })}>
                      Restore {name} from its backup
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
        {config.isLoading && rows.length > 0 && <p className="refreshing">Refreshing register list…</p>}
        {config.isLoading && rows.length === 0 ? (
          <div className="spinner" role="status">
            Loading registers…
          </div>
        ) : rows.length === 0 ? (
          <div className="empty">
            <h2>No registers found</h2>
            <p>Create your first register to get started. All data stays on this device — nothing is pre-loaded or synced from the cloud.</p>
            <button type="button" className="primary" onClick={() => setDialog({ kind: 'create' })}>
              Create your first register
            </button>
          </div>
        ) : (
          <section aria-labelledby={`${id}-registers`}>
            <h2 id={`${id}-registers`}>Registers</h2>
            <ol className="register-rows">
              {rows.map((row, i) => (
                <li key={row.register.path} className="register-row">
                  <button type="button" className="open-row" disabled={opening !== null} onClick={() => void open(row.register.path)}>
                    <span className="row-number">{rowNumber(i)}</span>
                    <span className="row-name">{registerDisplayName(row.register)}</span>
                    <span className="row-meta">{opening === row.register.path ? 'Opening…' : rowMeta(row)}</span>
                  </button>
                  <button
                    type="button"
                    className="remove-row"
                    title="Remove register"
                    aria-label={`Remove register ${registerDisplayName(row.register)}`}
                    onClick={() => setDialog({ kind: 'remove', register: row.register })}
                  >
                    ✕
                  </button>
                </li>
              ))}
              {Array.from({ length: placeholders }, (_, k) => (
                <li key={`slot-${k}`} className="register-row placeholder">
                  <span className="row-number">{rowNumber(rows.length + k)}</span>
                  <span className="row-name">Empty register slot</span>
                </li>
              ))}
            </ol>
          </section>
        )}
      </main>
      <footer className="picker-footer">All register data stays on this device.</footer>

      {dialog?.kind === 'create' && (
        <ModalLayer onCancel={() => setDialog(null)}>
        <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && setDialog(null)}>
          <div className="modal create-register" role="dialog" aria-modal="true" aria-labelledby={`${id}-create`}>
            <div className="modal-title-row">
              <h2 id={`${id}-create`}>Create new register</h2>
              <button type="button" aria-label="Close" onClick={() => setDialog(null)}>
                ✕
              </button>
            </div>
            <p className="subtitle">Set up a new client register in about 30 seconds.</p>
            <SetupForm
              onCreate={async (input) => {
                const path = await setupRegister(input);
                void refresh();
                opened(path);
                setDialog(null);
              }}
            />
          </div>
        </div>
        </ModalLayer>
      )}
      {dialog?.kind === 'settings' && <AppSettingsDialog dialogs={commands.dialogs} onClose={() => setDialog(null)} memorySection={<MemorySection files={nativeMemoryFiles(commands)} />} />}
      {dialog?.kind === 'remove' && (
        <RemoveDialog
          key={dialog.register.path}
          register={dialog.register}
          call={commands.call}
          saveTarget={saveTarget}
          onRemoved={(path) => {
            setRecent(forgetRecent(storage, path));
            void refresh();
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'restore' && (
        <RestoreDialog
          path={dialog.path}
          reason={dialog.reason ?? null}
          onRestore={async () => {
            await restoreRegisterFromBackup(dialog.path);
            opened(dialog.path);
            void refresh();
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}

/** The restore question: what is wrong with the file when the program said, else the general words. */
export function restoreQuestionText(reason: string | null): string {
  const ask = 'Would you like to restore from the last auto-backup?';
  return reason ? `The register file could not be read as a register: ${reason}. ${ask}` : `The register file is corrupted due to an improper shutdown. ${ask}`;
}

function RestoreDialog({
  path,
  reason,
  onRestore,
  onClose,
}: {
  path: string;
  reason: string | null;
  onRestore: () => Promise<void>;
  onClose: () => void;
}) {
  const id = useId();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const restore = async () => {
    setBusy(true);
    setError(null);
    try {
      await onRestore();
      onClose();
    } catch (e) {
      setError(failureText(e));
      setBusy(false);
    }
  };
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && !busy && onClose()}>
      <div className="modal restore-register" role="alertdialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Register file corrupted</h2>
        <p>{restoreQuestionText(reason)}</p>
        <p className="restore-path">
          {path} is kept beside the restored register as {registerFileName(path)}.corrupt.
        </p>
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button type="button" className="primary" onClick={() => void restore()} disabled={busy}>
            {busy ? 'Restoring…' : 'Restore'}
          </button>
        </div>
      </div>
    </div>
  );
}
