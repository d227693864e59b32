// The Reconciliation / Review tab: the reconciliation's figures and items,
// the preparer's own items, the assessed-loss recognition, and the final
// review of every warning.

import { AmountField } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { QuietDeleteButton } from '../controls/QuietDeleteButton';
import { wholeRand } from '../controls/amountRules';
import { newId, readAmount } from '../document/amounts';
import type { PreparerItem } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { useAutoCompile } from './autoCompile';
import { closingStatement, percentText, preparerReasons, reconItemType, tieOut } from './results';
import './pages.css';

export function ReconciliationPage() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, reviewRegister, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const recon = compiledOutput.reconciliation;
  const loss = compiledOutput.currentTax.assessedLossDeferredTax;
  const items = document.reconciliation.preparerItems;
  useAutoCompile([items], compileWorkbook, true);
  const tie = tieOut(recon);
  const setItems = (change: (rows: PreparerItem[]) => PreparerItem[]) =>
    updateWorkbook((current) => ({ ...current, reconciliation: { ...current.reconciliation, preparerItems: change([...current.reconciliation.preparerItems]) } }));
  const update = (id: string, fields: Partial<PreparerItem>) => setItems((rows) => rows.map((row) => (row.id === id ? { ...row, ...fields } : row)));
  const statementOf = (id: string) => closingStatement(recon.reconItems.find((item) => item.id === id));
  const figures: Array<[string, string, boolean?]> = [
    ['Accounting profit before tax', wholeRand(recon.accountingProfit)],
    [`Tax at ${percentText(recon.rate)}`, wholeRand(recon.expectedTax)],
    ['Permanent difference tax effect', wholeRand(recon.permanentDifferenceEffect)],
    ['Current tax charge', wholeRand(recon.currentTaxCharge)],
    ['Deferred tax movement', wholeRand(recon.plDeferredTaxMovement)],
    ['Total tax expense / charge', wholeRand(recon.actualTaxExpense)],
    ['Effective tax rate', percentText(recon.effectiveTaxRate)],
    ['Open review warnings', String(reviewRegister.open.length), reviewRegister.open.length > 0],
  ];

  return (
    <div className="tax-results">
      <section className="tax-panel">
        <p className="tax-meta">Reconciliation</p>
        <h3>Reconciliation / Review</h3>
        <p>
          The reconciliation explains differences between accounting profit at the statutory tax rate and the tax charge/current tax result. Assessed-loss DTA
          non-recognition affects deferred tax/reconciliation presentation but does not remove assessed-loss utilisation from the current tax computation.
        </p>
        <button type="button" onClick={() => compileWorkbook()}>
          Recompile
        </button>
        <dl className="tax-figures" aria-label="Reconciliation figures" data-guide-target="tax-reconciliation-summary">
          {figures.map(([label, value, alert]) => (
            <div key={label} className={alert ? 'tax-figure--alert' : undefined}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </section>
      <section className="tax-panel" aria-label="Tax reconciliation items" data-guide-target="tax-reconciliation-detail">
        <h3>Tax reconciliation items</h3>
        <p className={tie.agrees ? 'tax-status--good' : 'tax-status--review'} data-testid="recon-tie-out">
          {tie.agrees ? `✓ ${tie.text}` : tie.text}
        </p>
        <table className="tax-table">
          <thead>
            <tr>
              <th>Item</th>
              <th>Tax effect</th>
              <th>Type</th>
            </tr>
          </thead>
          <tbody>
            {recon.reconItems.map((item, index) => (
              <tr key={`${item.id ?? item.label}-${index}`}>
                <td>
                  {item.label}
                  {closingStatement(item) && <p className="tax-meta">{closingStatement(item)}</p>}
                </td>
                <td className="tax-amount">{wholeRand(item.amount)}</td>
                <td>{reconItemType(item)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <section className="tax-panel" aria-label="Preparer reconciliation items">
        <h3>Preparer reconciliation items</h3>
        <p className="tax-meta">
          Amount is the signed tax effect, not the pre-tax figure times the rate. A line applies only when both description and reason are entered. These items do not roll
          to next year.
        </p>
        <table className="tax-table">
          <thead>
            <tr>
              <th>Description</th>
              <th>Reason</th>
              <th>Tax effect</th>
              <th aria-label="Remove" />
            </tr>
          </thead>
          <tbody>
            {items.map((item) => {
              const statement = statementOf(item.id);
              return (
                <tr key={item.id}>
                  <td>
                    <input type="text" aria-label="Preparer item description" value={item.label} onChange={(event) => update(item.id, { label: event.target.value })} />
                  </td>
                  <td>
                    <select aria-label="Preparer item reason" value={item.reason} onChange={(event) => update(item.id, { reason: event.target.value })}>
                      <option value="">Select a reason</option>
                      {preparerReasons.map((reason) => (
                        <option key={reason} value={reason}>
                          {reason}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <AmountField label="Preparer item tax effect" kind="screen" value={readAmount(item.amount)} onCommit={(amount) => update(item.id, { amount })} />
                    {statement && <p className="tax-meta">{statement}</p>}
                  </td>
                  <td>
                    <QuietDeleteButton name="Remove preparer item" label="Remove" onClick={() => setItems((rows) => rows.filter((row) => row.id !== item.id))} />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <button type="button" onClick={() => setItems((rows) => [...rows, { id: newId(), label: '', reason: '', amount: 0 }])}>
          + Add preparer recon item
        </button>
      </section>
      <section className="tax-panel" aria-label="Assessed-loss DTA recognition">
        <h3>Assessed-loss DTA recognition</h3>
        <p>Recognition option: {loss.recognitionOption}</p>
        <dl className="tax-figures">
          <div>
            <dt>Recognised assessed-loss DTA</dt>
            <dd>{wholeRand(loss.recognisedDta)}</dd>
          </div>
          <div className={loss.unrecognisedDta > 0 ? 'tax-figure--alert' : undefined}>
            <dt>Unrecognised assessed-loss DTA</dt>
            <dd>{wholeRand(loss.unrecognisedDta)}</dd>
          </div>
          <div>
            <dt>Recon effect</dt>
            <dd>{wholeRand(loss.reconEffectOfUnrecognisedDta)}</dd>
          </div>
          <div>
            <dt>Assessed loss carried forward</dt>
            <dd>{wholeRand(compiledOutput.currentTax.assessedLossCarriedForward)}</dd>
          </div>
        </dl>
        <p>Preparer comment: {loss.preparerNote.trim() ? loss.preparerNote : 'No comment captured yet.'}</p>
      </section>
      {needsRecompile && <p className="tax-alert">Changes are waiting to be recompiled.</p>}
      <div data-guide-target="tax-reconciliation-warnings">
        <ReviewWarningsPanel title="Final review" />
      </div>
    </div>
  );
}
