// The opening-balance results: every proposed opening journal (one per
// current prior-year adjustment) formed from the explanation and checked
// against its journal review, the checks across journals that share a prior
// journal, the retained earnings after the journals that are ready, the
// unresolved items of the whole review, the arithmetic issues behind the
// procedure conclusions and the fingerprint that binds procedure
// confirmations to the paper.
//
// Amounts are exact decimal texts computed on BigInt. Pure: the results are
// recomputed from the paper (with any unsaved journal reviews put in its
// place) and nothing is stored here.

import { countOf } from '@ledvik/ui-shared/display';
import { decisionCurrent } from '../explanations/paper';
import { daysInMonth } from '@ledvik/ui-shared/dates';
import { formatExactAmount, isJournalReady, parseExactAmount, reportAmount } from '@ledvik/ui-shared/opening-balance';
import { profitBridgeView, type ProfitBridgeView } from '../bridge/bridge';
import { closingBridgeOf, closingState } from '../closing/closingBasis';
import { comparisonRows, lineDifference, type Comparison, type ComparisonRow } from '../comparison/comparison';
import { sourceBinding } from '../paper/mapping';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import { movementGroupLabel, movementGroupsOfState } from '../movements/candidates';
import { movementBinding, movementReviewCurrent, openMovementGroups } from '../movements/review';
import { closingOf, explanationOf, journalReviewsOf, mappingOf, movementOf, sourceOf } from '../paper/paperParts';
import { canonicalText, journalReviewsText } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { BasisReview, Destination, ExplanationDecision, ExplanationMember, ExplanationPaper, JournalReview, JournalReviews } from '../sections/records';
import { displayDate } from '@ledvik/ui-shared/display';

export const AMOUNT_REQUIRES_WHOLE_CENTS = 'AMOUNT_REQUIRES_WHOLE_CENTS';
export const OPENING_DATE_REQUIRED = 'OPENING_DATE_REQUIRED';
export const EXPLANATION_JOURNAL_UNBALANCED = 'EXPLANATION_JOURNAL_UNBALANCED';
export const RETAINED_LINE_KEY = 'retained-income';

const EXPLANATION_METHODS = new Set(['opening-balance-explanations-v1', 'opening-balance-explanations-v2', 'opening-balance-explanations-v3']);

const MESSAGES = {
  explanationChanged: 'Review the journal again after the explanation changed.',
  openingDate: 'Establish the opening date.',
  currency: 'Confirm the source currency and whole-unit basis; no conversion is inferred.',
  priorJournal: 'Review the prior journal and evidence of its unprocessed portion.',
  retainedDestination: "Review this destination as the client's retained-earnings account.",
  rounding: 'Journal rounding review required: an exact proposed amount contains a fraction of a cent. No rounded journal is authorised.',
  sourcesUnbound: 'Confirm this explanation for the current source revisions.',
  priorSourceChanged: 'Review the prior journal against the current audited source.',
  claimedTwice: 'A processed prior-journal portion is claimed more than once.',
  originOwned: 'This prior-journal origin is owned by another explanation; review its split provenance.',
} as const;

export interface JournalLine {
  key: string;
  code: string;
  description: string;
  debit: string;
  credit: string;
}

export interface ProposedLine extends JournalLine {
  destinationRowId: string | null;
  originKeys: string[];
}

export interface DestinationBalance {
  rowId: string;
  code: string;
  description: string;
  before: string;
  effect: string;
  after: string;
}

export interface JournalResult {
  id: string;
  date: string;
  readyForReview: boolean;
  blockers: string[];
  lines: ProposedLine[];
  balances: DestinationBalance[];
  explanation: string | null;
}

export interface RowAllocation {
  row: ComparisonRow;
  difference: string | null;
  allocated: string;
  remaining: string | null;
  status: string;
}

export interface OpeningBalanceResults {
  grid: Comparison;
  rows: Map<string, ComparisonRow>;
  bridge: ProfitBridgeView | null;
  decisions: { current: ExplanationDecision[]; stale: ExplanationDecision[] };
  journals: JournalResult[];
  allocations: RowAllocation[];
  unresolved: RowAllocation[];
  /**
   * The lines left out of `unresolved` because the confirmed bridge carries
   * every balance of them whole into comparable retained earnings (retained
   * earnings, open profit and direct equity): their differences are the
   * bridge's, and what the bridge leaves over is the residual.
   */
  bridged: RowAllocation[];
  eligibleEffect: string;
  clientAfter: string | null;
  residual: string | null;
  blockers: string[];
}

