// Staged import rows: a source record parsed into asset fields and checked
// before it may enter the register. Nothing is corrected silently; the one
// adjustment made to a source figure (the accumulated-depreciation clamp) is
// recorded on the row.

import { compareDecimals, parseDecimal, subtractDecimals, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import {
  assetClassDepreciates,
  assetClassFacts,
  defaultTaxPeriod,
  isBuiltInClass,
  leaseholdClass,
  otherPpeClass,
  section12cLabel,
  taxTreatmentLabels,
  validateLeaseTerm,
  validateResidualAgainstCost,
  type TaxTreatmentLabel,
} from '../model/assetClasses';
import { takeOnLifeMismatch, takeOnLifeMismatchText, type Asset } from '../model/asset';
import { cents, plainAmount } from '../model/money';
import {
  ambiguousDateMessage,
  declaresNoAllowance,
  isRepealedLeaseholdSection,
  isUnrecognisedTreatment,
  industryNormsAdvice,
  lifeBand,
  newOrUsedMessage,
  readAmount,
  readDate,
  readFlag,
  readNewOrUsed,
  readTaxTreatment,
  residualError,
  residualOutsideNorms,
  unreadableDateMessage,
  unrecognisedTreatmentMessage,
  usefulLifeError,
  usefulLifeOutsideClassRange,
} from './values';
import { cellText, fieldHeading, fieldTexts, matchAssetClass, type ImportField } from './vocabulary';

export type ImportMode = 'strict' | 'legacy';
export type LegacyFlag = 'missing-purchase-date' | 'unreadable-purchase-date' | 'residual-equals-cost' | 'missing-lease-term';

export interface ParsedAsset {
  code?: string;
  name?: string;
  location?: string;
  supplier?: string;
  assetClass?: string;
  customAssetClass?: string;
  serial?: string;
  numberPlate?: string;
  vin?: string;
  engineNumber?: string;
  purchaseDate?: string;
  availableForUseDate?: string;
  takeOnDate?: string;
  cost?: number;
  residualValue?: number;
  usefulLife?: number;
  takeOnAccDepreciation?: number;
  takeOnCarryingAmount?: number;
  takeOnAccTaxAllowances?: number;
  taxTreatment?: TaxTreatmentLabel | null;
  noAllowanceDeclared?: boolean;
  taxPeriod?: number;
  s12cNewOrUnused?: boolean;
  taxUnconfirmed?: boolean;
  wipNotInUse?: boolean;
  status?: 'WIP' | 'Active';
  isLeased?: boolean;
  leaseContractNumber?: string;
  leaseTermYears?: number;
  depreciationCompleteAtTakeOn?: boolean;
  smartRedederDecision?: string;
  depreciationPaused?: boolean;
  depreciationPauseReason?: string;
  remainingUsefulLifeConfirmedAtTakeOn?: boolean;
}

/** The reviewer's decisions that a cleaned workbook may carry per row. */
export const pauseDepreciationDecision = 'include_without_purchase_date_pause_depreciation';
export const confirmedRemainingLifeDecision = 'include_without_purchase_date_confirmed_remaining_life';
const reviewedLeaseTermPrefix = 'reviewed_lease_term_years:';
const reviewedLeaseTerm = /^reviewed_lease_term_years:([1-9][0-9]*)$/;

/** The decision text recording a reviewed lease term. */
export const reviewedLeaseTermDecision = (years: number): string => `${reviewedLeaseTermPrefix}${years}`;

/** The reviewed lease term a decision text records: a whole number above 0, else nothing. */
export function reviewedLeaseTermOf(text: string): number | undefined {
  const m = reviewedLeaseTerm.exec(text);
  return m ? Number(m[1]) : undefined;
}

export interface StagedImportRow {
  id: string;
  rowNumber: number;
  raw: Record<string, string>;
  parsed: ParsedAsset;
  status: 'valid' | 'review' | 'error' | 'tax_update';
  errors: { field: string; message: string }[];
  warnings: string[];
  fieldWarnings: { field: string; message: string }[];
  legacyFlags: LegacyFlag[];
  existingCode?: string;
  isUpdate?: boolean;
  userEdited?: boolean;
  accumulatedDepreciationClamp?: { sourceValue: number; adoptedValue: number; reason: string };
}

export interface ValidationContext {
  fyEndMonth: number;
  currentReportingYear: number;
  depreciationMethod?: string;
}

/** The heading each field is read under; not changed once made. */
export type HeaderMap = Readonly<Partial<Record<ImportField, string>>>;

// Each header map's headings as a Map, made once: a sheet's rows share their
// map, and each row asks it for every field, most of them absent.
const headingsByField = new WeakMap<HeaderMap, ReadonlyMap<ImportField, string>>();
function headingsOf(headers: HeaderMap): ReadonlyMap<ImportField, string> {
  let byField = headingsByField.get(headers);
  if (byField === undefined) {
    byField = new Map(Object.entries(headers) as [ImportField, string][]);
    headingsByField.set(headers, byField);
  }
  return byField;
}

/** A record's text under the heading a field is read under, empty when none. */
function fieldText(record: Readonly<Record<string, string>>, byField: ReadonlyMap<ImportField, string>, field: ImportField): string {
  const heading = byField.get(field);
  return heading === undefined ? '' : cellText(record[heading]);
}

const textFields = ['name', 'location', 'supplier', 'serial', 'numberPlate', 'vin', 'engineNumber', 'leaseContractNumber'] as const;

/** The source record's fields read into asset fields. */
export function parseImportRow(
  record: Readonly<Record<string, string>>,
  headers: HeaderMap,
  sheetName?: string,
  customClass?: string,
  honourRedederDecisions = false,
): ParsedAsset {
  const byField = headingsOf(headers);
  const raw = (field: ImportField): string => fieldText(record, byField, field);
  const parsed: ParsedAsset = { isLeased: false };
  const code = raw('code');
  if (code) parsed.code = code.toUpperCase();
  for (const f of textFields) {
    const t = raw(f);
    if (t) parsed[f] = t;
  }
  const sheetClass = sheetName ? matchAssetClass(sheetName) : undefined;
  const columnClass = matchAssetClass(raw('assetClass'));
  if (sheetClass?.kind === 'match') parsed.assetClass = sheetClass.className;
  else if (customClass) {
    parsed.assetClass = customClass;
    parsed.customAssetClass = customClass;
  } else if (columnClass.kind === 'match') parsed.assetClass = columnClass.className;

  for (const f of ['purchaseDate', 'availableForUseDate', 'takeOnDate'] as const) {
    const r = readDate(raw(f));
    if (r.ok) parsed[f] = r.iso;
  }
  for (const f of ['cost', 'residualValue', 'takeOnAccDepreciation', 'takeOnCarryingAmount', 'takeOnAccTaxAllowances'] as const) {
    const v = readAmount(raw(f));
    if (v !== undefined) parsed[f] = v;
  }
  const life = readAmount(raw('usefulLife'));
  if (life !== undefined && life >= 1) parsed.usefulLife = Math.round(life);

  const condition = readNewOrUsed(raw('s12cNewOrUnused'));
  if (typeof condition === 'boolean') parsed.s12cNewOrUnused = condition;
  const treatment = raw('taxTreatment');
  if (declaresNoAllowance(treatment)) parsed.noAllowanceDeclared = true;
  else if (treatment) {
    const read = readTaxTreatment(treatment) ?? (isUnrecognisedTreatment(treatment) ? null : undefined);
    if (read !== undefined) parsed.taxTreatment = read;
  }
  for (const f of ['taxPeriod', 'leaseTermYears'] as const) {
    const v = readAmount(raw(f));
    if (v !== undefined && v > 0) parsed[f] = Math.round(v);
  }
  const decision = raw('smartRedederDecision');
  if (honourRedederDecisions && decision === pauseDepreciationDecision) {
    parsed.smartRedederDecision = decision;
    parsed.depreciationPaused = true;
    parsed.depreciationPauseReason = 'missing_purchase_date';
  } else if (honourRedederDecisions && decision === confirmedRemainingLifeDecision) {
    parsed.smartRedederDecision = decision;
    parsed.remainingUsefulLifeConfirmedAtTakeOn = true;
  } else {
    const lease = reviewedLeaseTermOf(decision);
    if (lease !== undefined && lease === parsed.leaseTermYears) parsed.smartRedederDecision = decision;
  }
  if (raw('depreciationCompleteAtTakeOn').toUpperCase() === 'TRUE') parsed.depreciationCompleteAtTakeOn = true;
  const wip = readFlag(raw('wipNotInUse'));
  if (wip !== undefined) {
    parsed.wipNotInUse = wip;
    parsed.status = wip ? 'WIP' : 'Active';
  }
  const unconfirmed = readFlag(raw('taxUnconfirmed'));
  if (unconfirmed !== undefined) parsed.taxUnconfirmed = unconfirmed;
  const leased = readFlag(raw('isLeased'));
  if (leased !== undefined) parsed.isLeased = leased;

  completeTakeOnPair(parsed);
  return parsed;
}

/** With cost and one of the take-on pair given, the other is cost less it, in cents. */
export function completeTakeOnPair(parsed: ParsedAsset): void {
  const { cost, takeOnAccDepreciation: acc, takeOnCarryingAmount: carrying } = parsed;
  if (cost !== undefined && (acc === undefined) !== (carrying === undefined)) {
    if (acc !== undefined) parsed.takeOnCarryingAmount = cents(cost - acc);
    else parsed.takeOnAccDepreciation = cents(cost - carrying!);
  }
}

// ---------------------------------------------------------------- checks

const clampTolerance = parseDecimal('0.005')!;
const exact = (n: number): ExactDecimal | null => parseDecimal(String(n));

/** How far a is above b, compared exactly on decimal text: 'within' 0.005, 'beyond' it, or 'not above'. */
function excessOver(a: number, b: number): 'not above' | 'within' | 'beyond' {
  const da = exact(a);
  const db = exact(b);
  if (!da || !db) return a > b ? 'beyond' : 'not above';
  const diff = subtractDecimals(da, db);
  if (diff.units <= 0n) return 'not above';
  return compareDecimals(diff, clampTolerance) <= 0 ? 'within' : 'beyond';
}

const tolerance = (cost: number): number => Math.max(1, 0.005 * Math.abs(cost));

/** Whether the take-on balances show nothing left to depreciate. */
export function fullyDepreciated(p: Pick<ParsedAsset, 'cost' | 'residualValue' | 'takeOnAccDepreciation' | 'takeOnCarryingAmount'>): boolean {
  const c = p.cost;
  const r = p.residualValue ?? 0;
  const t = tolerance(c ?? 0);
  if (c !== undefined && c > 0 && p.takeOnAccDepreciation !== undefined && Math.abs(p.takeOnAccDepreciation - c) <= t) return true;
  if (p.takeOnCarryingAmount !== undefined) return Math.abs(p.takeOnCarryingAmount) <= t || Math.abs(p.takeOnCarryingAmount - r) <= t;
  if (c !== undefined && p.takeOnAccDepreciation !== undefined) {
    const d = c - p.takeOnAccDepreciation;
    return Math.abs(d) <= t || Math.abs(d - r) <= t;
  }
  return false;
}

/** The raw text of each field a row's checks look at, found once per row. */
function rawReader(row: StagedImportRow): (field: ImportField) => string {
  const texts = fieldTexts(row.raw);
  return (field) => texts[field] ?? '';
}

/**
 * The register asset as the tax-update row would leave it: only the tax
 * columns the row fills change anything.
 */
export function mergeTaxUpdate(
  existing: Readonly<Asset>,
  parsed: ParsedAsset,
  record: Readonly<Record<string, string>>,
  headers: HeaderMap,
): ParsedAsset {
  const byField = headingsOf(headers);
  const raw = (field: ImportField): string => fieldText(record, byField, field);
  const view = { ...existing } as unknown as ParsedAsset;
  if (raw('taxTreatment')) {
    if (parsed.noAllowanceDeclared) {
      view.noAllowanceDeclared = true;
      delete view.taxTreatment;
      delete view.taxPeriod;
      delete view.s12cNewOrUnused;
      delete view.taxUnconfirmed;
    } else if (parsed.taxTreatment) {
      view.taxTreatment = parsed.taxTreatment;
      delete view.taxUnconfirmed;
      delete view.noAllowanceDeclared;
      if (parsed.taxTreatment !== section12cLabel) delete view.s12cNewOrUnused;
    } else view.taxTreatment = null;
  }
  if (raw('takeOnAccTaxAllowances')) {
    if (parsed.takeOnAccTaxAllowances === undefined) delete view.takeOnAccTaxAllowances;
    else view.takeOnAccTaxAllowances = parsed.takeOnAccTaxAllowances;
  }
  if (view.taxTreatment === section12cLabel && parsed.s12cNewOrUnused !== undefined) view.s12cNewOrUnused = parsed.s12cNewOrUnused;
  if (view.taxTreatment === taxTreatmentLabels[0] && raw('taxPeriod') && (parsed.taxPeriod ?? 0) > 0) view.taxPeriod = parsed.taxPeriod;
  return view;
}

const noAllowanceWithFigure =
  '"No allowance" cannot be combined with an accumulated tax allowance figure. Either the asset has no allowance (clear the allowance column) or it has one (enter the tax treatment that was claimed).';
const repealedWarning =
  'Section 11(f) is the repealed leasehold-improvement section. Imported as Section 11(g) leasehold improvements — confirm this is the intended treatment.';
const notAvailable = (what: string, className: string): string =>
  `${what} is not normally available for ${className}. Imported as entered — review this tax treatment before finalising.`;
const newOrUsedIgnored =
  'A New-or-Used value was supplied but the tax treatment is not Section 12C — the value was ignored. Only Section 12C uses this column.';
const periodIgnored =
  'A Tax Period value was supplied but the tax treatment is not Section 11(e) — the value was ignored. Only Section 11(e) wear-and-tear uses an electable write-off period.';
const offers = (className: string, label: string): boolean =>
  (assetClassFacts(className)?.treatments ?? []).some((k) => taxTreatmentLabels[k - 1] === label);

/** The warning a row carries when its accumulated depreciation was adopted at cost. */
export const clampWarning = (clamp: { sourceValue: number; adoptedValue: number }): string =>
  `Accumulated depreciation source value R${clamp.sourceValue} was adopted as R${clamp.adoptedValue} within shared tolerance (R0.005).`;

/**
 * Accumulated depreciation above cost by no more than 0.005 is adopted at
 * cost with a carrying amount of 0, and the adjustment recorded on the row.
 */
export function applyClamp(row: StagedImportRow): void {
  const p = row.parsed;
  const c = p.cost;
  const a = p.takeOnAccDepreciation;
  if (c === undefined || a === undefined || !Number.isFinite(c) || !Number.isFinite(a) || !(c > 0)) return;
  if (row.accumulatedDepreciationClamp && a === c && p.takeOnCarryingAmount === 0) return;
  if (excessOver(a, c) !== 'within') return;
  row.accumulatedDepreciationClamp = { sourceValue: a, adoptedValue: c, reason: 'within shared tolerance' };
  p.takeOnAccDepreciation = c;
  p.takeOnCarryingAmount = 0;
}

function validateTaxUpdate(row: StagedImportRow): void {
  const p = row.parsed;
  const raw = rawReader(row);
  const err = (field: string, message: string) => row.errors.push({ field, message });
  const treatmentText = raw('taxTreatment');
  const allowanceText = raw('takeOnAccTaxAllowances');
  const conditionText = raw('s12cNewOrUnused');
  const periodText = raw('taxPeriod');
  if (isUnrecognisedTreatment(treatmentText)) err('taxTreatment', unrecognisedTreatmentMessage(treatmentText));
  if (isRepealedLeaseholdSection(treatmentText)) row.warnings.push(repealedWarning);
  if (p.noAllowanceDeclared && p.takeOnAccTaxAllowances !== undefined && p.takeOnAccTaxAllowances !== 0) {
    err('takeOnAccTaxAllowances', noAllowanceWithFigure);
  }
  if (allowanceText && readAmount(allowanceText) === undefined) err('takeOnAccTaxAllowances', 'Accumulated tax allowances must be a valid number.');
  else if ((p.takeOnAccTaxAllowances ?? 0) < 0) err('takeOnAccTaxAllowances', 'Accumulated tax allowances cannot be negative.');
  const className = p.assetClass;
  if (className && p.taxTreatment === section12cLabel && !offers(className, section12cLabel)) {
    row.warnings.push(notAvailable('Section 12C', className));
  }
  if (className && p.taxTreatment === taxTreatmentLabels[1] && !offers(className, taxTreatmentLabels[1])) {
    row.warnings.push(notAvailable('Section 12B farming', className));
  }
  const condition = readNewOrUsed(conditionText);
  if (condition === 'invalid') err('s12cNewOrUnused', newOrUsedMessage(conditionText));
  else if (condition !== undefined && p.taxTreatment !== section12cLabel) row.warnings.push(newOrUsedIgnored);
  if (periodText) {
    if (p.taxTreatment === taxTreatmentLabels[0]) {
      const v = readAmount(periodText);
      if (!(v !== undefined && v > 0)) err('taxPeriod', 'Tax period must be a positive number of years.');
    } else row.warnings.push(periodIgnored);
  }
  if (!treatmentText && !allowanceText && !periodText && !row.userEdited) {
    row.warnings.push('No tax fields provided in this row — existing asset tax data will be unchanged.');
  }
  row.status = row.errors.length > 0 ? 'error' : 'tax_update';
}

/** The row's take-on figures in the asset record's shape, for the record's own take-on tests. */
function takeOnFigures(p: ParsedAsset): Asset {
  const { purchaseDate, takeOnDate, cost, residualValue, usefulLife, takeOnAccDepreciation } = p;
  return { code: p.code ?? '', name: p.name ?? '', assetClass: p.assetClass ?? '', purchaseDate, takeOnDate, cost, residualValue, usefulLife, takeOnAccDepreciation };
}

// The year end last made: a file's rows share one.
let lastYearEnd = { year: Number.NaN, month: Number.NaN, text: '' };

function lastDayOfMonth(year: number, month: number): string {
  if (year === lastYearEnd.year && month === lastYearEnd.month) return lastYearEnd.text;
  const d = new Date(Date.UTC(year, month, 0));
  const text = `${year}-${String(month).padStart(2, '0')}-${String(d.getUTCDate()).padStart(2, '0')}`;
  lastYearEnd = { year, month, text };
  return text;
}

/** The warning for a take-on date ("YYYY-MM-DD") on the first day of a financial year ending in `fyEndMonth`; none otherwise. */
export function takeOnFirstDayWarning(takeOnDate: string | undefined, fyEndMonth: number | undefined): string | undefined {
  if (!takeOnDate || fyEndMonth === undefined) return undefined;
  const firstMonth = (fyEndMonth % 12) + 1;
  if (takeOnDate.slice(5) !== `${String(firstMonth).padStart(2, '0')}-01`) return undefined;
  return "This take-on date is the first day of a financial year. Ledvik accrues from the month after the take-on month, so year one will carry 11 of 12 months' depreciation and wear-and-tear. If a full first year is intended, date the take-on as the last day of the old financial year.";
}

const rowError = (row: StagedImportRow, field: string, message: string): void => {
  row.errors.push({ field, message });
};
const rowWarning = (row: StagedImportRow, message: string): void => {
  row.warnings.push(message);
};
const rowFieldWarning = (row: StagedImportRow, field: string, message: string): void => {
  row.fieldWarnings.push({ field, message });
};
const textOf = (texts: Partial<Record<ImportField, string>>, field: ImportField): string => texts[field] ?? '';
// The unit a useful-life heading names, found once a heading (a sheet's rows share theirs).
const lifeHeadingUnits = new Map<string, 'months' | 'years' | undefined>();
function lifeHeadingUnit(heading: string): 'months' | 'years' | undefined {
  if (lifeHeadingUnits.has(heading)) return lifeHeadingUnits.get(heading);
  const words = heading.toLowerCase();
  const unit = /\b(?:months?|mths?|mos?)\b/.test(words) ? 'months' : /\b(?:years?|yrs?)\b/.test(words) ? 'years' : undefined;
  if (lifeHeadingUnits.size > 1000) lifeHeadingUnits.clear();
  lifeHeadingUnits.set(heading, unit);
  return unit;
}
const otherDates = [
  ['availableForUseDate', 'available for use date'],
  ['takeOnDate', 'take-on date'],
] as const;

/** Checks a staged row and sets its errors, warnings, flags and status. */
export function validateImportRow(
  row: StagedImportRow,
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  customClasses: ReadonlySet<string> = new Set(),
): StagedImportRow {
  if (row.isUpdate) {
    validateTaxUpdate(row);
    return row;
  }
  applyClamp(row);
  const p = row.parsed;
  const legacy = mode === 'legacy';
  const texts = fieldTexts(row.raw);

  const completeText = textOf(texts, 'depreciationCompleteAtTakeOn');
  if (completeText && completeText.toUpperCase() !== 'TRUE') {
    rowError(row, 'depreciationCompleteAtTakeOn', 'Depreciation Complete at Take-on must be TRUE or blank.');
  }
  if (textOf(texts, 'takeOnAccDepreciation') && readAmount(textOf(texts, 'takeOnAccDepreciation')) === undefined) {
    rowError(row, 'takeOnAccDepreciation', 'Accumulated depreciation at take-on must be a valid number.');
  }
  if (textOf(texts, 'takeOnCarryingAmount') && readAmount(textOf(texts, 'takeOnCarryingAmount')) === undefined) {
    rowError(row, 'takeOnCarryingAmount', 'Carrying amount at take-on must be a valid number.');
  }
  if (!p.name) rowError(row, 'name', 'Asset name is required.');
  if (!p.assetClass) {
    // A class column may name one of the workbook's own custom classes.
    const text = textOf(texts, 'assetClass').toLowerCase();
    for (const custom of customClasses) {
      if (custom.toLowerCase() === text) {
        p.assetClass = custom;
        p.customAssetClass = custom;
        break;
      }
    }
  }
  const className = p.assetClass;
  if (!className) {
    const m = matchAssetClass(textOf(texts, 'assetClass'));
    rowError(
      row,
      'assetClass',
      m.kind === 'ambiguous'
        ? `Asset category "${textOf(texts, 'assetClass')}" matches more than one class (${m.candidates.join(', ')}). Choose one in the editor — Ledvik does not guess.`
        : 'Asset category could not be recognised. Check the CSV value.',
    );
  }
  const treatmentText = textOf(texts, 'taxTreatment');
  if (isUnrecognisedTreatment(treatmentText)) rowError(row, 'taxTreatment', unrecognisedTreatmentMessage(treatmentText));
  if (isRepealedLeaseholdSection(treatmentText)) rowWarning(row, repealedWarning);
  if (p.noAllowanceDeclared && p.takeOnAccTaxAllowances !== undefined && p.takeOnAccTaxAllowances !== 0) {
    rowError(row, 'takeOnAccTaxAllowances', noAllowanceWithFigure);
  }
  if (className) {
    if (p.taxTreatment === taxTreatmentLabels[1] && !offers(className, taxTreatmentLabels[1])) rowWarning(row, notAvailable('Section 12B farming', className));
    if (className === otherPpeClass && !p.taxTreatment && !p.noAllowanceDeclared) {
      p.taxUnconfirmed = true;
      rowWarning(row, 'Other PPE has no automatic tax allowance. Select and document a supported tax treatment before relying on tax or deferred-tax reports.');
    }
    if (p.taxTreatment === taxTreatmentLabels[2] && !offers(className, taxTreatmentLabels[2])) rowWarning(row, notAvailable('Section 12B solar', className));
    if (p.taxTreatment === section12cLabel && !offers(className, section12cLabel)) rowWarning(row, notAvailable('Section 12C', className));
  }
  const conditionText = textOf(texts, 's12cNewOrUnused');
  const condition = readNewOrUsed(conditionText);
  if (condition === 'invalid') rowError(row, 's12cNewOrUnused', newOrUsedMessage(conditionText));
  else if (condition !== undefined && p.taxTreatment !== section12cLabel) {
    rowWarning(row, newOrUsedIgnored);
    delete p.s12cNewOrUnused;
  }
  if (p.taxTreatment === section12cLabel && p.s12cNewOrUnused === undefined) {
    rowWarning(
      row,
      'Section 12C recorded without the new-or-used election — the allowance defaults to used 20% × 5. Register Health will name the asset; tick New if the plant was new. Export is blocked until answered.',
    );
  }
  if (p.taxTreatment === taxTreatmentLabels[0] && !((p.taxPeriod ?? 0) > 0)) {
    const period = className && assetClassFacts(className) ? defaultTaxPeriod(className) : 5;
    rowWarning(
      row,
      `No S11(e) write-off period supplied — the ${period}-year default for ${className ?? ''} will drive the allowance until the period is confirmed on the asset. Register Health lists it until then.`,
    );
  }

  const standard = className !== undefined && isBuiltInClass(className) && !customClasses.has(className) && !p.customAssetClass;
  const depreciates = !className || !assetClassFacts(className) || assetClassDepreciates(className);
  const fully = fullyDepreciated(p);
  const hasBalances =
    p.takeOnAccDepreciation !== undefined || p.takeOnCarryingAmount !== undefined || !!textOf(texts, 'takeOnAccDepreciation') || !!textOf(texts, 'takeOnCarryingAmount');

  // Purchase date.
  if (p.purchaseDate === undefined) {
    const text = textOf(texts, 'purchaseDate');
    if (text === '') {
      if (p.depreciationCompleteAtTakeOn) {
        // Nothing remains to depreciate.
      } else if (!depreciates) {
        rowWarning(row, 'Purchase date is blank. This class is not depreciated, so a missing date does not block take-on — add one when known.');
      } else if (fully) {
        rowWarning(row, 'Purchase date is blank on a fully depreciated take-on asset. Accepted because no future depreciation remains — add a date later if needed.');
      } else if (p.smartRedederDecision === pauseDepreciationDecision) {
        rowWarning(
          row,
          'Purchase date is missing under an explicit Smart Import decision. Future book depreciation is paused and Register Health remains red until corrected.',
        );
        row.legacyFlags.push('missing-purchase-date');
      } else if (p.smartRedederDecision === confirmedRemainingLifeDecision && (p.usefulLife ?? 0) > 0) {
        rowWarning(
          row,
          'Purchase date is missing. The confirmed remaining useful life will be applied prospectively from take-on and Register Health remains amber.',
        );
        row.legacyFlags.push('missing-purchase-date');
      } else if (legacy) {
        rowWarning(
          row,
          'Assets without purchase dates can be preserved as legacy imported assets, but depreciation and tax calculations may be incomplete until purchase dates are captured. Ledvik recommends adding purchase dates where available.',
        );
        row.legacyFlags.push('missing-purchase-date');
      } else rowError(row, 'purchaseDate', 'Purchase date is required.');
    } else if (readDate(text).ok === false && (readDate(text) as { reason: string }).reason === 'ambiguous') {
      rowError(row, 'purchaseDate', ambiguousDateMessage(text));
    } else if (legacy) {
      rowWarning(
        row,
        `Source purchase date "${text}" could not be interpreted. Ledvik did not guess the date. The asset was imported as a legacy asset without a purchase date and must be reviewed.`,
      );
      row.legacyFlags.push('unreadable-purchase-date');
    } else rowError(row, 'purchaseDate', unreadableDateMessage(text, 'purchase date'));
  }
  let takeOnDateError = false;
  for (let d = 0; d < otherDates.length; d++) {
    const field = otherDates[d]![0];
    const what = otherDates[d]![1];
    const text = textOf(texts, field);
    if (!text || p[field] !== undefined) continue;
    const r = readDate(text);
    rowError(row, field, !r.ok && r.reason === 'ambiguous' ? ambiguousDateMessage(text) : unreadableDateMessage(text, what));
    if (field === 'takeOnDate') takeOnDateError = true;
    rowWarning(row, `Could not parse ${what} "${text}". Asset imported without this date.`);
  }
  if (hasBalances && p.takeOnDate === undefined && !takeOnDateError) {
    rowError(
      row,
      'takeOnDate',
      'Take-on date is required when accumulated depreciation or carrying amount at take-on is provided. Enter the date these opening balances apply to (YYYY-MM-DD).',
    );
  }
  if (
    p.takeOnDate &&
    !hasBalances &&
    p.takeOnAccTaxAllowances === undefined &&
    (p.purchaseDate === undefined || p.purchaseDate < p.takeOnDate)
  ) {
    rowWarning(
      row,
      'Take-on balances missing — depreciation will be reconstructed from purchase date. If the source register carries accumulated depreciation or a carrying amount, check that its column was recognised (see the ignored-columns notice).',
    );
  }
  const firstDay = takeOnFirstDayWarning(p.takeOnDate, context?.fyEndMonth);
  if (firstDay) rowWarning(row, firstDay);
  if (context && p.purchaseDate) {
    const yearEnd = lastDayOfMonth(context.currentReportingYear, context.fyEndMonth);
    const carriesOpening = hasBalances || p.takeOnAccTaxAllowances !== undefined;
    const invalidSequence =
      p.purchaseDate > yearEnd || (p.takeOnDate !== undefined && (p.takeOnDate > yearEnd || (carriesOpening && p.purchaseDate > p.takeOnDate)));
    if (invalidSequence) rowError(row, 'purchaseDate', `Row ${row.rowNumber}: Date sequence invalid.`);
  }

  // Cost.
  const c = p.cost;
  if (c === undefined) rowError(row, 'cost', 'Cost is required.');
  else if (c < 0) {
    rowError(
      row,
      'cost',
      legacy
        ? "Negative amounts may represent disposals, write-offs, transfers, reclassifications, or corrections. Ledvik's calculation engine cannot yet preserve negative balances without distorting them, so this row stays blocked even in Legacy Take-on Import. Review it in the Smart Import Assistant later, or exclude it from this import."
        : 'Cost must be a positive number.',
    );
  } else if (c === 0) rowError(row, 'cost', 'Cost must be a positive number.');

  const residual = p.residualValue ?? 0;
  const costOr0 = c ?? 0;
  if (depreciates) {
    const lifeText = textOf(texts, 'usefulLife');
    const lifeHeading = fieldHeading(row.raw, 'usefulLife') ?? '';
    const l = readAmount(lifeText.includes('%') ? lifeText.replace(/%/g, '') : lifeText);
    if (lifeText && l !== undefined && l <= 0) {
      rowError(
        row,
        'usefulLife',
        l === 0
          ? `Row ${row.rowNumber}: Useful life is 0. 0 usually means fully depreciated — supply the original useful life and accumulated depreciation instead.`
          : `Row ${row.rowNumber}: Useful life cannot be negative.`,
      );
    } else if (lifeText.includes('%')) {
      rowError(row, 'usefulLife', 'Useful life looks like a depreciation rate (contains %), not a number of years.');
    } else if (l !== undefined && l > 0 && l < 1) {
      rowError(row, 'usefulLife', 'Useful life looks like a depreciation rate (a value between 0 and 1), not a number of years.');
    } else if (p.usefulLife === undefined) {
      if (!p.depreciationCompleteAtTakeOn && !fully) {
        if (hasBalances) {
          rowError(
            row,
            'usefulLife',
            'Useful life is required for a take-on asset that still has a depreciable balance. Fully depreciated take-on assets may leave useful life blank.',
          );
        } else rowWarning(row, 'Useful life not provided. Depreciation cannot be calculated until a useful life is set.');
      }
    } else {
      const n = p.usefulLife;
      const unit = lifeHeadingUnit(lifeHeading);
      if (unit === 'months') {
        rowError(
          row,
          'usefulLife',
          'Useful life is stated in months, but normal import does not safely convert month-based terms. Please clean this register with the Smart Import Assistant before importing, or confirm the depreciation term manually.',
        );
      } else if (unit !== 'years' && n % 12 === 0) {
        rowError(
          row,
          'usefulLife',
          'Ledvik detected a useful life value that may be months or years. Please clean this register with the Smart Import Assistant before importing, or confirm the depreciation term manually. Ledvik did not guess the unit.',
        );
      }
      const lifeError = standard ? usefulLifeError(className, n, true) : undefined;
      if (lifeError) rowError(row, 'usefulLife', lifeError);
      if (standard && usefulLifeOutsideClassRange(className, n) && !row.errors.some((e) => e.field === 'usefulLife')) {
        rowFieldWarning(row, 'usefulLife', industryNormsAdvice);
      }
      const twelves = n % 12 === 0;
      if (!row.errors.some((e) => e.field === 'usefulLife') && (n > 50 || (twelves && n > 20 && lifeBand(className ?? '', n) !== 'ok'))) {
        const message =
          `Useful life of ${n} years is unusually long${className ? ` for ${className}` : ''}.` +
          (twelves ? ` It is also a multiple of 12 — if the source column held months, ${n} months is ${n / 12} years.` : '') +
          ' Confirm the unit and value before relying on depreciation.';
        rowWarning(row, message);
        rowFieldWarning(row, 'usefulLife', message);
      }
    }
    if (p.takeOnDate && c !== undefined && p.purchaseDate && p.purchaseDate < p.takeOnDate && !hasBalances) {
      const m =
        "Accumulated depreciation and carrying amount are both blank for this dated take-on asset purchased before the take-on date. Blank is treated as missing information, never as nil — Ledvik cannot confirm the opening balance. Review before relying on this asset's figures.";
      rowWarning(row, m);
      rowFieldWarning(row, 'takeOnAccDepreciation', m);
    }
    if (className === otherPpeClass && p.residualValue === undefined) {
      rowError(row, 'residualValue', 'Other PPE requires a confirmed residual value (enter 0 if none).');
    } else if (residual < 0) rowError(row, 'residualValue', 'Residual value cannot be negative.');
    else if (costOr0 > 0 && legacy && residual === costOr0) row.legacyFlags.push('residual-equals-cost');
    else if (costOr0 > 0) {
      const against = validateResidualAgainstCost(residual, costOr0);
      const message = standard ? residualError(className, residual, costOr0, true) : against.ok ? undefined : against.message;
      if (message) rowError(row, 'residualValue', message);
    }
    if (standard && !row.errors.some((e) => e.field === 'residualValue') && residualOutsideNorms(className, residual)) {
      rowFieldWarning(row, 'residualValue', industryNormsAdvice);
    }
  }

  const a = p.takeOnAccDepreciation;
  if (a !== undefined) {
    const excess = excessOver(a, costOr0);
    if (a < 0) rowError(row, 'takeOnAccDepreciation', 'Accumulated depreciation cannot be negative.');
    else if (excess === 'beyond') {
      rowError(row, 'takeOnAccDepreciation', `Accumulated depreciation (R${a.toFixed(2)}) exceeds original cost (R${costOr0.toFixed(2)}).`);
    } else if (residual > 0 && costOr0 - a < residual - tolerance(costOr0)) {
      rowError(row, 'residualValue', `NBV at take-on (R${plainAmount(costOr0 - a)}) cannot be below the residual value (R${plainAmount(residual)}).`);
    }
  }
  const k = p.takeOnCarryingAmount;
  if (k !== undefined) {
    if (k < 0) rowError(row, 'takeOnCarryingAmount', 'Carrying amount / NBV cannot be negative.');
    else if (costOr0 > 0 && k > costOr0) {
      rowError(row, 'takeOnCarryingAmount', `Carrying amount / NBV (R${plainAmount(k)}) exceeds original cost (R${plainAmount(costOr0)}).`);
    } else if (residual > 0 && k < residual - tolerance(costOr0)) {
      rowError(row, 'residualValue', `Carrying amount at take-on (R${plainAmount(k)}) cannot be below the residual value (R${plainAmount(residual)}).`);
    }
  }
  if (a !== undefined && k !== undefined && costOr0 > 0 && Math.abs(cents(costOr0 - a) - cents(k)) > tolerance(costOr0)) {
    rowWarning(row, 'Source carrying amount does not agree to cost less accumulated depreciation. Review before import.');
  }
  if (a !== undefined && context?.depreciationMethod !== 'DiminishingBalance' && takeOnLifeMismatch(takeOnFigures(p))) {
    rowWarning(row, takeOnLifeMismatchText);
  }
  if ((p.takeOnAccTaxAllowances ?? 0) < 0) rowError(row, 'takeOnAccTaxAllowances', 'Accumulated tax allowances cannot be negative.');
  if (className === leaseholdClass && p.leaseTermYears === undefined && legacy) {
    rowWarning(
      row,
      'Lease term (years) is not provided for this Leasehold Improvements asset. Ledvik will preserve the imported values as legacy data, but book depreciation will use the useful life alone (without the lease-term cap) and the Section 11(g) tax allowance cannot be calculated until the lease term is set.',
    );
    row.legacyFlags.push('missing-lease-term');
  } else if (className) {
    const lease = validateLeaseTerm(className, p.leaseTermYears);
    if (!lease.ok) rowError(row, 'leaseTermYears', lease.message);
  }
  if (row.accumulatedDepreciationClamp) {
    rowWarning(row, clampWarning(row.accumulatedDepreciationClamp));
  }
  row.status = row.errors.length > 0 ? 'error' : row.legacyFlags.length > 0 ? 'review' : 'valid';
  return row;
}

/** Clears a row's findings and checks it again, after an edit or a change of mode. */
export function revalidateImportRow(
  row: StagedImportRow,
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  customClasses: ReadonlySet<string> = new Set(),
): StagedImportRow {
  const fresh: StagedImportRow = {
    ...row,
    parsed: { ...row.parsed },
    status: row.isUpdate ? 'tax_update' : 'valid',
    errors: [],
    warnings: [],
    fieldWarnings: [],
    legacyFlags: [],
  };
  return validateImportRow(fresh, context, mode, customClasses);
}
