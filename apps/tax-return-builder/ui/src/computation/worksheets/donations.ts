// The section 18A donations worksheet: adds back the donation expensed in
// the accounts, allows the donations within 10% of taxable income without
// taking it below nil, carries the excess forward and records the deferred
// tax on it. Also the limit review of donation deductions typed on the
// permanent differences.

import { calendarDay } from '@ledvik/ui-shared/dates';
import { isPresent, readAmount } from '../../document/amounts';
import type { WorksheetInputs } from '../../document/document';
import { nil } from '../catalogue';
import { wholeRandText, worksheetLine, type WorksheetLine } from './lines';

export type DonationsLimitBase = 'after_assessed_loss' | 'before_assessed_loss';
export type Recognition = 'review_required' | 'full' | 'partial' | 'none';

export interface DonationsContext {
  taxableIncomeBeforeDonationsBeforeLoss: number;
  taxableIncomeBeforeDonationsAfterLoss: number;
  taxRate: number;
  priorYearTaxRate: unknown;
  financialYearEnd: string;
  manualAddBackTotal: number;
}

export interface CompiledDonations {
  currentYearDonations: number;
  broughtForwardExcess: number;
  totalAvailable: number;
  limitBase: DonationsLimitBase;
  limitBaseAmount: number;
  limitRate: number;
  limit: number;
  allowableDeduction: number;
  excessCarriedForward: number;
  generatedLines: WorksheetLine[];
  adjustmentTotal: number;
  addBackTotal: number;
  warnings: string[];
  reviewNotes: string[];
  recognitionOption: Recognition;
  openingRecognitionOption: Recognition;
  undetermined: boolean;
  recognisedCarriedForward: number;
  unrecognisedCarriedForward: number;
  recognisedDta: number;
  unrecognisedDta: number;
  openingRecognisedDta: number;
  preparerNote: string;
}

export const donationsLimitRate = 10;
const commencement = '2026-04-01';
const place = { group: 'Temporary differences', subcategory: 'Donations', checkAll: false };
const recognitions: readonly string[] = ['review_required', 'full', 'partial', 'none'];

const storedRecognition = (value: unknown): Recognition | null =>
  typeof value === 'string' && recognitions.includes(value) ? (value as Recognition) : null;

/** Whether the year-end falls on or after the section 18A base change; an unreadable one counts as after. */
function onOrAfterCommencement(yearEnd: string): boolean {
  return calendarDay(yearEnd) === null || yearEnd >= commencement;
}

export function computeDonations(inputs: WorksheetInputs, context: DonationsContext): CompiledDonations {
  const d = Math.max(0, readAmount(inputs.currentYearDonations));
  const x = Math.max(0, readAmount(inputs.broughtForwardExcess));
  const total = d + x;
  const limitBase: DonationsLimitBase = inputs.limitBase === 'before_assessed_loss' ? 'before_assessed_loss' : 'after_assessed_loss';
  const baseFigure = limitBase === 'before_assessed_loss' ? context.taxableIncomeBeforeDonationsBeforeLoss : context.taxableIncomeBeforeDonationsAfterLoss;
  const limitBaseAmount = Math.max(0, baseFigure);
  const limit = (limitBaseAmount * donationsLimitRate) / 100;
  const cap = Math.max(0, context.taxableIncomeBeforeDonationsAfterLoss);
  const allowed = Math.min(total, limit, cap);
  const capped = allowed + nil < Math.min(total, limit);
  const excess = Math.max(0, total - allowed);
  const treatment = inputs.accountingTreatment;
  const addBack = treatment === 'expensed' ? d : 0;

  const lines: WorksheetLine[] = [];
  if (addBack > nil) lines.push(worksheetLine(place, 'Donations expensed in the accounts — added back', addBack, 'Add-back'));
  if (allowed > nil) lines.push(worksheetLine(place, 'Donations allowed — section 18A (limited to 10%)', -allowed, 'Deduction'));

  const warnings: string[] = [];
  if (capped) {
    warnings.push(
      'Section 18A: the deduction was capped at taxable income so that it does not fall below nil. On the pre-assessed-loss base the 10% limit can exceed what is left after the section 20 set-off — which is itself an argument for the post-assessed-loss base. Confirm the base chosen for this taxpayer.',
    );
  }
  if (total > nil && limitBase === 'after_assessed_loss' && onOrAfterCommencement(context.financialYearEnd)) {
    warnings.push(
      'Section 18A: TLAA 5 of 2026 uses 10% of taxable income before the section 20 set-off. This section 18 amendment commenced on 1 April 2026. You chose after the set-off. This workbook records only a year-end; confirm applicability to the actual period, especially if it straddles 1 April 2026. The computation follows your choice.',
    );
  }
  if (excess > nil) {
    const word = limitBase === 'before_assessed_loss' ? 'pre-assessed-loss' : 'post-assessed-loss';
    warnings.push(
      `Section 18A: ${wholeRandText(excess)} of donations exceeds 10% of the ${word} taxable income base and is carried forward, deemed paid in the next year of assessment. Confirm the deferred tax asset on it is supportable.`,
    );
  }

  const rate = context.taxRate;
  const priorRead = readAmount(context.priorYearTaxRate);
  const priorRate = priorRead > 0 ? priorRead : rate;
  const arises = excess > nil || x > nil;
  const recognitionOption: Recognition = arises ? (storedRecognition(inputs.recognitionOption) ?? 'review_required') : 'none';
  const openingRecognitionOption: Recognition =
    x > nil ? (storedRecognition(inputs.openingRecognitionOption) ?? storedRecognition(inputs.recognitionOption) ?? 'review_required') : 'none';
  const undetermined = arises && recognitionOption === 'review_required';
  const recognised =
    recognitionOption === 'full'
      ? excess
      : recognitionOption === 'partial'
        ? Math.min(excess, Math.max(0, readAmount(inputs.recognisedCarriedForwardAmount)))
        : 0;
  const unrecognised = Math.max(0, excess - recognised);
  const openingRecognisedDta = isPresent(inputs.openingRecognisedDta)
    ? Math.max(0, readAmount(inputs.openingRecognisedDta))
    : openingRecognitionOption === 'full'
      ? (x * priorRate) / 100
      : 0;

  const reviewNotes: string[] = [];
  if (d > nil && treatment !== 'expensed' && treatment !== 'already_added_back') {
    reviewNotes.push(
      context.manualAddBackTotal > nil
        ? `Section 18A: a row in your temporary differences already adds ${wholeRandText(context.manualAddBackTotal)} of donations back. Answer “No — I have already added it back” to keep that row, or “Yes — it was expensed” and the worksheet owns the add-back instead. Until this is answered the worksheet deducts only, as it always has.`
        : 'Section 18A: say whether the donation is still inside accounting profit. A donation is an expense, so it usually is — and it has to be added back before the 10% limit, which runs on taxable income before any deduction under this section. Until this is answered the worksheet deducts only, as it always has, and both taxable income and the 10% base are short by the donation.',
    );
  }
  if (undetermined) {
    reviewNotes.push(
      'Donations carried forward: confirm whether future taxable profits make the deferred tax asset on the section 18A excess recoverable. Deferred tax on it is suppressed until this is answered.',
    );
  }

  return {
    currentYearDonations: d,
    broughtForwardExcess: x,
    totalAvailable: total,
    limitBase,
    limitBaseAmount,
    limitRate: donationsLimitRate,
    limit,
    allowableDeduction: allowed,
    excessCarriedForward: excess,
    generatedLines: lines,
    adjustmentTotal: allowed > nil ? -allowed : 0,
    addBackTotal: addBack,
    warnings,
    reviewNotes,
    recognitionOption,
    openingRecognitionOption,
    undetermined,
    recognisedCarriedForward: recognised,
    unrecognisedCarriedForward: unrecognised,
    recognisedDta: (recognised * rate) / 100,
    unrecognisedDta: (unrecognised * rate) / 100,
    openingRecognisedDta,
    preparerNote: typeof inputs.preparerNote === 'string' ? inputs.preparerNote : '',
  };
}

