// The audit pack: every figure and text of the full-register workbook for one
// financial year, computed from the register document in one plain record
// (numbers, texts, booleans, nulls, lists and records only), so that it can
// be built in a background worker and handed to the page as it is. The
// workbook (./workbook) reads nothing else.
//
//   const pack = buildAuditPack(register, 2026, { appVersion: '1.1.1', projectionDisclaimer: null });

import {
  assetClassDepreciates,
  assetOrigin,
  bookOptions,
  classAt,
  classificationNote,
  depreciableLife,
  depreciationStartDate,
  estimateChangeRecord,
  isFiniteNumber,
  isPresentedAsWipAt,
  isWipClass,
  isWipStatus,
  longDate,
  registerDepreciationPolicy,
  taxState,
  taxStateLabels,
  type Asset,
  type BookPolicy,
  type RegisterDocument,
} from '../model';
import {
  buildAfsPpeNote,
  buildDisposalSchedule,
  buildEstimateChangeSchedule,
  buildLeasedAssetSchedule,
  buildPpeMovementNote,
  buildRegisterSchedule,
  buildTaxRundown,
  buildTemporaryDifferenceSchedule,
  depreciationMethodText,
  round2,
  sumOf,
  wipRowName,
  withinYear,
  yearContext,
  type AfsPpeNote,
  type DisposalSchedule,
  type EstimateChangeSchedule,
  type LeasedAssetSchedule,
  type PpeMovementRow,
  type RegisterSchedule,
  type ScheduleRow,
  type ScheduleTotals,
  type TaxRundown,
  type TemporaryDifferenceSchedule,
} from '../reports';
import { asText, asWords, assetChangeEntries, registerAuditRows, type RegisterAuditRow } from '../exports/registerExport';

export const noYearEndMonthMessage = 'Cannot build the register audit pack without a financial year-end month.';
export const missingAssetMessage = (code: string) => `Register audit pack: no asset found for schedule row ${code}.`;
export const heldReason =
  'Not computed — no purchase, available-for-use or take-on date. Review the captured dates; no date was inferred.';

export interface AuditPackOptions {
  generatedAt?: string;
  appVersion?: string | null;
  projectionDisclaimer?: string | null;
}

export interface CalculationRow {
  code: string;
  name: string;
  assetClass: string;
  serial: string | null;
  numberPlate: string | null;
  vin: string | null;
  engineNumber: string | null;
  location: string | null;
  supplier: string | null;
  purchaseDate: string | null;
  availableForUseDate: string | null;
  takeOnDate: string | null;
  disposalDate: string | null;
  taxTreatment: string | null;
  leaseContractNumber: string | null;
  origin: string;
  status: string;
  depreciates: boolean;
  depreciationStartDate: string | null;
  cost: number;
  residualValue: number;
  depreciableAmount: number;
  usefulLifeYears: number | null;
  method: string;
  fullYearCharge: number | null;
  openingAccumDep: number;
  openingCarryingValue: number;
  additions: number;
  currentYearDepreciation: number;
  closingAccumDep: number;
  closingCarryingValue: number;
  disposedInFy: boolean;
  basisNotes: string[];
  taxState: string;
  isLeased: boolean;
}

export interface ClassSection {
  className: string;
  assetCount: number;
  rows: CalculationRow[];
  subtotals: ScheduleTotals;
}

export interface HeldAssetRow {
  code: string;
  name: string;
  assetClass: string;
  status: string;
  purchaseDate: string | null;
  takeOnDate: string | null;
  cost: number | null;
  reason: string;
}

export interface HeldAssets {
  rows: HeldAssetRow[];
  capturedAssetCount: number;
  capturedKnownCost: number;
  heldKnownCost: number;
  otherAssetCount: number;
  otherKnownCost: number;
  unknownCostCount: number;
}

export interface TieOut {
  label: string;
  scheduleValue: number;
  comparedValue: number;
  difference: number;
  agrees: boolean;
}

