// The section's accounts, ticked off the engagement ledger: a filter, codes
// typed or read from a sheet. The reviewed TB-only lines are the review's own.

import { useDeferredValue, useMemo, useState } from 'react';
import { groupedDecimalText } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../records';
import { usePlanner } from '../planner/plannerContext';
import {
  codeListReport,
  filterAccounts,
  ledgerAccountsOf,
  missingCodesWarning,
  splitCodes,
  tickAllShown,
  tickCodes,
  tickedSummary,
  visibleRange,
  type LedgerAccount,
} from '../model/sections/accountCodes';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

const amount = (text: string) => groupedDecimalText(text, { separator: ',' });

// The table scrolls within a fixed height and draws only the rows in view.
const rowHeight = 36;
const viewHeight = 480;

export function AccountsTable({ locked }: { locked: boolean }) {
  const planner = usePlanner();
  const { api, run, ledgerView, tickedCodes, setTickedCodes, purpose, engagement, setNotice } = planner;
  const [query, setQuery] = useState('');
  const [typed, setTyped] = useState('');
  const [report, setReport] = useState<string[]>([]);
  const [warning, setWarning] = useState<string | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const accounts = useMemo(() => ledgerAccountsOf(ledgerView), [ledgerView]);
  const deferredQuery = useDeferredValue(query);
  const shown = useMemo(() => filterAccounts(accounts, deferredQuery), [accounts, deferredQuery]);
  const ticked = useMemo(() => new Set(tickedCodes), [tickedCodes]);

  const apply = (given: string[]) => {
    const outcome = tickCodes(given, planner.tickedCodes, accounts);
    setTickedCodes(outcome.ticked);
    setReport(codeListReport(outcome));
    setWarning(missingCodesWarning(outcome));
  };

  const readSheet = () =>
    void run('Reading the account codes…', async () => {
      const read = await api.readAccountCodes();
      if (!isObject(read)) {
        setNotice('Code-list selection cancelled; nothing was changed.');
        return;
      }
      apply(Array.isArray(read.accountCodes) ? read.accountCodes.map(String) : []);
    });

  const toggle = (account: LedgerAccount, on: boolean) => {
    const now = planner.tickedCodes;
    setTickedCodes(on ? [...now, account.accountCode] : now.filter((code) => code !== account.accountCode));
  };

  if (!engagement?.ledger) {
    return (
      <section className="planner-block" aria-label="This section’s accounts">
        <h3>This section’s accounts</h3>
        <p>No GL imported yet — import it once on the engagement screen, and every section picks its accounts from it.</p>
      </section>
    );
  }
  const range = visibleRange(scrollTop, viewHeight, rowHeight, shown.length);
  const noCodes = ledgerView !== null && accounts.every((a) => a.accountCode === '');

  return (
    <section className="planner-block" aria-label="This section’s accounts">
      <h3>This section’s accounts</h3>
      {noCodes ? (
        <p>The imported ledger carries no account codes, so this section tests every eligible row.</p>
      ) : (
        <>
          <div className="planner-form">
            <label className="planner-field">
              Filter accounts
              <input type="search" value={query} onChange={(e) => setQuery(e.target.value)} />
            </label>
            <label className="planner-field">
              Account codes to tick
              <textarea value={typed} disabled={locked} onChange={(e) => setTyped(e.target.value)} />
            </label>
            <div className="planner-actions">
              <button
                type="button"
                className="planner-button"
                disabled={locked || typed.trim() === ''}
                onClick={() => {
                  apply(splitCodes(typed));
                  setTyped('');
                }}
              >
                Add codes
              </button>
              <button type="button" className="planner-button" disabled={locked} onClick={readSheet}>
                Read codes from a sheet
              </button>
              <button type="button" className="planner-button" disabled={locked || tickedCodes.length === 0} onClick={() => setTickedCodes([])}>
                Untick all
              </button>
              <button type="button" className="planner-button" disabled={locked} onClick={() => setTickedCodes(tickAllShown(planner.tickedCodes, shown))}>
                Tick all shown
              </button>
              <button type="button" className="planner-button" disabled={query === ''} onClick={() => setQuery('')}>
                Clear filter
              </button>
            </div>
          </div>
          {warning && (
            <p className="planner-warning" role="alert">
              {warning}
            </p>
          )}
          {report.length > 0 && (
            <div className="planner-status" data-testid="code-report">
              {report.map((line, i) => (
                <p key={i}>{line}</p>
              ))}
            </div>
          )}
          <p className="planner-hint" data-testid="ticked-summary">
            {tickedSummary(purpose, tickedCodes.length, accounts.length)}
          </p>
          <div className="planner-table-wrap planner-accounts-scroll" style={{ maxHeight: viewHeight }} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
            <table className="planner-table planner-accounts-table" aria-label="Ledger accounts" aria-rowcount={shown.length + 1}>
              <thead>
                <tr>
                  <th scope="col">Tick</th>
                  <th scope="col">Account code</th>
                  <th scope="col">Account name</th>
                  <th scope="col" className="planner-amount">Rows</th>
                  <th scope="col" className="planner-amount">Debits</th>
                  <th scope="col" className="planner-amount">Credits</th>
                  <th scope="col" className="planner-amount">Net movement</th>
                </tr>
              </thead>
              <tbody>
                {range.start > 0 && <tr aria-hidden="true" style={{ height: range.start * rowHeight }} />}
                {shown.slice(range.start, range.end).map((account, i) => (
                  <tr key={account.accountCode} aria-rowindex={range.start + i + 2}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Tick ${account.accountCode}`}
                        checked={ticked.has(account.accountCode)}
                        disabled={locked}
                        onChange={(e) => toggle(account, e.target.checked)}
                      />
                    </td>
                    <td>{account.accountCode}</td>
                    <td>{account.accountName}</td>
                    <td className="planner-amount">{countText(account.rowCount)}</td>
                    <td className="planner-amount">{amount(account.debitTotal)}</td>
                    <td className="planner-amount">{amount(account.creditTotal)}</td>
                    <td className="planner-amount">{amount(account.netMovement)}</td>
                  </tr>
                ))}
                {range.end < shown.length && <tr aria-hidden="true" style={{ height: (shown.length - range.end) * rowHeight }} />}
              </tbody>
            </table>
          </div>
        </>
      )}
    </section>
  );
}
