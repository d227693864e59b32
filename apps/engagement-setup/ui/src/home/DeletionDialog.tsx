// The dialog that deletes a client's whole folder: the preview of every file
// it removes, and the client's name typed to confirm.

import { useState } from 'react';
import type { DeletionPreview, EngagementSummary } from '../records';
import { engagementLabel, fileCountText, sizeText } from './homeRules';

interface Props {
  client: EngagementSummary;
  preview: DeletionPreview | null;
  busy: boolean;
  error: string | null;
  onConfirm: () => void;
  onClose: () => void;
}

export function DeletionDialog({ client, preview, busy, error, onConfirm, onClose }: Props) {
  const [typed, setTyped] = useState('');
  const matches = client.clientName.trim() !== '' && typed.trim() === client.clientName.trim();
  return (
    <div className="dialog-backdrop" onClick={(e) => e.target === e.currentTarget && !busy && onClose()}>
      <div className="dialog" role="dialog" aria-modal="true" aria-labelledby="delete-title">
        <p className="eyebrow">Delete</p>
        <h2 id="delete-title">Delete {engagementLabel(client)}?</h2>
        <p>
          This removes the client's whole folder from the Ledvik folder, including the cleaned ledger, the file the Sample
          Planner reads and every working paper saved against this client. It cannot be undone, and nothing is moved to the
          recycle bin.
        </p>
        {preview === null && error === null && <p>Reading the folder…</p>}
        {preview !== null && (
          <>
            <p className="folder-path">{preview.folder}</p>
            {preview.files.length === 0 ? (
              <p>This folder is empty.</p>
            ) : (
              <table>
                <thead>
                  <tr>
                    <th>File</th>
                    <th>Size</th>
                  </tr>
                </thead>
                <tbody>
                  {preview.files.map((f) => (
                    <tr key={f.name}>
                      <td>{f.name}</td>
                      <td>{sizeText(f.bytes)}</td>
                    </tr>
                  ))}
                </tbody>
                <tfoot>
                  <tr>
                    <td>{fileCountText(preview.fileCount)}</td>
                    <td>{sizeText(preview.totalBytes)}</td>
                  </tr>
                </tfoot>
              </table>
            )}
          </>
        )}
        {error !== null && <p role="alert">{error}</p>}
        <label htmlFor="delete-confirm">Type {client.clientName} to confirm</label>
        <input id="delete-confirm" type="text" value={typed} disabled={busy} onChange={(e) => setTyped(e.target.value)} />
        <div className="form-buttons">
          <button type="button" onClick={onClose} disabled={busy}>
            Keep this client
          </button>
          <button type="button" onClick={onConfirm} disabled={!matches || preview === null || busy}>
            {busy ? 'Deleting…' : 'Delete this client'}
          </button>
        </div>
      </div>
    </div>
  );
}
