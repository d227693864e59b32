// The section's trial-balance reconciliation in stage 03: choosing the
// workbook, the saved comparison account by account with its completeness
// conclusion, and the documented-exception panel.

import { usePlanner } from '../planner/plannerContext';
import type { JsonObject } from '../records';
import { scopeStatementOpinion, scopeStatementRetainedEarnings } from '../model/handoff/scopeTexts';
import {
  amountText,
  basisOf,
  basisTexts,
  completenessConclusion,
  comparisonStatus,
  fullImportFingerprint,
  groupHeading,
  groupedRows,
  outcomeLabel,
  outcomeNote,
  refusedComparisonGroups,
  accountScopeCause,
  sectionLabel,
  type AccountComparison,
  type Basis,
  type ColumnTotals,
  type ExpenseGroupPlan,
  type GroupedRow,
  type SavedReconciliation,
} from '../model/trialbalance/comparison';
import { ExceptionPanel } from './ExceptionPanel';
import { useSectionTrialBalance } from './SamplingGate';
import { latest, useTrialBalanceState, type TrialBalanceState } from '../model/trialbalance/trialBalanceState';
import { useTrialBalanceFlow } from './useTrialBalanceFlow';
import './trialBalance.css';
import { accountLabel } from '../model/accountLabel';
import { displayDate } from '@ledvik/ui-shared/display';
import { failureText } from '@ledvik/ui-shared/failure';

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

/** The expense plan whose parent is this section, as the grouped rows read it. */
function expensePlanOf(engagement: JsonObject | null, accountId: string | null): ExpenseGroupPlan | null {
  const plans = engagement && Array.isArray(engagement.expensePlans) ? engagement.expensePlans.filter(isObject) : [];
  const plan = plans.find((p) => p.parentAccountId === accountId);
  if (!plan || !Array.isArray(plan.groups)) return null;
  return {
    groups: plan.groups.filter(isObject).map((g) => ({
      name: String(g.name ?? ''),
      accountCodes: Array.isArray(g.accountCodes) ? g.accountCodes.map(String) : [],
    })),
    selectedAccountCodes: Array.isArray(plan.selectedAccountCodes) ? plan.selectedAccountCodes.map(String) : [],
  };
}

function AccountCells({ a, basis }: { a: AccountComparison; basis: Basis }) {
  const note = outcomeNote(a.outcome, basis);
  return (
    <>
      <td>{accountLabel(a.accountCode, a.accountName)}</td>
      <td className="planner-tb-amount">{amountText(a.trialBalance)}</td>
      <td className="planner-tb-amount">
        {a.priorBalance == null ? 'Not supplied' : amountText(a.priorBalance)}
        {a.openingBlankReadAsNil && <small>Opening blank on the trial balance — read as nil</small>}
      </td>
      <td className="planner-tb-amount">{amountText(a.ledgerMovement)}</td>
      {basis === 'opening_plus_movement' && <td className="planner-tb-amount">{amountText(a.expectedClosing)}</td>}
      <td className="planner-tb-amount">{amountText(a.difference)}</td>
      <td>
        {outcomeLabel(a.outcome)}
        {note && <small>{note}</small>}
      </td>
    </>
  );
}

function TotalCells({ label, totals, basis, outcome }: { label: string; totals: ColumnTotals; basis: Basis; outcome: string }) {
  return (
    <>
      <th scope="row">{label}</th>
      <td className="planner-tb-amount">{amountText(totals.trialBalance)}</td>
      <td className="planner-tb-amount">{amountText(totals.priorBalance)}</td>
      <td className="planner-tb-amount">{amountText(totals.ledgerMovement)}</td>
      {basis === 'opening_plus_movement' && <td className="planner-tb-amount">{amountText(totals.expectedClosing)}</td>}
      <td className="planner-tb-amount">{amountText(totals.difference)}</td>
      <td>{outcome}</td>
    </>
  );
}

