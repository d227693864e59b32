// The VAT201 support screen: the selected period's claim support, its rate,
// the controlled review of the exact snapshot and the review history.

import { countOf } from '@ledvik/ui-shared/display';
import { useRef, useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { BlockerCard } from '../../pieces/help/BlockerCard';
import type { Blocker } from '../../rules/help/topics';
import { litresText } from '../../rules/ledger/units';
import { periodName, periodDatesText } from '../../rules/periods/claimPeriods';
import { statusText } from '../../pieces/header/headerText';
import { buildClaimSummary } from '../../rules/refunds/claimSummary';
import { exactNumber, fixedText } from '../../rules/refunds/rates';
import { DatedRefundWorking, rand, RefundRateField } from '../../pieces/refund/RefundWorking';
import type { PageId } from '../../pieces/navigation/pages';
import {
  buildVat201Review,
  isVat201ReviewEvent,
  openVat201Confirmation,
  saveVat201Review,
  VAT201_KEY_CHANGED_NOTICE,
  VAT201_PREVIEW_CHANGED,
  VAT201_SAVED,
  VAT201_STATUS_TEXT,
  vat201BlockerCard,
  vat201ConfirmationKey,
  type Vat201Review,
  type Vat201ReviewEvent,
} from '../../rules/vat201/vat201Review';
import { stampText } from '../../rules/dates/stamps';
import './vat201.css';
import { readinessText, type ReadinessStatus } from '../../rules/status/badges';
import { periodWorkflowOf } from '../../rules/workflow/periodWorkflow';

export interface Vat201PageProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  onNavigate?: (page: PageId) => void;
  now?: () => Date;
}

const L = (n: number | null | undefined) => (typeof n === 'number' ? litresText(Math.round(n * 1000), 3) : 'Not recorded (legacy snapshot)');
/** "R <rate> / L" with two to four decimals, rounded from the rate's exact decimal value. */
export const rateShown = (r: number): string => `R ${fixedText(r, Math.min(4, Math.max(2, exactNumber(r)?.scale ?? 2)))} / L`;

export function vat201ReviewOf(doc: DieselDocument, now: Date): Vat201Review {
  return buildVat201Review(doc, selectedPeriod(doc), buildClaimSummary(doc, { now }), undefined, now);
}

