// The export model of the opening balance test working paper: everything the
// workbook shows, gathered from the saved setup paper alone. The figures come
// from the review and closing sections' own calculations; this module only
// selects, combines and words them.

import { countOf } from '@ledvik/ui-shared/display';
import {
  evaluateMapping,
  formatExactAmount,
  isMappingCurrent,
  parseExactAmount,
  readExactAmount,
  retainableRows,
  sumExactAmounts,
  type ImportSelection,
  type MappingPaper,
  type MappingSource,
  type SourceCell,
} from '@ledvik/ui-shared/opening-balance';
import { comparisonStatusText, comparisonSummary, type ComparisonRow, type ComparisonSummary } from '../comparison/comparison';
import { ACCOUNT_CLASS_LABELS, classificationEffect, classificationSummary, inferProfitClassification, type AccountClass, type BridgeSideView } from '../bridge/bridge';
import { closingState, type ClosingBridge, type ClosingState } from '../closing/closingBasis';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { worksheetFacts } from '../worksheet/worksheet';
import { explanationLineLabel, explanationPaperCurrent } from '../explanations/paper';
import { explanationSuggestions, type ExplanationSuggestion } from '../explanations/suggestions';
import { movementGroupsOfState } from '../movements/candidates';
import { movementBinding, movementReviewCurrent, openMovementGroups } from '../movements/review';
import { arithmeticIssues, BRIDGED_STATUS, openingBalanceResults, openingPositionFingerprint, type OpeningBalanceResults } from '../journals/results';
import { additionalCatalogueRow, newProcedurePaper, OPENING_PROCEDURES, procedurePaperStatus, procedureSummaryText } from '../procedures/procedures';
import type { SetupPaper } from '../records';
import type { ClosingPaper, ExplanationDecision, ExplanationPaper, MovementPaper, ProcedurePaper, ProcedureResponse } from '../sections/records';

export const EXPORT_SAVED_REVISION_REQUIRED = 'EXPORT_SAVED_REVISION_REQUIRED';
export const RETAINED_ZERO_EVIDENCE_INVALID = 'RETAINED_ZERO_EVIDENCE_INVALID';

// ---- The stored source, as far as the export reads it ------------------------------

interface StoredCell {
  columnNumber: number;
  address?: string;
  formatted: string;
  raw?: number | boolean | string;
}

interface StoredRow {
  id: string;
  sourceRowNumber: number;
  accountCode?: string | null;
  description: string;
  amount?: string | null;
  disposition: string;
  issues?: string[];
  cells?: StoredCell[];
  corrections?: { reason?: string; before?: unknown }[];
}

interface StoredHeading {
  address: string;
  text: string;
}

export interface ExportSource {
  role: string;
  basename: string;
  byteFingerprint: string;
  selectionFingerprint: string;
  sourceRevision: number;
  precisionVersion?: number | null;
  casewarePrecisionContext?: unknown;
  headerCells: { columnNumber: number; address?: string; formatted: string }[];
  scope: string;
  profitRepresentation: string;
  closingBasis: string;
  acceptedTotal: string;
  selection: {
    sheetName: string;
    balanceDate: string;
    reportDate?: string | null;
    signedBalanceColumn?: number | null;
    debitColumn?: number | null;
    creditColumn?: number | null;
    nameOnlyIdentity?: { rows: { sourceRowNumber: number }[] } | null;
    measureEvidence?: { role: string; asOf: string; decision: string; headings: StoredHeading[] } | null;
  };
  rows: StoredRow[];
}

const sourcesOf = (paper: SetupPaper): ExportSource[] =>
  [paper.priorSource, paper.clientSource].filter((s): s is ExportSource => s !== null && s !== undefined);

const isPrecise = (source: ExportSource) => source.precisionVersion !== undefined && source.precisionVersion !== null && source.precisionVersion !== 0;

// ---- Unclassified zero rows ------------------------------------------------------

/** One reported balance of a retained zero row, as the working paper traces it. */
export interface ExportRetainedZeroRow {
  side: string;
  row: number;
  label: string;
  period: string;
  heading: string;
  headerAddress: string;
  cellAddress: string;
  raw: string;
  disposition: 'Unclassified zero row';
  reason: string;
}

const RETAINED_ZERO_REASON = 'Every reported balance is explicitly zero. Membership is unconfirmed; no automatic matching or journal authority.';

/**
 * The retained zero rows of a source, one entry per reported balance column.
 * The columns are recognised again from the stored header and selection, and
 * every retained row must still pass the retained-zero row test; evidence
 * that no longer holds fails with "RETAINED_ZERO_EVIDENCE_INVALID" rather
 * than leave a row out or show it half.
 */
