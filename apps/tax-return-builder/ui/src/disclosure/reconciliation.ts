// The tax rate reconciliation: from the accounting profit at the applied rate
// to the total tax expense, item by item, with the preparer's own items and
// the difference that is left open.

import { readAmount } from '../document/amounts';
import type { TaxWorkbookDocument } from '../document/document';
import { roundCents } from '../document/rounding';
import { classifyLinkKey } from '../computation/catalogue';
import { manualChoice } from '../computation/catalogueItems';
import { compileCurrentTax, type CompiledCurrentTax } from '../computation/compile';
import { compileDeferredTax, type CompiledDeferredTax } from '../deferred/deferredTax';

export interface ReconItem {
  label: string;
  amount: number;
  standard: boolean;
  id?: string;
  preparerEntered?: true;
  /** A preparer item within 0.005 of the difference left open before the preparer's items: that difference. */
  closesDifference?: number;
}

export interface CompiledReconciliation {
  rate: number;
  accountingProfit: number;
  expectedTax: number;
  permanentDifferenceEffect: number;
  reconItems: ReconItem[];
  plDeferredTaxMovement: number;
  currentTaxCharge: number;
  priorYearUnderProvision: number;
  actualTaxExpense: number;
  reconDifference: number;
  temporaryConsistencyWarning: string;
  effectiveTaxRate: number;
}

export const reconTolerance = 0.5;
export const temporaryConsistencyMessage = 'Please review: current temporary differences do not agree to the deferred tax movement.';
const standardLabels = ['Donations', 'ETI received', 'Learnership agreements', 'Opening Balance Correction', 'PY Donation opening balance correction', 'Tax rate change'];

/** An amount in the en-ZA form with two decimals: no-break-space groups, decimal comma, a negative in parentheses. */
export function enZaAmount(value: number): string {
  const cents = roundCents(value);
  const [whole, fraction] = Math.abs(cents).toFixed(2).split('.');
  const grouped = whole!.replace(/\B(?=(\d{3})+(?!\d))/g, '\u00a0');
  const text = `${grouped},${fraction!}`;
  return cents < 0 ? `(${text})` : text;
}

/** Whether the reconciliation's difference is within the tolerance. */
export const reconciliationAgrees = (difference: number) => Math.abs(difference) <= reconTolerance;

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const effectOf = (line: { amount: unknown; calculatedAmount?: unknown }) =>
  line.calculatedAmount !== undefined && line.calculatedAmount !== null ? readAmount(line.calculatedAmount) : readAmount(line.amount);

