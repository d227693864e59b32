// The side model: what one finalised side of a sample says, as the packet
// carries it and the selection workbook prints it, and the derivations of
// its completeness tie-out.
import type { JsonObject } from '../../records';
import { canonicalFigure, figuresEqual, handoffCollator, readableWord, sumDecimals } from './cells';

export interface SourcePosition {
  workbookName: string;
  worksheetName: string;
  rowNumber: number;
  sourceRowId: string;
  workbookFingerprint: string;
  continuationRows: number[];
  csvRecords?: unknown[];
}

export interface SelectedItemRow {
  selectionOrder: number;
  sampleReference: string;
  selectedItemId: string;
  populationItemId: string;
  selectionMethod: string;
  stratum: string | null;
  amount: string;
  currency: string;
  transactionDate: string | null;
  account: string | null;
  reference: string | null;
  description: string | null;
  categories: string[];
  overlappingRuleIds: string[];
  selectionReasons: string[];
  manualReason: string | null;
  underlyingLineCount: number;
  source: SourcePosition;
}

export interface UnderlyingLineRow {
  selectedItemId: string;
  populationItemId: string;
  lineId: string;
  amount: string;
  currency: string;
  transactionDate: string | null;
  account: string | null;
  reference: string | null;
  description: string | null;
  categories: string[];
  overlappingRuleIds: string[];
  reasons: string[];
  source: SourcePosition;
}

export interface PopulationSummaryRow {
  summaryType: 'overall' | 'category' | 'stratum';
  label: string;
  populationItems: number;
  populationAmount: string | null;
  eligibleItems: number;
  eligibleAmount: string | null;
  excludedItems: number;
  excludedAmount: string;
  blockedItems: number;
  blockedAmount: string;
  selectedItems: number;
  selectedAmount: string;
  notes: string;
}

export interface CompletenessAccountRow {
  accountCode: string;
  accountName: string | null;
  materialDebits: string;
  materialCredits: string;
  nonMaterialDebits: string;
  nonMaterialCredits: string;
  populationDebits: string;
  populationCredits: string;
  populationNet: string;
  ledgerMovement: string | null;
  trialBalance: string | null;
  priorBalance: string | null;
  openingBlankReadAsNil?: true;
  expectedClosing?: string;
  difference: string | null;
  outcome: string;
}

export interface ReconSummary {
  reconciles: boolean;
  sourceFile: string;
  measure: string | null;
  sheetName: string;
  reconciledAt: string;
  actor: string;
  basis?: string;
  openingBalanceTotal?: string;
  expectedClosingTotal?: string;
  trialBalanceTotal: string;
  ledgerMovementTotal: string;
  differenceTotal: string;
  exception?: JsonObject;
}

export interface Completeness {
  accounts: CompletenessAccountRow[];
  scopeNote: string;
  sectionScope?: {
    reconciliationAccountCodes: string[];
    samplingAccountCodes: string[];
    tbOnlyAccountCodes: string[];
    sourceCoverage: string;
  };
  populationConclusion: string;
  recon: ReconSummary | null;
  bridge: { excludedAmount: string; blockedAmount: string };
}

export interface PlainSummary {
  entityName: string;
  financialYearEnd: string;
  accountOrCycle: string;
  auditObjective: string;
  preparer: string;
  reviewer: string | null;
  finalisedAt: string;
  populationItems: number;
  populationAmount: string;
  materialTestApplied: boolean;
  performanceMateriality: string | null;
  materialItems: number;
  materialAmount: string;
  sampledFromItems: number;
  sampledFromAmount: string;
  method: string;
  samplingInterval: string | null;
  selectedItems: number;
  selectedAmount: string;
  coveragePercent: string | null;
  completenessDescription: string | null;
  controlTotalStatement: string;
}

export interface SelectionMemo extends JsonObject {
  runId: string;
  finalisedAt: string;
  method: string;
  requestedSampleSize: number;
  stratifiedResidualRequestedCounts: { stratumId: string; name: string; requested: number }[];
}

export interface SideModel {
  legacyAlignmentPopulation?: JsonObject;
  signedSourcePopulation?: JsonObject;
  plainSummary: PlainSummary;
  completeness: Completeness;
  frozenTrialBalance?: { readingReference?: { destination?: string } & JsonObject } & JsonObject;
  project: JsonObject & { projectName: string; entityName: string; financialYearEnd: string; projectId: string };
  selectionMemo: SelectionMemo;
  populationSummary: PopulationSummaryRow[];
  selectedItems: SelectedItemRow[];
  underlyingLines: UnderlyingLineRow[];
  riskRulesAndMatches: JsonObject[];
  mappingAndImportIssues: JsonObject[];
  exclusionsAndBlockedRows: JsonObject[];
  qualifiedAmountEvidence?: JsonObject[];
  selectionRunAuditTrail: JsonObject[];
  generatedAt: string;
}

// ---- Account codes --------------------------------------------------------------------

/** The account-code match of a trial-balance reading version (2 when absent). */
export function accountCodeFold(version: number | null | undefined): (code: string) => string {
  const v = version ?? 2;
  if (v === 2) return (code) => code.replace(/[/\-\s]/gu, '').toLowerCase();
  if (v === 3) return (code) => code.trim().replace(/[A-Z]/g, (c) => c.toLowerCase());
  throw new Error('Unsupported trial-balance reading identity version.');
}

