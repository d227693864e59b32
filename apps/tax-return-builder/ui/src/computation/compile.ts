// The current tax compile: from the accounting profit through the permanent
// and temporary differences and the worksheet lines to taxable income, the
// section 18A deduction, the section 20 set-off, normal tax, the section
// 6quat rebate, current tax and the closing SARS normal-tax balance. A pure
// function of the document: nothing is changed and nothing is rounded.

import { isPresent, readAmount } from '../document/amounts';
import type { AdjustmentLine, TaxRules, TaxWorkbookDocument } from '../document/document';
import { computeAssessedLossRecognition, type AssessedLossRecognition } from './assessedLoss';
import { classifyLinkKey, expectedSignWarning, nil } from './catalogue';
import { computeCapitalGains, type CompiledCapitalGains } from './worksheets/capitalGains';
import { computeDonations, donationRowSetAsideWarning, isDonationRow, reviewDonationLimit, type CompiledDonations } from './worksheets/donations';
import { allowanceRowOwnedWarning, computeDoubtfulDebts, isAllowanceRow, isDoubtfulDebtsActive, type CompiledDoubtfulDebts } from './worksheets/doubtfulDebts';
import { computeFarmingLimit, isLegacyParagraph12Row, legacyParagraph12Warning, type CompiledFarmingLimit } from './worksheets/farming';
import { amountText } from './worksheets/lines';
import { computeS6quat, type CompiledS6quat } from './worksheets/s6quat';

export const invalidTaxRateMessage = 'Enter a valid tax rate between 1% and 100%.';
export const defaultTaxRate = 27;
export const defaultLossThreshold = 1000000;
export const defaultLossPercentage = 80;

export interface TaxRateValidation {
  valid: boolean;
  rate: number;
  message: string;
}

/** The tax rate check: a blank rate is invalid at 27, any other invalid rate 0. */
export function validateTaxRate(stored: unknown): TaxRateValidation {
  if (!isPresent(stored)) return { valid: false, rate: defaultTaxRate, message: invalidTaxRateMessage };
  const rate = readAmount(stored);
  if (!Number.isFinite(rate) || rate <= 0 || rate > 100) return { valid: false, rate: 0, message: invalidTaxRateMessage };
  return { valid: true, rate, message: '' };
}

export interface TaxRulesInEffect {
  threshold: number;
  percentage: number;
  nonDefault: boolean;
  reviewNotes: string[];
}

/** The section 20 threshold and percentage in effect, and their notes. */
export function resolveTaxRules(rules: TaxRules | undefined): TaxRulesInEffect {
  const defaults = { threshold: defaultLossThreshold, percentage: defaultLossPercentage, nonDefault: false };
  if (!rules || typeof rules !== 'object') return { ...defaults, reviewNotes: [] };
  const reviewNotes: string[] = [];
  let threshold = defaultLossThreshold;
  let percentage = defaultLossPercentage;
  const storedThreshold = rules.assessedLossFixedThreshold;
  if (storedThreshold !== undefined && storedThreshold !== null) {
    const t = readAmount(storedThreshold);
    if (Number.isFinite(t) && t >= 0) threshold = t;
    else reviewNotes.push('Tax rules: the section 20 fixed threshold entered is invalid (it must be R0 or more). The default of R1,000,000 was used.');
  }
  const storedPercentage = rules.assessedLossPercentageLimit;
  if (storedPercentage !== undefined && storedPercentage !== null) {
    const p = readAmount(storedPercentage);
    if (Number.isFinite(p) && p > 0 && p <= 100) percentage = p;
    else reviewNotes.push('Tax rules: the section 20 percentage limit entered is invalid (it must be between 1% and 100%). The default of 80% was used.');
  }
  if (threshold === defaultLossThreshold && percentage === defaultLossPercentage) return { ...defaults, reviewNotes };
  if (rules.declarationAccepted !== true) {
    reviewNotes.push(
      'Tax rules: non-default section 20 limits were entered but the preparer declaration has not been accepted, so the statutory defaults (R1,000,000 / 80%) were applied. Accept the declaration in the Tax rules settings to use the entered values.',
    );
    return { ...defaults, reviewNotes };
  }
  reviewNotes.push(
    `Tax rules: non-default section 20 limits are in effect under a preparer declaration — fixed threshold R${amountText(threshold)} and ${String(percentage)}% of taxable income (statutory defaults are R1,000,000 and 80%). Ensure the declaration reflects the law applicable to this taxpayer and year of assessment.`,
  );
  return { threshold, percentage, nonDefault: true, reviewNotes };
}

