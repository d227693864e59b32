// The whole register as a plain workbook, saved before a register is removed
// from the device: its settings, every asset with every stored field, the
// register's audit log and every asset's change history.

import type ExcelJS from 'exceljs';
import {
  assetOrigin,
  classificationNote,
  estimateChangeRecord,
  registerDepreciationPolicy,
  taxState,
  taxStateLabels,
  type Asset,
  type RegisterDocument,
} from '../model';
import { depreciationMethodText } from '../reports/schedule';
import { plainExportWorkbook, workbookBytes, type CellValue, type ExportRow } from './plainExport';

/** The text that names an asset's depreciation method with every change in estimate. */
export type MethodText = (asset: Asset) => string;

/** The register schedule's method text under the register's policy, with every estimate change. */
export const registerMethodText = (register: RegisterDocument): MethodText => {
  const policy = registerDepreciationPolicy(register.registerSettings);
  return (asset) => depreciationMethodText(asset, policy);
};

export interface RegisterExportOptions {
  /** Replaces the register schedule's method text (tests only). */
  methodText?: MethodText;
  now?: Date;
}

const orEmpty = (value: CellValue): CellValue => (value === undefined || value === null ? '' : value);
const flag = (value: boolean | undefined): boolean => value === true;

/** A stored value written as text: empty for nothing, records and lists as JSON text. */
export function asText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

// A record's field names as a reader says them; any other name is split at
// its capitals ("disposalDate" reads "Disposal date").
const fieldWords: Record<string, string> = {
  assetCount: 'Assets covered',
  electedOn: 'Elected on',
  section11oClaimed: 'Section 11(o) claimed',
  profitLoss: 'Profit or loss',
  disposalBuyerReference: 'Buyer / reference',
  historyIndex: 'Class history entry',
  UserConfirmed: 'Confirmed by the user',
  plannedStraightLineTail: 'Straight-line tail planned',
  s12cNewOrUnused: 'Section 12C new or unused',
  fyYear: 'Financial year',
};

const wordsOfName = (name: string): string => {
  const known = fieldWords[name];
  if (known !== undefined) return known;
  const words = name.replace(/_/g, ' ').replace(/([a-z0-9])([A-Z])/g, '$1 $2').trim().toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
};

/** A stored value written in words, for a reader of the audit pack: a record as "Field: value" parts joined by "; ", a list by ", ", yes and no for flags, "none" for nothing. */
export function asWords(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'boolean') return value ? 'Yes' : 'No';
  if (typeof value === 'string') return /^[a-z0-9]+(_[a-z0-9]+)+$/.test(value) ? value.replace(/_/g, ' ') : value;
  if (Array.isArray(value)) return value.map(asWords).join(', ');
  if (typeof value === 'object') {
    return Object.entries(value as Record<string, unknown>)
      .map(([name, v]) => {
        const text = v !== null && typeof v === 'object' && !Array.isArray(v) ? `(${asWords(v)})` : asWords(v);
        return `${wordsOfName(name)}: ${text === '' ? 'none' : text}`;
      })
      .join('; ');
  }
  return String(value);
}

function settingsRows(register: RegisterDocument, now: Date): ExportRow[] {
  const s = register.registerSettings;
  const policy = registerDepreciationPolicy(s);
  const rows: [string, CellValue][] = [
    ['Schema Version', register.schemaVersion],
    ['Company Name', s.companyName],
    ['Responsible Person', s.responsiblePerson],
    ['Financial Year End Month', orEmpty(s.financialYearEnd ?? register.fyEndMonth)],
    ['Tax Rate (%)', orEmpty(register.taxRate)],
    ['Farming Entity', s.isFarmingEntity],
    ['Depreciation Convention', s.depreciationConvention],
    ['Default Depreciation Method', policy.method === 'DiminishingBalance' ? 'Diminishing balance' : 'Straight-line'],
    ['Diminishing Balance Rate (%)', orEmpty(policy.rate)],
    ['Book Depreciation Version', s.bookDepreciationVersion ?? 'Legacy straight-line'],
    ['Take-on Tax Deferral Elected On', orEmpty(s.takeOnTaxDeferralElectedOn)],
    ['Export Timestamp', now.toISOString()],
  ];
  return rows.map(([Field, Value]) => ({ Field, Value }));
}

