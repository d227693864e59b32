// The export model of the opening balance test working paper: everything the
// workbook shows, gathered from the saved setup paper alone. The figures come
// from the review and closing sections' own calculations; this module only
// selects, combines and words them.

import { formatExactAmount, parseExactAmount, readExactAmount, sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { arithmeticIssues, openingPositionFingerprint } from '../journals/results';
import { additionalCatalogueRow, newProcedurePaper, OPENING_PROCEDURES, procedurePaperStatus, procedureSummaryText } from '../procedures/procedures';
import type { SetupPaper } from '../records';
import type { ProcedurePaper, ProcedureResponse } from '../sections/records';

export const EXPORT_SAVED_REVISION_REQUIRED = 'EXPORT_SAVED_REVISION_REQUIRED';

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
  corrections?: { reason?: string }[];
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

/** The parts of the export model gathered straight from the paper, its procedure and its sources. */
export interface OpeningBalanceExportModel {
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
  provenance: [string, string][];
  closingNote: string;
  manualProfit: unknown;
  movements: ExportMovement[];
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

  const openFindings = [...findings.arithmeticIssues];
  if (findings.unmatchedCount > 0) openFindings.push(`${findings.unmatchedCount} unmatched raw account(s), including any zero-balance rows`);
  if (!findings.auditedRoute) openFindings.push('Unaudited prior period: manual evidence route');

  const catalogued = OPENING_PROCEDURES.map((p) => procedureEntry(p.id, p.action, p.source, p.evidence, procedure.responses[p.id], complete));
  const additional = (procedure.additional ?? []).map((entry) => {
    const row = additionalCatalogueRow(entry);
    return procedureEntry(row.id, entry.action, 'Engagement-specific auditor procedure', 'Auditor-defined', entry.response, complete);
  });

  const closing = paper.closing as { note?: string; manualProfit?: unknown } | null | undefined;
  const movement = paper.movement as { decisions?: { groupIds: string[]; status: string; treatment?: string | null; note: string }[] } | null | undefined;
  const conclusion = procedure.conclusion;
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
    provenance: provenanceOf(paper, sources),
    closingNote: closing?.note ?? '',
    manualProfit: closing?.manualProfit ?? null,
    movements: (movement?.decisions ?? []).map((d) => ({
      groups: d.groupIds.join(' + '),
      status: d.status,
      treatment: d.treatment ?? '',
      note: d.note,
      current: false,
    })),
  };
}