export function compileTaxReconciliation(document: TaxWorkbookDocument, currentTax?: CompiledCurrentTax, deferredTax?: CompiledDeferredTax): CompiledReconciliation {
  const ct = currentTax ?? compileCurrentTax(document);
  const dt = deferredTax ?? compileDeferredTax(document, ct);
  const r = ct.rate;
  const items = new Map<string, ReconItem>();
  const set = (label: string, amount: number) => {
    const existing = items.get(label);
    if (existing) existing.amount = amount;
    else items.set(label, { label, amount, standard: false });
  };
  const add = (label: string, amount: number) => set(label, (items.get(label)?.amount ?? 0) + amount);
  for (const label of standardLabels) items.set(label, { label, amount: 0, standard: true });

  for (const line of ct.permanentDifferences) {
    const option = str(line.optionLabel);
    const label = (option === manualChoice.value ? str(line.description) : option || str(line.description)).trim() || 'Other recon item';
    add(label, (effectOf(line) * r) / 100);
  }

  const don = ct.donations;
  const d = don.addBackTotal + don.adjustmentTotal;
  let donationsEffect = 0;
  if (!don.undetermined) {
    let g = 0;
    if (don.totalAvailable > 0.01) {
      for (const line of ct.temporaryDifferences) {
        const text = `${str(line.description)} ${str(line.optionLabel)}`.toLowerCase();
        if (text.includes('donation') && !['carried forward', 'utilised', 'opening balance'].some((x) => text.includes(x))) g += effectOf(line);
      }
    }
    const generated = dt.items.find((i) => i.id === 'generated-donations-carried-forward-dta');
    donationsEffect = ((d + g) * r) / 100 + (generated?.movement ?? 0);
  }
  add('Donations', donationsEffect);

  const farming = ct.capitalDevelopment.farmingLimit;
  const l = farming.adjustmentTotal;
  const schedule = document.deferredTax?.schedule ?? [];
  if (farming.capitalDevelopmentQualifyingBalanceCarriedForward > 0.01 && Math.abs(l) > 0.01 && !schedule.some((row) => classifyLinkKey(row) === 'capital_development')) {
    const effect = (l * r) / 100;
    if (Math.abs(effect) > 0.01) set('Deferred tax not provided on Paragraph 12 capital development deduction', effect);
  }

  const underProvision = readAmount(ct.taxBalance.priorYearUnderProvision);
  if (Math.abs(underProvision) > 0.01) set('Prior year under/(over) provision', underProvision);
  if (Math.abs(ct.s6quat.rebateUsed) > 0.01) set('Section 6quat rebate', -ct.s6quat.rebateUsed);

  const loss = ct.assessedLossDeferredTax;
  if (!loss.undetermined) {
    if (Math.abs(loss.utilisationEffect) > 0.01) set('Assessed loss utilised — no deferred tax asset previously recognised', loss.utilisationEffect);
    if (Math.abs(loss.statusChangeEffect) > 0.01) set(loss.statusChangeLabel || 'Deferred tax asset not recognised on assessed loss', loss.statusChangeEffect);
    if (Math.abs(loss.priorYearAssessedLossAdjustment) > 0.01) set('Adjustment to prior-year assessed loss', loss.priorYearAssessedLossAdjustment);
  }
  const openingRate = Number.isFinite(loss.openingTaxRate) ? loss.openingTaxRate : r;
  const rateChange = dt.rateChangeEffect + (Math.max(0, loss.openingRecognisedAssessedLossAmount) * (openingRate - r)) / 100;
  if (Math.abs(rateChange) > 0.01) set('Tax rate change', rateChange);

  const accountingProfit = ct.accountingProfit;
  const expectedTax = (accountingProfit * r) / 100;
  const plDeferredTaxMovement = dt.totals.plMovement;
  const currentTaxCharge = ct.currentYearTaxCharge;
  const actualTaxExpense = currentTaxCharge + underProvision + plDeferredTaxMovement;
  const sum = (list: Iterable<ReconItem>) => [...list].reduce((s, i) => s + i.amount, 0);
  const k = actualTaxExpense - (expectedTax + sum(items.values()));

  const reconItems = [...items.values()];
  for (const p of document.reconciliation?.preparerItems ?? []) {
    const label = str(p.label).trim();
    if (label === '' || str(p.reason).trim() === '') continue;
    const amount = readAmount(p.amount);
    reconItems.push({
      id: p.id,
      label,
      amount,
      standard: false,
      preparerEntered: true,
      ...(Math.abs(amount - k) <= 0.005 ? { closesDifference: k } : {}),
    });
  }
  const reconDifference = actualTaxExpense - (expectedTax + sum(reconItems));
  const f = ((ct.temporaryTotal + l + d) * r) / 100;
  const consistency = f + plDeferredTaxMovement - donationsEffect;
  return {
    rate: r,
    accountingProfit,
    expectedTax,
    permanentDifferenceEffect: (ct.permanentTotal * r) / 100,
    reconItems,
    plDeferredTaxMovement,
    currentTaxCharge,
    priorYearUnderProvision: underProvision,
    actualTaxExpense,
    reconDifference,
    temporaryConsistencyWarning: Math.abs(consistency) > 0.01 && Math.abs(reconDifference) > 0.01 ? temporaryConsistencyMessage : '',
    effectiveTaxRate: accountingProfit === 0 ? 0 : (actualTaxExpense / accountingProfit) * 100,
  };
}
