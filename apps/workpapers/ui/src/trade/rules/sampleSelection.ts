// How a trade paper's age analysis becomes parties to test: the parties and
// their review marks, the testing route of each, when the residual sample
// may be drawn and what the draw asks for, and how a draw, a named choice
// and the confirmation are recorded. A recorded selection carries the
// canonical text of the inputs it was made on; once any of them changes it
// is no longer current, and a replaced selection is kept with the balances
// on which work had already started.

import { byCodeUnits, canonicalText } from '../../paper/canonicalText';
import { centsText } from '../../paper/amounts';
import type { AgeingRecord, Opened, PartyWork, SelectionRecord, TradePaper } from './document';
import { newPartyWork } from './document';
import { ageingSign, ageingTie, controlAmount, currencyAgrees, currencyOfRecords, paperCurrency } from './tieOut';
import { exactCents } from '../../paper/trialBalanceLines';

export const reviewMarks = [
  'Identity / amount review',
  'Material',
  'Opposite sign',
  'Long outstanding',
  'Age uncertainty',
  'Related party',
  'Zero balance',
] as const;
export type ReviewMark = (typeof reviewMarks)[number];

/** Marks that put a party into full testing. */
export const directedMarks: readonly string[] = ['Material', 'Opposite sign', 'Long outstanding', 'Related party', 'Related-party review'];

export const testingRoutes = ['Directed review', 'Review required', 'MUS selected', 'Judgement selected', 'MUS not selected', 'Zero balance'] as const;
export type TestingRoute = (typeof testingRoutes)[number];

/** The words the screens show for each route. */
export const routeWords: Readonly<Record<TestingRoute, string>> = {
  'Directed review': 'You must test this',
  'Review required': 'Needs a decision',
  'MUS selected': 'Drawn at random',
  'Judgement selected': 'You chose this',
  'MUS not selected': 'Not drawn',
  'Zero balance': 'Zero balance',
};

export interface Party {
  id: string;
  code: string;
  name: string;
  /** The summed total as an amount text; empty when a record's total is not exact. */
  total: string;
  rows: AgeingRecord[];
  flags: ReviewMark[];
}

const isBlank = (v: unknown): boolean => typeof v !== 'string' || v.trim() === '';
const abs = (v: bigint): bigint => (v < 0n ? -v : v);

/** A record's party identity: "account:<account_id>", or "unresolved:<id>" without a code. */
export const partyIdentity = (record: AgeingRecord): string =>
  typeof record.account_id === 'string' && record.account_id.trim() !== '' ? `account:${record.account_id}` : `unresolved:${record.id}`;

function partyOf(paper: TradePaper, id: string, rows: AgeingRecord[]): Party {
  const first = rows[0]!;
  const totals = rows.map((r) => exactCents(r.total));
  const exact = totals.every((t) => t !== null);
  const sum = totals.reduce<bigint>((s, t) => s + (t ?? 0n), 0n);
  const report = paper.source!.report;
  const flags: ReviewMark[] = [];
  const names = new Set(rows.map((r) => r.name ?? ''));
  const currencies = new Set(rows.map((r) => (r.currency === undefined ? null : r.currency)));
  if (
    isBlank(first.account_id) ||
    rows.some((r) => isBlank(r.name)) ||
    names.size > 1 ||
    currencies.size > 1 ||
    currencyOfRecords(rows, report.currency, paperCurrency(paper)) === null ||
    !exact ||
    (rows.length > 1 && rows.some((r) => r.kind !== 'transaction'))
  ) {
    flags.push('Identity / amount review');
  }
  const material = exactCents(paper.material);
  if (material !== null && material > 0n && abs(sum) >= material) flags.push('Material');
  if (sum * ageingSign(paper) < 0n) flags.push('Opposite sign');
  if (rows.some((r) => r.age_analysis?.threshold_met === true)) flags.push('Long outstanding');
  if (rows.some((r) => r.age_analysis?.threshold_met === undefined || r.age_analysis.threshold_met === null || (r.age_analysis.uncertain_bucket_count ?? 0) > 0)) {
    flags.push('Age uncertainty');
  }
  if (paper.work[id]?.related === 'yes') flags.push('Related party');
  if (exact && sum === 0n) flags.push('Zero balance');
  return {
    id,
    code: typeof first.account_id === 'string' ? first.account_id : '',
    name: typeof first.name === 'string' ? first.name : '',
    total: exact ? centsText(sum) : '',
    rows,
    flags,
  };
}