function ComparisonTable({ recon, plan }: { recon: SavedReconciliation; plan: ExpenseGroupPlan | null }) {
  const report = recon.report;
  const basis = basisOf(report);
  const texts = basisTexts[basis];
  let grouped: GroupedRow[] | null = null;
  let groupFailure: string | null = null;
  if (plan) {
    try {
      grouped = groupedRows(report, recon, plan);
    } catch (failure) {
      groupFailure = failureText(failure);
    }
  }
  const columns = 6 + (basis === 'opening_plus_movement' ? 1 : 0);
  return (
    <div className="planner-tb-table-wrap">
      {groupFailure && <p className="planner-tb-alert" role="alert">{groupFailure}</p>}
      <table className="planner-tb-table" aria-label="Trial-balance comparison">
        <thead>
          <tr>
            <th scope="col">Account</th>
            <th scope="col">{texts.trialBalance}</th>
            <th scope="col">{texts.prior}</th>
            <th scope="col">{texts.ledger}</th>
            {texts.expected && <th scope="col">{texts.expected}</th>}
            <th scope="col">{texts.difference}</th>
            <th scope="col">Outcome</th>
          </tr>
        </thead>
        <tbody>
          {grouped
            ? grouped.map((row, i) => {
                if (row.kind === 'heading') {
                  return (
                    <tr key={i} className="planner-tb-group">
                      <th scope="rowgroup" colSpan={columns}>
                        {groupHeading(row.name, row.count)}
                        {row.outside && <small>In this reading but not in the selected expense scope; not part of any group.</small>}
                      </th>
                    </tr>
                  );
                }
                if (row.kind === 'account') {
                  return (
                    <tr key={i}>
                      <AccountCells a={row.account} basis={basis} />
                    </tr>
                  );
                }
                return (
                  <tr key={i} className="planner-tb-subtotal">
                    <TotalCells label={row.label} totals={row.totals} basis={basis} outcome={row.kind === 'subtotal' ? row.outcome : ''} />
                  </tr>
                );
              })
            : report.accounts.map((a, i) => (
                <tr key={i}>
                  <AccountCells a={a} basis={basis} />
                </tr>
              ))}
        </tbody>
      </table>
    </div>
  );
}

/** The comparison computed for a reading whose recording was refused, beside the refusal. */
function RefusedComparison({ refused }: { refused: NonNullable<TrialBalanceState['refused']> }) {
  const { report } = refused;
  const cause = accountScopeCause(report);
  const basis = basisOf(report);
  const texts = basisTexts[basis];
  const columns = 6 + (basis === 'opening_plus_movement' ? 1 : 0);
  return (
    <section className="planner-warning planner-tb-refused" aria-label="Comparison not recorded">
      <p className="planner-warning__title">The comparison of {fileName(refused.path)} was not recorded</p>
      {cause && <p className="planner-tb-cause">{cause}</p>}
      {refused.reasons.map((line, i) => (
        <p key={i}>{cause ? `The program's own words: ${line}` : line}</p>
      ))}
      <p>The program compared the accounts before the recording was refused:</p>
      <div className="planner-tb-table-wrap">
        <table className="planner-tb-table" aria-label="Refused trial-balance comparison">
          <thead>
            <tr>
              <th scope="col">Account</th>
              <th scope="col">{texts.trialBalance}</th>
              <th scope="col">{texts.prior}</th>
              <th scope="col">{texts.ledger}</th>
              {texts.expected && <th scope="col">{texts.expected}</th>}
              <th scope="col">{texts.difference}</th>
              <th scope="col">Outcome</th>
            </tr>
          </thead>
          {refusedComparisonGroups(report).map((group) => (
            <tbody key={group.title}>
              <tr className="planner-tb-group">
                <th scope="rowgroup" colSpan={columns}>
                  {group.title} ({group.accounts.length})
                </th>
              </tr>
              {group.accounts.map((a, i) => (
                <tr key={i}>
                  <AccountCells a={a} basis={basis} />
                </tr>
              ))}
            </tbody>
          ))}
        </table>
      </div>
    </section>
  );
}

