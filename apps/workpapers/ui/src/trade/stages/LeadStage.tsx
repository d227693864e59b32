// The "Lead" stage: the trial-balance lead card, the debtor or creditor
// days and the lead schedule with its six procedures.

import { useEffect, useRef, useState } from 'react';

import { leadKeys, leadProcedureTexts, type TradePaper, type TrialBalanceLeadSource } from '../rules/document';
import {
  canTick,
  cardHeading,
  cardTieLine,
  comparativeText,
  daysBlankReason,
  formatAmount,
  leadAmount,
  leadDifferences,
  searchTrialBalance,
  selectedAccounts,
  setTrialBalanceLead,
  sourceHeldText,
  trialBalanceOffer,
  trialBalanceSourceForCard,
  tradeDays,
} from '../rules/tieOut';
import type { Inspection } from '@ledvik/ui-shared/measures';
import { MeasuresChooser } from '../../paper/MeasuresChooser';
import { reviewedImportSource, type SelectedTrialBalanceAnswer } from '../../paper/trialBalanceLines';
import type { WindowOperations } from '../window/windowParts';
import { CheckedField } from '../../shared/entry/CheckedField';
import { dayCountEntry } from '../../shared/entry/entryChecks';
import { Choice, TextField } from '../../paper/controls';
import { AmountInput, ResponseControls, statusWords } from './controls';

interface Props {
  paper: TradePaper;
  ops: WindowOperations;
}

