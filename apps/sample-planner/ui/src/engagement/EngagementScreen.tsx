// The engagement screen: the engagement's details, its general ledger and its sections.

import { LedgerPanel } from '../ledger/LedgerPanel';
import { usePlanner, type AccountEntry } from '../shell/plannerContext';

interface EngagementHeading {
  entityName: string;
  financialYearEnd: string;
}

export function EngagementScreen() {
  const { engagement, busy, openAccount } = usePlanner();
  const details = engagement ? (engagement.details as EngagementHeading | undefined) : undefined;
  const accounts = engagement && Array.isArray(engagement.accounts) ? (engagement.accounts as AccountEntry[]) : [];
  return (
    <section className="planner-engagement" aria-labelledby="planner-engagement-title">
      <p className="planner-eyebrow">Engagement</p>
      <h1 id="planner-engagement-title">{details ? details.entityName : 'New engagement'}</h1>
      {details && <p className="planner-lede">Year end {details.financialYearEnd}</p>}
      <LedgerPanel />
      {accounts.length > 0 && (
        <ul className="planner-accounts" aria-label="Accounts">
          {accounts.map((account) => (
            <li key={account.accountId}>
              <span>{account.accountName}</span>
              <button type="button" className="planner-button" disabled={busy} onClick={() => void openAccount(account)}>
                Open {account.accountName}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