/** The parties of the paper's age analysis, in the order their identities first appear. */
export function tradeParties(paper: TradePaper): Party[] {
  if (paper.source === null) return [];
  const groups = new Map<string, AgeingRecord[]>();
  for (const record of paper.source.report.records) {
    const id = partyIdentity(record);
    const rows = groups.get(id);
    if (rows) rows.push(record);
    else groups.set(id, [record]);
  }
  return [...groups].map(([id, rows]) => partyOf(paper, id, rows));
}

export const isDirected = (party: Party): boolean => party.flags.some((f) => directedMarks.includes(f));

/** A balance the residual sample may take: no directed mark, not a zero balance, and an exact total. */
export const isEligible = (party: Party): boolean => !isDirected(party) && !party.flags.includes('Zero balance') && party.total !== '';

/** The balances the random draw uses: the eligible parties, in their order. */
export const residualParties = (paper: TradePaper): Party[] => tradeParties(paper).filter(isEligible);

export function partyRoute(party: Party, drawnIds: ReadonlySet<string> | readonly string[], namedIds: ReadonlySet<string> | readonly string[]): TestingRoute {
  const has = (ids: ReadonlySet<string> | readonly string[], id: string) => ('has' in ids ? ids.has(id) : ids.includes(id));
  if (isDirected(party)) return 'Directed review';
  if (party.flags.includes('Zero balance')) return 'Zero balance';
  if (party.total === '') return 'Review required';
  if (has(drawnIds, party.id)) return 'MUS selected';
  if (has(namedIds, party.id)) return 'Judgement selected';
  return 'MUS not selected';
}

export function routeCounts(paper: TradePaper): Record<TestingRoute, number> {
  const counts = Object.fromEntries(testingRoutes.map((r) => [r, 0])) as Record<TestingRoute, number>;
  const drawn = new Set(drawnIds(paper));
  const named = new Set(namedIds(paper));
  for (const party of tradeParties(paper)) counts[partyRoute(party, drawn, named)] += 1;
  return counts;
}

export function routeSummary(counts: Record<TestingRoute, number>): string {
  return (
    `Items you must test (negative, long outstanding, material, related party): ${counts['Directed review']}; ` +
    `Items you chose: ${counts['Judgement selected']}; Items drawn at random: ${counts['MUS selected']}; ` +
    `Not drawn: ${counts['MUS not selected']}; Zero balances: ${counts['Zero balance']}; ` +
    `Needs a decision before it can be tested: ${counts['Review required']}`
  );
}

// ---- The basis of a selection ------------------------------------------------------------

/** The canonical text of the inputs a draw is made on. */
export function selectionBasis(paper: TradePaper): string {
  const related = Object.entries(paper.work)
    .filter(([, w]) => w.related !== 'unknown' || w.relatedReason !== '')
    .map(([id, w]) => [id, w.related, w.relatedReason] as const)
    .map((triple) => ({ triple, text: triple.join(',') }))
    .sort((a, b) => byCodeUnits(a.text, b.text))
    .map((t) => t.triple);
  const basis: Record<string, unknown> = {
    source: paper.source === null ? null : { sha256: paper.source.sha256, options: paper.source.options, report: paper.source.report },
    scope: { ...paper.scope, control: controlAmount(paper) },
    material: paper.material,
    longDays: paper.longDays,
    specificMateriality: paper.specificMateriality,
    seed: paper.seed,
    judgements: paper.judgements,
    related,
  };
  if (paper.tbLead !== undefined) basis.tbLead = paper.tbLead;
  return canonicalText(basis, 'codeUnits');
}

