// The income tax notes of the financial statements: the income tax expense
// with its rate reconciliation, the deferred tax note and the effective tax
// rate, each as wording and a table of amounts rounded to cents.

import type { TaxWorkbookDocument } from '../document/document';
import { roundCents } from '../document/rounding';
import { compileDeferredTax, incompleteInputsMessage, needsItemKindMessage, type CompiledDeferredTax } from '../deferred/deferredTax';
import { compileTaxReconciliation, enZaAmount, reconTolerance, type CompiledReconciliation } from './reconciliation';

export interface NoteRow {
  label: string;
  amount: number;
  preparerEntered?: true;
  unit?: 'percent';
}

export interface TaxNote {
  title: string;
  paragraphs: string[];
  rows: NoteRow[];
}

export interface TaxDisclosure {
  notes: TaxNote[];
  agreesToReconciliation: boolean;
  reconDifference: number;
}

/** The notes' own wording of an amount: "R" and the en-ZA form with two decimals, a negative in parentheses. */
export const noteRand = (value: number) => `R${enZaAmount(roundCents(value))}`;
const pct = (rate: number) => `${roundCents(rate).toFixed(2)}%`;

/**
 * The notes; `rand` writes the amounts in their wording (the notes' own form,
 * or a page's, so that a page shows one money format).
 */
export function buildTaxDisclosure(
  document: TaxWorkbookDocument,
  deferredTax?: CompiledDeferredTax,
  reconciliation?: CompiledReconciliation,
  rand: (value: number) => string = noteRand,
): TaxDisclosure {
  const dt = deferredTax ?? compileDeferredTax(document);
  const rec = reconciliation ?? compileTaxReconciliation(document, undefined, dt);
  const r = rec.rate;
  const p = rec.accountingProfit;
  const difference = roundCents(rec.reconDifference);
  const agrees = Math.abs(difference) <= reconTolerance;

  const expenseRows: NoteRow[] = [
    { label: `Tax at statutory rate ${pct(r)} on accounting profit of ${rand(p)}`, amount: roundCents(rec.expectedTax) },
    ...rec.reconItems
      .filter((i) => Math.abs(i.amount) > 0.005)
      .map((i) => ({ label: i.label, amount: roundCents(i.amount), ...(i.preparerEntered ? { preparerEntered: true as const } : {}) })),
    { label: 'Total income tax expense / (income)', amount: roundCents(rec.actualTaxExpense) },
  ];
  const charge = `Current tax charge ${rand(rec.currentTaxCharge)}; `;
  const underProvision = Math.abs(rec.priorYearUnderProvision) > 0.005 ? `prior year under/(over) provision ${rand(rec.priorYearUnderProvision)}; ` : '';
  const expense: TaxNote = {
    title: 'Income tax expense',
    paragraphs: [
      `Accounting profit before tax ${rand(p)} at the statutory rate of ${pct(r)} produces expected tax of ${rand(rec.expectedTax)}.`,
      `${charge}${underProvision}deferred tax (P&L) ${rand(rec.plDeferredTaxMovement)}; total tax expense / (income) ${rand(rec.actualTaxExpense)}.`,
      agrees ? 'The tax rate reconciliation agrees to total tax expense.' : `Reconciliation difference of ${rand(difference)} requires review.`,
    ],
    rows: expenseRows,
  };

  const g = dt.globalRate;
  const t = dt.totals;
  const mixed = dt.items.some((i) => i.measurement && Number.isFinite(i.measurement.applicableRate) && Math.abs(i.measurement.applicableRate - g) > 0.005);
  const paragraphs = [
    mixed
      ? `Deferred tax is measured primarily at ${pct(g)} using the temporary-difference approach under IAS 12, with explicit asset/liability item kinds and DTA/DTL positions. Some schedule rows use a different applicable rate; see the per-row explanations below.`
      : `Deferred tax is measured at ${pct(g)} using the temporary-difference approach under IAS 12, with explicit asset/liability item kinds and DTA/DTL positions.`,
  ];
  if (dt.priorGlobalRate !== undefined) {
    paragraphs.push(
      `Opening deferred tax balances are measured at the prior-year rate of ${pct(dt.priorGlobalRate)}; the effect of the change to ${pct(g)} is recognised in profit or loss and presented as "Tax rate change" in the tax rate reconciliation.`,
    );
  }
  paragraphs.push(`Closing deferred tax assets ${rand(t.totalAsset)}; closing deferred tax liabilities ${rand(t.totalLiability)}; net ${rand(t.netBalance)}.`);
  for (const i of dt.items) if (i.explanation) paragraphs.push(`${i.description}: ${i.explanation}`);
  for (const i of dt.items) if (i.needsClassification && !i.incompleteInputs) paragraphs.push(needsItemKindMessage(i.description));
  for (const i of dt.items) if (i.incompleteInputs) paragraphs.push(incompleteInputsMessage(i.description));
  const deferred: TaxNote = {
    title: 'Deferred tax',
    paragraphs,
    rows: [
      { label: 'Opening net deferred tax (asset positive)', amount: roundCents(t.openingDeferredTax) },
      { label: 'Deferred tax charged / (credited) to profit or loss', amount: roundCents(t.plMovement) },
      { label: 'Closing net deferred tax (asset positive)', amount: roundCents(t.closingDeferredTax) },
      { label: 'Closing deferred tax assets', amount: roundCents(t.totalAsset) },
      { label: 'Closing deferred tax liabilities', amount: roundCents(t.totalLiability) },
      ...dt.items.filter((i) => i.position !== 'nil').map((i) => ({ label: `${i.description} (${i.position})`, amount: roundCents(i.closingBalance) })),
    ],
  };

  const e = roundCents(rec.effectiveTaxRate);
  const effective: TaxNote = {
    title: 'Effective tax rate',
    paragraphs: [`Effective tax rate ${pct(e)} (total tax expense / accounting profit).`],
    rows: [{ label: 'Effective tax rate (%)', amount: e, unit: 'percent' }],
  };
  return { notes: [expense, deferred, effective], agreesToReconciliation: agrees, reconDifference: difference };
}