export interface ReversedAcquisitionRow {
  code: string;
  name: string;
  assetClass: string;
  cost: number;
  reversedOn: string;
  declaredBy: string;
  reason: string;
  declaration: string;
}

export interface AssetChangeRow extends RegisterAuditRow {
  assetCode: string;
  assetName: string;
}

export interface PackCounts {
  assetsInRegister: number;
  onScheduleThisYear: number;
  disposedThisYear: number;
  wipExcluded: number;
}

export interface AuditPack {
  companyName: string;
  responsiblePerson: string;
  isFarmingEntity: boolean;
  fyEndMonth: number;
  reportFyYear: number;
  fyStartLabel: string;
  fyEndLabel: string;
  priorFyEndLabel: string;
  convention: string;
  defaultMethod: string;
  taxRatePercent: number | null;
  generatedAt: string;
  appVersion: string | null;
  projectionDisclaimer: string | null;
  counts: PackCounts;
  classSections: ClassSection[];
  heldAssets?: HeldAssets;
  grandTotals: ScheduleTotals;
  calculationRows: CalculationRow[];
  ppeNote: PpeMovementRow[];
  afsPpeNote: AfsPpeNote;
  tieOuts: TieOut[];
  disposals: DisposalSchedule;
  taxRundown: TaxRundown;
  deferredTax: TemporaryDifferenceSchedule;
  leased: LeasedAssetSchedule;
  ias8: EstimateChangeSchedule;
  reversedAcquisitions: ReversedAcquisitionRow[];
  registerAuditLog: RegisterAuditRow[];
  assetChangeLog: AssetChangeRow[];
}

// ---- Texts of a row

const orNull = (value: string | undefined | null): string | null => (value === undefined || value === null ? null : value);
const dateOrNull = (value: string | undefined | null): string | null => (value ? value : null);

/** The register's year-end month: `fyEndMonth`, else the settings' month; null when neither is a month. */
export function packFyEndMonth(register: Pick<RegisterDocument, 'fyEndMonth' | 'registerSettings'>): number | null {
  for (const m of [register.fyEndMonth, register.registerSettings?.financialYearEnd]) {
    if (typeof m === 'number' && Number.isInteger(m) && m >= 1 && m <= 12) return m;
  }
  return null;
}

export function originLabel(asset: Asset): string {
  const origin = assetOrigin(asset);
  if (origin === 'imported') return 'Imported';
  if (origin === 'resolved') return 'Imported — resolved';
  if (origin === 'manual') return 'Captured';
  return origin;
}

export function statusLabel(asset: Asset): string {
  if (asset.disposed === true) return 'Disposed';
  if (isWipStatus(asset)) return 'WIP — not yet in use';
  return asset.status ? asset.status : 'Active';
}

function defaultMethodText(policy: BookPolicy): string {
  if (policy.method !== 'DiminishingBalance') return 'Straight-line';
  const rate = isFiniteNumber(policy.rate) ? `${policy.rate}%` : 'rate required';
  return `Diminishing balance (${rate}) with planned straight-line tail`;
}

/** Whether the asset's own method, or the method of its change in estimate, is diminishing balance. */
function usesDiminishingBalance(asset: Asset, policy: BookPolicy): boolean {
  return bookOptions(asset, policy).method === 'DiminishingBalance' || estimateChangeRecord(asset)?.method === 'DiminishingBalance';
}

