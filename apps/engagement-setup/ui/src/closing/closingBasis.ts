// The closing-basis checks: each source against its basis review (every
// problem an issue code), the bridge from its raw balances to a
// retained-earnings equivalent, the comparison of both equivalents with the
// audited financial statements' figure, and the keys that tie a confirmation
// to exactly the evidence it was given.
//
// Amounts are raw trial-balance balances (debit positive, credit negative)
// as exact decimal texts, computed on BigInt; no rounding, no tolerance.
// Nothing here reads or writes a file.

import {
  checkSelectionPeriod,
  compareCodeUnits,
  compareLocaleText,
  formatExactAmount,
  parseExactAmount,
  readAmount,
  readExactAmount,
  sumExactAmounts,
} from '@ledvik/ui-shared/opening-balance';
import { evaluateMapping, isMappingCurrent, proposeExactMapping, sourceBinding, type EvaluatedGroup, type MappingEvaluation } from '../paper/mapping';
import { acceptedRows, isPrecise, type SourceRow, type SourceSnapshot } from '../paper/sourceRecords';
import type { AfsInput, BasisReview, ClosingPaper, ManualProfit, MappingGroup, MappingPaper, ReportOnly } from '../sections/records';

export const CLOSING_METHOD_V1 = 'opening-balance-closing-basis-v1';
export const CLOSING_METHOD_V2 = 'opening-balance-closing-basis-v2';

export type BridgeStatus = 'unresolved' | 'limited' | 'ready';

/** The reversible movement of one profit or direct-equity row. */
export interface BridgeMovement {
  rowId: string;
  offset: string;
}

export interface ClosingBridge {
  status: BridgeStatus;
  issues: string[];
  reviewKey: string;
  sourceBinding: string;
  source: SourceSnapshot;
  review: BasisReview;
  rawTotal: string;
  retainedRaw: string | null;
  remainingProfit: string | null;
  remainingEquity: string | null;
  transferMovement: string | null;
  equivalent: string | null;
  movements: BridgeMovement[];
  derivedTotal: string | null;
  rawRetainedRows: SourceRow[];
  rawProfitRows: SourceRow[];
  rawEquityRows: SourceRow[];
}

export interface NominalLine {
  id: string;
  priorRowIds: string[];
  clientRowIds: string[];
  priorTotal: string;
  clientTotal: string;
  difference: string;
}

export interface RetainedEarningsChecks {
  priorVsAfs: string | null;
  clientVsAfs: string | null;
  clientVsPrior: string | null;
}

export interface RetainedEarningsComparison {
  checks: RetainedEarningsChecks;
  afsAmount: string | null;
  versionReady: boolean;
  arithmeticStatus: 'unavailable' | 'agreed' | 'differences';
  evidenceSufficiency: 'not-assessed';
  comparableNominal: boolean;
  nominalLines: NominalLine[];
  rawGroups: EvaluatedGroup[];
  unmatchedPrior: SourceRow[];
  unmatchedClient: SourceRow[];
  nominalObservation: string;
  sourceStatus: [BridgeStatus, BridgeStatus];
  reviewKey: string;
  /** The mapping's evaluation the groups and unmatched rows come from (the movement groups reuse it). */
  mappingEvaluation: MappingEvaluation;
}

export interface ClosingState {
  priorBridge: ClosingBridge;
  clientBridge: ClosingBridge;
  comparison: RetainedEarningsComparison | null;
  key: string;
  confirmed: boolean;
  manualReady: boolean;
  mappingCurrent: boolean;
  canSuggestMovements: boolean;
}

// ---- Keys ------------------------------------------------------------------------

/** A JSON text made of texts already written as JSON. */
const arrayText = (parts: string[]) => `[${parts.join(',')}]`;
const text = (value: unknown) => JSON.stringify(value);

