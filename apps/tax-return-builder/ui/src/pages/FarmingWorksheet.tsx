// The farming worksheet: capital development under First Schedule
// paragraph 12, limited to farming taxable income, with the switch that
// puts the allowed deduction into the computation and the optional
// capital-development row of the deferred tax schedule.

import { AmountField, amountHints } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import type { WorksheetInputs } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { deferredPanelText, deferredRowBlock, topDownStatusLines, treatmentUnanswered, withCapitalDevelopmentRow, withFarmingFields } from './farming';
import { changesWaiting } from './worksheets';

const bottomUpFields = [
  ['Farming income/revenue', 'farmingIncome', amountHints.incomeAsCredit],
  ['Farming operating expenses', 'farmingOperatingExpenses', amountHints.deducted],
  ['Other farming deductions before limited capital development', 'otherFarmingDeductionsBeforeLimitedCapitalDevelopment', amountHints.deducted],
  ['Unlimited capital development deductions', 'unlimitedCapitalDevelopmentDeductions', amountHints.deducted],
] as const;

export function FarmingWorksheet({ onOptOut }: { onOptOut: (optedOut: boolean) => void }) {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const inputs: WorksheetInputs = document.currentTax.capitalDevelopment.farmingLimit ?? {};
  const compiled = compiledOutput.currentTax.capitalDevelopment.farmingLimit;
  const set = (fields: WorksheetInputs) => updateWorkbook((current) => withFarmingFields(current, fields));
  const field = (label: string, key: string, hint: string) => (
    <label key={key} className="tax-field">
      {label}
      <AmountField label={label} value={readAmount(inputs[key])} hint={hint} onCommit={(value) => set({ [key]: value })} />
    </label>
  );
  const block = deferredRowBlock(document, compiled);
  const treatment = inputs.capitalDevelopmentAccountingTreatment;

  return (
    <div className="tax-results" data-guide-target="tax-farming-workpaper-content">
      <button type="button" onClick={() => compileWorkbook()}>
        Recompile
      </button>
      <p>
        Enter opening capital development and this year&apos;s additions. First Schedule paragraph 12(3) then limits utilisation to taxable income from farming. Excess is
        carried forward.
      </p>
      {field('Capital development — opening balance', 'broughtForwardQualifyingBalance', amountHints.positive)}
      {field('Capital development — additions this year', 'currentYearLimitedCapitalDevelopmentIncurred', amountHints.positive)}
      <fieldset>
        <legend>How the accounts treated this expenditure</legend>
        <label>
          <input type="radio" name="farming-treatment" checked={treatment === 'capitalised'} onChange={() => set({ capitalDevelopmentAccountingTreatment: 'capitalised' })} />{' '}
          Capitalised — it is on the balance sheet, not in accounting profit
        </label>
        <label>
          <input type="radio" name="farming-treatment" checked={treatment === 'expensed'} onChange={() => set({ capitalDevelopmentAccountingTreatment: 'expensed' })} /> Expensed
          — it is inside accounting profit and must be added back
        </label>
        <small className="tax-meta">
          Expensed adds the year&apos;s expenditure back and deducts only the allowed amount, and seeds the deferred tax row at a nil carrying amount. Capitalised deducts
          the allowed amount alone and asks you for the book carrying amount on the deferred tax row. Unanswered, the worksheet deducts only — exactly as it always has.
        </small>
      </fieldset>
      <fieldset>
        <legend>How farming taxable income is derived</legend>
        <label>
          <input type="radio" name="farming-path" checked={compiled.path === 'top_down'} onChange={() => set({ path: 'top_down' })} /> From compiled taxable income (paragraph
          12(3))
        </label>
        <label>
          <input type="radio" name="farming-path" checked={compiled.path === 'bottom_up'} onChange={() => set({ path: 'bottom_up' })} /> From farming income and expenses
        </label>
      </fieldset>
      {compiled.path === 'top_down' ? (
        <>
          <p>
            First Schedule paragraph 12(3) limits the deduction to taxable income from farming. Enter taxable income <em>before</em> this capital development deduction,
            then non-farming taxable income. The app subtracts non-farming from that figure and caps the deduction there. Do not enter taxable income after the deduction —
            that would understate the limit.
          </p>
          {field('Taxable income before limited capital development', 'taxableIncomeBeforeLimitedCapitalDevelopment', amountHints.positive)}
          <p className="tax-meta">
            Compiled taxable income before this deduction: {wholeRand(compiled.derivedTaxableIncomeBeforeFarmingAdjustment)}. That compiled figure includes the CGT inclusion
            at 80% when the capital gains worksheet has one. If your working paper leaves CGT out of this subtotal, type the paper figure instead of using compiled.{' '}
            <button type="button" onClick={() => set({ taxableIncomeBeforeLimitedCapitalDevelopment: compiled.derivedTaxableIncomeBeforeFarmingAdjustment })}>
              Use compiled figure
            </button>
          </p>
          {topDownStatusLines(compiled, compiledOutput.currentTax.taxableIncomeBeforeLoss).map((line) => (
            <p key={line} className="tax-alert" role="status">
              {line}
            </p>
          ))}
          {field('Non-farming taxable income', 'nonFarmingTaxableIncome', amountHints.positive)}
          <p>
            Farming taxable income (paragraph 12(3) limit): {wholeRand(compiled.taxableIncomeBeforeLimitedCapitalDevelopment)} − {wholeRand(compiled.nonFarmingTaxableIncome)} ={' '}
            {wholeRand(compiled.farmingTaxableIncomeBeforeLimitedCapitalDevelopment)}
          </p>
        </>
      ) : (
        bottomUpFields.map(([label, key, hint]) => field(label, key, hint))
      )}
      <div className="tax-line">
        <span>
          Capital development — utilised this year <span className="tax-meta">Shown as a positive amount — the app deducts it. Capped at farming taxable income.</span>
        </span>
        <span className="tax-amount">{wholeRand(compiled.allowedLimitedCapitalDevelopmentDeduction)}</span>
      </div>
      <div className="tax-line">
        <span>
          Capital development — closing balance <span className="tax-meta">Opening plus additions, less the amount utilised.</span>
        </span>
        <span className="tax-amount">{wholeRand(compiled.capitalDevelopmentQualifyingBalanceCarriedForward)}</span>
      </div>
      <label className="tax-check">
        <input
          type="checkbox"
          checked={inputs.useAllowedDeduction === true}
          onChange={(event) => {
            onOptOut(!event.target.checked);
            set({ useAllowedDeduction: event.target.checked });
          }}
        />{' '}
        Use allowed deduction in tax calculation
        <span className="tax-meta"> When enabled, the utilised amount is included in temporary differences and in the tax calculation.</span>
      </label>
      <dl className="tax-figures">
        <div>
          <dt>Farming taxable income before limited capital development</dt>
          <dd>{wholeRand(compiled.farmingTaxableIncomeBeforeLimitedCapitalDevelopment)}</dd>
        </div>
        <div>
          <dt>Limited capital development available</dt>
          <dd>{wholeRand(compiled.availableLimitedCapitalDevelopment)}</dd>
        </div>
        <div>
          <dt>Allowed deduction</dt>
          <dd>{wholeRand(compiled.allowedLimitedCapitalDevelopmentDeduction)}</dd>
        </div>
        <div>
          <dt>Qualifying balance carried forward</dt>
          <dd>{wholeRand(compiled.capitalDevelopmentQualifyingBalanceCarriedForward)}</dd>
        </div>
      </dl>
      {needsRecompile && <p className="tax-alert">{changesWaiting}</p>}
      <ReviewWarningsPanel source="farming" />
      <section className="tax-panel" aria-label="Deferred tax">
        <h3>Deferred tax</h3>
        <p>{deferredPanelText(compiled)}</p>
        <button type="button" disabled={block !== null} onClick={() => updateWorkbook((current) => withCapitalDevelopmentRow(current, compiled))}>
          Add to deferred tax schedule
        </button>
        {block && (
          <p className="tax-meta" data-guide-target="capdev-deferred-blocked">
            {block}
          </p>
        )}
        {block === treatmentUnanswered && <span className="tax-meta">Answer that question</span>}
      </section>
      {compiled.generatedLines.length > 0 && (
        <section className="tax-panel" aria-label="Generated current tax line">
          <h3>Generated current tax line</h3>
          <p className="tax-meta">
            This line is owned by the farming worksheet and feeds the current tax computation — you do not add it manually in the temporary differences table.
          </p>
          <table className="tax-table">
            <thead>
              <tr>
                <th>Generated line</th>
                <th>Direction</th>
                <th>Amount</th>
              </tr>
            </thead>
            <tbody>
              {compiled.generatedLines.map((line) => (
                <tr key={line.description}>
                  <td>{line.description}</td>
                  <td>{line.direction}</td>
                  <td className="tax-amount">{wholeRand(line.amount)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </div>
  );
}
