// The section 11(j) worksheet: the accounting provision behind the
// allowance, the prior-year add-back, the current-year allowance by IFRS 9
// or by ageing bands, and a SARS directive on the 40% band.

import { AmountField } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import type { WorksheetInputs } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { withDoubtfulDebtsFields } from './doubtfulDebts';
import { changesWaiting } from './worksheets';

const pathA = [
  ['Lifetime expected credit losses', 'lifetimeEcl', '40% of this amount, after excluding lease receivables.'],
  ['Accounting write-offs not allowed under section 11(i)', 'accountingWriteOffsNotAllowed', 'Added to the 40% base. Allowed section 11(i) write-offs are entered on Bad debts written off.'],
  ['Remainder of the IFRS 9 loss allowance', 'remainderLossAllowance', '25% of this remainder. The 25% band never takes a SARS directive rate.'],
  ['IFRS 16 lease receivables included above', 'leaseReceivablesEcl', 'Excluded from the 40% base.'],
] as const;

const pathB = [
  ['Debts 120 days or more in arrears', 'debts120DaysOrMore', '40% of this band, or the accepted SARS directive rate.'],
  ['Debts 60 to 119 days in arrears', 'debts60To119Days', '25% of this band only. Do not include the 120-day debts again.'],
] as const;

export function DoubtfulDebtsWorksheet() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const inputs: WorksheetInputs = document.currentTax.doubtfulDebts;
  const compiled = compiledOutput.currentTax.doubtfulDebts;
  const set = (fields: WorksheetInputs) => updateWorkbook((current) => withDoubtfulDebtsFields(current, fields));
  const field = (label: string, key: string, hint: string, name = label, blankForZero = false) => (
    <label key={key} className="tax-field">
      {label}
      <AmountField label={name} value={readAmount(inputs[key])} hint={hint} blankForZero={blankForZero} onCommit={(value) => set({ [key]: value })} />
    </label>
  );
  const directive = inputs.sarsDirective === true;

  return (
    <div className="tax-results" data-guide-target="tax-doubtful-debts-workpaper-content">
      <button type="button" onClick={() => compileWorkbook()}>
        Recompile
      </button>
      <p>
        Work out the current-year section 11(j) allowance. The prior-year allowance is added back in full. Section 11(i) write-offs are a separate catalog item. IFRS 9
        impairment stays on Impairment losses and reversals.
      </p>
      <fieldset>
        <legend>The accounting provision behind the allowance</legend>
        <p className="tax-meta">
          Not deductible, so the closing balance is added back and the opening one reversed. Entered here, these no longer have to be remembered on a separate
          temporary-difference row.
        </p>
        {field('Provision at this year end', 'currentYearProvision', 'Added back. Enter as a positive amount.', 'Doubtful debts provision current year', true)}
        {field('Provision at last year end', 'previousYearProvision', 'Reversed. Enter as a positive amount; the year-roll fills it in.', 'Doubtful debts provision previous year', true)}
      </fieldset>
      {field(
        'Prior-year allowance added back this year',
        'previousYearAllowance',
        'Year-roll fills this from last year\u2019s current-year allowance. Enter it as a positive amount.',
        'Prior-year doubtful debts allowance',
      )}
      <fieldset>
        <legend>How the current-year allowance is measured</legend>
        <label>
          <input type="radio" name="dd-path" checked={inputs.path === 'ifrs9'} onChange={() => set({ path: 'ifrs9' })} /> IFRS 9 expected credit losses (Path A)
        </label>
        <label>
          <input type="radio" name="dd-path" checked={inputs.path === 'ageing'} onChange={() => set({ path: 'ageing' })} /> Ageing bands for taxpayers not applying IFRS 9 (Path
          B)
        </label>
      </fieldset>
      {inputs.path === 'ifrs9' && pathA.map(([label, key, hint]) => field(label, key, hint))}
      {inputs.path === 'ageing' && pathB.map(([label, key, hint]) => field(label, key, hint))}
      <label className="tax-check">
        <input
          type="checkbox"
          aria-label="SARS directive for the 40% band"
          checked={directive}
          onChange={(event) => set(event.target.checked ? { sarsDirective: true } : { sarsDirective: false, directiveDeclarationAccepted: false })}
        />{' '}
        I have a SARS directive raising the 40% band.
      </label>
      {directive && (
        <>
          <label className="tax-field">
            Directive rate on the 40% band (%)
            <AmountField
              label="SARS directive rate"
              kind="plain"
              hint="Must be greater than 40 and at most 85. The 25% band is unchanged."
              value={readAmount(inputs.directiveRatePercent)}
              onCommit={(value) => set({ directiveRatePercent: value })}
            />
          </label>
          <label className="tax-field">
            Directive reference
            <input
              type="text"
              aria-label="SARS directive reference"
              value={typeof inputs.directiveReference === 'string' ? inputs.directiveReference : ''}
              onChange={(event) => set({ directiveReference: event.target.value })}
            />
            <span className="tax-meta">Required before a non-statutory rate is applied.</span>
          </label>
          <label className="tax-check">
            <input
              type="checkbox"
              aria-label="Preparer declaration"
              checked={inputs.directiveDeclarationAccepted === true}
              onChange={(event) => set({ directiveDeclarationAccepted: event.target.checked })}
            />{' '}
            I declare that this directive applies to this taxpayer and year of assessment, and that the rate and reference are taken from that directive.
          </label>
        </>
      )}
      <dl className="tax-figures">
        <div>
          <dt>40% rate applied</dt>
          <dd>{compiled.fortyPercentRate}%</dd>
        </div>
        <div>
          <dt>Current-year allowance</dt>
          <dd>{wholeRand(compiled.currentYearAllowance)}</dd>
        </div>
        <div>
          <dt>Prior-year add-back</dt>
          <dd>{wholeRand(compiled.previousYearAllowance)}</dd>
        </div>
        <div>
          <dt>Provision movement</dt>
          <dd>{wholeRand(compiled.currentYearProvision - compiled.previousYearProvision)}</dd>
        </div>
        <div>
          <dt>Net taxable-income effect</dt>
          <dd>{wholeRand(compiled.adjustmentTotal)}</dd>
        </div>
      </dl>
      {needsRecompile && <p className="tax-alert">{changesWaiting}</p>}
      <ReviewWarningsPanel source="doubtful-debts" />
    </div>
  );
}