/** An object's text with its members in the given order (integer-like keys keep their place). */
function objectText(entries: [string, string][], order: (a: string, b: string) => number): string {
  let sorted: [string, string][];
  if (order === compareCodeUnits) {
    // The built-in order of texts is code-unit order, and much quicker on large maps.
    const values = new Map(entries);
    sorted = [...values.keys()].sort().map((key) => [key, values.get(key) as string]);
  } else sorted = [...entries].sort((a, b) => order(a[0], b[0]));
  return `{${sorted.map(([key, value]) => `${text(key)}:${value}`).join(',')}}`;
}

const entriesOf = <T>(map: Record<string, T> | undefined | null): [string, T][] => (map ? Object.entries(map) : []);

const reportOnlyText = (r: ReportOnly | null | undefined): string =>
  r
    ? text({
        amount: r.amount,
        period: r.period,
        reference: r.reference,
        rationale: r.rationale,
        assuranceStatus: r.assuranceStatus,
        approved: r.approved,
      })
    : 'null';

const afsText = (afs: AfsInput | null | undefined): string =>
  afs
    ? text({
        magnitude: afs.magnitude,
        polarity: afs.polarity,
        units: afs.units,
        precision: afs.precision,
        currency: afs.currency,
        period: afs.period,
        version: afs.version,
        reference: afs.reference,
        versionConfirmed: afs.versionConfirmed === true,
      })
    : 'null';

const manualProfitText = (m: ManualProfit | null | undefined): string =>
  m ? text({ amount: m.amount, period: m.period, reference: m.reference }) : 'null';

const groupText = (g: MappingGroup): string =>
  text({ id: g.id, priorRowIds: g.priorRowIds, clientRowIds: g.clientRowIds, origin: g.origin, note: g.note });

// Each source's row ids in code-unit order with their JSON texts, sorted once: a review's class
// map names (nearly always) those rows, and is written in that order on every edit.
const sortedIdsOf = new WeakMap<SourceSnapshot, [string, string][]>();
function sortedRowIds(source: SourceSnapshot): [string, string][] {
  let sorted = sortedIdsOf.get(source);
  if (!sorted) {
    sorted = [...new Set(source.rows.map((row) => row.id))].sort().map((id) => [id, text(id)]);
    sortedIdsOf.set(source, sorted);
  }
  return sorted;
}

/** The class map's text, members in code-unit order of their row ids. */
function classesText(source: SourceSnapshot, classes: Record<string, string>): string {
  const parts: string[] = [];
  for (const [id, written] of sortedRowIds(source)) {
    if (Object.prototype.hasOwnProperty.call(classes, id)) parts.push(`${written}:${text(classes[id])}`);
  }
  // A class kept for a row the source no longer has: the whole map is sorted as it stands.
  if (parts.length !== Object.keys(classes).length) return objectText(entriesOf(classes).map(([id, c]) => [id, text(c)]), compareCodeUnits);
  return `{${parts.join(',')}}`;
}

/** The text that ties a basis review to the source and to every value of the review. */
export function basisReviewKey(source: SourceSnapshot, review: BasisReview): string {
  const parts = [
    text(isPrecise(source) ? CLOSING_METHOD_V2 : CLOSING_METHOD_V1),
    text(sourceBinding(source)),
    text(source.selection.balanceDate),
    text(source.selection.reportDate ?? null),
    text(source.scope),
    text(source.profitRepresentation),
    text(source.closingBasis),
    text(source.acceptedTotal),
    text(review.period),
    text(review.scope),
    text(review.representation),
    text(review.basis),
    text(review.retainedRowIds),
    text(review.profitRowIds),
    text(review.equityRowIds),
    objectText(
      entriesOf(review.equityEvidence).map(([id, evidence]) => [id, text(evidence)]),
      compareCodeUnits,
    ),
    text(review.coverageConfirmed),
    reportOnlyText(review.reportOnly),
    text(review.evidence),
    text(review.actor),
    text(review.reviewedOn),
    text(review.confirmed),
  ];
  const classes = review.accountClasses;
  if (classes && Object.keys(classes).length > 0) parts.push(classesText(source, classes));
  const portions = entriesOf(review.profitPortions);
  if (portions.length > 0) {
    parts.push(objectText(portions.map(([id, p]) => [id, text({ amount: p.amount, evidence: p.evidence })]), compareLocaleText));
  }
  const ownership = review.profitOwnership ?? [];
  if (ownership.length > 0) {
    parts.push(arrayText(ownership.map((o) => text({ summaryRowId: o.summaryRowId, detailRowIds: o.detailRowIds, evidence: o.evidence }))));
  }
  return arrayText(parts);
}

