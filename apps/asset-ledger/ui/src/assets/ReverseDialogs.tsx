// The two undo dialogs of the asset list: reversing an acquisition captured
// in error (signed by a named person) and reversing a WIP transfer.

import { useEffect, useId, useState, type ReactNode } from 'react';
import { failureText } from '../ledgerCall';
import { formatAmount, latestWipTransferRecord, reversalDeclaration, type Asset } from '../model';
import { useAssetActions } from '../store/providers';
import { dayMonthYear } from '../depreciation/scheduleView';

function Modal({ title, header, onClose, children }: { title: string; header: string; onClose: () => void; children: ReactNode }) {
  const id = useId();
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [onClose]);
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>{title}</h2>
        <p className="modal-meta">{header}</p>
        {children}
      </div>
    </div>
  );
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function ReverseAcquisitionDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { reverseAssetAcquisition } = useAssetActions();
  const [declaredBy, setDeclaredBy] = useState('');
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const sign = async () => {
    setBusy(true);
    setError(null);
    try {
      await reverseAssetAcquisition(asset.code, declaredBy, reason);
      onClose();
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title="Reverse acquisition — captured in error" header={`${asset.code} · ${asset.name} · ${asset.assetClass} · ${formatAmount(asset.cost)}`} onClose={onClose}>
      <h3>Declaration</h3>
      <ul>
        {reversalDeclaration.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <div className="form-field">
        <label htmlFor="reverse-declared-by">Declared by</label>
        <input id="reverse-declared-by" type="text" placeholder="Full name of the person declaring this reversal" value={declaredBy} onChange={(e) => setDeclaredBy(e.target.value)} />
      </div>
      <div className="form-field">
        <label htmlFor="reverse-reason">Reason this asset should never have been captured</label>
        <textarea
          id="reverse-reason"
          placeholder="e.g. Captured against the wrong client, or the invoice was never an asset purchase."
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
      </div>
      {error && <p role="alert">{error}</p>}
      <div className="modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="danger" disabled={busy || declaredBy.trim() === '' || reason.trim() === ''} onClick={() => void sign()}>
          {busy ? 'Reversing…' : 'Sign and reverse acquisition'}
        </button>
      </div>
    </Modal>
  );
}

export function ReverseTransferDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { reverseWipTransfer } = useAssetActions();
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const transfer = latestWipTransferRecord(asset);
  const reverse = async () => {
    if (reason.trim() === '') {
      setError('A reason is required to reverse a WIP transfer.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await reverseWipTransfer(asset.code, reason);
      onClose();
    } catch (e) {
      setError(`Could not reverse transfer: ${failureText(e)}`);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title="Reverse Transfer" header={`${asset.code} · ${asset.name}`} onClose={onClose}>
      <p>
        <strong>This restores the asset to work in progress.</strong> The available-for-use date and take-on activation fields will be cleared from the asset — the full prior
        detail is preserved in the audit trail below, not deleted. After reversing, transfer again with the correct date, or cancel the WIP asset from the WIP page if it should
        not be capitalised.
      </p>
      {transfer && (
        <>
          <h3>Transfer Being Reversed</h3>
          <dl className="transfer-facts">
            <dt>Transfer Date</dt>
            <dd>{dayMonthYear(text(transfer.TransferDate))}</dd>
            <dt>Class before transfer</dt>
            <dd>{text(transfer.PreviousClass)}</dd>
            <dt>Class after transfer</dt>
            <dd>{text(transfer.DestinationClass)}</dd>
            <dt>Cost</dt>
            <dd>{formatAmount(asset.cost)}</dd>
          </dl>
        </>
      )}
      <div className="form-field">
        <label htmlFor="reverse-transfer-reason">Reason for Reversal</label>
        <textarea
          id="reverse-transfer-reason"
          placeholder="e.g. Transfer was recorded with the wrong available-for-use date — reversing to transfer again."
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
        <p className="hint">This note is mandatory and will appear in the audit trail alongside the cleared transfer detail.</p>
      </div>
      {error && <p role="alert">{error}</p>}
      <div className="modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void reverse()}>
          {busy ? 'Reversing…' : 'Reverse Transfer'}
        </button>
      </div>
    </Modal>
  );
}
