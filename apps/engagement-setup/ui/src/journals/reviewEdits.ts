// The journals stage's edits of its working copy of the journal reviews, and
// the texts the stage derives from the results. Every edit writes the whole
// review of one journal, re-bound to the explanation decision as it is now
// and to the current audited source, so that editing a review answers the
// "explanation changed" and "audited source changed" blockers. Pure: each
// edit returns a new map and leaves its input as it was.

import { moneyText } from '@ledvik/ui-shared/display';
import { sourceBinding } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { sourceOf } from '../paper/paperParts';
import type { SetupPaper } from '../records';
import type { Adjustment, Destination, ExplanationDecision, JournalReview, JournalReviews, Portion, Processed, Split } from '../sections/records';
import { canonicalJsonText, RETAINED_LINE_KEY } from './results';

/** The review a journal reads as before its first edit. */
export const emptyReview = (): JournalReview => ({ retainedDestination: null, adjustment: null, currency: '', units: 'unknown', basisEvidence: '' });

const hasOwn = (record: object | undefined, key: string) => record !== undefined && Object.prototype.hasOwnProperty.call(record, key);

/** The working copy's review of a decision, or the empty one. */
export const reviewIn = (reviews: JournalReviews, id: string): JournalReview => (hasOwn(reviews, id) ? reviews[id] : emptyReview());

/** The review's adjustment, or the one a first edit starts from: the decision's reference and nothing reviewed yet. */
export const adjustmentIn = (review: JournalReview, decision: ExplanationDecision): Adjustment =>
  review.adjustment ?? { priorJournalId: decision.reference, evidence: '', reviewedBy: '', reviewedOn: '', portions: {} };

const emptySplit = (): Split => ({ id: '', partId: '', evidence: '', supportedTotals: {} });
const emptyPortion = (): Portion => ({ supported: '', processed: [], remaining: '' });

const precise = (source: unknown) => typeof source === 'object' && source !== null && (source as { precisionVersion?: unknown }).precisionVersion !== undefined;

/**
 * The working copy with decision D's review replaced by `change` of it,
 * stamped with the precision, the audited source's binding and D's
 * canonical text; members in the record's declared order.
 */
export function editReview(
  reviews: JournalReviews,
  paper: SetupPaper,
  decision: ExplanationDecision,
  change: (review: JournalReview) => JournalReview,
): JournalReviews {
  const changed = change(reviewIn(reviews, decision.id));
  const prior = sourceOf(paper, 'prior');
  const client = sourceOf(paper, 'client');
  const precisionVersion = precise(prior) || precise(client) ? 1 : changed.precisionVersion;
  const review: JournalReview = {
    ...(precisionVersion !== undefined ? { precisionVersion } : {}),
    priorBinding: prior ? sourceBinding(prior as unknown as SourceSnapshot) : '',
    explanationKey: canonicalJsonText(decision),
    retainedDestination: changed.retainedDestination,
    ...(changed.destinations !== undefined ? { destinations: changed.destinations } : {}),
    adjustment: changed.adjustment,
    currency: changed.currency,
    units: changed.units,
    basisEvidence: changed.basisEvidence,
  };
  return { ...reviews, [decision.id]: review };
}

// ---- The edits of one card ------------------------------------------------------------

export type ReviewField = 'currency' | 'units' | 'basisEvidence';
export type AdjustmentField = 'priorJournalId' | 'evidence' | 'reviewedBy' | 'reviewedOn';
export type SplitField = 'id' | 'partId' | 'evidence';
export type PortionField = 'supported' | 'remaining';
export type ProcessedField = keyof Processed;
export type DestinationField = 'rowId' | 'evidence' | 'reviewedBy' | 'reviewedOn';

/** One edit of a card, as the card's controls report it. */
export type CardEdit =
  | { kind: 'review'; field: ReviewField; value: string }
  | { kind: 'adjustment'; field: AdjustmentField; value: string }
  | { kind: 'split'; field: SplitField; value: string }
  | { kind: 'supportedTotal'; member: string; value: string }
  | { kind: 'portion'; member: string; field: PortionField; value: string }
  | { kind: 'processed'; member: string; index: number; field: ProcessedField; value: string }
  | { kind: 'addProcessed'; member: string }
  | { kind: 'removeProcessed'; member: string; index: number }
  | { kind: 'destination'; line: string; field: DestinationField; value: string };

/** The destination panel of a line as it shows: the stored destination, or an empty one. */
export function destinationIn(review: JournalReview, line: string): Destination | null {
  if (line === RETAINED_LINE_KEY) return review.retainedDestination;
  return hasOwn(review.destinations, line) ? (review.destinations as Record<string, Destination>)[line] : null;
}

function withPortion(adjustment: Adjustment, member: string, change: (portion: Portion) => Portion): Adjustment {
  const portion = hasOwn(adjustment.portions, member) ? adjustment.portions[member] : emptyPortion();
  return { ...adjustment, portions: { ...adjustment.portions, [member]: change(portion) } };
}

