// The Current Tax tab: the accounting profit, the tax attributes, the tax
// rules, the permanent and temporary differences, taxable income, the
// current tax presentation and the totals bar. It reads the document and
// its compiled figures from the store and changes the document only
// through the store; every change of a computation input recompiles.

import { useEffect, useState } from 'react';
import { catalogueItemsOf, pickCatalogueItem, pickerOptions, type DifferenceTable } from '../computation/catalogue';
import { manualChoice } from '../computation/catalogueItems';
import { AmountField, amountHints } from '../controls/AmountField';
import { ControlDialog } from '../controls/ControlDialog';
import { ReviewWarningsPanel } from '../controls/ReviewWarningsPanel';
import { refuseNegativePayment, wholeRand, wholeRandBracketed, wholeRandDeducted } from '../controls/amountRules';
import { readAmount } from '../document/amounts';
import type { AdjustmentLine, TaxWorkbookDocument } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { useAutoCompile } from './autoCompile';
import { currentTaxFigures, finalTaxableIncome, totalCurrentTaxExpense } from './currentTax';
import { DifferencesTable } from './DifferencesTable';
import { disposalItemLabel, isDisposalRow, linkClaims, newDifferenceRow, withTableRows } from './differences';
import { TaxRulesPanel } from './TaxRulesPanel';
import { AssessedLossWorksheet } from './AssessedLossWorksheet';
import { CapitalGainsWorksheet } from './CapitalGainsWorksheet';
import { FarmingWorksheet } from './FarmingWorksheet';
import { DoubtfulDebtsWorksheet } from './DoubtfulDebtsWorksheet';
import { S6quatWorksheet } from './S6quatWorksheet';
import { DonationsWorksheet } from './DonationsWorksheet';
import { deductionSwitch } from './farming';
import { closedWorksheet, openedWorksheet, worksheetTitles, type WorksheetName } from './worksheets';
import { WorksheetFrame } from '../controls/WorksheetFrame';
import { lossReversal, profitReversal } from '../computation/worksheets/capitalGains';
import type { OwnedLine } from './DifferencesTable';
import './pages.css';

const tables = {
  permanent: { items: catalogueItemsOf('permanent'), options: pickerOptions('permanent') },
  temporary: { items: catalogueItemsOf('temporary'), options: pickerOptions('temporary') },
} as const;

const rowsOf = (document: TaxWorkbookDocument, table: DifferenceTable) =>
  table === 'permanent' ? document.currentTax.permanentDifferences : document.currentTax.temporaryDifferences;

export const disposalExplainer =
  'Enter the accounting profit or loss here, or on the capital gains worksheet — the same figure appears in both places and is only applied once. Recoupment and the taxable capital gain are worked out on the worksheet.';

function Line({ label, value, strong, rule }: { label: string; value: string; strong?: boolean; rule?: boolean }) {
  return (
    <div className={rule ? 'tax-line tax-line--rule' : 'tax-line'}>
      <span>{label}</span>
      {strong ? <strong className="tax-amount">{value}</strong> : <span className="tax-amount">{value}</span>}
    </div>
  );
}

export interface CurrentTaxPageProps {
  /** A worksheet to open at once. */
  initialWorksheet?: WorksheetName;
  suppressFirstCompile?: boolean;
  /** Opens the guide at a worksheet's topic, given the button that asked. */
  onGuide?: (opener: HTMLElement, topic: GuideTopic) => void;
  /** Told the worksheets open after each change. */
  onWorksheetsChange?: (open: ReadonlySet<WorksheetName>) => void;
}

/** The worksheets the guide has a topic for. */
export type GuideTopic = 'assessed-loss' | 'cgt' | 'farming';