/** The prior-year rate to measure opening balances at, or null when the current rate serves. */
export function resolvePriorYearRate(stored: unknown, currentRate: number): { rate: number | null; reviewNotes: string[] } {
  if (stored === undefined || stored === null) return { rate: null, reviewNotes: [] };
  const prior = readAmount(stored);
  if (prior === 0) return { rate: null, reviewNotes: [] };
  if (!Number.isFinite(prior) || prior < 0 || prior > 100) {
    return {
      rate: null,
      reviewNotes: [
        'Prior year tax rate: the value entered is invalid (it must be between 1% and 100%). Opening deferred tax balances were measured at the current rate instead.',
      ],
    };
  }
  if (Math.abs(prior - currentRate) <= 0.0005) return { rate: null, reviewNotes: [] };
  return {
    rate: prior,
    reviewNotes: [
      `Prior year tax rate: opening deferred tax balances are measured at ${String(prior)}% (current rate ${String(currentRate)}%). The remeasurement to the current rate is recognised in profit or loss and appears as "Tax rate change" in the tax rate reconciliation. Rows with their own row-level tax rate are not adjusted — review those separately.`,
    ],
  };
}

/** A difference row as compiled: its amount read, what enters taxable income, its warning and its link group. */
export type CompiledRow = Omit<AdjustmentLine, 'amount'> & { amount: number; calculatedAmount: number; warning: string; deferredLinkKey: string };

export interface CompiledCurrentTax {
  rate: number;
  taxRateValidation: TaxRateValidation;
  accountingProfit: number;
  permanentDifferences: CompiledRow[];
  temporaryDifferences: CompiledRow[];
  taxAdjustments: CompiledRow[];
  permanentTotal: number;
  temporaryTotal: number;
  adjustmentTotal: number;
  taxableIncomeBeforeLoss: number;
  taxableIncome: number;
  cgt: CompiledCapitalGains;
  assessedLossBroughtForward: number;
  assessedLossOpeningBalance: number;
  assessedLossFixedThreshold: number;
  assessedLossPercentageLimit: number;
  assessedLossEightyPercentThreshold: number;
  assessedLossLimit: number;
  assessedLossLimitBase: 'pre_donation' | 'post_donation';
  assessedLossLimitBaseAnswered: boolean;
  assessedLossLimitPreDonation: number;
  assessedLossLimitPostDonation: number;
  assessedLossLimitNeedsElection: boolean;
  assessedLossUtilised: number;
  currentYearAssessedLoss: number;
  assessedLossCarriedForward: number;
  assessedLossDeferredTax: AssessedLossRecognition;
  taxableIncomeAfterLoss: number;
  donations: CompiledDonations;
  capitalDevelopment: { openingBalance: number; currentYearAdditions: number; utilisedCurrentYear: number; closingBalance: number; farmingLimit: CompiledFarmingLimit };
  normalTaxBeforeRebate: number;
  s6quat: CompiledS6quat;
  doubtfulDebts: CompiledDoubtfulDebts;
  currentYearTaxCharge: number;
  currentTax: number;
  normalTaxPerCalculation: number;
  currentYearTaxOwingOrPrepaid: number;
  closingTaxBalance: number;
  taxBalance: Record<string, number>;
}

const taxBalanceKeys = [
  'openingTaxBalance',
  'interest',
  'priorYearRefundOrPayment',
  'priorYearBalance',
  'priorYearUnderProvision',
  'provisional1',
  'provisional2',
  'withholdingTax',
] as const;

