// The farming worksheet: limits the deduction of limited capital
// development to taxable income from farming, carries the rest forward as
// the qualifying balance and adds back expenditure the accounts expensed.

import { isPresent, readAmount } from '../../document/amounts';
import type { WorksheetInputs } from '../../document/document';
import { nil } from '../catalogue';
import { sumOf, worksheetLine, type WorksheetLine } from './lines';

export type FarmingPath = 'top_down' | 'bottom_up';

export interface CompiledFarmingLimit {
  path: FarmingPath;
  farmingIncome: number;
  farmingOperatingExpenses: number;
  otherFarmingDeductionsBeforeLimitedCapitalDevelopment: number;
  unlimitedCapitalDevelopmentDeductions: number;
  nonFarmingTaxableIncome: number;
  currentYearLimitedCapitalDevelopmentIncurred: number;
  broughtForwardQualifyingBalance: number;
  derivedTaxableIncomeBeforeFarmingAdjustment: number;
  usedEnteredTaxableIncomeBeforeLimitedCapitalDevelopment: boolean;
  taxableIncomeBeforeLimitedCapitalDevelopment: number;
  farmingTaxableIncomeBeforeLimitedCapitalDevelopment: number;
  availableLimitedCapitalDevelopment: number;
  allowedLimitedCapitalDevelopmentDeduction: number;
  capitalDevelopmentQualifyingBalanceCarriedForward: number;
  capitalDevelopmentAddBack: number;
  capitalDevelopmentAccountingTreatment: unknown;
  useAllowedDeduction: boolean;
  generatedLines: WorksheetLine[];
  adjustmentTotal: number;
  warnings: string[];
}

const place = { group: 'Temporary differences', subcategory: 'Capital development', checkAll: false };

export const legacyParagraph12Row = 'Capital development utilised - First Schedule paragraph 12';
export const legacyParagraph12Warning =
  'Ignored while the Farming worksheet applies the First Schedule paragraph 12 deduction. Remove this legacy manual row to avoid a duplicate entry.';

/** Whether a row is the older manual paragraph 12 deduction row. */
export function isLegacyParagraph12Row(row: { description?: unknown; optionLabel?: unknown }): boolean {
  return row.description === legacyParagraph12Row || row.optionLabel === legacyParagraph12Row;
}

/** The farming limit, given the compiled taxable income before the farming adjustment. */
export function computeFarmingLimit(inputs: WorksheetInputs, taxableIncomeBeforeFarmingAdjustment: number): CompiledFarmingLimit {
  const income = readAmount(inputs.farmingIncome);
  const expenses = readAmount(inputs.farmingOperatingExpenses);
  const other = readAmount(inputs.otherFarmingDeductionsBeforeLimitedCapitalDevelopment);
  const unlimited = readAmount(inputs.unlimitedCapitalDevelopmentDeductions);
  const nonFarming = readAmount(inputs.nonFarmingTaxableIncome);
  const additions = readAmount(inputs.currentYearLimitedCapitalDevelopmentIncurred);
  const opening = readAmount(inputs.broughtForwardQualifyingBalance);
  const use = inputs.useAllowedDeduction === true;
  const treatment = inputs.capitalDevelopmentAccountingTreatment;
  const path: FarmingPath =
    inputs.path === 'top_down' || inputs.path === 'bottom_up'
      ? inputs.path
      : [income, expenses, other, unlimited].some((v) => Math.abs(v) > nil)
        ? 'bottom_up'
        : 'top_down';

  const addBack = use && treatment === 'expensed' && additions > nil ? additions : 0;
  const typed = isPresent(inputs.taxableIncomeBeforeLimitedCapitalDevelopment);
  const before = typed ? readAmount(inputs.taxableIncomeBeforeLimitedCapitalDevelopment) : taxableIncomeBeforeFarmingAdjustment + addBack;
  const farmingTaxable = path === 'top_down' ? before - nonFarming : income - expenses - other - unlimited;
  const available = additions + opening;
  const allowed = Math.min(available, Math.max(0, farmingTaxable));
  const carried = available - allowed;

  const lines: WorksheetLine[] = [];
  if (addBack > nil) lines.push(worksheetLine(place, 'Capital development expensed in the accounts - added back', addBack, 'Add-back'));
  if (use && allowed > nil) lines.push(worksheetLine(place, 'Capital development - limited (First Schedule paragraph 12)', -allowed, 'Deduction'));

  const warnings: string[] = [];
  if (use && treatment !== 'capitalised' && treatment !== 'expensed' && (additions > nil || allowed > nil)) {
    warnings.push(
      'Capital development: say whether the accounts capitalised this expenditure or expensed it. Expensed means it sits in accounting profit and must be added back before the paragraph 12 deduction; capitalised means the deduction stands alone. The answer also decides the carrying amount on the deferred tax row — until it is given the worksheet deducts only, as it always has.',
    );
  }

  return {
    path,
    farmingIncome: income,
    farmingOperatingExpenses: expenses,
    otherFarmingDeductionsBeforeLimitedCapitalDevelopment: other,
    unlimitedCapitalDevelopmentDeductions: unlimited,
    nonFarmingTaxableIncome: nonFarming,
    currentYearLimitedCapitalDevelopmentIncurred: additions,
    broughtForwardQualifyingBalance: opening,
    derivedTaxableIncomeBeforeFarmingAdjustment: taxableIncomeBeforeFarmingAdjustment,
    usedEnteredTaxableIncomeBeforeLimitedCapitalDevelopment: typed,
    taxableIncomeBeforeLimitedCapitalDevelopment: before,
    farmingTaxableIncomeBeforeLimitedCapitalDevelopment: farmingTaxable,
    availableLimitedCapitalDevelopment: available,
    allowedLimitedCapitalDevelopmentDeduction: allowed,
    capitalDevelopmentQualifyingBalanceCarriedForward: carried,
    capitalDevelopmentAddBack: addBack,
    capitalDevelopmentAccountingTreatment: treatment,
    useAllowedDeduction: use,
    generatedLines: lines,
    adjustmentTotal: sumOf(lines),
    warnings,
  };
}
