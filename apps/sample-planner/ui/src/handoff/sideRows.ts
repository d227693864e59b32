// The members of a side model that the native checks compare with the
// finalised snapshot the project holds: the project and run identities, and
// the selected items and underlying lines (one item per selected unit in
// selection order, one line per source row of each unit). Every text is
// taken exactly as the snapshot stores it.
import type { JsonObject } from '../records';
import { itemSelectionMethod, planMethod, sampleReference, selectionReasonText, type SelectionReason } from './packet';
import { readableWord } from './cells';
import type { PopulationSummaryRow, SelectedItemRow, SourcePosition, UnderlyingLineRow } from './sideModel';
import { summarySum } from './sideModel';

type Json = JsonObject;

const obj = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

interface LineTexts {
  currency: string;
  transactionDate: string | null;
  account: string | null;
  reference: string | null;
  description: string | null;
}

/** The texts an item or line shows from a row's normalised fields. */
export function lineTexts(normalized: Json): LineTexts {
  const dates = obj(normalized.dates);
  return {
    currency: text(normalized.currency) ?? 'Source currency',
    transactionDate: text(dates.transaction) ?? text(dates.posting) ?? text(dates.document),
    account: text(normalized.accountCode) ?? text(normalized.accountName),
    reference: text(normalized.documentNumber) ?? text(normalized.journalNumber),
    description: text(normalized.description),
  };
}

function sourceOf(line: Json, workbookName: string): SourcePosition {
  const normalized = obj(line.normalized);
  const identity = obj(normalized.sourceRowIdentity ?? line.identity);
  const position: SourcePosition = {
    workbookName,
    worksheetName: text(identity.sheetName) ?? '',
    rowNumber: Number(identity.originalRowNumber),
    sourceRowId: text(identity.normalizedRowId) ?? '',
    workbookFingerprint: text(identity.workbookFingerprint) ?? text(obj(identity.workbookFingerprint).hex) ?? '',
    continuationRows: list(identity.continuationRows).map(Number),
  };
  const csv = list(identity.csvRecords);
  if (csv.length > 0) position.csvRecords = csv;
  return position;
}

/** The plan's method key: its `method` member's tag (a bare tag for a method without settings). */
function methodKey(plan: Json): string {
  const method = plan.method;
  if (typeof method === 'string') return method;
  return text(obj(method).method) ?? 'monetary_unit';
}

export interface SideRows {
  selectedItems: SelectedItemRow[];
  underlyingLines: UnderlyingLineRow[];
}