export function retainedZeroExportRows(source: ExportSource): ExportRetainedZeroRow[] {
  const retained = source.rows.filter((row) => row.disposition === 'retainedZero');
  if (retained.length === 0) return [];
  const context = source.casewarePrecisionContext as { retainedZeroVersion?: unknown } | null | undefined;
  if (context === null || typeof context !== 'object' || context.retainedZeroVersion !== 1) throw new Error(RETAINED_ZERO_EVIDENCE_INVALID);
  const headerCells = source.headerCells as unknown as SourceCell[];
  const rows = source.rows.map((row) => ({
    id: row.id,
    sourceRowNumber: row.sourceRowNumber,
    cells: (row.cells ?? []) as unknown as SourceCell[],
    issues: row.issues ?? [],
    disposition: row.disposition,
  }));
  const selection = source.selection as unknown as ImportSelection;
  const found = retainableRows(headerCells, rows, selection);
  if (!found || retained.some((row) => !found.rows.has(row.sourceRowNumber))) throw new Error(RETAINED_ZERO_EVIDENCE_INVALID);
  const columns = found.reported.map((column, i) => {
    const header = headerCells.find((c) => c.columnNumber === column);
    if (!header) throw new Error(RETAINED_ZERO_EVIDENCE_INVALID);
    return { column, period: found.periods[i]!, heading: header.formatted, headerAddress: header.address };
  });
  const out: ExportRetainedZeroRow[] = [];
  for (const row of retained) {
    const cells = (row.cells ?? []) as unknown as SourceCell[];
    const label = cells.find((c) => c.columnNumber === selection.combinedColumn);
    for (const column of columns) {
      const cell = cells.find((c) => c.columnNumber === column.column);
      if (!label || !cell || cell.raw === undefined) throw new Error(RETAINED_ZERO_EVIDENCE_INVALID);
      out.push({
        side: source.role,
        row: row.sourceRowNumber,
        label: String(label.raw ?? ''),
        period: column.period,
        heading: column.heading,
        headerAddress: column.headerAddress,
        cellAddress: cell.address,
        raw: String(cell.raw),
        disposition: 'Unclassified zero row',
        reason: RETAINED_ZERO_REASON,
      });
    }
  }
  return out;
}

// ---- Source descriptions ---------------------------------------------------------

/** What the workbook column showed for a source: the exact sum of its signed balance cells, and that less the accepted total. */
export interface DisplayControl {
  displayedTotal: string;
  displayLessExact: string;
}

/**
 * The display control of a source, or null when it has no signed balance
 * column, an accepted row carries corrections, or an accepted row's cell in
 * that column does not read as an amount (a raw 0 counts as "0").
 */
export function sourceDisplayControl(source: ExportSource): DisplayControl | null {
  const column = source.selection.signedBalanceColumn;
  if (column === undefined || column === null) return null;
  const shown: string[] = [];
  for (const row of source.rows) {
    if (row.disposition !== 'accepted') continue;
    if ((row.corrections?.length ?? 0) > 0) return null;
    const cell = row.cells?.find((c) => c.columnNumber === column);
    if (!cell) return null;
    const amount = cell.raw === 0 ? '0' : readExactAmount(cell.formatted);
    if (amount === undefined) return null;
    shown.push(amount);
  }
  const displayedTotal = sumExactAmounts(shown);
  return { displayedTotal, displayLessExact: formatExactAmount(parseExactAmount(displayedTotal) - parseExactAmount(source.acceptedTotal)) };
}

/** The one-line description of a source: file, worksheet, the headings its figures come from and its report date; null for none. */
export function describeSourceEvidence(source: ExportSource | null | undefined): string | null {
  if (!source) return null;
  const s = source.selection;
  const headings = s.measureEvidence
    ? s.measureEvidence.headings.map((h) => `${h.address} \u201C${h.text}\u201D`)
    : [s.signedBalanceColumn, s.debitColumn, s.creditColumn]
        .filter((column): column is number => column !== undefined && column !== null)
        .map((column) => source.headerCells.find((c) => c.columnNumber === column))
        .filter((cell) => cell !== undefined)
        .map((cell) => `${cell.address ?? ''} \u201C${cell.formatted}\u201D`);
  const report = s.reportDate ? ` · report year ended ${s.reportDate}` : '';
  return `${source.basename} · worksheet ${s.sheetName} · ${headings.join(' / ')}${report}`;
}

// ---- The model ---------------------------------------------------------------------

export interface ExportProcedure {
  id: string;
  action: string;
  source: string;
  expectedEvidence: string;
  applicability: string;
  applicabilityReason: string;
  status: string;
  current: boolean;
  evidence: string;
  note: string;
  preparer: string;
  preparedOn: string;
  reviewer: string;
  reviewedOn: string;
  reviewExtent: string;
}

export interface ExportSourceLine {
  role: string;
  basename: string;
  sheet: string;
  balanceDate: string;
  reportDate: string;
  scope: string;
  representation: string;
  basis: string;
  total: string;
  measure?: string;
}

export interface ExportRawRow {
  side: string;
  row: number;
  code: string;
  identityOrigin?: 'sourceNameOnly';
  description: string;
  amount: string;
}

