// The "Accounts" stage: what this paper covers, the trial-balance accounts
// to tick (ticking sets the population), the material balances ticked
// together, and the notes on an account that belongs on another paper.

import {
  accountNote,
  materialExplainText,
  materialityFirstText,
  tickAccount,
  whichAccountsText,
  withMaterialAccounts,
} from '../rules/accounts';
import type { BalancePaper } from '../rules/document';
import { randAmount } from '../rules/items';
import { checkTrialBalanceLines, exactCents, inexactAmountsHeading, inexactAmountsParagraph, inexactAmountTexts, isExactCent } from '../../paper/trialBalanceLines';
import type { AccountStageOps } from './stageOps';

export const tickIntroText = 'Tick the accounts for this paper. Ticking an account sets the population: its balance in the trial balance.';
export const noSampleText = 'A transaction sample is not required.';

export const nextStepText = (paper: Pick<BalancePaper, 'kind'>): string =>
  paper.kind === 'prepayments'
    ? 'Choosing which prepayments to test comes next, after you list the individual services with “Add an item”.'
    : 'Choosing which loans to test comes next, after you list the individual loans with “Add an item”.';

/** An exact amount as a rand figure; any other text as it stands. */
export const shownAmount = (text: string): string => (isExactCent(text) ? randAmount(exactCents(text)) : text);

/** The comparative: "Unknown" when blank, marked when it is not an exact cent. */
export const comparativeText = (prior: string): string => (prior === '' ? 'Unknown' : isExactCent(prior) ? shownAmount(prior) : `${prior} (not an exact cent)`);

function LineNotice({ paper }: { paper: BalancePaper }) {
  const lines = paper.source?.lines ?? [];
  const problem = checkTrialBalanceLines(lines);
  if (problem !== null) return <p className="wp-note">{problem}</p>;
  const inexact = inexactAmountTexts(lines);
  if (inexact.length === 0) return null;
  return (
    <div className="wp-note" aria-label={inexactAmountsHeading}>
      <h3>{inexactAmountsHeading}</h3>
      <p>{inexactAmountsParagraph}</p>
      <ul>
        {inexact.map((t) => (
          <li key={t}>{t}</li>
        ))}
      </ul>
    </div>
  );
}

export function AccountsStage({ paper, ops }: { paper: BalancePaper; ops: AccountStageOps }) {
  const materialityExact = isExactCent(paper.overallMateriality);
  const setAccounts = (accounts: string[]) => ops.edit({ ...ops.paper(), accounts });
  // A selected account the trial balance no longer carries (after a replacement) can still be unticked here.
  const missing = paper.accounts.filter((code) => !(paper.source?.lines ?? []).some((l) => l.accountCode === code));
  const notes = paper.accounts.flatMap((code) => {
    const line = paper.source?.lines.find((l) => l.accountCode === code);
    const note = accountNote(paper.kind, { accountCode: code, accountName: line?.accountName ?? '' });
    return note === null ? [] : [note];
  });
  return (
    <section aria-label="Choose the accounts for this paper">
      <h2>Choose the accounts for this paper</h2>
      <p>{whichAccountsText[paper.kind]}</p>
      <p>{tickIntroText}</p>
      <p>{nextStepText(paper)}</p>
      <p>{noSampleText}</p>
      {paper.source === null ? (
        <p className="wp-note">The trial balance for this paper is not in place yet.</p>
      ) : (
        <>
          {notes.length > 0 && (
            <ul className="wp-note bp-account-notes" aria-label="Account notes">
              {notes.map((n) => (
                <li key={n}>{n}</li>
              ))}
            </ul>
          )}
          <div className="tp-actions">
            <button type="button" disabled={!materialityExact} onClick={() => setAccounts(withMaterialAccounts(ops.paper()))}>
              Select all material balances
            </button>
          </div>
          <p className="wp-note">{materialityExact ? materialExplainText : materialityFirstText}</p>
          <LineNotice paper={paper} />
          <table className="wp-table" aria-label="Trial-balance accounts">
            <caption>Trial-balance accounts</caption>
            <thead>
              <tr>
                <th>Use</th>
                <th>Account</th>
                <th>Description</th>
                <th>Closing</th>
                <th>Comparative</th>
              </tr>
            </thead>
            <tbody>
              {paper.source.lines.map((l, i) => (
                <tr key={`${l.accountCode}|${i}`}>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Use ${l.accountCode}`}
                      checked={paper.accounts.includes(l.accountCode)}
                      disabled={!isExactCent(l.current)}
                      onChange={(e) => setAccounts(tickAccount(ops.paper().accounts, l.accountCode, e.target.checked))}
                    />
                  </td>
                  <td>{l.accountCode}</td>
                  <td>{l.accountName}</td>
                  <td>{shownAmount(l.current)}</td>
                  <td>{comparativeText(l.prior)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {missing.length > 0 && (
            <ul className="wp-note" aria-label="Selected accounts not in the trial balance">
              {missing.map((code) => (
                <li key={code}>
                  <label className="tp-tick">
                    <input type="checkbox" aria-label={`Use ${code}`} checked onChange={() => setAccounts(tickAccount(ops.paper().accounts, code, false))} />
                    <span>{`${code} is not in the imported trial balance.`}</span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