/** The basis on which the year's charge was made, in the order an auditor reads it. */
export function basisNotes(
  asset: Asset,
  fyEndMonth: number,
  fy: number,
  charge: number,
  closingCarryingValue: number,
  policy: BookPolicy,
): string[] {
  const ctx = yearContext(fy, fyEndMonth, undefined, policy);
  const notes: string[] = [];
  const classNote = classificationNote(asset);
  if (classNote !== '') notes.push(classNote);
  if (usesDiminishingBalance(asset, policy)) notes.push(depreciationMethodText(asset, policy, ctx.end));
  if (!assetClassDepreciates(asset.assetClass)) {
    notes.push(`${asset.assetClass} is not depreciated`);
    return notes;
  }
  if (asset.depreciationCompleteAtTakeOn === true) {
    notes.push('Depreciation was complete at take-on — accumulated depreciation held at the imported balance');
  }
  if (asset.depreciationPaused === true) {
    notes.push(
      asset.depreciationPauseReason === 'missing_purchase_date' ? 'Depreciation paused — purchase date missing on import' : 'Depreciation paused',
    );
  }
  const start = depreciationStartDate(asset);
  if (withinYear(ctx, start)) notes.push(`Part year — in service from ${start}`);
  if (asset.disposed === true && withinYear(ctx, asset.disposalDate)) notes.push(`Part year — charged to disposal on ${asset.disposalDate}`);
  if (estimateChangeRecord(asset)) notes.push(`Change in estimate applied from ${asset.estimateChangeDate} (IAS 8, prospective)`);
  if (charge === 0 && closingCarryingValue <= round2(asset.residualValue ?? 0) + 0.01 && asset.disposed !== true) {
    notes.push('Fully depreciated — carrying amount at residual value');
  }
  return notes;
}

/** A schedule row with the descriptive fields of its asset, as the calculation sheets show it. */
export function buildCalculationRow(asset: Asset, row: ScheduleRow, fyEndMonth: number, fy: number, policy: BookPolicy): CalculationRow {
  const yearEnd = yearContext(fy, fyEndMonth, undefined, policy).end;
  const depreciates = assetClassDepreciates(asset.assetClass);
  const residualValue = round2(asset.residualValue ?? 0);
  const depreciableAmount = depreciates ? round2(row.originalCost - residualValue) : 0;
  const life = depreciates ? depreciableLife(asset) : null;
  const fullYearCharge =
    depreciates && !usesDiminishingBalance(asset, policy) && life !== null && life > 0 ? round2(depreciableAmount / life) : null;
  return {
    code: asset.code,
    name: asset.name,
    assetClass: classAt(asset, yearEnd),
    serial: orNull(asset.serial),
    numberPlate: orNull(asset.numberPlate),
    vin: orNull(asset.vin),
    engineNumber: orNull(asset.engineNumber),
    location: orNull(asset.location),
    supplier: orNull(asset.supplier),
    purchaseDate: orNull(asset.purchaseDate),
    availableForUseDate: orNull(asset.availableForUseDate),
    takeOnDate: orNull(asset.takeOnDate),
    disposalDate: orNull(asset.disposalDate),
    taxTreatment: orNull(asset.taxTreatment),
    leaseContractNumber: orNull(asset.leaseContractNumber),
    origin: originLabel(asset),
    status: statusLabel(asset),
    depreciates,
    depreciationStartDate: depreciates ? dateOrNull(depreciationStartDate(asset)) : null,
    cost: row.originalCost,
    residualValue,
    depreciableAmount,
    usefulLifeYears: life,
    method: depreciationMethodText(asset, policy, yearEnd),
    fullYearCharge,
    openingAccumDep: row.openingAccumDep,
    openingCarryingValue: row.openingCarryingValue,
    additions: row.additions,
    currentYearDepreciation: row.currentYearDepreciation,
    closingAccumDep: row.closingAccumDep,
    closingCarryingValue: row.closingCarryingValue,
    disposedInFy: row.disposedInFy,
    basisNotes: basisNotes(asset, fyEndMonth, fy, row.currentYearDepreciation, row.closingCarryingValue, policy),
    taxState: taxStateLabels[taxState(asset)],
    isLeased: asset.isLeased === true,
  };
}

// ---- Tie-outs

function tieOut(label: string, scheduleValue: number, comparedValue: number): TieOut {
  const difference = round2(scheduleValue - comparedValue);
  return { label, scheduleValue, comparedValue, difference, agrees: Math.abs(difference) <= 0.01 };
}

