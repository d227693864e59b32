// "02 · Position summary" and "03 · Reporting-date control" of the SARS
// Account screen: the SARS-reported position of the selected statement and
// the year-end control prepared against the books. The figures are the
// year-end computation's; each entry hands a new statement store to the
// window.

import { useState } from 'react';
import { accountingPresentationLabels, computeYearEndControl, editYearEndControl, removeYearEndReconcilingItem, yearEndControlOf } from '../../sars_account/yearEnd';
import { reviewStatusWords, shownReviewStatus, type StatementRecord, type StatementStore, type YearEndControl } from '../../statements/store';
import { formatCents } from '../../vat201/amounts';
import { localStamp } from '../../workspace/shellRules';
import { nowStamp, type VatClient } from '../../document/document';
import { CommitField } from '../CommitField';
import { addItemFromForm, booksBalanceEdit, emptyYearEndItemForm, recordPreparation, yearEndMessages, type YearEndOutcome } from './yearEndRules';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { displayDate } from '@ledvik/ui-shared/display';

const cents = (v: number | null | undefined) => (v === null || v === undefined ? '—' : formatCents(v, ''));
const plainCents = (v: number | null) => (v === null ? '' : (v / 100).toFixed(2));
const tone = (status: string) => (status === 'complete' ? 'green' : status === 'rejected' ? 'red' : 'amber');

interface Props {
  client: VatClient;
  record: StatementRecord | null;
  evidence: StatementStore;
  onUpdateEvidence: (evidence: StatementStore) => void;
  onMessage: (message: string) => void;
}

function Card({ title, value }: { title: string; value: string }) {
  return (
    <div className="vat-panel" role="group" aria-label={title}>
      <h4>{title}</h4>
      <p>{value}</p>
    </div>
  );
}

