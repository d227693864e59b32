// App settings: the machine's storage folder and the theme, never stored
// in a client register.

import { useId, useState, type ReactNode } from 'react';
import type { LedgerDialogs } from '../ledgerCall';
import { failureText } from '../ledgerCall';
import { useAppConfigActions, useAppConfigState } from '../store/providers';

const themes = [
  ['system', 'System'],
  ['light', 'Light'],
  ['dark', 'Dark'],
] as const;

export interface AppSettingsDialogProps {
  dialogs: LedgerDialogs;
  onClose: () => void;
  /** The Smart Import memory section, where the import screens give one. */
  memorySection?: ReactNode;
}

export function AppSettingsDialog({ dialogs, onClose, memorySection }: AppSettingsDialogProps) {
  const id = useId();
  const { config, clientsDir } = useAppConfigState();
  const { saveConfig, setStorageDirectory } = useAppConfigActions();
  const [opened] = useState(config);
  const [folder, setFolder] = useState(config.storageDirectory ?? '');
  const [theme, setTheme] = useState(config.theme);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const browse = async () => {
    try {
      const chosen = await dialogs.chooseFolder('Choose data storage folder');
      if (chosen !== null) setFolder(chosen);
    } catch (e) {
      setError(failureText(e));
    }
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const trimmed = folder.trim();
      if (trimmed !== '' && trimmed !== (opened.storageDirectory ?? '')) await setStorageDirectory(trimmed);
      await saveConfig({ ...opened, storageDirectory: trimmed === '' ? null : trimmed, theme });
      onClose();
    } catch (e) {
      setError(failureText(e));
      setSaving(false);
    }
  };

  return (
    <div className="modal-backdrop">
      <div className="modal app-settings" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>App settings</h2>
        <p className="subtitle">Machine-level preferences — not stored in client registers.</p>
        <section>
          <h3>Data storage folder</h3>
          <p className="hint">
            Client registers live in a <code>clients</code> subfolder. Point this to OneDrive or Dropbox to sync between machines.
          </p>
          <div className="field-row">
            <input
              aria-label="Data storage folder"
              value={folder}
              placeholder="Default app data location"
              onChange={(event) => setFolder(event.target.value)}
            />
            <button type="button" onClick={() => void browse()}>
              Browse
            </button>
          </div>
          {clientsDir && <p className="hint">Active path: {clientsDir}</p>}
        </section>
        <section>
          <h3>UI theme</h3>
          <div className="segmented" role="radiogroup" aria-label="UI theme">
            {themes.map(([value, label]) => (
              <button key={value} type="button" role="radio" aria-checked={theme === value} className={theme === value ? 'chosen' : undefined} onClick={() => setTheme(value)}>
                {label}
              </button>
            ))}
          </div>
        </section>
        {memorySection}
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onClose} disabled={saving}>
            Cancel
          </button>
          <button type="button" className="primary" onClick={() => void save()} disabled={saving}>
            {saving ? 'Saving…' : 'Save settings'}
          </button>
        </div>
      </div>
    </div>
  );
}