/** The rows of one finalised snapshot, or the build's refusal for a unit it cannot show. */
export function sideRows(snapshot: Json, operatingExpenses = false): SideRows {
  const run = obj(snapshot.sampleRun);
  const runId = text(run.runId) ?? '';
  const population = obj(snapshot.population);
  const imported = obj(obj(snapshot.acceptedImport).import ?? snapshot.acceptedImport);
  const workbookName = text(imported.fileName) ?? '';
  const method = planMethod(methodKey(obj(snapshot.samplingPlan)));
  const units = new Map<string, Json>();
  for (const unit of list(population.units)) units.set(text(obj(unit).unitId) ?? '', obj(unit));

  const selectedItems: SelectedItemRow[] = [];
  const underlyingLines: UnderlyingLineRow[] = [];
  list(run.selectedUnits).forEach((value, index) => {
    const selected = obj(value);
    const unitId = text(selected.unitId) ?? '';
    const unit = units.get(unitId);
    if (!unit) throw new Error(`Finalised selected unit '${unitId}' is absent from the frozen population.`);
    const lines = list(unit.underlyingLines).map(obj);
    if (lines.length === 0) throw new Error(`Selected unit '${unitId}' has no underlying source line.`);
    const reasons = list(selected.reasons) as SelectionReason[];
    const itemId = `${runId}-${unitId}`;
    const categories = list(selected.categories).map(String);
    const rules = reasons.flatMap((r) => (r.reason_type === 'risk_rule' ? [r.matched.ruleId] : []));
    const texts = reasons.map((r) => selectionReasonText(r, operatingExpenses));
    const draw = reasons.find((r) => r.reason_type === 'random_draw');
    const manual = reasons.find((r) => r.reason_type === 'manual_addition');
    const first = lines[0];
    const firstTexts = lineTexts(obj(first.normalized));
    selectedItems.push({
      selectionOrder: index + 1,
      sampleReference: sampleReference(runId, index + 1),
      selectedItemId: itemId,
      populationItemId: unitId,
      selectionMethod: itemSelectionMethod(reasons, method),
      stratum: draw && draw.reason_type === 'random_draw' ? draw.stratumId : null,
      amount: text(selected.absoluteExposure) ?? '0.00',
      ...firstTexts,
      categories,
      overlappingRuleIds: rules,
      selectionReasons: texts,
      manualReason: manual && manual.reason_type === 'manual_addition' ? manual.reason : null,
      underlyingLineCount: lines.length,
      source: sourceOf(first, workbookName),
    });
    for (const line of lines) {
      const normalized = obj(line.normalized);
      underlyingLines.push({
        selectedItemId: itemId,
        populationItemId: unitId,
        lineId: text(obj(line.identity).normalizedRowId) ?? '',
        amount: text(obj(normalized.amount).signed) ?? '0.00',
        ...lineTexts(normalized),
        categories,
        overlappingRuleIds: rules,
        reasons: texts,
        source: sourceOf(line, workbookName),
      });
    }
  });
  return { selectedItems, underlyingLines };
}

/** The side model's `project` member. */
export function sideProject(projectId: string, snapshot: Json): Json {
  const details = obj(obj(snapshot.engagement).details);
  const project = obj(snapshot.projectDetails);
  const population = obj(snapshot.population);
  const imported = obj(obj(snapshot.acceptedImport).import ?? snapshot.acceptedImport);
  const accountOrCycle = text(project.accountOrCycle) ?? '';
  return {
    purpose: text(project.purpose),
    projectId,
    projectName: `${accountOrCycle} selection`,
    entityName: text(details.entityName),
    accountOrCycle,
    sourceGeneralLedger: text(project.glSourceDescription),
    engagementReference: text(details.engagementReference),
    financialYearEnd: text(details.financialYearEnd),
    currency: text(details.currency) ?? 'Source currency',
    unitScale: 'Source currency units',
    preparer: text(details.preparer),
    reviewer: text(details.reviewer),
    sourceWorkbookName: text(imported.fileName),
    sourceWorksheetName: text(population.sheetName),
    sourceWorkbookHash: text(population.sourceWorkbookFingerprint),
  };
}

/** The run identities at the head of the side model's `selectionMemo`. */
export function runIdentity(snapshot: Json): Json {
  const run = obj(snapshot.sampleRun);
  const imported = obj(obj(snapshot.acceptedImport).import ?? snapshot.acceptedImport);
  return {
    runId: text(run.runId),
    status: 'finalised',
    finalisedAt: text(run.finalisedAt),
    finalisedSnapshotFingerprint: text(snapshot.snapshotFingerprint),
    sampleRunRecordFingerprint: text(run.recordFingerprint),
    selectionFingerprint: text(run.selectionFingerprint),
    populationFingerprint: text(obj(snapshot.population).populationFingerprint),
    mappingFingerprint: text(imported.mappingFingerprint),
    seed: text(run.seed),
    algorithmVersion: text(run.selectionEngineVersion),
  };
}

// ---- Report members -----------------------------------------------------------------------

function metricCount(metrics: unknown): number {
  return Number(obj(metrics).rowCount ?? 0);
}
function metricAmount(metrics: unknown): string {
  return text(obj(metrics).absoluteMonetaryValue) ?? '0';
}

