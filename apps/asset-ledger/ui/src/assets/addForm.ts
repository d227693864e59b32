// The add-asset form: its state, how one field's change moves the others,
// the steps it shows, the warnings it gives, the checks on save and the
// record it hands to the register store.

import {
  assetClassDepreciates,
  assetClassFacts,
  assetClassHasTaxAllowance,
  capturableClasses,
  checkAcquisitionDates,
  classNeedsExplicitTaxChoice,
  declareNoAllowancePatch,
  defaultTaxPeriod,
  leaseholdClass,
  otherPpeClass,
  section12cLabel,
  taxOptionsForClass,
  taxTreatmentLabels,
  validateLeaseTerm,
  validateResidualAgainstCost,
  validateUsefulLife,
  type Asset,
  type BookPolicy,
  type CaptureWindow,
} from '../model';
import { limitedText } from '../inputs';
import { displayDate } from '@ledvik/ui-shared/display';

export interface AddForm {
  name: string;
  location: string;
  supplier: string;
  assetClass: string;
  purchaseDate: string;
  availableForUseDate: string;
  cost: string;
  residualValue: string;
  usefulLife: string;
  depreciationMethod: 'StraightLine' | 'DiminishingBalance';
  diminishingBalanceRate: string;
  consumptionPatternConfirmed: boolean;
  serial: string;
  numberPlate: string;
  vin: string;
  engineNumber: string;
  taxTreatment: string;
  taxPeriod: string;
  s12cNewOrUnused: '' | 'new' | 'used';
  taxUnconfirmed: boolean;
  declaresNoAllowance: boolean;
  taxCost: string;
  wipNotInUse: boolean;
  isLeased: boolean;
  leaseContractNumber: string;
  leaseTermYears: string;
}

export type AddField = keyof AddForm;

export function initialAddForm(policy: BookPolicy | null, today: string): AddForm {
  return {
    name: '',
    location: '',
    supplier: '',
    assetClass: '',
    purchaseDate: today,
    availableForUseDate: '',
    cost: '',
    residualValue: '',
    usefulLife: '',
    depreciationMethod: policy?.method ?? 'StraightLine',
    diminishingBalanceRate: policy?.rate === undefined ? '' : String(policy.rate),
    consumptionPatternConfirmed: false,
    serial: '',
    numberPlate: '',
    vin: '',
    engineNumber: '',
    taxTreatment: '',
    taxPeriod: '',
    s12cNewOrUnused: '',
    taxUnconfirmed: false,
    declaresNoAllowance: false,
    taxCost: '',
    wipNotInUse: false,
    isLeased: false,
    leaseContractNumber: '',
    leaseTermYears: '',
  };
}

/** The free texts cut to the limit as typed. */
export const limitedFields = ['name', 'location', 'supplier', 'serial', 'numberPlate', 'vin', 'engineNumber', 'leaseContractNumber'] as const;
export type LimitedField = (typeof limitedFields)[number];
export const lengthyTextWarning = 'Lengthy text may negatively impact the visual layout of the app.';

export function typeText(form: AddForm, field: LimitedField, typed: string): AddForm {
  return { ...form, [field]: limitedText(typed).text };
}

const periodFor = (treatment: string, className: string, kept: string) =>
  treatment === taxTreatmentLabels[0] ? (kept !== '' ? kept : String(defaultTaxPeriod(className))) : '';

export function chooseClass(form: AddForm, className: string, isFarmingEntity: boolean): AddForm {
  const offered = taxOptionsForClass(className, isFarmingEntity).map((o) => o.label as string);
  const kept = form.taxTreatment !== '' && offered.includes(form.taxTreatment);
  const treatment = kept ? form.taxTreatment : classNeedsExplicitTaxChoice(className) ? '' : (offered[0] ?? '');
  const unconfirmed = className === otherPpeClass && treatment === '' ? true : form.assetClass === otherPpeClass && className !== otherPpeClass ? false : form.taxUnconfirmed;
  return {
    ...form,
    assetClass: className,
    taxTreatment: treatment,
    taxPeriod: periodFor(treatment, className, kept ? form.taxPeriod : ''),
    s12cNewOrUnused: '',
    taxUnconfirmed: unconfirmed,
    leaseTermYears: className === leaseholdClass ? form.leaseTermYears : '',
  };
}

export function chooseTreatment(form: AddForm, treatment: string): AddForm {
  return {
    ...form,
    taxTreatment: treatment,
    taxPeriod: periodFor(treatment, form.assetClass, form.taxPeriod),
    s12cNewOrUnused: treatment === section12cLabel ? form.s12cNewOrUnused : '',
    taxUnconfirmed: treatment === '' ? (form.assetClass === otherPpeClass ? true : form.taxUnconfirmed) : false,
  };
}

export function declareNoAllowance(form: AddForm, declared: boolean): AddForm {
  if (!declared) return { ...form, declaresNoAllowance: false };
  return { ...form, declaresNoAllowance: true, taxTreatment: '', taxPeriod: '', s12cNewOrUnused: '', taxUnconfirmed: false };
}

