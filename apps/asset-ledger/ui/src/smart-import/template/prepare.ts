// The rows of the clean template: the user's class and basis decisions
// applied, balances completed, every eligible row checked by the ordinary
// importer's strict validator exactly as the written sheet will present it.

import { decimalText, roundHalfAwayFromZero, subtractDecimals, addDecimals, absDecimal, compareDecimals, parseDecimal, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { completeHeadings } from '../../import/templates';
import { applyClamp, validateImportRow, type ParsedAsset, type StagedImportRow } from '../../import/rows';
import { normaliseClassText } from '../../import/vocabulary';
import { classDisplayOrder } from '../../model/assetClasses';
import { centsOf, centsNumber } from '../money';
import { classOf, descriptionOf, rowEligibility, type GateContext, type GateRow, type RowEligibility } from '../gate';
import type { ValidationError } from '../reconciliation';
import { applyCompletionDecisions, completionPass, convertResidualPercent, type CompletionDecision, type ResidualPercentOverride } from '../completion';
import { correctedMappings, type ColumnOverride } from '../issues/buildIssueGroups';
import type { SheetMapping } from '../headers';
import type { SheetClassDecision } from '../sheetClasses';
import type { DepreciationTreatment } from '../lives';
import { applySheetTreatments } from './treatments';
import { applyColumnOverrides, balanceFields } from './columnOverrides';

export interface SourceClassChoice {
  sourceSheet: string;
  sourceClassLabel: string;
  action: 'map_to_existing' | 'create_custom' | 'exclude_rows';
  targetClass?: string;
  customClassName?: string;
}

/** A class confirmed on one row, alone or with others in bulk. */
export interface RowClassChoice {
  rowId: string;
  sheetName: string;
  sourceRow: number;
  className: string;
  scope: 'row' | 'bulk';
}

export interface BasisChoice {
  issueId: string;
  rowIds: readonly string[];
  basis: 'cost_and_acc_dep' | 'cost_and_carrying';
}

export interface PrepareOptions {
  context: GateContext;
  sourceClassDecisions?: readonly SourceClassChoice[];
  sheetClassDecisions?: readonly SheetClassDecision[];
  rowClassDecisions?: readonly RowClassChoice[];
  financialBasisDecisions?: readonly BasisChoice[];
  confirmedTakeOnDate?: string;
  /** The scan's sheet mappings; with them the completion evidence is worked out again. */
  sheetMappings?: readonly SheetMapping[];
  columnOverrides?: readonly ColumnOverride[];
  depreciationCompletionDecisions?: readonly CompletionDecision[];
  residualPercentOverrides?: readonly ResidualPercentOverride[];
  /** The sheets' depreciation treatments, applied before the residual overrides. */
  depreciationTreatments?: readonly DepreciationTreatment[];
}

export interface ClampRecord {
  rowId: string;
  sourceSheet: string;
  sourceRow: number;
  sourceValue: number;
  adoptedValue: number;
  reason: string;
}

export interface PreparedRow {
  row: GateRow;
  className: string;
  staged: StagedImportRow;
}

export interface Prepared {
  rows: GateRow[];
  customClasses: string[];
  gate: Map<string, RowEligibility>;
  postTakeOnRowIds: Set<string>;
  accepted: PreparedRow[];
  blocked: Map<string, ValidationError[]>;
  financialDerivationNotes: string[];
  clampRecords: ClampRecord[];
}

export const classRequiredError = 'Asset class is required for normal import.';
const acknowledgedDuplicate = 'Disclosure-only duplicate acknowledgement';

// ---- money ---------------------------------------------------------------

const plain = (d: ExactDecimal) => decimalText(roundHalfAwayFromZero(d, 2));
const randOf = (n: number) => `R${plain(centsOf(n)!)}`;

/** max(1, 0.5% of |cost|) in cents. */
/** Puts `next` in place of the rows, one by one: a workbook may hold more rows than a call takes arguments. */
function replaceRows(rows: GateRow[], next: readonly GateRow[]): void {
  if (next === rows) return;
  const kept = next.slice();
  rows.length = 0;
  for (const r of kept) rows.push(r);
}

function toleranceOf(cost: number | undefined): ExactDecimal {
  const one = parseDecimal('1')!;
  const c = centsOf(cost);
  if (!c) return one;
  const half = roundHalfAwayFromZero({ units: absDecimal(c).units * 5n, scale: c.scale + 3 }, 2);
  return compareDecimals(half, one) > 0 ? half : one;
}

const difference = (a: number, b: number): ExactDecimal => subtractDecimals(centsOf(a)!, centsOf(b)!);

export function applyBasis(values: GateRow['values'], basis: BasisChoice['basis']): string {
  const { cost, accDepreciationAtTakeOn: acc, carryingAmount: carrying } = values;
  if (basis === 'cost_and_acc_dep') {
    if (cost === undefined || acc === undefined) return 'Cost and accumulated depreciation are both required.';
    const derived = difference(cost, acc);
    values.carryingAmount = centsNumber(derived);
    const source = carrying === undefined ? '.' : ` (source carrying was ${randOf(carrying)}).`;
    return `Selected basis: cost (${randOf(cost)}) and accumulated depreciation (${randOf(acc)}); derived carrying value R${plain(derived)}${source}`;
  }
  if (cost === undefined || carrying === undefined) return 'Cost and carrying value are both required.';
  const derived = difference(cost, carrying);
  values.accDepreciationAtTakeOn = centsNumber(derived);
  const source = acc === undefined ? '.' : ` (source acc dep was ${randOf(acc)}).`;
  return `Selected basis: cost (${randOf(cost)}) and carrying value (${randOf(carrying)}); derived accumulated depreciation R${plain(derived)}${source}`;
}

/** Steps that settle the three balances; the notes they leave. */
function settleBalances(values: GateRow['values']): string[] {
  const notes: string[] = [];
  const tolerance = toleranceOf(values.cost);
  if (values.carryingAmount !== undefined && values.carryingAmount < 0) {
    const size = absDecimal(centsOf(values.carryingAmount)!);
    if (compareDecimals(size, tolerance) <= 0) {
      notes.push(`Normalised immaterial negative carrying amount ${randOf(values.carryingAmount)} to R0.00 (within tolerance R${plain(tolerance)}).`);
      values.carryingAmount = 0;
    }
  }
  const { cost, accDepreciationAtTakeOn: acc, carryingAmount: carrying } = values;
  if (cost !== undefined && acc !== undefined && carrying === undefined) {
    values.carryingAmount = centsNumber(difference(cost, acc));
    notes.push('Derived carrying amount as cost minus accumulated depreciation.');
  } else if (cost !== undefined && carrying !== undefined && acc === undefined) {
    values.accDepreciationAtTakeOn = centsNumber(difference(cost, carrying));
    notes.push('Derived accumulated depreciation as cost minus carrying amount.');
  } else if (cost === undefined && acc !== undefined && carrying !== undefined) {
    values.cost = centsNumber(addDecimals(centsOf(acc)!, centsOf(carrying)!));
    notes.push('Derived cost as accumulated depreciation plus carrying amount.');
  } else if (cost !== undefined && acc !== undefined && carrying !== undefined) {
    const expected = difference(cost, acc);
    const d = absDecimal(subtractDecimals(expected, centsOf(carrying)!));
    if (compareDecimals(d, { units: 0n, scale: 2 }) > 0 && compareDecimals(d, tolerance) <= 0) {
      values.carryingAmount = centsNumber(expected);
      notes.push(`Normalised carrying amount within rounding tolerance of R${plain(tolerance)} (difference was R${plain(d)}).`);
    }
  }
  return notes;
}

// ---- classes -------------------------------------------------------------

const standardByNorm = new Map(classDisplayOrder.map((c) => [normaliseClassText(c), c]));

/** The custom classes the decisions name, each by its first written form; names of standard classes fold into them. */
export function customClassesOf(names: readonly string[]): { customClasses: string[]; classFor: (name: string) => string } {
  const byNorm = new Map<string, string>();
  for (const raw of names) {
    const name = raw.trim();
    const norm = normaliseClassText(name);
    if (!norm || standardByNorm.has(norm) || byNorm.has(norm)) continue;
    byNorm.set(norm, name);
  }
  const classFor = (name: string): string => {
    const norm = normaliseClassText(name);
    return standardByNorm.get(norm) ?? byNorm.get(norm) ?? name;
  };
  return { customClasses: [...byNorm.values()], classFor };
}

// ---- presentation to the validator --------------------------------------

const numberText = (n: number | undefined): string => (n === undefined || !Number.isFinite(n) ? '' : String(n));

/** The class-sheet cells of a row, in heading order. */
export function sheetCells(row: GateRow): string[] {
  const v = row.values;
  const byHeading: Record<(typeof completeHeadings)[number], string> = {
    'Reference/Code': v.referenceCode ?? row.assetId ?? '',
    Description: descriptionOf(row),
    'Location (optional)': v.location ?? '',
    Supplier: v.supplier ?? '',
    'Serial / Asset Tag': v.serial ?? '',
    'Registration / Number Plate': v.numberPlate ?? '',
    VIN: v.vin ?? '',
    'Engine Number': v.engineNumber ?? '',
    'Purchase Date (YYYY-MM-DD)': v.purchaseDate ?? '',
    Cost: numberText(v.cost),
    'Residual Value': numberText(v.residualValue),
    'Useful Life (years)': numberText(v.usefulLife),
    'Lease Term (years)': numberText(v.leaseTermYears),
    'Take-on Date (YYYY-MM-DD)': v.takeOnDate ?? '',
    'Acc Depreciation at Take-on': numberText(v.accDepreciationAtTakeOn),
    'Depreciation Complete at Take-on': v.depreciationCompleteAtTakeOn ? 'TRUE' : '',
    'Take-on Carrying Amount': numberText(v.carryingAmount),
    'Tax Treatment': '',
    'Acc Tax Allowance at Take-on': numberText(v.accTaxAllowanceAtTakeOn),
    'Smart Import Decision': v.smartRedederDecision ?? '',
  };
  return completeHeadings.map((h) => byHeading[h]);
}

function stagedOf(row: GateRow, className: string): StagedImportRow {
  const cells = sheetCells(row);
  const raw: Record<string, string> = {};
  completeHeadings.forEach((h, i) => {
    raw[h] = cells[i]!;
  });
  const v = row.values;
  const parsed: ParsedAsset = {};
  const put = <K extends keyof ParsedAsset>(k: K, value: ParsedAsset[K] | undefined | '') => {
    if (value !== undefined && value !== '') parsed[k] = value as ParsedAsset[K];
  };
  put('code', v.referenceCode ?? row.assetId);
  put('name', descriptionOf(row));
  put('assetClass', className);
  put('location', v.location);
  put('supplier', v.supplier);
  put('serial', v.serial);
  put('numberPlate', v.numberPlate);
  put('vin', v.vin);
  put('engineNumber', v.engineNumber);
  put('purchaseDate', v.purchaseDate);
  put('cost', v.cost);
  put('residualValue', v.residualValue);
  put('usefulLife', v.usefulLife);
  put('leaseTermYears', v.leaseTermYears);
  put('takeOnDate', v.takeOnDate);
  put('takeOnAccDepreciation', v.accDepreciationAtTakeOn);
  if (v.depreciationCompleteAtTakeOn) parsed.depreciationCompleteAtTakeOn = true;
  put('takeOnCarryingAmount', v.carryingAmount);
  put('takeOnAccTaxAllowances', v.accTaxAllowanceAtTakeOn);
  put('smartRedederDecision', v.smartRedederDecision);
  return { id: row.id, rowNumber: row.sourceRow, raw, parsed, status: 'valid', errors: [], warnings: [], fieldWarnings: [], legacyFlags: [] };
}

/** The clamp adopted on the staged row, carried back onto the row's values. */
function clampOnto(row: GateRow, className: string): { staged: StagedImportRow; clamp?: ClampRecord } {
  const probe = stagedOf(row, className);
  applyClamp(probe);
  const clamp = probe.accumulatedDepreciationClamp;
  if (!clamp) return { staged: probe };
  row.values.accDepreciationAtTakeOn = probe.parsed.takeOnAccDepreciation;
  row.values.carryingAmount = probe.parsed.takeOnCarryingAmount;
  const staged = stagedOf(row, className);
  staged.accumulatedDepreciationClamp = clamp;
  return {
    staged,
    clamp: { rowId: row.id, sourceSheet: row.sourceSheet, sourceRow: row.sourceRow, sourceValue: clamp.sourceValue, adoptedValue: clamp.adoptedValue, reason: clamp.reason },
  };
}

// ---- the preparation -----------------------------------------------------

/** Completion evidence worked out again with the corrected mappings, the accountant's decisions applied. */
function completedRows(rows: GateRow[], o: PrepareOptions): GateRow[] {
  const mappings = correctedMappings(o.sheetMappings ?? [], o.columnOverrides ?? []);
  const decisions = o.depreciationCompletionDecisions ?? [];
  // The passes copy each row whole, so the gate's own members ride along.
  return applyCompletionDecisions(completionPass(rows, mappings, decisions), decisions) as GateRow[];
}

const validDate = (d: string | undefined): d is string => !!d && /^\d{4}-\d{2}-\d{2}$/.test(d) && !Number.isNaN(Date.parse(d));

export function prepareRows(source: readonly GateRow[], o: PrepareOptions): Prepared {
  const copied = source.map((r) => ({ ...r, values: { ...r.values } }));
  const rows: GateRow[] = o.sheetMappings ? applyColumnOverrides(copied, o.sheetMappings, o.columnOverrides ?? [], balanceFields) : copied;
  const notes: string[] = [];

  // Source-class decisions.
  for (const d of o.sourceClassDecisions ?? []) {
    for (const r of rows) {
      if (r.sourceSheet !== d.sourceSheet || r.sourceClassLabel !== d.sourceClassLabel) continue;
      if (d.action === 'exclude_rows') {
        r.status = 'excluded';
        r.excludedReason = `Source class "${d.sourceClassLabel}" excluded by class decision.`;
        continue;
      }
      const name = d.action === 'map_to_existing' ? d.targetClass ?? '' : d.customClassName?.trim() || d.sourceClassLabel;
      Object.assign(r, { suggestedClass: name, status: 'ready', confidence: 'high', detectionSource: 'user_override', needsReview: false, reviewReason: '' });
    }
  }

  for (const d of o.rowClassDecisions ?? []) {
    const r = rows.find((x) => x.id === d.rowId);
    if (r && r.status !== 'excluded') Object.assign(r, { suggestedClass: d.className, status: 'ready', confidence: 'high', detectionSource: 'user_override', needsReview: false, reviewReason: '' });
  }

  // Each sheet's depreciation treatment, then residual percentages as rands of cost, read through the corrected mappings.
  if (o.sheetMappings && o.depreciationTreatments?.length) {
    replaceRows(rows, applySheetTreatments(rows, correctedMappings(o.sheetMappings, o.columnOverrides ?? []), o.depreciationTreatments));
  }
  if (o.sheetMappings && o.residualPercentOverrides?.length) {
    const mappings = correctedMappings(o.sheetMappings, o.columnOverrides ?? []);
    let converted: GateRow[] = rows;
    for (const override of o.residualPercentOverrides) {
      const mapping = mappings.find((m) => m.sheetName === override.sheetName);
      if (mapping) converted = convertResidualPercent(converted, mapping, override) as GateRow[];
    }
    replaceRows(rows, converted);
  }

  if (validDate(o.confirmedTakeOnDate)) for (const r of rows) r.values.takeOnDate = o.confirmedTakeOnDate;

  const bases = new Map<string, BasisChoice['basis']>();
  for (const d of o.financialBasisDecisions ?? []) for (const id of d.rowIds) bases.set(id, d.basis);
  for (const r of rows) {
    const rowNotes: string[] = [];
    const basis = bases.get(r.id);
    if (basis) rowNotes.push(applyBasis(r.values, basis));
    rowNotes.push(...settleBalances(r.values));
    for (const n of rowNotes) notes.push(`${r.id}: ${n}`);
  }

  const completed = o.sheetMappings ? completedRows(rows, o) : rows;
  replaceRows(rows, completed);

  const customNames = [
    ...(o.sheetClassDecisions ?? []).filter((d) => d.action === 'create_custom' && d.customClassName?.trim()).map((d) => d.customClassName!),
    ...(o.sourceClassDecisions ?? []).filter((d) => d.action === 'create_custom').map((d) => d.customClassName?.trim() || d.sourceClassLabel),
  ];
  const { customClasses, classFor } = customClassesOf(customNames);
  for (const r of rows) {
    const c = classOf(r);
    if (c) r.suggestedClass = classFor(c);
  }

  const context: GateContext = { ...o.context, allowedCustomClasses: customClasses, confirmedTakeOnDate: o.confirmedTakeOnDate ?? o.context.confirmedTakeOnDate };
  const gate = new Map<string, RowEligibility>();
  const postTakeOnRowIds = new Set<string>();
  const accepted: PreparedRow[] = [];
  const blocked = new Map<string, ValidationError[]>();
  const clampRecords: ClampRecord[] = [];
  const customSet = new Set(customClasses);
  const acknowledgedAll: GateContext = {
    ...context,
    acknowledgements: [
      ...context.acknowledgements,
      ...context.issueGroups.filter((g) => g.issueType === 'duplicate_asset').map((g) => ({ issueId: g.id, decision: acknowledgedDuplicate })),
    ],
  };

  const check = (r: GateRow): { staged: StagedImportRow; className: string } | null => {
    const className = classOf(r);
    const { staged, clamp } = clampOnto(r, className);
    if (clamp) clampRecords.push(clamp);
    validateImportRow(staged, undefined, 'strict', customSet);
    if (staged.errors.length > 0) {
      blocked.set(r.id, staged.errors.map((e) => ({ field: e.field, message: e.message })));
      return null;
    }
    return { staged, className };
  };

  for (const r of rows) {
    const e = rowEligibility(r, context);
    gate.set(r.id, e);
    if (!e.eligible) {
      if (e.gateCode === 'post_take_on_purchase' && rowEligibility(r, { ...context, ignorePostTakeOnConflict: true }).eligible) postTakeOnRowIds.add(r.id);
      if (e.gateCode === 'asset_class_required' && !classOf(r)) {
        blocked.set(r.id, [{ field: 'assetClass', message: classRequiredError }]);
        continue;
      }
      const awaitsReview = rowEligibility(r, { ...acknowledgedAll, requireReviewedForExport: false }).eligible;
      if (awaitsReview && classOf(r)) {
        const probe = { ...r, values: { ...r.values } };
        const { staged } = clampOnto(probe, classOf(probe));
        validateImportRow(staged, undefined, 'strict', customSet);
        if (staged.errors.length > 0) blocked.set(r.id, staged.errors.map((x) => ({ field: x.field, message: x.message })));
      }
      continue;
    }
    const ok = check(r);
    if (ok) accepted.push({ row: r, className: ok.className, staged: ok.staged });
  }
  return { rows, customClasses, gate, postTakeOnRowIds, accepted, blocked, financialDerivationNotes: notes, clampRecords };
}