/** The closing confirmation key: both review keys, the AFS and manual-profit inputs and the mapping. */
export function closingConfirmationKey(
  priorKey: string,
  clientKey: string,
  afs: AfsInput | null,
  manualProfit: ManualProfit | null,
  mapping: MappingPaper,
): string {
  return arrayText([
    text(CLOSING_METHOD_V1),
    text(priorKey),
    text(clientKey),
    afsText(afs),
    manualProfitText(manualProfit),
    text(mapping.priorBinding),
    text(mapping.clientBinding),
    text(mapping.revision),
    mappingGroupsText(mapping),
  ]);
}

// A mapping is replaced, never changed in place: its groups' text is written once.
const groupsTexts = new WeakMap<MappingPaper, string>();
function mappingGroupsText(mapping: MappingPaper): string {
  let written = groupsTexts.get(mapping);
  if (written === undefined) {
    written = arrayText(mapping.groups.map(groupText));
    groupsTexts.set(mapping, written);
  }
  return written;
}

// ---- Checks and bridge -------------------------------------------------------------

const blank = (value: string | null | undefined) => (value ?? '').trim() === '';
const units = (amount: string) => parseExactAmount(amount);
const canonical = (value: bigint) => formatExactAmount(value);
const rowUnits = (row: SourceRow) => units(row.amount ?? '');

/** The cents reading of an amount text, as exact units, or null. */
function centsUnits(amount: string): bigint | null {
  const read = readAmount(amount);
  return read.amount === undefined ? null : units(read.amount);
}

/** A portion's plain stored form: "-", digits and a point with up to 12 (precise) or 2 decimals. */
const plainPortion = (amount: string, precise: boolean) => (precise ? /^-?\d+(\.\d{1,12})?$/ : /^-?\d+(\.\d{1,2})?$/).test(amount);

function portionFails(
  rowId: string,
  portion: { amount: string; evidence: string },
  review: BasisReview,
  accepted: Map<string, SourceRow>,
  precise: boolean,
): boolean {
  if (!review.profitRowIds.includes(rowId)) return true;
  const parsed = precise ? readExactAmount(portion.amount) : readAmount(portion.amount).amount;
  if (parsed === undefined) return true;
  const row = accepted.get(rowId);
  if (!row || typeof row.amount !== 'string') return true;
  if (blank(portion.evidence)) return true;
  if (!plainPortion(portion.amount, precise)) return true;
  const value = units(parsed);
  if (value === 0n) return false;
  const rowValue = rowUnits(row);
  const sameSign = value > 0n ? rowValue > 0n : rowValue < 0n;
  const size = (n: bigint) => (n < 0n ? -n : n);
  return !sameSign || size(value) > size(rowValue);
}

