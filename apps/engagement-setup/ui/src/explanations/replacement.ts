// A source accepted in place of an earlier one: what of the work on the old
// file still holds for the new one and is carried over, what is set aside
// and why, in words the page shows before the user agrees to the change.
// Pure: the paper and the sources are values.

import { acceptedRows, isMappingCurrent, type MappingPaper, type MappingSource } from '@ledvik/ui-shared/opening-balance';
import type { SetupPaper } from '../records';
import { explanationPaperCurrent, newExplanationPaper } from './paper';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { appendCapped, HISTORY_CAP } from '../paper/history';
import { addManualGroup, unmapGroup } from '../paper/mappingActions';
import { closingOf, explanationOf, journalReviewsOf, mappingOf, movementOf, procedureOf, sideOfRole, sourceOf, type Side, type StoredSource } from '../paper/paperParts';
import { acceptSourceIntoPaper, type ShapedSave } from '../paper/saveActions';

type Row = MappingSource['rows'][number] & { description?: string };

const accountKey = (row: Row) => `${row.accountCode ?? ''}\u0000${(row.description ?? '').trim()}`;
const accountLabel = (row: Row) => [row.accountCode ?? '', (row.description ?? '').trim()].filter((t) => t !== '').join(' ');

/** The accepted rows of a source by code and name, where that pair names one row only. */
function rowsByAccount(source: MappingSource): Map<string, Row> {
  const found = new Map<string, Row>();
  const repeated = new Set<string>();
  for (const row of acceptedRows(source) as Row[]) {
    const key = accountKey(row);
    if (found.has(key)) repeated.add(key);
    found.set(key, row);
  }
  for (const key of repeated) found.delete(key);
  return found;
}

export interface CarriedMatch {
  /** The accounts of the match, as "audited 2300 Accruals with client 2300 Accruals and 2310 Leave pay accrual". */
  accounts: string;
  /** Why it could not be carried; absent when it was. */
  reason?: string;
}

/**
 * The fresh mapping with every manual match of the retired one whose
 * accounts (code and name) are each still one accepted row of the new
 * sources, made again under its own note; the matches that could not be,
 * with the account that is missing.
 */
export function carryManualMatches(
  retired: MappingPaper,
  oldSources: Record<Side, MappingSource>,
  sources: Record<Side, MappingSource>,
  fresh: MappingPaper,
): { mapping: MappingPaper; matches: CarriedMatch[] } {
  const oldRows = { prior: new Map((acceptedRows(oldSources.prior) as Row[]).map((r) => [r.id, r])), client: new Map((acceptedRows(oldSources.client) as Row[]).map((r) => [r.id, r])) };
  const newRows = { prior: rowsByAccount(sources.prior), client: rowsByAccount(sources.client) };
  let mapping = fresh;
  const matches: CarriedMatch[] = [];
  for (const group of retired.groups.filter((g) => g.origin === 'manual')) {
    const members = { prior: group.priorRowIds, client: group.clientRowIds };
    const labels: Record<Side, string[]> = { prior: [], client: [] };
    const moved: Record<Side, string[]> = { prior: [], client: [] };
    let missing = '';
    for (const side of ['prior', 'client'] as const) {
      for (const id of members[side]) {
        const row = oldRows[side].get(id);
        const label = row ? accountLabel(row) : id;
        labels[side].push(label);
        const now = row ? newRows[side].get(accountKey(row)) : undefined;
        if (now) moved[side].push(now.id);
        else if (missing === '') missing = `${label} is not in the new ${side === 'prior' ? 'audited' : 'client'} file under the same code and name`;
      }
    }
    const accounts = [
      ...(labels.prior.length > 0 ? [`audited ${labels.prior.join(' and ')}`] : []),
      ...(labels.client.length > 0 ? [`client ${labels.client.join(' and ')}`] : []),
    ].join(' with ');
    if (missing !== '') {
      matches.push({ accounts, reason: missing });
      continue;
    }
    try {
      const taken = new Set([...moved.prior, ...moved.client]);
      let next = mapping;
      for (const exact of next.groups.filter((g) => g.origin === 'exact' && [...g.priorRowIds, ...g.clientRowIds].some((id) => taken.has(id)))) {
        next = unmapGroup(next, exact.id);
      }
      mapping = addManualGroup(next, sources.prior, sources.client, moved.prior, moved.client, group.note);
      matches.push({ accounts });
    } catch {
      matches.push({ accounts, reason: 'its accounts are now matched otherwise' });
    }
  }
  return { mapping, matches };
}

/**
 * The paper after a new source took its side's place (the fresh mapping
 * already proposed): the manual matches that still hold carried over, and an
 * explanation section made on other sources retired to its history for a
 * new, empty one on these two, so that nothing it held stands as open work.
 */