/** The five arithmetic checks between the register schedule, the movement note and the work-in-progress balance. */
export function buildTieOuts(schedule: RegisterSchedule, ppeNote: readonly PpeMovementRow[], wipBalance: number): TieOut[] {
  const classCost = sumOf(schedule.groups, (g) => g.subtotals.originalCost);
  const classClosing = sumOf(schedule.groups, (g) => g.subtotals.closingCarryingValue);
  const noteCharge = sumOf(ppeNote, (r) => r.depCharge);
  const noteClosing = sumOf(ppeNote, (r) => r.closeNBV);
  const wipClosing = ppeNote.find((r) => r.className === wipRowName)?.closeNBV ?? 0;
  const grand = schedule.grandTotals;
  return [
    tieOut('Class subtotals ↔ register grand total — cost', classCost, grand.originalCost),
    tieOut('Class subtotals ↔ register grand total — closing carrying amount', classClosing, grand.closingCarryingValue),
    tieOut('Register grand total ↔ PPE note — depreciation charge for the year', grand.currentYearDepreciation, noteCharge),
    tieOut(
      'Register grand total ↔ PPE note excluding work in progress — closing net book value',
      grand.closingCarryingValue,
      round2(noteClosing - wipClosing),
    ),
    tieOut('PPE note work in progress ↔ register work-in-progress balances — closing carrying amount', wipClosing, wipBalance),
  ];
}

// ---- Logs

function assetChangeRows(assets: readonly Asset[]): AssetChangeRow[] {
  return assetChangeEntries(assets, asWords).map(({ text, presentation }) => {
    let reason = text.reason;
    if (presentation) {
      reason +=
        presentation.mode === 'transfer'
          ? `; Class transfer effective ${asText(presentation.effectiveDate)}`
          : '; Retrospective correction of classification';
    }
    return { ...text, reason, category: 'asset' };
  });
}

// ---- The pack

function heldAssetsOf(
  assets: readonly Asset[],
  scheduled: ReadonlySet<string>,
  scheduledCost: number,
  yearEnd: string,
): HeldAssets | undefined {
  const held = assets.filter(
    (a) => !scheduled.has(a.code) && !isWipStatus(a) && !isWipClass(a.assetClass) && depreciationStartDate(a) === '',
  );
  if (held.length === 0) return undefined;
  const rows = held.map((a) => ({
    code: a.code,
    name: a.name,
    assetClass: classAt(a, yearEnd),
    status: statusLabel(a),
    purchaseDate: dateOrNull(a.purchaseDate),
    takeOnDate: dateOrNull(a.takeOnDate),
    cost: isFiniteNumber(a.cost) ? a.cost : null,
    reason: heldReason,
  }));
  const heldSet = new Set(held);
  const capturedKnownCost = sumOf(assets, (a) => (isFiniteNumber(a.cost) ? a.cost : 0));
  const heldKnownCost = sumOf(rows, (r) => r.cost ?? 0);
  return {
    rows,
    capturedAssetCount: assets.length,
    capturedKnownCost,
    heldKnownCost,
    otherAssetCount: assets.filter((a) => !scheduled.has(a.code) && !heldSet.has(a)).length,
    otherKnownCost: round2(capturedKnownCost - scheduledCost - heldKnownCost),
    unknownCostCount: assets.filter((a) => !isFiniteNumber(a.cost)).length,
  };
}