const disposalNames = ['Profit or loss on sale of assets', 'Accounting Profit/Loss on sale of assets'];
const disposalMismatchWarning =
  'This row and the capital gains worksheet have different accounting profit or loss amounts. Only this row is applied, so the same disposal is not counted twice.';

const nameOf = (row: AdjustmentLine) => (typeof row.optionLabel === 'string' && row.optionLabel !== '' ? row.optionLabel : row.description);
const isDisposalRow = (row: AdjustmentLine) => disposalNames.includes(nameOf(row));
const sumCalculated = (rows: readonly CompiledRow[]) => rows.reduce((s, r) => s + r.calculatedAmount, 0);

function compiledRow(row: AdjustmentLine, calculatedAmount: number, warning: string): CompiledRow {
  return { ...row, amount: readAmount(row.amount), calculatedAmount, warning, deferredLinkKey: classifyLinkKey(row) };
}

function checkedRow(row: AdjustmentLine): CompiledRow {
  const amount = readAmount(row.amount);
  return compiledRow(row, amount, expectedSignWarning({ ...row, amount, calculatedAmount: amount }));
}

/** The section 20 limit and set-off on one base. */
function setOffOn(base: number, lossBroughtForward: number, threshold: number, percentage: number): { limit: number; setOff: number } {
  if (base <= 0) return { limit: 0, setOff: 0 };
  const limit = Math.max(threshold, (base * percentage) / 100);
  return { limit, setOff: Math.min(lossBroughtForward, base, limit) };
}

