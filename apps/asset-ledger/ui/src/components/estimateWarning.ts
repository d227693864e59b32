// What the IAS 8 warning dialog asks before an accounting estimate changes,
// and when its confirmation may go ahead: every requirement shown must hold.

import { dateText } from '@ledvik/ui-shared/display';
import { isIsoDate } from '../model/calendar';

export interface EstimateWarningOptions {
  /** The number of assets whose reported figures the change restates; no notice when absent. */
  retrospectiveAssetCount?: number | null;
  /** Ask for the remaining useful life at the effective date. */
  askRemainingLife?: boolean;
  /** Ask for the effective date, within these bounds ("YYYY-MM-DD"), starting at the default. */
  effectiveDate?: { min: string; max: string; default: string } | null;
  /** A restatement warning shown above the acknowledgement, when the change has one. */
  notice?: string | null;
}

export interface EstimateWarningState {
  acknowledged: boolean;
  remainingLife: string;
  effectiveDate: string;
  reason: string;
}

export interface EstimateWarningAnswer {
  reason: string;
  effectiveDate?: string;
  remainingLife?: number;
}

export const estimateWarningText = {
  title: 'WARNING: Accounting estimate change',
  body: 'You are changing a core accounting estimate. Per IAS 8, this change will apply prospectively, permanently affect forward-looking asset valuations, require an explicit note disclosure in your Financial Statements, and generate an immutable audit trail record.',
  acknowledgement: (n: number) => `I understand this restates reported figures for ${n} asset(s).`,
  lifeLabel: 'Remaining useful life at the effective date (years)',
  lifeHint: 'Enter the reviewed remaining life, including fractions of a year. The original total life is not assumed to remain available.',
  dateLabel: 'Effective date',
  dateHint: 'Must fall in the current financial year. Depreciation splits at this date.',
  dateShape: 'Enter the effective date as dd/mm/yyyy.',
  reasonLabel: 'Reason for change',
  reasonHint: 'Required. This reason is recorded permanently in the register audit log.',
  reasonPlaceholder: 'e.g. Revised useful lives following independent valuation…',
  confirm: 'Confirm change',
  saving: 'Saving…',
  cancel: 'Cancel',
};

/** Why the effective date cannot be taken, shown under the field; null when it can. */
export function effectiveDateProblem(bounds: { min: string; max: string }, date: string): string | null {
  if (isIsoDate(date) && date >= bounds.min && date <= bounds.max) return null;
  return `Choose an effective date from ${dateText(bounds.min)} to ${dateText(bounds.max)}, in the current financial year.`;
}

/** Every field at its default, as the dialog opens. */
export function openEstimateWarning(options: EstimateWarningOptions): EstimateWarningState {
  return { acknowledged: false, remainingLife: '', effectiveDate: options.effectiveDate?.default ?? '', reason: '' };
}

/** Cancelling (or a click outside) clears the reason. */
export function cancelEstimateWarning(state: EstimateWarningState): EstimateWarningState {
  return { ...state, reason: '' };
}

const showsAcknowledgement = (options: EstimateWarningOptions) =>
  options.retrospectiveAssetCount !== undefined && options.retrospectiveAssetCount !== null;

function readLife(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const n = Number(trimmed);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The answer when every requirement shown holds; null while one does not. */
export function estimateWarningAnswer(options: EstimateWarningOptions, state: EstimateWarningState): EstimateWarningAnswer | null {
  if (showsAcknowledgement(options) && !state.acknowledged) return null;
  const answer: EstimateWarningAnswer = { reason: state.reason.trim() };
  if (answer.reason === '') return null;
  if (options.askRemainingLife) {
    const life = readLife(state.remainingLife);
    if (life === null) return null;
    answer.remainingLife = life;
  }
  const bounds = options.effectiveDate;
  if (bounds) {
    if (effectiveDateProblem(bounds, state.effectiveDate) !== null) return null;
    answer.effectiveDate = state.effectiveDate;
  }
  return answer;
}

export function canConfirmEstimateWarning(options: EstimateWarningOptions, state: EstimateWarningState): boolean {
  return estimateWarningAnswer(options, state) !== null;
}

export { showsAcknowledgement };
