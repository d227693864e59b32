// The capital gains worksheet: the disposal figures, the gain or loss per
// the preparer's working paper, the loss brought forward and the inclusion
// rate, with the figures and lines they feed into the current tax.

import { AmountField, amountHints } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { rateMessage } from './taxRules';
import { changesWaiting } from './worksheets';

const fields = [
  ['Accounting profit on disposal per AFS', 'accountingProfitOnDisposal', amountHints.deducted, true],
  ['Accounting loss on disposal per AFS', 'accountingLossOnDisposal', amountHints.addedBack, true],
  ['Net capital gain per user CGT working paper', 'netCapitalGain', amountHints.positive, false],
  ['Net capital loss per user CGT working paper', 'netCapitalLoss', amountHints.positive, false],
  ['Assessed capital loss brought forward (prior year closing)', 'assessedCapitalLossBroughtForward', amountHints.positive, false],
] as const;

export function CapitalGainsWorksheet() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const cgt = document.currentTax.cgt;
  const compiled = compiledOutput.currentTax.cgt;
  const rate = compiledOutput.currentTax.rate;
  const set = (key: string, value: number) => updateWorkbook({ currentTax: { cgt: { [key]: value } } });
  return (
    <div className="tax-results">
      <button type="button" onClick={() => compileWorkbook()}>
        Recompile
      </button>
      <div className="tax-figures" data-guide-target="tax-cgt-workpaper-content">
        {fields.map(([label, key, hint, usesSize]) => (
          <label key={key} className="tax-field">
            {label}
            <AmountField label={label} value={readAmount(cgt[key])} hint={hint} usedWhenNegative={usesSize ? (v) => Math.abs(v) : undefined} onCommit={(v) => set(key, v)} />
          </label>
        ))}
      </div>
      <details>
        <summary>Advanced rate setting</summary>
        <p className="tax-meta">Company default is 80%.</p>
        <label className="tax-field">
          Company CGT inclusion rate (%)
          <AmountField
            label="Company CGT inclusion rate (%)"
            kind="plain"
            value={compiled.inclusionRate}
            validate={(v) => (v <= 0 || v > 100 ? rateMessage : null)}
            onCommit={(v) => set('inclusionRate', v)}
          />
        </label>
      </details>
      <dl className="tax-figures">
        <div>
          <dt>Taxable capital gain included in taxable income</dt>
          <dd>{wholeRand(compiled.taxableCapitalGain)}</dd>
        </div>
        <div>
          <dt>Net CGT adjustment to taxable income</dt>
          <dd>{wholeRand(compiled.adjustmentTotal)}</dd>
        </div>
        <div>
          <dt>Assessed capital loss carried forward</dt>
          <dd>{wholeRand(compiled.assessedCapitalLossCarriedForward)}</dd>
        </div>
        <div>
          <dt>Company tax effect (at {rate.toFixed(2)}%)</dt>
          <dd>{wholeRand((compiled.taxableCapitalGain * rate) / 100)}</dd>
        </div>
      </dl>
      {needsRecompile && <p className="tax-alert">{changesWaiting}</p>}
      <section className="tax-panel" aria-label="Generated CGT taxable income lines">
        <h3>Generated CGT taxable income lines</h3>
        <p className="tax-meta">Inclusion rate applied: {compiled.inclusionRate.toFixed(2)}%. These lines feed the current tax computation.</p>
        <table className="tax-table">
          <thead>
            <tr>
              <th>Generated line</th>
              <th>Direction</th>
              <th>Amount</th>
            </tr>
          </thead>
          <tbody>
            {compiled.generatedLines.length === 0 ? (
              <tr>
                <td colSpan={3}>No CGT taxable income lines generated yet.</td>
              </tr>
            ) : (
              compiled.generatedLines.map((line) => (
                <tr key={line.description}>
                  <td>{line.description}</td>
                  <td>{line.direction}</td>
                  <td className="tax-amount">{wholeRand(line.amount)}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>
      <div data-guide-target="tax-cgt-warnings">
        <ReviewWarningsPanel source="cgt" />
      </div>
    </div>
  );
}