/** Whether the recorded selection was made on the paper's present inputs. */
export const selectionCurrent = (paper: TradePaper): boolean => paper.selection !== null && paper.selection.basis === selectionBasis(paper);

export const drawnIds = (paper: TradePaper): string[] => (selectionCurrent(paper) ? [...paper.selection!.result.selection.selectedUnitIds] : []);

export const namedIds = (paper: TradePaper): string[] => (selectionCurrent(paper) ? [...(paper.selection!.judgement?.ids ?? [])] : []);

export const selectionConfirmed = (paper: TradePaper): boolean => selectionCurrent(paper) && paper.selection!.confirmed === true;

/** Whether the residual sample is settled. */
export function sampleDecided(paper: TradePaper): boolean {
  const eligible = residualParties(paper);
  if (eligible.length === 0) return true;
  if (!selectionCurrent(paper)) return false;
  if (drawnIds(paper).length > 0) return true;
  const named = new Set(namedIds(paper));
  return eligible.some((p) => named.has(p.id));
}

/** Whether the party with this code is tested: directed, drawn or named. */
export function partyInTest(paper: TradePaper, code: string): boolean {
  const drawn = new Set(drawnIds(paper));
  const named = new Set(namedIds(paper));
  return tradeParties(paper).some((p) => p.code !== '' && p.code === code && (isDirected(p) || drawn.has(p.id) || named.has(p.id)));
}

// ---- Drawing ------------------------------------------------------------------------------

const rmms = ['low', 'medium', 'high'];
const assurances = ['none', 'low', 'medium', 'high'];

/** Why a draw may not be made yet, in the order the paper is worked; empty when it may. */
export function drawReadiness(paper: TradePaper): string[] {
  const messages: string[] = [];
  const report = paper.source?.report ?? null;
  if (report === null || report.status !== 'reconciled' || report.issues.length > 0) messages.push('The ageing reader requires review.');
  if (report?.side !== (paper.kind === 'debtors' ? 'receivables' : 'payables')) messages.push('Confirm the report side through the reader.');
  if (report === null || report.as_of !== paper.yearEnd) messages.push('Ageing as-at date must agree to this paper’s year end.');
  if (!currencyAgrees(paper)) messages.push('Confirm the currency and match the control-balance currency.');
  const scope = paper.scope;
  if (!scope.confirmed || scope.description.trim() === '' || scope.evidence.trim() === '') {
    messages.push('Document and confirm the ageing/control scope with evidence.');
  }
  if (exactCents(ageingTie(paper).difference) !== 0n) messages.push('Ageing plus signed reconciling items must equal the control balance exactly.');
  const reconciling = exactCents(scope.reconciling);
  if (reconciling !== null && reconciling !== 0n && scope.explanation.trim() === '') messages.push('Explain the reconciling amount.');
  const positive = (text: string) => (exactCents(text) ?? 0n) > 0n;
  if (!positive(paper.material) || !positive(paper.specificMateriality)) messages.push('Enter positive material and specific-materiality thresholds.');
  const days = paper.longDays;
  if (!Number.isInteger(days) || days < 1 || days !== report?.analysis_threshold?.days) {
    messages.push('Re-import the ageing with the selected long-outstanding threshold.');
  }
  if (paper.judgements.length === 0 || paper.judgements.some((j) => !rmms.includes(j.rmm) || !assurances.includes(j.assuranceObtained))) {
    messages.push('Select assertions and assess RMM and assurance explicitly.');
  }
  if (!/^[0-9a-f]{64}$/.test(paper.seed)) messages.push('Generate a reproducible sampling seed.');
  return messages;
}

export interface DrawRequest {
  units: { unitId: string; amount: string }[];
  seed: string;
  specificMateriality: string;
  judgements: TradePaper['judgements'];
}

export type Refusable<T> = { ok: true; value: T } | { ok: false; message: string };