export interface ExportMovement {
  groups: string;
  status: string;
  treatment: string;
  note: string;
  current: boolean;
}

export type SideState = 'present' | 'absent' | 'pending';

export interface ExportComparisonRow {
  code: string;
  classification: string;
  otherCode: string;
  description: string;
  audited: string | null;
  client: string | null;
  difference: string | null;
  status: string;
  allocated: string;
  remaining: string | null;
  auditedState: SideState;
  clientState: SideState;
  auditedRows: string;
  clientRows: string;
}

export interface ExportDecision {
  side: 'Audited' | 'Client';
  row: number;
  code: string;
  outcome: string;
  reason: string;
}

export interface ExportExplanation {
  kind: 'Reclassification' | 'Prior-year adjustment';
  reference: string;
  note: string;
  current: boolean;
  lines: { code: string; description: string; debit: string; credit: string }[];
}

export interface ExportProfitCheck {
  side: 'Audited' | 'Client';
  period: string;
  balanceSheet: string;
  incomeStatement: string;
  unknown: string;
  ledgerTotal: string;
  profit: string;
  retainedIncome: string | null;
  reportedProfit: string | null;
  status: string;
}

export interface ExportBridgeLines {
  lines: { label: string; audited: string | null; client: string | null }[];
  difference: string | null;
  retainedDifference: string | null;
  profitDifference: string | null;
  explained: string;
  remainder: string | null;
  status: string;
  evidence: string[];
}

/** The account comparison, its explanations and the decisions made while reading the files. */
export interface ExportComparison {
  profitChecks: ExportProfitCheck[];
  bridge: ExportBridgeLines | null;
  priorClosingDate: string;
  auditedSource: string | null;
  clientSource: string | null;
  rows: ExportComparisonRow[];
  summary: ComparisonSummary;
  decisions: ExportDecision[];
  explanations: ExportExplanation[];
  explanationSummary: { suggested: number; confirmed: number; checkAgain: number; stillToExplain: number };
}

export interface ExportGroup {
  id: string;
  kind: string;
  priorRows: string;
  clientRows: string;
  prior: string;
  client: string;
  difference: string;
  note: string;
}

export interface ExportUnmatched {
  side: 'prior' | 'client';
  row: number;
  code: string;
  description: string;
  amount: string;
}

type BridgeSide = 'prior' | 'client';

export interface ExportBridge {
  side: BridgeSide;
  status: string;
  rawTotal: string;
  retainedRaw: string | null;
  remainingProfit: string | null;
  remainingEquity: string | null;
  equivalent: string | null;
  transfer: string | null;
  derivedTotal: string | null;
  scope: string;
  basis: string;
  representation: string;
  evidence: string;
}

export interface ExportBridgeOwner {
  side: BridgeSide;
  owner: 'R' | 'U' | 'E';
  id: string;
  row: number;
  code: string;
  amount: string;
  evidence: string;
  reference: string;
}

export interface ExportReportOnly {
  side: BridgeSide;
  amount: string;
  period: string;
  reference: string;
  rationale: string;
  assurance: string;
  approved: boolean;
}

export interface ExportAfs {
  amount: string | null;
  units: string;
  polarity: string;
  precision: string;
  period: string;
  version: string;
  reference: string;
}

export interface ExportResidual {
  group: string;
  prior: string;
  client: string;
  difference: string;
  category: string;
}

/** The closing retained-earnings bridges of both sides, with their evidence and what remains after confirmed movements. */
export interface ExportClosing {
  bridges: ExportBridge[];
  bridgeOffsets: { side: BridgeSide; row: string; offset: string }[];
  bridgeOwners: ExportBridgeOwner[];
  reportOnly: ExportReportOnly[];
  afs: ExportAfs | null;
  checks: { name: string; difference: string | null }[];
  nominal: { id: string; prior: string; client: string; difference: string }[];
  nominalObservation: string;
  residuals: ExportResidual[];
}

