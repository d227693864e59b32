// The assessed loss worksheet: last year's loss and its recognition, this
// year's set-off and recognition, and what that does to the accounts; with
// the election of the section 20 limit base when the two readings differ.

import { useState } from 'react';
import { AmountField, amountHints } from '../controls/AmountField';
import { ControlDialog } from '../controls/ControlDialog';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { wholeRand } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import type { AssessedLossDeferredTaxInputs } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { advancedFigure, electionDue, limitBasis, openingRecognitionChoices, recognitionChoice, recognitionChoices, showsLimitBase } from './assessedLoss';
import { changesWaiting } from './worksheets';

export function AssessedLossWorksheet() {
  const { currentWorkbook: document, compiledOutput, needsRecompile, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const ct = document.currentTax;
  const inputs = ct.assessedLossDeferredTax;
  const compiled = compiledOutput.currentTax;
  const loss = compiled.assessedLossDeferredTax;
  const [electionSettled, setElectionSettled] = useState(false);
  const setInputs = (fields: Partial<AssessedLossDeferredTaxInputs>) => updateWorkbook({ currentTax: { assessedLossDeferredTax: fields } });
  const chooseBase = (base: 'pre_donation' | 'post_donation') => {
    setElectionSettled(true);
    updateWorkbook({ currentTax: { assessedLossLimitBase: base } });
  };
  const broughtForward = readAmount(ct.assessedLossBroughtForward);
  const openingOption = typeof inputs.openingRecognitionOption === 'string' ? inputs.openingRecognitionOption : 'review_required';
  const carried = compiled.assessedLossCarriedForward;
  const option = carried <= 0.005 ? 'none' : loss.recognitionOption;
  const base = compiled.assessedLossLimitBase;
  const recorded = ct.assessedLossLimitBase;

  return (
    <div className="tax-results">
      <p className="tax-meta">Assessed loss</p>
      <h3>Assessed loss calculation</h3>
      <section className="tax-panel" aria-label="1 · Last year" data-guide-target="tax-assessed-loss-opening">
        <h3>1 · Last year</h3>
        <label className="tax-field">
          Assessed loss brought forward
          <AmountField
            label="Assessed loss brought forward"
            value={broughtForward}
            hint={amountHints.positive}
            usedWhenNegative={() => 0}
            onCommit={(value) => updateWorkbook({ currentTax: { assessedLossBroughtForward: value } })}
          />
        </label>
        <label className="tax-field">
          Did last year&apos;s signed AFS recognise a deferred tax asset on this loss?
          <select value={openingOption} onChange={(event) => setInputs({ openingRecognitionOption: event.target.value })}>
            {openingRecognitionChoices.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {openingOption === 'review_required' && broughtForward > 0 && (
          <p className="tax-notice">
            Your opening loss is {wholeRand(broughtForward)} and no opening deferred tax asset is recorded, so this looks like <strong>not recognised</strong>.{' '}
            <button type="button" onClick={() => setInputs({ openingRecognitionOption: 'none' })}>
              Confirm not recognised
            </button>
          </p>
        )}
        {openingOption === 'partial' && (
          <label className="tax-field">
            Opening recognised assessed loss
            <AmountField
              label="Opening recognised assessed loss"
              value={readAmount(inputs.openingRecognisedAssessedLossAmount)}
              hint={amountHints.positive}
              onCommit={(value) => setInputs({ openingRecognisedAssessedLossAmount: value })}
            />
          </label>
        )}
        <p>
          Implied prior-year deferred tax asset {wholeRand(loss.openingRecognisedDta)} · unrecognised {wholeRand(loss.openingUnrecognisedDta)} · agree this to the signed AFS
        </p>
        <details>
          <summary>The prior-year assessed loss changed (advanced)</summary>
          <p className="tax-meta">
            Use this only when a later assessment moved the balance the signed prior-year AFS was based on — an objection upheld, or a revised assessment. The set-off above
            keeps running on the assessed balance; opening deferred tax stays measured on the balance the signed statements carried, and Ledvik raises the difference as a
            reconciling item this year. Leave blank in the ordinary case.
          </p>
          <AmountField
            label="Assessed loss b/f per the signed prior-year AFS (R)"
            blankForZero
            placeholder="Leave blank unless it changed"
            value={readAmount(inputs.openingAssessedLossPerPriorYearAfs)}
            onCommit={(value) => setInputs({ openingAssessedLossPerPriorYearAfs: advancedFigure(value, true) })}
          />
        </details>
        <details>
          <summary>Prior-year tax rate (advanced)</summary>
          <AmountField
            label="Opening tax rate (%)"
            kind="plain"
            blankForZero
            placeholder={`Defaults to ${String(document.taxRate)}%`}
            value={readAmount(inputs.openingTaxRate)}
            onCommit={(value) => setInputs({ openingTaxRate: advancedFigure(value, false) })}
          />
        </details>
      </section>
      <section className="tax-panel" aria-label="2 · This year" data-guide-target="tax-assessed-loss-recognition">
        <h3>2 · This year</h3>
        <h4>Assessed loss deferred tax recognition</h4>
        <button type="button" onClick={() => compileWorkbook()}>
          Recompile
        </button>
        <div className="tax-line">
          <span>
            Set off against taxable income{' '}
            <small>
              — {limitBasis(base)} {wholeRand(compiled.assessedLossLimit)}
            </small>
          </span>
          <span className="tax-amount">{wholeRand(compiled.assessedLossUtilised)}</span>
        </div>
        <div className="tax-line">
          <span>Taxable income after assessed loss</span>
          <span className="tax-amount">{wholeRand(compiled.taxableIncomeAfterLoss)}</span>
        </div>
        <div className="tax-line">
          <span>Assessed loss carried forward</span>
          <span className="tax-amount">{wholeRand(carried)}</span>
        </div>
        {showsLimitBase(document, compiled) && (
          <fieldset data-guide-target="tax-s20-limit-wizard">
            <legend>What does the section 20 80% run on?</legend>
            <label>
              <input type="radio" name="s20-base" checked={recorded === 'post_donation'} onChange={() => chooseBase('post_donation')} /> After the donation — Ledvik&apos;s reading (
              {wholeRand(compiled.assessedLossLimitPostDonation)})
            </label>
            <label>
              <input type="radio" name="s20-base" checked={recorded === 'pre_donation'} onChange={() => chooseBase('pre_donation')} /> Before the donation (
              {wholeRand(compiled.assessedLossLimitPreDonation)})
            </label>
            <p className="tax-meta">
              {recorded !== undefined
                ? "Binding General Ruling 73 does not mention donations. Treasury's 2025 material said the assessed-loss limitation applies last. The computation follows the choice above."
                : 'Ledvik is computing after the donation until you choose. Both figures are valid.'}
            </p>
          </fieldset>
        )}
        <p className="tax-notice">
          Non-recognition of an assessed-loss DTA does not remove the assessed loss from the current tax calculation. It affects deferred tax recognition and the tax
          reconciliation/disclosure presentation.
        </p>
        <label className="tax-field">
          Recognise a deferred tax asset on the {wholeRand(carried)} carried forward?
          <select value={option} disabled={carried <= 0.005} onChange={(event) => setInputs(recognitionChoice(inputs, event.target.value, carried))}>
            {recognitionChoices.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="tax-field">
          Recognised assessed loss amount
          <AmountField
            label="Recognised assessed loss amount"
            disabled={option !== 'partial'}
            hint={option === 'partial' ? amountHints.positive : undefined}
            value={option === 'full' ? loss.recognisedAssessedLossAmount : readAmount(inputs.recognisedAssessedLossAmount)}
            onCommit={(value) => setInputs({ recognisedAssessedLossAmount: value })}
          />
        </label>
        <label className="tax-field">
          Reason/comment for non-recognition or partial recognition
          <textarea
            placeholder="Document the preparer's conclusion on probable future taxable profits."
            value={typeof inputs.preparerNote === 'string' ? inputs.preparerNote : ''}
            onChange={(event) => setInputs({ preparerNote: event.target.value })}
          />
        </label>
      </section>
      <section className="tax-panel" aria-label="3 · What this does to the accounts" data-guide-target="tax-assessed-loss-results">
        <h3>3 · What this does to the accounts</h3>
        {loss.undetermined ? (
          <p>Answer both recognition questions above to see the deferred tax effect. Nothing is assumed on your behalf.</p>
        ) : (
          <>
            <div className="tax-line">
              <span>Deferred tax asset — opening</span>
              <span className="tax-amount">{wholeRand(loss.openingRecognisedDta)}</span>
            </div>
            <div className="tax-line">
              <span>Deferred tax asset — closing</span>
              <span className="tax-amount">{wholeRand(loss.recognisedDta)}</span>
            </div>
            {Math.abs(loss.utilisationEffect) > 0.01 && (
              <div className="tax-line">
                <span>Assessed loss utilised — no deferred tax asset previously recognised</span>
                <span className="tax-amount">{wholeRand(loss.utilisationEffect)}</span>
              </div>
            )}
            {Math.abs(loss.statusChangeEffect) > 0.01 && (
              <div className="tax-line">
                <span>{loss.statusChangeLabel}</span>
                <span className="tax-amount">{wholeRand(loss.statusChangeEffect)}</span>
              </div>
            )}
            <div className="tax-line">
              <span>Total tax expense</span>
              <span className="tax-amount">{wholeRand(compiledOutput.reconciliation.actualTaxExpense)}</span>
            </div>
          </>
        )}
      </section>
      {needsRecompile && <p className="tax-alert">{changesWaiting}</p>}
      <ReviewWarningsPanel source="assessed-loss" />
      {electionDue(compiled, electionSettled) && (
        <ControlDialog
          caption="Section 20"
          title="How the 80% limit is read"
          target="tax-s20-election"
          cancelLabel="I'll choose on this page"
          confirmLabel="After the donation — Ledvik's reading"
          actions={
            <button type="button" onClick={() => chooseBase('pre_donation')}>
              Before the donation
            </button>
          }
          onCancel={() => setElectionSettled(true)}
          onConfirm={() => chooseBase('post_donation')}
        >
          <p>Section 20 limits the assessed-loss set-off to the greater of R1 million and 80% of taxable income before applying section 20.</p>
          <p>SARS Binding General Ruling 73 (30 July 2024) says that taxable income includes the taxable capital gain. It does not mention donations.</p>
          <p>
            Ledvik&apos;s reading: the 80% runs on taxable income after the section 18A donation. National Treasury&apos;s 2025 Taxation Laws Amendment Bill material said the
            assessed-loss limitation rules apply last, after all deductions. TLAA 5 of 2026 then put the company 10% donation limit on taxable income before the section 20
            set-off — the same order: donation first, then the 80% cap.
          </p>
          <p>That is an interpretation, not a forced default. You can use either base.</p>
          <p>
            After the donation (Ledvik): <strong>{wholeRand(compiled.assessedLossLimitPostDonation)}</strong>. Before the donation:{' '}
            <strong>{wholeRand(compiled.assessedLossLimitPreDonation)}</strong>.
          </p>
        </ControlDialog>
      )}
    </div>
  );
}