function reviewIssues(source: SourceSnapshot, review: BasisReview, accepted: Map<string, SourceRow>, rawTotal: string): string[] {
  const issues = checkSelectionPeriod(source.selection, source.selection.balanceDate, source.headerCells);
  const add = (code: string, when: boolean) => {
    if (when) issues.push(code);
  };
  add('SOURCE_CHANGED', review.sourceBinding !== sourceBinding(source));
  add('PERIOD_MISMATCH', review.period !== source.selection.balanceDate);
  add('SOURCE_CONTROL_CHANGED', source.acceptedTotal !== rawTotal);
  add('BASIS_EVIDENCE_REQUIRED', !review.confirmed || blank(review.evidence) || blank(review.actor) || blank(review.reviewedOn));
  add('ROW_COVERAGE_UNCONFIRMED', !review.coverageConfirmed);
  add('BASIS_OR_SCOPE_UNRESOLVED', review.basis === 'uncertain' || review.scope === 'unknown');
  add('RE_SELECTION_REQUIRED', review.retainedRowIds.length === 0);
  const allIds = [...review.retainedRowIds, ...review.profitRowIds, ...review.equityRowIds];
  add('ROW_OWNERSHIP_OVERLAP', new Set(allIds).size !== allIds.length);
  add('ROW_NOT_IN_ACCEPTED_SOURCE', allIds.some((id) => !accepted.has(id)));
  const equityEvidence = new Map(entriesOf(review.equityEvidence));
  add('DIRECT_EQUITY_EVIDENCE_REQUIRED', review.equityRowIds.some((id) => blank(equityEvidence.get(id))));
  const precise = isPrecise(source);
  for (const [rowId, portion] of entriesOf(review.profitPortions)) {
    add('PROFIT_PORTION_EVIDENCE_REQUIRED', portionFails(rowId, portion, review, accepted, precise));
  }
  const details = new Set<string>();
  const summaries = new Set<string>();
  const profitIds = new Set(review.profitRowIds);
  for (const entry of review.profitOwnership ?? []) {
    const fails =
      !accepted.has(entry.summaryRowId) ||
      entry.detailRowIds.length === 0 ||
      blank(entry.evidence) ||
      entry.detailRowIds.some((id) => !accepted.has(id) || id === entry.summaryRowId || details.has(id)) ||
      summaries.has(entry.summaryRowId);
    add('PROFIT_OWNERSHIP_EVIDENCE_REQUIRED', fails);
    add('SUMMARY_DETAIL_DOUBLE_COUNT', profitIds.has(entry.summaryRowId) && entry.detailRowIds.some((id) => profitIds.has(id)));
    summaries.add(entry.summaryRowId);
    for (const id of entry.detailRowIds) details.add(id);
  }
  const representation = review.representation;
  const reportOnly = review.reportOnly ?? null;
  add('PROFIT_REPRESENTATION_CONFLICT', representation === 'none' && review.profitRowIds.length > 0);
  add('LEDGER_CONTROL_SELECTION_REQUIRED', representation === 'ledgerControl' && review.profitRowIds.length !== 1);
  add('PROFIT_DETAIL_SELECTION_REQUIRED', representation === 'detail' && review.profitRowIds.length === 0);
  add(
    'REPORT_ONLY_EVIDENCE_REQUIRED',
    representation === 'reportOnly' &&
      (review.profitRowIds.length > 0 ||
        reportOnly === null ||
        !reportOnly.approved ||
        reportOnly.period === '' ||
        reportOnly.period !== review.period ||
        blank(reportOnly.reference) ||
        blank(reportOnly.rationale) ||
        blank(reportOnly.assuranceStatus) ||
        centsUnits(reportOnly.amount) === null),
  );
  add('REPORT_ONLY_DOUBLE_COUNT', representation !== 'reportOnly' && reportOnly !== null);
  add(
    'CLOSED_SOURCE_HAS_REMAINING_PROFIT',
    review.basis === 'closed' &&
      (review.profitRowIds.length > 0 || (representation === 'reportOnly' && (reportOnly === null || centsUnits(reportOnly.amount) !== 0n))),
  );
  return issues;
}

const PREVIEW_TOLERATED = new Set(['BASIS_EVIDENCE_REQUIRED', 'ROW_COVERAGE_UNCONFIRMED']);