/** The parts of the export model gathered straight from the paper, its procedure and its sources. */
export interface OpeningBalanceExportModel extends ExportClosing {
  frozenRevision: number;
  clientName: string;
  yearEnd: string;
  priorClosingDate: string;
  comparativeBasis: string;
  route: string;
  methodApproval: string;
  methodVersion: string;
  technicalStatus: string;
  conclusionStatus: string;
  conclusionText: string;
  conclusionAuthored: boolean;
  conclusionActor: string;
  conclusionDate: string;
  conclusionEvidenceSufficient: boolean;
  findings: string[];
  procedures: ExportProcedure[];
  sources: ExportSourceLine[];
  rawRows: ExportRawRow[];
  /** Present only when a source retains unclassified zero rows: those of both sources. */
  retainedZeroRows?: ExportRetainedZeroRow[];
  provenance: [string, string][];
  closingNote: string;
  manualProfit: unknown;
  movements: ExportMovement[];
  results: OpeningBalanceResults;
  comparison: ExportComparison;
  groups: ExportGroup[];
  unmatched: ExportUnmatched[];
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function measureText(source: ExportSource): string | undefined {
  const m = source.selection.measureEvidence;
  if (!m) return undefined;
  const headings = m.headings.map((h) => `${h.address}: ${h.text}`).join(' · ');
  const decision = m.decision === 'confirmedPriorClose' ? 'Confirmed prior-close interpretation' : 'Source heading evidence';
  return `${m.role} at ${m.asOf}\n${headings}\n${decision}`;
}

function procedureEntry(
  id: string,
  action: string,
  source: string,
  expectedEvidence: string,
  response: ProcedureResponse | undefined,
  complete: ReadonlySet<string>,
): ExportProcedure {
  return {
    id,
    action,
    source,
    expectedEvidence,
    applicability: response?.applicability ?? '',
    applicabilityReason: response?.applicabilityReason ?? '',
    status: response?.status ?? '',
    current: complete.has(id),
    evidence: (response?.evidenceRefs ?? []).join('; '),
    note: response?.note ?? '',
    preparer: response?.preparer ?? '',
    preparedOn: response?.preparedOn ?? '',
    reviewer: response?.reviewer ?? '',
    reviewedOn: response?.reviewedOn ?? '',
    reviewExtent: response?.reviewExtent ?? '',
  };
}

/** A stored row reduced to what the provenance keeps of it. */
const provenanceRow = (row: StoredRow) => ({
  id: row.id,
  code: row.accountCode ?? null,
  description: row.description,
  issues: row.issues ?? [],
  sourceRowNumber: row.sourceRowNumber,
  amount: row.amount ?? null,
  disposition: row.disposition,
  cells: row.cells ?? [],
  corrections: row.corrections ?? [],
});

function provenanceOf(paper: SetupPaper, sources: readonly ExportSource[]): [string, string][] {
  const precise = sources.some(isPrecise);
  const out: [string, string][] = [
    [
      'Calculation version',
      precise
        ? 'opening-results-v3; exact source decimals; fractional-cent journal conversion requires review; no tolerance'
        : 'opening-results-v2; debit-positive / credit-negative; exact whole cents; no tolerance',
    ],
    ['Saved paper', JSON.stringify({ schemaVersion: paper.schemaVersion, revision: paper.revision, priorClosingDate: paper.priorClosingDate })],
  ];
  for (const source of sources) {
    out.push([
      `${source.role} source provenance`,
      JSON.stringify({
        byteFingerprint: source.byteFingerprint,
        precisionVersion: source.precisionVersion ?? null,
        casewarePrecisionContext: source.casewarePrecisionContext ?? null,
        headerCells: source.headerCells,
        displayControl: sourceDisplayControl(source),
        selectionFingerprint: source.selectionFingerprint,
        sourceRevision: source.sourceRevision,
        selection: source.selection,
        rows: source.rows.map(provenanceRow),
      }),
    ]);
  }
  out.push(['Allocation identities, portions and evidence', JSON.stringify(paper.explanation ?? null)]);
  out.push(['Allocation history', JSON.stringify(paper.explanationHistory ?? [])]);
  out.push(['Source basis and ownership evidence', JSON.stringify(paper.closing ?? null)]);
  out.push(['Destination and prior-processing review', JSON.stringify(paper.journalReviews ?? {})]);
  out.push(['Prior journal review history', JSON.stringify(paper.journalReviewHistory ?? [])]);
  return out;
}

const OUTCOMES: Readonly<Record<string, string>> = {
  accepted: 'Kept as an account',
  excluded: 'Kept out of the balances',
  retainedZero: 'Unclassified zero \u2014 membership unconfirmed',
};

const rowNumbers = (rows: readonly { sourceRowNumber: number }[]) => rows.map((r) => r.sourceRowNumber).join(', ');

function sideState(amount: string | null, source: ExportSource | null | undefined): SideState {
  if (amount !== null) return 'present';
  return source ? 'absent' : 'pending';
}

function decisionsOf(paper: SetupPaper): ExportDecision[] {
  const out: ExportDecision[] = [];
  const sides: [ExportDecision['side'], unknown][] = [
    ['Audited', paper.priorSource],
    ['Client', paper.clientSource],
  ];
  for (const [side, stored] of sides) {
    if (!stored) continue;
    for (const row of (stored as ExportSource).rows) {
      const corrections = row.corrections ?? [];
      if (corrections.length === 0) continue;
      const firstCell = (row.cells ?? []).map((cell) => cell.formatted.trim()).find((shown) => shown !== '');
      out.push({
        side,
        row: row.sourceRowNumber,
        code: row.accountCode ?? firstCell ?? '',
        outcome: OUTCOMES[row.disposition] ?? 'Still open',
        reason: corrections.at(-1)?.reason ?? '',
      });
    }
  }
  return out;
}

function sideStateText(side: BridgeSideView): string {
  if (side.saved) return `Confirmed by ${side.saved.actor} on ${side.saved.reviewedOn}`;
  return side.bridge ? 'Inferred, not yet confirmed' : "Needs the auditor's answer";
}

function bridgeLines(results: OpeningBalanceResults): ExportBridgeLines | null {
  const view = results.bridge;
  if (!view) return null;
  const { audited, client } = view;
  const lines: ExportBridgeLines['lines'] = [
    { label: 'Retained income shown', audited: audited.retained, client: client.retained },
    { label: 'As reported in this file', audited: audited.sourceReported, client: client.sourceReported },
  ];
  if (classificationEffect(audited) !== null || classificationEffect(client) !== null) {
    lines.push({ label: 'Classification effect', audited: classificationEffect(audited), client: classificationEffect(client) });
    lines.push({ label: 'Figure used in this bridge', audited: audited.openProfit, client: client.openProfit });
  }
  lines.push({ label: 'Comparable opening retained income', audited: audited.comparable, client: client.comparable });
  return {
    lines,
    difference: view.difference,
    retainedDifference: view.retainedDifference,
    profitDifference: view.profitDifference,
    explained: results.eligibleEffect,
    remainder: results.residual,
    status: `Audited file: ${sideStateText(audited)} · Client file: ${sideStateText(client)}`,
    evidence: [...audited.inference.evidence.map((line) => `Audited file: ${line}`), ...client.inference.evidence.map((line) => `Client file: ${line}`)],
  };
}

/** The comparison section of the working paper, from the opening results the journals section works out. */
export function buildComparisonSection(paper: SetupPaper, results: OpeningBalanceResults = openingBalanceResults(paper)): ExportComparison {
  const prior = paper.priorSource as ExportSource | null | undefined;
  const client = paper.clientSource as ExportSource | null | undefined;
  const { current, stale } = results.decisions;
  const covering = new Map<string, { decision: ExplanationDecision; current: boolean }>();
  for (const [list, isCurrent] of [
    [current, true],
    [stale, false],
  ] as const) {
    for (const decision of list) for (const member of decision.members) if (!covering.has(member.key)) covering.set(member.key, { decision, current: isCurrent });
  }
  const allocationOf = new Map(results.allocations.map((a) => [a.row.key, a]));
  // Each side's classification: the two-sided bridge's, or without it the side's own reading.
  const closing = paper.closing as ClosingPaper | null | undefined;
  const inferred = {
    Audited: results.bridge?.audited.inference ?? (prior ? inferProfitClassification(prior as unknown as SourceSnapshot, { review: closing?.priorReview ?? null }) : null),
    Client: results.bridge?.client.inference ?? (client ? inferProfitClassification(client as unknown as SourceSnapshot, { review: closing?.clientReview ?? null }) : null),
  };
  const classOf = (side: 'Audited' | 'Client', id: string): string =>
    ACCOUNT_CLASS_LABELS[(inferred[side]?.classes.get(id) ?? 'unknown') as AccountClass];
  const classification = (row: ComparisonRow) =>
    [
      ...row.auditedRows.map((r) => `Audited ${r.accountCode ?? ''}: ${classOf('Audited', r.id)}`),
      ...row.clientRows.map((r) => `Client ${r.accountCode ?? ''}: ${classOf('Client', r.id)}`),
    ].join('; ');
  // Groupings the auditor has not confirmed, offered once both files are in.
  let suggestions: ExplanationSuggestion[] = [];
  if (prior && client && results.bridge) {
    const priorSnapshot = prior as unknown as SourceSnapshot;
    const clientSnapshot = client as unknown as SourceSnapshot;
    const stored = (paper.explanation as ExplanationPaper | null | undefined) ?? null;
    const explanation = explanationPaperCurrent(stored, priorSnapshot, clientSnapshot) ? stored : null;
    const facts = worksheetFacts(priorSnapshot, clientSnapshot, (paper.mapping as MappingPaper | null | undefined) ?? null, closing ?? null, explanation);
    suggestions = explanationSuggestions(facts.comparison.rows, explanation, facts.incomeKeys, facts.rowClasses);
  }
  const suggestionOf = new Map<string, ExplanationSuggestion>();
  for (const s of suggestions) for (const key of s.keys) if (!suggestionOf.has(key)) suggestionOf.set(key, s);
  const codeOf = new Map(results.grid.rows.map((row) => [row.key, row.code]));
  const suggestedText = (row: ComparisonRow, s: ExplanationSuggestion) =>
    `${comparisonStatusText(row)} · possible ${s.kind === 'reclassification' ? 'reclassification' : 'prior-year adjustment'} with ${s.keys
      .filter((key) => key !== row.key)
      .map((key) => codeOf.get(key) ?? key)
      .join(', ')}, not confirmed`;
  const profitChecks: ExportProfitCheck[] = [];
  for (const [side, stored] of [
    ['Audited', prior],
    ['Client', client],
  ] as const) {
    const inference = inferred[side];
    if (!stored || !inference) continue;
    const summary = classificationSummary(stored as unknown as SourceSnapshot, inference);
    profitChecks.push({
      side,
      period: stored.selection.balanceDate,
      balanceSheet: summary.balanceSheet,
      incomeStatement: summary.incomeStatement,
      unknown: summary.unknown,
      ledgerTotal: summary.ledgerTotal,
      profit: summary.profit,
      retainedIncome: summary.retainedIncome,
      reportedProfit: summary.reportedProfit,
      status: summary.status,
    });
  }
  const bridgedKeys = new Set(results.bridged.map((a) => a.row.key));
  const rows = results.grid.rows.map((row: ComparisonRow): ExportComparisonRow => {
    const allocation = allocationOf.get(row.key);
    const cover = covering.get(row.key);
    const suggestion = suggestionOf.get(row.key);
    const status = cover
      ? `${allocation?.status ?? ''} · ${explanationLineLabel(row, cover.decision, cover.current, results.rows)}`
      : bridgedKeys.has(row.key)
        ? BRIDGED_STATUS
        : suggestion
        ? suggestedText(row, suggestion)
        : comparisonStatusText(row);
    return {
      code: row.code,
      classification: classification(row),
      otherCode: row.otherCode ?? '',
      description: row.description,
      audited: row.audited,
      client: row.client,
      difference: allocation?.difference ?? null,
      status,
      allocated: allocation?.allocated ?? '0',
      remaining: allocation?.remaining ?? null,
      auditedState: sideState(row.audited, prior),
      clientState: sideState(row.client, client),
      auditedRows: rowNumbers(row.auditedRows),
      clientRows: rowNumbers(row.clientRows),
    };
  });
  const journalOf = new Map(results.journals.map((j) => [j.id, j]));
  const explanations = [
    ...current.map((d) => [d, true] as const),
    ...stale.map((d) => [d, false] as const),
  ].map(([decision, isCurrent]): ExportExplanation => ({
    kind: decision.kind === 'reclassification' ? 'Reclassification' : 'Prior-year adjustment',
    reference: decision.reference,
    note: decision.note,
    current: isCurrent,
    lines: (journalOf.get(decision.id)?.lines ?? []).map((l) => ({ code: l.code, description: l.description, debit: l.debit, credit: l.credit })),
  }));
  return {
    priorClosingDate: text(paper.priorClosingDate),
    auditedSource: describeSourceEvidence(prior),
    clientSource: describeSourceEvidence(client),
    rows,
    summary: comparisonSummary(results.grid.rows, results.grid.summary.auditedTotal, results.grid.summary.clientTotal, bridgedKeys),
    decisions: decisionsOf(paper),
    explanations,
    profitChecks,
    bridge: bridgeLines(results),
    explanationSummary: {
      suggested: suggestions.length,
      confirmed: current.length,
      checkAgain: stale.length,
      stillToExplain: results.allocations.filter((a) => a.remaining !== '0' && !bridgedKeys.has(a.row.key)).length,
    },
  };
}

function mappedGroups(paper: SetupPaper): { groups: ExportGroup[]; unmatched: ExportUnmatched[] } {
  const prior = paper.priorSource as MappingSource | null | undefined;
  const client = paper.clientSource as MappingSource | null | undefined;
  const mapping = paper.mapping as MappingPaper | null | undefined;
  if (!prior || !client || !mapping || !isMappingCurrent(mapping, prior, client)) return { groups: [], unmatched: [] };
  const evaluation = evaluateMapping(prior, client, mapping);
  const descriptions = new Map([...(prior as ExportSource).rows, ...(client as ExportSource).rows].map((r) => [r.id, r.description]));
  const unmatchedRow = (side: ExportUnmatched['side']) => (row: (typeof evaluation.unmatchedPrior)[number]): ExportUnmatched => ({
    side,
    row: row.sourceRowNumber,
    code: row.accountCode ?? '',
    description: descriptions.get(row.id) ?? '',
    amount: row.amount ?? '',
  });
  return {
    groups: evaluation.groups.map((g) => ({
      id: g.id,
      kind: g.kind,
      priorRows: g.priorRowIds.join(', '),
      clientRows: g.clientRowIds.join(', '),
      prior: g.priorTotal,
      client: g.clientTotal,
      difference: g.difference,
      note: g.note,
    })),
    unmatched: [...evaluation.unmatchedPrior.map(unmatchedRow('prior')), ...evaluation.unmatchedClient.map(unmatchedRow('client'))],
  };
}

const NO_CLOSING: ExportClosing = {
  bridges: [],
  bridgeOffsets: [],
  bridgeOwners: [],
  reportOnly: [],
  afs: null,
  checks: [],
  nominal: [],
  nominalObservation: 'Unavailable until both source bases are reviewed',
  residuals: [],
};

function bridgeParts(side: BridgeSide, bridge: ClosingBridge): Pick<ExportClosing, 'bridges' | 'bridgeOffsets' | 'bridgeOwners' | 'reportOnly'> {
  const review = bridge.review;
  const reference = `${bridge.source.selection.sheetName ?? ''} / source revision ${bridge.source.sourceRevision} / ${review.actor} / ${review.reviewedOn}`;
  const owner = (mark: ExportBridgeOwner['owner'], row: ClosingBridge['rawRetainedRows'][number]): ExportBridgeOwner => {
    const portion = review.profitPortions?.[row.id];
    const evidence =
      mark === 'E' ? (review.equityEvidence?.[row.id] ?? '') : mark === 'U' && portion ? `Remaining signed portion ${portion.amount}: ${portion.evidence}` : review.evidence;
    return { side, owner: mark, id: row.id, row: row.sourceRowNumber, code: row.accountCode ?? '', amount: row.amount ?? '', evidence, reference };
  };
  const r = review.reportOnly;
  return {
    bridges: [
      {
        side,
        status: bridge.status,
        rawTotal: bridge.rawTotal,
        retainedRaw: bridge.retainedRaw,
        remainingProfit: bridge.remainingProfit,
        remainingEquity: bridge.remainingEquity,
        equivalent: bridge.equivalent,
        transfer: bridge.transferMovement,
        derivedTotal: bridge.derivedTotal,
        scope: review.scope,
        basis: review.basis,
        representation: review.representation,
        evidence: review.evidence,
      },
    ],
    bridgeOffsets: bridge.movements.map((m) => ({ side, row: m.rowId, offset: m.offset })),
    bridgeOwners: [
      ...bridge.rawRetainedRows.map((row) => owner('R', row)),
      ...bridge.rawProfitRows.map((row) => owner('U', row)),
      ...bridge.rawEquityRows.map((row) => owner('E', row)),
    ],
    reportOnly: r
      ? [{ side, amount: r.amount, period: r.period, reference: r.reference, rationale: r.rationale, assurance: r.assuranceStatus, approved: r.approved }]
      : [],
  };
}

/** The residual movement groups, and whether the paper's movement review is current for them. */
function residualsOf(state: ClosingState, movement: MovementPaper | null): { residuals: ExportResidual[]; movementCurrent: boolean } {
  if (!state.canSuggestMovements) return { residuals: [], movementCurrent: false };
  const groups = movementGroupsOfState(state).groups;
  const current = movement !== null && movementReviewCurrent(movement, movementBinding(state.key, groups));
  const remaining = current && movement ? openMovementGroups(groups, movement) : groups;
  return {
    residuals: remaining.map((g) => ({ group: g.id, prior: g.priorDerived, client: g.clientDerived, difference: g.difference, category: g.category })),
    movementCurrent: current,
  };
}

function closingParts(paper: SetupPaper): { closing: ExportClosing; movementCurrent: boolean } {
  const prior = paper.priorSource as SourceSnapshot | null | undefined;
  const client = paper.clientSource as SourceSnapshot | null | undefined;
  const mapping = paper.mapping as MappingPaper | null | undefined;
  const closing = paper.closing as ClosingPaper | null | undefined;
  if (!prior || !client || !mapping || !closing) return { closing: NO_CLOSING, movementCurrent: false };
  const state = closingState(prior, client, mapping, closing);
  const priorParts = bridgeParts('prior', state.priorBridge);
  const clientParts = bridgeParts('client', state.clientBridge);
  const comparison = state.comparison;
  const { residuals, movementCurrent } = residualsOf(state, (paper.movement as MovementPaper | null | undefined) ?? null);
  return {
    closing: {
      bridges: [...priorParts.bridges, ...clientParts.bridges],
      bridgeOffsets: [...priorParts.bridgeOffsets, ...clientParts.bridgeOffsets],
      bridgeOwners: [...priorParts.bridgeOwners, ...clientParts.bridgeOwners],
      reportOnly: [...priorParts.reportOnly, ...clientParts.reportOnly],
      afs: {
        amount: comparison?.afsAmount ?? null,
        units: closing.afs.units,
        polarity: closing.afs.polarity,
        precision: closing.afs.precision,
        period: closing.afs.period,
        version: closing.afs.version,
        reference: closing.afs.reference,
      },
      checks: comparison ? Object.entries(comparison.checks).map(([name, difference]) => ({ name, difference })) : [],
      nominal: (comparison?.nominalLines ?? []).map((n) => ({ id: n.id, prior: n.priorTotal, client: n.clientTotal, difference: n.difference })),
      nominalObservation: comparison?.nominalObservation ?? NO_CLOSING.nominalObservation,
      residuals,
    },
    movementCurrent,
  };
}

/**
 * The export model of a saved paper. A paper never saved (revision below 1)
 * is refused with "EXPORT_SAVED_REVISION_REQUIRED" before anything is worked
 * out. The procedure is the paper's, or the default one of its route.
 */
export function buildOpeningBalanceExportModel(paper: SetupPaper): OpeningBalanceExportModel {
  const revision = typeof paper.revision === 'number' ? paper.revision : 0;
  if (!(revision >= 1)) throw new Error(EXPORT_SAVED_REVISION_REQUIRED);
  const engagementType = text(paper.engagementType);
  const priorAuditStatus = text(paper.priorAuditStatus);
  const procedure = (paper.procedure as ProcedurePaper | null | undefined) ?? newProcedurePaper(engagementType, priorAuditStatus);
  const resultKey = openingPositionFingerprint(paper);
  const findings = arithmeticIssues(paper);
  const status = procedurePaperStatus(procedure, resultKey, findings);
  const complete = new Set(status.completeIds);

  const sources = sourcesOf(paper);
  const rawRows: ExportRawRow[] = [];
  for (const source of sources) {
    const nameOnly = new Set((source.selection.nameOnlyIdentity?.rows ?? []).map((r) => r.sourceRowNumber));
    for (const row of source.rows) {
      if (row.disposition !== 'accepted') continue;
      rawRows.push({
        side: source.role,
        row: row.sourceRowNumber,
        code: row.accountCode ?? '',
        ...(nameOnly.has(row.sourceRowNumber) ? { identityOrigin: 'sourceNameOnly' as const } : {}),
        description: row.description,
        amount: row.amount ?? '',
      });
    }
  }

  const retainedZeroRows = sources.some((source) => source.rows.some((row) => row.disposition === 'retainedZero'))
    ? sources.flatMap(retainedZeroExportRows)
    : undefined;

  const openFindings = [...findings.arithmeticIssues];
  if (findings.unmatchedCount > 0) openFindings.push(`${countOf(findings.unmatchedCount, 'unmatched raw account')}, including any zero-balance rows`);
  if (!findings.auditedRoute) openFindings.push('Unaudited prior period: manual evidence route');

  const catalogued = OPENING_PROCEDURES.map((p) => procedureEntry(p.id, p.action, p.source, p.evidence, procedure.responses[p.id], complete));
  const additional = (procedure.additional ?? []).map((entry) => {
    const row = additionalCatalogueRow(entry);
    return procedureEntry(row.id, entry.action, 'Engagement-specific auditor procedure', 'Auditor-defined', entry.response, complete);
  });

  const closing = paper.closing as { note?: string; manualProfit?: unknown } | null | undefined;
  const movement = paper.movement as { decisions?: { groupIds: string[]; status: string; treatment?: string | null; note: string }[] } | null | undefined;
  const conclusion = procedure.conclusion;
  const results = openingBalanceResults(paper);
  const { closing: closingSection, movementCurrent } = closingParts(paper);
  return {
    frozenRevision: revision,
    clientName: text(paper.clientName),
    yearEnd: text(paper.yearEnd),
    priorClosingDate: text(paper.priorClosingDate),
    comparativeBasis: text(paper.comparativeBasis),
    route: `${engagementType} / ${priorAuditStatus}`,
    methodApproval: procedure.approvalState,
    methodVersion: procedure.methodVersion,
    technicalStatus: status.technicalStatus,
    conclusionStatus: status.conclusionCurrent ? conclusion.status : 'draft-or-stale',
    conclusionText: conclusion.text !== '' ? conclusion.text : procedureSummaryText(procedure, resultKey, findings),
    conclusionAuthored: conclusion.text !== '',
    conclusionActor: conclusion.actor,
    conclusionDate: conclusion.date,
    conclusionEvidenceSufficient: conclusion.evidenceSufficient,
    findings: openFindings,
    procedures: [...catalogued, ...additional],
    sources: sources.map((source) => {
      const measure = measureText(source);
      return {
        role: source.role,
        basename: source.basename,
        sheet: source.selection.sheetName,
        balanceDate: source.selection.balanceDate,
        reportDate: source.selection.reportDate ?? '',
        scope: source.scope,
        representation: source.profitRepresentation,
        basis: source.closingBasis,
        total: source.acceptedTotal,
        ...(measure !== undefined ? { measure } : {}),
      };
    }),
    rawRows,
    ...(retainedZeroRows !== undefined ? { retainedZeroRows } : {}),
    provenance: provenanceOf(paper, sources),
    closingNote: closing?.note ?? '',
    manualProfit: closing?.manualProfit ?? null,
    movements: (movement?.decisions ?? []).map((d) => ({
      groups: d.groupIds.join(' + '),
      status: d.status,
      treatment: d.treatment ?? '',
      note: d.note,
      current: movementCurrent,
    })),
    ...closingSection,
    results,
    comparison: buildComparisonSection(paper, results),
    ...mappedGroups(paper),
  };
}
