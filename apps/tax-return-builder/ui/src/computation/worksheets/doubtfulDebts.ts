// The section 11(j) doubtful debts worksheet: adds back last year's
// allowance, deducts this year's (on IFRS 9 losses or on ageing bands, the
// 40% band raised by a documented SARS directive) and moves the accounting
// provision behind it.

import { readAmount } from '../../document/amounts';
import { defaultRow } from '../../document/defaults';
import type { AdjustmentLine, WorksheetInputs } from '../../document/document';
import { nil } from '../catalogue';
import { sumOf, worksheetLine, type WorksheetLine } from './lines';

export const statutoryFortyPercentRate = 40;
export const highestDirectiveRate = 85;
export const twentyFivePercentRate = 0.25;

export interface DirectiveRate {
  percent: number;
  rate: number;
  warnings: string[];
}

/** The percent applied to the 40% band, that percent as a fraction and the directive's warnings. */
export function resolveDirectiveRate(inputs: WorksheetInputs): DirectiveRate {
  const statutory = (warning?: string): DirectiveRate => ({
    percent: statutoryFortyPercentRate,
    rate: statutoryFortyPercentRate / 100,
    warnings: warning ? [warning] : [],
  });
  if (inputs.sarsDirective !== true) return statutory();
  if (inputs.directiveDeclarationAccepted !== true) {
    return statutory('Section 11(j): a SARS directive rate was entered but the preparer declaration has not been accepted, so the statutory 40% was applied.');
  }
  const percent = readAmount(inputs.directiveRatePercent);
  if (percent > statutoryFortyPercentRate && percent <= highestDirectiveRate) {
    const reference = typeof inputs.directiveReference === 'string' ? inputs.directiveReference.trim() : '';
    if (reference !== '') return { percent, rate: percent / 100, warnings: [] };
    return statutory('Section 11(j): a SARS directive rate requires the directive reference. The statutory 40% was applied.');
  }
  return statutory('Section 11(j): the SARS directive rate must be greater than 40% and at most 85%. The statutory 40% was applied.');
}

export interface CompiledDoubtfulDebts {
  path: unknown;
  lifetimeEcl: number;
  accountingWriteOffsNotAllowed: number;
  remainderLossAllowance: number;
  leaseReceivablesEcl: number;
  debts120DaysOrMore: number;
  debts60To119Days: number;
  previousYearAllowance: number;
  currentYearProvision: number;
  previousYearProvision: number;
  sarsDirective: boolean;
  directiveDeclarationAccepted: boolean;
  directiveRatePercent: number;
  directiveReference: string;
  fortyPercentRate: number;
  fortyPercentBase: number;
  twentyFivePercentBase: number;
  currentYearAllowance: number;
  generatedLines: WorksheetLine[];
  adjustmentTotal: number;
  warnings: string[];
}

const place = { group: 'Temporary', subcategory: 'Receivables', checkAll: true };
const floored = (value: unknown) => Math.max(0, readAmount(value));

export function computeDoubtfulDebts(inputs: WorksheetInputs): CompiledDoubtfulDebts {
  const lifetimeEcl = floored(inputs.lifetimeEcl);
  const writeOffs = floored(inputs.accountingWriteOffsNotAllowed);
  const remainder = floored(inputs.remainderLossAllowance);
  const lease = floored(inputs.leaseReceivablesEcl);
  const over120 = floored(inputs.debts120DaysOrMore);
  const from60 = floored(inputs.debts60To119Days);
  const previousAllowance = floored(inputs.previousYearAllowance);
  const currentProvision = floored(inputs.currentYearProvision);
  const previousProvision = floored(inputs.previousYearProvision);
  const directive = resolveDirectiveRate(inputs);

  let fortyBase = 0;
  let twentyFiveBase = 0;
  if (inputs.path === 'ifrs9') {
    fortyBase = Math.max(0, lifetimeEcl + writeOffs - lease);
    twentyFiveBase = remainder;
  } else if (inputs.path === 'ageing') {
    fortyBase = over120;
    twentyFiveBase = from60;
  }
  const allowance = (directive.percent / 100) * fortyBase + twentyFivePercentRate * twentyFiveBase;

  const candidates: [string, number, 'Add-back' | 'Deduction'][] = [
    ['Doubtful debts provision - current year', currentProvision, 'Add-back'],
    ['Doubtful debts provision - previous year', -previousProvision, 'Deduction'],
    ['Doubtful debts allowance - previous year', previousAllowance, 'Add-back'],
    ['Doubtful debts allowance - current year', -allowance, 'Deduction'],
  ];
  const lines = candidates.filter(([, amount]) => Math.abs(amount) > nil).map(([d, amount, dir]) => worksheetLine(place, d, amount, dir));

  return {
    path: inputs.path,
    lifetimeEcl,
    accountingWriteOffsNotAllowed: writeOffs,
    remainderLossAllowance: remainder,
    leaseReceivablesEcl: lease,
    debts120DaysOrMore: over120,
    debts60To119Days: from60,
    previousYearAllowance: previousAllowance,
    currentYearProvision: currentProvision,
    previousYearProvision: previousProvision,
    sarsDirective: inputs.sarsDirective === true,
    directiveDeclarationAccepted: inputs.directiveDeclarationAccepted === true,
    directiveRatePercent: readAmount(inputs.directiveRatePercent),
    directiveReference: typeof inputs.directiveReference === 'string' ? inputs.directiveReference : '',
    fortyPercentRate: directive.percent,
    fortyPercentBase: fortyBase,
    twentyFivePercentBase: twentyFiveBase,
    currentYearAllowance: allowance,
    generatedLines: lines,
    adjustmentTotal: sumOf(lines),
    warnings: directive.warnings,
  };
}

