// The confirmation every save of a Leasehold Improvements asset passes through.

import { useEffect, useId, useState } from 'react';

interface Props {
  open: boolean;
  saving?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function LeaseholdAttestationDialog({ open, saving = false, onCancel, onConfirm }: Props) {
  const id = useId();
  const [ticked, setTicked] = useState(false);
  useEffect(() => {
    if (open) setTicked(false);
  }, [open]);
  if (!open) return null;
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onCancel()}>
      <div className="modal" role="alertdialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Section 11(g) — Leasehold Improvements</h2>
        <p>Before saving, confirm that all SARS Section 11(g) conditions are met and documented:</p>
        <ul>
          <li>A contractual obligation exists in the lease agreement.</li>
          <li>The improvements are used for income production.</li>
          <li>The lessor is a taxable entity (not tax-exempt).</li>
        </ul>
        <label>
          <input type="checkbox" checked={ticked} onChange={(event) => setTicked(event.target.checked)} />
          I confirm these conditions are met and documented.
        </label>
        <div className="modal-actions">
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" disabled={!ticked || saving} onClick={onConfirm}>
            {saving ? 'Saving…' : 'Confirm & Save'}
          </button>
        </div>
      </div>
    </div>
  );
}
