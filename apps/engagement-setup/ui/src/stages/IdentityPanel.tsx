// The identity review of one proposal: are a line only in the audited file
// and a line only in the client file the same account? It shows both lines'
// original rows and takes the evidence; the worksheet saves the answer.

import { ModalDialog } from '../dialogs/ModalDialog';
import type { ComparisonRow, IdentityProposal } from '../comparison/comparison';
import type { SourceRow } from '../paper/sourceRecords';
import { SourceRowCells } from './SourceRowCells';
import { codeText, shownAmount } from '../worksheet/worksheet';

interface Props {
  proposal: IdentityProposal;
  audited: ComparisonRow;
  client: ComparisonRow;
  /** The evidence text, shared with the worksheet's match reason. */
  reason: string;
  setReason(text: string): void;
  saving: boolean;
  alert: string;
  onClose(): void;
  onConfirm(audited: ComparisonRow, client: ComparisonRow): void;
  onKeepSeparate(audited: ComparisonRow, client: ComparisonRow): void;
  onNeedsEvidence(): void;
}

function SideRows({ label, line, rows }: { label: string; line: ComparisonRow; rows: SourceRow[] }) {
  return (
    <div>
      <h5>{label}</h5>
      <p>
        {line.description} {codeText(line.code)}
      </p>
      {rows.map((row) => (
        <div key={row.id}>
          <p>
            Original row {row.sourceRowNumber} · {row.accountCode ?? 'No code supplied'} · {row.amount === null || row.amount === undefined ? 'Amount unresolved' : shownAmount(row.amount)}
          </p>
          <SourceRowCells row={row} />
        </div>
      ))}
    </div>
  );
}

export function IdentityPanel({ proposal, audited, client, reason, setReason, saving, alert, onClose, onConfirm, onKeepSeparate, onNeedsEvidence }: Props) {
  const blank = reason.trim() === '';
  const guidance = saving
    ? 'This engagement is saving. Confirm the identity when the save finishes.'
    : blank
      ? 'Write the evidence and a reference. Confirm same account and Keep separate stay off until that is filled in.'
      : null;
  return (
    <ModalDialog label="Review account identity" onEscape={onClose}>
      <h3>Review account identity</h3>
      <p>Are these the same account?</p>
      <p>{proposal.reason} Equal amounts do not establish identity.</p>
      <SideRows label="Audited source" line={audited} rows={audited.auditedRows} />
      <SideRows label="Client source" line={client} rows={client.clientRows} />
      {alert !== '' ? <p role="alert">{alert}</p> : null}
      <label>
        Identity evidence and reason{' '}
        <textarea data-initial-focus placeholder="Record the account evidence and reference" value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      {guidance ? <p>{guidance}</p> : null}
      <div className="form-buttons">
        <button type="button" disabled={saving || blank} onClick={() => onConfirm(audited, client)}>
          Confirm same account
        </button>
        <button type="button" disabled={saving || blank} onClick={() => onKeepSeparate(audited, client)}>
          Keep separate
        </button>
        <button type="button" disabled={saving} onClick={onNeedsEvidence}>
          Needs evidence
        </button>
        <button type="button" onClick={onClose}>
          Close identity review
        </button>
      </div>
    </ModalDialog>
  );
}