export function TrialBalanceBlock() {
  const planner = usePlanner();
  const { desktop, busy, project, engagement, ledgerView, purpose, reconciliationCodes, accountId } = planner;
  const tb = useTrialBalanceState();
  const section = useSectionTrialBalance();
  const flow = useTrialBalanceFlow();
  if (!project) return null;
  const finalised = project.status === 'finalised';
  const hasImport = isObject(project.acceptedImport);
  const { recon, stale, verification, assessment, gate } = section;
  const report = recon?.report ?? null;
  const basis = report ? basisOf(report) : 'movement';
  const texts = basisTexts[basis];
  const conclusion = completenessConclusion(recon, fullImportFingerprint(project), reconciliationCodes);
  // The integrity reasons of an assessment reach the gate as its staleness;
  // they are not a staleness of the figures, so the lines about a stale
  // comparison are kept for one that is.
  const outdated = stale !== null && assessment?.state.state !== 'integrityBlocked';
  const status = report ? comparisonStatus(report, outdated, verification, gate) : null;
  const last = tb.lastReading;
  const readAs = last && recon && fileName(recon.sourceFile ?? '') === fileName(last.path) ? last : null;
  const plan = purpose === 'operating-expenses' ? expensePlanOf(engagement, accountId) : null;
  const refusedShown = tb.refused !== null && tb.refused !== undefined && tb.refused.scopeKey === latest.scopeKey;

  return (
    <section className="planner-tb-block" aria-labelledby="planner-tb-title">
      {(ledgerView || hasImport) && (
        <h3 id="planner-tb-title" className="planner-tb-title">
          1. Reconcile the trial balance · required
        </h3>
      )}
      {gate && (
        <p className="planner-tb-gate" role="status">
          {gate}
        </p>
      )}
      <p className="planner-lede">
        Import the trial balance for this section's accounts. Income and expense papers compare ledger movement with the trial
        balance movement. Balance-sheet papers compare opening balance plus ledger movement with the closing balance. The working
        paper determines the basis. A successful recon writes the balances into this client's Ledvik folder so the working paper
        does not ask for the same file again. Current and prior-year columns are identified from the financial year end,
        including dated comparative headings. An absent comparative is kept as missing.
      </p>
      <dl className="planner-tb-context">
        <div>
          <dt>Working paper:</dt>
          <dd>{sectionLabel(purpose)}</dd>
        </div>
        <div>
          <dt>Accounts being reconciled:</dt>
          <dd>{reconciliationCodes.length > 0 ? reconciliationCodes.join(', ') : 'No accounts selected.'}</dd>
        </div>
        {report && (
          <div>
            <dt>{outdated ? 'Saved comparison basis:' : 'Basis:'}</dt>
            <dd>{texts.line}</dd>
          </div>
        )}
      </dl>
      <p>
        Audit year end: {displayDate(section.yearEnd)}. Check this against the trial balance's reporting date. Update the financial year end on
        the Engagement screen if needed.
      </p>
      <div className="planner-actions">
        <button
          type="button"
          id="planner-choose-trial-balance"
          className="planner-button planner-button--primary"
          disabled={!desktop || busy || finalised}
          onClick={() => void flow.chooseTrialBalance()}
        >
          Choose trial balance
        </button>
      </div>
      {refusedShown && tb.refused && <RefusedComparison refused={tb.refused} />}
      {status && (
        <p className={status.notice ? 'planner-notice' : 'planner-status'} role={status.notice ? 'status' : undefined}>
          {status.text}
        </p>
      )}
      {readAs && (
        <div className="planner-tb-read-as">
          <p>
            <strong>Read as:</strong> {readAs.summary}
          </p>
          <button type="button" className="planner-button" disabled={busy || finalised} onClick={flow.changeReading}>
            Change reading
          </button>
        </div>
      )}
      {recon && report && (
        <>
          {refusedShown && (
            <p className="planner-tb-earlier" role="note">
              {`Earlier comparison, recorded from ${fileName(recon.sourceFile ?? '') || 'an earlier reading'} before the refused reading above. It still stands until a reading is recorded.`}
            </p>
          )}
          <ComparisonTable recon={recon} plan={plan} />
          {report.accounts.some((a) => a.outcome === 'no_postings_no_movement') && (
            <p className="planner-footnote">
              No postings — no movement: the ledger has no entries for this account and the trial balance shows nothing moved, so
              it counts as agreeing.
            </p>
          )}
          {report.accounts.some((a) => a.openingBlankReadAsNil) && (
            <p className="planner-footnote">
              Opening blank on the trial balance — read as nil: the trial balance left the prior-year cell empty beside a stated
              closing balance, which is an account opened this year, so its opening balance is taken as nil and the account is
              compared normally.
            </p>
          )}
          {!report.reconciles && (
            <p className="planner-footnote">A matching total does not show that every account is complete, or that this reading is the right one.</p>
          )}
          <dl className="planner-tb-metrics">
            <div>
              <dt>{texts.firstMetric}</dt>
              <dd>{amountText(report.trialBalanceTotal)}</dd>
            </div>
            {basis === 'opening_plus_movement' && report.openingBalanceTotal != null && (
              <div>
                <dt>Opening balance total</dt>
                <dd>{amountText(report.openingBalanceTotal)}</dd>
              </div>
            )}
            {basis === 'opening_plus_movement' && report.expectedClosingTotal != null && (
              <div>
                <dt>Expected closing</dt>
                <dd>{amountText(report.expectedClosingTotal)}</dd>
              </div>
            )}
            <div>
              <dt>Ledger moved</dt>
              <dd>{amountText(report.ledgerMovementTotal)}</dd>
            </div>
            <div>
              <dt>Difference</dt>
              <dd>{amountText(report.differenceTotal)}</dd>
            </div>
            <div>
              <dt>Source</dt>
              <dd>{recon.sheetName}</dd>
            </div>
          </dl>
          {!report.reconciles && assessment && <ExceptionPanel recon={recon} assessment={assessment} />}
        </>
      )}
      {!gate && conclusion.complete && (
        <section className="planner-tb-conclusion" aria-label="Population completeness conclusion">
          <h4>Population completeness conclusion</h4>
          <p>{conclusion.text}</p>
          <p className="planner-footnote">{scopeStatementOpinion}</p>
          <p className="planner-footnote">{scopeStatementRetainedEarnings}</p>
        </section>
      )}
    </section>
  );
}