/** One source checked against its basis review, with its bridge to a retained-earnings equivalent. */
export function evaluateClosingBasis(source: SourceSnapshot, review: BasisReview, preview = false): ClosingBridge {
  const rows = acceptedRows(source);
  const accepted = new Map(rows.map((row) => [row.id, row]));
  const rawTotal = sumExactAmounts(rows.map((row) => row.amount ?? ''));
  const named = (ids: string[]) => ids.map((id) => accepted.get(id)).filter((row): row is SourceRow => row !== undefined);
  const retainedRows = named(review.retainedRowIds);
  const profitRows = named(review.profitRowIds);
  const equityRows = named(review.equityRowIds);
  const issues = reviewIssues(source, review, accepted, rawTotal);
  const bridge: ClosingBridge = {
    status: 'unresolved',
    issues,
    reviewKey: basisReviewKey(source, review),
    sourceBinding: sourceBinding(source),
    source,
    review,
    rawTotal,
    retainedRaw: null,
    remainingProfit: null,
    remainingEquity: null,
    transferMovement: null,
    equivalent: null,
    movements: [],
    derivedTotal: null,
    rawRetainedRows: retainedRows,
    rawProfitRows: profitRows,
    rawEquityRows: equityRows,
  };
  const figures = issues.length === 0 || (preview && issues.every((code) => PREVIEW_TOLERATED.has(code)));
  if (!figures) return bridge;

  const reportOnly = review.representation === 'reportOnly';
  const portions = new Map(entriesOf(review.profitPortions));
  const retained = retainedRows.reduce((sum, row) => sum + rowUnits(row), 0n);
  const profitAmounts = profitRows.map((row) => {
    const portion = portions.get(row.id);
    return { rowId: row.id, value: portion ? units(portion.amount) : rowUnits(row) };
  });
  const profit = reportOnly
    ? (centsUnits((review.reportOnly as ReportOnly).amount) as bigint)
    : profitAmounts.reduce((sum, entry) => sum + entry.value, 0n);
  const equityAmounts = equityRows.map((row) => ({ rowId: row.id, value: rowUnits(row) }));
  const equity = equityAmounts.reduce((sum, entry) => sum + entry.value, 0n);
  const transfer = profit + equity;
  const limited = review.scope !== 'completeLedger' || reportOnly;
  const movements = reportOnly ? [] : [...profitAmounts, ...equityAmounts].map((entry) => ({ rowId: entry.rowId, value: -entry.value }));
  if (!limited && movements.reduce((sum, m) => sum + m.value, 0n) + transfer !== 0n) throw new Error('CLOSING_BRIDGE_NOT_CONSERVED');
  return {
    ...bridge,
    status: issues.length > 0 ? 'unresolved' : limited ? 'limited' : 'ready',
    retainedRaw: canonical(retained),
    remainingProfit: canonical(profit),
    remainingEquity: canonical(equity),
    transferMovement: canonical(transfer),
    equivalent: canonical(retained + transfer),
    movements: movements.map((m) => ({ rowId: m.rowId, offset: canonical(m.value) })),
    derivedTotal: limited ? null : rawTotal,
  };
}

/**
 * The closing evaluation of a source against a review, worked out once for
 * each (source, review, preview): the closing state, the bridge view and the
 * journal results ask for the same one several times. Sources and reviews are records the page replaces, never
 * changes in place. One evaluation serves both forms where it can: they
 * differ only when every issue is one a preview tolerates, and then only in
 * the figures the preview shows.
 */
const evaluations = new WeakMap<SourceSnapshot, WeakMap<BasisReview, [ClosingBridge?, ClosingBridge?]>>();
export function closingBridgeOf(source: SourceSnapshot, review: BasisReview, preview = false): ClosingBridge {
  let byReview = evaluations.get(source);
  if (!byReview) {
    byReview = new WeakMap();
    evaluations.set(source, byReview);
  }
  let pair = byReview.get(review);
  if (!pair) {
    pair = [];
    byReview.set(review, pair);
  }
  const slot = preview ? 1 : 0;
  return (pair[slot] ??= fromOtherForm(pair as [ClosingBridge?, ClosingBridge?], source, review, preview));
}

