// Committing staged rows: each new row becomes an asset record with its
// import provenance in the change history, each tax-update row the tax
// fields merged into its register asset. The store writes both in one save.

import { leaseholdClass, section12cLabel, taxTreatmentLabels } from '../model/assetClasses';
import type { Asset, ChangeEntry } from '../model/asset';
import { recordStamp } from '../model/money';
import type { ImportRecord, TaxUpdate } from '../store/registerStore';
import {
  applyClamp,
  clampWarning,
  completeTakeOnPair,
  confirmedRemainingLifeDecision,
  pauseDepreciationDecision,
  reviewedLeaseTermOf,
  type LegacyFlag,
  type ParsedAsset,
  type StagedImportRow,
} from './rows';
import { findFieldValue, type ImportField } from './vocabulary';

const legacyFlagLabels: Record<LegacyFlag, string> = {
  'missing-purchase-date': 'missing purchase date',
  'unreadable-purchase-date': 'unreadable purchase date',
  'residual-equals-cost': 'residual value equals cost',
  'missing-lease-term': 'missing lease term (years)',
};

const pausedLabel = 'Included without purchase dates — depreciation paused and Register Health flagged';
const confirmedLifeLabel = 'Used confirmed remaining useful life prospectively from the take-on date';
const section11gLabel = 'Section 11(g) leasehold improvements';

const copiedValues = [
  'availableForUseDate',
  'residualValue',
  'usefulLife',
  'serial',
  'numberPlate',
  'vin',
  'engineNumber',
  'location',
  'supplier',
  'taxTreatment',
  's12cNewOrUnused',
  'taxPeriod',
  'leaseContractNumber',
  'leaseTermYears',
  'takeOnDate',
  'takeOnAccDepreciation',
  'takeOnCarryingAmount',
  'takeOnAccTaxAllowances',
] as const satisfies readonly (keyof ParsedAsset)[];
const copiedFlags = ['taxUnconfirmed', 'noAllowanceDeclared', 'isLeased', 'depreciationCompleteAtTakeOn'] as const satisfies readonly (keyof ParsedAsset)[];

/** The row's figures after completing the take-on pair and applying the clamp again. */
function settledFigures(row: StagedImportRow): StagedImportRow {
  const settled: StagedImportRow = { ...row, parsed: { ...row.parsed } };
  completeTakeOnPair(settled.parsed);
  applyClamp(settled);
  const clamp = settled.accumulatedDepreciationClamp;
  const p = settled.parsed;
  if (clamp && p.cost === clamp.adoptedValue && p.takeOnAccDepreciation === clamp.adoptedValue && p.takeOnCarryingAmount === 0) {
    p.takeOnAccDepreciation = clamp.adoptedValue;
    p.takeOnCarryingAmount = 0;
  } else if (clamp) {
    delete settled.accumulatedDepreciationClamp;
  }
  completeTakeOnPair(p);
  return settled;
}

function historyOf(row: StagedImportRow, timestamp: string): ChangeEntry[] {
  const p = row.parsed;
  const entries: ChangeEntry[] = row.legacyFlags.map((flag) => ({
    timestamp,
    field: 'legacy_import_flag',
    oldValue: null,
    newValue: flag,
    reason: `[Event: LegacyImportFlag][Issue: ${legacyFlagLabels[flag]}][Mode: Legacy Take-on Import] Imported with an unresolved issue — visible in Register Health until resolved.`,
  }));
  const clamp = row.accumulatedDepreciationClamp;
  if (clamp) {
    entries.push({
      timestamp,
      field: 'takeOnAccDepreciation',
      oldValue: clamp.sourceValue,
      newValue: clamp.adoptedValue,
      reason: `[Event: ImportAdjustment][Decision: Accumulated depreciation clamp] ${clampWarning(clamp)}`,
    });
  }
  if (p.depreciationCompleteAtTakeOn) {
    entries.push({
      timestamp,
      field: 'depreciationCompleteAtTakeOn',
      oldValue: null,
      newValue: true,
      reason:
        '[Event: ImportDeclaration][Decision: Depreciation complete at take-on] Source value TRUE was adopted as an explicit take-on fact; future book depreciation remains nil until the declaration is reversed.',
    });
  }
  const decision = p.smartRedederDecision;
  if (decision === pauseDepreciationDecision) {
    entries.push({
      timestamp,
      field: 'smart_rededer_decision',
      oldValue: null,
      newValue: decision,
      reason: `[Event: SmartRedederDecision][Decision: ${pausedLabel}] No date was invented; future book depreciation is paused until corrected.`,
    });
  } else if (decision === confirmedRemainingLifeDecision) {
    entries.push({
      timestamp,
      field: 'smart_rededer_decision',
      oldValue: null,
      newValue: decision,
      reason: `[Event: SmartRedederDecision][Decision: ${confirmedLifeLabel}] Useful life is applied prospectively from take-on; elapsed historical life was not reconstructed.`,
    });
  } else if (decision !== undefined && reviewedLeaseTermOf(decision) === p.leaseTermYears) {
    entries.push({
      timestamp,
      field: 'smart_rededer_decision',
      oldValue: null,
      newValue: decision,
      reason: `[Event: SmartRedederDecision][Decision: Reviewed lease term] Accountant recorded a reviewed lease term of ${p.leaseTermYears} years; it was not inferred from useful life.`,
    });
  }
  return entries;
}