/** The audit pack of a register for one financial year; throws when no year-end month is set or a schedule row has no asset. */
export function buildAuditPack(register: RegisterDocument, reportFyYear: number, options: AuditPackOptions = {}): AuditPack {
  const fyEndMonth = packFyEndMonth(register);
  if (fyEndMonth === null) throw new Error(noYearEndMonthMessage);
  const settings = register.registerSettings;
  const policy = registerDepreciationPolicy(settings);
  const convention = settings.depreciationConvention ? settings.depreciationConvention : 'Monthly';
  const fy = reportFyYear;
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const assets = register.assets;

  const schedule = buildRegisterSchedule(assets, fyEndMonth, fy, convention, policy);
  const byCode = new Map<string, Asset>();
  for (const a of assets) if (!byCode.has(a.code)) byCode.set(a.code, a);
  const classSections: ClassSection[] = schedule.groups.map((group) => ({
    className: group.className,
    assetCount: group.rows.length,
    rows: group.rows.map((row) => {
      const asset = byCode.get(row.code);
      if (!asset) throw new Error(missingAssetMessage(row.code));
      return buildCalculationRow(asset, row, fyEndMonth, fy, policy);
    }),
    subtotals: group.subtotals,
  }));
  const calculationRows = classSections.flatMap((s) => s.rows);
  const scheduled = new Set(calculationRows.map((r) => r.code));
  const heldAssets = heldAssetsOf(assets, scheduled, schedule.grandTotals.originalCost, ctx.end);

  const ppeNote = buildPpeMovementNote(assets, fy, fyEndMonth, convention, policy);
  const wip = assets.filter((a) => isPresentedAsWipAt(a, ctx.end));
  const wipBalance = sumOf(wip, (a) => (isFiniteNumber(a.cost) ? a.cost : 0));

  return {
    companyName: settings.companyName,
    responsiblePerson: settings.responsiblePerson,
    isFarmingEntity: settings.isFarmingEntity === true,
    fyEndMonth,
    reportFyYear,
    fyStartLabel: longDate(ctx.start),
    fyEndLabel: longDate(ctx.end),
    priorFyEndLabel: longDate(ctx.previousEnd),
    convention,
    defaultMethod: defaultMethodText(policy),
    taxRatePercent: isFiniteNumber(register.taxRate) ? register.taxRate : null,
    generatedAt: options.generatedAt ?? new Date().toISOString(),
    appVersion: options.appVersion ?? null,
    projectionDisclaimer: options.projectionDisclaimer ?? null,
    counts: {
      assetsInRegister: assets.length,
      onScheduleThisYear: calculationRows.length,
      disposedThisYear: calculationRows.filter((r) => r.disposedInFy).length,
      wipExcluded: wip.length,
    },
    classSections,
    ...(heldAssets ? { heldAssets } : {}),
    grandTotals: schedule.grandTotals,
    calculationRows,
    ppeNote,
    afsPpeNote: buildAfsPpeNote(assets, fy, fyEndMonth, convention, policy),
    tieOuts: buildTieOuts(schedule, ppeNote, wipBalance),
    disposals: buildDisposalSchedule(assets, fyEndMonth, fy, convention, policy),
    taxRundown: buildTaxRundown(assets, fyEndMonth, fy),
    deferredTax: buildTemporaryDifferenceSchedule(
      assets,
      fyEndMonth,
      fy,
      register.taxRate ?? null,
      settings.takeOnTaxDeferralElectedOn ?? null,
      policy,
    ),
    leased: buildLeasedAssetSchedule(assets, fyEndMonth, fy, convention, policy),
    ias8: buildEstimateChangeSchedule(assets, fyEndMonth, fy, convention, policy),
    reversedAcquisitions: (register.reversedAssets ?? []).map((r) => ({
      code: asText(r.asset?.code),
      name: asText(r.asset?.name),
      assetClass: asText(r.asset?.assetClass),
      cost: isFiniteNumber(r.asset?.cost) ? r.asset.cost : 0,
      reversedOn: asText(r.reversedOn),
      declaredBy: asText(r.declaredBy),
      reason: asText(r.reason),
      declaration: (r.declaration ?? []).join(' '),
    })),
    registerAuditLog: registerAuditRows(register, asWords),
    assetChangeLog: assetChangeRows(assets),
  };
}