const withoutFigures = (bridge: ClosingBridge): ClosingBridge => ({
  ...bridge,
  retainedRaw: null,
  remainingProfit: null,
  remainingEquity: null,
  transferMovement: null,
  equivalent: null,
  movements: [],
  derivedTotal: null,
});

function fromOtherForm(pair: [ClosingBridge?, ClosingBridge?], source: SourceSnapshot, review: BasisReview, preview: boolean): ClosingBridge {
  const other = pair[preview ? 0 : 1];
  if (other) {
    const tolerated = other.issues.length > 0 && other.issues.every((code) => PREVIEW_TOLERATED.has(code));
    if (!tolerated) return other;
    if (!preview) return withoutFigures(other);
    return evaluateClosingBasis(source, review, true);
  }
  if (preview) return evaluateClosingBasis(source, review, true);
  // The full form is asked for first: the preview is worked out once and kept for both.
  let shown: ClosingBridge;
  try {
    shown = evaluateClosingBasis(source, review, true);
  } catch {
    return evaluateClosingBasis(source, review, false);
  }
  pair[1] = shown;
  const tolerated = shown.issues.length > 0 && shown.issues.every((code) => PREVIEW_TOLERATED.has(code));
  return tolerated ? withoutFigures(shown) : shown;
}

// ---- AFS comparison ------------------------------------------------------------------

/** The AFS retained earnings as a signed raw balance (credit negative), or null while incomplete. */
/** Whether the AFS magnitude shows cents that its "whole" precision refuses. */
export function afsCentsRefused(afs: AfsInput): boolean {
  const magnitude = centsUnits(afs.magnitude);
  return afs.precision === 'whole' && magnitude !== null && magnitude % 10n ** 12n !== 0n;
}

export function canonicalAfsAmount(afs: AfsInput): string | null {
  if ([afs.magnitude, afs.currency, afs.period, afs.version, afs.reference].some(blank)) return null;
  const magnitude = centsUnits(afs.magnitude);
  if (magnitude === null || magnitude < 0n) return null;
  if (afsCentsRefused(afs)) return null;
  const sign = afs.polarity === 'credit' ? -1n : afs.polarity === 'debit' ? 1n : null;
  if (sign === null) return null;
  return canonical(magnitude * (afs.units === 'thousands' ? 1000n : 1n) * sign);
}

const difference = (a: string | null, b: string | null): string | null => (a === null || b === null ? null : canonical(units(a) - units(b)));

// The mapping's evaluation depends on the sources and the mapping alone, not on the reviews: each
// edit of a review reuses it. Sources and mappings are replaced, never changed in place.
const evaluationsOf = new WeakMap<MappingPaper, { prior: SourceSnapshot; client: SourceSnapshot; evaluation: MappingEvaluation }>();
function mappingEvaluationOf(prior: SourceSnapshot, client: SourceSnapshot, mapping: MappingPaper | null): MappingEvaluation {
  if (mapping === null) return evaluateMapping(prior, client, proposeExactMapping(prior, client));
  const held = evaluationsOf.get(mapping);
  if (held && held.prior === prior && held.client === client) return held.evaluation;
  const evaluation = evaluateMapping(prior, client, mapping);
  evaluationsOf.set(mapping, { prior, client, evaluation });
  return evaluation;
}

// The source rows of an evaluation's unmatched rows, looked up once per evaluation.
const unmatchedOf = new WeakMap<MappingEvaluation, { unmatchedPrior: SourceRow[]; unmatchedClient: SourceRow[] }>();
function unmatchedRowsOf(prior: SourceSnapshot, client: SourceSnapshot, evaluation: MappingEvaluation) {
  let held = unmatchedOf.get(evaluation);
  if (!held) {
    const priorRows = new Map(acceptedRows(prior).map((row) => [row.id, row]));
    const clientRows = new Map(acceptedRows(client).map((row) => [row.id, row]));
    held = {
      unmatchedPrior: evaluation.unmatchedPrior.map((row) => priorRows.get(row.id) as SourceRow),
      unmatchedClient: evaluation.unmatchedClient.map((row) => clientRows.get(row.id) as SourceRow),
    };
    unmatchedOf.set(evaluation, held);
  }
  return held;
}

