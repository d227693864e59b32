// The listing of a balance paper and the selection inside it: adding,
// starting and removing items, then recording all listed items, a
// targeted choice, or directed items plus a monetary-unit sample of the
// rest drawn by the native sampling command.

import { centsText } from '../../paper/amounts';
import { exactCents, isExactCent } from '../../paper/trialBalanceLines';
import { newBalanceItem, type BalanceKind, type BalancePaper, type SelectionMethod, type SelectionRecord } from './document';
import { suggestMovementsFromLedger } from './items';
import { archiveToHistory, currentSelection, paperContextBasis, readinessIssues } from './working';

// ---- Listing actions ----------------------------------------------------------------

export const listedFromTrialBalance = 'One item per ticked account was started from the trial balance. Check each name and fill in its movements.';
export const itemRemovedText = 'Item removed. A snapshot of it stays in the retained history.';

const exactComparative = (p: Pick<BalancePaper, 'source'>, code: string): string | null => {
  const prior = p.source?.lines.find((l) => l.accountCode === code)?.prior;
  return prior !== undefined && isExactCent(prior) ? prior : null;
};

/**
 * A new item on the first selected account; null without one. When no other
 * item uses the account, its opening is the account's exact comparative and,
 * with a ledger on the paper, its blank movements are suggested from it.
 */
export function addItem(p: BalancePaper, id: string): { paper: BalancePaper; notice: string } | null {
  const code = p.accounts[0];
  if (code === undefined) return null;
  let item = newBalanceItem(id, code, p.kind);
  let notice = '';
  if (!p.items.some((i) => i.accountCode === code)) {
    item.opening = exactComparative(p, code) ?? '';
    const suggested = p.ledger ? suggestMovementsFromLedger(item, p.ledger, code, p.kind) : null;
    if (suggested) {
      item = { ...item, ...suggested.patch, movementSuggestion: suggested.suggestion };
      notice = suggested.notice;
    }
  }
  return { paper: { ...p, items: [...p.items, item] }, notice };
}

/** One item per selected account whose closing is an exact cent, named and valued from its trial-balance line. */
export function listEachTickedAccount(p: BalancePaper, newId: () => string): BalancePaper {
  const items = p.accounts.flatMap((code) => {
    const line = p.source?.lines.find((l) => l.accountCode === code);
    if (!line || !isExactCent(line.current)) return [];
    const item = newBalanceItem(newId(), code, p.kind);
    item.counterparty = line.accountName;
    item.closing = line.current;
    item.opening = exactComparative(p, code) ?? '';
    return [item];
  });
  return { ...p, items: [...p.items, ...items] };
}

/** The words the listing uses for a paper's items: the heading's, one of them, and what makes up the balance. */
export function listingWords(kind: BalanceKind): { items: string; item: string; parts: string } {
  return kind === 'prepayments' ? { items: 'prepayments', item: 'prepayment', parts: 'services' } : { items: 'loans', item: 'loan', parts: 'loans' };
}

/** The question asked before an item is removed. */
export const removeQuestion = (name: string): string =>
  `Remove ${name}? A snapshot of the paper as it stands stays in the retained history, and a selection that used this item must be recorded again.`;

/** The paper without the item, the paper as it stood archived first. */
export function removeItem(p: BalancePaper, id: string, at?: string): BalancePaper {
  const item = p.items.find((i) => i.id === id);
  if (!item) return p;
  const name = item.counterparty.trim() === '' ? 'without a name' : item.counterparty.trim();
  const archived = archiveToHistory(p, `Item ${name} removed`, at);
  return { ...archived, items: archived.items.filter((i) => i.id !== id) };
}

// ---- Selection ----------------------------------------------------------------------

export type Recorded = { ok: true; paper: BalancePaper } | { ok: false; message: string };

const distinctItems = 'Select distinct items in this population.';

function store(p: BalancePaper, replacedReason: string, selection: SelectionRecord): BalancePaper {
  const base = p.selection !== null ? archiveToHistory(p, replacedReason, selection.created) : p;
  return { ...base, selection };
}

/** A full or targeted selection of the ticked items (all items under `full`). */
export function recordSelection(
  p: BalancePaper,
  method: Exclude<SelectionMethod, 'statistical'>,
  ticked: readonly string[],
  rationale: string,
  reference: string,
  now: string = new Date().toISOString(),
): Recorded {
  const issue = readinessIssues(p)[0];
  if (issue !== undefined) return { ok: false, message: issue };
  if (rationale.trim() === '') return { ok: false, message: 'Explain the selection approach.' };
  const ids = method === 'full' ? p.items.map((i) => i.id) : [...ticked];
  const listed = new Map(p.items.map((i) => [i.id, i]));
  if (ids.length === 0 || new Set(ids).size !== ids.length || !ids.every((id) => listed.has(id))) return { ok: false, message: distinctItems };
  if (method === 'targeted' && ids.some((id) => listed.get(id)!.selectionReason.trim() === '')) {
    return { ok: false, message: 'Record why each targeted item was selected.' };
  }
  return { ok: true, paper: store(p, 'Selection replaced', { basis: paperContextBasis(p), method, reason: rationale, seed: reference, ids, created: now }) };
}

