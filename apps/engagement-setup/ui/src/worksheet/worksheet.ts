// What the account comparison worksheet shows and allows, worked out from
// the comparison lines: the lines of the current view (scope, nil lines,
// search, filter), which lines can be chosen, why the match buttons are
// off, the heading's state text, the totals of the view, and the mapping
// changes behind each action. Pure: the screen keeps the state and saves.

import { formatExactAmount, parseExactAmount, reportAmount, sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import type { InferenceAnswers } from '../bridge/bridge';
import type { ClosingPaper, ExplanationPaper, MappingPaper } from '../sections/records';
import { classificationFacts, type ClassificationFacts } from './classification';
import { explanationSuggestions, type RowClasses } from '../explanations/suggestions';
import { lineExplanationState, type IncomeKeys, type LineExplanationState } from '../explanations/paper';
import { addManualGroup, unmapGroup } from '../paper/mappingActions';
import {
  comparisonRows,
  comparisonSummary,
  identityProposals,
  lineDifference,
  type Comparison,
  type ComparisonRow,
  type ComparisonSummary,
  type IdentityProposal,
} from '../comparison/comparison';
import { isMappingCurrent, proposeExactMapping } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';

export type WorksheetFilter = 'all' | 'review' | 'unmatched';

/** What the worksheet is built from: the sources, the comparison through the mapping, and the closing classification. */
export interface WorksheetFacts {
  prior: SourceSnapshot | null;
  client: SourceSnapshot | null;
  comparison: Comparison;
  explanation: ExplanationPaper | null;
  incomeKeys: IncomeKeys;
  rowClasses: RowClasses;
}

/** The comparison of the paper's sources and the classification over its lines. */
export function worksheetFacts(
  prior: SourceSnapshot | null,
  client: SourceSnapshot | null,
  mapping: MappingPaper | null,
  closing: ClosingPaper | null,
  explanation: ExplanationPaper | null,
  answers: { prior?: InferenceAnswers; client?: InferenceAnswers } = {},
): WorksheetFacts & { classification: ClassificationFacts } {
  const comparison = comparisonRows(prior, client, mapping);
  const classification = classificationFacts(prior, client, comparison.rows, closing, explanation, answers);
  return { prior, client, comparison, explanation, incomeKeys: classification.incomeKeys, rowClasses: classification.rowClasses, classification };
}

/** The lines with everything the view needs of them, rebuilt when a source, the mapping or the explanations change. */
export interface WorksheetModel {
  comparison: Comparison;
  both: boolean;
  linesByKey: Map<string, ComparisonRow>;
  proposals: IdentityProposal[];
  /** Line key to its proposal. */
  proposalOf: Map<string, IdentityProposal>;
  states: Map<string, LineExplanationState>;
  /** Keys of lines in a suggested grouping. */
  suggested: Set<string>;
  /** Lower-cased texts a search looks through, per line. */
  searchText: Map<string, string>;
}

const isZero = (amount: string | null) => amount !== null && parseExactAmount(amount) === 0n;

export function worksheetModel(facts: WorksheetFacts): WorksheetModel {
  const comparison = facts.comparison;
  const both = facts.prior !== null && facts.client !== null;
  const linesByKey = new Map(comparison.rows.map((line) => [line.key, line]));
  const proposals = both ? identityProposals(comparison.rows) : [];
  const proposalOf = new Map<string, IdentityProposal>();
  for (const p of proposals) {
    proposalOf.set(p.auditedKey, p);
    proposalOf.set(p.clientKey, p);
  }
  const states = new Map<string, LineExplanationState>();
  for (const line of comparison.rows) states.set(line.key, lineExplanationState(line, facts.explanation, linesByKey, facts.incomeKeys));
  const suggested = new Set<string>();
  if (both) for (const s of explanationSuggestions(comparison.rows, facts.explanation, facts.incomeKeys, facts.rowClasses)) for (const key of s.keys) suggested.add(key);
  const searchText = new Map<string, string>();
  for (const line of comparison.rows) {
    const parts = [line.code, line.otherCode ?? '', line.description];
    for (const row of [...line.auditedRows, ...line.clientRows]) parts.push(row.accountCode ?? '', row.description);
    searchText.set(line.key, parts.join('\n').toLowerCase());
  }
  return { comparison, both, linesByKey, proposals, proposalOf, states, suggested, searchText };
}

// ---- Line facts --------------------------------------------------------------------

/** A line in no group (or its one-sided group still open to matching) that only one file holds. */
export const isUnmatchedOneSided = (line: ComparisonRow) => (line.status === 'auditedOnly' || line.status === 'clientOnly') && !line.confirmedOneSided;

/** A non-zero line difference with a non-zero remainder. */
export function stillToExplain(model: WorksheetModel, line: ComparisonRow): boolean {
  const difference = lineDifference(line);
  const remaining = model.states.get(line.key)?.remaining ?? null;
  return difference !== null && !isZero(difference) && remaining !== null && !isZero(remaining);
}

export const selectable = (model: WorksheetModel, line: ComparisonRow) => model.both && (isUnmatchedOneSided(line) || stillToExplain(model, line));

/** An unexplained remainder or an identity proposal. */
export const needsReview = (model: WorksheetModel, line: ComparisonRow) => {
  const remaining = model.states.get(line.key)?.remaining ?? null;
  return model.proposalOf.has(line.key) || (remaining !== null && !isZero(remaining));
};

const carriesWork = (model: WorksheetModel, line: ComparisonRow) =>
  (model.states.get(line.key)?.decisions.length ?? 0) > 0 || model.suggested.has(line.key) || model.proposalOf.has(line.key);

// ---- The view --------------------------------------------------------------------------

export interface ViewChoice {
  search: string;
  filter: WorksheetFilter;
  analyseIncome: boolean;
  showNil: boolean;
}

export interface WorksheetView {
  lines: ComparisonRow[];
  counts: Record<WorksheetFilter, number>;
  /** Income and expense lines outside the balance-sheet scope, and how many of them differ. */
  hiddenIncome: number;
  hiddenIncomeDifferences: number;
  /** Hidden income lines still needing a review. */
  hiddenIncomeToReview: number;
  hiddenNil: number;
  incomeOffered: boolean;
  nilOffered: boolean;
}

export function worksheetView(model: WorksheetModel, incomeKeys: IncomeKeys, choice: ViewChoice): WorksheetView {
  const query = choice.search.trim().toLowerCase();
  let hiddenIncome = 0;
  let hiddenIncomeDifferences = 0;
  let hiddenIncomeToReview = 0;
  let hiddenNil = 0;
  let incomeOffered = false;
  const shown: ComparisonRow[] = [];
  for (const line of model.comparison.rows) {
    if (incomeKeys.has(line.key)) {
      incomeOffered = true;
      if (!choice.analyseIncome) {
        hiddenIncome += 1;
        const difference = lineDifference(line);
        if (difference !== null && !isZero(difference)) hiddenIncomeDifferences += 1;
        if (model.both && needsReview(model, line)) hiddenIncomeToReview += 1;
        continue;
      }
    }
    if (line.zeroBalance && !choice.showNil && !carriesWork(model, line)) {
      hiddenNil += 1;
      continue;
    }
    if (query !== '' && !(model.searchText.get(line.key) as string).includes(query)) continue;
    shown.push(line);
  }
  const counts = {
    all: shown.length,
    review: shown.filter((line) => needsReview(model, line)).length,
    unmatched: shown.filter((line) => line.status === 'auditedOnly' || line.status === 'clientOnly').length,
  };
  const filter = model.both ? choice.filter : 'all';
  const lines =
    filter === 'review'
      ? shown.filter((line) => needsReview(model, line))
      : filter === 'unmatched'
        ? shown.filter((line) => line.status === 'auditedOnly' || line.status === 'clientOnly')
        : shown;
  return {
    lines,
    counts,
    hiddenIncome,
    hiddenIncomeDifferences,
    hiddenIncomeToReview,
    hiddenNil,
    incomeOffered,
    nilOffered: hiddenNil > 0 || (choice.showNil && model.comparison.rows.some((line) => line.zeroBalance)),
  };
}

/** Whether anything in the scope (whatever the search or filter) still needs a review. */
export function scopeNeedsReview(model: WorksheetModel, incomeKeys: IncomeKeys, analyseIncome: boolean): boolean {
  if (!model.both) return false;
  return model.comparison.rows.some((line) => (analyseIncome || !incomeKeys.has(line.key)) && needsReview(model, line));
}

// ---- Texts ------------------------------------------------------------------------------

/**
 * The name of each line's selection box: its code (its description when it
 * has none), and, where two lines in view share that name (the two halves of
 * a match just removed), the file it stands in and its description too.
 */
export function selectionNames(lines: readonly ComparisonRow[]): Map<string, string> {
  const plain = (line: ComparisonRow) => (line.code !== '' ? line.code : line.description);
  const count = new Map<string, number>();
  for (const line of lines) count.set(plain(line), (count.get(plain(line)) ?? 0) + 1);
  const where = (line: ComparisonRow) => (line.status === 'auditedOnly' ? 'audited file only' : line.status === 'clientOnly' ? 'client file only' : 'both files');
  return new Map(
    lines.map((line) => {
      const name = plain(line);
      return [line.key, (count.get(name) ?? 0) > 1 ? `${name} ${line.description} (${where(line)})` : name];
    }),
  );
}

/** A line's or row's code as shown, "No code supplied" when empty. */
export const codeText = (code: string) => (code === '' ? 'No code supplied' : code);

/** An amount as the page shows money: spaces between thousands, negatives in brackets; none as a dash. */
export const shownAmount = (amount: string | null | undefined) => (amount === null || amount === undefined ? '\u2014' : reportAmount(amount));

export const MATCH_TEXTS = {
  notUnmatched: 'Only unmatched rows can be matched. Clear the selection or choose rows that are only in one file.',
  saving: 'This engagement is saving. Match the accounts when the save finishes.',
  noReason: 'Write why these accounts belong together. Match stays off until that reason is filled in.',
  sides: 'Choose at least one row that is only in the audited file and one that is only in the client file.',
  onlySaving: 'This engagement is saving. Confirm the row when the save finishes.',
  onlyNoReason: 'Write why this account is only in one file. The button stays off until that reason is filled in.',
} as const;

/** A line by its account code as the worksheet names it, with the client's code when that differs. */
const matchName = (line: ComparisonRow) => {
  const own = line.code !== '' ? line.code : line.description;
  return line.otherCode !== null ? `${own} · client ${line.otherCode}` : own;
};

/** Why "Match selected accounts" is off, or null when it is on. */
export function matchBlock(selected: readonly ComparisonRow[], saving: boolean, reason: string): string | null {
  if (!selected.every(isUnmatchedOneSided)) {
    // Name the matches in the way, so the auditor knows which row's "Remove this match" comes first.
    const matched = selected.filter((line) => line.groupId !== null);
    if (matched.length === 0) return MATCH_TEXTS.notUnmatched;
    const names = matched.map(matchName).join(', ');
    const where = matched.length === 1 ? 'its row' : 'each row';
    return `${MATCH_TEXTS.notUnmatched} First remove the match of ${names}: open ${where} with Details and use "Remove this match".`;
  }
  if (saving) return MATCH_TEXTS.saving;
  if (reason.trim() === '') return MATCH_TEXTS.noReason;
  if (!selected.some((l) => l.status === 'auditedOnly') || !selected.some((l) => l.status === 'clientOnly')) return MATCH_TEXTS.sides;
  return null;
}

/** Why "Confirm it is only in this file" is off, or null when it is on. */
export function onlyInFileBlock(saving: boolean, reason: string): string | null {
  if (saving) return MATCH_TEXTS.onlySaving;
  if (reason.trim() === '') return MATCH_TEXTS.onlyNoReason;
  return null;
}

/** The heading's state text without proposals' own lines: the first that applies, or the count of lines to explain. */
export function worksheetStateText(model: WorksheetModel, view: WorksheetView, incomeKeys: IncomeKeys, analyseIncome: boolean, saving: boolean): string | null {
  if (saving && model.proposals.length > 0) return 'This engagement is saving. Review the account identities when the save finishes.';
  if (saving) return 'This engagement is saving. Review the differences when the save finishes.';
  if (!scopeNeedsReview(model, incomeKeys, analyseIncome)) {
    if (!analyseIncome && view.hiddenIncomeToReview > 0) {
      const n = view.hiddenIncomeToReview;
      return `${n} income and expense difference${n === 1 ? ' is' : 's are'} outside this balance-sheet view. Tick Analyse income statement, then use Review differences.`;
    }
    return 'Nothing in this view still needs a review. Continue to Retained earnings, or open Journals and results when you are ready to write the paper.';
  }
  return null;
}

const NO_LINES: ReadonlySet<string> = new Set();

/**
 * "3 differences in this view. Review possible reclasses next.", the lines
 * the confirmed bridge carries (by key) counted apart, since nothing is left
 * of them to explain.
 */
export function differencesInViewText(model: WorksheetModel, lines: readonly ComparisonRow[], bridgedKeys: ReadonlySet<string> = NO_LINES): string {
  const differing = lines.filter((line) => {
    const remaining = model.states.get(line.key)?.remaining ?? null;
    return remaining !== null && !isZero(remaining);
  });
  const bridged = differing.filter((line) => bridgedKeys.has(line.key)).length;
  const n = differing.length - bridged;
  const carried = bridged === 0 ? '' : ` ${bridged} more ${bridged === 1 ? 'is' : 'are'} accounted for by the confirmed bridge.`;
  return `${n} difference${n === 1 ? '' : 's'} in this view. Review possible reclasses next.${carried}`;
}

// ---- Totals -------------------------------------------------------------------------------

export interface ViewTotals {
  audited: string | null;
  client: string | null;
  net: string;
  unexplained: string;
  summary: ComparisonSummary;
}

/** The view's totals; the unexplained total leaves out the lines the confirmed bridge carries (by key). */
export function viewTotals(
  model: WorksheetModel,
  lines: readonly ComparisonRow[],
  facts: Pick<WorksheetFacts, 'prior' | 'client'>,
  bridgedKeys: ReadonlySet<string> = NO_LINES,
): ViewTotals {
  const audited = facts.prior ? sumExactAmounts(lines.flatMap((l) => (l.audited === null ? [] : [l.audited]))) : null;
  const client = facts.client ? sumExactAmounts(lines.flatMap((l) => (l.client === null ? [] : [l.client]))) : null;
  const summary = comparisonSummary(lines, audited, client, bridgedKeys);
  let unexplained = 0n;
  for (const line of lines) {
    const remaining = model.states.get(line.key)?.remaining ?? null;
    if (remaining !== null && !bridgedKeys.has(line.key)) unexplained += parseExactAmount(remaining);
  }
  return { audited, client, net: summary.netDifference, unexplained: formatExactAmount(unexplained), summary };
}

// ---- Mapping changes ------------------------------------------------------------------

export const REVIEWED_SEPARATE = 'Reviewed as separate accounts: ';

/** The mapping an action starts from: the stored one when current, else a fresh exact proposal. */
export function baseMapping(prior: SourceSnapshot, client: SourceSnapshot, stored: MappingPaper | null): MappingPaper {
  return stored !== null && isMappingCurrent(stored, prior, client) ? stored : proposeExactMapping(prior, client);
}

const rowIds = (lines: readonly ComparisonRow[], side: 'auditedRows' | 'clientRows') => lines.flatMap((line) => line[side].map((row) => row.id));

/** The lines made one manual group under the trimmed reason; raises a mapping code. */
export function matchLines(base: MappingPaper, prior: SourceSnapshot, client: SourceSnapshot, lines: readonly ComparisonRow[], reason: string): MappingPaper {
  return addManualGroup(base, prior, client, rowIds(lines, 'auditedRows'), rowIds(lines, 'clientRows'), reason.trim());
}

/** Each line of the proposal its own one-sided group, audited first; raises a mapping code. */
export function keepSeparate(
  base: MappingPaper,
  prior: SourceSnapshot,
  client: SourceSnapshot,
  audited: ComparisonRow,
  clientLine: ComparisonRow,
  reason: string,
): MappingPaper {
  if (reason.trim() === '') throw new Error('MAPPING_NOTE_REQUIRED');
  const note = `${REVIEWED_SEPARATE}${reason.trim()}`;
  const first = matchLines(base, prior, client, [audited], note);
  return matchLines(first, prior, client, [clientLine], note);
}

export const removeMatch = (base: MappingPaper, line: ComparisonRow): MappingPaper => unmapGroup(base, line.groupId as string);
