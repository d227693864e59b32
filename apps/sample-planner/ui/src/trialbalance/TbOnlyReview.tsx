// Review of PPE accounts on the trial balance that have no GL postings: the
// button that reads the trial balance for them, the dialog that adds them
// to the section with their roles, and the reviewed accounts still ticked.

import { useState } from 'react';
import type { PpeRole } from '../model/sections/sectionScope';
import { usePlanner } from '../planner/plannerContext';
import { amountText } from '../model/trialbalance/comparison';
import {
  accountCell,
  canSaveReview,
  movementText,
  reviewedCodesShown,
  savedTbOnlyReview,
  type TbOnlyAccount,
} from '../model/trialbalance/tbOnly';
import { useTrialBalanceState, type TbOnlyReviewInput } from '../model/trialbalance/trialBalanceState';
import { useTrialBalanceFlow } from './useTrialBalanceFlow';
import './trialBalance.css';

function ReviewDialog({ input }: { input: TbOnlyReviewInput }) {
  const { busy } = usePlanner();
  const flow = useTrialBalanceFlow();
  const [added, setAdded] = useState<Map<string, PpeRole>>(new Map());
  const [confirmed, setConfirmed] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);

  const toggle = (a: TbOnlyAccount, on: boolean) => {
    const next = new Map(added);
    if (on) next.set(a.accountCode, '');
    else next.delete(a.accountCode);
    setAdded(next);
  };
  const save = async () => {
    let saved = false;
    try {
      saved = await flow.saveTbOnlyReview(added);
    } finally {
      setFailed(saved ? null : 'The TB-only scope has not saved. Your choices remain here for retry.');
    }
  };

  return (
    <div className="planner-tb-dialog-backdrop">
      <div className="planner-tb-dialog" role="dialog" aria-modal="true" aria-label="Review TB-only PPE accounts">
        <h2>Accounts on the trial balance with no GL postings</h2>
        <p>
          Only accounts read from the confirmed trial balance are offered. Add the accounts belonging to this PPE section and
          confirm their role. No GL transaction is created.
        </p>
        {input.accounts.length === 0 ? (
          <p>No TB-only accounts were found in this source.</p>
        ) : (
          <div className="planner-tb-table-wrap">
            <p className="planner-tb-subtitle">Native source accounts absent from the imported general ledger</p>
            <table className="planner-tb-table">
              <caption>Native source accounts absent from the imported general ledger</caption>
              <thead>
                <tr>
                  <th scope="col">Add</th>
                  <th scope="col">Account</th>
                  <th scope="col">Opening</th>
                  <th scope="col">Closing</th>
                  <th scope="col">TB movement</th>
                  <th scope="col">Role</th>
                </tr>
              </thead>
              <tbody>
                {input.accounts.map((a) => {
                  const isAdded = added.has(a.accountCode);
                  return (
                    <tr key={a.accountCode}>
                      <td>
                        <input
                          type="checkbox"
                          aria-label={`Add TB-only ${a.accountCode}`}
                          checked={isAdded}
                          disabled={busy}
                          onChange={(e) => toggle(a, e.target.checked)}
                        />
                      </td>
                      <td>{accountCell(a)}</td>
                      <td className="planner-tb-amount">{a.openingBalance == null ? 'Blank on TB' : amountText(a.openingBalance)}</td>
                      <td className="planner-tb-amount">{amountText(a.closingBalance)}</td>
                      <td>{movementText(a)}</td>
                      <td>
                        <select
                          aria-label={`TB-only role for ${a.accountCode}`}
                          value={added.get(a.accountCode) ?? ''}
                          disabled={busy || !isAdded}
                          onChange={(e) => setAdded(new Map(added).set(a.accountCode, e.target.value as PpeRole))}
                        >
                          <option value="">Choose a role</option>
                          <option value="cost">Cost</option>
                          <option value="accumulated-depreciation">Accumulated depreciation</option>
                        </select>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
        <label className="planner-tb-confirm">
          <input type="checkbox" checked={confirmed} disabled={busy} onChange={(e) => setConfirmed(e.target.checked)} />
          {' I confirm the imported GL covers these accounts and this financial year; it is not an extract that omits them.'}
        </label>
        <p>
          After saving the scope, reconcile all section accounts. Unchanged TB balances can show “No postings — no movement”; a
          changed TB balance stays missing from the ledger.
        </p>
        {failed && (
          <p className="planner-tb-alert" role="alert">
            {failed}
          </p>
        )}
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={busy} onClick={flow.cancelTbOnlyReview}>
            Cancel TB-only review
          </button>
          <button
            type="button"
            className="planner-button planner-button--primary"
            disabled={busy || !canSaveReview(added, confirmed)}
            onClick={() => void save()}
          >
            Save reviewed TB-only accounts
          </button>
        </div>
      </div>
    </div>
  );
}

export function TbOnlyReview() {
  const planner = usePlanner();
  const { desktop, busy, project, purpose, ledgerView, tickedCodes, setTickedCodes } = planner;
  const { review } = useTrialBalanceState();
  const flow = useTrialBalanceFlow();
  if (purpose !== 'ppe' || !project) return null;
  const finalised = project.status === 'finalised';
  const reviewed = reviewedCodesShown(savedTbOnlyReview(project), tickedCodes);
  return (
    <div className="planner-tb-only">
      {ledgerView && (
        <>
          <p>Reconciliation covers every approved section account. The accumulated-depreciation choice filters only the sample.</p>
          {reviewed.map((code) => (
            <p key={code} className="planner-tb-only__line">
              Reviewed TB-only account {code}: no GL postings were added.{' '}
              <button
                type="button"
                className="planner-button"
                disabled={busy || finalised}
                onClick={() => setTickedCodes(tickedCodes.filter((c) => c !== code))}
              >
                Remove TB-only {code} from this section
              </button>
            </p>
          ))}
          <button
            type="button"
            className="planner-button"
            disabled={busy || !desktop || finalised}
            onClick={() => void flow.startTbOnlyReview()}
          >
            Review TB-only PPE accounts
          </button>
        </>
      )}
      {review && <ReviewDialog input={review} />}
    </div>
  );
}
