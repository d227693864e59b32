// The section 18A donations worksheet: this year's donations and the
// excess brought forward in one 10% test, whether the donation is still in
// the accounting profit, the limit base, and the deferred tax on the excess.

import { AmountField, amountHints } from '../controls/AmountField';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import type { WorksheetInputs } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { recognitionChoices } from './assessedLoss';
import { donationRowsTotal, withDonationsFields } from './donations';

export function DonationsWorksheet() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const inputs: WorksheetInputs = document.currentTax.donations ?? {};
  const compiled = compiledOutput.currentTax.donations;
  const set = (fields: WorksheetInputs) => updateWorkbook((current) => withDonationsFields(current, fields));
  const treatment = inputs.accountingTreatment;
  const rowsTotal = donationRowsTotal(document.currentTax.temporaryDifferences);
  const option = typeof inputs.recognitionOption === 'string' ? inputs.recognitionOption : compiled.recognitionOption;

  return (
    <div className="tax-results">
      <button type="button" onClick={() => compileWorkbook()}>
        {needsRecompile ? 'Recompile' : 'Recompiled'}
      </button>
      <p>
        Bona fide donations to an approved public benefit organisation, with a valid section 18A receipt. The deduction is limited to 10% of taxable income, and anything
        disallowed by that limit alone is carried forward and deemed paid in the next year of assessment. Donations that do not qualify under section 18A are never deductible
        — keep those on the permanent differences table.
      </p>
      <div className="tax-figures" data-guide-target="tax-donations-workpaper-content">
        <label className="tax-field">
          Section 18A donations paid this year
          <AmountField
            label="Section 18A donations paid this year"
            blankForZero
            hint={amountHints.positive}
            value={readAmount(inputs.currentYearDonations)}
            onCommit={(value) => set({ currentYearDonations: value })}
          />
        </label>
        <label className="tax-field">
          Excess brought forward from last year
          <AmountField
            label="Donation excess brought forward"
            blankForZero
            hint="Deemed paid this year, so it joins the current year in one 10% test. The year-roll fills this in."
            value={readAmount(inputs.broughtForwardExcess)}
            onCommit={(value) => set({ broughtForwardExcess: value })}
          />
        </label>
      </div>
      <fieldset>
        <legend>Is this donation still inside the accounting profit?</legend>
        <label>
          <input type="radio" name="donation-treatment" checked={treatment === 'expensed'} onChange={() => set({ accountingTreatment: 'expensed' })} /> Yes — it was expensed. Add
          it back here.
        </label>
        <label>
          <input type="radio" name="donation-treatment" checked={treatment === 'already_added_back'} onChange={() => set({ accountingTreatment: 'already_added_back' })} /> No
          — I have already added it back on my own row.
        </label>
        {rowsTotal > 0.005 && (
          <p>
            A row in your temporary differences already adds {wholeRand(rowsTotal)} of donations back. Answer <strong>No</strong> to keep that row, or <strong>Yes</strong> and
            the worksheet owns the add-back instead — your row is then set aside rather than counted twice.
          </p>
        )}
        <p className="tax-meta">
          A donation is an expense, so it is normally still in the profit above. The 10% limit runs on taxable income <em>before</em> any deduction under this section —
          which means after the add-back. Unanswered, the worksheet deducts only, and both taxable income and the limit are short by the donation.
        </p>
      </fieldset>
      <label className="tax-field">
        What does the 10% run on?
        <select aria-label="Donation limit base" value={compiled.limitBase} onChange={(event) => set({ limitBase: event.target.value })}>
          <option value="after_assessed_loss">Taxable income after the section 20 assessed-loss set-off</option>
          <option value="before_assessed_loss">Taxable income before the section 20 assessed-loss set-off</option>
        </select>
        <span className="tax-meta">
          TLAA 5 of 2026: for companies, the 10% runs on taxable income before the section 20 set-off. Ledvik leaves the election to the preparer. The computation follows
          the choice above.
        </span>
      </label>
      <section className="tax-panel" aria-label="The limit" data-guide-target="tax-donations-result">
        <h3>The limit</h3>
        <dl className="tax-figures">
          <div>
            <dt>Total available</dt>
            <dd>{wholeRand(compiled.totalAvailable)}</dd>
          </div>
          <div>
            <dt>Limit base</dt>
            <dd>{wholeRand(compiled.limitBaseAmount)}</dd>
          </div>
          <div>
            <dt>Limit at 10%</dt>
            <dd>{wholeRand(compiled.limit)}</dd>
          </div>
          <div>
            <dt>Allowed this year</dt>
            <dd>{wholeRand(compiled.allowableDeduction)}</dd>
          </div>
        </dl>
        <p>
          Carried forward to the next year {wholeRand(compiled.excessCarriedForward)} — deemed a donation paid in that year, where it meets the 10% test again.
        </p>
      </section>
      {(compiled.excessCarriedForward > 0.005 || compiled.broughtForwardExcess > 0.005) && (
        <section className="tax-panel" aria-label="Deferred tax on the excess" data-guide-target="tax-donations-recognition">
          <h3>Deferred tax on the excess</h3>
          <p>
            The excess is deductible in a later year, so it is a deductible temporary difference. As with the assessed loss, a deferred tax asset is recognised only where
            future taxable profits make it recoverable — nothing is assumed on your behalf.
          </p>
          <label className="tax-field">
            Recognise a deferred tax asset on the {wholeRand(compiled.excessCarriedForward)} carried forward?
            <select aria-label="Donation carry-forward recognition" value={option} onChange={(event) => set({ recognitionOption: event.target.value })}>
              {recognitionChoices.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label className="tax-field">
            Recognised amount
            <AmountField
              label="Recognised donation carry-forward amount"
              blankForZero
              disabled={option !== 'partial'}
              hint="Used only when recognising in part. Capped at the excess carried forward."
              value={readAmount(inputs.recognisedCarriedForwardAmount)}
              onCommit={(value) => set({ recognisedCarriedForwardAmount: value })}
            />
          </label>
          <p>
            Deferred tax asset recognised {wholeRand(compiled.recognisedDta)} · not recognised {wholeRand(compiled.unrecognisedDta)}
          </p>
          <label className="tax-field">
            Reason/comment for non-recognition or partial recognition
            <textarea
              placeholder="Document the preparer's conclusion on probable future taxable profits."
              value={typeof inputs.preparerNote === 'string' ? inputs.preparerNote : ''}
              onChange={(event) => set({ preparerNote: event.target.value })}
            />
          </label>
        </section>
      )}
      <ReviewWarningsPanel source="donations" />
    </div>
  );
}
