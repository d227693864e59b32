// The edit-asset form: its state read from the asset, the changes it finds,
// the checks on save and how a save splits into an ordinary correction and
// a change in accounting estimate.

import {
  assetClassDepreciates,
  bookOptions,
  declareNoAllowancePatch,
  isCurrentTreatment,
  leaseholdClass,
  registerDepreciationPolicy,
  section12cLabel,
  taxTreatmentLabels,
  validateLeaseTerm,
  validateResidualAgainstCost,
  type Asset,
  type AssetPatch,
  type BookMethod,
  type RegisterSettings,
} from '../model';
import { initialAddForm, type AddForm, type AddField } from './addForm';

export interface EditForm extends AddForm {
  takeOnDate: string;
  takeOnAccDepreciation: string;
  takeOnCarryingAmount: string;
  takeOnAccTaxAllowances: string;
  reason: string;
}

export type EditField = AddField | 'takeOnAccDepreciation' | 'takeOnCarryingAmount' | 'takeOnAccTaxAllowances' | 'reason' | 'estimate';

const textOf = (v: unknown) => (typeof v === 'string' ? v : '');
const numberText = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const isMethod = (v: unknown): v is BookMethod => v === 'StraightLine' || v === 'DiminishingBalance';

/** The form as it opens for the asset. */
export function editFormOf(asset: Asset, settings: Partial<RegisterSettings>): EditForm {
  const options = bookOptions(asset, registerDepreciationPolicy(settings));
  const changed = typeof asset.estimateChangeDate === 'string' && asset.estimateChangeDate !== '';
  const method = isMethod(asset.estimateChangeMethod) ? asset.estimateChangeMethod : (options.method ?? 'StraightLine');
  const rate = typeof asset.estimateChangeDiminishingBalanceRate === 'number' ? asset.estimateChangeDiminishingBalanceRate : options.rate;
  return {
    ...initialAddForm(null, textOf(asset.purchaseDate)),
    name: textOf(asset.name),
    location: textOf(asset.location),
    supplier: textOf(asset.supplier),
    assetClass: textOf(asset.assetClass),
    availableForUseDate: textOf(asset.availableForUseDate),
    cost: numberText(asset.cost),
    residualValue: numberText(asset.residualValue),
    usefulLife: numberText(changed && typeof asset.estimateChangeUsefulLifeRemaining === 'number' ? asset.estimateChangeUsefulLifeRemaining : asset.usefulLife),
    depreciationMethod: method,
    diminishingBalanceRate: numberText(rate),
    serial: textOf(asset.serial),
    numberPlate: textOf(asset.numberPlate),
    vin: textOf(asset.vin),
    engineNumber: textOf(asset.engineNumber),
    taxTreatment: textOf(asset.taxTreatment),
    taxPeriod: numberText(asset.taxPeriod),
    s12cNewOrUnused: asset.s12cNewOrUnused === true ? 'new' : asset.s12cNewOrUnused === false ? 'used' : '',
    taxUnconfirmed: asset.taxUnconfirmed === true,
    declaresNoAllowance: asset.noAllowanceDeclared === true,
    taxCost: numberText(asset.taxCost),
    wipNotInUse: asset.wipNotInUse === true,
    isLeased: asset.isLeased === true,
    leaseContractNumber: textOf(asset.leaseContractNumber),
    leaseTermYears: numberText(asset.leaseTermYears),
    takeOnDate: textOf(asset.takeOnDate),
    takeOnAccDepreciation: numberText(asset.takeOnAccDepreciation),
    takeOnCarryingAmount: numberText(asset.takeOnCarryingAmount),
    takeOnAccTaxAllowances: numberText(asset.takeOnAccTaxAllowances),
    reason: '',
  };
}

const optionalNumber = (text: string): number | undefined => (text.trim() === '' ? undefined : Number(text));

export interface EditChanges {
  /** The ordinary corrections, as a patch. */
  patch: AssetPatch;
  residual?: number;
  life?: number;
  method?: BookMethod;
  rate?: number;
}

export const hasEstimateChange = (c: EditChanges) => c.residual !== undefined || c.life !== undefined || c.method !== undefined || c.rate !== undefined;