export interface ArithmeticIssues {
  arithmeticIssues: string[];
  unmatchedCount: number;
  auditedRoute: boolean;
}

/**
 * What the results take besides the paper: the screen's unsaved journal
 * reviews (in place of the stored ones) and the explanation section's
 * status text of a row's allocation.
 */
export interface ResultOptions {
  reviews?: JournalReviews;
  allocationStatus?: (allocation: Omit<RowAllocation, 'status'>) => string;
}

// ---- Small helpers ----------------------------------------------------------------

const units = (amount: string) => parseExactAmount(amount);
const canonical = (value: bigint) => formatExactAmount(value);
const blank = (text: string | null | undefined) => (text ?? '').trim() === '';
const memberAmount = (member: ExplanationMember) => member.allocated ?? member.difference;

/** The texts once each, in the order they first came. */
function once(texts: Iterable<string>): string[] {
  return [...new Set(texts)];
}

// ---- Canonical text, amounts and dates -----------------------------------------------

/** Compact JSON with every object's defined members sorted by the page's locale order. */
export const canonicalJsonText = (value: unknown): string => canonicalText(value);

/** A typed review amount: "-", digits, and up to two decimals (twelve when precise); nothing else. */
export function parseReviewAmount(text: string, precise: boolean): bigint {
  const pattern = precise ? /^-?\d+(?:\.\d{1,12})?$/ : /^-?\d+(?:\.\d{1,2})?$/;
  if (!pattern.test(text)) throw new Error(AMOUNT_REQUIRES_WHOLE_CENTS);
  return parseExactAmount(text);
}

function tryReviewAmount(text: string | undefined, precise: boolean): bigint | null {
  if (typeof text !== 'string') return null;
  try {
    return parseReviewAmount(text, precise);
  } catch {
    return null;
  }
}

function realDate(text: string): [number, number, number] | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return [year, month, day];
}

