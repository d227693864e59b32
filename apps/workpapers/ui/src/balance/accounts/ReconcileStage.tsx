// The "Reconcile & select" stage: each selected account reconciled to the
// item listing and to the cleaned ledger's movement, the listing's actions
// (add, start from the trial balance, open, remove), and the selection of
// all items, a targeted choice, or directed items plus a monetary-unit
// sample of the rest drawn by the native sampling command.

import { useState } from 'react';

import { ledgerColumns, reconciliationRows, type LedgerReconciliation } from '../rules/accounts';
import type { BalanceItem, BalancePaper, SelectionMethod, Sampling } from '../rules/document';
import { randAmount } from '../rules/items';
import {
  addItem,
  buildMusRequest,
  itemRemovedText,
  listEachTickedAccount,
  listedFromTrialBalance,
  listingWords,
  recordSelection,
  recordStatisticalSelection,
  removeQuestion,
  selectionMethodLabels,
  selectionRecordedText,
  selectionStatusText,
  settledOnContext,
  removeItem,
} from '../rules/selection';
import { currentSelection, paperContextBasis, readinessIssues } from '../rules/working';
import { exactCents } from '../../paper/trialBalanceLines';
import { newSeed } from '../../paper/randomSeed';
import { failureText } from '../../windowApi';
import { AmountText, Choice } from '../../paper/controls';
import { shownAmount } from './AccountsStage';
import type { SelectionChoice } from './stageState';
import type { AccountStageOps } from './stageOps';

export const listingIntroText =
  'Add every instrument or service item in the selected account scope before choosing what to test. Type a repayment, a release and any other movement as a positive figure. An unknown amount stays blank.';
export const directedTicksText = 'Tick directed items below. Unticked positive exposures form the residual MUS population.';
export const drawnElsewhereText = 'Sampling result does not belong to the residual population.';

interface Props {
  paper: BalancePaper;
  ops: AccountStageOps;
  ledger: LedgerReconciliation | null;
  choice: SelectionChoice;
  setChoice(next: SelectionChoice): void;
}

export const itemName = (item: Pick<BalanceItem, 'counterparty'>): string => (item.counterparty.trim() === '' ? 'Unnamed item' : item.counterparty);

const figure = (text: string | null): string => (text === null ? 'Unknown' : shownAmount(text));

const methods = Object.entries(selectionMethodLabels) as [SelectionMethod, string][];

