// The loan workspace: the heading with the balance and the health line,
// the actions, the tabs and the dialogs that change the loan.

import { useState } from 'react';
import {
  correctCounterparty, formatCents, formatDateLong, interestStartDate, lastTermsReviewLabel, latestEvent, loanConsiderations, makeId, recordCalculation,
  relationshipLabel, repaymentSummaryLabel, reverseManualMovement, sortMovements, termsOnDate, todayLocal, withdrawLoan,
  type Loan,
} from '@ledvik/ui-shared/loan-model';
import type { LedgerFiles } from '../records';
import type { RatesScreenServices } from '../rates/updates';
import { activityTimeline, movementLedger, termVersionLabel, type TimelineCategory } from '../registers/registers';
import { WithdrawalDialog, loanHoldsText, withdrawalTexts } from '../dialogs/WithdrawalDialog';
import { correctionNotSaved, eventContext, loanChangeNotSaved } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { eventLabels } from './eventLabels';
import { AddMovementDialog, VerifyBalanceDialog } from './WorkspaceDialogs';
import { CorrectDetailsDialog, RestateDialog } from './CorrectionDialogs';
import { RateChangeDialog } from './RateChangeDialog';
import { BasisDialog, RepaymentDialog, ReviewDialog } from './TermsDialogs';
import { ImportMovementsDialog } from './ImportMovementsDialog';
import { InterestWorkingPaper } from './InterestWorkingPaper';
import { OfficialRatePanel, defaultExemption, exposureOf } from './OfficialRatePanel';
import {
  calculateThrough, counterpartyNotFound, healthLine, loanNotFound, loanRow, noValidPeriod, openLoan, withdrawalChoices, workspaceTabs, type Tab,
} from './workspaceLogic';
import { displayDate } from '@ledvik/ui-shared/display';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

export interface LoanWorkspaceProps {
  book: Book;
  loanId: string;
  reportingDate: string;
  onReportingDate: (date: string) => void;
  onBack: () => void;
  onReports: (date: string) => void;
  ledgerFiles: LedgerFiles;
  ratesServices: RatesScreenServices;
}

type Overlay = { kind: 'review' } | { kind: 'rate' | 'basis' | 'repayment'; reviewDate: string | null } | { kind: 'correct' } | { kind: 'restate' } | { kind: 'movement' } | { kind: 'verify' } | { kind: 'import' } | { kind: 'withdraw'; outcome: 'delete' | 'archive' };

