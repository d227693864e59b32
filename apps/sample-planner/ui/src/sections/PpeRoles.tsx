// The PPE section's accounts as cost or accumulated depreciation: a row for
// every ticked account with the role its movement suggests, confirmed at once
// and stored with the section.

import { useEffect, useMemo } from 'react';
import { groupedDecimalText } from '@ledvik/ui-shared/decimal';
import { changePpeRole, confirmPpeRows, relistPpeRows, type PpeSectionAccount } from '../model/ppe/ppePlanRows';
import type { Engagement, EngagementAccount } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { ledgerAccountsOf } from '../model/sections/accountCodes';
import { ppeReadiness, type PpePlan } from '../model/sections/sectionScope';
import { accountOf } from '../model/sections/sectionState';

export const noGlPostings = 'No GL postings';

/** The section's ticked accounts as the roles table lists them; a code the ledger lacks keeps its planned name as a TB-only account. */
export function ppeSectionAccounts(ticked: readonly string[], ledger: readonly { accountCode: string; accountName: string; netMovement: string }[], plan: PpePlan): PpeSectionAccount[] {
  const byCode = new Map(ledger.map((a) => [a.accountCode, a]));
  const planned = new Map(plan.accounts.map((a) => [a.accountCode, a]));
  return ticked.map((code) => {
    const account = byCode.get(code);
    if (account) return { accountCode: code, accountName: account.accountName, netMovement: account.netMovement };
    return { accountCode: code, accountName: planned.get(code)?.accountName ?? '', netMovement: noGlPostings };
  });
}

/** The plan's rows for the ticked accounts. */
export function relistedPlan(plan: PpePlan, accounts: readonly PpeSectionAccount[]): PpePlan {
  return { treatment: plan.treatment, accounts: relistPpeRows(plan.accounts, accounts) as PpePlan['accounts'] };
}

export function PpeRoles({ locked }: { locked: boolean }) {
  const planner = usePlanner();
  const { api, run, ppePlan, setPpePlan, tickedCodes, ledgerView, purpose, setNotice } = planner;
  const ledger = useMemo(() => ledgerAccountsOf(ledgerView), [ledgerView]);
  const accounts = useMemo(() => (ppePlan ? ppeSectionAccounts(tickedCodes, ledger, ppePlan) : []), [tickedCodes, ledger, ppePlan]);

  // The rows follow the ticked accounts (not a role the user just cleared).
  const accountsKey = JSON.stringify(accounts);
  useEffect(() => {
    if (!ppePlan) return;
    const next = relistedPlan(ppePlan, accounts);
    if (JSON.stringify(next) !== JSON.stringify(ppePlan)) setPpePlan(next);
    // The key stands for the listed accounts.
  }, [accountsKey]);

  if (!ppePlan) {
    return <p className="planner-hint">Choose how accumulated depreciation is treated before continuing.</p>;
  }
  const readiness = ppeReadiness(purpose, ppePlan, tickedCodes);
  const allRoled = ppePlan.accounts.length > 0 && ppePlan.accounts.every((row) => row.role === 'cost' || row.role === 'accumulated-depreciation');

  const confirm = () =>
    void run('Saving the PPE roles…', async () => {
      const confirmed = confirmPpeRows(ppePlan) as PpePlan | null;
      if (!confirmed) return;
      const current = planner.currentEngagement();
      const account = accountOf(current, planner.accountId);
      if (!current || !account) throw new Error('This account is no longer part of the open engagement.');
      const sent: EngagementAccount = { ...account, glAccountCodes: [...planner.tickedCodes], ppePlan: confirmed };
      delete sent.project;
      const next = (await api.upsertEngagementAccount(current, sent)) as Engagement;
      await planner.saveEngagement(next);
      setPpePlan(confirmed);
      setNotice('Cost and accumulated depreciation accounts confirmed.');
    });

  return (
    <section className="planner-block" aria-label="Cost and accumulated depreciation">
      <h3>Cost and accumulated depreciation</h3>
      {ppePlan.accounts.length > 0 && (
        <div className="planner-table-wrap">
          <table className="planner-table" aria-label="PPE roles">
            <thead>
              <tr>
                <th scope="col">Account</th>
                <th scope="col" className="planner-amount">Net movement</th>
                <th scope="col">Role</th>
                <th scope="col">Confirmed</th>
              </tr>
            </thead>
            <tbody>
              {ppePlan.accounts.map((row) => (
                <tr key={row.accountCode}>
                  <td>
                    {row.accountCode} {row.accountName}
                  </td>
                  <td className="planner-amount">{row.netMovement === noGlPostings ? noGlPostings : groupedDecimalText(row.netMovement, { separator: ',' })}</td>
                  <td>
                    <select
                      aria-label={`Role of ${row.accountCode}`}
                      value={row.role}
                      disabled={locked}
                      onChange={(e) => setPpePlan(changePpeRole(ppePlan, row.accountCode, e.target.value as PpePlan['accounts'][number]['role']) as PpePlan)}
                    >
                      <option value="">Choose a role</option>
                      <option value="cost">Cost</option>
                      <option value="accumulated-depreciation">Accumulated depreciation</option>
                    </select>
                  </td>
                  <td>{row.confirmed ? 'Confirmed' : 'Not confirmed'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div className="planner-actions">
        <button type="button" className="planner-button planner-button--primary" disabled={locked || !allRoled} onClick={confirm}>
          Confirm cost and accumulated depreciation
        </button>
      </div>
      {readiness && (
        <p className="planner-warning" role="note" data-testid="ppe-readiness">
          {readiness}
        </p>
      )}
    </section>
  );
}