export function YearEndSections({ client, record, evidence, onUpdateEvidence, onMessage }: Props) {
  const [form, setForm] = useState(emptyYearEndItemForm);
  const [booksMessage, setBooksMessage] = useState('');
  if (record === null) {
    return (
      <section className="vat-card" aria-labelledby="sars-03">
        <p className="eyebrow">03 · Reporting-date control</p>
        <h3 id="sars-03">Year-end SARS account control</h3>
        <p>Import a supported VATSA statement to prepare the reporting-date SARS account control.</p>
      </section>
    );
  }
  const control = yearEndControlOf(evidence, client, record.id);
  const result = computeYearEndControl(record, control);
  const dated = control.reportingDate.trim() !== '';
  const apply = (outcome: YearEndOutcome) => {
    if (outcome.kind === 'none') return;
    if (outcome.message !== '') onMessage(outcome.message);
    if (outcome.kind === 'changed') onUpdateEvidence(outcome.store);
  };
  const edit = (change: Parameters<typeof editYearEndControl>[2]) => onUpdateEvidence(editYearEndControl(evidence, control, change));
  const lastControl = (type: string) => record.model.controls.filter((c) => c.controlType === type).at(-1);
  const closing = lastControl('closing_balance');
  const showSummary = record.reviewStatus === 'accepted' || record.validation.outcome === 'ready_for_user_review';
  const presentation = result.accountingPresentationLabel;

  return (
    <>
      {showSummary ? (
        <section className="vat-card" aria-labelledby="sars-02">
          <p className="eyebrow">02 · Position summary</p>
          <h3 id="sars-02">SARS-reported position</h3>
          <p>{dated ? `Reporting-date view at ${displayDate(control.reportingDate)}.` : 'Statement closing controls are shown until a reporting date is set.'}</p>
          <span className={`vat-badge tone-${record.reviewStatus === 'accepted' ? 'green' : 'amber'}`}>{reviewStatusWords(shownReviewStatus(record))}</span>
          <div className="vat-columns three">
            <Card title="SARS-reported VAT balance" value={dated ? cents(result.vatStreamBalanceCents) : cents(lastControl('vat_balance')?.accountBalance.cents)} />
            <Card title="Diesel balance" value={dated ? cents(result.dieselStreamBalanceCents) : cents(lastControl('diesel_balance')?.accountBalance.cents)} />
            <Card title="Penalties" value={dated ? cents(result.includedPenaltyMovementCents) : cents(closing?.penalty.cents)} />
            <Card title="Interest" value={dated ? cents(result.includedInterestMovementCents) : cents(closing?.interest.cents)} />
            <Card title="Unallocated payments" value={dated ? cents(result.unallocatedPaymentsCents) : cents(lastControl('unallocated_payments')?.accountBalance.cents)} />
            <Card title={presentation ?? 'Year-end asset / liability'} value={dated ? cents(result.finalSupportedAmountCents) : 'Set reporting date'} />
          </div>
          {dated && presentation === null ? <p>Select the accounting presentation below to label the supported amount.</p> : null}
          {!dated ? <p>Set the reporting date below to see the year-end-adjusted position.</p> : null}
        </section>
      ) : null}

      <section className="vat-card" aria-labelledby="sars-03">
        <p className="eyebrow">03 · Reporting-date control</p>
        <h3 id="sars-03">
          Year-end SARS account control <span className={`vat-badge tone-${tone(result.status)}`}>{reviewStatusWords(result.status)}</span>
        </h3>
        <p>
          Processing date decides inclusion. Tax period, statement issue date and financial reporting date remain separate evidence. The raw SARS sign is never converted into an
          accounting label without an explicit preparer decision.
        </p>
        <div className="vat-form-row">
          <DateField label="Reporting date" value={control.reportingDate} onChange={(reportingDate) => edit({ reportingDate })} />
          <CommitField
            label="Books VAT control balance"
            className="vat-books-balance"
            shown={plainCents(control.booksVatControlBalanceCents)}
            plain={plainCents(control.booksVatControlBalanceCents)}
            placeholder="Signed amount, for example -50.00"
            message={booksMessage}
            onCommit={(typed) => {
              const outcome = booksBalanceEdit(evidence, control, typed);
              setBooksMessage(outcome.kind === 'refused' ? outcome.message : '');
              apply(outcome);
            }}
          />
          <label>
            Books-to-SARS sign basis
            <select
              value={control.booksBalanceSignConvention ?? ''}
              onChange={(e) => edit({ booksBalanceSignConvention: e.target.value === '' ? null : (e.target.value as YearEndControl['booksBalanceSignConvention']) })}
            >
              <option value="">Select — do not infer</option>
              <option value="same_as_sars_raw">Books uses the same sign as raw SARS</option>
              <option value="inverse_of_sars_raw">Books uses the inverse of raw SARS</option>
            </select>
          </label>
          <label>
            Accounting presentation
            <select
              value={control.accountingPresentation ?? ''}
              onChange={(e) => edit({ accountingPresentation: e.target.value === '' ? null : (e.target.value as YearEndControl['accountingPresentation']) })}
            >
              <option value="">Select — do not infer</option>
              <option value="asset_receivable">{accountingPresentationLabels.asset_receivable}</option>
              <option value="liability_payable">{accountingPresentationLabels.liability_payable}</option>
            </select>
          </label>
          <label>
            Prepared by
            <input type="text" placeholder="Named year-end preparer" value={control.preparedBy} onChange={(e) => edit({ preparedBy: e.target.value })} />
          </label>
          <button type="button" onClick={() => apply(recordPreparation(evidence, control, nowStamp()))}>
            Record preparation evidence
          </button>
          {control.preparedAt ? <p>Recorded {localStamp(control.preparedAt)}</p> : null}
        </div>
        <div className="vat-columns three">
          <Card title="SARS account balance at reporting date" value={cents(result.sarsAccountBalanceAtReportingDateCents)} />
          <Card title="VAT stream balance" value={cents(result.vatStreamBalanceCents)} />
          <Card title="Diesel stream balance" value={cents(result.dieselStreamBalanceCents)} />
          <Card title="Penalty movements" value={cents(result.includedPenaltyMovementCents)} />
          <Card title="Interest movements" value={cents(result.includedInterestMovementCents)} />
          <Card title="Unallocated payments" value={cents(result.unallocatedPaymentsCents)} />
        </div>
        <p>
          {`Raw SARS sign: ${result.rawSarsSign ?? 'Unavailable'}. Penalty and interest are analytical components of the raw stream balances and are not added a second time. Unallocated payments remain separate from the closing account balance.`}
        </p>
        <h4>Post-year-end processing for pre-year-end periods</h4>
        <p>These rows relate to a tax period ending on or before the reporting date, but SARS processed them afterwards, so they are excluded from the reporting-date balance.</p>
        {result.postYearEndPreYearEndTransactions.length === 0 ? (
          <p>No post-year-end processing for a pre-year-end tax period.</p>
        ) : (
          <table className="vat-table" aria-label="Post-year-end processing">
            <thead>
              <tr>
                <th>Processing date</th>
                <th>Tax period</th>
                <th>Stream</th>
                <th>Movement</th>
              </tr>
            </thead>
            <tbody>
              {result.postYearEndPreYearEndTransactions.map((r) => (
                <tr key={r.transactionId}>
                  <td>{displayDate(r.processingDate)}</td>
                  <td>{r.taxPeriod}</td>
                  <td>{r.stream.toUpperCase()}</td>
                  <td>{cents(r.movementCents)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <div className="vat-columns three">
          <Card title="Adjusted SARS position" value={cents(result.adjustedSarsPositionCents)} />
          <Card title="Comparable books balance" value={cents(result.comparableBooksBalanceCents)} />
          <Card title="Unexplained difference" value={cents(result.unexplainedDifferenceCents)} />
          <Card title={presentation ?? 'Final presentation not confirmed'} value={cents(result.finalSupportedAmountCents)} />
        </div>
        <div className="vat-panel" role="group" aria-label="Manual year-end reconciling items">
          <h4>Manual year-end reconciling items</h4>
          <p>Enter a signed adjustment in the raw SARS sign convention. Every item requires who, when, why and an evidence reference.</p>
          {control.reconcilingItems.map((i) => (
            <div key={i.id} className="vat-review-card">
              <p>{`${i.description} · ${cents(i.amountCents)}`}</p>
              <p className="vat-hint">{`${i.reason} · ${i.evidenceReference} · ${i.actionBy} · ${localStamp(i.createdAt)}`}</p>
              <button
                type="button"
                className="secondary"
                onClick={() => apply({ kind: 'changed', store: removeYearEndReconcilingItem(evidence, control, i.id), message: yearEndMessages.itemRemoved })}
              >
                Remove item
              </button>
            </div>
          ))}
          <div className="vat-form-row">
            {(
              [
                ['description', 'Description', undefined],
                ['amount', 'Signed amount', 'For example 20.00 or -20.00'],
                ['reason', 'Reason', undefined],
                ['evidenceReference', 'Evidence reference', undefined],
              ] as const
            ).map(([key, label, placeholder]) => (
              <label key={key}>
                {label}
                <input type="text" placeholder={placeholder} value={form[key]} onChange={(e) => setForm({ ...form, [key]: e.target.value })} />
              </label>
            ))}
            <button
              type="button"
              onClick={() => {
                const outcome = addItemFromForm(evidence, control, form, new Date());
                apply(outcome);
                if (outcome.kind === 'changed') setForm(emptyYearEndItemForm);
              }}
            >
              Add reconciling item
            </button>
          </div>
        </div>
        {result.rejectionReasons.length + result.reviewReasons.length > 0 ? (
          <div className="vat-panel">
            <h4>Year-end control findings</h4>
            <ul>
              {[...result.rejectionReasons, ...result.reviewReasons].map((r) => (
                <li key={r}>{r}</li>
              ))}
            </ul>
          </div>
        ) : null}
        <p className="vat-hint">No automatic journals. This control presents evidence and an explicit preparer conclusion only.</p>
      </section>
    </>
  );
}