/** Both equivalents against the AFS figure and each other, with the mapping's groups and nominal lines. */
export function compareRetainedEarnings(
  prior: ClosingBridge,
  client: ClosingBridge,
  afs: AfsInput | null,
  mapping: MappingPaper | null,
): RetainedEarningsComparison {
  const afsAmount = afs && afs.period === prior.review.period ? canonicalAfsAmount(afs) : null;
  const checks: RetainedEarningsChecks = {
    priorVsAfs: difference(prior.equivalent, afsAmount),
    clientVsAfs: difference(client.equivalent, afsAmount),
    clientVsPrior: difference(client.equivalent, prior.equivalent),
  };
  const values = [checks.priorVsAfs, checks.clientVsAfs, checks.clientVsPrior];
  const arithmeticStatus = values.some((v) => v === null) ? 'unavailable' : values.every((v) => v === '0') ? 'agreed' : 'differences';
  const versionReady = afs !== null && afs.versionConfirmed === true && afs.period === prior.review.period && !blank(afs.version) && !blank(afs.reference);
  const evaluation = mappingEvaluationOf(prior.source, client.source, mapping);
  const { unmatchedPrior, unmatchedClient } = unmatchedRowsOf(prior.source, client.source, evaluation);
  const comparableNominal =
    prior.review.representation === 'detail' && client.review.representation === 'detail' && prior.equivalent !== null && client.equivalent !== null;
  const nominalLines: NominalLine[] = [];
  if (comparableNominal) {
    const priorProfit = new Set(prior.review.profitRowIds);
    const clientProfit = new Set(client.review.profitRowIds);
    for (const g of evaluation.groups) {
      if (g.priorRowIds.some((id) => priorProfit.has(id)) || g.clientRowIds.some((id) => clientProfit.has(id))) {
        nominalLines.push({ id: g.id, priorRowIds: g.priorRowIds, clientRowIds: g.clientRowIds, priorTotal: g.priorTotal, clientTotal: g.clientTotal, difference: g.difference });
      }
    }
    for (const row of unmatchedPrior.filter((r) => priorProfit.has(r.id))) {
      const amount = canonical(rowUnits(row));
      nominalLines.push({ id: `unmatched-prior:${row.id}`, priorRowIds: [row.id], clientRowIds: [], priorTotal: amount, clientTotal: '0', difference: canonical(-rowUnits(row)) });
    }
    for (const row of unmatchedClient.filter((r) => clientProfit.has(r.id))) {
      const amount = canonical(rowUnits(row));
      nominalLines.push({ id: `unmatched-client:${row.id}`, priorRowIds: [], clientRowIds: [row.id], priorTotal: '0', clientTotal: amount, difference: amount });
    }
  }
  return {
    checks,
    afsAmount,
    versionReady,
    arithmeticStatus,
    evidenceSufficiency: 'not-assessed',
    comparableNominal,
    nominalLines,
    rawGroups: evaluation.groups,
    unmatchedPrior,
    unmatchedClient,
    nominalObservation: comparableNominal
      ? 'Historical nominal rows require raw line comparison'
      : 'Historical nominal comparison unavailable from these accepted sources',
    sourceStatus: [prior.status, client.status],
    reviewKey: arrayText([text(prior.reviewKey), text(client.reviewKey), afsText(afs)]),
    mappingEvaluation: evaluation,
  };
}

