// The words a reviewer reads for a field's reading and its review: the
// suggestion status (or, without one, the confidence) and the review state.
// The stored values are keys; nothing here is shown as stored.

import type { FieldReview, ReviewConfidence, ReviewState } from './importRun';

const SUGGESTION_STATUS: Readonly<Record<string, string>> = {
  high_confidence_suggestion: 'high-confidence suggestion',
  review_required: 'review required',
  unreadable: 'unreadable',
};

const CONFIDENCE: Readonly<Record<ReviewConfidence, string>> = { high: 'high', medium: 'medium', low: 'low', unreadable: 'unreadable' };

const REVIEW_STATE: Readonly<Record<ReviewState, string>> = {
  suggested: 'awaiting review',
  preserved: 'earlier value kept, awaiting review',
  unreadable: 'unreadable, needs typing',
  confirmed: 'human confirmed',
  corrected: 'manually corrected',
};

const own = <T extends object>(table: T, key: unknown): key is keyof T => typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key);

/** The confidence as a word; a stored value the program does not know reads "unrated". */
export function confidenceText(confidence: unknown): string {
  return own(CONFIDENCE, confidence) ? CONFIDENCE[confidence] : 'unrated';
}

/**
 * What the reading is: "high-confidence suggestion", "review required" or
 * "unreadable" by its suggestion status, else (no status, or one the program
 * does not know) the confidence word.
 */
export function suggestionText(review: Pick<FieldReview, 'suggestionStatus' | 'confidence'>): string {
  return own(SUGGESTION_STATUS, review.suggestionStatus) ? SUGGESTION_STATUS[review.suggestionStatus] : confidenceText(review.confidence);
}

/** Where the review of the field stands, in words; an unknown stored state reads "review state unknown". */
export function reviewStateText(state: unknown): string {
  return own(REVIEW_STATE, state) ? REVIEW_STATE[state] : 'review state unknown';
}
