// What the "Prior-year comparison" stage does to the paper: importing last
// year's age analysis under reviewed overrides, changing the "prepared
// differently" assumption, preparing the comparison when the stage is shown,
// and recording a group procedure as performed. Each change goes through the
// comparison rules; the window supplies the import and compare operations.

import type { ComparisonReview, ProcedureResponse, RetainedSource, TradePaper } from '../rules/document';
import type { ComparisonGroup, ComparisonRequest, ComparisonRow } from '../rules/priorComparison';
import {
  acceptComparison,
  changeAssumptions,
  comparisonBasis,
  comparisonBlocker,
  comparisonCurrent,
  comparisonRequest,
  comparisonTotals,
  movementThresholdShown,
  refreshAssumptions,
  setPriorSource,
} from '../rules/priorComparison';
import { formatAmount } from '../rules/tieOut';
import { centsText } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';
import { failureText } from '@ledvik/ui-shared/failure';

export type Outcome = { paper: TradePaper; message: string; error?: boolean };

export interface PriorImportOptions {
  sheet: string;
  dateOrder: 'strict' | 'DMY' | 'MDY';
  asOf: string;
  scale: '' | '1' | '1000' | '1000000';
  reconfirmed: boolean;
}

export const noPriorOptions: PriorImportOptions = { sheet: '', dateOrder: 'strict', asOf: '', scale: '', reconfirmed: false };

export const reconfirmOverrides = 'Reconfirm prior-source date and scale overrides for the next file.';
export const priorCancelled = 'Prior import cancelled. Sources and comparison responses are unchanged.';
export const priorRetained =
  "Prior source retained. This year's sign, currency and control are used, and the prior total is the prior file total. Previous comparison responses, if any, were archived.";
export const inputsChanged = 'Comparison inputs changed. Previous comparison responses were archived; current-year testing is unchanged.';

/** The window's operations the stage calls. */
export interface StageOperations {
  /** Runs the ageing import for the prior file; null when the user cancelled the file dialog. */
  importPrior(request: { sheet: string; dateOrder: string; threshold: number; facts: Record<string, unknown> }): Promise<RetainedSource | null>;
  /** Runs the comparison of the two retained sources. */
  compare(request: ComparisonRequest): Promise<unknown>;
  now(): string;
}

const hasOverride = (o: PriorImportOptions): boolean => o.asOf !== '' || o.scale !== '' || o.dateOrder !== 'strict';

/** Imports last year's analysis; an override without the reconfirmation tick refuses before anything runs. */
export async function importPriorSource(paper: TradePaper, options: PriorImportOptions, ops: StageOperations): Promise<Outcome> {
  if (hasOverride(options) && !options.reconfirmed) return { paper, message: reconfirmOverrides, error: true };
  const facts: Record<string, unknown> = {};
  if (/^[A-Z]{3}$/.test(paper.scope.currency)) facts.currency = paper.scope.currency;
  if (options.asOf !== '') facts.as_of = options.asOf;
  if (options.scale !== '') facts.scale = Number(options.scale);
  const prior = await ops.importPrior({ sheet: options.sheet, dateOrder: options.dateOrder, threshold: paper.longDays, facts });
  if (prior === null) return { paper, message: priorCancelled };
  const set = setPriorSource(paper, prior, ops.now());
  if (!set.ok) return { paper, message: set.message, error: true };
  return { paper: set.paper, message: priorRetained };
}

/** The "Prior year was prepared differently" tick; a prepared result is archived with the message. */
export function setPreparedDifferently(paper: TradePaper, ticked: boolean, now: string): Outcome {
  const hadResult = paper.comparison.prepared !== null;
  const next = changeAssumptions(paper, { preparedDifferently: ticked }, now);
  return { paper: next, message: hadResult && next !== paper ? inputsChanged : '' };
}

/**
 * When the stage is shown with both sources and no blocker: the assumptions
 * refreshed, and when that changed nothing and the comparison is not current,
 * the comparison run and accepted unless its basis changed meanwhile.
 */
export async function prepareOnShowing(paper: TradePaper, ops: StageOperations, latest: () => TradePaper = () => paper): Promise<Outcome> {
  if (paper.source === null || paper.comparison.prior === null || comparisonBlocker(paper) !== null) return { paper, message: '' };
  const refreshed = refreshAssumptions(paper, ops.now());
  if (refreshed !== paper) return { paper: refreshed, message: '' };
  if (comparisonCurrent(paper)) return { paper, message: '' };
  const request = comparisonRequest(paper);
  if (!request.ok) return { paper, message: request.message, error: true };
  const basis = comparisonBasis(paper);
  let result: unknown;
  try {
    result = await ops.compare(request.value);
  } catch (e) {
    return { paper, message: failureText(e), error: true };
  }
  const now = latest();
  if (comparisonBasis(now) !== basis) return { paper: now, message: '' };
  const accepted = acceptComparison(now, result, ops.now());
  return accepted.ok ? { paper: accepted.paper, message: '' } : { paper: now, message: accepted.message, error: true };
}