/** Whether the worksheet owns the allowance: an allowance of either year is entered. Provisions alone do not count. */
export function isDoubtfulDebtsActive(compiled: Pick<CompiledDoubtfulDebts, 'previousYearAllowance' | 'currentYearAllowance'>): boolean {
  return Math.abs(compiled.previousYearAllowance) > nil || Math.abs(compiled.currentYearAllowance) > nil;
}

const allowanceRowNames = ['Doubtful debts allowance', 'Doubtful debts allowance - previous year', 'Doubtful debts allowance - current year'];

/** Whether a row is a doubtful debts allowance row the worksheet owns while active. */
export function isAllowanceRow(row: { description?: unknown; optionLabel?: unknown }): boolean {
  return allowanceRowNames.some((name) => row.description === name || row.optionLabel === name);
}

export const allowanceRowOwnedWarning =
  'The section 11(j) worksheet owns this allowance. This row is not applied. Clear the worksheet, or remove this row.';

const allowancePair = ['Doubtful debts allowance - previous year', 'Doubtful debts allowance - current year'];
const provisionPair = ['Doubtful debts provision - previous year', 'Doubtful debts provision - current year'];

function movementRow(
  id: string,
  description: string,
  optionLabel: string,
  amount: number,
  sign: 1 | -1,
  movementGroupId: string,
  generatedIndex: 0 | 1,
  generatedCalcLines: string[],
): AdjustmentLine {
  return {
    ...defaultRow(description, 'Temporary', 'doubtful_debts'),
    id,
    amount,
    subcategory: 'Receivables',
    actReference: 'Income Tax Act, section 11(j)',
    direction: sign === 1 ? 'Add-back' : 'Deduction',
    isCustom: true,
    optionLabel,
    calcOutputType: 'current_and_previous_year_movement',
    generatedCalcLines: [...generatedCalcLines],
    amountSign: sign,
    movementGroupId,
    generatedIndex,
  };
}


/** The worksheet's movement rows, never stored, that feed the deferred tax schedule. */
export function doubtfulDebtsMovementRows(
  compiled: Pick<CompiledDoubtfulDebts, 'previousYearProvision' | 'currentYearProvision' | 'previousYearAllowance' | 'currentYearAllowance'>,
): AdjustmentLine[] {
  const rows: AdjustmentLine[] = [];
  const provision = 'doubtful-debts-worksheet-provision';
  if (compiled.previousYearProvision > nil) {
    rows.push(movementRow(`${provision}-previous-year`, provisionPair[0]!, 'Doubtful debts provision', -compiled.previousYearProvision, -1, provision, 0, provisionPair));
  }
  if (compiled.currentYearProvision > nil) {
    rows.push(movementRow(`${provision}-current-year`, provisionPair[1]!, 'Doubtful debts provision', compiled.currentYearProvision, 1, provision, 1, provisionPair));
  }
  const allowance = 'doubtful-debts-worksheet';
  rows.push(movementRow(`${allowance}-previous-year`, allowancePair[0]!, 'Doubtful debts allowance', compiled.previousYearAllowance, 1, allowance, 0, allowancePair));
  rows.push(movementRow(`${allowance}-current-year`, allowancePair[1]!, 'Doubtful debts allowance', -compiled.currentYearAllowance, -1, allowance, 1, allowancePair));
  return rows;
}