/** Whether a temporary-difference row is a donation row the worksheet may own. */
export function isDonationRow(row: { description?: unknown; optionLabel?: unknown }): boolean {
  const text = `${typeof row.description === 'string' ? row.description : ''} ${typeof row.optionLabel === 'string' ? row.optionLabel : ''}`.toLowerCase();
  return text.includes('donation') && !['carried forward', 'utilised', 'opening balance'].some((t) => text.includes(t));
}

interface ReviewedRow {
  description?: unknown;
  optionLabel?: unknown;
  calculatedAmount: number;
  warning: string;
}

function isPermanentDonationRow(row: ReviewedRow): boolean {
  const label = typeof row.optionLabel === 'string' && row.optionLabel !== '' ? row.optionLabel : typeof row.description === 'string' ? row.description : '';
  const text = label.toLowerCase();
  return text.includes('donation') && !text.includes('carried forward') && !text.includes('opening balance');
}

/**
 * The section 18A limit review of donation deductions typed on the permanent
 * differences: when they exceed 10% of taxable income even on the most
 * generous base, each negative donation row gets the review message after
 * its own warning. Amounts are not changed.
 */
export function reviewDonationLimit<R extends ReviewedRow>(rows: readonly R[], taxableIncomeBeforeDonationsBeforeLoss: number): R[] {
  const donationRows = rows.filter(isPermanentDonationRow);
  const f = donationRows.reduce((s, r) => (r.calculatedAmount < 0 ? s + Math.abs(r.calculatedAmount) : s), 0);
  if (f <= nil) return [...rows];
  const base = Math.max(0, ((taxableIncomeBeforeDonationsBeforeLoss + f) * donationsLimitRate) / 100);
  if (f - base <= 0.005) return [...rows];
  const message = `Section 18A limit review: donation deductions of ${wholeRandText(f)} exceed 10% of taxable income even on the most generous base (${wholeRandText(base)} on taxable income before donation deductions and before the assessed loss). At least ${wholeRandText(f - base)} is not deductible this year — the excess is carried forward under section 18A(1)(B). Reduce the deduction and carry the excess forward, and confirm the precise 10% base for this taxpayer.`;
  return rows.map((r) =>
    donationRows.includes(r) && r.calculatedAmount < 0 ? { ...r, warning: r.warning === '' ? message : `${r.warning} ${message}` } : r,
  );
}

export const donationRowSetAsideWarning =
  'The section 18A worksheet owns this line, so this row is not applied. Remove it, or answer “No — I have already added it back” on the worksheet and this row is used instead.';