function TrialBalanceCard({ paper, ops }: Props) {
  const [choices, setChoices] = useState<{ label: string; source: TrialBalanceLeadSource }[]>([]);
  const [offerText, setOfferText] = useState('');
  const [query, setQuery] = useState('');
  const [note, setNote] = useState('');
  const asked = useRef(false);
  const [review, setReview] = useState<{ path: string; inspection: Inspection } | null>(null);
  const source = paper.tbDraft?.source ?? paper.tbLead?.source ?? null;
  const chosen = paper.tbDraft?.accounts ?? paper.tbLead?.accounts ?? [];
  const use = (next: TrialBalanceLeadSource, removedNote: boolean, automatic = false) => {
    const taken = trialBalanceSourceForCard(next);
    if (!taken.ok) {
      ops.setError(taken.message);
      return;
    }
    const changed = setTrialBalanceLead(ops.paper(), taken.source, []);
    ops.edit(changed.paper, automatic);
    setChoices([]);
    setNote(removedNote && taken.totalRowsRemoved ? 'The Total row was left out. It is not an account.' : '');
  };

  useEffect(() => {
    if (asked.current || ops.busy || paper.tbLead !== undefined || paper.tbDraft !== undefined) return;
    asked.current = true;
    ops.run('Reading the trial balance', async () => {
      const sources = await ops.api.adoptTb(paper.kind, paper.client, paper.yearEnd);
      const offer = trialBalanceOffer(sources, paper.kind);
      setOfferText(offer.text);
      if (offer.use !== null) use(offer.use, false, true);
      else setChoices(offer.choices);
    });
  }, [ops.busy]);

  const choose = (accounts: string[]) => {
    if (source === null) return;
    const changed = setTrialBalanceLead(ops.paper(), source, accounts);
    ops.edit(changed.paper);
    if (changed.message !== undefined) ops.setError(changed.message);
  };

  const reimport = () =>
    ops.run('Reading the trial balance', async () => {
      const picked = await ops.balanceApi.pickTb(paper.yearEnd);
      if (picked !== null) setReview({ path: picked.path, inspection: picked.measures as Inspection });
    });

  const confirmReading = (selection: unknown) => {
    const chosen = review;
    setReview(null);
    if (chosen === null) return;
    ops.run('Importing the trial balance', async () => {
      const answer = (await ops.balanceApi.importTb(chosen.path, selection, paper.yearEnd)) as SelectedTrialBalanceAnswer;
      asked.current = true;
      use(reviewedImportSource(chosen.path, answer) as unknown as TrialBalanceLeadSource, true);
    });
  };

  const search = source === null ? null : searchTrialBalance(source.lines, query, paper.kind);
  const table = selectedAccounts(paper);

  return (
    <section className="tp-card" aria-label={cardHeading(paper.kind)}>
      <h2>{cardHeading(paper.kind)}</h2>
      {offerText !== '' && <p>{offerText}</p>}
      {choices.length > 0 && (
        <div aria-label="Which trial balance">
          <h3>Which trial balance</h3>
          {choices.map((c) => (
            <button key={c.label} type="button" onClick={() => use(c.source, false)}>
              {c.label}
            </button>
          ))}
        </div>
      )}
      {source !== null && (
        <>
          <p>{sourceHeldText(source)}</p>
          {note !== '' && <p>{note}</p>}
          <TextField label="Search the trial balance" value={query} placeholder="Account code or name" onChange={setQuery} />
          {search?.note && <p>{search.note}</p>}
          {search !== null && search.matches.length > 0 && (
            <ul className="tp-matches">
              {search.matches.map((line) => (
                <li key={line.accountCode}>
                  <label className="tp-tick">
                    <input
                      type="checkbox"
                      aria-label={`${line.accountCode} · ${line.accountName}`}
                      disabled={!canTick(line)}
                      checked={chosen.includes(line.accountCode)}
                      onChange={(e) =>
                        choose(e.target.checked ? [...chosen, line.accountCode] : chosen.filter((c) => c !== line.accountCode))
                      }
                    />
                    <span>{`${line.accountCode} · ${line.accountName}`}</span>
                  </label>
                  <span>{formatAmount(line.current, 'display')}</span>
                  <span>{comparativeText(line.prior)}</span>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {table !== null && (
        <div aria-label="Selected accounts">
          <h3>Selected accounts</h3>
          <p>{table.intro}</p>
          <table className="wp-table">
            <thead>
              <tr>
                <th>Account</th>
                <th>{table.thisYearHeading}</th>
                <th>Last year</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {table.rows.map((r) => (
                <tr key={r.code}>
                  <td>{`${r.code} · ${r.name}`}</td>
                  <td>{r.thisYear}</td>
                  <td>{r.lastYear}</td>
                  <td>
                    <button type="button" onClick={() => choose(chosen.filter((c) => c !== r.code))}>
                      {r.remove}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <th>{table.foot.label}</th>
                <td>{table.foot.thisYear}</td>
                <td>{table.foot.lastYear}</td>
                <td />
              </tr>
            </tfoot>
          </table>
          {table.sentence !== null && <p>{table.sentence}</p>}
          <p>{table.daysNote}</p>
        </div>
      )}
      {(paper.tbLead !== undefined || paper.tbDraft !== undefined) && (
        <button
          type="button"
          onClick={() => {
            asked.current = true;
            setChoices([]);
            setOfferText('');
            ops.edit(setTrialBalanceLead(ops.paper(), null, []).paper);
          }}
        >
          Return to explicit manual control
        </button>
      )}
      <button type="button" onClick={reimport}>
        Re-import trial balance
      </button>
      {review !== null && (
        <MeasuresChooser inspection={review.inspection} yearEnd={paper.yearEnd} purpose="trade" onConfirm={confirmReading} onCancel={() => setReview(null)} />
      )}
      <p>{cardTieLine(paper)}</p>
    </section>
  );
}

function DaysCard({ paper, ops }: Props) {
  const debtors = paper.kind === 'debtors';
  const who = debtors ? 'customer' : 'supplier';
  const what = debtors ? 'revenue' : 'purchases';
  const days = paper.days;
  const setDays = (patch: Partial<TradePaper['days']>) => ops.edit({ ...ops.paper(), days: { ...ops.paper().days, ...patch } });
  const hasControl = (paper.tbLead !== undefined ? leadAmount(paper, 'current') : paper.scope.control) ?? '';
  const priorOpening = leadAmount(paper, 'prior');
  const result = tradeDays(paper);
  const reason = daysBlankReason(paper);
  const control = paper.tbLead !== undefined ? leadAmount(paper, 'current') ?? '' : paper.scope.control;
  return (
    <section className="tp-card" aria-label={debtors ? 'Debtor days' : 'Creditor days'}>
      <h2>{debtors ? 'Debtor days' : 'Creditor days'}</h2>
      <p>
        {hasControl !== ''
          ? `The ${who} balance is already on this paper. Type the ${what} for the year beside it.`
          : `Select the ${who} accounts above. Their total is used here, so it is not typed again.`}
      </p>
      <Choice
        label="Balance to use"
        value={days.basis === 'average' ? 'average' : 'closing'}
        options={[
          ['closing', `Closing ${who} balance`],
          ['average', 'Average of opening and closing'],
        ]}
        onChange={(basis) => setDays({ basis })}
      />
      <div className="tp-formula">
        {days.basis === 'average' ? (
          <>
            <span>(</span>
            {priorOpening !== null ? (
              <span>{formatAmount(priorOpening, 'input')}</span>
            ) : (
              <AmountInput label="Opening balance" value={days.opening} typingForm onChange={(opening) => setDays({ opening })} />
            )}
            <span>{` + ${control === '' ? '—' : formatAmount(control, 'input')}) ÷ 2`}</span>
          </>
        ) : (
          <span>{`${debtors ? 'Customers' : 'Suppliers'} = ${control === '' ? '—' : formatAmount(control, 'input')}`}</span>
        )}
        <span>÷</span>
        <AmountInput label={debtors ? 'Revenue for the year' : 'Purchases for the year'} value={days.denominator} typingForm onChange={(denominator) => setDays({ denominator })} />
        <span>×</span>
        <CheckedField className="tp-field" label="Days in the year" value={days.periodDays} check={dayCountEntry} onChange={(periodDays) => setDays({ periodDays })} />
        <span>=</span>
        <strong>{result === null ? '—' : `${result.days} days`}</strong>
      </div>
      {days.basis === 'average' && priorOpening !== null && <p>The opening figure is the same accounts on last year's trial balance.</p>}
      {result !== null ? (
        <>
          <p>{result.formula}</p>
          <p>{result.note}</p>
        </>
      ) : (
        reason !== null && <p>{reason}</p>
      )}
      <TextField
        label={debtors ? 'What this revenue is' : 'What these purchases are'}
        placeholder={debtors ? 'Sales in the financial statements' : 'Purchases in the financial statements'}
        value={days.denominatorLabel}
        onChange={(denominatorLabel) => setDays({ denominatorLabel })}
      />
      <TextField
        label={debtors ? 'Period this revenue covers' : 'Period these purchases cover'}
        placeholder="The year to this year end"
        value={days.period}
        onChange={(period) => setDays({ period })}
      />
      <TextField label="VAT in both figures" placeholder="Both exclude VAT" value={days.vat} onChange={(vat) => setDays({ vat })} />
      <p>{debtors ? 'The notes below are optional.' : 'Use purchases. Cost of sales is not filled in for you. The notes below are optional.'}</p>
      <button type="button" onClick={() => ops.showStage('Ageing & scope')}>
        Continue to this year's analysis
      </button>
    </section>
  );
}

function LeadSchedule({ paper, ops }: Props) {
  const amounts = paper.leadAmounts;
  const setAmounts = (patch: Partial<TradePaper['leadAmounts']>) =>
    ops.edit({ ...ops.paper(), leadAmounts: { ...ops.paper().leadAmounts, ...patch } });
  const withLead = paper.tbLead !== undefined;
  const differences = leadDifferences(paper);
  const tbFigure = (column: 'current' | 'prior') => {
    const amount = leadAmount(paper, column);
    return amount === null ? (column === 'prior' ? 'No comparative' : '—') : formatAmount(amount, 'display');
  };
  const shownDifferences = Object.entries(differences).filter(([, v]) => v !== null);
  return (
    <section className="tp-card" aria-label="Lead schedule">
      <h2>Lead schedule</h2>
      <TextField label="Working-paper reference" value={paper.reference} onChange={(reference) => ops.edit({ ...ops.paper(), reference })} />
      <p>
        The selected trial-balance accounts are the current and comparative controls. Record the signed prior-year lead and any current-year adjustments beside
        them.
      </p>
      {withLead ? (
        <p>{`Prior-year TB: ${tbFigure('prior')}`}</p>
      ) : (
        <AmountInput label="Prior-year TB" value={amounts.priorTB} onChange={(priorTB) => setAmounts({ priorTB })} />
      )}
      <AmountInput label="Prior-year signed lead" value={amounts.priorLead} onChange={(priorLead) => setAmounts({ priorLead })} />
      {withLead ? (
        <p>{`Current-year TB: ${tbFigure('current')}`}</p>
      ) : (
        <AmountInput label="Current-year TB" value={amounts.currentTB} onChange={(currentTB) => setAmounts({ currentTB })} />
      )}
      <AmountInput label="Current-year adjustments (signed)" value={amounts.adjustments} onChange={(adjustments) => setAmounts({ adjustments })} />
      {shownDifferences.length === 0 ? (
        <p>Differences appear once the signed prior lead and the current adjustments are entered.</p>
      ) : (
        <dl className="tp-differences">
          {shownDifferences.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{label.includes('%') ? `${value}%` : formatAmount(String(value), 'display')}</dd>
            </div>
          ))}
        </dl>
      )}
      {leadKeys.map((key) => (
        <details key={key} className="tp-procedure">
          <summary>{`${leadProcedureTexts[key]} · ${statusWords(paper.lead[key].status)}`}</summary>
          <ResponseControls
            response={paper.lead[key]}
            onChange={(response) => ops.edit({ ...ops.paper(), lead: { ...ops.paper().lead, [key]: response } })}
          />
        </details>
      ))}
    </section>
  );
}

export function LeadStage({ paper, ops }: Props) {
  return (
    <section aria-label="Lead">
      <TrialBalanceCard paper={paper} ops={ops} />
      <DaysCard paper={paper} ops={ops} />
      <LeadSchedule paper={paper} ops={ops} />
    </section>
  );
}
