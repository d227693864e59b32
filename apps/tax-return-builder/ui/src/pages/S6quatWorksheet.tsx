// The section 6quat worksheet: the rebate of foreign tax against South
// African normal tax, limited pro rata, the unused part carried forward.

import { AmountField } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { changesWaiting } from './worksheets';

const fields = [
  ['Foreign income included in taxable income', 'foreignIncomeIncluded'],
  ['Foreign tax paid / payable (rand)', 'foreignTaxPaid'],
  ['Unused s6quat rebate brought forward', 'unusedRebateBroughtForward'],
] as const;

export function S6quatWorksheet() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const inputs = document.currentTax.s6quat;
  const ct = compiledOutput.currentTax;
  const s6 = ct.s6quat;
  const working: Array<[string, number]> = [
    ['Taxable income after assessed loss', ct.taxableIncomeAfterLoss],
    ['South African normal tax before rebate', ct.normalTaxBeforeRebate],
    ['Foreign income included', s6.foreignIncomeIncluded],
    ['Foreign tax paid / payable', s6.foreignTaxPaid],
    ['Unused rebate brought forward', s6.unusedRebateBroughtForward],
    ['Limitation (pro-rata South African tax)', s6.limitation],
    ['Rebate used', s6.rebateUsed],
    ['Unused rebate carried forward', s6.unusedRebateCarriedForward],
  ];
  return (
    <div className="tax-results">
      <button type="button" onClick={() => compileWorkbook()}>
        Recompile
      </button>
      <p>
        Work out the rebate against South African normal tax. Foreign tax is limited to the South African tax on the foreign income included in taxable income. Unused rebate
        carries forward. The section 6quat(1C) deduction election is not built.
      </p>
      <div className="tax-figures" data-guide-target="tax-s6quat-workpaper-content">
        {fields.map(([label, key]) => (
          <label key={key} className="tax-field">
            {label}
            <AmountField label={label} value={readAmount(inputs[key])} onCommit={(value) => updateWorkbook({ currentTax: { s6quat: { [key]: value } } })} />
          </label>
        ))}
      </div>
      <dl className="tax-figures">
        <div>
          <dt>Limitation (pro-rata SA tax)</dt>
          <dd>{wholeRand(s6.limitation)}</dd>
        </div>
        <div>
          <dt>Rebate used</dt>
          <dd>{wholeRand(s6.rebateUsed)}</dd>
        </div>
        <div>
          <dt>Unused rebate carried forward</dt>
          <dd>{wholeRand(s6.unusedRebateCarriedForward)}</dd>
        </div>
        <div>
          <dt>Normal tax after rebate</dt>
          <dd>{wholeRand(ct.currentYearTaxCharge)}</dd>
        </div>
      </dl>
      {needsRecompile && <p className="tax-alert">{changesWaiting}</p>}
      <section className="tax-panel" aria-label="Section 6quat working">
        <h3>Section 6quat working</h3>
        <p className="tax-meta">
          Company rebate route, one pooled cap. This rebate reduces the current-tax charge; it is not a taxable-income line and not a SARS payment.
        </p>
        <table className="tax-table">
          <thead>
            <tr>
              <th>Item</th>
              <th>Amount</th>
            </tr>
          </thead>
          <tbody>
            {working.map(([label, amount]) => (
              <tr key={label}>
                <td>{label}</td>
                <td className="tax-amount">{wholeRand(amount)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <div data-guide-target="tax-s6quat-warnings">
        <ReviewWarningsPanel source="s6quat" />
      </div>
    </div>
  );
}