export function compileCurrentTax(document: TaxWorkbookDocument): CompiledCurrentTax {
  const ct = document.currentTax ?? ({} as TaxWorkbookDocument['currentTax']);
  const taxRateValidation = validateTaxRate(document.taxRate);
  const r = taxRateValidation.valid ? taxRateValidation.rate : 0;
  const ap = readAmount(ct.accountingProfit);

  const permanentRows = Array.isArray(ct.permanentDifferences) ? ct.permanentDifferences : [];
  const temporaryRows = Array.isArray(ct.temporaryDifferences) ? ct.temporaryDifferences : [];
  const compiledPermanent = permanentRows.map(checkedRow);
  const pd = sumCalculated(compiledPermanent);

  const cgtInputs = ct.cgt ?? {};
  const disposalCarried = temporaryRows.some((row) => isDisposalRow(row) && Math.abs(readAmount(row.amount)) > nil);
  const cgt = computeCapitalGains(cgtInputs, { skipAccountingDisposalReversal: disposalCarried });

  const doubtfulDebts = computeDoubtfulDebts(ct.doubtfulDebts ?? {});
  const ddActive = isDoubtfulDebtsActive(doubtfulDebts);
  const farmingInputs = ct.capitalDevelopment?.farmingLimit ?? {};
  const useFarming = farmingInputs.useAllowedDeduction === true;

  const t0 = temporaryRows.reduce((s, row) => {
    if (useFarming && isLegacyParagraph12Row(row)) return s;
    if (ddActive && isAllowanceRow(row)) return s;
    return s + readAmount(row.amount);
  }, 0);
  const farming = computeFarmingLimit(farmingInputs, ap + pd + t0 + cgt.adjustmentTotal);

  const donationInputs = ct.donations ?? {};
  const da = donationInputs.accountingTreatment === 'expensed' ? Math.max(0, readAmount(donationInputs.currentYearDonations)) : 0;
  const donationsHeld = Math.max(0, readAmount(donationInputs.currentYearDonations)) + Math.max(0, readAmount(donationInputs.broughtForwardExcess)) > nil;

  const worksheetProfit = Math.abs(cgt.accountingProfitOnDisposal) > nil;
  const worksheetLoss = Math.abs(cgt.accountingLossOnDisposal) > nil;
  const worksheetDisposal =
    worksheetProfit && !worksheetLoss ? -Math.abs(cgt.accountingProfitOnDisposal) : worksheetLoss && !worksheetProfit ? Math.abs(cgt.accountingLossOnDisposal) : 0;

  const compiledTemporary = temporaryRows.map((row) => {
    const amount = readAmount(row.amount);
    if (isLegacyParagraph12Row(row) && amount !== 0 && farming.adjustmentTotal !== 0) return compiledRow(row, 0, legacyParagraph12Warning);
    if (isDisposalRow(row) && amount !== 0 && (worksheetProfit || worksheetLoss) && Math.abs(amount - worksheetDisposal) > nil) {
      return compiledRow(row, amount, disposalMismatchWarning);
    }
    if (isAllowanceRow(row) && amount !== 0 && ddActive) return compiledRow(row, 0, allowanceRowOwnedWarning);
    if (isDonationRow(row) && Math.abs(amount) > nil && ((amount > 0 && da > nil) || (amount < 0 && donationsHeld))) {
      return compiledRow(row, 0, donationRowSetAsideWarning);
    }
    return checkedRow(row);
  });
  const td = sumCalculated(compiledTemporary);

  const ti0 = ap + pd + td + cgt.adjustmentTotal + farming.adjustmentTotal + doubtfulDebts.adjustmentTotal + da;
  const reviewedPermanent = reviewDonationLimit(compiledPermanent, ti0);

  const rules = resolveTaxRules(document.taxRules);
  const enteredLoss = readAmount(ct.assessedLossBroughtForward);
  const b = Math.max(0, enteredLoss);
  const lossNegative = enteredLoss < -nil;
  const answered = ct.assessedLossLimitBase === 'pre_donation' || ct.assessedLossLimitBase === 'post_donation';
  const limitBase = answered ? ct.assessedLossLimitBase! : 'post_donation';

  const u1 = Math.max(0, ti0);
  const pre = setOffOn(u1, b, rules.threshold, rules.percentage);
  const k1 = ti0 > 0 ? ti0 - pre.setOff : 0;

  const manualAddBackTotal = temporaryRows.reduce((s, row) => {
    const amount = readAmount(row.amount);
    return isDonationRow(row) && amount > nil ? s + amount : s;
  }, 0);
  const donations = computeDonations(donationInputs, {
    taxableIncomeBeforeDonationsBeforeLoss: ti0,
    taxableIncomeBeforeDonationsAfterLoss: limitBase === 'post_donation' && donationInputs.limitBase === 'before_assessed_loss' ? Math.max(0, ti0) : k1,
    taxRate: r,
    priorYearTaxRate: readAmount(document.priorYearTaxRate),
    financialYearEnd: typeof document.financialYearEnd === 'string' ? document.financialYearEnd : '',
    manualAddBackTotal,
  });
  const ded = donations.adjustmentTotal;
  const ti1 = ti0 + ded;

  const u2 = Math.max(0, ti1);
  const post = setOffOn(u2, b, rules.threshold, rules.percentage);
  const isPost = limitBase === 'post_donation';
  const chosen = isPost ? post : pre;
  const setOff = chosen.setOff;
  const baseValue = isPost ? ti1 : ti0;
  const currentYearLoss = baseValue < 0 ? -baseValue : 0;
  const carried = b - setOff + currentYearLoss;
  const afterLoss = isPost ? Math.max(0, ti1 - setOff) : Math.max(0, k1 + ded);
  const needsElection = !answered && b > nil && Math.abs(pre.limit - post.limit) > nil;

  const normalTax = (Math.max(0, afterLoss) * r) / 100;
  const taxBalance = Object.fromEntries(taxBalanceKeys.map((k) => [k, readAmount(ct.taxBalance?.[k])])) as Record<(typeof taxBalanceKeys)[number], number>;
  const s6quat = computeS6quat(ct.s6quat ?? {}, { taxableIncomeAfterLoss: afterLoss, normalTaxBeforeRebate: normalTax, withholdingTax: taxBalance.withholdingTax });
  const currentTax = Math.max(0, normalTax - s6quat.rebateUsed);

  const prior = resolvePriorYearRate(document.priorYearTaxRate, r);
  const recognition = computeAssessedLossRecognition(ct.assessedLossDeferredTax, {
    lossCarriedForward: carried,
    lossBroughtForward: b,
    setOff,
    rate: r,
    priorYearRate: prior.rate,
  });
  const notes: string[] = [];
  if (lossNegative) notes.push('Assessed loss brought forward was negative and was treated as zero.');
  notes.push(...recognition.reviewNotes);
  const chosenBase = isPost ? u2 : u1;
  if (chosenBase > 0 && setOff + 0.005 < Math.min(b, chosenBase)) {
    notes.push(
      rules.nonDefault
        ? `Section 20 limitation applied: assessed-loss set-off was restricted to the greater of R${amountText(rules.threshold)} or ${String(rules.percentage)}% of taxable income per the declared Tax rules settings (statutory defaults are R1,000,000 and 80%). Review that these non-default limits are appropriate for this taxpayer and year of assessment.`
        : 'Section 20 limitation applied: assessed-loss set-off was restricted to the greater of R1 million or 80% of taxable income. This limit applies to companies for years of assessment ending on or after 31 March 2023 — review if this computation is for another taxpayer type or an earlier year.',
    );
  }
  if (needsElection) {
    notes.push(
      "Ledvik applied the section 20 80%/R1m cap to taxable income after the section 18A donation. National Treasury's 2025 explanatory material said the assessed-loss limitation rules apply last, after all deductions. Binding General Ruling 73 only says 80% of taxable income before section 20, including CGT, and does not mention donations. Choose which base you want on Assessed loss — the computation follows your choice.",
    );
  }
  notes.push(...rules.reviewNotes, ...prior.reviewNotes);

  const owing = currentTax - (taxBalance.provisional1 + taxBalance.provisional2 + taxBalance.withholdingTax);
  const closing =
    taxBalance.openingTaxBalance + taxBalance.interest - taxBalance.priorYearRefundOrPayment + taxBalance.priorYearBalance + taxBalance.priorYearUnderProvision + owing;

  return {
    rate: r,
    taxRateValidation,
    accountingProfit: ap,
    permanentDifferences: reviewedPermanent,
    temporaryDifferences: compiledTemporary,
    taxAdjustments: compiledTemporary,
    permanentTotal: pd,
    temporaryTotal: td,
    adjustmentTotal: td,
    taxableIncomeBeforeLoss: ti1,
    taxableIncome: ti1,
    cgt,
    assessedLossBroughtForward: enteredLoss,
    assessedLossOpeningBalance: b,
    assessedLossFixedThreshold: rules.threshold,
    assessedLossPercentageLimit: rules.percentage,
    assessedLossEightyPercentThreshold: ((isPost ? u2 : u1) * rules.percentage) / 100,
    assessedLossLimit: chosen.limit,
    assessedLossLimitBase: limitBase,
    assessedLossLimitBaseAnswered: answered,
    assessedLossLimitPreDonation: pre.limit,
    assessedLossLimitPostDonation: post.limit,
    assessedLossLimitNeedsElection: needsElection,
    assessedLossUtilised: setOff,
    currentYearAssessedLoss: currentYearLoss,
    assessedLossCarriedForward: carried,
    assessedLossDeferredTax: { ...recognition, reviewNotes: notes },
    taxableIncomeAfterLoss: afterLoss,
    donations,
    capitalDevelopment: {
      openingBalance: farming.broughtForwardQualifyingBalance,
      currentYearAdditions: farming.currentYearLimitedCapitalDevelopmentIncurred,
      utilisedCurrentYear: farming.allowedLimitedCapitalDevelopmentDeduction,
      closingBalance: farming.capitalDevelopmentQualifyingBalanceCarriedForward,
      farmingLimit: farming,
    },
    normalTaxBeforeRebate: normalTax,
    s6quat,
    doubtfulDebts,
    currentYearTaxCharge: currentTax,
    currentTax,
    normalTaxPerCalculation: currentTax,
    currentYearTaxOwingOrPrepaid: owing,
    closingTaxBalance: closing,
    taxBalance,
  };
}