/** The asset record a new staged row becomes; `now` stamps its history. */
export function buildImportedAsset(staged: StagedImportRow, now: Date = new Date()): ImportRecord {
  const row = settledFigures(staged);
  const p = row.parsed;
  const timestamp = recordStamp(now);
  const record: ImportRecord = {
    ...(p.code ? { code: p.code } : {}),
    name: p.name ?? '',
    assetClass: p.assetClass ?? '',
    purchaseDate: p.purchaseDate ?? '',
    cost: p.cost,
    origin: row.userEdited ? 'resolved' : 'imported',
    isImported: true,
  };
  const history = historyOf(row, timestamp);
  if (history.length > 0) record.changeHistory = history;
  const out = record as Record<string, unknown>;
  for (const f of copiedValues) if (p[f] !== undefined && p[f] !== null) out[f] = p[f];
  for (const f of copiedFlags) if (p[f] === true) out[f] = true;
  if ((p as { taxDeferralExcluded?: boolean }).taxDeferralExcluded === true) out.taxDeferralExcluded = true;
  if (p.customAssetClass) out.customAssetClass = true;
  if (p.wipNotInUse === true) {
    out.status = 'WIP';
    out.wipNotInUse = true;
  }
  if (p.takeOnAccDepreciation !== undefined || p.takeOnCarryingAmount !== undefined) out.takeOnSource = 'imported_opening_balance';
  if (p.smartRedederDecision === pauseDepreciationDecision) {
    Object.assign(out, {
      depreciationPaused: true,
      depreciationPauseReason: 'missing_purchase_date',
      smartRedederDecision: p.smartRedederDecision,
      smartRedederDecisionDate: timestamp,
    });
  } else if (p.smartRedederDecision === confirmedRemainingLifeDecision) {
    Object.assign(out, { remainingUsefulLifeConfirmedAtTakeOn: true, smartRedederDecision: p.smartRedederDecision, smartRedederDecisionDate: timestamp });
  } else if (p.smartRedederDecision !== undefined && reviewedLeaseTermOf(p.smartRedederDecision) === p.leaseTermYears) {
    Object.assign(out, { smartRedederDecision: p.smartRedederDecision, smartRedederDecisionDate: timestamp });
  }
  return record;
}

const rawText = (row: StagedImportRow, field: ImportField): string => findFieldValue(row.raw, field)?.text ?? '';
const s11eLabel = taxTreatmentLabels[0];