export function Vat201Page({ doc, updateDoc, onNavigate, now = () => new Date() }: Vat201PageProps) {
  const [key, setKey] = useState<string | null>(null);
  const [initials, setInitials] = useState(() => (typeof doc.business.reviewerInitials === 'string' ? doc.business.reviewerInitials : ''));
  const [note, setNote] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const rateRef = useRef<HTMLInputElement>(null);
  const initialsRef = useRef<HTMLInputElement>(null);
  const noteRef = useRef<HTMLTextAreaElement>(null);
  const period = selectedPeriod(doc);
  const report = vat201ReviewOf(doc, now());
  const card = vat201BlockerCard(report);
  const locked = period?.status === 'Locked';
  const s = report.summary;
  const snap = report.claimSummarySnapshot;

  const cardBlocker: Blocker<string> | null = card && {
    severity: card.blocker.nonBypassable ? 'error' : 'warning',
    title: 'VAT201 review is blocked',
    summary: card.title,
    detail: card.others,
    primaryAction: { label: card.action, target: card.action },
    helpTopic: 'vat201',
  };
  const onCardAction = (action: string) => {
    if (action === 'Enter refund rate') rateRef.current?.focus();
    else if (action === 'Manage claim periods') onNavigate?.('client');
    else if (action === 'Go to eligibility review') onNavigate?.('eligibility');
    else if (action === 'Review locked period') onNavigate?.('exceptions');
    else if (action === 'Review reconciliation') onNavigate?.('tanks');
    else onNavigate?.('audit');
  };

  if (!period) {
    return (
      <section className="fuel-vat201" aria-labelledby="fuel-vat201-title">
        <h2 id="fuel-vat201-title">VAT201 Part C support summary</h2>
        <p>Select a claim period before reviewing VAT201 diesel-refund support. Period-specific figures and review history are not created without a selected period.</p>
        {cardBlocker && <BlockerCard blocker={cardBlocker} onAction={onCardAction} />}
      </section>
    );
  }

  const open = () => {
    const opened = openVat201Confirmation(report);
    if (!opened.ok) setMessage(opened.message);
    else {
      setMessage(null);
      setKey(opened.key);
    }
  };
  const confirm = () => {
    if (key === null) return;
    if (vat201ConfirmationKey(report) !== key) return setMessage(VAT201_PREVIEW_CHANGED);
    if (initials.trim() === '') {
      initialsRef.current?.focus();
      return setMessage('Reviewer initials are required.');
    }
    if (note.trim() === '') {
      noteRef.current?.focus();
      return setMessage('A VAT201 review note is required.');
    }
    const time = now();
    const id = newRecordId('vat201-review');
    const first = saveVat201Review(doc, (d) => vat201ReviewOf(d, time), key, id, initials, time.toISOString(), note);
    if (!first.ok) return setMessage(first.message);
    updateDoc((latest) => {
      const again = saveVat201Review(latest, (d) => vat201ReviewOf(d, time), key, id, initials, time.toISOString(), note);
      return again.ok ? again.doc : latest;
    });
    setKey(null);
    setNote('');
    setMessage(VAT201_SAVED);
  };

  const status = VAT201_STATUS_TEXT[report.status];
  const shownReview = report.currentReview ?? (report.status === 'reviewed_stale' ? report.latestReview : null);
  const history = (doc.vat201ReviewEvents ?? []).filter((e): e is Vat201ReviewEvent => isVat201ReviewEvent(e) && e.periodId === period.id).reverse();
  const failed = s.readiness.failedChecks;
  const reviewLabel = report.status === 'reviewed_current' ? 'VAT201 review is current' : report.status === 'reviewed_stale' ? 'Review updated snapshot' : 'Review exact snapshot';

  return (
    <section className="fuel-vat201" aria-labelledby="fuel-vat201-title">
      <h2 id="fuel-vat201-title">VAT201 Part C support summary</h2>
      <p>
        Period-specific support for accountant review before VAT201 / diesel refund submission. A saved review is current only while the eligibility sign-off, exact litre allocation, rate and
        audit controls still match. This is not a guarantee of SARS acceptance.
      </p>
      {locked && (
        <div role="note">
          <strong>Locked period — read-only</strong>
          <p>The refund rate and VAT201 review actions are disabled. Existing review history remains visible.</p>
        </div>
      )}
      <header>
        <h3>Selected claim period</h3>
        <p>
          {periodName(period)} · {period.periodType} · {statusText(period.status)} · {periodDatesText(period)}
        </p>
        <span className="fuel-badge">{readinessText[periodWorkflowOf(doc).readiness]}</span>
      </header>
      <div className="fuel-vat201-status" aria-label="VAT201 review status">
        <strong>{status.label}</strong>
        <p>{status.text}</p>
        {shownReview && (
          <>
            <p>{`Reviewed by ${shownReview.reviewerInitials} · ${stampText(shownReview.reviewedAt)}`}</p>
            <p>{shownReview.note}</p>
          </>
        )}
      </div>
      {cardBlocker && <BlockerCard blocker={cardBlocker} onAction={onCardAction} />}
      <h3>Current claim support</h3>
      <p>Final refund support uses current classified eligible litres after period sign-off.</p>
      <p>Exact litre display uses all stored millilitre precision.</p>
      <dl>
        <dt>Purchased</dt>
        <dd>
          {L(s.totalPurchasedLitres)} <small>Selected period only</small>
        </dd>
        <dt>Allocated issues</dt>
        <dd>
          {L(s.allocatedIssueLitres)} <small>All period issue millilitres</small>
        </dd>
        <dt>Classified eligible</dt>
        <dd>
          {L(s.eligibleIssueLitres)} <small>Used for the refund estimate</small>
        </dd>
        <dt>Unresolved</dt>
        <dd>
          {L(s.unresolvedIssueLitres)} <small>Excluded from the final claim</small>
        </dd>
      </dl>
      <h3>Period refund rate</h3>
      <p>Edit the rate effective from this selected period’s start. Later dated rules are retained and applied to their own eligible litres.</p>
      <RefundRateField doc={doc} updateDoc={updateDoc} period={period} summary={s} inputRef={rateRef} />
      <p>
        Verify the applicable SARS diesel refund rate for the claim period. The app does not hard-code a rate. Changing this rate materially changes the VAT201 fingerprint and makes a prior
        review stale.
      </p>
      <DatedRefundWorking summary={s} />
      <h3>Controlled VAT201 review</h3>
      <p>Confirm the exact selected-period snapshot. No one-click bypass is available.</p>
      <button type="button" onClick={open} disabled={locked || !report.canReview || report.status === 'reviewed_current'}>
        {reviewLabel}
      </button>
      {message && <p role="status">{message}</p>}
      {key !== null && (
        <div className="fuel-vat201-confirm" aria-label="Exact confirmation">
          <h4>Exact confirmation</h4>
          <p>
            {periodName(period)} · {periodDatesText(period)}
          </p>
          <dl>
            <dt>Purchased</dt>
            <dd>{L(snap.totalPurchasedLitres)}</dd>
            <dt>Allocated issues</dt>
            <dd>{L(snap.allocatedIssueLitres)}</dd>
            <dt>Automatic 100%</dt>
            <dd>{L(snap.automaticallyEligibleIssueLitres)}</dd>
            <dt>Automatic 0%</dt>
            <dd>{L(snap.automaticallyNonEligibleIssueLitres)}</dd>
            <dt>Manual eligible</dt>
            <dd>{L(snap.manuallyReviewedEligibleIssueLitres)}</dd>
            <dt>Manual non-eligible</dt>
            <dd>{L(snap.manuallyReviewedNonEligibleIssueLitres)}</dd>
            <dt>Classified eligible</dt>
            <dd>{L(snap.reviewedEligibleIssueLitres)}</dd>
            <dt>Classified non-eligible</dt>
            <dd>{L(snap.reviewedNonEligibleIssueLitres)}</dd>
            <dt>Unresolved</dt>
            <dd>{L(snap.unresolvedIssueLitres)}</dd>
            <dt>Known losses</dt>
            <dd>{L(snap.recordedKnownLossLitres)}</dd>
            <dt>Accepted shortage</dt>
            <dd>{L(snap.unexplainedShortageLitres)}</dd>
            <dt>Signed tank variance</dt>
            <dd>{`${snap.signedTankVarianceLitres > 0 ? '+' : ''}${L(snap.signedTankVarianceLitres)}`}</dd>
            <dt>Tank surplus</dt>
            <dd>{L(snap.tankSurplusLitres)}</dd>
            <dt>Rate at period start</dt>
            <dd>{rateShown(s.refundRate)}</dd>
            <dt>Estimated refund</dt>
            <dd>{rand(snap.estimatedRefundAmount)}</dd>
            <dt>Readiness</dt>
            <dd>{failed.length === 0 ? 'All readiness checks passed.' : `${countOf(failed.length, 'readiness check')} still failed.`}</dd>
          </dl>
          <h5>Accepted-risk items ({report.acceptedRisks.length})</h5>
          {report.acceptedRisks.length === 0 ? (
            <p>No accepted high-risk items are included in this snapshot.</p>
          ) : (
            <ul>
              {report.acceptedRisks.map((r) => (
                <li key={r.issueId}>
                  {r.severity} · {r.title} <small>Reviewer reason: {r.reviewerNote}</small>
                </li>
              ))}
            </ul>
          )}
          <label>
            Reviewer initials
            <input ref={initialsRef} maxLength={12} value={initials} onChange={(e) => setInitials(e.target.value)} />
          </label>
          <label>
            VAT201 review note
            <textarea ref={noteRef} placeholder="Required: describe the support and controls checked" value={note} onChange={(e) => setNote(e.target.value)} />
          </label>
          {vat201ConfirmationKey(report) !== key && <p role="alert">{VAT201_KEY_CHANGED_NOTICE}</p>}
          <button type="button" onClick={confirm}>
            Confirm VAT201 review for {periodName(period)}
          </button>
          <button type="button" onClick={open}>
            Refresh exact confirmation
          </button>
          <button type="button" onClick={() => setKey(null)}>
            Cancel
          </button>
        </div>
      )}
      <h3>Readiness warnings ({failed.length})</h3>
      <ul>
        {failed.map((c) => (
          <li key={c.id}>
            <strong>{c.failureSeverity === 'high' ? 'High' : 'Review'}</strong> {c.label}: {c.detail}
          </li>
        ))}
      </ul>
      <h3>VAT201 review history ({history.length})</h3>
      <ul aria-label="VAT201 review history">
        {history.map((e) => {
          const mark = e === report.currentReview ? 'Current' : e === report.latestReview ? 'Latest — stale' : 'Superseded';
          const c = e.claimSummarySnapshot;
          const legacy = (v: number | null | undefined) => (typeof v === 'number' ? L(v) : 'Not recorded (legacy)');
          return (
            <li key={e.id}>
              <strong>{mark}</strong> {e.reviewerInitials} · {stampText(e.reviewedAt)} — {e.note}
              <small>
                {' '}
                Classified eligible: {L(c.reviewedEligibleIssueLitres)} · Automatic eligible: {legacy(c.automaticallyEligibleIssueLitres)} · Manual eligible:{' '}
                {legacy(c.manuallyReviewedEligibleIssueLitres)} · Rate at period start: {rateShown(e.refundRate)} · Refund: {rand(c.estimatedRefundAmount)} · Readiness:{' '}
                {readinessText[e.readinessSnapshot.status as ReadinessStatus] ?? e.readinessSnapshot.status}
              </small>
            </li>
          );
        })}
      </ul>
      <footer>
        This is a working-paper support schedule for the current SARS diesel refund / VAT201 Part C process. The taxpayer and their accountant or tax practitioner remain responsible for the truth
        and correctness of the claim.
      </footer>
    </section>
  );
}