/** What the form changes, compared with the asset (the life with the form's opening value). */
export function editChanges(form: EditForm, initial: EditForm, asset: Asset): EditChanges {
  const patch: AssetPatch = {};
  const changes: EditChanges = { patch };
  for (const f of ['name', 'location', 'supplier', 'serial', 'numberPlate', 'vin', 'engineNumber'] as const) {
    const next = form[f].trim();
    const stored = textOf(asset[f]).trim();
    if (next !== stored) patch[f] = next === '' ? undefined : next;
  }
  const cost = Number(form.cost);
  if (cost !== asset.cost) patch.cost = cost;
  if (assetClassDepreciates(form.assetClass)) {
    const residual = form.residualValue.trim() === '' ? 0 : Number(form.residualValue);
    if (residual !== (asset.residualValue ?? 0)) changes.residual = residual;
    if (form.usefulLife.trim() !== initial.usefulLife.trim()) changes.life = Number(form.usefulLife);
    if (form.depreciationMethod !== initial.depreciationMethod) changes.method = form.depreciationMethod;
    if (form.depreciationMethod === 'DiminishingBalance' && form.diminishingBalanceRate.trim() !== initial.diminishingBalanceRate.trim()) {
      changes.rate = Number(form.diminishingBalanceRate);
    }
  }
  const treatment = form.taxTreatment === '' ? undefined : form.taxTreatment;
  if (treatment !== asset.taxTreatment) patch.taxTreatment = treatment;
  const period = form.taxTreatment === taxTreatmentLabels[0] ? optionalNumber(form.taxPeriod) : undefined;
  if (period !== asset.taxPeriod) patch.taxPeriod = period;
  if (form.taxUnconfirmed !== (asset.taxUnconfirmed === true)) patch.taxUnconfirmed = form.taxUnconfirmed ? true : undefined;
  const answer = form.taxTreatment === section12cLabel && form.s12cNewOrUnused !== '' ? form.s12cNewOrUnused === 'new' : undefined;
  if (answer !== asset.s12cNewOrUnused) patch.s12cNewOrUnused = answer;
  if (form.declaresNoAllowance !== (asset.noAllowanceDeclared === true)) Object.assign(patch, declareNoAllowancePatch(form.declaresNoAllowance));
  if (asset.taxDeferralExcluded === true && (isCurrentTreatment(treatment) || form.declaresNoAllowance)) patch.taxDeferralExcluded = undefined;
  const taxCost = optionalNumber(form.taxCost);
  const keptTaxCost = taxCost !== undefined && taxCost !== cost ? taxCost : undefined;
  if (keptTaxCost !== asset.taxCost) patch.taxCost = keptTaxCost;
  if (form.isLeased !== (asset.isLeased === true)) patch.isLeased = form.isLeased ? true : undefined;
  const contract = form.isLeased && form.leaseContractNumber.trim() !== '' ? form.leaseContractNumber.trim() : undefined;
  if (contract !== asset.leaseContractNumber) patch.leaseContractNumber = contract;
  if (form.assetClass === leaseholdClass) {
    const term = optionalNumber(form.leaseTermYears);
    if (term !== asset.leaseTermYears) patch.leaseTermYears = term;
  }
  for (const f of ['takeOnAccDepreciation', 'takeOnCarryingAmount', 'takeOnAccTaxAllowances'] as const) {
    const v = optionalNumber(form[f]);
    if (v !== asset[f]) patch[f] = v;
  }
  return changes;
}

export const noChangesMessage = 'No changes detected. Modify at least one field before saving.';
export const noUsefulLifeMessage = 'This asset has no useful life. Enter a useful life to record this estimate change — Ledvik does not substitute one.';
export const reasonMessage = 'Please describe the reason for this change.';

/** The remaining life an estimate change would carry without asking: the changed life, the latest change's, else the asset's. */
export function impliedRemainingLife(changes: EditChanges, asset: Asset): number | undefined {
  if (changes.life !== undefined) return changes.life;
  if (typeof asset.estimateChangeUsefulLifeRemaining === 'number') return asset.estimateChangeUsefulLifeRemaining;
  return typeof asset.usefulLife === 'number' ? asset.usefulLife : undefined;
}

/** The checks on save that the edit form adds to the add form's. */
export function validateEditExtras(form: EditForm, changes: EditChanges, asset: Asset, reversalPending: boolean): Partial<Record<EditField, string>> {
  const problems: Partial<Record<EditField, string>> = {};
  const acc = optionalNumber(form.takeOnAccDepreciation);
  const carrying = optionalNumber(form.takeOnCarryingAmount);
  if (acc !== undefined && !(acc >= 0)) problems.takeOnAccDepreciation = 'Take-on accumulated depreciation must be zero or positive.';
  if (carrying !== undefined && !(carrying >= 0)) problems.takeOnCarryingAmount = 'Take-on carrying amount must be zero or positive.';
  const cost = Number(form.cost);
  if (problems.takeOnAccDepreciation === undefined && problems.takeOnCarryingAmount === undefined && acc !== undefined && carrying !== undefined && Number.isFinite(cost)) {
    if (Math.abs(cost - acc - carrying) > Math.max(1, 0.005 * Math.abs(cost))) problems.takeOnCarryingAmount = 'Take-on carrying amount must agree to cost less accumulated depreciation.';
  }
  const lease = validateLeaseTerm(form.assetClass, optionalNumber(form.leaseTermYears));
  if (!lease.ok) problems.leaseTermYears = lease.message;
  const residual = changes.residual;
  if (residual !== undefined && Number.isFinite(cost) && cost > 0 && residual >= 0) {
    const against = validateResidualAgainstCost(residual, cost);
    if (!against.ok) problems.residualValue = against.message;
  }
  const estimate = hasEstimateChange(changes);
  if (estimate && impliedRemainingLife(changes, asset) === undefined && changes.method === undefined && form.depreciationMethod !== 'DiminishingBalance') {
    problems.estimate = noUsefulLifeMessage;
  }
  const others = Object.keys(changes.patch).length > 0;
  if (form.reason.trim() === '' && (reversalPending || others || !estimate)) problems.reason = reasonMessage;
  return problems;
}