export function setPurchaseDate(form: AddForm, iso: string): AddForm {
  const ready = form.availableForUseDate !== '' && iso !== '' && form.availableForUseDate < iso ? '' : form.availableForUseDate;
  return { ...form, purchaseDate: iso, availableForUseDate: ready };
}

export type StepId = 'identity' | 'dates' | 'financials' | 'tax' | 'leasing';

export const stepLabels: Record<StepId, string> = {
  identity: 'Identity',
  dates: 'Dates',
  financials: 'Financials',
  tax: 'Tax & Compliance',
  leasing: 'Leasing',
};

export const stepFields: Record<StepId, readonly AddField[]> = {
  identity: ['name', 'assetClass', 'location', 'supplier', 'serial', 'numberPlate', 'vin', 'engineNumber'],
  dates: ['purchaseDate', 'availableForUseDate', 'wipNotInUse'],
  financials: ['cost', 'residualValue', 'usefulLife', 'depreciationMethod', 'diminishingBalanceRate', 'consumptionPatternConfirmed'],
  tax: ['taxTreatment', 'taxPeriod', 'leaseTermYears', 's12cNewOrUnused', 'taxUnconfirmed', 'declaresNoAllowance', 'taxCost'],
  leasing: ['isLeased', 'leaseContractNumber'],
};

/** Whether the form has a tax step: a chosen class that attracts an allowance and offers treatments or is Other PPE. */
export function hasTaxStep(form: AddForm, isFarmingEntity: boolean): boolean {
  if (form.assetClass === '' || !assetClassHasTaxAllowance(form.assetClass)) return false;
  return form.assetClass === otherPpeClass || taxOptionsForClass(form.assetClass, isFarmingEntity).length > 0;
}

export function formSteps(form: AddForm, isFarmingEntity: boolean): StepId[] {
  return (['identity', 'dates', 'financials', 'tax', 'leasing'] as StepId[]).filter((s) => s !== 'tax' || hasTaxStep(form, isFarmingEntity));
}

/** The first step that holds one of the failing fields. */
export function firstFailingStep(steps: readonly StepId[], problems: Partial<Record<AddField, string>>): StepId | null {
  return steps.find((s) => stepFields[s].some((f) => problems[f] !== undefined)) ?? null;
}

// ---- Reading the texts

const numberOf = (text: string): number | null => {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : NaN;
};

export const unusualLifeWarning = 'A useful life of 1 year or over 100 years is unusual. Confirm before relying on depreciation figures.';
export const industryNormsWarning = 'This value deviates from industry norms derived from SARS interpretations.';
export const blankResidualWarning = 'Blank residual is treated as R0.00.';
const residualNormClasses = new Set(['Machinery', 'Motor vehicles', 'Farming equipment']);

/** Warnings that never block the save. */
export function formWarnings(form: AddForm): Partial<Record<AddField, string>> {
  const warnings: Partial<Record<AddField, string>> = {};
  for (const f of limitedFields) if (limitedText(form[f]).long) warnings[f] = lengthyTextWarning;
  if (form.assetClass === '' || !assetClassDepreciates(form.assetClass)) return warnings;
  const life = numberOf(form.usefulLife);
  const range = assetClassFacts(form.assetClass)?.life;
  if (life !== null && Number.isFinite(life)) {
    if (life === 1 || life > 100) warnings.usefulLife = unusualLifeWarning;
    else if (life >= 2 && range && (life < range.min || life > range.max)) warnings.usefulLife = industryNormsWarning;
  }
  const residual = numberOf(form.residualValue);
  if (residual === null) warnings.residualValue = blankResidualWarning;
  else if (Number.isFinite(residual) && residual <= 0 && residualNormClasses.has(form.assetClass)) warnings.residualValue = industryNormsWarning;
  return warnings;
}

export interface FormContext {
  window: CaptureWindow;
  isFarmingEntity: boolean;
}