/** The tax fields an update row writes into its register asset; empty for other rows. */
export function taxUpdateFields(row: StagedImportRow): Record<string, unknown> {
  if (!row.isUpdate) return {};
  const p = row.parsed;
  const fields: Record<string, unknown> = {};
  // A cleared field is written as undefined, which the store's merge removes.
  const noAllowance = () =>
    Object.assign(fields, { noAllowanceDeclared: true, taxTreatment: undefined, taxPeriod: undefined, s12cNewOrUnused: undefined, taxUnconfirmed: undefined });
  const treatment = (label: string) => {
    Object.assign(fields, { taxTreatment: label, taxUnconfirmed: undefined, noAllowanceDeclared: undefined });
    if (label !== section12cLabel) fields.s12cNewOrUnused = undefined;
  };
  if (row.userEdited) {
    if (p.noAllowanceDeclared) noAllowance();
    else if (p.taxTreatment) {
      treatment(p.taxTreatment);
      if (typeof p.taxPeriod === 'number') fields.taxPeriod = p.taxPeriod;
    } else Object.assign(fields, { taxTreatment: p.taxTreatment ?? null, noAllowanceDeclared: undefined });
    if (p.takeOnAccTaxAllowances !== undefined) fields.takeOnAccTaxAllowances = p.takeOnAccTaxAllowances;
    if (p.takeOnDate) fields.takeOnDate = p.takeOnDate;
    if (p.taxTreatment === section12cLabel && p.s12cNewOrUnused !== undefined) fields.s12cNewOrUnused = p.s12cNewOrUnused;
    fields.taxUnconfirmed = p.taxUnconfirmed === true ? true : undefined;
    return fields;
  }
  if (rawText(row, 'taxTreatment')) {
    if (p.noAllowanceDeclared) noAllowance();
    else if (p.taxTreatment) treatment(p.taxTreatment);
    else fields.taxTreatment = null;
  }
  if (rawText(row, 'takeOnAccTaxAllowances') && p.takeOnAccTaxAllowances !== undefined) fields.takeOnAccTaxAllowances = p.takeOnAccTaxAllowances;
  if (rawText(row, 's12cNewOrUnused') && p.taxTreatment === section12cLabel && p.s12cNewOrUnused !== undefined) fields.s12cNewOrUnused = p.s12cNewOrUnused;
  if (rawText(row, 'taxPeriod') && p.taxTreatment === s11eLabel && (p.taxPeriod ?? 0) > 0) fields.taxPeriod = p.taxPeriod;
  return fields;
}

/** Whether the commit records the leasehold tax attestation, and so needs it confirmed first. */
export function needsLeaseholdAttestation(
  newRows: readonly StagedImportRow[],
  updateRows: readonly StagedImportRow[],
  registerAssets: readonly Asset[],
): boolean {
  if (newRows.some((r) => r.parsed.assetClass === leaseholdClass && r.parsed.taxTreatment === section11gLabel)) return true;
  return updateRows.some((r) => {
    if (r.parsed.taxTreatment !== section11gLabel) return false;
    const existing = registerAssets.find((a) => a.code.toLowerCase() === (r.existingCode ?? '').toLowerCase());
    return r.parsed.assetClass === leaseholdClass || existing?.assetClass === leaseholdClass;
  });
}

export interface CommitPlan {
  newRows: StagedImportRow[];
  updateRows: StagedImportRow[];
  errorRows: StagedImportRow[];
}

/** The staged rows split into what the commit adds, what it merges and what stays behind. */
export function commitPlan(rows: readonly StagedImportRow[]): CommitPlan {
  return {
    newRows: rows.filter((r) => !r.isUpdate && (r.status === 'valid' || r.status === 'review')),
    updateRows: rows.filter((r) => r.status === 'tax_update'),
    errorRows: rows.filter((r) => r.status === 'error'),
  };
}

export interface CommitResult {
  newCount: number;
  taxUpdateCount: number;
  flaggedCount: number;
  remainingErrorCount: number;
}

export interface CommitStore {
  bulkImportAssets(records: readonly ImportRecord[], taxUpdates: readonly TaxUpdate[], options?: { recordLeaseholdTaxAttestation?: boolean }): Promise<void>;
}

/**
 * Writes the plan through the store in one save and gives the rows that stay
 * staged (the error rows) and the result; a failed save throws and leaves
 * the staging area to the caller unchanged.
 */
export async function commitImport(
  plan: CommitPlan,
  registerAssets: readonly Asset[],
  store: CommitStore,
  now: Date = new Date(),
): Promise<{ remaining: StagedImportRow[]; result: CommitResult }> {
  const records = plan.newRows.map((r) => buildImportedAsset(r, now));
  const taxUpdates: TaxUpdate[] = [];
  for (const r of plan.updateRows) {
    const fields = taxUpdateFields(r);
    if (r.existingCode && Object.keys(fields).length > 0) taxUpdates.push({ code: r.existingCode, fields });
  }
  const recordLeaseholdTaxAttestation = needsLeaseholdAttestation(plan.newRows, plan.updateRows, registerAssets);
  await store.bulkImportAssets(records, taxUpdates, { recordLeaseholdTaxAttestation });
  return {
    remaining: plan.errorRows,
    result: {
      newCount: plan.newRows.length,
      taxUpdateCount: plan.updateRows.length,
      flaggedCount: plan.newRows.filter((r) => r.status === 'review').length,
      remainingErrorCount: plan.errorRows.length,
    },
  };
}
