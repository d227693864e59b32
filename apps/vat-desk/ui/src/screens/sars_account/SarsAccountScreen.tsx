// The SARS Account screen: the client's VATSA statements as evidence — the
// import and history, the selected statement's source, its movements with
// the exact-cent checks, and the named review decisions. The screen holds
// no copy of the evidence: each import or decision is a new statement store
// handed to the window.

import { useEffect, useRef, useState } from 'react';
import { localStamp } from '../../workspace/shellRules';
import { checkCodes } from '../../statements/checks';
import { effectiveStream, effectiveTaxPeriod, effectiveType, inPrintedOrder, streamLabels, streams, transactionTypeLabels, transactionTypes, type Stream, type TransactionType } from '../../statements/model';
import type { StatementPdfReader } from '../../statements/source';
import { amountFields, type AmountField } from '../../statements/source';
import { importMessages, importStatementPdf, reviewStatusWords, selectedStatementId, shownReviewStatus, statementHistory, type StatementFile, type StatementStore } from '../../statements/store';
import { formatCents } from '../../vat201/amounts';
import { nowStamp, type VatClient } from '../../document/document';
import {
  acceptHint,
  acceptInStore,
  allFilters,
  checkCounts,
  checkSource,
  classifyInStore,
  controlCountText,
  filterPeriods,
  filterTransactions,
  rejectInStore,
  reviewLocked,
  supersedeInStore,
  supersessionLocked,
  type ReviewOutcome,
  type TransactionFilters,
} from './sarsRules';
import { YearEndSections } from './YearEndSections';
import '../screens.css';
import { displayDate, displayTime } from '@ledvik/ui-shared/display';
import { failureText } from '@ledvik/ui-shared/failure';

export interface SarsAccountProps {
  client: VatClient;
  saveMessage: string;
  onBack: () => void;
  onSave: () => Promise<boolean>;
  onUpdateEvidence: (evidence: StatementStore) => void;
  /** The native choice of one statement PDF; null when cancelled. */
  pickPdf: () => Promise<StatementFile | null>;
  readPdf: StatementPdfReader;
}

const columnLabels: Record<AmountField, string> = {
  transactionValue: 'Transaction value',
  tax: 'Tax',
  penalty: 'Penalty',
  interest: 'Interest',
  accountBalance: 'Account balance',
};

const controlCards: { title: string; type: string }[] = [
  { title: 'VAT control', type: 'vat_balance' },
  { title: 'Diesel control', type: 'diesel_balance' },
  { title: 'Cumulative balance', type: 'cumulative_balance' },
  { title: 'Closing balance', type: 'closing_balance' },
  { title: 'Ageing', type: 'ageing_total' },
  { title: 'Unallocated payments', type: 'unallocated_payments' },
];

const statusTone = (status: string) => (status === 'accepted' ? 'green' : status === 'rejected' ? 'red' : status === 'superseded' ? 'grey' : 'amber');
const resultTone: Record<string, string> = { pass: 'green', manual: 'amber', fail: 'red' };
const resultWords: Record<string, string> = { pass: 'Pass', manual: 'Manual', fail: 'Fail' };

type ReviewAction = 'classify' | 'accept' | 'reject' | 'supersede';

