// The documented-exception panel under a comparison that does not reconcile:
// the case the native assessment found, the unresolved differences, the
// documentation form and an accepted exception's record.

import { useState } from 'react';
import { usePlanner } from '../planner/plannerContext';
import { amountText, type SavedReconciliation } from '../model/trialbalance/comparison';
import { checkExceptionForm, emptyExceptionForm, type ExceptionForm } from '../model/trialbalance/exception';
import type { Assessment } from '../model/trialbalance/gate';
import { useTrialBalanceState } from '../model/trialbalance/trialBalanceState';
import { preparerOf, useTrialBalanceFlow } from './useTrialBalanceFlow';
import { accountLabel } from '../model/accountLabel';

const guidance =
  'Exact agreement remains the preferred result. Thresholds should reflect the engagement assessment, not be changed simply to clear this warning.';
const requiredHeading = 'Reconciliation required before sampling';
const rand = (value: string | null | undefined, absent: string) => (value == null ? absent : `R ${amountText(value)}`);
const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));

function Differences({ assessment }: { assessment: Assessment }) {
  const residuals = assessment.residuals;
  const withOpening = residuals.some((r) => r.openingBalance != null);
  return (
    <>
      {residuals.length > 0 && (
        <div className="planner-tb-table-wrap">
          <p className="planner-tb-subtitle">Unresolved account differences</p>
          <table className="planner-tb-table">
            <caption>Unresolved account differences</caption>
            <thead>
              <tr>
                <th scope="col">Account</th>
                <th scope="col">{withOpening ? 'Closing balance (trial balance)' : 'Trial balance'}</th>
                {withOpening && <th scope="col">Opening balance</th>}
                <th scope="col">Ledger moved</th>
                <th scope="col">Difference</th>
              </tr>
            </thead>
            <tbody>
              {residuals.map((r, i) => (
                <tr key={i}>
                  <td>{accountLabel(r.accountCode, r.accountName)}</td>
                  <td className="planner-tb-amount">{amountText(r.trialBalance)}</td>
                  {withOpening && <td className="planner-tb-amount">{amountText(r.openingBalance)}</td>}
                  <td className="planner-tb-amount">{amountText(r.ledgerMovement)}</td>
                  <td className="planner-tb-amount">{amountText(r.difference)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <dl className="planner-tb-metrics">
        <div>
          <dt>Signed net difference</dt>
          <dd>{rand(assessment.netResidual, 'Not computed')}</dd>
        </div>
        <div>
          <dt>Absolute unresolved differences</dt>
          <dd>{rand(assessment.absoluteGuard, 'Not computed')}</dd>
        </div>
        <div>
          <dt>Clearly-trivial threshold</dt>
          <dd>{rand(assessment.clearlyTrivial, 'Not recorded')}</dd>
        </div>
      </dl>
      {assessment.signConvention && <p className="planner-footnote">{assessment.signConvention}</p>}
    </>
  );
}

export function ExceptionPanel({ recon, assessment }: { recon: SavedReconciliation; assessment: Assessment }) {
  const { busy, engagement } = usePlanner();
  const { saveFlag } = useTrialBalanceState();
  const flow = useTrialBalanceFlow();
  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<ExceptionForm>(emptyExceptionForm);
  const [message, setMessage] = useState<string | null>(null);
  const state = assessment.state.state;
  if (state === 'exact') return null;
  const exception = recon.exception ?? null;
  const actor = preparerOf(engagement);
  const set = (change: Partial<ExceptionForm>) => setForm({ ...form, ...change });

  const accept = async () => {
    const checked = checkExceptionForm(form);
    if ('message' in checked) {
      setMessage(checked.message);
      return;
    }
    setMessage(null);
    if (await flow.acceptException(checked.input)) {
      setOpen(false);
      setForm(emptyExceptionForm);
    }
  };

  const unsaved = saveFlag && (state === 'accepted' || exception !== null) && (
    <div className="planner-tb-alert" role="alert">
      <p>The accepted exception has not saved. Sampling stays blocked until it does.</p>
      <button type="button" className="planner-button" disabled={busy} onClick={() => void flow.retryExceptionSave()}>
        Retry saving
      </button>
    </div>
  );

  let body;
  if (state === 'integrityBlocked') {
    body = (
      <>
        <h4>{requiredHeading}</h4>
        <div className="planner-warning" role="note">
          <p>The saved reconciliation cannot support a sample yet, whatever the amounts:</p>
          <ul>
            {assessment.state.reasons.map((r, i) => (
              <li key={i}>{r}</li>
            ))}
          </ul>
        </div>
      </>
    );
  } else if (state === 'clearlyTrivialMissing' || state === 'atOrAboveClearlyTrivial') {
    const lead =
      state === 'clearlyTrivialMissing'
        ? `The total of the absolute unresolved account differences is R ${amountText(assessment.absoluteGuard)}. No clearly-trivial threshold is recorded for this engagement, so a documented exception is not available.`
        : `The total of the absolute unresolved account differences is R ${amountText(assessment.absoluteGuard)}. This is at or above the engagement's clearly-trivial threshold of R ${amountText(assessment.clearlyTrivial)}.`;
    body = (
      <>
        <h4>{requiredHeading}</h4>
        <p className="planner-warning" role="note">
          {lead} Ledvik will not generate a sample from this population yet. Review the selected accounts and period, investigate
          the differences, or obtain corrected records. Your work is saved and you can continue reviewing the reconciliation.
        </p>
        <p>{guidance}</p>
        <Differences assessment={assessment} />
      </>
    );
  } else if (state === 'reviewRequired' || state === 'acceptanceStale') {
    body = (
      <>
        <h4>{state === 'reviewRequired' ? 'Small difference — review required' : 'The documented exception no longer applies'}</h4>
        {state === 'acceptanceStale' && (
          <ul className="planner-warning" role="note">
            {assessment.state.reasons.map((r, i) => (
              <li key={i}>{r}</li>
            ))}
          </ul>
        )}
        <p>
          The remaining differences fall below the numerical CT limit. That alone does not establish that the population is
          reliable. Document your investigation and why the population remains suitable before accepting an exception. Your
          decision will be included in the exported working paper.
        </p>
        <p>{guidance}</p>
        <Differences assessment={assessment} />
        {!open && (
          <button type="button" className="planner-button" disabled={busy} onClick={() => setOpen(true)}>
            Document difference
          </button>
        )}
        {open && assessment.mayAccept && (
          <fieldset className="planner-tb-form" disabled={busy}>
            <legend>Document the difference</legend>
            <label>
              <span>What did you investigate?</span>
              <textarea rows={3} value={form.investigation} onChange={(e) => set({ investigation: e.target.value })} />
            </label>
            <label>
              <span>Cause, if established</span>
              <textarea rows={2} value={form.cause} onChange={(e) => set({ cause: e.target.value })} />
            </label>
            <label>
              <span>What remains unknown?</span>
              <textarea rows={2} value={form.unresolved} onChange={(e) => set({ unresolved: e.target.value })} />
              <small>Write “Nothing” if nothing does.</small>
            </label>
            <label>
              <span>Supporting evidence reference</span>
              <input type="text" value={form.evidenceReference} onChange={(e) => set({ evidenceReference: e.target.value })} />
            </label>
            <label>
              <span>Why does the population remain suitable for this sample?</span>
              <textarea rows={3} value={form.suitability} onChange={(e) => set({ suitability: e.target.value })} />
            </label>
            <div role="radiogroup" aria-label="Does anything you found cast doubt on whether this population is complete and accurate?">
              <p>Does anything you found cast doubt on whether this population is complete and accurate?</p>
              <label>
                <input type="radio" name="planner-tb-doubt" checked={form.doubt === 'yes'} onChange={() => set({ doubt: 'yes' })} /> Yes
              </label>
              <label>
                <input type="radio" name="planner-tb-doubt" checked={form.doubt === 'no'} onChange={() => set({ doubt: 'no' })} /> No
              </label>
            </div>
            <label>
              <input type="checkbox" checked={form.confirmed} onChange={(e) => set({ confirmed: e.target.checked })} /> I confirm the
              nature and circumstances of this difference do not make it more than clearly trivial or undermine the population's
              suitability for sampling.
            </label>
            <p>
              This is recorded as accepted by {actor}. Ledvik records the name you work under; it does not verify identity and does
              not add a reviewer sign-off. The exported working paper shows the whole record.
            </p>
            {message && (
              <p className="planner-tb-alert" role="alert">
                {message}
              </p>
            )}
            <div className="planner-actions">
              <button type="button" className="planner-button planner-button--primary" onClick={() => void accept()}>
                Accept exception and continue
              </button>
              <button
                type="button"
                className="planner-button"
                onClick={() => {
                  setOpen(false);
                  setMessage(null);
                }}
              >
                Cancel
              </button>
            </div>
          </fieldset>
        )}
      </>
    );
  } else if (state === 'accepted' && exception) {
    body = (
      <>
        <h4>Sampling may proceed with a documented exception</h4>
        <p className="planner-notice" role="status">
          The sources did not agree exactly. {text(exception.acceptedBy)} accepted a below-CT exception on {text(exception.acceptedAt)}:
          absolute unresolved differences R {amountText(text(exception.absoluteGuard))} (signed net R{' '}
          {amountText(text(exception.netResidual))}) against a clearly-trivial threshold of R {amountText(text(exception.clearlyTrivial))}.
          The export includes the full record.
        </p>
        <dl className="planner-tb-record">
          <dt>Investigated</dt>
          <dd>{text(exception.investigation)}</dd>
          <dt>Cause</dt>
          <dd>{text(exception.cause).trim() === '' ? 'Not established' : text(exception.cause)}</dd>
          <dt>Still unknown</dt>
          <dd>{text(exception.unresolved)}</dd>
          <dt>Evidence</dt>
          <dd>{text(exception.evidenceReference)}</dd>
          <dt>Why the population remains suitable</dt>
          <dd>{text(exception.suitability)}</dd>
        </dl>
        <Differences assessment={assessment} />
      </>
    );
  }
  if (!body && !unsaved) return null;
  return (
    <section className="planner-tb-exception" aria-label="Reconciliation exception">
      {body}
      {unsaved}
    </section>
  );
}