/** The residual-sample request, or why none may be made. */
export function drawRequest(paper: TradePaper): Refusable<DrawRequest> {
  const readiness = drawReadiness(paper);
  if (readiness.length > 0) return { ok: false, message: readiness.join(' ') };
  const units = residualParties(paper).map((p) => ({ unitId: p.id, amount: centsText(abs(exactCents(p.total)!)) }));
  if (units.length === 0) return { ok: false, message: 'No eligible residual balances remain. Review the directed groups.' };
  return { ok: true, value: { units, seed: paper.seed, specificMateriality: paper.specificMateriality, judgements: paper.judgements } };
}

// ---- Recording -----------------------------------------------------------------------------

type SelectionResult = SelectionRecord['result'];
type Judgement = NonNullable<SelectionRecord['judgement']>;

function seedOfBasis(basis: string): string {
  try {
    const read: unknown = JSON.parse(basis);
    const seed = typeof read === 'object' && read !== null ? (read as Record<string, unknown>).seed : undefined;
    return typeof seed === 'string' ? seed : '';
  } catch {
    return '';
  }
}

const untouched = canonicalText(newPartyWork(), 'codeUnits');
const workStarted = (work: PartyWork | undefined): boolean => work !== undefined && canonicalText(work, 'codeUnits') !== untouched;

/** The paper with a new selection recorded; a different one replaces the recorded selection, which moves into its `superseded` list. */
export function recordSelection(
  paper: TradePaper,
  basis: string,
  result: SelectionResult,
  judgement: Judgement | undefined,
  confirmed: boolean,
  now: string,
): TradePaper {
  const old = paper.selection;
  const fresh: SelectionRecord = { basis, result };
  if (judgement !== undefined) fresh.judgement = judgement;
  const same = (s: SelectionRecord) => canonicalText({ basis: s.basis, result: s.result, judgement: s.judgement }, 'codeUnits');
  if (old === null || same(old) === same(fresh)) {
    fresh.confirmed = confirmed || old?.confirmed === true;
    if (old?.superseded !== undefined && old.superseded.length > 0) fresh.superseded = old.superseded;
    return { ...paper, selection: fresh };
  }
  const started = [...new Set([...old.result.selection.selectedUnitIds, ...(old.judgement?.ids ?? [])])].filter((id) => workStarted(paper.work[id]));
  fresh.confirmed = confirmed;
  fresh.superseded = [
    ...(old.superseded ?? []),
    { basis: old.basis, result: old.result, seed: seedOfBasis(old.basis), replacedAt: now, startedUnitIds: started },
  ];
  return { ...paper, selection: fresh };
}

/** The paper with a monetary-unit draw recorded on its present inputs. */
export const recordDraw = (paper: TradePaper, result: SelectionResult, now: string): TradePaper =>
  recordSelection(paper, selectionBasis(paper), result, undefined, false, now);

/** The paper with balances the user named, with the reason, recorded in place of a draw. */
export function recordNamedChoice(paper: TradePaper, ids: readonly string[], reason: string, now: string): Opened<TradePaper> {
  if (reason.trim() === '') return { ok: false, message: 'Write why these balances were chosen.' };
  const eligible = new Set(residualParties(paper).map((p) => p.id));
  const chosen = [...new Set(ids)].filter((id) => eligible.has(id));
  if (chosen.length === 0) return { ok: false, message: 'Choose at least one remaining balance.' };
  const result: SelectionResult = { plan: { method: 'named selection' }, selection: { selectedUnitIds: [] } };
  return { ok: true, paper: recordSelection(paper, selectionBasis(paper), result, { ids: chosen, reason: reason.trim() }, false, now) };
}

/** The paper with its selection confirmed on its present inputs. */
export function confirmSelection(paper: TradePaper, now: string): TradePaper {
  const current = selectionCurrent(paper) ? paper.selection! : null;
  const result: SelectionResult = current?.result ?? { plan: {}, selection: { selectedUnitIds: [] } };
  return recordSelection(paper, selectionBasis(paper), result, current?.judgement, true, now);
}
