// The farming worksheet's rules: the paragraph 12 deduction switched on by
// an allowed deduction unless the preparer switched it off this visit, the
// fields written into the worksheet record, and the capital-development
// row it can add to the deferred tax schedule.

import { classifyLinkKey } from '../computation/catalogue';
import type { CompiledFarmingLimit } from '../computation/worksheets/farming';
import { newId } from '../document/amounts';
import type { ScheduleRow, TaxWorkbookDocument, WorksheetInputs } from '../document/document';

export interface SwitchStep {
  clearOptOut: boolean;
  turnOn: boolean;
}

/** What the page does when the allowed deduction or the stored switch changes. */
export function deductionSwitch(allowed: number, useAllowedDeduction: boolean, optedOut: boolean): SwitchStep {
  if (allowed <= 0.01) return { clearOptOut: true, turnOn: false };
  return { clearOptOut: false, turnOn: !optedOut && !useAllowedDeduction };
}

/** The document with farming fields merged into the worksheet record; the opening and additions also written to the capital development record. */
export function withFarmingFields(document: TaxWorkbookDocument, fields: WorksheetInputs): TaxWorkbookDocument {
  const cd = document.currentTax.capitalDevelopment;
  const mirrored: WorksheetInputs = {};
  if ('broughtForwardQualifyingBalance' in fields) mirrored.openingBalance = fields.broughtForwardQualifyingBalance;
  if ('currentYearLimitedCapitalDevelopmentIncurred' in fields) mirrored.currentYearAdditions = fields.currentYearLimitedCapitalDevelopmentIncurred;
  return {
    ...document,
    currentTax: { ...document.currentTax, capitalDevelopment: { ...cd, ...mirrored, farmingLimit: { ...(cd.farmingLimit ?? {}), ...fields } } },
  };
}

export const rowAlreadyThere = 'A capital-development deferred tax row is already on the schedule.';
export const treatmentUnanswered = 'Unavailable until you answer how the accounts treated this expenditure — the answer decides the carrying amount.';
export const nothingCarried = 'Unavailable because there is no qualifying balance carried forward to carry into deferred tax.';

const isCapitalDevelopmentRow = (row: ScheduleRow) =>
  row.deferredLinkKey === 'capital_development' || classifyLinkKey({ description: row.description ?? '' }) === 'capital_development';

const treatmentOf = (compiled: CompiledFarmingLimit) =>
  compiled.capitalDevelopmentAccountingTreatment === 'capitalised' || compiled.capitalDevelopmentAccountingTreatment === 'expensed'
    ? compiled.capitalDevelopmentAccountingTreatment
    : null;

/** Why "Add to deferred tax schedule" is disabled, in order, or null when it is not. */
export function deferredRowBlock(document: TaxWorkbookDocument, compiled: CompiledFarmingLimit): string | null {
  if (document.deferredTax.schedule.some(isCapitalDevelopmentRow)) return rowAlreadyThere;
  if (treatmentOf(compiled) === null) return treatmentUnanswered;
  if (compiled.capitalDevelopmentQualifyingBalanceCarriedForward <= 0) return nothingCarried;
  return null;
}

/** The document with the capital-development row appended, unless such a row has appeared meanwhile. */
export function withCapitalDevelopmentRow(document: TaxWorkbookDocument, compiled: CompiledFarmingLimit): TaxWorkbookDocument {
  if (document.deferredTax.schedule.some(isCapitalDevelopmentRow)) return document;
  const row: ScheduleRow = {
    id: newId(),
    description: 'Capital development',
    deferredLinkKey: 'capital_development',
    inputMode: 'measured',
    itemKind: 'asset',
    openingBalance: 0,
    closingTaxBase: compiled.capitalDevelopmentQualifyingBalanceCarriedForward,
    ...(treatmentOf(compiled) === 'expensed' ? { closingCarryingAmount: 0 } : {}),
  };
  return { ...document, deferredTax: { ...document.deferredTax, schedule: [...document.deferredTax.schedule, row] } };
}

export function deferredPanelText(compiled: CompiledFarmingLimit): string {
  const treatment = treatmentOf(compiled);
  const middle =
    treatment === 'expensed'
      ? ' The accounts expensed this spend, so the carrying amount is nil and the row is a deferred tax asset.'
      : treatment === 'capitalised'
        ? ' The accounts capitalised this spend, so the row asks you for the book carrying amount.'
        : ' Answer how the accounts treated the expenditure first — the answer decides the carrying amount.';
  return `Adds a measured capital-development row with the qualifying balance carried forward as its tax value.${middle} The row is not created automatically.`;
}

export const looksAfterDeduction =
  'This looks like taxable income after the capital development deduction. Enter the figure before this deduction, or use the compiled figure above.';
export const limitNilAsNonFarming =
  'Taxable income before this deduction equals non-farming taxable income, so the paragraph 12(3) limit is nil. If farming made a profit, enter taxable income before this deduction — not the taxable income after it.';

/**
 * The top-down path's warnings about the figure typed as taxable income
 * before this deduction: one that matches taxable income after it, and one
 * that leaves farming nothing because it equals non-farming taxable income.
 */
export function topDownStatusLines(compiled: CompiledFarmingLimit, taxableIncomeBeforeLoss: number): string[] {
  const lines: string[] = [];
  const before = compiled.taxableIncomeBeforeLimitedCapitalDevelopment;
  if (
    compiled.usedEnteredTaxableIncomeBeforeLimitedCapitalDevelopment &&
    Math.abs(before - taxableIncomeBeforeLoss) <= 1 &&
    Math.abs(compiled.derivedTaxableIncomeBeforeFarmingAdjustment - taxableIncomeBeforeLoss) > 1
  ) {
    lines.push(looksAfterDeduction);
  }
  if (
    Math.abs(before - compiled.nonFarmingTaxableIncome) <= 1 &&
    Math.abs(compiled.nonFarmingTaxableIncome) > 0.5 &&
    Math.abs(compiled.availableLimitedCapitalDevelopment) > 0.5
  ) {
    lines.push(limitNilAsNonFarming);
  }
  return lines;
}