function assetRow(asset: Asset, register: RegisterDocument, methodText: MethodText): ExportRow {
  const policyRate = registerDepreciationPolicy(register.registerSettings).rate;
  const note = classificationNote(asset);
  const estimate = estimateChangeRecord(asset);
  const row: Record<string, CellValue> = {
    code: orEmpty(asset.code),
    name: orEmpty(asset.name),
    location: orEmpty(asset.location),
    supplier: orEmpty(asset.supplier),
    assetClass: orEmpty(asset.assetClass),
  };
  if (note !== '') row.classPresentation = note;
  Object.assign(row, {
    purchaseDate: orEmpty(asset.purchaseDate),
    availableForUseDate: orEmpty(asset.availableForUseDate),
    cost: orEmpty(asset.cost),
    residualValue: orEmpty(asset.residualValue),
    usefulLife: orEmpty(asset.usefulLife),
    depreciationMethod: methodText(asset),
    diminishingBalanceRate: orEmpty(asset.diminishingBalanceRate ?? policyRate),
    estimateChange:
      asset.estimateChangeDate && estimate
        ? JSON.stringify({
            date: estimate.date,
            method: estimate.method,
            diminishingBalanceRate: estimate.diminishingBalanceRate,
            residualValue: estimate.residualValue,
            usefulLifeRemaining: estimate.usefulLifeRemaining,
            carryingAmount: estimate.carryingAmount,
            previous: estimate.previous,
          })
        : '',
    serial: orEmpty(asset.serial),
    numberPlate: orEmpty(asset.numberPlate),
    vin: orEmpty(asset.vin),
    engineNumber: orEmpty(asset.engineNumber),
    taxTreatment: orEmpty(asset.taxTreatment),
    taxPeriod: orEmpty(asset.taxPeriod),
    takeOnDate: orEmpty(asset.takeOnDate),
    leaseTermYears: orEmpty(asset.leaseTermYears),
    takeOnAccDepreciation: orEmpty(asset.takeOnAccDepreciation),
    depreciationCompleteAtTakeOn: asset.depreciationCompleteAtTakeOn === true ? true : '',
    takeOnCarryingAmount: orEmpty(asset.takeOnCarryingAmount),
    takeOnSource: orEmpty(asset.takeOnSource),
    takeOnAccTaxAllowances: orEmpty(asset.takeOnAccTaxAllowances),
    disposed: flag(asset.disposed),
    disposalDate: orEmpty(asset.disposalDate),
    proceeds: orEmpty(asset.proceeds),
    profitLoss: orEmpty(asset.profitLoss),
    isImported: flag(asset.isImported),
    origin: assetOrigin(asset),
    isLeased: flag(asset.isLeased),
    leaseContractNumber: orEmpty(asset.leaseContractNumber),
    wipNotInUse: flag(asset.wipNotInUse),
    status: asset.status ?? (asset.wipNotInUse === true ? 'WIP' : 'Active'),
    taxUnconfirmed: flag(asset.taxUnconfirmed),
    s12cNewOrUnused: flag(asset.s12cNewOrUnused),
    noAllowanceDeclared: flag(asset.noAllowanceDeclared),
    taxDeferralExcluded: flag(asset.taxDeferralExcluded),
    taxCost: orEmpty(asset.taxCost),
    taxState: taxStateLabels[taxState(asset)],
  });
  return row;
}

