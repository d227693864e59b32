// The assessed loss worksheet's rules: the recognition choice, the limit
// base and its election, and the advanced fields that store null for 0.

import type { CompiledCurrentTax } from '../computation/compile';
import { readAmount } from '../document/amounts';
import type { AssessedLossDeferredTaxInputs, TaxWorkbookDocument } from '../document/document';

export const recognitionChoices = [
  ['review_required', 'Not yet determined'],
  ['full', 'Yes — recognise in full'],
  ['partial', 'Yes — recognise in part'],
  ['none', 'No — do not recognise'],
] as const;

export const openingRecognitionChoices = [
  ['review_required', 'Not yet determined'],
  ['full', 'Yes — recognised in full'],
  ['partial', 'Yes — recognised in part'],
  ['none', 'No — not recognised'],
] as const;

/** The recognition inputs after a choice: "partial" over a nil recognised amount also takes the whole loss carried forward. */
export function recognitionChoice(inputs: AssessedLossDeferredTaxInputs, option: string, lossCarriedForward: number): Partial<AssessedLossDeferredTaxInputs> {
  if (option === 'partial' && Math.abs(readAmount(inputs.recognisedAssessedLossAmount)) <= 0.005) {
    return { recognitionOption: option, recognisedAssessedLossAmount: lossCarriedForward };
  }
  return { recognitionOption: option };
}

/** Whether the limit-base choice shows: an election needed, a base recorded, or the two limits apart. */
export const showsLimitBase = (document: TaxWorkbookDocument, compiled: CompiledCurrentTax) =>
  compiled.assessedLossLimitNeedsElection ||
  document.currentTax.assessedLossLimitBase !== undefined ||
  Math.abs(compiled.assessedLossLimitPreDonation - compiled.assessedLossLimitPostDonation) > 0.005;

/** Whether the election dialog opens: an election needed and none chosen or dismissed during this visit. */
export const electionDue = (compiled: CompiledCurrentTax, settledThisVisit: boolean) => compiled.assessedLossLimitNeedsElection && !settledThisVisit;

/** An advanced figure: 0 or blank stores null; the prior-year AFS balance stores at least 0. */
export const advancedFigure = (value: number, floorAtZero: boolean): number | null => (value === 0 ? null : floorAtZero ? Math.max(0, value) : value);

export const limitBasis = (base: 'pre_donation' | 'post_donation') =>
  base === 'pre_donation' ? 'section 20 limit on taxable income before the donation' : 'section 20 limit on taxable income after the donation';
