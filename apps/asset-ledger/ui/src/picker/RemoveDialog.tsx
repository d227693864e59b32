// Removing a register from this device: export the whole register to Excel
// first (the default), or delete it without any backup after a typed
// confirmation and a signature.

import { useId, useState } from 'react';
import { excelFilter, registerExportBytes, registerExportFileName, type SaveTarget } from '../exports';
import type { LedgerCall } from '../ledgerCall';
import { failureText } from '../ledgerCall';
import { normaliseRegister } from '../model';
import type { RegisterSummary } from '../records';
import { RegisterCorruptedError } from '../store/registerStore';
import { registerDisplayName } from './recent';

export class RegisterRemovalCancelled extends Error {
  constructor() {
    super('Export cancelled — register was not removed.');
    this.name = 'RegisterRemovalCancelled';
  }
}

export const exportSaveTitle = 'Save register export before removal';
export { excelFilter };

/** Whether "Delete forever without backup" may run: ticked, the exact name, a signature of two characters. */
export function deleteAllowed(understood: boolean, typedName: string, signature: string, displayName: string): boolean {
  return understood && typedName.trim() === displayName && signature.trim().length >= 2;
}

/** Exports the register to the path the user chooses, then deletes its file; the chosen path. */
export async function exportThenRemove(call: LedgerCall, save: SaveTarget, register: RegisterSummary, now: Date = new Date()): Promise<string> {
  const response = await call('load_register', { path: register.path });
  if (response.status !== 'ok' || response.data === undefined || response.data === null) {
    throw new RegisterCorruptedError(register.path, response.backupAvailable === true, response.backupPath ?? null);
  }
  const document = normaliseRegister(response.data);
  const chosen = await save.choosePath(registerExportFileName(document, register.filename, now), exportSaveTitle);
  if (chosen === null) throw new RegisterRemovalCancelled();
  await save.write(chosen, await registerExportBytes(document, { now }));
  await call('delete_register', { path: register.path });
  return chosen;
}

export interface RemoveDialogProps {
  register: RegisterSummary;
  call: LedgerCall;
  saveTarget: SaveTarget;
  onRemoved: (path: string) => void;
  onClose: () => void;
}

type Done = { kind: 'exported'; path: string } | { kind: 'deleted' };

export function RemoveDialog({ register, call, saveTarget, onRemoved, onClose }: RemoveDialogProps) {
  const id = useId();
  const name = registerDisplayName(register);
  const [choice, setChoice] = useState<'export' | 'delete'>('export');
  const [understood, setUnderstood] = useState(false);
  const [typedName, setTypedName] = useState('');
  const [signature, setSignature] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<Done | null>(null);

  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      if (choice === 'export') {
        const path = await exportThenRemove(call, saveTarget, register);
        setDone({ kind: 'exported', path });
      } else {
        await call('delete_register', { path: register.path });
        setDone({ kind: 'deleted' });
      }
      onRemoved(register.path);
    } catch (e) {
      if (e instanceof RegisterRemovalCancelled) return onClose();
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <div className="modal-backdrop">
        <div className="modal remove-register" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
          <h2 id={`${id}-title`}>Register removed</h2>
          {done.kind === 'exported' ? (
            <>
              <p>{name} was exported and deleted from this device.</p>
              <p className="path">{done.path}</p>
            </>
          ) : (
            <>
              <p>{name} was permanently deleted from this device with no Excel backup.</p>
              <p>All local register data for this client is gone. There is no in-app recovery.</p>
            </>
          )}
          <div className="modal-actions">
            <button type="button" className="primary" onClick={onClose}>
              Done
            </button>
          </div>
        </div>
      </div>
    );
  }

  return (
    <div className="modal-backdrop">
      <div className="modal remove-register" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Remove register</h2>
        <p className="subtitle">
          {name} ({register.filename})
        </p>
        <fieldset>
          <legend>Before removing</legend>
          <label className="choice">
            <input type="radio" name={`${id}-choice`} checked={choice === 'export'} onChange={() => setChoice('export')} />
            <span>Export to Excel, then remove</span>
            <span className="hint">Recommended. Saves settings, assets, and audit logs, then deletes the local JSON file.</span>
          </label>
          <label className="choice">
            <input type="radio" name={`${id}-choice`} checked={choice === 'delete'} onChange={() => setChoice('delete')} />
            <span>Delete without backup</span>
            <span className="hint">Permanently destroy this register. No Excel file. No recovery in the app.</span>
          </label>
        </fieldset>
        {choice === 'export' ? (
          <p className="note">
            This will <strong>export the full register to Excel</strong> (settings, assets, and audit logs), then <strong>permanently delete</strong>{' '}
            the local JSON file. Cancelling the save dialog keeps the register.
          </p>
        ) : (
          <div className="danger">
            <h3>Warning — permanent data loss</h3>
            <ul>
              <li>Everything in this register will be erased: settings, assets, and audit trails.</li>
              <li>No Excel backup will be created.</li>
              <li>Ledvik cannot restore this register afterwards.</li>
              <li>Only continue if you already have an independent copy elsewhere, or you truly intend to discard the data.</li>
            </ul>
            <label className="choice">
              <input type="checkbox" checked={understood} onChange={(e) => setUnderstood(e.target.checked)} />
              <span>
                I understand that <strong>all data will be permanently lost</strong> and that I am choosing to delete without any backup.
              </span>
            </label>
            <div className="field">
              <label htmlFor={`${id}-name`}>Type the register name to confirm</label>
              <input id={`${id}-name`} value={typedName} onChange={(e) => setTypedName(e.target.value)} />
              <p className="hint">Exact match required: {name}</p>
            </div>
            <div className="field">
              <label htmlFor={`${id}-sign`}>Sign to accept (full name)</label>
              <input id={`${id}-sign`} value={signature} placeholder="Type your full name" onChange={(e) => setSignature(e.target.value)} />
              <p className="hint">Your signature records that you accept permanent deletion without backup.</p>
            </div>
          </div>
        )}
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          {choice === 'export' ? (
            <button type="button" className="primary" disabled={busy} onClick={() => void run()}>
              {busy ? 'Exporting & removing…' : 'Export to Excel & remove'}
            </button>
          ) : (
            <button type="button" className="danger" disabled={busy || !deleteAllowed(understood, typedName, signature, name)} onClick={() => void run()}>
              {busy ? 'Deleting…' : 'Delete forever without backup'}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