/** The sampling command's word for the paper's assertion; accuracy goes with valuation and allocation. */
export const samplingAssertion: Readonly<Record<string, string>> = {
  existence: 'existence_and_occurrence',
  completeness: 'completeness',
  valuation: 'valuation_and_allocation',
  accuracy: 'valuation_and_allocation',
};

export interface MusRequest {
  units: { unitId: string; amount: string }[];
  seed: string;
  specificMateriality: string;
  judgements: { assertion: string; rmm: string; assuranceObtained: string }[];
}

export type BuiltRequest = { ok: true; request: MusRequest } | { ok: false; message: string };

export const samplingRecordIssue = 'Confirm the ordinary sign, positive specific materiality, assertion, RMM, assurance and reproducible seed.';
export const positiveExposureIssue = 'Residual MUS requires positive exposures. Select zero and opposite-sign items explicitly for directed review.';

export function buildMusRequest(p: BalancePaper, directed: readonly string[]): BuiltRequest {
  const issue = readinessIssues(p)[0];
  if (issue !== undefined) return { ok: false, message: issue };
  const s = p.sampling;
  const materiality = exactCents(s.specificMateriality);
  const sound =
    (s.normalSign === '1' || s.normalSign === '-1') &&
    materiality !== null && materiality > 0n &&
    s.assertion in samplingAssertion &&
    ['low', 'medium', 'high'].includes(s.rmm) &&
    ['none', 'low', 'medium', 'high'].includes(s.assurance) &&
    /^[0-9a-f]{64}$/.test(s.seed);
  if (!sound) return { ok: false, message: samplingRecordIssue };
  const listed = new Map(p.items.map((i) => [i.id, i]));
  if (new Set(directed).size !== directed.length || !directed.every((id) => (listed.get(id)?.selectionReason.trim() ?? '') !== '')) {
    return { ok: false, message: 'Each directed item needs its own selection reason.' };
  }
  const sign = s.normalSign === '-1' ? -1n : 1n;
  const chosen = new Set(directed);
  const units: MusRequest['units'] = [];
  for (const item of p.items.filter((i) => !chosen.has(i.id))) {
    const cents = exactCents(item.closing);
    if (cents === null || cents * sign <= 0n) return { ok: false, message: positiveExposureIssue };
    units.push({ unitId: item.id, amount: centsText(cents * sign) });
  }
  if (units.length === 0) return { ok: false, message: positiveExposureIssue };
  return {
    ok: true,
    request: { units, seed: s.seed, specificMateriality: s.specificMateriality, judgements: [{ assertion: samplingAssertion[s.assertion]!, rmm: s.rmm, assuranceObtained: s.assurance }] },
  };
}

/** The statistical selection from the sampling command's result: the directed items, then the drawn ones. */
export function recordStatisticalSelection(
  p: BalancePaper,
  directed: readonly string[],
  rationale: string,
  result: unknown,
  now: string = new Date().toISOString(),
): Recorded {
  const built = buildMusRequest(p, directed);
  if (!built.ok) return built;
  if (rationale.trim() === '') return { ok: false, message: 'Explain the selection approach.' };
  const drawn = (result as { selection?: { selectedUnitIds?: unknown } } | null)?.selection?.selectedUnitIds;
  const units = new Set(built.request.units.map((u) => u.unitId));
  const fits = Array.isArray(drawn) && drawn.length > 0 && new Set(drawn).size === drawn.length && drawn.every((id) => typeof id === 'string' && units.has(id));
  if (!fits) return { ok: false, message: 'Sampling result does not belong to the residual population.' };
  const selection: SelectionRecord = {
    basis: paperContextBasis(p),
    method: 'statistical',
    reason: rationale,
    seed: p.sampling.seed,
    ids: [...directed, ...(drawn as string[])],
    targetedIds: [...directed],
    result,
    created: now,
  };
  return { ok: true, paper: store(p, 'Statistical selection replaced', selection) };
}

// ---- What the page says about the selection ------------------------------------------

export const selectionRecordedText = 'Selection recorded. Testing responses remain separate.';
export const musUnavailableText = 'Native MUS engine unavailable.';

export const selectionMethodLabels: Readonly<Record<SelectionMethod, string>> = {
  full: 'All listed items',
  targeted: 'Targeted judgemental selection',
  statistical: 'Directed items plus residual MUS',
};

/** The selection's standing: how many items a current selection holds, a stale one kept, or none. */
export function selectionStatusText(p: BalancePaper): string {
  const current = currentSelection(p);
  if (current !== null) return `${current.ids.length} of ${p.items.length} items selected (${current.method}).`;
  return p.selection !== null ? 'Previous selection is stale; retained in the paper.' : 'No selection recorded.';
}

/** Whether a readiness issue is put right on the Context page: it speaks of scope, currency, period or edition. */
export const settledOnContext = (issue: string): boolean => /\b(?:scope|currency|period|edition)\b/.test(issue);