export function CurrentTaxPage({ initialWorksheet, suppressFirstCompile = false, onGuide, onWorksheetsChange }: CurrentTaxPageProps) {
  const { currentWorkbook: document, compiledOutput, updateWorkbook, compileWorkbook } = useTaxWorkbook();
  const compiled = compiledOutput.currentTax;
  const ct = document.currentTax;
  const [summaryHidden, setSummaryHidden] = useState(false);
  const [explainerShowing, setExplainerShowing] = useState(false);
  const [worksheets, setWorksheets] = useState<ReadonlySet<WorksheetName>>(() => new Set(initialWorksheet ? [initialWorksheet] : []));
  const openWorksheet = (name: WorksheetName) => setWorksheets((open) => openedWorksheet(open, name));
  const closeWorksheet = (name: WorksheetName) => setWorksheets((open) => closedWorksheet(open, name));
  useEffect(() => {
    onWorksheetsChange?.(worksheets);
    // told of the worksheets only, not of a new callback
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [worksheets]);
  const guideAt = (topic: GuideTopic) => (onGuide ? { onGuide: (opener: HTMLElement) => onGuide(opener, topic), guideEntry: `tax-guide-entry-${topic}` } : {});
  const cgtOpener = { label: 'Open CGT worksheet', open: () => openWorksheet('cgt') };
  const farmingOpener = { label: 'Open farming worksheet', open: () => openWorksheet('farming') };
  const donationsOpener = { label: 'Open donations worksheet', open: () => openWorksheet('donations') };
  // The preparer's switching off of the paragraph 12 deduction, for this visit of the page.
  const [farmingOptedOut, setFarmingOptedOut] = useState(false);
  const allowedDeduction = compiledOutput.currentTax.capitalDevelopment.farmingLimit.allowedLimitedCapitalDevelopmentDeduction;
  const useAllowed = ct.capitalDevelopment.farmingLimit?.useAllowedDeduction === true;
  useEffect(() => {
    const step = deductionSwitch(allowedDeduction, useAllowed, farmingOptedOut);
    if (step.clearOptOut && farmingOptedOut) setFarmingOptedOut(false);
    if (step.turnOn) updateWorkbook({ currentTax: { capitalDevelopment: { farmingLimit: { useAllowedDeduction: true } } } });
  }, [allowedDeduction, useAllowed, farmingOptedOut, updateWorkbook]);

  useAutoCompile(
    [
      ct.accountingProfit,
      ct.permanentDifferences,
      ct.temporaryDifferences,
      ct.assessedLossBroughtForward,
      ct.assessedLossLimitBase,
      ct.assessedLossDeferredTax,
      ct.capitalDevelopment,
      ct.cgt,
      ct.donations,
      ct.doubtfulDebts,
      ct.s6quat,
      ct.taxBalance,
      document.taxRate,
      document.priorYearTaxRate,
      document.taxRules,
    ],
    compileWorkbook,
    suppressFirstCompile,
  );

  const figures = currentTaxFigures(document, compiled);
  const rateText = `${String(document.taxRate)}%`;

  const setRows = (table: DifferenceTable, change: (rows: AdjustmentLine[]) => AdjustmentLine[]) =>
    updateWorkbook((current) => withTableRows(current, table, change([...rowsOf(current, table)])));

  const handlers = (table: DifferenceTable) => ({
    onAdd: () => setRows(table, (rows) => [...rows, newDifferenceRow(table)]),
    onDelete: (id: string) => setRows(table, (rows) => rows.filter((row) => row.id !== id)),
    onUpdate: (id: string, fields: Partial<AdjustmentLine>) => setRows(table, (rows) => rows.map((row) => (row.id === id ? { ...row, ...fields } : row))),
    onPick: (id: string, choice: string) => {
      const item = tables[table].items.find((i) => i.label === choice);
      if (!item && choice !== manualChoice.value) return;
      setRows(table, (rows) => {
        const picked = pickCatalogueItem(rows, id, item ?? manualChoice.value, table);
        return picked.kind === 'rows' ? picked.rows : rows.map((row) => (row.id === id ? { ...row, ...picked.fields } : row));
      });
      if (table === 'temporary' && choice === disposalItemLabel && document.currentTax.disposalCgtExplainerSeen !== true) setExplainerShowing(true);
    },
  });

  const temporaryWarnings = new Map(compiled.temporaryDifferences.filter((row) => row.warning).map((row) => [String(row.id), row.warning] as const));
  const cg = compiled.cgt;
  const farming = compiled.capitalDevelopment.farmingLimit;
  const dd = compiled.doubtfulDebts;
  const donations = compiled.donations;
  const s6 = compiled.s6quat;
  const loss = compiled.assessedLossDeferredTax;
  const explainerSeen = (openWizard: boolean) => {
    setExplainerShowing(false);
    updateWorkbook({ currentTax: { disposalCgtExplainerSeen: true } });
    if (openWizard) openWorksheet('cgt');
  };
  const disposalCarried = ct.temporaryDifferences.some((row) => isDisposalRow(row) && Math.abs(readAmount(row.amount)) > 0.01);
  const cgtOwned: OwnedLine[] = disposalCarried
    ? []
    : cg.generatedLines
        .filter((l) => l.description === profitReversal || l.description === lossReversal)
        .map((l) => ({
          description: l.description,
          actReference: 'Income Tax Act, Eighth Schedule',
          direction: l.direction,
          amount: l.amount,
          note: 'From the capital gains worksheet. Not edited here.',
          opener: cgtOpener,
        }));
  const farmingOwned: OwnedLine[] = farming.generatedLines.map((l) => ({
    description: l.description,
    actReference: 'First Schedule paragraph 12',
    direction: l.direction,
    amount: l.amount,
    note: 'From the paragraph 12 worksheet. Not edited here.',
    opener: farmingOpener,
  }));
  const donationsOwned: OwnedLine[] = donations.generatedLines.map((l) => ({
    description: l.description,
    actReference: 'Income Tax Act, section 18A',
    direction: l.direction,
    amount: l.amount,
    note: 'From the donations worksheet. Not edited here.',
    opener: donationsOpener,
  }));
  const ownedLines = [...cgtOwned, ...donationsOwned, ...farmingOwned];
  const donationsAdded = donations.generatedLines.filter((l) => l.amount > 0);
  // A payment the computation deducts is entered as its size: a negative one is refused at the field.
  const taxBalanceField = (key: string, label: string, hint?: string) => (
    <AmountField
      label={label}
      value={readAmount(ct.taxBalance[key])}
      hint={hint}
      validate={hint === amountHints.deducted ? refuseNegativePayment : undefined}
      onCommit={(value) => updateWorkbook({ currentTax: { taxBalance: { [key]: value } } })}
    />
  );

  return (
    <div className="tax-current">
      <section className="tax-panel tax-current__summary" data-guide-target="tax-current-summary" aria-label="Summary">
        <button type="button" onClick={() => setSummaryHidden((h) => !h)}>
          {summaryHidden ? 'Show summary' : 'Hide summary'}
        </button>
        {!summaryHidden && (
          <dl className="tax-figures">
            <div>
              <dt>Accounting profit</dt>
              <dd>{wholeRandBracketed(figures.accountingProfit)}</dd>
            </div>
            <div>
              <dt>Permanent differences</dt>
              <dd>{wholeRandBracketed(figures.permanentTotal)}</dd>
            </div>
            <div>
              <dt>Temporary differences</dt>
              <dd>{wholeRandBracketed(figures.temporaryTotal)}</dd>
            </div>
            <div>
              <dt>Taxable income before assessed loss</dt>
              <dd>{wholeRandBracketed(figures.taxableIncomeBeforeLoss)}</dd>
            </div>
            <div>
              <dt>Tax rate</dt>
              <dd>{rateText}</dd>
            </div>
            <div>
              <dt>Current tax</dt>
              <dd data-testid="summary-current-tax">{wholeRandBracketed(compiled.currentTax)}</dd>
            </div>
          </dl>
        )}
      </section>
      {!compiled.taxRateValidation.valid && (
        <p className="tax-alert" role="alert">
          {compiled.taxRateValidation.message}
        </p>
      )}
      <section className="tax-panel" data-guide-target="tax-accounting-profit">
        <h3>Net profit before tax (per income statement)</h3>
        <div data-guide-target="tax-current-profit">
          <AmountField
            label="Net profit before tax"
            value={readAmount(ct.accountingProfit)}
            hint="Enter the accounting profit or loss before income tax."
            onCommit={(value) => updateWorkbook({ currentTax: { accountingProfit: value } })}
          />
        </div>
        {figures.accountingProfit < 0 && <p className="tax-meta">Negative value — loss-making entity.</p>}
      </section>
      <section className="tax-panel" aria-label="Tax attributes">
        <h3>Tax attributes</h3>
        <label className="tax-field">
          Opening assessed loss (prior year closing)
          <AmountField
            label="Opening assessed loss (prior year closing)"
            value={readAmount(ct.assessedLossBroughtForward)}
            hint={amountHints.positive}
            usedWhenNegative={() => 0}
            onCommit={(value) => updateWorkbook({ currentTax: { assessedLossBroughtForward: value } })}
          />
        </label>
        <details data-guide-target="tax-capital-development-disclosure">
          <summary>First Schedule paragraph 12 — closing {wholeRand(compiled.capitalDevelopment.closingBalance)}.</summary>
          <p>
            Allowed deduction: {wholeRand(farming.allowedLimitedCapitalDevelopmentDeduction)} Qualifying balance carried forward:{' '}
            {wholeRand(farming.capitalDevelopmentQualifyingBalanceCarriedForward)}
          </p>
          <p className="tax-meta">
            Opening, additions and the paragraph 12(3) farming-income limit are entered on the worksheet. Utilised and closing are derived there.
          </p>
          <button type="button" data-guide-target="tax-farming-open" onClick={farmingOpener.open}>
            Work out paragraph 12 capital development
          </button>
        </details>
        {farming.useAllowedDeduction && Math.abs(farming.adjustmentTotal) > 0.5 && (
          <div className="tax-notice" data-guide-target="tax-farming-disclosure">
            <strong>Farming worksheet is driving the capital development deduction.</strong>
            <p>
              Limited capital development (First Schedule paragraph 12) of {wholeRand(farming.allowedLimitedCapitalDevelopmentDeduction)} is deducted in the taxable
              income computation below. Qualifying balance carried forward: {wholeRand(farming.capitalDevelopmentQualifyingBalanceCarriedForward)}.
            </p>
          </div>
        )}
      </section>
      <TaxRulesPanel />
      <DifferencesTable
        guideAnchor="tax-permanent-differences"
        title="Permanent differences"
        subtext="Items that are never deductible or taxable — they do not reverse."
        rows={ct.permanentDifferences}
        items={tables.permanent.items}
        options={tables.permanent.options}
        total={figures.permanentTotal}
        totalLabel="Total permanent differences"
        addLabel="+ Add permanent difference"
        {...handlers('permanent')}
      />
      <DifferencesTable
        guideAnchor="tax-temporary-differences"
        title="Temporary differences"
        subtext="Items that reverse in a future period — give rise to deferred tax."
        rows={ct.temporaryDifferences}
        items={tables.temporary.items}
        options={tables.temporary.options}
        total={figures.temporaryTableTotal}
        totalLabel="Total temporary differences"
        addLabel="+ Add temporary difference"
        warnings={temporaryWarnings}
        ownedLines={ownedLines}
        links={linkClaims(document)}
        {...handlers('temporary')}
      />
      <details className="tax-panel" data-guide-target="tax-cgt-disclosure">
        <summary>Capital gains tax</summary>
        <p className="tax-meta">Worksheet-owned adjustments to taxable income.</p>
        <button type="button" data-guide-target="tax-cgt-open" onClick={() => openWorksheet('cgt')}>
          Work out capital gains tax
        </button>
      </details>
      <details className="tax-panel" data-guide-target="tax-donations-disclosure">
        <summary>Section 18A donations</summary>
        <p className="tax-meta">Worksheet-owned: the 10% limit and the excess carried forward.</p>
        <button type="button" data-guide-target="tax-donations-open" onClick={() => openWorksheet('donations')}>
          Work out the section 18A limit
        </button>
      </details>
      <details className="tax-panel" data-guide-target="tax-doubtful-debts-disclosure">
        <summary>Section 11(j) doubtful debts</summary>
        <p className="tax-meta">Worksheet-owned previous/current year allowance.</p>
        <button type="button" data-guide-target="tax-doubtful-debts-open" onClick={() => openWorksheet('doubtful-debts')}>
          Work out the doubtful debts allowance
        </button>
      </details>
      <section className="tax-panel tax-taxable" aria-label="Taxable income" data-guide-target="tax-current-balance">
        <h3>Taxable income</h3>
        <Line label="Accounting profit" value={wholeRandBracketed(figures.accountingProfit)} />
        <Line label="Add: permanent differences" value={wholeRandBracketed(figures.permanentTotal)} />
        <Line label="Add: temporary differences" value={wholeRandBracketed(figures.temporaryTotal)} />
        <div data-guide-target="tax-cgt-generated-lines">
          {cg.generatedLines.length > 0
            ? cg.generatedLines.map((l) => <Line key={l.description} label={l.description} value={wholeRandBracketed(l.amount)} />)
            : Math.abs(cg.adjustmentTotal) > 0.5 && <Line label="Capital gains tax adjustments" value={wholeRandBracketed(cg.adjustmentTotal)} />}
          {cg.generatedLines.length > 0 && (
            <button type="button" className="tax-link" onClick={cgtOpener.open}>
              {cgtOpener.label}
            </button>
          )}
        </div>
        <div data-guide-target="tax-farming-generated-lines">
          {farming.generatedLines.length > 0
            ? farming.generatedLines.map((l) => <Line key={l.description} label={l.description} value={wholeRandBracketed(l.amount)} />)
            : Math.abs(farming.adjustmentTotal) > 0.5 && <Line label="Less: limited capital development (para 12)" value={wholeRandBracketed(farming.adjustmentTotal)} />}
          {farming.generatedLines.length > 0 && (
            <button type="button" className="tax-link" onClick={farmingOpener.open}>
              {farmingOpener.label}
            </button>
          )}
        </div>
        <div data-guide-target="tax-doubtful-debts-generated-lines">
          {dd.generatedLines.length > 0
            ? dd.generatedLines.map((l) => <Line key={l.description} label={l.description} value={wholeRandBracketed(l.amount)} />)
            : Math.abs(dd.adjustmentTotal) > 0.5 && <Line label="Section 11(j) doubtful debts allowance" value={wholeRandBracketed(dd.adjustmentTotal)} />}
          {dd.generatedLines.length > 0 && (
            <button type="button" className="tax-link" onClick={() => openWorksheet('doubtful-debts')}>
              Open the 11(j) worksheet
            </button>
          )}
        </div>
        <div data-guide-target="tax-donations-generated-lines">
          {donationsAdded.map((l) => (
            <Line key={l.description} label={l.description} value={wholeRandBracketed(l.amount)} />
          ))}
          {donationsAdded.length > 0 && (
            <button type="button" className="tax-link" onClick={donationsOpener.open}>
              {donationsOpener.label}
            </button>
          )}
        </div>
        <Line label="Taxable income before loss" value={wholeRandBracketed(figures.taxableIncomeBeforeLoss)} strong rule />
        <Line label="Less: assessed loss utilised" value={wholeRandDeducted(compiled.assessedLossUtilised)} />
        {donations.generatedLines
          .filter((l) => l.amount < 0)
          .map((l) => (
            <Line key={l.description} label={l.description} value={wholeRandBracketed(l.amount)} />
          ))}
        <Line label="Taxable income / (assessed loss)" value={wholeRandBracketed(finalTaxableIncome(compiled))} strong rule />
      </section>
      <details className="tax-panel" data-guide-target="tax-s6quat-disclosure">
        <summary>Section 6quat rebate</summary>
        <p className="tax-meta">Rebate against South African normal tax.</p>
        <button type="button" data-guide-target="tax-s6quat-open" onClick={() => openWorksheet('s6quat')}>
          Work out section 6quat rebate
        </button>
        {(s6.rebateUsed > 0.005 || s6.limitation > 0.005 || s6.unusedRebateCarriedForward > 0.005) && (
          <p>
            Rebate used {wholeRand(s6.rebateUsed)} · limitation {wholeRand(s6.limitation)} · unused carried forward {wholeRand(s6.unusedRebateCarriedForward)}
          </p>
        )}
      </details>
      <section className="tax-panel tax-presentation" aria-label="Current tax presentation" data-guide-target="tax-current-presentation">
        <h3>Current tax presentation</h3>
        <Line label="Opening SARS normal-tax balance" value={wholeRandBracketed(compiled.taxBalance.openingTaxBalance!)} />
        <Line label={`Current tax at ${rateText}`} value={wholeRandBracketed(compiled.normalTaxBeforeRebate)} />
        {s6.rebateUsed > 0.005 && <Line label="Less: section 6quat rebate" value={wholeRandDeducted(s6.rebateUsed)} />}
        <div className="tax-line">
          <span>
            Prior year under/(over) provision <span className="tax-meta">Through tax expense — enter an over-provision as a negative</span>
          </span>
          {taxBalanceField('priorYearUnderProvision', 'Prior year under or over provision')}
        </div>
        <Line label="Total current tax expense" value={wholeRandBracketed(totalCurrentTaxExpense(compiled))} strong rule />
        <div className="tax-line">
          <span>Less: first provisional tax payment</span>
          {taxBalanceField('provisional1', 'Less: first provisional tax payment', amountHints.deducted)}
        </div>
        <div className="tax-line">
          <span>Less: second provisional tax payment</span>
          {taxBalanceField('provisional2', 'Less: second provisional tax payment', amountHints.deducted)}
        </div>
        <div className="tax-line">
          <span>
            Less: withholding / foreign tax paid <span className="tax-meta">On the SARS normal-tax account — not dividends tax, not an expense</span>
          </span>
          {taxBalanceField('withholdingTax', 'Less: withholding / foreign tax paid', amountHints.deducted)}
        </div>
        <Line label="Closing tax payable / (refundable)" value={wholeRandBracketed(compiled.closingTaxBalance)} strong rule />
        <ReviewWarningsPanel source="s6quat" />
      </section>
      <section className="tax-panel" aria-label="Assessed Loss">
        <div className="tax-panel__heading">
          <h3>Assessed Loss</h3>
          {onGuide && (
            <button type="button" data-guide-target="tax-guide-entry-assessed-loss-section" onClick={(event) => onGuide(event.currentTarget, 'assessed-loss')}>
              Guide
            </button>
          )}
        </div>
        <p>
          Assessed loss <strong>{wholeRand(compiled.assessedLossCarriedForward)}</strong> carried forward
          {loss.undetermined ? (
            ' · recognition not yet determined'
          ) : (
            <>
              {' '}
              · deferred tax asset <strong>{wholeRand(loss.recognisedDta)}</strong>
            </>
          )}
        </p>
        <button type="button" data-guide-target="tax-assessed-loss-open" onClick={() => openWorksheet('assessed-loss')}>
          Let&apos;s talk about that assessed loss
        </button>
      </section>
      <div className="tax-totals-bar" role="status" aria-label="Current tax totals" data-guide-target="tax-current-sticky-total">
        <span>Current Tax</span>
        <span>
          Current tax: <strong data-testid="bar-current-tax">{wholeRandBracketed(compiled.currentTax)}</strong>
        </span>
        <span>
          Closing tax payable / (refundable): <strong>{wholeRandBracketed(compiled.closingTaxBalance)}</strong>
        </span>
      </div>
      {worksheets.has('assessed-loss') && (
        <WorksheetFrame title={worksheetTitles['assessed-loss']} guideAnchor="tax-assessed-loss-opening" {...guideAt('assessed-loss')} onClose={() => closeWorksheet('assessed-loss')}>
          <AssessedLossWorksheet />
        </WorksheetFrame>
      )}
      {worksheets.has('farming') && (
        <WorksheetFrame title={worksheetTitles.farming} guideAnchor="tax-farming-workpaper" {...guideAt('farming')} onClose={() => closeWorksheet('farming')}>
          <FarmingWorksheet onOptOut={setFarmingOptedOut} />
        </WorksheetFrame>
      )}
      {worksheets.has('doubtful-debts') && (
        <WorksheetFrame title={worksheetTitles['doubtful-debts']} guideAnchor="tax-doubtful-debts-workpaper" onClose={() => closeWorksheet('doubtful-debts')}>
          <DoubtfulDebtsWorksheet />
        </WorksheetFrame>
      )}
      {worksheets.has('donations') && (
        <WorksheetFrame title={worksheetTitles.donations} guideAnchor="tax-donations-workpaper" onClose={() => closeWorksheet('donations')}>
          <DonationsWorksheet />
        </WorksheetFrame>
      )}
      {worksheets.has('s6quat') && (
        <WorksheetFrame title={worksheetTitles.s6quat} guideAnchor="tax-s6quat-workpaper" onClose={() => closeWorksheet('s6quat')}>
          <S6quatWorksheet />
        </WorksheetFrame>
      )}
      {worksheets.has('cgt') && (
        <WorksheetFrame title={worksheetTitles.cgt} guideAnchor="tax-cgt-workpaper" {...guideAt('cgt')} onClose={() => closeWorksheet('cgt')}>
          <CapitalGainsWorksheet />
        </WorksheetFrame>
      )}
      {explainerShowing && (
        <ControlDialog
          title="Capital gains on this disposal"
          target="tax-disposal-cgt-explainer"
          cancelLabel="Enter it here instead"
          confirmLabel="Open the capital gains wizard"
          onCancel={() => explainerSeen(false)}
          onConfirm={() => explainerSeen(true)}
        >
          <p>{disposalExplainer}</p>
        </ControlDialog>
      )}
    </div>
  );
}
