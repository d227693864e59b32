// The computation page's figures: the summary, the table totals and the
// taxable income lines, from the document and its compiled current tax.

import type { CompiledCurrentTax } from '../computation/compile';
import { lossReversal, profitReversal } from '../computation/worksheets/capitalGains';
import { readAmount } from '../document/amounts';
import type { TaxWorkbookDocument } from '../document/document';

const sum = (values: readonly number[]) => values.reduce((s, v) => s + v, 0);

export interface CurrentTaxFigures {
  accountingProfit: number;
  permanentTotal: number;
  temporaryTotal: number;
  temporaryTableTotal: number;
  taxableIncomeBeforeLoss: number;
  cgtReversal: number;
}

export function currentTaxFigures(document: TaxWorkbookDocument, compiled: CompiledCurrentTax): CurrentTaxFigures {
  const accountingProfit = readAmount(document.currentTax.accountingProfit);
  const permanentTotal = sum(document.currentTax.permanentDifferences.map((row) => readAmount(row.amount)));
  const cgtTotal = compiled.cgt.adjustmentTotal;
  const farmingTotal = compiled.capitalDevelopment.farmingLimit.adjustmentTotal;
  const doubtfulTotal = compiled.doubtfulDebts.adjustmentTotal;
  const donationsAddBack = compiled.donations.addBackTotal;
  const cgtReversal = sum(compiled.cgt.generatedLines.filter((l) => l.description === profitReversal || l.description === lossReversal).map((l) => l.amount));
  return {
    accountingProfit,
    permanentTotal,
    temporaryTotal: compiled.temporaryTotal,
    temporaryTableTotal: compiled.temporaryTotal + farmingTotal + cgtReversal + compiled.donations.adjustmentTotal,
    taxableIncomeBeforeLoss: accountingProfit + permanentTotal + compiled.temporaryTotal + cgtTotal + farmingTotal + doubtfulTotal + donationsAddBack,
    cgtReversal,
  };
}

/** The last line of the taxable income section: minus the current year's assessed loss when there is one. */
export const finalTaxableIncome = (compiled: CompiledCurrentTax) =>
  compiled.currentYearAssessedLoss > 0.005 ? -compiled.currentYearAssessedLoss : compiled.taxableIncomeAfterLoss;

export const totalCurrentTaxExpense = (compiled: CompiledCurrentTax) => compiled.currentTax + compiled.taxBalance.priorYearUnderProvision!;