function ReconciliationTable({ paper, ledger }: { paper: BalancePaper; ledger: LedgerReconciliation | null }) {
  const rows = reconciliationRows(paper);
  return (
    <>
      <table className="wp-table" aria-label="Account reconciliation">
        <caption>Account reconciliation</caption>
        <thead>
          <tr>
            {['Account', 'Prior TB', 'Cleaned ledger movement', 'Opening plus ledger', 'TB closing', 'Ledger difference', 'Item listing', 'Item difference'].map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const columns = ledgerColumns(row, ledger);
            return (
              <tr key={row.code}>
                <td>{row.name === '' ? row.code : `${row.code} ${row.name}`}</td>
                <td>{shownAmount(columns.priorText)}</td>
                <td>{shownAmount(columns.movementText)}</td>
                <td>{figure(columns.expected)}</td>
                <td>{figure(row.tb)}</td>
                <td>{figure(columns.ledgerDifference)}</td>
                <td>{shownAmount(row.listedText)}</td>
                <td>{shownAmount(row.itemDifferenceText)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {ledger !== null && ledger.notice !== '' && <p className="wp-note bp-ledger-notice">{ledger.notice}</p>}
    </>
  );
}

function SamplingFields({ paper, ops }: { paper: BalancePaper; ops: AccountStageOps }) {
  const s = paper.sampling;
  const set = (patch: Partial<Sampling>) => {
    const p = ops.paper();
    ops.edit({ ...p, sampling: { ...p.sampling, ...patch } });
  };
  return (
    <div className="bp-sampling">
      <Choice
        label="Ordinary sign"
        value={s.normalSign}
        options={[['', 'Choose'], ['1', 'Debit positive'], ['-1', 'Credit negative']]}
        onChange={(normalSign) => set({ normalSign: normalSign as Sampling['normalSign'] })}
      />
      <AmountText label="Specific materiality" value={s.specificMateriality} onChange={(specificMateriality) => set({ specificMateriality })} />
      <Choice
        label="Assertion"
        value={s.assertion}
        options={[['', 'Choose'], ['existence', 'Existence'], ['completeness', 'Completeness'], ['valuation', 'Valuation'], ['accuracy', 'Accuracy']]}
        onChange={(assertion) => set({ assertion: assertion as Sampling['assertion'] })}
      />
      <Choice
        label="Risk of material misstatement"
        value={s.rmm}
        options={[['', 'Choose'], ['low', 'Low'], ['medium', 'Medium'], ['high', 'High']]}
        onChange={(rmm) => set({ rmm: rmm as Sampling['rmm'] })}
      />
      <Choice
        label="Other assurance obtained"
        value={s.assurance}
        options={[['', 'Choose'], ['none', 'None'], ['low', 'Low'], ['medium', 'Medium'], ['high', 'High']]}
        onChange={(assurance) => set({ assurance: assurance as Sampling['assurance'] })}
      />
      <div className="tp-actions">
        <button type="button" onClick={() => set({ seed: newSeed() })}>
          Generate reproducible seed
        </button>
        <span className="bp-seed">{/^[0-9a-f]{64}$/.test(s.seed) ? s.seed : 'Seed not generated'}</span>
      </div>
      <p>{directedTicksText}</p>
    </div>
  );
}

export function ReconcileStage({ paper, ops, ledger, choice, setChoice }: Props) {
  const [removing, setRemoving] = useState<string | null>(null);
  const [failure, setFailure] = useState('');
  const words = listingWords(paper.kind);
  const listed = new Set(paper.items.map((i) => i.id));
  const ticked = choice.ticked.filter((id) => listed.has(id));
  const issues = readinessIssues(paper);
  const current = currentSelection(paper);
  const choose = (patch: Partial<SelectionChoice>) => setChoice({ ...choice, ...patch });

  const add = () => {
    const id = crypto.randomUUID();
    const added = addItem(ops.paper(), id);
    if (added === null) return;
    ops.edit(added.paper);
    if (added.notice !== '') ops.setMessage(added.notice);
    ops.openItem(id);
  };

  const remove = (id: string) => {
    ops.edit(removeItem(ops.paper(), id));
    setChoice({ ...choice, ticked: choice.ticked.filter((t) => t !== id) });
    setRemoving(null);
    ops.setMessage(itemRemovedText);
  };

  const recorded = (next: BalancePaper) => {
    ops.edit(next);
    ops.setMessage(selectionRecordedText);
  };

  const record = () => {
    setFailure('');
    const sent = ops.paper();
    const { method, rationale, reference } = choice;
    if (method !== 'statistical') {
      const out = recordSelection(sent, method, ticked, rationale, reference);
      if (out.ok) recorded(out.paper);
      else setFailure(out.message);
      return;
    }
    const built = buildMusRequest(sent, ticked);
    if (!built.ok) {
      setFailure(built.message);
      return;
    }
    ops.run('Drawing the sample', async () => {
      let result: unknown;
      try {
        result = await ops.api.sample(sent, ticked);
      } catch (problem) {
        setFailure(failureText(problem));
        return;
      }
      // A draw belongs to the residual items it was asked on.
      const now = ops.paper();
      if (paperContextBasis(now) !== paperContextBasis(sent)) {
        setFailure(drawnElsewhereText);
        return;
      }
      const out = recordStatisticalSelection(now, ticked, rationale, result);
      if (out.ok) recorded(out.paper);
      else setFailure(out.message);
    });
  };

  const firstSelected = current?.ids[0];
  const removingItem = paper.items.find((i) => i.id === removing);

  return (
    <section aria-label="Build the complete balance listing">
      <h2>Build the complete balance listing</h2>
      <p>{listingIntroText}</p>
      <ReconciliationTable paper={paper} ledger={ledger} />

      {paper.items.length === 0 && (
        <div className="tp-card bp-listing-start">
          <h3>{`Next: list the ${words.items} inside the accounts you ticked`}</h3>
          <p>{`Ticking the accounts on the previous page set the population: the amounts in the table above. To choose what to test, this paper needs the individual ${words.parts} that make up that balance. Add each one below, with its name and its book roll-forward. The listed ${words.items} must add up to the account balance, and then you can record a selection from them.`}</p>
          <p>{`If each ticked account is one ${words.item}, start from the trial balance:`}</p>
          <button
            type="button"
            onClick={() => {
              ops.edit(listEachTickedAccount(ops.paper(), () => crypto.randomUUID()));
              ops.setMessage(listedFromTrialBalance);
            }}
          >
            List each ticked account as an item
          </button>
        </div>
      )}

      <h3>Selection inside this paper</h3>
      <p>Full and targeted methods are explicit. Targeted selection provides no statistical extrapolation.</p>
      <Choice label="Selection method" value={choice.method} options={methods} onChange={(method) => choose({ method: method as SelectionMethod })} />
      <label className="tp-field">
        <span>Selection rationale</span>
        <textarea aria-label="Selection rationale" value={choice.rationale} onChange={(e) => choose({ rationale: e.target.value })} />
      </label>
      <label className="tp-field">
        <span>Selection reference / seed (if applicable)</span>
        <input aria-label="Selection reference / seed (if applicable)" value={choice.reference} onChange={(e) => choose({ reference: e.target.value })} />
      </label>
      {choice.method === 'statistical' && <SamplingFields paper={paper} ops={ops} />}

      <ul className="bp-listed" aria-label="Listed items">
        {paper.items.map((item) => {
          const name = itemName(item);
          return (
            <li key={item.id}>
              <label className="tp-tick">
                <input
                  type="checkbox"
                  checked={ticked.includes(item.id)}
                  disabled={choice.method === 'full'}
                  onChange={(e) => choose({ ticked: e.target.checked ? [...ticked, item.id] : ticked.filter((t) => t !== item.id) })}
                />
                <span>{`${name} · ${randAmount(exactCents(item.closing))}`}</span>
              </label>
              <button type="button" onClick={() => ops.openItem(item.id)}>{`Open ${name}`}</button>
              <button type="button" onClick={() => setRemoving(item.id)}>{`Remove ${name}`}</button>
            </li>
          );
        })}
      </ul>
      {removingItem !== undefined && (
        <div className="tp-card" role="alertdialog" aria-label="Remove item">
          <p>{removeQuestion(itemName(removingItem))}</p>
          <div className="tp-actions">
            <button type="button" onClick={() => remove(removingItem.id)}>
              Yes, remove this item
            </button>
            <button type="button" onClick={() => setRemoving(null)}>
              Keep it
            </button>
          </div>
        </div>
      )}
      <div className="tp-actions">
        <button type="button" disabled={paper.accounts.length === 0} onClick={add}>
          Add an item
        </button>
      </div>

      {issues.length > 0 && (
        <div className="wp-note bp-readiness">
          <ul aria-label="Before a selection">
            {issues.map((issue) => (
              <li key={issue}>{issue}</li>
            ))}
          </ul>
          {issues.some(settledOnContext) && (
            <button type="button" onClick={ops.showContext}>
              Go to Context
            </button>
          )}
        </div>
      )}

      <div className="tp-actions">
        <button type="button" onClick={record}>
          Record selection
        </button>
        {failure !== '' && (
          <span className="tp-alert bp-selection-failure" role="alert">
            {failure}
          </span>
        )}
      </div>
      <p className="bp-selection-status">{selectionStatusText(paper)}</p>
      <button type="button" disabled={firstSelected === undefined} onClick={() => firstSelected !== undefined && ops.openItem(firstSelected)}>
        Start selected item testing
      </button>
    </section>
  );
}
