// Recognition of a deferred tax asset on the assessed loss: the opening and
// closing asset, the tax effect of the loss without one, and the reconciling
// effects of its use and of a change in its recognition.

import { isPresent, readAmount } from '../document/amounts';
import type { AssessedLossDeferredTaxInputs } from '../document/document';
import { nil } from './catalogue';

export type LossRecognition = 'full' | 'partial' | 'none' | 'review_required';

export interface AssessedLossRecognition {
  recognitionOption: LossRecognition;
  openingRecognitionOption: LossRecognition;
  undetermined: boolean;
  recognisedAssessedLossAmount: number;
  recognisedDta: number;
  unrecognisedAssessedLossAmount: number;
  unrecognisedDta: number;
  openingRecognisedAssessedLossAmount: number;
  openingRecognisedDta: number;
  openingUnrecognisedAssessedLossAmount: number;
  openingUnrecognisedDta: number;
  openingTaxRate: number;
  openingAssessedLossPerPriorYearAfs?: number;
  priorYearAssessedLossAdjustment: number;
  reconEffectOfUnrecognisedDta: number;
  utilisationEffect: number;
  statusChangeEffect: number;
  statusChangeLabel: string;
  preparerNote: string;
  potentialDta: number;
  validationMessage: string;
  reviewNotes: string[];
}

export interface AssessedLossFigures {
  lossCarriedForward: number;
  lossBroughtForward: number;
  setOff: number;
  rate: number;
  priorYearRate: number | null;
}

const options: readonly string[] = ['full', 'partial', 'none', 'review_required'];
const optionOf = (stored: unknown): LossRecognition => {
  const text = typeof stored === 'string' ? stored.trim() : '';
  return options.includes(text) ? (text as LossRecognition) : 'review_required';
};

export const recognisedAboveLossMessage = 'Recognised assessed loss amount cannot exceed the assessed loss carried forward.';

export function computeAssessedLossRecognition(stored: AssessedLossDeferredTaxInputs | undefined, figures: AssessedLossFigures): AssessedLossRecognition {
  const inputs = stored ?? {};
  const r = figures.rate;
  const cl = Math.max(0, figures.lossCarriedForward);
  const closingOption: LossRecognition = cl <= nil ? 'none' : optionOf(inputs.recognitionOption);
  const openingRate = isPresent(inputs.openingTaxRate) ? readAmount(inputs.openingTaxRate) : figures.priorYearRate !== null ? figures.priorYearRate : r;
  const ob = Math.max(0, figures.lossBroughtForward);
  const afsEntered = isPresent(inputs.openingAssessedLossPerPriorYearAfs);
  const h = afsEntered ? Math.max(0, readAmount(inputs.openingAssessedLossPerPriorYearAfs)) : ob;
  const openingOption: LossRecognition = h <= nil ? 'none' : optionOf(inputs.openingRecognitionOption);

  const storedOpening = readAmount(inputs.openingRecognisedAssessedLossAmount);
  const orl = openingOption === 'full' ? h : openingOption === 'partial' ? Math.min(Math.max(0, storedOpening), h) : 0;
  const oul = Math.max(0, h - orl);
  const openingDta = (orl * openingRate) / 100;
  const oud = (oul * openingRate) / 100;
  const priorYearAdjustment = afsEntered ? (-(ob - h) * openingRate) / 100 : 0;

  const storedClosing = readAmount(inputs.recognisedAssessedLossAmount);
  let validationMessage = '';
  let crl = 0;
  if (closingOption === 'full') crl = cl;
  else if (closingOption === 'partial') {
    crl = Math.min(Math.max(0, storedClosing), cl);
    if (storedClosing > cl + nil) validationMessage = recognisedAboveLossMessage;
  }
  const closingDta = (crl * r) / 100;
  const cul = Math.max(0, cl - crl);
  const cud = (cul * r) / 100;

  const recon = cud - oud;
  const utilisation = (-Math.min(Math.max(0, figures.setOff), oul) * r) / 100;
  const statusChange = recon - utilisation;
  const statusChangeLabel =
    statusChange < 0
      ? 'Deferred tax asset recognised on assessed loss not previously recognised'
      : orl > crl + nil
        ? 'Deferred tax asset derecognised on assessed loss'
        : 'Deferred tax asset not recognised on assessed loss';

  const reviewNotes: string[] = [];
  if (storedOpening < -nil) reviewNotes.push('Opening recognised assessed loss amount was negative and was treated as zero.');
  if (storedClosing < -nil) reviewNotes.push('Recognised assessed loss amount was negative and was treated as zero.');
  if (openingOption === 'review_required') {
    reviewNotes.push(
      'Assessed loss: confirm whether the prior-year AFS recognised a deferred tax asset on the loss brought forward. Deferred tax and the rate reconciliation are suppressed until this is answered.',
    );
  }
  if (cl > nil && closingOption === 'review_required') {
    reviewNotes.push(
      'Assessed loss: confirm whether a deferred tax asset is recognised on the loss carried forward. Deferred tax and the rate reconciliation are suppressed until this is answered.',
    );
  }
  if (cl > nil && closingOption === 'none') reviewNotes.push('DTA not recognised on assessed loss');
  if (closingOption === 'full' || closingOption === 'partial') reviewNotes.push('Confirm that future taxable profits are probable and that the recognition amount is supportable.');
  if (validationMessage !== '') reviewNotes.push(validationMessage);

  return {
    recognitionOption: closingOption,
    openingRecognitionOption: openingOption,
    undetermined: closingOption === 'review_required' || openingOption === 'review_required',
    recognisedAssessedLossAmount: crl,
    recognisedDta: closingDta,
    unrecognisedAssessedLossAmount: cul,
    unrecognisedDta: cud,
    openingRecognisedAssessedLossAmount: orl,
    openingRecognisedDta: openingDta,
    openingUnrecognisedAssessedLossAmount: oul,
    openingUnrecognisedDta: oud,
    openingTaxRate: openingRate,
    ...(afsEntered ? { openingAssessedLossPerPriorYearAfs: h } : {}),
    priorYearAssessedLossAdjustment: priorYearAdjustment,
    reconEffectOfUnrecognisedDta: recon,
    utilisationEffect: utilisation,
    statusChangeEffect: statusChange,
    statusChangeLabel,
    preparerNote: typeof inputs.preparerNote === 'string' ? inputs.preparerNote : '',
    potentialDta: (cl * r) / 100,
    validationMessage,
    reviewNotes,
  };
}