/** One message per failing field, in the order the form checks them. */
export function validateAddForm(form: AddForm, ctx: FormContext): Partial<Record<AddField, string>> {
  const problems: Partial<Record<AddField, string>> = {};
  if (form.name.trim() === '') problems.name = 'Asset name is required.';
  if (form.assetClass === '') problems.assetClass = 'Asset category is required.';
  else if (!capturableClasses(ctx.isFarmingEntity).includes(form.assetClass)) problems.assetClass = 'Select an asset category available for this entity.';
  const dates = checkAcquisitionDates(
    { purchaseDate: form.purchaseDate, ...(form.wipNotInUse || form.availableForUseDate === '' ? {} : { availableForUseDate: form.availableForUseDate }) },
    ctx.window,
  );
  if (dates.purchaseDate) problems.purchaseDate = dates.purchaseDate;
  if (dates.availableForUseDate) problems.availableForUseDate = dates.availableForUseDate;
  const cost = numberOf(form.cost);
  if (cost === null || !Number.isFinite(cost) || cost <= 0) problems.cost = 'Purchase cost must be a positive number.';
  if (form.assetClass !== '' && assetClassDepreciates(form.assetClass)) {
    const life = numberOf(form.usefulLife);
    const rate = numberOf(form.diminishingBalanceRate);
    if (form.depreciationMethod === 'DiminishingBalance') {
      if ((life !== null && life > 1) || form.diminishingBalanceRate.trim() !== '') {
        if (rate === null || !Number.isFinite(rate) || rate <= 0 || rate > 100) problems.diminishingBalanceRate = 'Enter an explicit annual rate greater than 0 and at most 100%.';
      }
      if (!form.consumptionPatternConfirmed) problems.consumptionPatternConfirmed = "Confirm that this policy reflects the asset's consumption pattern.";
    }
    if (life === null) problems.usefulLife = 'Useful life is required for this asset class.';
    else if (!Number.isFinite(life) || life <= 0) problems.usefulLife = 'Useful life must be a positive whole number of years.';
    else {
      const rule = validateUsefulLife(form.assetClass, life);
      if (!rule.ok && !rule.message.startsWith('Useful life for ')) problems.usefulLife = rule.message;
    }
    const residual = numberOf(form.residualValue) ?? 0;
    if (!Number.isFinite(residual)) problems.residualValue = 'Enter a valid residual value (use 0 if none).';
    else if (residual < 0) problems.residualValue = 'Residual value cannot be negative.';
    else if (cost !== null && Number.isFinite(cost) && cost > 0) {
      const against = validateResidualAgainstCost(residual, cost);
      if (!against.ok) problems.residualValue = against.message;
    }
  }
  if (form.taxTreatment === taxTreatmentLabels[0] && hasTaxStep(form, ctx.isFarmingEntity)) {
    const period = numberOf(form.taxPeriod);
    if (period === null || !Number.isFinite(period) || period <= 0) problems.taxPeriod = 'Tax write-off period must be a positive whole number of years.';
  }
  const lease = validateLeaseTerm(form.assetClass, numberOf(form.leaseTermYears));
  if (!lease.ok) problems.leaseTermYears = lease.message;
  if (form.isLeased && form.leaseContractNumber.trim() === '') problems.leaseContractNumber = 'Lease contract number is required for leased assets.';
  if (form.taxTreatment === section12cLabel && form.s12cNewOrUnused === '' && !form.declaresNoAllowance) {
    problems.s12cNewOrUnused = 'Answer New or unused versus Used before save.';
  }
  return problems;
}

const given = (text: string) => text.trim() !== '';

/** The record handed to the store's addAsset; its code is allocated there. */
export function addedRecord(form: AddForm, versionedPolicy: boolean): Asset {
  const cost = Number(form.cost);
  const record: Asset = { code: '', name: form.name.trim(), assetClass: form.assetClass, purchaseDate: form.purchaseDate, cost, origin: 'manual', isImported: false };
  if (given(form.location)) record.location = form.location.trim();
  if (given(form.supplier)) record.supplier = form.supplier.trim();
  if (given(form.availableForUseDate) && !form.wipNotInUse) record.availableForUseDate = form.availableForUseDate;
  const depreciates = assetClassDepreciates(form.assetClass);
  if (depreciates) {
    record.residualValue = given(form.residualValue) ? Number(form.residualValue) : 0;
    record.usefulLife = Number(form.usefulLife);
    if (versionedPolicy || form.depreciationMethod === 'DiminishingBalance') record.depreciationMethod = form.depreciationMethod;
    if (form.depreciationMethod === 'DiminishingBalance' && given(form.diminishingBalanceRate)) record.diminishingBalanceRate = Number(form.diminishingBalanceRate);
  }
  for (const f of ['serial', 'numberPlate', 'vin', 'engineNumber'] as const) if (given(form[f])) record[f] = form[f].trim();
  if (form.taxTreatment !== '') record.taxTreatment = form.taxTreatment;
  if (form.taxTreatment === section12cLabel && form.s12cNewOrUnused !== '') record.s12cNewOrUnused = form.s12cNewOrUnused === 'new';
  if (form.taxTreatment === taxTreatmentLabels[0] && given(form.taxPeriod)) record.taxPeriod = Number(form.taxPeriod);
  if (form.assetClass === leaseholdClass && given(form.leaseTermYears)) record.leaseTermYears = Number(form.leaseTermYears);
  if (form.taxUnconfirmed) record.taxUnconfirmed = true;
  if (form.declaresNoAllowance) Object.assign(record, declareNoAllowancePatch(true));
  if (given(form.taxCost) && Number(form.taxCost) !== cost) record.taxCost = Number(form.taxCost);
  if (form.wipNotInUse) {
    record.status = 'WIP';
    record.wipNotInUse = true;
  }
  if (form.isLeased) {
    record.isLeased = true;
    record.leaseContractNumber = form.leaseContractNumber.trim();
  }
  return record;
}

/** The capture window's hint under the purchase date. */
export function purchaseDateHint(window: CaptureWindow, workingYearLabel: string): string {
  return `Booking into ${workingYearLabel} — any date from ${displayDate(window.fyStart)} to ${displayDate(window.today)}. To capture a different year, change the working year in Register settings. Assets from before this register begins are added via the Import module.`;
}