export function carryWorkToNewSources(before: SetupPaper, after: SetupPaper): { paper: SetupPaper; matches: CarriedMatch[] } {
  const prior = sourceOf(after, 'prior');
  const client = sourceOf(after, 'client');
  if (!prior || !client) return { paper: after, matches: [] };
  let paper = after;
  let matches: CarriedMatch[] = [];
  const retired = mappingOf(before);
  const oldPrior = sourceOf(before, 'prior');
  const oldClient = sourceOf(before, 'client');
  const fresh = mappingOf(after);
  if (retired && oldPrior && oldClient && fresh && retired !== fresh && isMappingCurrent(retired, oldPrior, oldClient) && isMappingCurrent(fresh, prior, client)) {
    const carried = carryManualMatches(retired, { prior: oldPrior, client: oldClient }, { prior, client }, fresh);
    paper = { ...paper, mapping: carried.mapping };
    matches = carried.matches;
  }
  const explanation = explanationOf(paper);
  if (explanation && !explanationPaperCurrent(explanation, prior as unknown as SourceSnapshot, client as unknown as SourceSnapshot)) {
    paper = {
      ...paper,
      explanation: newExplanationPaper(prior as unknown as SourceSnapshot, client as unknown as SourceSnapshot),
      explanationHistory: appendCapped(paper.explanationHistory, explanation, HISTORY_CAP.explanationHistory),
    };
  }
  return { paper, matches };
}

/** What accepting a source in place of the one accepted drops and keeps, each as a sentence; both empty when nothing is replaced. */
export interface ReplacementNotice {
  kept: string[];
  dropped: string[];
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The notice for accepting `source` into `paper`, given the paper the accept would save (`after`) and the matches carried. */
export function replacementNotice(before: SetupPaper, after: SetupPaper, matches: readonly CarriedMatch[], source: StoredSource): ReplacementNotice {
  const side = sideOfRole(source.role);
  const replaced = sourceOf(before, side);
  const notice: ReplacementNotice = { kept: [], dropped: [] };
  if (!replaced) return notice;
  for (const match of matches) {
    if (match.reason === undefined) notice.kept.push(`The match of ${match.accounts}: its accounts are unchanged in the new file.`);
    else notice.dropped.push(`The match of ${match.accounts}: ${match.reason}. Match them again on 1 Compare if they still belong together.`);
  }
  const closing = closingOf(before);
  if (closing && (closing.confirmationKey ?? null) !== null) {
    notice.dropped.push(
      'The confirmed retained-earnings bridge and its AFS check: they were confirmed for the old file, whose balances they state. Confirm them again for the new file on 3 Retained earnings.',
    );
  }
  if (movementOf(before)) notice.dropped.push('The movement review after the AFS check: its groups were read from the old file. Save it again for the new file.');
  const explanation = explanationOf(before);
  if (explanation && explanation.decisions.length > 0 && explanationOf(after) !== explanation) {
    const drafts = explanation.decisions.filter((d) => d.status === 'draft').length;
    const others = explanation.decisions.length - drafts;
    const parts = [...(others > 0 ? [plural(others, 'explanation', 'explanations')] : []), ...(drafts > 0 ? [plural(drafts, 'unfinished draft', 'unfinished drafts')] : [])];
    const they = explanation.decisions.length === 1 ? 'it explains' : 'they explain';
    notice.dropped.push(`${parts.join(' and ')} of the differences: ${they} the old file's differences. The new file's differences start afresh on 2 Differences.`);
  }
  if (Object.keys(journalReviewsOf(before)).length > 0) notice.dropped.push('The journal reviews: they were made for the old explanations.');
  const procedure = procedureOf(before);
  if (procedure) {
    const answered = Object.values(procedure.responses ?? {}).filter((r) => r && r.status !== 'notStarted').length;
    if (answered > 0) {
      notice.kept.push(
        `The answers of ${plural(answered, 'procedure', 'procedures')} (response, evidence, notes and sign-off names): each needs confirming again, as the result it was confirmed for changes with the file.`,
      );
    }
    if (procedure.conclusion.status !== 'draft') notice.dropped.push('The confirmed conclusion: confirm it again for the new result.');
  }
  return notice;
}

/** The accepted source saved in its side's place, with what still holds of the work on the source it replaces carried over. */
export function acceptSourceCarryingWork(paper: SetupPaper, source: StoredSource): ShapedSave {
  const shaped = acceptSourceIntoPaper(paper, source);
  return { ...shaped, paper: carryWorkToNewSources(paper, shaped.paper).paper };
}

/** What accepting the source would set aside and keep of the work on the source it replaces. */
export function sourceReplacementNotice(paper: SetupPaper, source: StoredSource): ReplacementNotice {
  const carried = carryWorkToNewSources(paper, acceptSourceIntoPaper(paper, source).paper);
  return replacementNotice(paper, carried.paper, carried.matches, source);
}
