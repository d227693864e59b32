// The page's save actions: each shapes the whole paper so that the native
// save's history rule holds (the replaced value appended to its history, the
// oldest entry dropped once a history is full) and names the message shown
// after success. Pure: each returns the paper to send and its message, or
// null when there is nothing to send.

import { compareLocaleText, isMappingCurrent, type MappingPaper } from '@ledvik/ui-shared/opening-balance';
import type { SetupPaper } from '../records';
import type { ClosingPaper, ExplanationPaper, JournalReviews, MovementPaper, ProcedurePaper } from '../sections/records';
import { appendCapped, HISTORY_CAP } from './history';
import { refreshMappingForSources } from './mappingActions';
import {
  closingOf,
  DRAFT_KEY,
  explanationOf,
  journalReviewsOf,
  mappingOf,
  movementOf,
  pageDate,
  procedureOf,
  sideOfRole,
  SOURCE_KEY,
  sourceOf,
  type StoredDraft,
  type StoredSource,
} from './paperParts';
import { countOf } from '@ledvik/ui-shared/display';

/** The paper a save sends and the status line after it succeeded ('' for none). */
export interface ShapedSave {
  paper: SetupPaper;
  message: string;
}

const HISTORY_OF = { prior: 'priorSourceHistory', client: 'clientSourceHistory' } as const;

/** The accepted source in its side's place; the old one to its history, the draft cleared, the mapping proposed once both sides exist. */
export function acceptSourceIntoPaper(paper: SetupPaper, source: StoredSource): ShapedSave {
  const side = sideOfRole(source.role);
  const replaced = sourceOf(paper, side);
  let next: SetupPaper = { ...paper, [SOURCE_KEY[side]]: source, [DRAFT_KEY[side]]: null };
  if (replaced) next[HISTORY_OF[side]] = appendCapped(paper[HISTORY_OF[side]], replaced, HISTORY_CAP[HISTORY_OF[side]]);
  if (side === 'prior') next = { ...next, priorAuditStatus: 'audited', provider: 'caseware' };
  next = refreshMappingForSources(next);
  const count = source.rows.filter((row) => row.disposition === 'accepted').length;
  const label = side === 'prior' ? 'Audited' : 'Client';
  return {
    paper: next,
    message: `${label} balances at ${pageDate(source.selection.balanceDate)} added: ${countOf(count, 'account')} from ${source.basename}.`,
  };
}

/** The review draft in its side's place. */
export function saveReviewDraftIntoPaper(paper: SetupPaper, draft: StoredDraft): ShapedSave {
  const side = sideOfRole(draft.role);
  let next: SetupPaper = { ...paper, [DRAFT_KEY[side]]: draft };
  if (side === 'prior') next = { ...next, priorAuditStatus: 'audited', provider: 'caseware' };
  return { paper: next, message: 'Review draft saved. Unresolved rows remain open for review.' };
}

const bindingsDiffer = (a: { priorBinding: string; clientBinding: string }, b: { priorBinding: string; clientBinding: string }) =>
  a.priorBinding !== b.priorBinding || a.clientBinding !== b.clientBinding;

/** A new mapping; the stored one to the history when a binding differs. */
export function mappingIntoPaper(paper: SetupPaper, mapping: MappingPaper): ShapedSave {
  const stored = mappingOf(paper);
  const next: SetupPaper = { ...paper, mapping };
  if (stored && bindingsDiffer(stored, mapping)) next.mappingHistory = appendCapped(paper.mappingHistory, stored, HISTORY_CAP.mappingHistory);
  return { paper: next, message: 'Matching saved.' };
}

/** A new explanation; the stored one to the history when a binding differs. */
export function explanationIntoPaper(paper: SetupPaper, explanation: ExplanationPaper): ShapedSave {
  const stored = explanationOf(paper);
  const next: SetupPaper = { ...paper, explanation };
  if (stored && bindingsDiffer(stored, explanation)) {
    next.explanationHistory = appendCapped(paper.explanationHistory, stored, HISTORY_CAP.explanationHistory);
  }
  return { paper: next, message: '' };
}

const isPrecise = (value: unknown) =>
  typeof value === 'object' && value !== null && (value as { precisionVersion?: unknown }).precisionVersion !== undefined;

/** A confirmed closing review: one revision above the current (1 for the first), the current one always to the history. */
export function closingIntoPaper(paper: SetupPaper, closing: ClosingPaper): ShapedSave {
  const stored = closingOf(paper);
  const precise = isPrecise(paper.priorSource) || isPrecise(paper.clientSource);
  const offered: ClosingPaper = {
    ...closing,
    revision: stored ? stored.revision + 1 : 1,
    methodVersion: precise ? 'opening-balance-closing-basis-v2' : closing.methodVersion,
  };
  const next: SetupPaper = { ...paper, closing: offered };
  if (stored) next.closingHistory = appendCapped(paper.closingHistory, stored, HISTORY_CAP.closingHistory);
  return { paper: next, message: 'Saved for this engagement.' };
}

/** A new movement review; the stored one to the history when the binding differs. */
export function movementIntoPaper(paper: SetupPaper, movement: MovementPaper): ShapedSave {
  const stored = movementOf(paper);
  const next: SetupPaper = { ...paper, movement };
  if (stored && stored.binding !== movement.binding) next.movementHistory = appendCapped(paper.movementHistory, stored, HISTORY_CAP.movementHistory);
  return { paper: next, message: 'Saved for this engagement.' };
}

/** A changed procedure paper, the current one to the history; nothing when it is unchanged. */
export function procedureIntoPaper(paper: SetupPaper, procedure: ProcedurePaper): ShapedSave | null {
  const stored = procedureOf(paper);
  if (stored && canonicalText(stored) === canonicalText(procedure)) return null;
  const next: SetupPaper = { ...paper, procedure };
  if (stored) next.procedureHistory = appendCapped(paper.procedureHistory, stored, HISTORY_CAP.procedureHistory);
  return { paper: next, message: '' };
}

/** Changed journal reviews, a non-empty current map to the history; nothing when the canonical texts agree. */
export function journalReviewsIntoPaper(paper: SetupPaper, reviews: JournalReviews): ShapedSave | null {
  const stored = journalReviewsOf(paper);
  if (journalReviewsText(stored) === journalReviewsText(reviews)) return null;
  const next: SetupPaper = { ...paper, journalReviews: reviews };
  if (Object.keys(stored).length > 0) {
    next.journalReviewHistory = appendCapped(paper.journalReviewHistory, stored, HISTORY_CAP.journalReviewHistory);
  }
  return { paper: next, message: 'Journal review saved; proposed lines are not posted.' };
}

/** Whether the paper's mapping was made for its two present sources. */
export const paperMappingCurrent = (paper: SetupPaper) => isMappingCurrent(mappingOf(paper), sourceOf(paper, 'prior'), sourceOf(paper, 'client'));

// ---- Canonical texts ------------------------------------------------------------

function canonical(value: unknown): unknown {
  if (Array.isArray(value)) return value.map((item) => (item === undefined ? null : canonical(item)));
  if (typeof value !== 'object' || value === null) return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value).sort(compareLocaleText)) {
    const member = (value as Record<string, unknown>)[key];
    if (member !== undefined) out[key] = canonical(member);
  }
  return out;
}

/** Compact JSON with every object's members sorted by name and members without a value left out. */
export function canonicalText(value: unknown): string {
  return JSON.stringify(canonical(value));
}

/** The canonical text of the journal reviews that decides whether they changed. */
export const journalReviewsText = (reviews: JournalReviews): string => canonicalText(reviews);