/** The review after one edit of its card. */
function applied(review: JournalReview, decision: ExplanationDecision, edit: CardEdit, clientBinding: string): JournalReview {
  const adjust = (change: (adjustment: Adjustment) => Adjustment): JournalReview => ({ ...review, adjustment: change(adjustmentIn(review, decision)) });
  switch (edit.kind) {
    case 'review':
      return { ...review, [edit.field]: edit.value };
    case 'adjustment':
      return adjust((a) => ({ ...a, [edit.field]: edit.value }));
    case 'split':
      return adjust((a) => ({ ...a, split: { ...(a.split ?? emptySplit()), [edit.field]: edit.value } }));
    case 'supportedTotal':
      return adjust((a) => {
        const split = a.split ?? emptySplit();
        return { ...a, split: { ...split, supportedTotals: { ...split.supportedTotals, [edit.member]: edit.value } } };
      });
    case 'portion':
      return adjust((a) => withPortion(a, edit.member, (p) => ({ ...p, [edit.field]: edit.value })));
    case 'processed':
      return adjust((a) =>
        withPortion(a, edit.member, (p) => ({ ...p, processed: p.processed.map((entry, i) => (i === edit.index ? { ...entry, [edit.field]: edit.value } : entry)) })),
      );
    case 'addProcessed':
      return adjust((a) => withPortion(a, edit.member, (p) => ({ ...p, processed: [...p.processed, { id: '', amount: '', evidence: '' }] })));
    case 'removeProcessed':
      return adjust((a) => withPortion(a, edit.member, (p) => ({ ...p, processed: p.processed.filter((_, i) => i !== edit.index) })));
    case 'destination': {
      const shown = destinationIn(review, edit.line);
      const destination: Destination = {
        sourceBinding: clientBinding,
        rowId: shown?.rowId ?? '',
        evidence: shown?.evidence ?? '',
        reviewedBy: shown?.reviewedBy ?? '',
        reviewedOn: shown?.reviewedOn ?? '',
        [edit.field]: edit.value,
      };
      const chosen = destination.rowId !== '';
      if (edit.line === RETAINED_LINE_KEY) return { ...review, retainedDestination: chosen ? destination : null };
      // A line's destination is kept only with a client account; choosing
      // none takes the stored one away, as it does for the retained line.
      const rest = { ...(review.destinations ?? {}) };
      if (chosen) rest[edit.line] = destination;
      else delete rest[edit.line];
      const { destinations: _dropped, ...without } = review;
      return Object.keys(rest).length > 0 ? { ...without, destinations: rest } : without;
    }
  }
}

/** The working copy after one edit of decision D's card. */
export function editCard(reviews: JournalReviews, paper: SetupPaper, decision: ExplanationDecision, edit: CardEdit): JournalReviews {
  const client = sourceOf(paper, 'client');
  const clientBinding = client ? sourceBinding(client as unknown as SourceSnapshot) : '';
  return editReview(reviews, paper, decision, (review) => applied(review, decision, edit, clientBinding));
}

// ---- Texts of the stage ---------------------------------------------------------------

const CHECK_NAMES: [string, string][] = [
  ['priorVsAfs', 'Audited trial balance compared with the financial statements'],
  ['clientVsAfs', 'Client balances compared with the financial statements'],
  ['clientVsPrior', 'Client balances compared with the audited trial balance'],
];

// A finding's amount is kept as the exact decimal it was found with (the
// conclusion's confirmation is bound to the findings' texts); it is shown
// in the suite's money form.
const bracketedAmount = /\((-?\d+(?:\.\d+)?)\)(\.?)$/;
const endingAmount = /(: |residual )(-?\d+(?:\.\d+)?)(\.?)$/;

// A complete ledger's accepted rows add to nil; the finding keeps the total
// they add to instead, debits positive.
const ledgerControl = /^(Prior|Client) complete-ledger control: (-?)(\d+(?:\.\d+)?)$/;
const LEDGER_NAMES: Record<string, string> = { Prior: 'The audited trial balance', Client: 'The client trial balance' };

/** An unresolved item as shown: a leading check name in words, its amount as money. */
export function unresolvedItemText(item: string): string {
  const control = ledgerControl.exec(item);
  if (control) {
    const [, side, minus, amount] = control;
    const larger = minus === '' ? 'debits exceed the credits' : 'credits exceed the debits';
    return `${LEDGER_NAMES[side!]} does not balance: the ${larger} by ${moneyText(amount!)}.`;
  }
  let text = item;
  for (const [name, words] of CHECK_NAMES) {
    if (text.startsWith(name)) {
      text = words + text.slice(name.length);
      break;
    }
  }
  return text
    .replace(bracketedAmount, (_all, amount: string, stop: string) => `(${moneyText(amount)})${stop}`)
    .replace(endingAmount, (_all, lead: string, amount: string, stop: string) => `${lead}${moneyText(amount)}${stop}`);
}

/** The blockers, then the arithmetic issues, each text once. */
export const unresolvedItems = (blockers: readonly string[], issues: readonly string[]): string[] => [...new Set([...blockers, ...issues])];

/** Whether the working copy differs from the saved copy, member for member in insertion order. */
export const reviewsUnsaved = (working: JournalReviews, saved: JournalReviews) => JSON.stringify(working) !== JSON.stringify(saved);