export function SarsAccountScreen({ client, saveMessage, onBack, onSave, onUpdateEvidence, pickPdf, readPdf }: SarsAccountProps) {
  const evidence = client.sarsAccountEvidence;
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [filters, setFilters] = useState<TransactionFilters>(allFilters);
  const [transactionId, setTransactionId] = useState<string | null>(null);
  const [form, setForm] = useState<{ type: TransactionType; stream: Stream; taxPeriod: string }>({ type: 'return', stream: 'vat', taxPeriod: '' });
  const [preparer, setPreparer] = useState('');
  const [reason, setReason] = useState('');
  const [replacementId, setReplacementId] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const page = useRef<HTMLElement>(null);
  useEffect(() => {
    window.scrollTo(0, 0);
    page.current?.focus();
  }, []);

  const selectedId = selectedStatementId(evidence, chosenId);
  const record = evidence.statements.find((s) => s.id === selectedId) ?? null;
  const transactions = record === null ? [] : inPrintedOrder(record.model.transactions);
  const shownRows = filterTransactions(transactions, filters);
  const transaction = transactions.find((t) => t.id === transactionId) ?? null;
  const locked = reviewLocked(record);
  const counts = record === null ? null : checkCounts(record);

  // A refused review action says why beside its own button as well as on the
  // message line, which may be scrolled out of sight.
  const [refusal, setRefusal] = useState<{ action: ReviewAction; text: string } | null>(null);
  const apply = (action: ReviewAction, outcome: ReviewOutcome) => {
    setMessage(outcome.message);
    setRefusal(outcome.kind === 'refused' ? { action, text: outcome.message } : null);
    if (outcome.kind === 'changed') {
      onUpdateEvidence(outcome.store);
      setReason('');
    }
  };
  const refusedBeside = (action: ReviewAction) =>
    refusal !== null && refusal.action === action ? (
      <p className="vat-field-message" role="alert">
        {refusal.text}
      </p>
    ) : null;
  const decision = () => ({ actionBy: preparer, reason, actionAt: nowStamp() });

  const importPdf = async () => {
    setRefusal(null);
    if (preparer.trim() === '') {
      setMessage(importMessages.preparerMissing);
      return;
    }
    setBusy(true);
    setMessage(importMessages.reading);
    try {
      const file = await pickPdf();
      if (file === null) {
        setMessage('');
        return;
      }
      const result = await importStatementPdf({ store: evidence, clientVatNumber: client.vatNumber, preparer, reason, file }, { readPdf });
      setMessage(result.message);
      if (result.store !== evidence) onUpdateEvidence(result.store);
      if (result.selectedId !== null) {
        setChosenId(result.selectedId);
        setTransactionId(null);
      }
      if (result.opened) setReason('');
    } catch (failure) {
      setMessage(`The statement was not imported: ${failureText(failure)}`);
    } finally {
      setBusy(false);
    }
  };

  const others = evidence.statements.filter((s) => s.id !== selectedId);
  const lineText = [message, saveMessage].filter((t) => t !== '').join(' · ');

  return (
    <section ref={page} tabIndex={-1} className="vat-paper vat-sars" aria-labelledby="sars-title">
      <header className="vat-card vat-paper-head">
        <button type="button" className="link" onClick={onBack}>
          ← Back to VAT Desk overview
        </button>
        <p className="eyebrow">VATSA evidence and SARS account control</p>
        <h2 id="sars-title">SARS Account</h2>
        <p>{client.clientName.trim() === '' ? 'Unnamed VAT client' : client.clientName}</p>
        <p>Review payments, refunds, assessments and account controls. VATSA does not replace the detailed VAT201 declaration source.</p>
        <button type="button" onClick={() => void onSave()}>
          Save SARS account review
        </button>
        <p className="vat-message" aria-live="polite">
          {lineText}
        </p>
      </header>

      <div className="vat-columns">
        <section className="vat-card" aria-labelledby="sars-01">
          <p className="eyebrow">01 · Source evidence</p>
          <h3 id="sars-01">Statement source</h3>
          {record === null ? (
            <p>No VATSA statement has been imported for this client.</p>
          ) : (
            <dl className="vat-facts">
              <dt>Source file</dt>
              <dd>{record.model.source.sourceFileName}</dd>
              <dt>Source hash</dt>
              <dd>{record.model.source.sourceSha256}</dd>
              <dt>Statement period</dt>
              <dd>
                {displayDate(record.model.source.statementPeriodStart)} → {displayDate(record.model.source.statementPeriodEnd)}
              </dd>
              <dt>Layout profile</dt>
              <dd>{record.model.source.profileId}</dd>
              <dt>Source VAT number</dt>
              <dd>{record.model.source.sourceVatNumber}</dd>
              <dt>Page evidence</dt>
              <dd>{`${record.model.source.pageCount} pages · ${record.model.source.sourceSizeBytes.toLocaleString('en-ZA')} bytes`}</dd>
              <dt>Statement issue date</dt>
              <dd>{displayDate(record.model.source.issueDate)}</dd>
              <dt>Imported by</dt>
              <dd>{`${record.importedBy} · ${localStamp(record.importedAt)}`}</dd>
              <dt>Review status</dt>
              <dd>
                <span className={`vat-badge tone-${statusTone(shownReviewStatus(record))}`}>{reviewStatusWords(shownReviewStatus(record))}</span>
              </dd>
            </dl>
          )}
        </section>
        <section className="vat-card" aria-labelledby="sars-history">
          <p className="eyebrow">Import and history</p>
          <h3 id="sars-history">Statement history</h3>
          <label>
            Selected statement
            <select
              value={selectedId ?? ''}
              disabled={evidence.statements.length === 0}
              onChange={(e) => {
                setChosenId(e.target.value);
                setTransactionId(null);
                setRefusal(null);
              }}
            >
              {evidence.statements.length === 0 ? <option value="">No statement available</option> : null}
              {statementHistory(evidence).map((s) => (
                <option key={s.id} value={s.id}>
                  {s.label}
                </option>
              ))}
            </select>
          </label>
          <button type="button" disabled={busy} onClick={() => void importPdf()}>
            Import VATSA PDF
          </button>
          <p className="vat-hint">The PDF is read locally. Unsupported, protected, image-only or incomplete statements fail closed and are not added to evidence.</p>
          {evidence.activeStatementId !== null ? (
            <p className="vat-hint">Importing a replacement requires the preparer and reason below. The current statement will be retained as superseded evidence.</p>
          ) : null}
        </section>
      </div>

      <YearEndSections client={client} record={record} evidence={evidence} onUpdateEvidence={onUpdateEvidence} onMessage={setMessage} />

      {record !== null ? (
        <details className="vat-card" open={record.reviewStatus !== 'accepted'} key={`${record.id}:${record.reviewStatus}`}>
          <summary>
            <span className="eyebrow">04 · Transactions and exact-cent validation</span> Evidence detail
          </summary>
          <section aria-labelledby="sars-movements">
            <p className="eyebrow">Movement evidence</p>
            <h3 id="sars-movements">Transaction table</h3>
            <p>Printed wording and amounts remain immutable. Proposed and confirmed classifications are a separate audit layer and never rewrite the source row.</p>
            <div className="vat-form-row">
              <label>
                Period filter
                <select value={filters.period} onChange={(e) => setFilters({ ...filters, period: e.target.value })}>
                  <option value="all">All periods</option>
                  {filterPeriods(transactions).map((p) => (
                    <option key={p} value={p}>
                      {p}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                Stream filter
                <select value={filters.stream} onChange={(e) => setFilters({ ...filters, stream: e.target.value })}>
                  <option value="all">All streams</option>
                  {streams.map((s) => (
                    <option key={s} value={s}>
                      {streamLabels[s]}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                Transaction type filter
                <select value={filters.type} onChange={(e) => setFilters({ ...filters, type: e.target.value })}>
                  <option value="all">All transaction types</option>
                  {transactionTypes.map((t) => (
                    <option key={t} value={t}>
                      {transactionTypeLabels[t]}
                    </option>
                  ))}
                </select>
              </label>
              <label className="vat-check">
                <input type="checkbox" checked={filters.unresolvedOnly} onChange={(e) => setFilters({ ...filters, unresolvedOnly: e.target.checked })} />
                Unresolved only
              </label>
            </div>
            {shownRows.length === 0 ? (
              <p>No transactions match the selected filters.</p>
            ) : (
              <table className="vat-table" aria-label="Transaction table">
                <thead>
                  <tr>
                    <th>Page / row</th>
                    <th>Date</th>
                    <th>Reference</th>
                    <th>Printed description</th>
                    <th>Tax period</th>
                    <th>Type</th>
                    <th>Stream</th>
                    {amountFields.map((f) => (
                      <th key={f}>{columnLabels[f]}</th>
                    ))}
                    <th>Classification</th>
                    <th>Review</th>
                  </tr>
                </thead>
                <tbody>
                  {shownRows.map((t) => {
                    const stream = effectiveStream(t);
                    return (
                      <tr key={t.id} className={t.id === transactionId ? 'selected' : undefined}>
                        <td>{`${t.rawRow.sourcePage} / ${t.rawRow.sourceRow}`}</td>
                        <td>{t.rawRow.rawDate ?? ''}</td>
                        <td>{t.rawRow.rawReference ?? ''}</td>
                        <td>{t.rawRow.rawDescription}</td>
                        <td>{effectiveTaxPeriod(t) ?? 'Unresolved'}</td>
                        <td>{transactionTypeLabels[effectiveType(t)]}</td>
                        <td>{stream === null ? 'Unresolved' : streamLabels[stream]}</td>
                        {amountFields.map((f) => (
                          <td key={f} className="vat-amount" aria-label={`${columnLabels[f]}: ${t.rawRow[f].raw ?? 'Not printed'}`}>
                            {t.rawRow[f].raw ?? '—'}
                          </td>
                        ))}
                        <td>{reviewStatusWords(t.classificationStatus)}</td>
                        <td>
                          <button
                            type="button"
                            className="secondary"
                            onClick={() => {
                              setTransactionId(t.id);
                              setForm({ type: effectiveType(t), stream: stream ?? 'vat', taxPeriod: effectiveTaxPeriod(t) ?? '' });
                            }}
                          >
                            Select
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
          </section>
          <section aria-labelledby="sars-checks">
            <p className="eyebrow">Exact-cent controls</p>
            <h3 id="sars-checks">Validation panel</h3>
            <p>Validation is evidence for review. Automatic posting remains disabled.</p>
            {counts ? (
              <div className="vat-badges">
                <span className="vat-badge tone-green">{counts.pass} passed</span>
                <span className="vat-badge tone-amber">{counts.manual} manual</span>
                <span className="vat-badge tone-red">{counts.fail} failed</span>
              </div>
            ) : null}
            <div className="vat-columns three">
              {controlCards.map((card) => {
                const controls = record.model.controls.filter((c) => c.controlType === card.type);
                const last = controls.at(-1);
                return (
                  <div key={card.type} className="vat-panel">
                    <h4>{card.title}</h4>
                    <p>{last === undefined ? 'Not present' : (last.accountBalance.raw ?? formatCents(last.accountBalance.cents))}</p>
                    <p className="vat-hint">{controlCountText(controls.length)}</p>
                  </div>
                );
              })}
            </div>
            <table className="vat-table" aria-label="Checks">
              <thead>
                <tr>
                  <th>Result</th>
                  <th>Check</th>
                  <th>Evidence conclusion</th>
                  <th>Residual</th>
                  <th>Source</th>
                </tr>
              </thead>
              <tbody>
                {[...record.validation.checks]
                  .sort((a, b) => checkCodes.indexOf(a.code) - checkCodes.indexOf(b.code))
                  .map((c) => (
                    <tr key={c.id}>
                      <td>
                        <span className={`vat-badge tone-${resultTone[c.result]}`}>{resultWords[c.result]}</span>
                      </td>
                      <td>{reviewStatusWords(c.code)}</td>
                      <td>{c.message}</td>
                      <td>{c.residualCents === null ? '—' : formatCents(c.residualCents, '')}</td>
                      <td>{checkSource(c.sourcePage, c.sourceRow)}</td>
                    </tr>
                  ))}
              </tbody>
            </table>
          </section>
        </details>
      ) : null}

      <section className="vat-card" aria-labelledby="sars-05">
        <p className="eyebrow">05 · Auditable decisions</p>
        <h3 id="sars-05">Review actions</h3>
        <p>
          Enter a named preparer and reason. A confirmation or correction is stored beside the immutable printed row; rejection and supersession retain the complete statement history.
        </p>
        <label>
          Prepared or reviewed by
          <input type="text" placeholder="Full preparer name" value={preparer} onChange={(e) => setPreparer(e.target.value)} />
        </label>
        <label>
          Review reason and evidence
          <textarea placeholder="Explain the source evidence supporting this action." value={reason} onChange={(e) => setReason(e.target.value)} />
        </label>

        <div className="vat-panel" role="group" aria-label="Confirm classification">
          <h4>Confirm classification</h4>
          <p>
            {transaction
              ? `Selected page ${transaction.rawRow.sourcePage}, row ${transaction.rawRow.sourceRow}: ${transaction.rawRow.rawDescription}`
              : 'Select a transaction from the table above.'}
          </p>
          {transaction ? <p>Current: {reviewStatusWords(transaction.classificationStatus)}</p> : null}
          <label>
            Confirmed transaction type
            <select disabled={locked || transaction === null} value={form.type} onChange={(e) => setForm({ ...form, type: e.target.value as TransactionType })}>
              {transactionTypes.map((t) => (
                <option key={t} value={t}>
                  {transactionTypeLabels[t]}
                </option>
              ))}
            </select>
          </label>
          <label>
            Confirmed stream
            <select disabled={locked || transaction === null} value={form.stream} onChange={(e) => setForm({ ...form, stream: e.target.value as Stream })}>
              {streams.map((s) => (
                <option key={s} value={s}>
                  {streamLabels[s]}
                </option>
              ))}
            </select>
          </label>
          <label>
            Confirmed tax period
            <input
              type="text"
              inputMode="numeric"
              maxLength={6}
              placeholder="YYYYMM"
              disabled={locked || transaction === null}
              value={form.taxPeriod}
              onChange={(e) => setForm({ ...form, taxPeriod: e.target.value.replace(/\D/g, '').slice(0, 6) })}
            />
          </label>
          {transaction && transaction.corrections.length > 0 ? (
            <div>
              <h5>Recorded classification corrections</h5>
              <ul>
                {transaction.corrections.map((c) => (
                  <li key={c.id}>{`${reviewStatusWords(c.field)}: ${c.previousValue ?? 'Unresolved'} → ${c.correctedValue} · ${c.reason} · ${c.actionBy} · ${displayTime(c.actionAt)}`}</li>
                ))}
              </ul>
            </div>
          ) : null}
          <button
            type="button"
            disabled={locked}
            onClick={() =>
              record &&
              apply(
                'classify',
                classifyInStore(evidence, record, transactionId, {
                  confirmedType: form.type,
                  confirmedStream: form.stream,
                  confirmedTaxPeriod: form.taxPeriod,
                  reason,
                  actionBy: preparer,
                  actionAt: nowStamp(),
                }),
              )
            }
          >
            {!locked && transaction === null ? 'Select a row above to confirm' : 'Confirm classification'}
          </button>
          {refusedBeside('classify')}
          {locked ? (
            <p className="vat-hint">Classification confirmation is unavailable for this statement status.</p>
          ) : transaction === null ? (
            <p className="vat-hint">Select a transaction row in Evidence detail to enable classification confirmation.</p>
          ) : null}
        </div>

        <div className="vat-panel" role="group" aria-label="Accept evidence set">
          <h4>Accept evidence set</h4>
          <p>Available only when exact-cent validation remains ready for user review. Acceptance records the named preparer and time.</p>
          <button type="button" disabled={locked} onClick={() => record && apply('accept', acceptInStore(evidence, record, decision()))}>
            Accept evidence set
          </button>
          {refusedBeside('accept')}
          {acceptHint(record) ? <p className="vat-hint">{acceptHint(record)}</p> : null}
        </div>

        <div className="vat-panel" role="group" aria-label="Reject statement">
          <h4>Reject statement</h4>
          <p>Rejecting removes the statement from active use but keeps its source, validation and review trail.</p>
          <button type="button" disabled={locked} onClick={() => record && apply('reject', rejectInStore(evidence, record, decision()))}>
            Reject statement
          </button>
          {refusedBeside('reject')}
        </div>

        <div className="vat-panel" role="group" aria-label="Supersede statement">
          <h4>Supersede statement</h4>
          <p>Link this record to a replacement without deleting either source.</p>
          {others.length > 0 ? (
            <label>
              Replacement statement
              <select value={replacementId} onChange={(e) => setReplacementId(e.target.value)}>
                <option value="">Select replacement</option>
                {others.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.model.source.sourceFileName}
                  </option>
                ))}
              </select>
            </label>
          ) : (
            <label>
              Replacement statement
              <input type="text" placeholder="Replacement statement ID" value={replacementId} onChange={(e) => setReplacementId(e.target.value)} />
            </label>
          )}
          <button type="button" disabled={supersessionLocked(record)} onClick={() => record && apply('supersede', supersedeInStore(evidence, record, replacementId, decision()))}>
            Supersede statement
          </button>
          {refusedBeside('supersede')}
          {supersessionLocked(record) ? (
            <p className="vat-hint">Supersession is unavailable for this statement status.</p>
          ) : replacementId.trim() === '' ? (
            <p className="vat-hint">Select or enter the replacement statement before superseding this record.</p>
          ) : null}
        </div>

        {record && record.reviewEvents.length > 0 ? (
          <div className="vat-panel">
            <h4>Review history</h4>
            <ul>
              {[...record.reviewEvents].reverse().map((e) => (
                <li key={e.id}>
                  <strong>{reviewStatusWords(e.action)}</strong> {`${e.actionBy} · ${localStamp(e.actionAt)}`} <span>{e.reason}</span>
                </li>
              ))}
            </ul>
          </div>
        ) : null}
      </section>

      <footer className="vat-card vat-paper-foot">
        <button type="button" className="secondary" onClick={onBack}>
          Back to overview
        </button>
        <button type="button" onClick={() => void onSave()}>
          Save SARS account review
        </button>
      </footer>
    </section>
  );
}
