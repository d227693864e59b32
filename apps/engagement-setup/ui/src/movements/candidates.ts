// What the movement review works on: the residual groups of the mapping with
// the rows the closing bridges carry into retained earnings taken out, the
// suggested candidates (sets of one family's groups whose differences cancel
// exactly, found by a bounded search), the auditor's own selection, and a
// candidate's journal in either direction. Arithmetic leads only: nothing
// here posts or changes a source. Amounts are exact decimal texts on BigInt.

import { compareCodeUnits, compareLocaleText, formatExactAmount, parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import type { ClosingBridge, ClosingState } from '../closing/closingBasis';
import { evaluateMapping, type MappingEvaluation } from '../paper/mapping';
import { acceptedRows, type SourceRow } from '../paper/sourceRecords';
import type { MappingPaper } from '../sections/records';

export type MovementCategory = 'other' | 'retained' | 'profit' | 'directEquity' | 'mixed';
export type Ownership = 'retained' | 'profit' | 'directEquity';

export interface MovementGroup {
  id: string;
  priorRowIds: string[];
  clientRowIds: string[];
  priorDerived: string;
  clientDerived: string;
  /** Client derived less prior derived. */
  difference: string;
  /** Client total less prior total, before any row is taken out. */
  rawDifference: string;
  category: MovementCategory;
  family: string | null;
  descriptions: string[];
}

/** The account code of a same-code group ("exact:1400" is "1400"); empty for a group matched by hand. */
export function movementGroupCode(id: string): string {
  const exact = /^exact:(.+)$/.exec(id);
  if (!exact) return '';
  try {
    return decodeURIComponent(exact[1]);
  } catch {
    return exact[1];
  }
}

const UNCODED_GROUPS: [string, string][] = [
  ['manual:', 'Matched by hand'],
  ['unmatched-prior:', 'Prior row only'],
  ['unmatched-client:', 'Client row only'],
];

/** A group as a person names it: its account code, else how its rows came together ("Prior row only"). */
export function movementGroupName(id: string): string {
  return movementGroupCode(id) || (UNCODED_GROUPS.find(([prefix]) => id.startsWith(prefix))?.[1] ?? id);
}

/** A group in words: the account code of a same-code match, then the accounts' names ("1400 Inventory"). */
export function movementGroupLabel(group: Pick<MovementGroup, 'id' | 'descriptions'>): string {
  const names = [...new Set(group.descriptions.map((d) => d.trim()).filter((d) => d !== ''))].join(' / ');
  return [movementGroupCode(group.id), names].filter((part) => part !== '').join(' ') || movementGroupName(group.id);
}

const CATEGORY_WORDS: Record<MovementCategory, string> = {
  other: 'Other accounts',
  retained: 'Retained earnings',
  profit: 'Profit for the year',
  directEquity: 'Direct equity',
  mixed: 'Mixed',
};

/** A group's review class in words ("other" reads "Other accounts"). */
export function movementCategoryText(category: string): string {
  return CATEGORY_WORDS[category as MovementCategory] ?? category;
}

export interface MovementGroupSet {
  groups: MovementGroup[];
  retainedDifference: string;
  presentationMovementDifference: string;
  rawDifferenceControl: string;
}

export interface MovementJournalLine {
  groupId: string;
  debit: string;
  credit: string;
}

export interface MovementCandidate {
  id: string;
  groupIds: string[];
  family: string;
  reason: string;
  journal: MovementJournalLine[];
  /** "suggested" or "auditorSelected". */
  origin: string;
}

export type MovementDirection = 'prior-to-client' | 'client-to-prior';

export interface MovementJournal {
  debitTotal: string;
  creditTotal: string;
  lines: MovementJournalLine[];
}

export interface CandidateSearch {
  candidates: MovementCandidate[];
  limitsHit: boolean;
}

export const MAX_ANCHORS = 200;
export const MAX_NEIGHBOURS = 20;
export const MAX_CANDIDATES = 100;

const AUDITOR_REASON = 'Auditor-selected observed differences balance exactly; accounting relationship requires independent evidence.';
const suggestedReason = (family: string) =>
  `Exact equal/opposite differences in related ${family} accounts; confirm the accounting relationship.`;

/** The fixed order of group ids: locale-aware, ties broken by code units so distinct ids never tie. */
export const compareIds = (a: string, b: string): number => compareLocaleText(a, b) || compareCodeUnits(a, b);

// ---- Families --------------------------------------------------------------------------

const FAMILIES: [string, string[]][] = [
  ['lease', ['lease', 'leases', 'leasing', 'huurkontrak']],
  ['cash', ['bank', 'cash', 'bankrekening', 'kontant']],
  ['receivable', ['receivable', 'debtor', 'debiteure', 'trade debtor', 'trade debtors']],
  ['payable', ['payable', 'creditor', 'krediteure', 'trade creditor', 'trade creditors']],
  ['inventory', ['inventory', 'stock', 'voorraad']],
  ['fixedAsset', ['fixed asset', 'property plant', 'ppe', 'vaste bates', 'equipment', 'toerusting']],
  ['loan', ['loan', 'debt', 'lening', 'borrowing', 'borrowings']],
  ['tax', ['tax', 'vat', 'belasting', 'btw']],
  ['revenue', ['revenue', 'sales', 'turnover', 'omset', 'inkomste']],
  ['expense', ['expense', 'cost', 'uitgawe', 'koste']],
];
const FAMILY_PATTERNS = FAMILIES.map(([family, words]) => ({
  family,
  pattern: new RegExp(`(?<![A-Za-z0-9_])(?:${words.join('|')})(?![A-Za-z0-9_])`),
}));

/** The account family a description names (first family in table order with a whole-word match), or null. */
export function movementFamily(description: string): string | null {
  const lower = description.toLowerCase();
  return FAMILY_PATTERNS.find(({ pattern }) => pattern.test(lower))?.family ?? null;
}

// ---- Groups ------------------------------------------------------------------------------

/** Each row's ownership under a closing review: the later list decides a row in two. */
export function rowOwnership(review: ClosingBridge['review']): Map<string, Ownership> {
  const out = new Map<string, Ownership>();
  for (const id of review.retainedRowIds) out.set(id, 'retained');
  for (const id of review.profitRowIds) out.set(id, 'profit');
  for (const id of review.equityRowIds) out.set(id, 'directEquity');
  return out;
}

/** A group's review class from the ownership of its prior rows, then its client rows. */
export function movementGroupCategory(
  priorRowIds: readonly string[],
  clientRowIds: readonly string[],
  priorOwnership: ReadonlyMap<string, Ownership>,
  clientOwnership: ReadonlyMap<string, Ownership>,
): MovementCategory {
  let single: MovementCategory | null = null;
  const meet = (entry: MovementCategory) => {
    if (single === null) single = entry;
    return single === entry;
  };
  for (const id of priorRowIds) if (!meet(priorOwnership.get(id) ?? 'other')) return 'mixed';
  for (const id of clientRowIds) if (!meet(clientOwnership.get(id) ?? 'other')) return 'mixed';
  return single ?? 'other';
}

const units = (amount: string) => parseExactAmount(amount);
const text = (value: bigint) => formatExactAmount(value);

/** The residual groups of the mapping once both bridges are ready; raises a code. */
export function buildMovementGroups(prior: ClosingBridge, client: ClosingBridge, mapping: MappingPaper): MovementGroupSet {
  checkReady(prior, client);
  return groupsOf(prior, client, evaluateMapping(prior.source, client.source, mapping));
}

/** The same groups from a closing state, reusing the mapping evaluation its comparison made. */
export function movementGroupsOfState(state: ClosingState): MovementGroupSet {
  checkReady(state.priorBridge, state.clientBridge);
  if (state.comparison === null) throw new Error('MAPPING_STALE');
  return groupsOf(state.priorBridge, state.clientBridge, state.comparison.mappingEvaluation);
}

function checkReady(prior: ClosingBridge, client: ClosingBridge): void {
  const ready = (b: ClosingBridge) => b.status === 'ready' && b.equivalent !== null && b.transferMovement !== null;
  if (!ready(prior) || !ready(client)) throw new Error('CLOSING_BASIS_NOT_READY');
}

function groupsOf(prior: ClosingBridge, client: ClosingBridge, evaluation: MappingEvaluation): MovementGroupSet {
  const priorRows = new Map(acceptedRows(prior.source).map((row) => [row.id, row]));
  const clientRows = new Map(acceptedRows(client.source).map((row) => [row.id, row]));
  const priorOwnership = rowOwnership(prior.review);
  const clientOwnership = rowOwnership(client.review);
  // The transfer rows: those the review lists as profit or direct equity.
  const priorTransfer = new Set([...prior.review.profitRowIds, ...prior.review.equityRowIds]);
  const clientTransfer = new Set([...client.review.profitRowIds, ...client.review.equityRowIds]);
  const takenOut = (ids: readonly string[], rows: Map<string, SourceRow>, transferRows: Set<string>) => {
    let sum = 0n;
    for (const id of ids) if (transferRows.has(id)) sum += units(rows.get(id)?.amount ?? '');
    return sum;
  };
  let derivedSum = 0n;

  // Totals come as canonical texts; a derived amount equal to its total keeps that text.
  const group = (id: string, priorRowIds: string[], clientRowIds: string[], priorText: string, clientText: string, rawText: string | null): MovementGroup => {
    const priorOut = takenOut(priorRowIds, priorRows, priorTransfer);
    const clientOut = takenOut(clientRowIds, clientRows, clientTransfer);
    const priorTotal = units(priorText);
    const clientTotal = units(clientText);
    const priorDerived = priorTotal - priorOut;
    const clientDerived = clientTotal - clientOut;
    derivedSum += clientDerived - priorDerived;
    const raw = rawText ?? text(clientTotal - priorTotal);
    const descriptions: string[] = [];
    let family: string | null | undefined;
    const describe = (row: SourceRow | undefined) => {
      if (row === undefined) return;
      descriptions.push(row.description);
      const found = movementFamily(row.description);
      if (found === null || family === null) return;
      family = family === undefined || family === found ? found : null;
    };
    for (const rowId of priorRowIds) describe(priorRows.get(rowId));
    for (const rowId of clientRowIds) describe(clientRows.get(rowId));
    return {
      id,
      priorRowIds,
      clientRowIds,
      priorDerived: priorOut === 0n ? priorText : text(priorDerived),
      clientDerived: clientOut === 0n ? clientText : text(clientDerived),
      difference: priorOut === 0n && clientOut === 0n ? raw : text(clientDerived - priorDerived),
      rawDifference: raw,
      category: movementGroupCategory(priorRowIds, clientRowIds, priorOwnership, clientOwnership),
      family: family ?? null,
      descriptions,
    };
  };
  const groups = [
    ...evaluation.groups.map((g) => group(g.id, g.priorRowIds, g.clientRowIds, g.priorTotal, g.clientTotal, g.difference)),
    ...evaluation.unmatchedPrior.map((row) => group(`unmatched-prior:${row.id}`, [row.id], [], text(units(row.amount ?? '')), '0', null)),
    ...evaluation.unmatchedClient.map((row) => group(`unmatched-client:${row.id}`, [], [row.id], '0', text(units(row.amount ?? '')), null)),
  ];
  const presentation = units(client.transferMovement as string) - units(prior.transferMovement as string);
  if (derivedSum + presentation !== units(evaluation.differenceControl)) throw new Error('MOVEMENT_CONSERVATION');
  return {
    groups,
    retainedDifference: text(units(client.equivalent as string) - units(prior.equivalent as string)),
    presentationMovementDifference: text(presentation),
    rawDifferenceControl: evaluation.differenceControl,
  };
}

// ---- Journals ----------------------------------------------------------------------------

type Differenced = Pick<MovementGroup, 'id' | 'difference'>;

function journalLine(group: Differenced): MovementJournalLine {
  const value = units(group.difference);
  if (value > 0n) return { groupId: group.id, debit: text(value), credit: '0' };
  if (value < 0n) return { groupId: group.id, debit: '0', credit: text(-value) };
  return { groupId: group.id, debit: '0', credit: '0' };
}

function totals(lines: MovementJournalLine[]): { debit: bigint; credit: bigint } {
  return lines.reduce((t, line) => ({ debit: t.debit + units(line.debit), credit: t.credit + units(line.credit) }), { debit: 0n, credit: 0n });
}

/** A candidate's journal read prior-to-client, or turned into its correcting client-to-prior view. */
export function movementJournal(candidate: Pick<MovementCandidate, 'journal'>, direction: MovementDirection): MovementJournal {
  const lines =
    direction === 'prior-to-client'
      ? candidate.journal.map((line) => ({ ...line }))
      : candidate.journal.map((line) => ({ groupId: line.groupId, debit: line.credit, credit: line.debit }));
  const t = totals(lines);
  if (t.debit !== t.credit) throw new Error('MOVEMENT_JOURNAL_UNBALANCED');
  return { debitTotal: text(t.debit), creditTotal: text(t.credit), lines };
}

// ---- Suggested candidates ----------------------------------------------------------------

type Searched = Pick<MovementGroup, 'id' | 'category' | 'family' | 'difference'>;

/** Small sets of one family's groups whose derived differences cancel exactly, within the search's bounds. */
export function findMovementCandidates(groups: readonly Searched[]): CandidateSearch {
  const anchors = groups
    .filter((g) => g.category === 'other' && g.family !== null && units(g.difference) !== 0n)
    .map((g) => ({ group: g, value: units(g.difference) }))
    .sort((a, b) => compareIds(a.group.id, b.group.id));
  let limitsHit = anchors.length > MAX_ANCHORS;
  // Each family's anchors of each sign, in anchor order: a neighbour list is one of them.
  const bySide = new Map<string, typeof anchors>();
  for (const anchor of anchors) {
    const side = `${anchor.value < 0n ? '-' : '+'}${anchor.group.family}`;
    const list = bySide.get(side);
    if (list) list.push(anchor);
    else bySide.set(side, [anchor]);
  }
  const found = new Map<string, MovementCandidate>();
  const order: MovementCandidate[] = [];
  search: for (const anchor of anchors.slice(0, MAX_ANCHORS)) {
    const opposite = bySide.get(`${anchor.value < 0n ? '+' : '-'}${anchor.group.family}`) ?? [];
    if (opposite.length > MAX_NEIGHBOURS) limitsHit = true;
    const neighbours = opposite.slice(0, MAX_NEIGHBOURS);
    const consider = (picked: typeof anchors) => {
      if (anchor.value + picked.reduce((sum, n) => sum + n.value, 0n) !== 0n) return;
      const members = [anchor, ...picked].map((m) => m.group).sort((a, b) => compareIds(a.id, b.id));
      const id = members.map((m) => m.id).join('|');
      if (found.has(id)) return;
      const journal = members.map(journalLine);
      const t = totals(journal);
      if (t.debit !== t.credit) throw new Error('MOVEMENT_JOURNAL_UNBALANCED');
      const candidate: MovementCandidate = {
        id,
        groupIds: members.map((m) => m.id),
        family: anchor.group.family as string,
        reason: suggestedReason(anchor.group.family as string),
        journal,
        origin: 'suggested',
      };
      found.set(id, candidate);
      order.push(candidate);
    };
    for (let i = 0; i < neighbours.length; i += 1) {
      consider([neighbours[i]]);
      for (let j = i + 1; j < neighbours.length; j += 1) {
        consider([neighbours[i], neighbours[j]]);
        for (let k = j + 1; k < neighbours.length; k += 1) consider([neighbours[i], neighbours[j], neighbours[k]]);
      }
      if (order.length >= MAX_CANDIDATES) {
        limitsHit = true;
        break search;
      }
    }
  }
  const candidates = order.slice(0, MAX_CANDIDATES).sort((a, b) => compareIds(a.id, b.id));
  return { candidates, limitsHit };
}

// ---- The auditor's selection -------------------------------------------------------------

export const AUDITOR_PREFIX = 'auditor-selected:';

/** A candidate of two to four groups the auditor ticked, accepted when their differences cancel; raises a code. */
export function selectObservedGroups(groups: readonly Searched[], ids: readonly string[]): MovementCandidate {
  const distinct = [...new Set(ids)].sort(compareCodeUnits);
  if (distinct.length !== ids.length || distinct.length < 2 || distinct.length > 4) throw new Error('MOVEMENT_SELECTION_SIZE');
  const byId = new Map(groups.map((g) => [g.id, g]));
  const chosen = distinct.map((id) => {
    const group = byId.get(id);
    if (!group || group.category !== 'other' || units(group.difference) === 0n) throw new Error('MOVEMENT_SELECTION_NOT_OBSERVED');
    return group;
  });
  const journal = chosen.map(journalLine);
  const t = totals(journal);
  if (t.debit !== t.credit) throw new Error('MOVEMENT_SELECTION_NOT_BALANCED');
  return {
    id: `${AUDITOR_PREFIX}${distinct.join('|')}`,
    groupIds: distinct,
    family: 'auditor-selected',
    reason: AUDITOR_REASON,
    journal,
    origin: 'auditorSelected',
  };
}