/** The overall row of the population summary: the bridge from the source rows to what was selected. */
export function overallSummaryRow(snapshot: Json, selectedItems: readonly SelectedItemRow[]): PopulationSummaryRow {
  const population = obj(snapshot.population);
  const bridge = obj(population.bridge);
  return {
    summaryType: 'overall',
    label: 'Overall finalised population',
    populationItems: metricCount(bridge.sourceRows),
    populationAmount: metricAmount(bridge.sourceRows),
    eligibleItems: list(population.units).length,
    eligibleAmount: metricAmount(bridge.eligibleRows),
    excludedItems: metricCount(bridge.structuralExclusions) + metricCount(bridge.userExclusions),
    excludedAmount: summarySum([metricAmount(bridge.structuralExclusions), metricAmount(bridge.userExclusions)]),
    blockedItems: metricCount(bridge.blockedRowsNotAdmitted),
    blockedAmount: summarySum([metricAmount(bridge.blockedRowsNotAdmitted)]),
    selectedItems: selectedItems.length,
    selectedAmount: summarySum(selectedItems.map((i) => i.amount)),
    notes: `Population fingerprint ${text(population.populationFingerprint) ?? ''}. Categories can overlap and must not be added together.`,
  };
}

/** One row per project history event, as the audit trail sheet prints it. */
export function auditTrail(projectId: string, history: readonly unknown[], snapshot: Json): Json[] {
  const run = obj(snapshot.sampleRun);
  const population = obj(snapshot.population);
  const imported = obj(obj(snapshot.acceptedImport).import ?? snapshot.acceptedImport);
  return history.map((value) => {
    const event = obj(value);
    const row = typeof event.rowNumber === 'number' ? event.rowNumber : null;
    const entry: Json = {
      eventId: `history-${event.sequence}`,
      occurredAt: text(event.at),
      actor: text(event.actor),
      action: readableWord(text(event.kind) ?? ''),
      runId: text(event.runId) ?? text(run.runId),
      objectType: row === null ? 'Audit project' : 'Source row',
      objectId: row === null ? projectId : String(row),
      details: text(event.note),
    };
    if (row !== null) {
      entry.source = {
        workbookName: text(imported.fileName) ?? '',
        worksheetName: text(population.sheetName) ?? '',
        rowNumber: row,
        sourceRowId: `source-row-${row}`,
        workbookFingerprint: text(population.sourceWorkbookFingerprint) ?? '',
        continuationRows: [],
      };
    }
    return entry;
  });
}

const notAdmitted: Record<string, string> = { blocked: 'blocked', structural_excluded: 'excluded', user_excluded: 'excluded' };

/** Every import row that was blocked or excluded, in import order. */
export function exclusionsAndBlockedRows(snapshot: Json): Json[] {
  const imported = obj(obj(snapshot.acceptedImport).import ?? snapshot.acceptedImport);
  const workbookName = text(imported.fileName) ?? '';
  return list(imported.rows)
    .map(obj)
    .filter((row) => notAdmitted[text(row.classification) ?? ''] !== undefined)
    .map((row) => {
      const classification = text(row.classification) ?? '';
      const issues = list(row.issues).map(obj);
      const normalized = obj(row.normalized);
      const decision = obj(row.userExclusionDecision);
      const texts = lineTexts(normalized);
      return {
        populationItemId: text(obj(row.identity).normalizedRowId),
        state: notAdmitted[classification],
        reasonCode: issues.length > 0 ? issues.map((i) => text(i.code) ?? '').join('; ') : readableWord(classification),
        reason: text(decision.reason) ?? issues.map((i) => text(i.message) ?? '').join('; '),
        amount: text(obj(normalized.amount).signed) ?? '0.00',
        currency: texts.currency,
        transactionDate: texts.transactionDate,
        account: texts.account,
        reference: texts.reference,
        description: texts.description,
        categories: [readableWord(classification)],
        matchedRuleIds: [],
        source: sourceOf(row, workbookName),
      };
    });
}