/** A code list folded, de-duplicated and sorted; null when version 3 loses a code to de-duplication. */
export function matchedCodeList(codes: readonly string[], version: number | null | undefined): string[] | null {
  const fold = accountCodeFold(version);
  const folded = codes.map(fold);
  const unique = [...new Set(folded)].sort();
  if ((version ?? 2) === 3 && unique.length !== folded.length) return null;
  return unique;
}

/** Account rows in account-code order, the same on every machine. */
export function sortAccountRows<T extends { accountCode: string }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => handoffCollator.compare(a.accountCode, b.accountCode));
}

// ---- Outcomes and the conclusion ---------------------------------------------------------

export function readableOutcome(outcome: string): string {
  switch (outcome) {
    case 'no_postings_no_movement':
      return 'No postings — no movement';
    case 'opening_not_stated':
      return 'Opening balance not stated';
    case 'current_amount_not_stated':
      return 'Current amount blank — not read as zero';
    default:
      return readableWord(outcome);
  }
}

export const conclusionNoRecon =
  'Population completeness is not evidenced: no saved trial-balance reconciliation was recorded for this selection.';
export const conclusionNotEstablished =
  'Population completeness is not established. Resolve the trial-balance differences or missing account evidence and save the reconciliation before selecting a sample.';
export const conclusionNotVerified =
  'Population completeness is not verified for this selection. The saved reconciliation must identify the same accepted general ledger and selected accounts before a sample may be selected.';
export const conclusionComplete =
  'The general ledger for the selected accounts agrees to the trial balance. The population is complete for the selected accounts and period, and a sample may be selected from it.';

/** The stored reconciliation as the conclusion reads it. */
export interface StoredRecon {
  readingReference?: { version?: number } & JsonObject;
  report: {
    basis?: 'movement' | 'opening_plus_movement';
    accounts: {
      accountCode: string;
      ledgerAccountCode?: string;
      trialBalance: string | null;
      ledgerMovement: string | null;
      expectedClosing?: string;
      difference: string | null;
      outcome: string;
    }[];
    trialBalanceTotal: string;
    ledgerMovementTotal: string;
    expectedClosingTotal?: string;
    differenceTotal: string;
    reconciles: boolean;
  };
  sourceFile: string;
  sheetName: string;
  reconciledAt: string;
  actor: string;
  acceptedImportFingerprint?: string;
  scopeAccountCodes?: string[];
}

export interface ConclusionFacts {
  recon: StoredRecon | null | undefined;
  /** The accepted import's full-import fingerprint. */
  fullImportFingerprint: string | null | undefined;
  /** The section's reconciliation codes, else the definition's, else the admitted import rows' codes. */
  scopeCodes: readonly string[];
}

function agreesOn(tb: string | null | undefined, against: string | null | undefined, difference: string | null | undefined): boolean {
  return figuresEqual(tb, against) && canonicalFigure(difference) === '0';
}

/** The population completeness conclusion of one finalised side. */
export function populationConclusion(facts: ConclusionFacts): string {
  const recon = facts.recon;
  if (!recon) return conclusionNoRecon;
  const report = recon.report;
  const opening = report.basis === 'opening_plus_movement';
  const established =
    report.reconciles &&
    report.accounts.length > 0 &&
    report.accounts.every(
      (a) =>
        (a.outcome === 'agrees' || a.outcome === 'no_postings_no_movement') &&
        agreesOn(a.trialBalance, opening ? a.expectedClosing : a.ledgerMovement, a.difference),
    ) &&
    agreesOn(report.trialBalanceTotal, opening ? report.expectedClosingTotal : report.ledgerMovementTotal, report.differenceTotal);
  if (!established) return conclusionNotEstablished;

  const version = recon.readingReference?.version;
  const verified = (() => {
    if (!facts.fullImportFingerprint || recon.acceptedImportFingerprint !== facts.fullImportFingerprint) return false;
    if (!recon.scopeAccountCodes) return false;
    if (facts.scopeCodes.length === 0 || facts.scopeCodes.some((c) => c.trim() === '')) return false;
    const scope = matchedCodeList(facts.scopeCodes, version);
    const reconScope = matchedCodeList(recon.scopeAccountCodes, version);
    const reportCodes = matchedCodeList(
      report.accounts.map((a) => a.accountCode),
      version,
    );
    if (!scope || scope.length === 0 || !reconScope || !reportCodes || reportCodes.length !== report.accounts.length) return false;
    const same = (x: string[], y: string[]) => x.length === y.length && x.every((c, i) => c === y[i]);
    if (!same(reconScope, scope) || !same(scope, reportCodes)) return false;
    return [recon.sourceFile, recon.sheetName, recon.actor, recon.reconciledAt].every((t) => t.trim() !== '');
  })();
  return verified ? conclusionComplete : conclusionNotVerified;
}

/** The control total statement of the plain summary and the memo. */
export function controlTotalStatement(balanceCheck: string, controlTotal: string): string {
  return `Balance check: ${readableWord(balanceCheck)}. Control total: ${readableWord(controlTotal)}.`;
}

/** The summary sums of a side model keep at least two decimals ("0.00" for none). */
export function summarySum(amounts: readonly string[]): string {
  const sum = sumDecimals(amounts, 2);
  if (sum === null) throw new Error(`Amounts must be decimal texts: ${amounts.join(', ')}`);
  return sum;
}