export function LoanWorkspace({ book, loanId, reportingDate, onReportingDate, onBack, onReports, ledgerFiles, ratesServices }: LoanWorkspaceProps) {
  const [tab, setTab] = useState<Tab>('Overview');
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [filter, setFilter] = useState<TimelineCategory | 'all'>('all');
  const [termsDate, setTermsDate] = useState(todayLocal());
  const [exemptionText, setExemptionText] = useState<string | null>(null);
  // A "Through" date the box refused holds the calculation's record: it would be recorded through the date held before.
  const refusals = useDateRefusals();
  const store = book.store;
  const opened = openLoan(store, loanId);
  if (opened.kind !== 'open') {
    const texts = opened.kind === 'missing-loan' ? loanNotFound : counterpartyNotFound;
    return (
      <div className="loan-workspace">
        <h1>{texts.title}</h1>
        <p>{texts.text}</p>
        <button type="button" className="secondary" onClick={onBack}>Back to loans</button>
      </div>
    );
  }
  const { loan, counterparty, entity } = opened;
  const tabs = workspaceTabs(loan, counterparty);
  const shownTab = tabs.includes(tab) ? tab : 'Overview';
  const row = loanRow(store, loan, entity, reportingDate);
  const calculated = calculateThrough(store, loan, entity, reportingDate);
  const choices = withdrawalChoices(store, loan.id);
  const exemption = exemptionText ?? defaultExemption(entity);
  // The exposure of the Official rate tab, with the exemption typed there; the considerations read the same one.
  const exposure = tabs.includes('Official rate') ? exposureOf(loan, entity, counterparty, store.taxRates, reportingDate, exemption) : null;
  const failed = (text: string) => setActionError(text);

  const commitLoan = async (build: () => { loan: Loan; events: Parameters<Book['commitLoanChange']>[0]['events'] }) => {
    setActionError(null);
    let change;
    try {
      change = build();
    } catch (e) {
      failed(messageOf(e));
      return false;
    }
    const ok = await book.commitLoanChange(change);
    if (!ok) failed(loanChangeNotSaved);
    return ok;
  };
  const recordThisCalculation = () => {
    if (!calculated.ok) {
      failed(calculated.message || noValidPeriod);
      return;
    }
    void commitLoan(() => ({ loan, events: [recordCalculation(loan, calculated.calculation, eventContext(store, 'event-calculation'))] }));
  };
  const reverse = (movementId: string) =>
    void commitLoan(() => {
      const made = reverseManualMovement(loan, movementId, { ...eventContext(store, 'event-movement-reversal'), movementId: makeId('movement-reversal') });
      return { loan: made.loan, events: [made.event] };
    });
  const withdraw = async (outcome: 'delete' | 'archive', reason: string | null) => {
    const ok = await book.commitChange((current) => withdrawLoan(current, loan.id, reason, eventContext(current, 'event-correction'), outcome));
    if (ok) {
      setOverlay(null);
      onBack();
    } else failed(correctionNotSaved);
  };

  const balanceText = row === null || row.projectionIssue !== null ? 'Unavailable' : row.balanceLabel;
  const lastRecorded = latestEvent(store.auditEvents, loan.id, 'calculation-refreshed');
  const ledger = movementLedger(loan);
  const sorted = sortMovements(loan.movements);

  let body;
  switch (shownTab) {
    case 'Overview': {
      // The considerations need a calculation; without one the section says why instead of listing nothing.
      let items: ReturnType<typeof loanConsiderations> = [];
      let unavailable: string | null = null;
      try {
        if (exposure !== null && !exposure.ok) throw new Error(exposure.message);
        const resolved = calculated.ok && calculated.calculation.classification.outcome !== 'review-required';
        items = loanConsiderations(loan, entity, counterparty, store.taxRates, store.auditEvents, interestStartDate(loan), reportingDate, resolved,
          exposure?.ok ? exposure.exposure : null);
      } catch (e) {
        unavailable = messageOf(e);
      }
      body = (
        <>
          <section>
            <h2>Agreement snapshot</h2>
            <button type="button" className="secondary" disabled={book.saving} onClick={() => setOverlay({ kind: 'correct' })}>Correct</button>
            <p>{counterparty.name} · {relationshipLabel(counterparty.classification)}</p>
            <p>{repaymentSummaryLabel(loan)}</p>
            <p>Last terms review: {lastTermsReviewLabel(store.auditEvents, loan.id) ?? 'Not reviewed yet'}</p>
            <p>{loan.secured ? loan.securityDetails : 'Unsecured'}</p>
          </section>
          <section>
            <h2>Trusted starting point</h2>
            <button type="button" className="secondary" disabled={book.saving} onClick={() => setOverlay({ kind: 'restate' })}>Restate</button>
            <p>R {formatCents(loan.verifiedBalance.amountCents)}</p>
            <p>Verified as at {formatDateLong(loan.verifiedBalance.asAtDate)}</p>
            <p>{loan.verifiedBalance.evidence ?? 'No evidence description was entered.'}</p>
          </section>
          <section>
            <p className="eyebrow">Advisory review</p>
            <h2>South African considerations</h2>
            {unavailable !== null ? <p className="field-error">{unavailable}</p> : items.length === 0 ? <p>No specific advisory is raised from the facts currently recorded.</p> : (
              <ul>{items.map((i) => <li key={i.code}><strong>{i.level === 'consider' ? 'Consider' : 'Verify'}</strong> {i.title}: {i.message}</li>)}</ul>
            )}
            <p className="hint">These prompts support accountant review and are not tax or legal conclusions.</p>
          </section>
          <section>
            <p>{choices.hasHistory ? 'Remove deletes it. Archive takes it off every list and keeps it restorable.' : 'Nothing has been recorded against it yet.'}</p>
            <button type="button" className="danger" disabled={book.saving} onClick={() => setOverlay({ kind: 'withdraw', outcome: 'delete' })}>Remove this loan</button>
            {choices.hasHistory && (
              <button type="button" className="secondary" disabled={book.saving} onClick={() => setOverlay({ kind: 'withdraw', outcome: 'archive' })}>Archive this loan</button>
            )}
          </section>
        </>
      );
      break;
    }
    case 'Timeline': {
      const entries = activityTimeline(loan, store.auditEvents, filter, calculated.ok ? calculated.calculation.interest.segments : []);
      body = (
        <section>
          <h2>Loan timeline</h2>
          <div role="group" aria-label="Filter">
            {(['all', 'capital', 'interest'] as const).map((f) => (
              <button key={f} type="button" aria-pressed={filter === f} onClick={() => setFilter(f)}>{f === 'all' ? 'All' : f === 'capital' ? 'Capital' : 'Interest'}</button>
            ))}
          </div>
          {entries.length === 0 ? <p>No entries match this filter.</p> : (
            <ol>{entries.map((e) => <li key={e.id}>{e.dateLabel} · {e.title}{e.detail ? ` — ${e.detail}` : ''}{e.amountLabel ? ` · ${e.amountLabel}` : ''}</li>)}</ol>
          )}
        </section>
      );
      break;
    }
    case 'Movements':
      body = (
        <section>
          <button type="button" className="primary" disabled={book.saving} onClick={() => setOverlay({ kind: 'movement' })}>Add movement</button>
          {ledger.length === 0 ? <p>No capital movement has been recorded since the verified balance. Import a general ledger, or add one by hand.</p> : (
            <table className="movement-ledger">
              <thead><tr><th>Date</th><th>Description</th><th>Reference</th><th>Debit</th><th>Credit</th><th>Change</th><th>Running capital balance</th><th>Source</th><th>Actions</th></tr></thead>
              <tbody>
                {ledger.map((r, i) => {
                  const movement = sorted[i]!;
                  const canReverse = movement.origin === 'manual' && !r.reversed && !r.isReversal;
                  return (
                    <tr key={r.id}>
                      <td>{r.dateLabel}</td><td>{r.description}</td><td>{r.reference}</td><td>{r.debitLabel}</td><td>{r.creditLabel}</td>
                      <td>{r.changeLabel}</td><td>{r.balanceLabel}</td>
                      <td>{r.originLabel}{r.originLabel === 'GL import' ? ` · Row ${r.sourceRowLabel}` : ''}</td>
                      <td>{r.reversed ? 'Reversed — retained as evidence' : canReverse && (
                        <button type="button" className="secondary" disabled={book.saving} onClick={() => reverse(r.id)}>Reverse</button>
                      )}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </section>
      );
      break;
    case 'Interest':
      body = (
        <section>
          <h2>Interest working paper</h2>
          <p>From {formatDateLong(interestStartDate(loan))} <span className="hint">Always calculated from the trusted balance forward, including earlier accrued and capitalised interest.</span></p>
          <DateField id="interest-through" label="Through" value={reportingDate} liveEntry onChange={onReportingDate} onProblemChange={refusals.report('Through')} />
          {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
          {calculated.ok ? (
            <dl className="interest-figures">
              <dt>Capital at reporting date</dt><dd>R {formatCents(calculated.calculation.capital.closingBalanceCents)}</dd>
              <dt>Interest for period</dt><dd>R {formatCents(calculated.calculation.interest.totalInterestCents)}</dd>
              <dt>Capitalised</dt><dd>R {formatCents(calculated.calculation.interest.totalCapitalizedCents)}</dd>
              <dt>Accrued, not capitalised</dt><dd>R {formatCents(calculated.calculation.interest.closingAccruedCents)}</dd>
              <dt>Calculated balance</dt><dd data-testid="calculated-balance">R {formatCents(calculated.calculation.calculatedBalanceCents)}</dd>
            </dl>
          ) : <p className="field-error">{calculated.message || noValidPeriod}</p>}
          {calculated.ok && (
            <InterestWorkingPaper loan={loan} calculation={calculated.calculation} primeRates={store.taxRates.primeRates} officialRates={store.taxRates.officialRates} />
          )}
          <p>{lastRecorded === null ? 'This calculation has not been recorded yet.' : `Last recorded through ${formatDateLong(String(lastRecorded.payload.periodEnd))}.`}</p>
          <button type="button" className="primary" disabled={book.saving || refusals.hold !== null} onClick={recordThisCalculation}>Record this calculation</button>
        </section>
      );
      break;
    case 'Official rate':
      body = exposure === null ? null : (
        <OfficialRatePanel
          outcome={exposure}
          exemption={exemption}
          onExemption={setExemptionText}
          saving={book.saving}
          onAnswer={(field, answer) => void book.commitChange((current) => correctCounterparty(current, { ...counterparty, [field]: answer },
            eventContext(current, 'event-counterparty'))).then((ok) => { if (!ok) failed(correctionNotSaved); })}
        />
      );
      break;
    case 'Repayment': {
      let view;
      try {
        const t = termsOnDate(loan, termsDate, store.taxRates.primeRates, store.taxRates.officialRates, entity);
        view = (
          <>
            <p>Opening capital {t.balanceLabel}</p><p>{t.label}</p>{t.reviewNote && <p>{t.reviewNote}</p>}
            {t.projection && t.projection.rows.length > 0 ? (
              <ol>{t.projection.rows.slice(0, 24).map((r, i) => <li key={i}>{displayDate(r.paymentDate)} · R {formatCents(r.capitalRepaymentCents)}</li>)}</ol>
            ) : <p>No amortisation schedule</p>}
          </>
        );
      } catch {
        view = <p>Ledvik could not build this repayment view. Check the date and the effective interest terms.</p>;
      }
      body = (
        <section>
          <DateField id="terms-date" label="Show terms in force on" value={termsDate} liveEntry onChange={setTermsDate} />
          {view}
        </section>
      );
      break;
    }
    case 'Terms':
      body = (
        <section>
          <h2>Effective-dated terms</h2>
          <ol className="term-versions">
            {loan.termVersions.map((v) => {
              const label = termVersionLabel(v);
              return (
                <li key={v.id}>
                  {formatDateLong(v.effectiveFrom)} · <strong>{label.title}</strong>{label.description !== null ? ` — ${label.description}` : ''}
                  <span className="hint"> {v.note ?? 'No note recorded.'}</span>
                </li>
              );
            })}
          </ol>
          <p className="hint">A change adds a new dated record. Earlier terms are never overwritten.</p>
          <button type="button" className="secondary" disabled={book.saving} onClick={() => setOverlay({ kind: 'basis', reviewDate: null })}>Change interest basis</button>
        </section>
      );
      break;
    case 'Activity': {
      const events = store.auditEvents.filter((e) => e.loanId === loan.id).slice().reverse();
      body = (
        <ol className="activity">
          {events.map((e) => <li key={e.id}>{eventLabels[e.kind]} · {new Date(e.occurredAt).toLocaleString()}</li>)}
        </ol>
      );
      break;
    }
  }

  const basis = row && row.projectionIssue === null ? row.balanceBasisLabel : '';
  const health = healthLine(store, loan, entity, reportingDate);
  return (
    <div className="loan-workspace">
      <p className="eyebrow">{relationshipLabel(counterparty.classification)} · {loan.direction === 'receivable' ? 'Loan receivable' : 'Loan payable'}</p>
      <h1>{loan.name}</h1>
      <p>{counterparty.name}</p>
      <p className="outstanding"><strong data-testid="outstanding">{balanceText}</strong> {basis}</p>
      {/* A healthy loan's line says no more than the "As at" beside the balance: it is not said twice. */}
      {health !== basis && <p className="health" data-testid="health">{health}</p>}
      <div className="actions">
        <button type="button" disabled={book.saving} onClick={() => setOverlay({ kind: 'import' })}>Import movements</button>
        <button type="button" onClick={() => setTab('Interest')}>Calculate interest</button>
        <button type="button" disabled={book.saving} onClick={() => setOverlay({ kind: 'verify' })}>Verify balance</button>
        <button type="button" onClick={() => onReports(reportingDate)}>Export reports</button>
      </div>
      <div className="actions">
        <button type="button" disabled={book.saving} onClick={() => setOverlay({ kind: 'review' })}>Review terms</button>
        <button type="button" disabled={book.saving} onClick={() => setOverlay({ kind: 'rate', reviewDate: null })}>Add rate change</button>
        <button type="button" disabled={book.saving} onClick={() => setOverlay({ kind: 'repayment', reviewDate: null })}>Change repayment</button>
      </div>
      {actionError !== null && <p className="field-error" role="alert">{actionError}</p>}
      <div role="tablist" aria-label="Loan workspace">
        {tabs.map((t) => <button key={t} type="button" role="tab" aria-selected={t === shownTab} onClick={() => setTab(t)}>{t}</button>)}
      </div>
      <div role="tabpanel">{body}</div>
      {overlay?.kind === 'review' && (
        <ReviewDialog book={book} loan={loan} onClose={() => setOverlay(null)} onContinue={(outcome, reviewDate) => setOverlay({ kind: outcome, reviewDate })} />
      )}
      {overlay?.kind === 'rate' && (
        <RateChangeDialog book={book} loan={loan} reviewDate={overlay.reviewDate} services={ratesServices} onClose={() => setOverlay(null)}
          onBackToReview={overlay.reviewDate === null ? undefined : () => setOverlay({ kind: 'review' })} />
      )}
      {overlay?.kind === 'basis' && (
        <BasisDialog book={book} loan={loan} reviewDate={overlay.reviewDate} onClose={() => setOverlay(null)}
          onBackToReview={overlay.reviewDate === null ? undefined : () => setOverlay({ kind: 'review' })} />
      )}
      {overlay?.kind === 'repayment' && (
        <RepaymentDialog book={book} loan={loan} reviewDate={overlay.reviewDate} onClose={() => setOverlay(null)}
          onBackToReview={overlay.reviewDate === null ? undefined : () => setOverlay({ kind: 'review' })} />
      )}
      {overlay?.kind === 'correct' && <CorrectDetailsDialog book={book} loan={loan} counterparty={counterparty} onClose={() => setOverlay(null)} />}
      {overlay?.kind === 'restate' && <RestateDialog book={book} loan={loan} onClose={() => setOverlay(null)} />}
      {overlay?.kind === 'movement' && <AddMovementDialog book={book} loan={loan} onClose={() => setOverlay(null)} />}
      {overlay?.kind === 'import' && (
        <ImportMovementsDialog book={book} loan={loan} reportingDate={reportingDate} files={ledgerFiles} onClose={() => setOverlay(null)} />
      )}
      {overlay?.kind === 'verify' && <VerifyBalanceDialog book={book} loan={loan} entity={entity} reportingDate={reportingDate} onClose={() => setOverlay(null)} />}
      {overlay?.kind === 'withdraw' && (
        <WithdrawalDialog
          texts={withdrawalTexts('loan', overlay.outcome, choices.hasHistory, loanHoldsText(loan.movements.length))}
          saving={book.saving}
          message={book.message}
          onCancel={() => setOverlay(null)}
          onConfirm={(reason) => void withdraw(overlay.outcome, reason)}
        />
      )}
    </div>
  );
}
