// What the overview shows of a VAT201 import: the preview ("Review before
// importing") with its decision buttons, the PDF failure guidance as a
// modal dialog, the year's batch list, and the page's own file field used
// outside the desktop shell.

import { useEffect, useId, useRef, type KeyboardEvent } from 'react';
import { formatMoney, missingAmount } from '../../vat201/amounts';
import { boxCaption, boxValue } from '../../vat201/boxes';
import type { VatClient } from '../../document/document';
import {
  batchCounts,
  batchEntryLabel,
  batchHeading,
  batchStatus,
  failureGuidance,
  isReady,
  periodWithCode,
  readyHint,
  type BatchEntry,
  type ImportFailure,
  type PendingImport,
} from './importRules';
import type { Vat201Import } from './useVat201Import';
import './import.css';

const shownAmount = (amount: number | null) => {
  const text = formatMoney(amount);
  return text === '' ? missingAmount : text;
};

const previewBoxes = ['1', '4', '14', '15', '19', '20', '38'] as const;

export function ImportPreview({ pending, client, flow }: { pending: PendingImport; client: VatClient; flow: Vat201Import }) {
  const id = useId();
  const v = pending.values;
  const dash = (text: string | null | undefined) => (text === null || text === undefined || text.trim() === '' ? missingAmount : text);
  const code = pending.periodCode;
  let actions;
  if (pending.alreadyImported && pending.reason !== 'row_period_mismatch') {
    actions = (
      <>
        <label className="vat-import-reason">
          <span>Replacement reason</span>
          <input
            type="text"
            value={flow.reason}
            placeholder="Why is this VAT201 replacing the active source?"
            onChange={(e) => flow.setReason(e.target.value)}
          />
          <span className="hint">Required. The prior source and this reason remain in the audit trail.</span>
        </label>
        <button type="button" disabled={flow.reason.trim() === ''} onClick={() => flow.confirm()}>
          Replace existing VAT201
        </button>
        <button type="button" className="secondary" onClick={flow.cancel}>
          Cancel import
        </button>
      </>
    );
  } else if (pending.reason === 'row_period_mismatch') {
    actions = (
      <>
        <button type="button" onClick={() => flow.confirm(true)}>
          Import into detected period {pending.detectedPeriodCode}
        </button>
        <button type="button" className="secondary" onClick={flow.cancel}>
          Cancel
        </button>
      </>
    );
  } else {
    const label =
      pending.reason === 'missing_period'
        ? 'Add it anyway'
        : pending.reason === 'vat_mismatch'
          ? 'Import anyway'
          : pending.reason === 'missing_tax_period'
            ? `Import into ${code}`
            : `Import VAT201 for ${code}`;
    actions = (
      <>
        <button type="button" disabled={code === ''} onClick={() => flow.confirm()}>
          {label}
        </button>
        <button type="button" className="secondary" onClick={flow.cancel}>
          Cancel
        </button>
      </>
    );
  }
  return (
    <section className="vat-import-preview" aria-labelledby={`${id}-title`}>
      <p className="eyebrow">VAT201 upload</p>
      <h3 id={`${id}-title`}>Review before importing</h3>
      <p>Check the detected details. Nothing is saved until you confirm.</p>
      <dl className="vat-import-facts">
        <dt>Selected file</dt>
        <dd>{pending.fileName}</dd>
        <dt>Detected period</dt>
        <dd>{periodWithCode(pending.detectedPeriodCode)}</dd>
        <dt>Target period</dt>
        <dd>{periodWithCode(code)}</dd>
        <dt>VAT number on VAT201</dt>
        <dd>{dash(v.vatNumber)}</dd>
        <dt>Client VAT number</dt>
        <dd>{dash(client.vatNumber)}</dd>
        <dt>Parser confidence</dt>
        <dd>{pending.parserConfidence}</dd>
        <dt>Box 20 — payable / (refundable)</dt>
        <dd>{shownAmount(boxValue(v, '20'))}</dd>
      </dl>
      <table className="vat-import-values">
        <thead>
          <tr>
            <th scope="col">Field</th>
            <th scope="col">Detected value</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>VAT number</td>
            <td>{dash(v.vatNumber)}</td>
          </tr>
          <tr>
            <td>Tax period</td>
            <td>{dash(v.taxPeriod)}</td>
          </tr>
          <tr>
            <td>Trading name</td>
            <td>{v.tradingName === null || v.tradingName.trim() === '' ? '(not on the return)' : v.tradingName}</td>
          </tr>
          {previewBoxes.map((box) => (
            <tr key={box}>
              <td>{boxCaption(box)}</td>
              <td>{shownAmount(boxValue(v, box))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {pending.vatMismatch ? (
        <p className="notice" role="note">
          The VAT number on this VAT201 does not match the active client. You can cancel or import anyway. If you import, the mismatch warning is kept on the period.
        </p>
      ) : null}
      {pending.reason === 'row_period_mismatch' ? (
        <p className="notice" role="note">
          This VAT201 appears to be for period {pending.detectedPeriodCode}, but you selected period {pending.selectedPeriodCode}. Default action imports into the detected period.
        </p>
      ) : null}
      {pending.alreadyImported ? (
        <p className="notice" role="note">
          This period already has a VAT201. Choose replace or cancel.
        </p>
      ) : null}
      {pending.periodMissing && code !== '' ? (
        <p className="notice" role="note">
          This VAT201 period is outside the current financial year. Add it anyway?
        </p>
      ) : null}
      {pending.reason === 'missing_tax_period' ? (
        <p className="notice" role="note">
          The tax period could not be read from this PDF. Confirm the target period carefully before importing.
        </p>
      ) : null}
      {pending.warnings.length > 0 ? <p className="notice">Import notes: {pending.warnings.join('; ')}</p> : null}
      <div className="vat-import-actions">{actions}</div>
    </section>
  );
}

export function PdfFailureDialog({ failure, onClose, onChooseAgain }: { failure: ImportFailure; onClose: () => void; onChooseAgain: () => void }) {
  const id = useId();
  const title = useRef<HTMLHeadingElement | null>(null);
  const guidance = failureGuidance[failure.kind];
  useEffect(() => {
    title.current?.focus();
  }, [failure]);
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      onClose();
    }
  };
  return (
    <div className="vat-modal-backdrop">
      <div className="vat-modal vat-pdf-help" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`} onKeyDown={onKeyDown}>
        <button type="button" className="vat-modal-close" aria-label="Close PDF help" onClick={onClose}>
          ×
        </button>
        <p className="eyebrow">VAT201 import stopped safely</p>
        <h2 id={`${id}-title`} ref={title} tabIndex={-1}>
          {guidance.title}
        </h2>
        <p className="vat-pdf-file">{failure.fileName}</p>
        <ol className="vat-pdf-steps">
          <li>
            <span className="step">1</span>
            <h3>What happened</h3>
            <p>{failure.reason ?? guidance.summary} No VAT201 values were imported.</p>
          </li>
          <li>
            <span className="step">2</span>
            <h3>Try this first</h3>
            <p>{guidance.firstAction}</p>
          </li>
          <li>
            <span className="step">3</span>
            <h3>Quick checks</h3>
            <ul>
              {guidance.checks.map((c) => (
                <li key={c}>{c}</li>
              ))}
            </ul>
          </li>
        </ol>
        {failure.detail !== '' ? (
          <details>
            <summary>Technical detail</summary>
            <p className="vat-pdf-detail">{failure.detail}</p>
          </details>
        ) : null}
        <div className="vat-import-actions">
          <button type="button" className="secondary" onClick={onClose}>
            Close
          </button>
          <button type="button" onClick={onChooseAgain}>
            Choose a different PDF
          </button>
        </div>
      </div>
    </div>
  );
}

export function BatchPanel({ entries, flow }: { entries: BatchEntry[]; flow: Vat201Import }) {
  const id = useId();
  const ready = entries.filter(isReady).length;
  const hint = readyHint(entries);
  return (
    <section className="vat-batch" aria-labelledby={`${id}-title`}>
      <h3 id={`${id}-title`}>{batchHeading(entries)}</h3>
      <p>{batchCounts(entries)}</p>
      <p>
        Nothing was written when these were read. Import the files that need no decision in one go, then open the rest and check them against the return. A file you skip stays in the list and imports nothing.
      </p>
      <div className="vat-import-actions">
        <button type="button" disabled={ready === 0} onClick={flow.importAll}>
          Import all ready ({ready})
        </button>
        <span className="hint">{hint}</span>
      </div>
      <ul className="vat-batch-entries" aria-label="Batch files">
        {entries.map((e) => (
          <li key={e.id} className={e.id === flow.openEntryId ? 'open' : undefined}>
            <span className="vat-batch-name">{batchEntryLabel(e)}</span>
            <span className="vat-batch-status">{batchStatus(e)}</span>
            <button type="button" aria-label={`${e.outcome === 'imported' ? 'Review again' : 'Open'} ${e.fileName}`} onClick={() => flow.openEntry(e.id)}>
              {e.outcome === 'imported' ? 'Review again' : 'Open'}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" className="secondary" onClick={flow.clearBatch}>
        Clear the batch
      </button>
    </section>
  );
}

/** The page's own file field, used only outside the desktop shell. */
export function Vat201FileField({ flow }: { flow: Vat201Import }) {
  return (
    <input
      ref={flow.fileInput}
      type="file"
      accept="application/pdf,.pdf"
      multiple={flow.fileInputMultiple}
      hidden
      aria-hidden="true"
      tabIndex={-1}
      onChange={flow.onFileInput}
    />
  );
}
