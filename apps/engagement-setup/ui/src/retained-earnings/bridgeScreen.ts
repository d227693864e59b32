// What the retained-earnings screens work out from the page's paper: the
// two sources as snapshots, the bridge view with the auditor's answers, the
// closing paper a bridge confirmation or an account classification saves,
// and whether the closing state lets movements open. Pure.

import { reportAmount } from '@ledvik/ui-shared/opening-balance';
import { closingState, type ClosingState } from '../closing/closingBasis';
import { classifiedClosing } from '../worksheet/classification';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { confirmedDecisions } from '../explanations/paper';
import { openingBalanceResults, type OpeningBalanceResults } from '../journals/results';
import { chipDate, closingOf, explanationOf, mappingOf, sourceOf } from '../paper/paperParts';
import type { SetupPaper } from '../records';
import type { BasisReview, ClosingPaper } from '../sections/records';
import {
  confirmInferredReview,
  defaultClosingPaper,
  profitBridgeView,
  type AccountClass,
  type BridgeSideView,
  type InferenceAnswers,
  type ProfitBridgeView,
} from '../bridge/bridge';

/** The answers of the bridge screen, one per side; the page holds them while both sources stay the same. */
export interface BridgeAnswers {
  prior?: InferenceAnswers;
  client?: InferenceAnswers;
}

export type BridgeSide = 'prior' | 'client';

/** The paper's two sources as the closing checks read them, or none for a missing side. */
export function snapshotsOf(paper: SetupPaper): { prior: SourceSnapshot | null; client: SourceSnapshot | null } {
  return {
    prior: sourceOf(paper, 'prior') as unknown as SourceSnapshot | null,
    client: sourceOf(paper, 'client') as unknown as SourceSnapshot | null,
  };
}

/** The bridge screen's figures: the view with the answers and the opening-balance results; null without both sources. */
export interface BridgeFigures {
  view: ProfitBridgeView;
  results: OpeningBalanceResults;
}

export function bridgeFigures(paper: SetupPaper, answers: BridgeAnswers): BridgeFigures | null {
  const { prior, client } = snapshotsOf(paper);
  if (!prior || !client) return null;
  const results = openingBalanceResults(paper);
  const explanation = explanationOf(paper);
  const view = profitBridgeView(
    prior,
    client,
    results.grid.rows,
    closingOf(paper),
    (keys) => confirmedDecisions(explanation, results.rows, keys).current,
    answers,
  );
  return { view, results };
}

/** The closing paper without the detailed confirmation: it must be given again on the new evidence. */
export const withoutConfirmation = (closing: ClosingPaper): ClosingPaper => ({ ...closing, confirmationKey: null, confirmedBy: '', confirmedOn: '' });

const startingPaper = (paper: SetupPaper, prior: SourceSnapshot, client: SourceSnapshot): ClosingPaper =>
  closingOf(paper) ?? defaultClosingPaper(prior, client);

/** The closing paper that confirms both sides: a side with a usable saved review keeps it, the other is confirmed as inferred. */
export function confirmedBridgePaper(paper: SetupPaper, view: ProfitBridgeView, reviewer: string, today: string): ClosingPaper {
  const { prior, client } = snapshotsOf(paper);
  if (!prior || !client) throw new Error('CLOSING_SOURCES_REQUIRED');
  const confirmed = (side: BridgeSideView): BasisReview => side.saved ?? confirmInferredReview(side.inference, reviewer, today);
  return withoutConfirmation({ ...startingPaper(paper, prior, client), priorReview: confirmed(view.audited), clientReview: confirmed(view.client) });
}

/**
 * The closing paper after the auditor classifies some rows of one side (or
 * returns them to "automatic"); raises "CLASSIFICATION_ROW_MISSING" when a
 * row is not among that side's accounts.
 */
export function classifiedPaper(paper: SetupPaper, view: ProfitBridgeView, side: BridgeSide, rowIds: string | readonly string[], cls: AccountClass | 'automatic'): ClosingPaper {
  const { prior, client } = snapshotsOf(paper);
  if (!prior || !client) throw new Error('CLOSING_SOURCES_REQUIRED');
  return classifiedClosing(prior, client, view, closingOf(paper), side, typeof rowIds === 'string' ? [rowIds] : rowIds, cls);
}

/** The closing state of the paper, or null without both sources, a mapping and a closing paper (or when the bridge cannot be worked out). */
export function paperClosingState(paper: SetupPaper): ClosingState | null {
  const { prior, client } = snapshotsOf(paper);
  const mapping = mappingOf(paper);
  const closing = closingOf(paper);
  if (!prior || !client || !mapping || !closing) return null;
  try {
    return closingState(prior, client, mapping, closing);
  } catch {
    return null;
  }
}

/** Whether the movement review may open on this paper. */
export const paperAllowsMovements = (paper: SetupPaper): boolean => paperClosingState(paper)?.canSuggestMovements === true;

/** The "Already transferred?" cell of one side. */
export function transferredAnswerText(side: BridgeSideView): string {
  if (side.bridge === null) return 'Needs your answer';
  const basis = (side.saved ?? side.inference.review).basis;
  if (basis === 'closed') return 'Yes, already in retained income';
  if (basis === 'partlyClosed') return 'Partly; only the open balances are added';
  return 'Not yet; the open balances are added';
}

/** An amount as the screens show it; "—" for none. */
export const shownAmount = (amount: string | null | undefined): string => (amount === null || amount === undefined ? '\u2014' : reportAmount(amount));

/** A "YYYY-MM-DD" date as "DD/MM/YYYY"; any other text shows as nothing. */
export const shownDate = (iso: string): string => (/^\d{4}-\d{2}-\d{2}$/.test(iso) ? chipDate(iso) : '');