/** The closing state of the pair: both bridges, the comparison, the key and what it allows. */
export function closingState(prior: SourceSnapshot, client: SourceSnapshot, mapping: MappingPaper, closing: ClosingPaper): ClosingState {
  const priorBridge = closingBridgeOf(prior, closing.priorReview);
  const clientBridge = closingBridgeOf(client, closing.clientReview);
  const mappingCurrent = isMappingCurrent(mapping, prior, client);
  const comparison = mappingCurrent ? compareRetainedEarnings(priorBridge, clientBridge, closing.afs, mapping) : null;
  const manualProfit = closing.manualProfit ?? null;
  const key = closingConfirmationKey(priorBridge.reviewKey, clientBridge.reviewKey, closing.afs, manualProfit, mapping);
  const manualReady =
    manualProfit === null ||
    (centsUnits(manualProfit.amount) !== null && !blank(manualProfit.reference) && manualProfit.period === closing.afs.period);
  const confirmed =
    mappingCurrent &&
    closing.confirmationKey === key &&
    priorBridge.status !== 'unresolved' &&
    clientBridge.status !== 'unresolved' &&
    comparison !== null &&
    comparison.afsAmount !== null &&
    comparison.versionReady &&
    manualReady;
  return {
    priorBridge,
    clientBridge,
    comparison,
    key,
    confirmed,
    manualReady,
    mappingCurrent,
    canSuggestMovements: confirmed && priorBridge.status === 'ready' && clientBridge.status === 'ready',
  };
}

// ---- Messages ------------------------------------------------------------------------

const ISSUE_MESSAGES: Readonly<Record<string, string>> = {
  SOURCE_CHANGED: 'The source changed. Review it again before confirming.',
  PERIOD_MISMATCH: 'The review period must match the source balance date.',
  SOURCE_CONTROL_CHANGED: 'The accepted rows no longer match the saved source total. Review the import.',
  BASIS_EVIDENCE_REQUIRED: 'Enter the source evidence, reviewer and review date, then confirm this source basis.',
  ROW_COVERAGE_UNCONFIRMED: 'Confirm the row-coverage checkbox after checking all source rows.',
  BASIS_OR_SCOPE_UNRESOLVED: 'Choose the closing basis and source scope.',
  RE_SELECTION_REQUIRED: 'Select the retained-earnings account or accounts.',
  ROW_OWNERSHIP_OVERLAP: 'A row is allocated to more than one group. Choose one allocation.',
  ROW_NOT_IN_ACCEPTED_SOURCE: 'A selected row is no longer in the accepted source. Review the selections.',
  DIRECT_EQUITY_EVIDENCE_REQUIRED: 'Add evidence for each direct-equity movement.',
  PROFIT_PORTION_EVIDENCE_REQUIRED: 'Check the selected profit portion, its sign and its evidence.',
  PROFIT_OWNERSHIP_EVIDENCE_REQUIRED: 'Identify the summary and its detail rows, and add supporting evidence.',
  SUMMARY_DETAIL_DOUBLE_COUNT: 'Select either the profit summary or its detail, without counting both.',
  PROFIT_REPRESENTATION_CONFLICT: 'The selected nominal rows conflict with the profit representation. Review both.',
  LEDGER_CONTROL_SELECTION_REQUIRED: 'Select one genuine ledger profit-control row.',
  PROFIT_DETAIL_SELECTION_REQUIRED: 'Select the detailed nominal balances.',
  REPORT_ONLY_EVIDENCE_REQUIRED: 'Complete and approve the report-only profit evidence for this period.',
  REPORT_ONLY_DOUBLE_COUNT: 'The report-only profit duplicates selected ledger balances. Review the selection.',
  CLOSED_SOURCE_HAS_REMAINING_PROFIT: 'The source is marked closed but still has selected nominal balances. Review its closing basis.',
};

/** The screen text of an issue code; a code without a text is shown as itself. */
export function closingIssueMessage(code: string): string {
  return Object.prototype.hasOwnProperty.call(ISSUE_MESSAGES, code) ? ISSUE_MESSAGES[code] : code;
}
