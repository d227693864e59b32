// The members of a side model that the native checks compare with the
// finalised snapshot the project holds: the project and run identities, and
// the selected items and underlying lines (one item per selected unit in
// selection order, one line per source row of each unit). Every text is
// taken exactly as the snapshot stores it.
import type { JsonObject } from '../../records';
import { itemSelectionMethod, planMethod, sampleReference, sealJson, selectionReasonText, type SelectionReason } from './packet';
import { decimalText, parseDecimal, roundHalfAwayFromZero } from '@ledvik/ui-shared/decimal';
import { figuresEqual, readableWord, subtractDecimals } from './cells';
import { scopeStatementOpinion, scopeStatementRetainedEarnings } from './scopeTexts';
import type { Completeness, CompletenessAccountRow, PlainSummary, PopulationSummaryRow, SelectedItemRow, SelectionMemo, SideModel, SourcePosition, StoredRecon, UnderlyingLineRow } from './sideModel';
import { accountCodeFold, controlTotalStatement, populationConclusion, readableOutcome, sortAccountRows, summarySum } from './sideModel';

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

/**
 * How many units the snapshot's population holds: its units listed, or, for
 * evidence that lists only the units its run and preview name, the count it
 * gives beside them.
 */
export function populationUnitCount(snapshot: Json): number {
  return typeof snapshot.populationUnitCount === 'number' ? snapshot.populationUnitCount : list(obj(snapshot.population).units).length;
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
    eligibleItems: populationUnitCount(snapshot),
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
    .filter((value) => notAdmitted[text(obj(value).classification) ?? ''] !== undefined)
    .map((value) => {
      const row = obj(value);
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

/** The plain-language summary the cover sheet prints. */
export function plainSummary(snapshot: Json): PlainSummary {
  const details = obj(obj(snapshot.engagement).details);
  const project = obj(snapshot.projectDetails);
  const run = obj(snapshot.sampleRun);
  const coverage = obj(run.coverage);
  const eligible = obj(coverage.eligiblePopulation);
  const selected = obj(coverage.uniqueSelected);
  const material = run.materialStratum ? obj(run.materialStratum) : null;
  const population = obj(snapshot.population);
  return {
    entityName: text(details.entityName) ?? '',
    financialYearEnd: text(details.financialYearEnd) ?? '',
    accountOrCycle: text(project.accountOrCycle) ?? '',
    auditObjective: text(project.auditObjective) ?? '',
    preparer: text(run.actor) ?? '',
    reviewer: text(details.reviewer),
    finalisedAt: text(run.finalisedAt) ?? '',
    populationItems: Number(eligible.unitCount ?? 0),
    populationAmount: text(eligible.absoluteValue) ?? '0',
    materialTestApplied: text(run.selectionEngineVersion) !== 'sha256-counter-fisher-yates-v1',
    performanceMateriality: material ? text(material.performanceMateriality) : null,
    materialItems: material ? Number(material.unitCount ?? 0) : 0,
    materialAmount: material ? (text(material.absoluteTotal) ?? '0') : '0',
    sampledFromItems: material ? Number(material.residualUnitCount ?? 0) : Number(eligible.unitCount ?? 0),
    sampledFromAmount: material ? (text(material.residualAbsoluteTotal) ?? '0') : (text(eligible.absoluteValue) ?? '0'),
    method: planMethod(methodKey(obj(snapshot.samplingPlan))),
    samplingInterval: text(obj(run.musPlan).samplingInterval),
    selectedItems: Number(selected.unitCount ?? 0),
    selectedAmount: text(selected.absoluteValue) ?? '0',
    coveragePercent: text(coverage.valueCoveragePercent),
    completenessDescription: text(project.completenessPopulationDescription),
    controlTotalStatement: controlTotalStatement(text(obj(population.balanceCheck).status) ?? '', text(obj(population.controlTotal).status) ?? ''),
  };
}

/** The account rows of the tie-out: the preview's account summaries beside the report accounts they match. */
export function completenessAccounts(snapshot: Json): CompletenessAccountRow[] {
  const recon = snapshot.trialBalanceReconciliation ? obj(snapshot.trialBalanceReconciliation) : null;
  const version = Number(obj(recon?.readingReference).version ?? 2);
  const fold = accountCodeFold(version);
  const report = obj(recon?.report);
  const accounts = list(report.accounts).map(obj);
  const covered = new Set<Json>();
  const matchOf = (code: string): Json | undefined => {
    const folded = fold(code);
    const direct = accounts.find((a) => fold(text(a.accountCode) ?? '') === folded);
    if (direct || version !== 3) return direct;
    const byLedger = accounts.filter((a) => typeof a.ledgerAccountCode === 'string' && fold(a.ledgerAccountCode) === folded);
    return byLedger.length === 1 ? byLedger[0] : undefined;
  };
  const figures = (a: Json | undefined) => {
    const row: Partial<CompletenessAccountRow> = {
      accountName: a ? text(a.accountName) : null,
      ledgerMovement: a ? text(a.ledgerMovement) : null,
      trialBalance: a ? text(a.trialBalance) : null,
      priorBalance: a ? text(a.priorBalance) : null,
      difference: a ? text(a.difference) : null,
      outcome: a ? readableOutcome(text(a.outcome) ?? '') : 'Not on the trial balance read',
    };
    if (a?.openingBlankReadAsNil === true) row.openingBlankReadAsNil = true;
    if (a && typeof a.expectedClosing === 'string') row.expectedClosing = a.expectedClosing;
    return row;
  };
  const rows: CompletenessAccountRow[] = [];
  for (const summary of list(obj(snapshot.selectionPreview).accountSummaries).map(obj)) {
    const code = text(summary.accountCode) ?? '(several accounts)';
    const match = matchOf(code);
    if (match) covered.add(match);
    const gd = text(summary.grossDebits) ?? '0';
    const gc = text(summary.grossCredits) ?? '0';
    const md = text(summary.materialGrossDebits) ?? '0';
    const mc = text(summary.materialGrossCredits) ?? '0';
    rows.push({
      accountCode: version === 3 && match ? (text(match.accountCode) ?? code) : code,
      materialDebits: md,
      materialCredits: mc,
      nonMaterialDebits: subtractDecimals(gd, md) ?? gd,
      nonMaterialCredits: subtractDecimals(gc, mc) ?? gc,
      populationDebits: gd,
      populationCredits: gc,
      populationNet: subtractDecimals(gd, gc) ?? '0',
      ...figures(match),
    } as CompletenessAccountRow);
  }
  for (const account of accounts) {
    if (covered.has(account)) continue;
    rows.push({
      accountCode: text(account.accountCode) ?? '',
      materialDebits: '0',
      materialCredits: '0',
      nonMaterialDebits: '0',
      nonMaterialCredits: '0',
      populationDebits: '0',
      populationCredits: '0',
      populationNet: '0',
      ...figures(account),
    } as CompletenessAccountRow);
  }
  return sortAccountRows(rows);
}

/** The one-line name of a reconciliation's selected trial-balance measure; null without measure evidence. */
export function describeMeasureEvidence(evidence: unknown): string | null {
  if (!evidence || typeof evidence !== 'object') return null;
  const selection = obj(obj(evidence).selection);
  const role = text(selection.currentRole);
  if (!role) return null;
  // stored form: the hand-off packet's measure text, dated as the reading is
  return `${role} to ${text(selection.currentDate) ?? ''} (sheet ${text(selection.sheetName) ?? ''}, measure ${text(selection.currentMeasureId) ?? ''})`;
}

export const fullSectionCoverage =
  'The full approved section is reconciled; the confirmed PPE treatment determines the eligible sampling accounts.';

export function tbOnlyCoverage(actor: string, at: string): string {
  return `The auditor confirmed that the imported GL covers the reviewed TB-only accounts and financial year (${actor}, ${at}). No GL transaction was created.`;
}

/** The PPE account scope the tie-out prints, for a snapshot with a section scope. */
export function sectionScopeMember(snapshot: Json): Pick<Completeness, 'sectionScope'> | null {
  if (!snapshot.sectionScope) return null;
  const scope = obj(snapshot.sectionScope);
  const reviewed = scope.tbOnlyReview ? obj(scope.tbOnlyReview) : null;
  const tbOnly = reviewed ? list(obj(reviewed.review).accountCodes).map(String) : [];
  return {
    sectionScope: {
      reconciliationAccountCodes: list(scope.reconciliationAccountCodes).map(String),
      samplingAccountCodes: list(scope.samplingAccountCodes).map(String),
      tbOnlyAccountCodes: tbOnly,
      sourceCoverage: tbOnly.length > 0 ? tbOnlyCoverage(text(reviewed?.actor) ?? '', text(reviewed?.reviewedAt) ?? '') : fullSectionCoverage,
    },
  };
}

export const clampedFactorNote = 'Assurance exceeded the assessed risk, so the net factor was held at zero';
export const netFactorNote = 'Risk factor net of assurance already obtained';

/** The monetary-unit sampling derivation the memo prints; null for a run without a MUS plan. */
export function musDerivation(snapshot: Json): Json | null {
  const run = obj(snapshot.sampleRun);
  if (!run.musPlan) return null;
  const plan = obj(run.musPlan);
  const factors = list(plan.assertionFactors).map((value) => {
    const f = obj(value);
    return {
      label: `${readableWord(text(f.assertion) ?? '')} — RMM, assurance, net factor`,
      workings: `${readableWord(text(f.rmm) ?? '')} (${text(f.rmmFactor) ?? ''}) less ${readableWord(text(f.assuranceObtained) ?? '')} (${text(f.assuranceFactor) ?? ''}) = ${text(f.netFactor) ?? ''}`,
      note: f.clampedAtZero === true ? clampedFactorNote : netFactorNote,
    };
  });
  const overall = text(plan.overallRiskFactor) ?? '';
  const parsed = parseDecimal(overall);
  let minimumOne: string | null = null;
  for (const unit of list(run.selectedUnits)) {
    const reason = (list(obj(unit).reasons) as SelectionReason[]).find((r) => r.reason_type === 'monetary_unit_minimum_one');
    if (reason) {
      minimumOne = selectionReasonText(reason);
      break;
    }
  }
  return {
    specificMateriality: text(plan.specificMateriality),
    assertionFactors: factors,
    overallRiskFactor: parsed ? decimalText(roundHalfAwayFromZero(parsed, 2)) : overall,
    populationAmount: text(plan.populationAmount),
    samplingInterval: text(plan.samplingInterval),
    sampleSize: typeof plan.sampleSize === 'number' ? plan.sampleSize : null,
    engineVersion: text(plan.engineVersion),
    policyVersion: text(plan.policyVersion),
    minimumOne,
  };
}

/** The account codes of the import's admitted rows, each once, in the order first met. */
function admittedCodes(imported: Json): string[] {
  const codes = new Set<string>();
  for (const value of list(imported.rows)) {
    const row = obj(value);
    const classification = text(row.classification);
    if (classification === 'structural_excluded' || classification === 'user_excluded') continue;
    const code = (text(obj(row.normalized).accountCode) ?? '').trim();
    if (code !== '') codes.add(code);
  }
  return [...codes];
}

/**
 * The tie-out member: account rows, the reconciliation summary, its conclusion
 * and the bridge; `codes` gives the import's admitted account codes (made
 * from its rows when not given).
 */
export function completeness(snapshot: Json, codes?: () => string[]): Completeness {
  const recon = snapshot.trialBalanceReconciliation ? obj(snapshot.trialBalanceReconciliation) : null;
  const report = obj(recon?.report);
  const accepted = obj(snapshot.acceptedImport);
  const imported = obj(accepted.import ?? accepted);
  const scope = snapshot.sectionScope ? obj(snapshot.sectionScope) : null;
  const definitionCodes = list(obj(snapshot.populationDefinition).accountCodes).map(String);
  const scopeCodes = scope
    ? list(scope.reconciliationAccountCodes).map(String)
    : definitionCodes.length > 0
      ? definitionCodes
      : codes
        ? codes()
        : admittedCodes(imported);
  const opening = text(report.basis) === 'opening_plus_movement';
  const bridge = obj(obj(snapshot.population).bridge);
  return {
    accounts: completenessAccounts(snapshot),
    scopeNote: scopeStatementRetainedEarnings,
    ...(sectionScopeMember(snapshot) ?? {}),
    populationConclusion: populationConclusion({
      recon: recon as StoredRecon | null,
      fullImportFingerprint: text(accepted.fullImportFingerprint),
      scopeCodes,
    }),
    recon: recon
      ? {
          reconciles: report.reconciles === true,
          sourceFile: text(recon.sourceFile) ?? '',
          measure: describeMeasureEvidence(recon.measureEvidence),
          sheetName: text(recon.sheetName) ?? '',
          reconciledAt: text(recon.reconciledAt) ?? '',
          actor: text(recon.actor) ?? '',
          ...(opening
            ? { basis: 'opening_plus_movement', openingBalanceTotal: text(report.openingBalanceTotal) ?? undefined, expectedClosingTotal: text(report.expectedClosingTotal) ?? undefined }
            : {}),
          trialBalanceTotal: text(report.trialBalanceTotal) ?? '',
          ledgerMovementTotal: text(report.ledgerMovementTotal) ?? '',
          differenceTotal: text(report.differenceTotal) ?? '',
          ...(recon.exception ? { exception: obj(recon.exception) } : {}),
        }
      : null,
    bridge: {
      excludedAmount: summarySum([metricAmount(bridge.structuralExclusions), metricAmount(bridge.userExclusions)]),
      blockedAmount: summarySum([metricAmount(bridge.blockedRowsNotAdmitted)]),
    },
  };
}

const categoryRows: [string, string][] = [
  ['individuallySignificant', 'Individually significant'],
  ['riskTargeted', 'Risk-targeted'],
  ['representativeSelected', 'Representative'],
  ['manualAdditions', 'Manual additions'],
];

/** The four category rows of the population summary, from the run's coverage. */
export function categorySummaryRows(snapshot: Json): PopulationSummaryRow[] {
  const population = obj(snapshot.population);
  const coverage = obj(obj(snapshot.selectionPreview).coverage ?? obj(snapshot.sampleRun).coverage);
  const units = populationUnitCount(snapshot);
  const eligible = metricAmount(obj(population.bridge).eligibleRows);
  return categoryRows.map(([key, label]) => {
    const category = obj(coverage[key]);
    return {
      summaryType: 'category',
      label,
      populationItems: units,
      populationAmount: eligible,
      eligibleItems: units,
      eligibleAmount: eligible,
      excludedItems: 0,
      excludedAmount: '0.00',
      blockedItems: 0,
      blockedAmount: '0.00',
      selectedItems: Number(category.unitCount ?? 0),
      selectedAmount: text(category.absoluteValue) ?? '0.00',
      notes: 'A unit may appear in more than one selection category.',
    };
  });
}

/** One row per rule match of the preview's risk evaluation. */
export function riskMatches(snapshot: Json): Json[] {
  const config = obj(snapshot.riskConfig);
  const methodology = obj(config.methodology);
  const rules = new Map<string, Json>();
  for (const rule of list(config.rules).map(obj)) rules.set(text(obj(rule.control).ruleId) ?? '', rule);
  const selected = new Set(list(obj(snapshot.sampleRun).selectedUnits).map((u) => text(obj(u).unitId)));
  const units = new Map<string, Json>();
  for (const unit of list(obj(snapshot.population).units).map(obj)) units.set(text(unit.unitId) ?? '', unit);
  const workbookName = text(obj(obj(snapshot.acceptedImport).import).fileName) ?? '';
  const rows: Json[] = [];
  for (const assessment of list(obj(obj(snapshot.selectionPreview).riskEvaluation).unitAssessments).map(obj)) {
    const unitId = text(assessment.unitId) ?? '';
    const matches = list(assessment.matches).map(obj);
    for (const match of matches) {
      const ruleId = text(match.ruleId) ?? '';
      const rule = rules.get(ruleId);
      const definition = rule ? obj(rule.definition) : null;
      const affected = list(match.affectedSourceRows).map(obj)[0];
      const firstLine = list(units.get(unitId)?.underlyingLines).map(obj)[0];
      rows.push({
        ruleId,
        ruleName: text(match.ruleName),
        category: readableWord(text(match.category) ?? ''),
        riskLevel: readableWord(text(methodology.assessedRiskLevel) ?? ''),
        ruleType: definition ? readableWord(text(definition.kind) ?? '') : 'Risk rule',
        ruleDefinition: JSON.stringify(definition ?? {}),
        userMethodology: text(obj(rule?.control).purpose) ?? text(methodology.riskAssessmentReason),
        matchReason: text(match.reason),
        populationItemId: unitId,
        selected: selected.has(unitId),
        overlappingRuleIds: matches.map((m) => text(m.ruleId) ?? '').filter((id) => id !== ruleId),
        source: affected
          ? sourceOf({ identity: affected }, workbookName)
          : firstLine
            ? sourceOf(firstLine, workbookName)
            : undefined,
      });
    }
  }
  return rows;
}

const conclusionWords: [RegExp, string][] = [
  [/makes no audit conclusion/gi, 'does not express an audit opinion on the underlying financial assertions'],
  [/or make an audit conclusion/gi, 'or express an audit opinion on the underlying financial assertions'],
  [/no audit conclusion is expressed or implied/gi, 'no audit opinion on the underlying financial assertions is expressed or implied'],
];

/** The selection memo's texts. */
export function selectionMemo(snapshot: Json): SelectionMemo {
  const run = obj(snapshot.sampleRun);
  const plan = obj(snapshot.samplingPlan);
  const methodValue = obj(plan.method);
  const method = planMethod(methodKey(plan));
  const config = obj(snapshot.riskConfig);
  const methodology = obj(config.methodology);
  const facts = obj(snapshot.engagement);
  const details = obj(facts.details);
  const project = obj(snapshot.projectDetails);
  const population = obj(snapshot.population);
  const bridge = obj(population.bridge);
  const rules = list(config.rules).map(obj);
  const strata = list(run.strata).map(obj);
  const stratified = method === 'stratified' ? list(methodValue.strata).map(obj) : [];
  const requested = (() => {
    switch (method) {
      case 'entire_population':
        return strata.reduce((n, st) => n + Number(st.requestedCount ?? 0), 0);
      case 'material_entries_only':
        return 0;
      case 'random':
        return Number(methodValue.requestedSize ?? 0);
      case 'stratified':
        return stratified.reduce((n, st) => n + Number(st.sampleSize ?? 0), 0);
      default:
        return Number(obj(run.musPlan).sampleSize ?? 0);
    }
  })();
  const warnings = list(run.issues).map((i) => text(obj(i).message) ?? '');
  const disclaimer = conclusionWords.reduce((t, [from, to]) => t.replace(from, to), text(run.disclaimer) ?? '');
  const samplingUnit = readableWord(text(population.samplingUnit) ?? '');
  const keyItems = rules.filter((r) => text(obj(r.definition).kind) === 'individually_significant');
  const targeted = rules.filter((r) => text(obj(r.control).selectionBehavior) === 'risk_targeted');
  const controlStatement = controlTotalStatement(text(obj(population.balanceCheck).status) ?? '', text(obj(population.controlTotal).status) ?? '');
  return {
    ...runIdentity(snapshot),
    runId: text(run.runId) ?? '',
    finalisedAt: text(run.finalisedAt) ?? '',
    method,
    requestedSampleSize: requested,
    stratifiedResidualRequestedCounts: stratified.map((st) => ({
      stratumId: text(st.stratumId) ?? '',
      name: text(st.name) ?? '',
      requested: Number(st.sampleSize ?? 0),
    })),
    auditObjective: text(project.auditObjective),
    assertions: list(methodology.assertions).map((a) => readableWord(String(a))),
    riskAssessment: readableWord(text(methodology.assessedRiskLevel) ?? ''),
    riskAssessmentRationale: text(methodology.riskAssessmentReason),
    keyItemRule:
      keyItems.length > 0
        ? keyItems.map((r) => `${text(obj(r.control).name) ?? ''}: ${JSON.stringify(r.definition)}`).join(' · ')
        : 'No individually significant rule configured',
    riskTargetedRules: targeted.map((r) => `${text(obj(r.control).name) ?? ''}: ${text(obj(r.control).purpose) ?? ''}`),
    sampleSizeBasis: text(methodology.sampleSizeBasis),
    samplingUnit,
    samplingUnitDescription: text(facts.samplingUnitDescription),
    completenessConsideration: text(facts.completenessConsideration),
    misstatementDefinition: text(facts.misstatementDefinition),
    musDerivation: musDerivation(snapshot),
    completenessPopulation: text(project.completenessPopulationDescription),
    populationReconciliation: controlStatement,
    materiality: text(details.overallMateriality),
    performanceMateriality: text(details.performanceMateriality),
    outstandingWarnings: warnings,
    riskMethodology: [text(methodology.approvedMethodologySource), text(methodology.riskAssessmentReason)].filter((t) => t).join(' · '),
    selectionRationale: text(methodology.sampleSizeBasis),
    limitations: [disclaimer, scopeStatementOpinion, scopeStatementRetainedEarnings, ...warnings].filter((t) => t).join(' · '),
    populationDefinition: `${samplingUnit} sampling units from ${readableWord(text(obj(snapshot.populationDefinition).sourceScope) ?? '')}; ${text(project.auditObjective) ?? ''}`,
    exclusionPolicy: `${metricCount(bridge.structuralExclusions)} structural rows, ${metricCount(bridge.userExclusions)} user exclusions and ${metricCount(bridge.blockedRowsNotAdmitted)} blocked rows were not admitted.`,
  };
}

/**
 * The frozen copy of the trial-balance evidence a finalised side carries:
 * the reading and measures its section was reconciled to, who recorded it
 * and when, and the per-account figures, built by the same rules the native
 * core rebuilds it by. None when the snapshot's reconciliation has no
 * reading reference or no measure evidence.
 */
export function frozenTrialBalance(projectId: string, snapshot: Json): Json | undefined {
  const recon = snapshot.trialBalanceReconciliation;
  if (!recon || typeof recon !== 'object' || Array.isArray(recon)) return undefined;
  const r = recon as Json;
  const reference = r.readingReference;
  const evidence = r.measureEvidence;
  if (!reference || typeof reference !== 'object' || !evidence || typeof evidence !== 'object') return undefined;
  const rr = reference as Json;
  const role = text(obj(obj(evidence).selection).currentRole);
  const openingFromPrior = rr.basis === 'opening_plus_movement' || role === 'movementFromBalances';
  const noPrior = rr.basis === 'movement' && role === 'movementFromBalances';
  const orNull = (v: unknown) => (v === undefined ? null : v);
  return {
    version: 1,
    context: {
      version: 1,
      projectId,
      accountId: rr.accountId,
      snapshotId: snapshot.snapshotId,
      snapshotFingerprint: snapshot.snapshotFingerprint,
    },
    readingReference: reference,
    measureEvidence: evidence,
    sourceFile: r.sourceFile,
    sheetName: r.sheetName,
    actor: r.actor,
    reconciledAt: r.reconciledAt,
    comparisons: list(obj(r.report).accounts).map((entry) => {
      const a = obj(entry);
      return {
        accountCode: a.accountCode,
        accountName: orNull(a.accountName),
        current: orNull(a.trialBalance),
        prior: noPrior ? null : orNull(a.priorBalance),
        opening: openingFromPrior ? orNull(a.priorBalance) : null,
        ledgerMovement: orNull(a.ledgerMovement),
        expectedClosing: orNull(a.expectedClosing),
        ...(a.openingBlankReadAsNil === true ? { openingBlankReadAsNil: true } : {}),
      };
    }),
  };
}

/** What a side model makes of its import's rows: the same for every side of one import. */
export interface ImportRowLists {
  issues: Json[];
  exclusions: Json[];
  admittedCodes: string[];
}

function importRowLists(snapshot: Json): ImportRowLists {
  return {
    issues: mappingAndImportIssues(snapshot),
    exclusions: exclusionsAndBlockedRows(snapshot),
    admittedCodes: admittedCodes(obj(obj(snapshot.acceptedImport).import)),
  };
}

export const rowsNotLoaded =
  "This finalised run's rows and population are not loaded, so the workbook cannot be built. Reopen the account and export again.";

/**
 * Each accepted import's lists made of its rows ("Mapping and Import Issues",
 * the exclusions and blocked rows, the admitted account codes), made once:
 * the sides of a pair carry the same accepted import, and its fingerprint
 * covers every byte of it, so the sides share the lists (and the packet
 * writes them from the same object for each). The lists of the latest
 * fingerprint asked for are held weakly, for as long as a side model holds
 * them; an import without a fingerprint has its lists made anew. Evidence
 * with its rows takes the issue list held for its fingerprint and makes the
 * rest of its own rows; evidence sent without the rows the page holds
 * (`importRowsLeftOut`) takes all three lists, those pinned to it as it
 * came or those held for its fingerprint.
 */
export class ImportIssueLists {
  private fingerprint: string | null = null;
  // Held through the issue list, which each side model built of them holds.
  private list: WeakRef<Json[]> | null = null;
  private readonly made = new WeakMap<Json[], ImportRowLists>();
  private readonly pinned = new WeakMap<Json, ImportRowLists>();

  /** The lists held now, and the fingerprint of the import they were made of; null when none. */
  held(): { fingerprint: string; lists: ImportRowLists } | null {
    const issues = this.list?.deref();
    const lists = issues ? this.made.get(issues) : undefined;
    return this.fingerprint !== null && lists ? { fingerprint: this.fingerprint, lists } : null;
  }

  /** Keeps `lists` for `evidence` (sent without rows because they were held) for as long as it stands. */
  pin(evidence: Json, lists: ImportRowLists): void {
    this.pinned.set(evidence, lists);
  }

  lists(snapshot: Json): ImportRowLists {
    const fingerprint = text(obj(snapshot.acceptedImport).fullImportFingerprint);
    if (snapshot.importRowsLeftOut === true) {
      const lists = this.pinned.get(snapshot) ?? (fingerprint !== null && fingerprint === this.fingerprint ? this.held()?.lists : undefined);
      if (!lists) throw new Error(rowsNotLoaded);
      return lists;
    }
    if (!fingerprint) return importRowLists(snapshot);
    const kept = fingerprint === this.fingerprint ? this.held()?.lists : undefined;
    // Evidence with its rows makes its own exclusions and codes of them, as cheap as they are few.
    if (kept) return { issues: kept.issues, exclusions: exclusionsAndBlockedRows(snapshot), admittedCodes: admittedCodes(obj(obj(snapshot.acceptedImport).import)) };
    const made = importRowLists(snapshot);
    this.fingerprint = fingerprint;
    this.list = new WeakRef(made.issues);
    this.made.set(made.issues, made);
    return made;
  }

  of(snapshot: Json): Json[] {
    return this.lists(snapshot).issues;
  }
}

/**
 * The side model of one finalised snapshot, as the packet carries it and the
 * workbook prints it; `issues` gives its import's issue list (one made for
 * another side of the same import is taken again).
 */
export function buildSideModel(project: Json, snapshot: Json, generatedAt: string, issues = new ImportIssueLists()): SideModel {
  if (text(obj(snapshot.sampleRun).state) !== 'finalised') {
    throw new Error('Only an immutable finalised Sample Planner run can be exported.');
  }
  const units = obj(snapshot.population).units;
  const rows = obj(obj(snapshot.acceptedImport).import).rows;
  if (!Array.isArray(units) || !Array.isArray(rows)) throw new Error(rowsNotLoaded);
  const lists = issues.lists(snapshot);
  const projectId = text(project.projectId) ?? '';
  const purpose = text(obj(snapshot.projectDetails).purpose);
  const expenses = purpose === 'operating-expenses';
  const imported = obj(obj(snapshot.acceptedImport).import);
  const legacy = imported.legacyAlignmentPopulation ? obj(imported.legacyAlignmentPopulation) : null;
  const signed = imported.signedSourcePopulation ? obj(imported.signedSourcePopulation) : null;
  if (legacy) {
    const unit = text(obj(snapshot.population).samplingUnit);
    if ((purpose !== null && purpose !== 'revenue') || (unit !== null && unit !== 'line')) {
      throw new Error('Legacy export supports physical-line Revenue selections on separate debit or credit sides only.');
    }
  }
  const { selectedItems, underlyingLines } = sideRows(snapshot, expenses);
  const frozen = frozenTrialBalance(projectId, snapshot);
  if (legacy && selectedItems.some((item) => item.underlyingLineCount !== 1)) {
    throw new Error('Legacy export cannot flatten a grouped selection.');
  }
  return {
    ...(legacy ? { legacyAlignmentPopulation: legacy } : {}),
    ...(signed ? { signedSourcePopulation: signed } : {}),
    plainSummary: plainSummary(snapshot),
    completeness: completeness(snapshot, () => lists.admittedCodes),
    ...(frozen ? { frozenTrialBalance: frozen as SideModel['frozenTrialBalance'] } : {}),
    project: sideProject(projectId, snapshot) as SideModel['project'],
    selectionMemo: selectionMemo(snapshot),
    populationSummary: [overallSummaryRow(snapshot, selectedItems), ...categorySummaryRows(snapshot), ...stratumSummaryRows(snapshot)],
    selectedItems,
    underlyingLines,
    riskRulesAndMatches: riskMatches(snapshot),
    mappingAndImportIssues: lists.issues,
    exclusionsAndBlockedRows: lists.exclusions,
    selectionRunAuditTrail: auditTrail(projectId, list(project.history), snapshot),
    generatedAt,
  };
}

/**
 * A side model built earlier from this very snapshot, as `buildSideModel`
 * gives it for the project now and a new time: of the project it takes only
 * the identity, which must be the one it was built for, and the history,
 * whose audit trail is made again. Null where the identity differs.
 */
export function restampedSideModel(model: SideModel, project: Json, snapshot: Json, generatedAt: string): SideModel | null {
  const projectId = text(project.projectId) ?? '';
  if (model.project.projectId !== projectId) return null;
  return { ...model, selectionRunAuditTrail: auditTrail(projectId, list(project.history), snapshot), generatedAt };
}

const mappedColumns = [
  'transactionDate', 'postingDate', 'documentDate', 'journalNumber', 'documentNumber', 'batchNumber', 'description',
  'accountCode', 'accountName', 'counterparty', 'counterpartyCode', 'preparer', 'sourceType', 'branch', 'costCentre',
  'currency', 'runningBalance', 'customGroupKey',
];

/** The amount columns of a mapping, in the order the paper lists them. */
function amountColumns(amount: Json): [string, number][] {
  const pairs: [string, unknown][] = [
    ['debitAmount', amount.debitColumn],
    ['creditAmount', amount.creditColumn],
    ['signedAmount', amount.signedColumn ?? (text(amount.mode) === 'signed' ? amount.column : undefined)],
    ['amount', text(amount.mode) === 'signed' ? undefined : amount.amountColumn ?? amount.column],
    ['debitCreditIndicator', amount.indicatorColumn],
  ];
  return pairs.filter((p): p is [string, number] => typeof p[1] === 'number');
}

/**
 * The mapping, conventions and requirements the import kept, its columns and
 * headers, and every row issue; sealed, as the packets that carry it write it
 * once.
 */
export function mappingAndImportIssues(snapshot: Json): Json[] {
  const imported = obj(obj(snapshot.acceptedImport).import);
  const headerRow = Number(imported.headerRow ?? 0);
  const header: SourcePosition = {
    workbookName: text(imported.fileName) ?? '',
    worksheetName: text(imported.sheetName) ?? '',
    rowNumber: headerRow,
    sourceRowId: `header-row-${headerRow}`,
    workbookFingerprint: text(imported.workbookFingerprint) ?? '',
    continuationRows: [],
  };
  const fixed = (issueId: string, issueType: string, mappedField: string, userDecision: string, value: unknown): Json => ({
    issueId,
    severity: 'Information',
    issueType,
    sourceHeading: null,
    mappedField,
    userDecision,
    resolutionStatus: 'Retained',
    message: JSON.stringify(value ?? null),
    source: header,
  });
  const rows: Json[] = [
    fixed('mapping-definition', 'Exact mapping definition', 'Column mapping', 'Accepted in the finalised mapping', imported.mapping),
    fixed('import-conventions', 'Exact import conventions', 'Parsing conventions', 'Accepted in the finalised import', imported.conventions),
    fixed('import-requirements', 'Exact import requirements', 'Population import requirements', 'Accepted in the finalised import', imported.requirements),
  ];
  const headers = list(imported.headerValues).map(obj);
  const mapping = obj(imported.mapping);
  const columns: [string, number][] = [
    ...amountColumns(obj(mapping.amount)),
    ...mappedColumns.flatMap((field): [string, number][] => (typeof mapping[field] === 'number' ? [[field, mapping[field] as number]] : [])),
    ...Object.entries(obj(mapping.customRiskColumns)).flatMap(([field, c]): [string, number][] => (typeof c === 'number' ? [[field, c]] : [])),
  ];
  columns.forEach(([field, column], n) => {
    const heading = column < headers.length ? text(headers[column].raw) : null;
    rows.push({
      issueId: `mapping-${n + 1}`,
      severity: 'Information',
      issueType: 'Explicit column mapping',
      sourceHeading: column >= headers.length ? '(header unavailable)' : heading ? heading : '(blank header)',
      mappedField: field,
      userDecision: 'Accepted',
      resolutionStatus: 'Accepted',
      message: `${field} mapped to zero-based column ${column} (Excel column ${column + 1}); mapping fingerprint ${text(imported.mappingFingerprint) ?? ''}.`,
      source: header,
    });
  });
  headers.forEach((h, c) => {
    const formula = text(h.formula);
    rows.push({
      issueId: `header-${c + 1}`,
      severity: 'Information',
      issueType: 'Retained source header',
      sourceHeading: text(h.raw),
      mappedField: null,
      userDecision: 'Captured by native import',
      resolutionStatus: 'Retained',
      message: `Zero-based column ${c} (Excel column ${c + 1}); source kind ${text(h.kind) ?? ''}${formula ? `; source formula ${formula}` : ''}.`,
      source: header,
    });
  });
  const workbookName = text(imported.fileName) ?? '';
  // A ledger's rows share a handful of severities, codes and classifications: each is made readable once.
  const words = new Map<string, string>();
  const readable = (key: string): string => {
    let word = words.get(key);
    if (word === undefined) {
      word = readableWord(key);
      words.set(key, word);
    }
    return word;
  };
  for (const value of list(imported.rows)) {
    const row = obj(value);
    const issues = list(row.issues);
    if (issues.length === 0) continue;
    const id = text(obj(row.identity).normalizedRowId) ?? '';
    const decision = text(obj(row.userExclusionDecision).reason) ?? text(obj(row.structuralInclusionOverride).reason);
    const status = readable(text(row.classification) ?? '');
    // The row's issues name the same source position.
    const source = sourceOf(row, workbookName);
    issues.forEach((entry, n) => {
      const issue = obj(entry);
      rows.push({
        issueId: `${id}-issue-${n + 1}`,
        severity: readable(text(issue.severity) ?? ''),
        issueType: readable(text(issue.code) ?? ''),
        sourceHeading: null,
        mappedField: text(issue.field),
        userDecision: decision,
        resolutionStatus: status,
        message: text(issue.message),
        source,
      });
    });
  }
  return sealJson(rows);
}

/**
 * The residual units a monetary-unit walk left unassigned: each a distinct
 * population unit with no exposure and not selected, no more of them than the
 * stratum had available. Their number.
 */
function zeroExposureExclusions(snapshot: Json, unitIds: string[], available: number): number {
  const units = new Map<string, Json>();
  for (const unit of list(obj(snapshot.population).units).map(obj)) units.set(text(unit.unitId) ?? '', unit);
  const selected = new Set(list(obj(snapshot.sampleRun).selectedUnits).map((u) => text(obj(u).unitId)));
  const distinct = new Set(unitIds);
  const reconciles =
    distinct.size === unitIds.length &&
    unitIds.length <= available &&
    unitIds.every((id) => {
      const unit = units.get(id);
      return unit !== undefined && figuresEqual(text(unit.absoluteExposure), '0') && !selected.has(id);
    });
  if (!reconciles) throw new Error('Frozen MUS no-exposure exclusions do not reconcile.');
  return unitIds.length;
}

/** One population summary row per stratum the preview drew from. */
export function stratumSummaryRows(snapshot: Json): PopulationSummaryRow[] {
  const preview = obj(snapshot.selectionPreview);
  const run = obj(snapshot.sampleRun);
  const strata = list(preview.strata).map(obj);
  const residual = obj(obj(run.coverage).residualBeforeRepresentativeSelection);
  const musAmount = text(obj(run.musPlan).populationAmount);
  const unassigned = list(obj(preview.exclusions).unassignedResidualUnits).map((u) => text(u) ?? '');
  const monetaryUnit = planMethod(methodKey(obj(snapshot.samplingPlan))) === 'monetary_unit';
  return strata.map((stratum) => {
    const id = text(stratum.stratumId) ?? '';
    const available = Number(stratum.availableCount ?? 0);
    const alone = strata.length === 1 && (id === 'monetary-unit' || id === 'representative') && Number(residual.unitCount) === available;
    const residualValue = alone ? text(residual.absoluteValue) : null;
    const musValue = id === 'monetary-unit' ? musAmount : null;
    if (residualValue !== null && musValue !== null && !figuresEqual(residualValue, musValue)) {
      throw new Error('Frozen MUS available values do not reconcile.');
    }
    const value = residualValue ?? musValue;
    const noExposure = monetaryUnit && id === 'monetary-unit' ? zeroExposureExclusions(snapshot, unassigned, available) : 0;
    const shortfall = Number(stratum.shortfall ?? 0);
    const notes = [
      shortfall > 0 ? `Requested-count shortfall: ${shortfall}.` : null,
      value === null ? 'Available value was not frozen for this stratum; population and eligible amounts are unavailable, not zero.' : null,
      noExposure > 0 ? `${noExposure} zero-exposure residual units have no monetary units to sample.` : null,
    ].filter((n): n is string => n !== null);
    return {
      summaryType: 'stratum',
      label: text(stratum.name) ?? id,
      populationItems: available,
      populationAmount: value,
      eligibleItems: available - noExposure,
      eligibleAmount: value,
      excludedItems: noExposure,
      excludedAmount: '0.00',
      blockedItems: 0,
      blockedAmount: '0.00',
      selectedItems: Number(stratum.selectedCount ?? 0),
      selectedAmount: text(stratum.selectedAbsoluteValue) ?? '0.00',
      notes: notes.join(' '),
    };
  });
}
