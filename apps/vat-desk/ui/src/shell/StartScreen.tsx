// The start screen: a new client's guided set-up, or a saved client opened
// or removed; and the dialog that removes a client only after its working
// paper is exported.

import { useId } from 'react';
import type { VatClient } from '../document/document';
import { monthName, periodTypeLabel } from '../periods/periods';
import { clientName, localStamp, vatNumberShown } from '../workspace/shellRules';

export function clientLine(client: VatClient): string {
  return `VAT ${vatNumberShown(client)} · FY${client.financialYear} (year-end ${monthName(client.financialYearEndMonth)}) · ${periodTypeLabel(client.periodType)}`;
}

/**
 * In place of the start screen when the saved workbook could not be read
 * and no backup of it reads: the reason naming the file, that nothing is
 * saved over it, and the way on that keeps it.
 */
export function DamagedFileScreen({ message, busy, failure, onSetAside }: { message: string; busy: boolean; failure: string; onSetAside: () => void }) {
  const id = useId();
  return (
    <section className="vat-card vat-damaged" aria-labelledby={`${id}-title`}>
      <p className="eyebrow">Saved data</p>
      <h2 id={`${id}-title`}>The saved VAT workbook could not be read</h2>
      <p role="alert">{message}</p>
      <p>Nothing is saved over it while it cannot be read. To go on, keep it under another name beside the workbook and start a new, empty workbook; the kept file stays exactly as it is.</p>
      <button type="button" disabled={busy} onClick={onSetAside}>
        Keep it aside and start a new workbook
      </button>
      {failure !== '' ? (
        <p className="vat-message" role="alert">
          {failure}
        </p>
      ) : null}
    </section>
  );
}

interface StartScreenProps {
  clients: readonly VatClient[];
  removalMessage: string;
  onStart: () => void;
  onOpen: (clientId: string) => void;
  onRemove: (client: VatClient) => void;
}

export function StartScreen({ clients, removalMessage, onStart, onOpen, onRemove }: StartScreenProps) {
  const id = useId();
  return (
    <div className="vat-start">
      <section className="vat-card" aria-labelledby={`${id}-new`}>
        <img src="/illustrations/vat-books.svg" alt="" className="vat-start-art" />
        <p className="eyebrow">Start here</p>
        <h2 id={`${id}-new`}>New client VAT file</h2>
        <p>
          Keep VAT201 submissions, books figures, reconciling items and supporting evidence together throughout the year. Everything stays on this computer — nothing is sent to the cloud.
        </p>
        <button type="button" onClick={onStart}>
          Start new client
        </button>
      </section>
      <section className="vat-card" aria-labelledby={`${id}-open`}>
        <p className="eyebrow">Continue</p>
        <h2 id={`${id}-open`}>Open existing client</h2>
        <p>Reopen a saved VAT file from local storage on this computer.</p>
        {clients.length === 0 ? (
          <div className="vat-empty">
            <h3>No saved clients yet</h3>
            <p>Start a new client to create the first VAT file — it takes about a minute.</p>
          </div>
        ) : (
          <ul className="vat-client-list" aria-label="Saved clients">
            {clients.map((c) => (
              <li key={c.id}>
                <div>
                  <strong>{clientName(c)}</strong>
                  <p>{clientLine(c)}</p>
                  <p>
                    {c.periods.filter((p) => p.vat201Imported).length} of {c.periods.length} VAT201s imported · Last saved {localStamp(c.updatedAt)}
                  </p>
                </div>
                <div className="vat-actions">
                  <button type="button" aria-label={`Open ${clientName(c)}`} onClick={() => onOpen(c.id)}>
                    Open
                  </button>
                  <button
                    type="button"
                    className="secondary"
                    aria-label={`Remove ${clientName(c)}`}
                    title="Export the working paper, then remove this client"
                    onClick={() => onRemove(c)}
                  >
                    Remove
                  </button>
                </div>
              </li>
            ))}
          </ul>
        )}
        {removalMessage !== '' ? (
          <p className="vat-message" role="status">
            {removalMessage}
          </p>
        ) : null}
      </section>
    </div>
  );
}

interface RemoveDialogProps {
  client: VatClient;
  busy: boolean;
  message: string;
  onCancel: () => void;
  onConfirm: () => void;
}

export function RemoveDialog({ client, busy, message, onCancel, onConfirm }: RemoveDialogProps) {
  const id = useId();
  return (
    <div className="vat-modal-backdrop">
      <div className="vat-modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Remove client</h2>
        <p>
          {clientName(client)} · VAT {vatNumberShown(client)} · FY{client.financialYear}
        </p>
        <p className="vat-warning">
          This will <strong>export the full VAT working paper to Excel</strong> (periods, VAT201 sources, books figures, reconciling items and the audit trail), then{' '}
          <strong>permanently remove</strong> this client from the local VAT file. Cancelling the export keeps the client.
        </p>
        {message !== '' ? (
          <p className="vat-message" role="alert">
            {message}
          </p>
        ) : null}
        <div className="vat-actions">
          <button type="button" className="secondary" disabled={busy} onClick={onCancel}>
            Cancel
          </button>
          <button type="button" disabled={busy} onClick={onConfirm}>
            {busy ? 'Exporting…' : 'Export to Excel & remove'}
          </button>
        </div>
      </div>
    </div>
  );
}