/** A change entry's class presentation record, when it carries one with a mode. */
export function presentationOf(value: unknown): { mode: string; effectiveDate?: unknown } | null {
  if (typeof value !== 'object' || value === null) return null;
  const mode = (value as { mode?: unknown }).mode;
  return typeof mode === 'string' ? (value as { mode: string; effectiveDate?: unknown }) : null;
}

/** An entry of an asset's change history, every value as text. */
export type AssetChangeText = {
  assetCode: string;
  assetName: string;
  timestamp: string;
  field: string;
  oldValue: string;
  newValue: string;
  reason: string;
};

/** Every asset's change history in register order, each entry as text with its class presentation record, when it has one. */
export function assetChangeEntries(
  assets: readonly Asset[],
  valueText: (value: unknown) => string = asText,
): { text: AssetChangeText; presentation: ReturnType<typeof presentationOf> }[] {
  return assets.flatMap((asset) =>
    (asset.changeHistory ?? []).map((entry) => ({
      text: {
        assetCode: asText(asset.code),
        assetName: asText(asset.name),
        timestamp: asText(entry.timestamp),
        field: asText(entry.field),
        oldValue: valueText(entry.oldValue),
        newValue: valueText(entry.newValue),
        reason: asText(entry.reason),
      },
      presentation: presentationOf(entry.classification),
    })),
  );
}

function assetHistoryRows(assets: readonly Asset[]): ExportRow[] {
  return assetChangeEntries(assets).map(({ text, presentation }) => {
    const row: Record<string, CellValue> = { ...text };
    if (presentation) {
      row.classificationMode = presentation.mode;
      row.effectiveDate = presentation.mode === 'transfer' ? asText(presentation.effectiveDate) : 'Retrospective correction';
    }
    return row;
  });
}

/** An entry of the register's audit log, every value as text. */
export type RegisterAuditRow = {
  timestamp: string;
  field: string;
  oldValue: string;
  newValue: string;
  reason: string;
  category: string;
};

/** The register's audit log, every value as text. */
export function registerAuditRows(register: RegisterDocument, valueText: (value: unknown) => string = asText): RegisterAuditRow[] {
  return (register.registerAuditLog ?? []).map((e) => ({
    timestamp: asText(e.timestamp),
    field: asText(e.field),
    oldValue: valueText(e.oldValue),
    newValue: valueText(e.newValue),
    reason: asText(e.reason),
    category: asText(e.category),
  }));
}

export interface RegisterExportSheet {
  sheetName: string;
  rows: ExportRow[];
}

/** The four sheets' rows: settings, assets, the register's audit log and the assets' histories. */
export function registerExportSheets(register: RegisterDocument, options: RegisterExportOptions = {}): RegisterExportSheet[] {
  const methodText = options.methodText ?? registerMethodText(register);
  const assets = register.assets.map((a) => assetRow(a, register, methodText));
  const audit = registerAuditRows(register);
  const history = assetHistoryRows(register.assets);
  return [
    { sheetName: 'Register Settings', rows: settingsRows(register, options.now ?? new Date()) },
    { sheetName: 'Assets', rows: assets.length > 0 ? assets : [{ note: 'No assets' }] },
    { sheetName: 'Register Audit Log', rows: audit.length > 0 ? audit : [{ note: 'No register audit entries' }] },
    { sheetName: 'Asset Audit Log', rows: history.length > 0 ? history : [{ note: 'No asset history' }] },
  ];
}

/** The four sheets as one plain workbook. */
export function registerExportWorkbook(register: RegisterDocument, options: RegisterExportOptions = {}): ExcelJS.Workbook {
  const [settings, ...extra] = registerExportSheets(register, options);
  return plainExportWorkbook(settings!.rows, { sheetName: settings!.sheetName, extraSheets: extra });
}

export async function registerExportBytes(register: RegisterDocument, options: RegisterExportOptions = {}): Promise<Uint8Array> {
  return workbookBytes(registerExportWorkbook(register, options));
}