/** Records a group procedure as performed; blank evidence or conclusion refuses and the status stays. */
export function recordGroupPerformed(paper: TradePaper, group: ComparisonGroup, evidence: string, conclusion: string): Outcome {
  if (evidence.trim() === '' || conclusion.trim() === '') {
    return { paper, message: `Write what was tested and the conclusion for ${group} before recording it as performed.`, error: true };
  }
  const groupProcedures = { ...paper.comparison.groupProcedures, [group]: { response: { status: 'completed' as const, evidence, finding: conclusion } } };
  return { paper: { ...paper, comparison: { ...paper.comparison, groupProcedures } }, message: `${group} recorded as performed. This year's test is unchanged.` };
}

export const preparedAgain = 'Earlier comparison responses were archived; current-year work and selection are unchanged.';

/**
 * "Prepare comparison": the movement threshold first set to the paper's
 * material when that is an amount of zero or more and differs, then the
 * comparison run and accepted; refused with the blocker's sentence.
 */
export async function prepareComparison(paper: TradePaper, ops: StageOperations): Promise<Outcome> {
  const blocker = comparisonBlocker(paper);
  if (blocker !== null) return { paper, message: blocker.sentence, error: true };
  const hadResult = paper.comparison.prepared !== null;
  let next = paper;
  if ((exactCents(paper.material) ?? -1n) >= 0n && paper.material !== paper.comparison.assumptions.movementThreshold) {
    next = changeAssumptions(next, { movementThreshold: paper.material }, ops.now());
  }
  const request = comparisonRequest(next);
  if (!request.ok) return { paper, message: request.message, error: true };
  let result: unknown;
  try {
    result = await ops.compare(request.value);
  } catch (e) {
    return { paper: next, message: e instanceof Error ? e.message : String((e as { message?: unknown })?.message ?? e), error: true };
  }
  const accepted = acceptComparison(next, result, ops.now());
  if (!accepted.ok) return { paper: next, message: accepted.message, error: true };
  return { paper: accepted.paper, message: hadResult ? preparedAgain : '' };
}

// ---- Item review ---------------------------------------------------------------------------

export interface ItemReviewChange {
  identity?: ComparisonReview['identity'];
  identityEvidence?: string;
  status?: ProcedureResponse['status'];
  evidence?: string;
  finding?: string;
}

/** The paper with one comparison item's review changed; this year's testing is untouched. */
export function changeItemReview(paper: TradePaper, id: string, change: ItemReviewChange): TradePaper {
  const old: ComparisonReview = paper.comparison.reviews[id] ?? { identity: 'unreviewed', identityEvidence: '', response: { status: 'not_started', evidence: '', finding: '' } };
  const review: ComparisonReview = {
    identity: change.identity ?? old.identity,
    identityEvidence: change.identityEvidence ?? old.identityEvidence,
    response: {
      ...old.response,
      status: change.status ?? old.response.status,
      evidence: change.evidence ?? old.response.evidence,
      finding: change.finding ?? old.response.finding,
    },
  };
  return { ...paper, comparison: { ...paper.comparison, reviews: { ...paper.comparison.reviews, [id]: review } } };
}

// ---- Words on the stage ----------------------------------------------------------------------

/** A money figure: the currency, a blank and the amount with its minus, separators and two decimals. */
export function moneyFigure(currency: unknown, amount: string | null | undefined): string {
  const code = typeof currency === 'string' && currency !== '' && currency !== 'unknown' ? currency : 'Unknown currency';
  const cents = exactCents(amount);
  return `${code} ${cents === null ? 'Unknown amount' : formatAmount(centsText(cents), 'input')}`;
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The count sentence under a current comparison. */
export function comparisonCountSentence(rows: readonly ComparisonRow[]): string {
  const inGroup = (g: ComparisonGroup) => rows.filter((r) => r.lookAt.includes(g)).length;
  const tested = new Set(rows.filter((r) => r.lookAt.length > 0 && r.inCurrentTest).map((r) => r.code)).size;
  const test =
    tested === 0
      ? 'None of these is already in this year\'s test.'
      : tested === 1
        ? '1 of these is already in this year\'s test and is not a second sample.'
        : `${tested} of these are already in this year's test and are not a second sample.`;
  return `${inGroup('New')} new, ${inGroup('Gone')} gone, ${counted(inGroup('Big movements'), 'big movement', 'big movements')}, ${counted(inGroup('Sign flips'), 'sign flip', 'sign flips')}. ${test} A balance in more than one group is still one balance.`;
}

/** The line after the totals on how the comparison reads the two files. */
export function basisSentence(paper: TradePaper): string {
  const totals = comparisonTotals(paper);
  const currency = paper.source?.report.currency;
  const threshold = movementThresholdShown(paper);
  const prior = totals === null ? '' : ` (${moneyFigure(currency, totals.prior)})`;
  const limit = exactCents(threshold) === null ? 'the materiality on this paper' : moneyFigure(currency, threshold);
  return `Using this year's sign, currency and control. The prior total is the prior file total${prior}. Big movements are movements of at least ${limit}.`;
}