/** The day after the prior closing date, "YYYY-MM-DD"; "OPENING_DATE_REQUIRED" when that is no real date. */
export function openingDate(priorClosingDate: string): string {
  const parts = realDate(priorClosingDate);
  if (!parts) throw new Error(OPENING_DATE_REQUIRED);
  let [year, month, day] = parts;
  day += 1;
  if (day > daysInMonth(year, month)) {
    day = 1;
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
  }
  const pad = (n: number, width: number) => String(n).padStart(width, '0');
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

const isReviewDate = (text: string | null | undefined) => typeof text === 'string' && realDate(text) !== null;

// ---- Proposed lines ---------------------------------------------------------------------

/** The opening journal a prior-year adjustment proposes: retained income first, then one line per other member. */
export function explanationJournalLines(kind: string, members: readonly ExplanationMember[], rows: ReadonlyMap<string, ComparisonRow>): JournalLine[] {
  if (kind !== 'priorYearAdjustment') return [];
  const sided = (key: string, code: string, description: string, value: bigint): JournalLine => ({
    key,
    code,
    description,
    debit: value > 0n ? canonical(value) : '0',
    credit: value < 0n ? canonical(-value) : '0',
  });
  const income = members.filter((m) => m.incomeStatement);
  const lines: JournalLine[] = [];
  if (income.length > 0) {
    const codes = income.map((m) => {
      const code = rows.get(m.key)?.code ?? '';
      return code === '' ? m.key : code;
    });
    const total = income.reduce((sum, m) => sum + units(memberAmount(m)), 0n);
    lines.push(sided(RETAINED_LINE_KEY, '', `Retained income (opening balance): ${codes.join(', ')}`, total));
  }
  for (const m of members) {
    if (m.incomeStatement) continue;
    const row = rows.get(m.key);
    lines.push(sided(m.key, row?.code ?? '', row ? row.description : m.key, units(memberAmount(m))));
  }
  const debits = lines.reduce((sum, l) => sum + units(l.debit), 0n);
  const credits = lines.reduce((sum, l) => sum + units(l.credit), 0n);
  if (debits !== credits) throw new Error(EXPLANATION_JOURNAL_UNBALANCED);
  return lines;
}

// ---- One journal --------------------------------------------------------------------------

const isPreciseReview = (review: JournalReview | null) => review?.precisionVersion === 1;

// Every journal of one evaluation looks at the same client source and basis
// review: their row index and the review's standing are worked out once.
const acceptedIndex = new WeakMap<SourceSnapshot, Map<string, SourceRow>>();

function acceptedById(source: SourceSnapshot): Map<string, SourceRow> {
  let index = acceptedIndex.get(source);
  if (!index) {
    index = new Map(source.rows.filter((row) => row.disposition === 'accepted').map((row) => [row.id, row]));
    acceptedIndex.set(source, index);
  }
  return index;
}

const basisResolved = (source: SourceSnapshot, review: BasisReview) => closingBridgeOf(source, review).status !== 'unresolved';

/** One proposed journal formed from its decision and checked against its review. */
export function evaluateJournalReview(
  decision: ExplanationDecision,
  rows: ReadonlyMap<string, ComparisonRow>,
  client: SourceSnapshot,
  priorClosingDate: string,
  review: JournalReview | null,
  clientReview: BasisReview | null,
): JournalResult {
  const messages: string[] = [];
  const add = (message: string) => {
    if (!messages.includes(message)) messages.push(message);
  };
  if (review && !blank(review.explanationKey) && review.explanationKey !== canonicalJsonText(decision)) add(MESSAGES.explanationChanged);
  let date = '';
  try {
    date = openingDate(priorClosingDate);
  } catch {
    add(MESSAGES.openingDate);
  }
  if (!review || blank(review.currency) || review.units !== 'whole' || blank(review.basisEvidence)) add(MESSAGES.currency);

  const precise = isPreciseReview(review);
  const adjustment = review?.adjustment ?? null;
  const account = (key: string) => rows.get(key)?.description ?? key;
  if (
    !adjustment ||
    adjustment.priorJournalId !== decision.reference ||
    blank(adjustment.evidence) ||
    blank(adjustment.reviewedBy) ||
    !isReviewDate(adjustment.reviewedOn)
  ) {
    add(MESSAGES.priorJournal);
  } else {
    const used = new Set<string>();
    for (const member of decision.members) {
      const portion = Object.prototype.hasOwnProperty.call(adjustment.portions, member.key) ? adjustment.portions[member.key] : undefined;
      let fails = portion === undefined;
      if (portion) {
        let processedTotal = 0n;
        for (const entry of portion.processed) {
          if (entry.id === '' || blank(entry.evidence) || used.has(entry.id)) fails = true;
          used.add(entry.id);
          const amount = tryReviewAmount(entry.amount, precise);
          if (amount === null) fails = true;
          else processedTotal += amount;
        }
        const supported = tryReviewAmount(portion.supported, precise);
        const remaining = tryReviewAmount(portion.remaining, precise);
        if (supported === null || remaining === null) fails = true;
        else if (supported - processedTotal !== remaining || remaining !== units(memberAmount(member))) fails = true;
      }
      if (fails) add(`Establish the supported unprocessed portion for ${account(member.key)}.`);
    }
  }

  const binding = sourceBinding(client);
  const accepted = acceptedById(client);
  const counted = (destination: Destination | null | undefined): SourceRow | null =>
    destination &&
    destination.sourceBinding === binding &&
    !blank(destination.evidence) &&
    !blank(destination.reviewedBy) &&
    isReviewDate(destination.reviewedOn)
      ? (accepted.get(destination.rowId) ?? null)
      : null;
  const retainedBasisReady =
    clientReview !== null && clientReview.confirmed && clientReview.sourceBinding === binding && basisResolved(client, clientReview);
  const retainedIds = new Set(clientReview?.retainedRowIds ?? []);
  const members = new Map(decision.members.map((m) => [m.key, m]));
  const lines: ProposedLine[] = [];
  for (const line of explanationJournalLines(decision.kind, decision.members, rows)) {
    const retainedLine = line.key === RETAINED_LINE_KEY;
    let row: SourceRow | null;
    if (retainedLine) {
      row = counted(review?.retainedDestination);
      if (row && (!retainedBasisReady || !retainedIds.has(row.id))) add(MESSAGES.retainedDestination);
    } else {
      const stored = review?.destinations && Object.prototype.hasOwnProperty.call(review.destinations, line.key) ? review.destinations[line.key] : null;
      row = counted(stored);
      if (!row) {
        const candidates = (members.get(line.key)?.clientRowIds ?? []).filter((id) => accepted.has(id));
        row = candidates.length === 1 ? (accepted.get(candidates[0]) as SourceRow) : null;
      }
    }
    if (!row || typeof row.amount !== 'string') add(`Choose destination account for ${retainedLine ? 'opening retained earnings' : line.description}.`);
    lines.push({
      ...line,
      code: row?.accountCode ?? '',
      description: row ? row.description : 'Choose destination account',
      destinationRowId: row?.id ?? null,
      originKeys: retainedLine ? decision.members.filter((m) => m.incomeStatement).map((m) => m.key) : [line.key],
    });
  }
  if (lines.some((l) => !isJournalReady(l.debit) || !isJournalReady(l.credit))) add(MESSAGES.rounding);

  const balances: DestinationBalance[] = [];
  const byRow = new Map<string, { row: SourceRow; effect: bigint }>();
  for (const line of lines) {
    if (line.destinationRowId === null) continue;
    const row = accepted.get(line.destinationRowId) as SourceRow;
    if (typeof row.amount !== 'string') continue;
    const entry = byRow.get(row.id) ?? { row, effect: 0n };
    entry.effect += units(line.debit) - units(line.credit);
    byRow.set(row.id, entry);
  }
  for (const { row, effect } of byRow.values()) {
    const before = row.amount as string;
    balances.push({ rowId: row.id, code: row.accountCode ?? '', description: row.description, before, effect: canonical(effect), after: canonical(units(before) + effect) });
  }
  const ready = messages.length === 0;
  return {
    id: decision.id,
    date,
    readyForReview: ready,
    blockers: messages,
    lines,
    balances,
    explanation: ready ? journalNarrative(decision, adjustment?.evidence ?? '', date, lines, balances) : null,
  };
}

function journalNarrative(decision: ExplanationDecision, evidence: string, date: string, lines: ProposedLine[], balances: DestinationBalance[]): string {
  const lineSentences = lines.map((l) => {
    const credit = l.debit === '0';
    return `${credit ? 'Credit' : 'Debit'} ${l.description} (${l.code === '' ? 'No code supplied' : l.code}) ${credit ? l.credit : l.debit}.`;
  });
  const balanceSentences = balances.map((b) => `${b.description}: ${b.before} before, ${b.after} after.`);
  return `The prior adjustment ${decision.reference} is supported by ${evidence}. Only the reviewed unprocessed portions are proposed at ${displayDate(date)}. ${lineSentences.join(' ')} ${balanceSentences.join(' ')}`;
}

// ---- Across journals -------------------------------------------------------------------------

interface Reviewed {
  result: JournalResult;
  review: JournalReview | null;
}

function block(entry: Reviewed, message: string) {
  const result = entry.result;
  if (!result.blockers.includes(message)) result.blockers.push(message);
  result.readyForReview = false;
  result.explanation = null;
}

function checkAcrossJournals(journals: Reviewed[], prior: SourceSnapshot | null, explanationBound: boolean) {
  const priorBinding = prior ? sourceBinding(prior) : null;
  for (const entry of journals) {
    if (!explanationBound) block(entry, MESSAGES.sourcesUnbound);
    const binding = entry.review?.priorBinding ?? '';
    if (binding !== '' && priorBinding !== null && binding !== priorBinding) block(entry, MESSAGES.priorSourceChanged);
  }
  const claims = new Map<string, Set<number>>();
  const origins = new Map<string, { memberKey: string; journals: number[] }>();
  journals.forEach((entry, index) => {
    const adjustment = entry.review?.adjustment;
    if (!adjustment) return;
    const binding = entry.review?.priorBinding ?? '';
    for (const [memberKey, portion] of Object.entries(adjustment.portions)) {
      const origin = JSON.stringify([binding, adjustment.priorJournalId, memberKey]);
      const known = origins.get(origin) ?? { memberKey, journals: [] };
      if (!known.journals.includes(index)) known.journals.push(index);
      origins.set(origin, known);
      for (const processed of portion.processed) {
        const claim = JSON.stringify([binding, adjustment.priorJournalId, processed.id]);
        const holders = claims.get(claim) ?? new Set<number>();
        holders.add(index);
        claims.set(claim, holders);
      }
    }
  });
  for (const holders of claims.values()) {
    if (holders.size > 1) for (const index of holders) block(journals[index], MESSAGES.claimedTwice);
  }
  for (const { memberKey, journals: owners } of origins.values()) {
    if (owners.length < 2) continue;
    if (!splitConsistent(owners.map((i) => journals[i].review as JournalReview), memberKey)) {
      for (const index of owners) block(journals[index], MESSAGES.originOwned);
    }
  }
}

function splitConsistent(reviews: JournalReview[], memberKey: string): boolean {
  const first = reviews[0].adjustment?.split;
  if (!first || blank(first.id) || blank(first.evidence)) return false;
  const totalText = Object.prototype.hasOwnProperty.call(first.supportedTotals, memberKey) ? first.supportedTotals[memberKey] : undefined;
  const parts: bigint[] = [];
  const partIds = new Set<string>();
  for (const review of reviews) {
    const split = review.adjustment?.split;
    if (!split || blank(split.partId) || split.id !== first.id || blank(split.evidence)) return false;
    const own = Object.prototype.hasOwnProperty.call(split.supportedTotals, memberKey) ? split.supportedTotals[memberKey] : undefined;
    if (own !== totalText) return false;
    partIds.add(split.partId);
    const part = tryReviewAmount(review.adjustment?.portions[memberKey]?.supported, isPreciseReview(review));
    if (part === null) return false;
    parts.push(part);
  }
  if (partIds.size !== reviews.length) return false;
  const total = tryReviewAmount(totalText, isPreciseReview(reviews[0]));
  if (total === null) return false;
  const positive = total > 0n;
  if (parts.some((part) => part !== 0n && part > 0n !== positive)) return false;
  const size = (n: bigint) => (n < 0n ? -n : n);
  return size(parts.reduce((sum, part) => sum + part, 0n)) <= size(total);
}

// ---- Decisions ---------------------------------------------------------------------------------

/** Whether a confirmed decision still matches its comparison lines (and, with a bridge, their income-statement side). */
function decisionIsCurrent(decision: ExplanationDecision, rows: ReadonlyMap<string, ComparisonRow>, incomeKeys: ReadonlySet<string> | null): boolean {
  return decision.status === 'confirmed' && decisionCurrent(decision, rows, incomeKeys);
}

function explanationBoundTo(explanation: ExplanationPaper | null, prior: SourceSnapshot | null, client: SourceSnapshot | null): boolean {
  return (
    explanation !== null &&
    prior !== null &&
    client !== null &&
    EXPLANATION_METHODS.has(explanation.methodVersion) &&
    explanation.priorBinding === sourceBinding(prior) &&
    explanation.clientBinding === sourceBinding(client)
  );
}

/** A plain allocation status for pages that pass none of their own. */
function plainAllocationStatus(allocation: Omit<RowAllocation, 'status'>): string {
  if (allocation.difference === null) return 'Needs explanation';
  if (units(allocation.difference) === 0n && units(allocation.allocated) === 0n) return 'Agrees';
  if (allocation.remaining === '0') return 'Explained';
  return units(allocation.allocated) === 0n ? 'Needs explanation' : 'Partly explained';
}

// ---- Lines the bridge accounts for ---------------------------------------------------------------

/**
 * Whether a matched line's difference is carried whole by the confirmed
 * bridge: each of its rows is a retained-earnings, open-profit (taken at its
 * full balance) or direct-equity row of its side's confirmed review, or has
 * a nil balance, and at least one is such a row. A row under a profit
 * portion or a report-only profit enters the bridge in part or not at all,
 * so its line is not the bridge's.
 */
function accountedForByBridge(bridge: ProfitBridgeView): (row: ComparisonRow) => boolean {
  const carried = (review: BasisReview | null) => {
    const whole = new Set<string>();
    if (!review) return whole;
    for (const id of review.retainedRowIds) whole.add(id);
    for (const id of review.equityRowIds) whole.add(id);
    if (review.representation !== 'reportOnly') {
      for (const id of review.profitRowIds) if (!review.profitPortions || !Object.prototype.hasOwnProperty.call(review.profitPortions, id)) whole.add(id);
    }
    return whole;
  };
  const audited = carried(bridge.audited.saved);
  const client = carried(bridge.client.saved);
  // A portion of the whole balance still carries the row whole.
  const portion = (review: BasisReview | null, row: SourceRow) => {
    const entry = review?.profitPortions?.[row.id];
    if (entry === undefined || typeof row.amount !== 'string' || !review?.profitRowIds.includes(row.id) || review.representation === 'reportOnly') return false;
    try {
      return units(entry.amount) === units(row.amount);
    } catch {
      return false;
    }
  };
  return (line) => {
    if (line.groupId === null || line.duplicateCode || line.difference === null) return false;
    let any = false;
    const check = (rows: SourceRow[], whole: Set<string>, review: BasisReview | null) =>
      rows.every((row) => {
        if (whole.has(row.id) || portion(review, row)) {
          any = true;
          return true;
        }
        return typeof row.amount === 'string' && units(row.amount) === 0n;
      });
    return check(line.auditedRows, audited, bridge.audited.saved) && check(line.clientRows, client, bridge.client.saved) && any;
  };
}

// ---- Results -------------------------------------------------------------------------------------

const snapshotOf = (paper: SetupPaper, side: 'prior' | 'client') => sourceOf(paper, side) as unknown as SourceSnapshot | null;

const resultsOfPaper = new WeakMap<SetupPaper, OpeningBalanceResults>();

/** Every proposed journal, the retained earnings after the ready ones and the unresolved items of the review. */
export function openingBalanceResults(paper: SetupPaper, options: ResultOptions = {}): OpeningBalanceResults {
  // The paper is replaced, never changed in place, so its own results are worked out once.
  if (options.reviews !== undefined || options.allocationStatus !== undefined) return computeResults(paper, options);
  let results = resultsOfPaper.get(paper);
  if (!results) {
    results = computeResults(paper, options);
    resultsOfPaper.set(paper, results);
  }
  return results;
}

function computeResults(paper: SetupPaper, options: ResultOptions): OpeningBalanceResults {
  const prior = snapshotOf(paper, 'prior');
  const client = snapshotOf(paper, 'client');
  const mapping = mappingOf(paper);
  const closing = closingOf(paper);
  const explanation = explanationOf(paper);
  const reviews = options.reviews ?? journalReviewsOf(paper);
  const grid = comparisonRows(prior, client, mapping);
  const rows = new Map(grid.rows.map((row) => [row.key, row]));
  const confirmed = (explanation?.decisions ?? []).filter((d) => d.status === 'confirmed');

  let bridge: ProfitBridgeView | null = null;
  let incomeKeys: ReadonlySet<string> | null = null;
  if (prior && client) {
    bridge = profitBridgeView(prior, client, grid.rows, closing, (keys) => confirmed.filter((d) => decisionIsCurrent(d, rows, keys)));
    incomeKeys = bridge.incomeKeys;
  }
  const current = confirmed.filter((d) => decisionIsCurrent(d, rows, incomeKeys));
  const stale = confirmed.filter((d) => !current.includes(d));
  const clientReview = closing?.clientReview ?? null;
  const bound = explanationBoundTo(explanation, prior, client);

  const reviewed: Reviewed[] = [];
  if (client) {
    const priorClosingDate = typeof paper.priorClosingDate === 'string' ? paper.priorClosingDate : '';
    for (const decision of current.filter((d) => d.kind === 'priorYearAdjustment')) {
      const review = Object.prototype.hasOwnProperty.call(reviews, decision.id) ? reviews[decision.id] : null;
      reviewed.push({ result: evaluateJournalReview(decision, rows, client, priorClosingDate, review, clientReview), review });
    }
    checkAcrossJournals(reviewed, prior, bound);
  }
  const journals = reviewed.map((entry) => entry.result);

  const retainedIds = new Set(clientReview?.retainedRowIds ?? []);
  let eligible = 0n;
  for (const journal of journals.filter((j) => j.readyForReview)) {
    for (const line of journal.lines) {
      if (line.destinationRowId !== null && retainedIds.has(line.destinationRowId)) eligible += units(line.debit) - units(line.credit);
    }
  }
  const clientComparable = bridge?.client.comparable ?? null;
  const clientAfter = clientComparable === null ? null : canonical(units(clientComparable) + eligible);
  const auditedComparable = bridge?.audited.comparable ?? null;
  const residual = auditedComparable === null || clientAfter === null ? null : canonical(units(auditedComparable) - units(clientAfter));

  const allocatedByKey = new Map<string, bigint>();
  for (const decision of current) {
    for (const member of decision.members) allocatedByKey.set(member.key, (allocatedByKey.get(member.key) ?? 0n) + units(memberAmount(member)));
  }
  const statusOf = options.allocationStatus ?? plainAllocationStatus;
  const allocations: RowAllocation[] = grid.rows.map((row) => {
    const difference = lineDifference(row);
    const allocated = allocatedByKey.get(row.key) ?? 0n;
    const base = {
      row,
      difference,
      allocated: canonical(allocated),
      remaining: difference === null ? null : canonical(units(difference) - allocated),
    };
    return { ...base, status: statusOf(base) };
  });
  const open = allocations.filter((a) => a.remaining === null || a.remaining !== '0' || a.row.groupId === null || a.row.duplicateCode);
  const bridgedLine = bridge?.confirmed ? accountedForByBridge(bridge) : () => false;
  const bridged = open.filter((a) => a.status !== 'Needs evidence' && bridgedLine(a.row));
  const unresolved = open.filter((a) => !bridged.includes(a));

  const blockers: string[] = [];
  if (!bridge || !bridge.confirmed) blockers.push('Confirm both source bases.');
  if (residual === null) blockers.push('Retained earnings cannot yet be compared.');
  else if (residual !== '0') blockers.push(`Retained-earnings residual ${residual}.`);
  for (const a of unresolved) {
    const reason = a.row.duplicateCode ? 'Review duplicate account code' : a.row.groupId !== null ? a.status : 'Review account identity';
    blockers.push(`${reason}: ${a.row.description} (${a.remaining ?? 'unknown'}).`);
  }
  if (stale.length > 0) blockers.push(`${countOf(stale.length, 'explanation')} ${stale.length === 1 ? 'requires' : 'require'} review against current evidence.`);
  if ((explanation?.decisions ?? []).some((d) => d.status === 'draft')) blockers.push('Incomplete explanation draft remains.');
  if (explanation && prior && client && !bound) blockers.push('Explanation sources changed.');
  for (const journal of journals) for (const message of journal.blockers) blockers.push(`${journal.id}: ${message}`);

  return {
    grid,
    rows,
    bridge,
    decisions: { current, stale },
    journals,
    allocations,
    unresolved,
    bridged,
    eligibleEffect: canonical(eligible),
    clientAfter,
    residual,
    blockers: once(blockers),
  };
}

// ---- Lines the bridge leaves settled, for every screen ---------------------------------------------

/** The status every screen shows for a line the confirmed bridge carries whole. */
export const BRIDGED_STATUS = 'Accounted for by the confirmed bridge';

export interface BridgedLines {
  /** The comparison keys of the lines. */
  keys: ReadonlySet<string>;
  /** Their source rows' ids, of both files. */
  rowIds: ReadonlySet<string>;
}

/** The lines of the paper's results that the confirmed bridge carries whole, as the journals stage leaves them out. */
export function bridgedLines(paper: SetupPaper): BridgedLines {
  const bridged = openingBalanceResults(paper).bridged;
  const rowIds = new Set<string>();
  for (const a of bridged) for (const row of [...a.row.auditedRows, ...a.row.clientRows]) rowIds.add(row.id);
  return { keys: new Set(bridged.map((a) => a.row.key)), rowIds };
}

/** Whether a group of source rows lies wholly in lines the bridge carries. */
export const groupBridged = (lines: BridgedLines, rowIds: readonly string[]): boolean => rowIds.length > 0 && rowIds.every((id) => lines.rowIds.has(id));

// ---- Whether the result is final ----------------------------------------------------------------

/**
 * Whether the opening-balance result is still a draft: while a procedure is
 * unconfirmed or the conclusion is not confirmed for this result, and while
 * items stay unresolved that no conclusion has taken up. A conclusion
 * confirmed with documented exceptions is confirmed against the findings,
 * every unresolved item among them, so it carries them: an item that cannot
 * be explained (a one-sided posting error, say) ends there, named in the
 * conclusion, and the result is final. Unsaved journal reviews keep it a
 * draft, since the conclusion was confirmed without them.
 */
export function resultIsDraft(
  unresolvedCount: number,
  procedures: { complete: boolean; conclusionCurrent: boolean; concluded: string },
  unsavedReviews = false,
): boolean {
  if (!procedures.complete || !procedures.conclusionCurrent) return true;
  if (unresolvedCount === 0) return false;
  return procedures.concluded !== 'confirmedWithExceptions' || unsavedReviews;
}

/** The line that says a final result still holds unresolved items, carried in the conclusion. */
export const carriedText = (count: number): string =>
  `${count === 1 ? '1 unresolved item is' : `${count} unresolved items are`} carried in the conclusion as documented exceptions.`;

// ---- Arithmetic issues -------------------------------------------------------------------------------

/** The arithmetic findings the procedure conclusions and the journals screen report. */
export function arithmeticIssues(paper: SetupPaper, options: ResultOptions = {}): ArithmeticIssues {
  const schema = typeof paper.schemaVersion === 'number' ? paper.schemaVersion : 1;
  const results = schema >= 2 ? openingBalanceResults(paper, options) : null;
  const issues: string[] = results ? [...results.blockers] : [];
  const auditedRoute = paper.priorAuditStatus === 'audited';
  let unmatchedCount = 0;
  if (auditedRoute) {
    const prior = snapshotOf(paper, 'prior');
    const client = snapshotOf(paper, 'client');
    const mapping = mappingOf(paper);
    const closing = closingOf(paper);
    if (!prior || !client || !mapping || !closing) {
      issues.push('Audited source, mapping or closing-basis review is incomplete');
    } else {
      // A failing evaluation keeps what was found before it.
      const step = issues;
      try {
        const state = closingState(prior, client, mapping, closing);
        if (!state.confirmed) step.push('Closing-basis review requires confirmation for current sources');
        const comparison = state.comparison;
        if (comparison) {
          for (const name of ['priorVsAfs', 'clientVsAfs', 'clientVsPrior'] as const) {
            if (results && name === 'clientVsPrior') continue;
            if (results && name === 'clientVsAfs') {
              if (results.clientAfter === null || comparison.afsAmount === null) step.push('Client after proposed journals vs AFS unavailable');
              else {
                const difference = canonical(units(results.clientAfter) - units(comparison.afsAmount));
                if (difference !== '0') step.push(`Client after proposed journals vs AFS: ${difference}`);
              }
              continue;
            }
            const value = comparison.checks[name];
            if (value === null) step.push(`${name} unavailable`);
            else if (value !== '0') step.push(`${name}: ${value}`);
          }
          unmatchedCount = comparison.unmatchedPrior.length + comparison.unmatchedClient.length;
        }
        for (const [side, bridge] of [
          ['Prior', state.priorBridge],
          ['Client', state.clientBridge],
        ] as const) {
          if (bridge.status === 'limited') step.push(`${side} source supports a limited comparison only`);
          if (bridge.review.scope === 'completeLedger' && units(bridge.rawTotal) !== 0n) step.push(`${side} complete-ledger control: ${bridge.rawTotal}`);
        }
        if (!results && comparison) {
          for (const line of comparison.nominalLines) {
            if (units(line.difference) !== 0n) step.push(`Comparable nominal difference ${line.id}: ${line.difference}`);
          }
        }
        if (state.canSuggestMovements) {
          const groups = movementGroupsOfState(state).groups;
          const movement = movementOf(paper);
          const fits = movement !== null && movementReviewCurrent(movement, movementBinding(state.key, groups));
          if (movement !== null && !fits) step.push('Movement review is stale for current evidence');
          if (!results) {
            for (const group of fits ? openMovementGroups(groups, movement) : groups) {
              if (group.category !== 'retained' && units(group.difference) !== 0n) step.push(`Unresolved account difference on ${movementGroupLabel(group)}: R ${reportAmount(group.difference)}`);
            }
          }
        }
      } catch {
        issues.push('Reconciliation could not be evaluated for current sources');
      }
    }
  }
  return { arithmeticIssues: issues, unmatchedCount, auditedRoute };
}

// ---- Evidence fingerprint --------------------------------------------------------------------------------

/** The text every procedure confirmation is bound to: the engagement, both sources, every section's state and the journal reviews. */
export function openingPositionFingerprint(paper: SetupPaper): string {
  const field = (name: string) => (paper[name] === undefined ? null : paper[name]);
  const sourceFacts = (side: 'prior' | 'client') => {
    const s = snapshotOf(paper, side);
    return s
      ? [s.role, s.sourceRevision, s.byteFingerprint, s.selectionFingerprint, s.acceptedTotal, s.scope, s.profitRepresentation, s.closingBasis]
      : null;
  };
  const mapping = mappingOf(paper);
  const closing = closingOf(paper);
  const movement = movementOf(paper);
  const explanation = explanationOf(paper);
  return JSON.stringify([
    field('clientName'),
    field('yearEnd'),
    field('priorClosingDate'),
    field('engagementType'),
    field('priorAuditStatus'),
    field('provider'),
    field('comparativeBasis'),
    sourceFacts('prior'),
    sourceFacts('client'),
    mapping ? [mapping.revision, mapping.priorBinding, mapping.clientBinding] : null,
    closing ? [closing.revision, closing.confirmationKey ?? null] : null,
    movement ? [movement.revision, movement.binding] : null,
    explanation ? [explanation.revision, explanation.priorBinding, explanation.clientBinding, explanation.decisions] : null,
    paper.journalReviews === undefined || paper.journalReviews === null ? null : journalReviewsText(journalReviewsOf(paper)),
  ]);
}
