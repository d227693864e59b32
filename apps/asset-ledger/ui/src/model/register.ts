// The register document: its keys, the two starting documents, the one
// normalisation every loaded document passes through, the reporting
// frameworks, the default book options and the reversal of an acquisition
// captured in error.

import type { Asset, BookMethod } from './asset';
import { isFiniteNumber, recordStamp, refuse, succeed, type Outcome } from './money';
import { isWorkInProgress } from './wip';

export type ReportingFramework = 'IfrsForSmes' | 'FullIfrs';

export interface RegisterSettings {
  companyName: string;
  responsiblePerson: string;
  isFarmingEntity: boolean;
  depreciationConvention: string;
  defaultDepreciationMethod: BookMethod;
  bookDepreciationVersion?: 1;
  diminishingBalanceRate?: number;
  financialYearEnd: number | null;
  /** Absent only in the document the native core writes for a new file. */
  takeOnTaxDeferralElectedOn?: string | null;
  reportingFramework?: ReportingFramework;
}

export interface RegisterAuditEntry {
  timestamp: string;
  field: string;
  oldValue: unknown;
  newValue: unknown;
  reason: string;
  category: string;
}

export interface YearHistoryEntry {
  fyYear: number;
  closedOn: string;
  reopenedOn?: string;
  restatedOn?: string;
}

export interface ReversedAcquisition {
  asset: Asset;
  reversedOn: string;
  declaredBy: string;
  reason: string;
  declaration: string[];
}

export interface RegisterDocument {
  schemaVersion: number;
  fyEndMonth: number | null;
  taxRate: number | null;
  registerSettings: RegisterSettings;
  assets: Asset[];
  workingFyYear?: number;
  registerAuditLog?: RegisterAuditEntry[];
  yearHistory?: YearHistoryEntry[];
  reversedAssets?: ReversedAcquisition[];
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The first of the spellings that is present. */
function either(source: Json, ...keys: string[]): unknown {
  for (const k of keys) if (source[k] !== undefined && source[k] !== null) return source[k];
  return undefined;
}

function asNumber(value: unknown): number | null {
  if (value === undefined || value === null) return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

function asText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

export const reportingFrameworks: Record<ReportingFramework, { label: string; standard: string; exportLine: string }> = {
  IfrsForSmes: {
    label: 'IFRS for SMEs',
    standard: 'Section 17 Property, Plant and Equipment',
    exportLine: 'IFRS for SMEs, Section 17',
  },
  FullIfrs: { label: 'Full IFRS', standard: 'IAS 16 Property, Plant and Equipment', exportLine: 'Full IFRS, IAS 16' },
};

export function isReportingFramework(value: unknown): value is ReportingFramework {
  return value === 'IfrsForSmes' || value === 'FullIfrs';
}

/** The framework the reports cite: the stored one when known, else IFRS for SMEs. */
export function reportingFrameworkOf(settings: { reportingFramework?: unknown }): ReportingFramework {
  return isReportingFramework(settings.reportingFramework) ? settings.reportingFramework : 'IfrsForSmes';
}

export function frameworkSentence(settings: { reportingFramework?: unknown }): string {
  const f = reportingFrameworks[reportingFrameworkOf(settings)];
  return `Reporting framework: ${f.label}, ${f.standard}.`;
}

export interface BookPolicy {
  method?: BookMethod;
  rate?: number;
}

/** The register's default book options: none unless it was set up with an explicit book policy. */
export function defaultBookOptions(settings: {
  bookDepreciationVersion?: unknown;
  defaultDepreciationMethod?: unknown;
  diminishingBalanceRate?: unknown;
}): BookPolicy | null {
  if (settings.bookDepreciationVersion !== 1) return null;
  const method: BookMethod = settings.defaultDepreciationMethod === 'DiminishingBalance' ? 'DiminishingBalance' : 'StraightLine';
  const policy: BookPolicy = { method };
  if (isFiniteNumber(settings.diminishingBalanceRate)) policy.rate = settings.diminishingBalanceRate;
  return policy;
}

/** Reads a loaded document into the register's one form; keys it does not name are left behind. */
export function normaliseRegister(raw: unknown): RegisterDocument {
  const doc: Json = isObject(raw) ? raw : {};
  const rawSettings = either(doc, 'registerSettings', 'register_settings');
  const s: Json = isObject(rawSettings) ? rawSettings : {};

  const month = asNumber(either(s, 'financialYearEnd', 'financial_year_end')) ?? asNumber(either(doc, 'fyEndMonth', 'fy_end_month'));
  const version = s.bookDepreciationVersion === 1 ? 1 : undefined;
  const storedMethod = s.defaultDepreciationMethod;
  const framework = s.reportingFramework;
  const electedOn = either(s, 'takeOnTaxDeferralElectedOn', 'take_on_tax_deferral_elected_on');
  const convention = either(s, 'depreciationConvention', 'depreciation_convention');

  const settings: RegisterSettings = {
    companyName: asText(either(s, 'companyName', 'company_name')),
    responsiblePerson: asText(either(s, 'responsiblePerson', 'responsible_person')),
    isFarmingEntity: Boolean(either(s, 'isFarmingEntity', 'is_farming_entity') ?? false),
    depreciationConvention: convention === undefined ? 'Monthly' : (convention as string),
    defaultDepreciationMethod: version === 1 && storedMethod === 'DiminishingBalance' ? 'DiminishingBalance' : 'StraightLine',
    ...(version === 1 ? { bookDepreciationVersion: 1 as const } : {}),
    ...(version === 1 && isFiniteNumber(s.diminishingBalanceRate) ? { diminishingBalanceRate: s.diminishingBalanceRate } : {}),
    financialYearEnd: month,
    takeOnTaxDeferralElectedOn: typeof electedOn === 'string' ? electedOn : null,
    ...(isReportingFramework(framework) ? { reportingFramework: framework } : {}),
  };

  const result: RegisterDocument = {
    schemaVersion: asNumber(either(doc, 'schemaVersion', 'schema_version')) ?? 1,
    fyEndMonth: month,
    taxRate: asNumber(either(doc, 'taxRate', 'tax_rate')),
    registerSettings: settings,
    assets: listOf(either(doc, 'assets')) as Asset[],
  };
  const working = either(doc, 'workingFyYear', 'working_fy_year');
  if (isFiniteNumber(working)) result.workingFyYear = working;
  const log = listOf(either(doc, 'registerAuditLog', 'register_audit_log'));
  if (log.length) result.registerAuditLog = log as RegisterAuditEntry[];
  const history = listOf(either(doc, 'yearHistory', 'year_history')).flatMap(historyEntry);
  if (history.length) result.yearHistory = history;
  const reversed = listOf(either(doc, 'reversedAssets', 'reversed_assets'));
  if (reversed.length) result.reversedAssets = reversed as ReversedAcquisition[];
  return result;
}

function listOf(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function historyEntry(value: unknown): YearHistoryEntry[] {
  if (!isObject(value) || !isFiniteNumber(value.fyYear) || typeof value.closedOn !== 'string') return [];
  const entry: YearHistoryEntry = { fyYear: value.fyYear, closedOn: value.closedOn };
  if (typeof value.reopenedOn === 'string') entry.reopenedOn = value.reopenedOn;
  if (typeof value.restatedOn === 'string') entry.restatedOn = value.restatedOn;
  return [entry];
}

/** The document a new register file starts with. */
export function defaultRegisterDocument(companyName: string): RegisterDocument {
  return {
    schemaVersion: 1,
    fyEndMonth: null,
    registerSettings: {
      companyName: companyName.trim(),
      responsiblePerson: '',
      isFarmingEntity: false,
      depreciationConvention: 'Monthly',
      defaultDepreciationMethod: 'StraightLine',
      financialYearEnd: null,
    },
    assets: [],
    taxRate: null,
    registerAuditLog: [],
  };
}

export interface RegisterSetup {
  companyName: string;
  fyEndMonth: number;
  workingFyYear: number;
  taxRate: number | null;
  isFarmingEntity: boolean;
  depreciationConvention: string;
  defaultDepreciationMethod?: BookMethod;
  diminishingBalanceRate?: number;
}

export const originalPolicyReason =
  'At creation, the accountant confirmed that the selected rate and planned straight-line tail reflect expected consumption of economic benefits.';

/** The document the set-up writes over the new file, with its explicit book policy. */
export function setupRegisterDocument(setup: RegisterSetup, now: Date): RegisterDocument {
  const method = setup.defaultDepreciationMethod ?? 'StraightLine';
  const diminishing = method === 'DiminishingBalance';
  return {
    schemaVersion: 1,
    fyEndMonth: setup.fyEndMonth,
    workingFyYear: setup.workingFyYear,
    taxRate: setup.taxRate,
    registerSettings: {
      companyName: setup.companyName.trim(),
      responsiblePerson: '',
      isFarmingEntity: setup.isFarmingEntity,
      depreciationConvention: setup.depreciationConvention,
      defaultDepreciationMethod: method,
      bookDepreciationVersion: 1,
      ...(diminishing ? { diminishingBalanceRate: setup.diminishingBalanceRate } : {}),
      financialYearEnd: setup.fyEndMonth,
      takeOnTaxDeferralElectedOn: null,
    },
    assets: [],
    registerAuditLog: diminishing
      ? [
          {
            timestamp: now.toISOString(),
            field: 'original_book_depreciation_policy',
            oldValue: null,
            newValue: { method: 'DiminishingBalance', rate: setup.diminishingBalanceRate, plannedStraightLineTail: true },
            category: 'administrative',
            reason: originalPolicyReason,
          },
        ]
      : [],
  };
}

export const reversalDeclaration: readonly string[] = [
  'I declare that this asset was captured in error and was never acquired by the entity.',
  'It is removed from every figure Ledvik reports — carrying amount, depreciation, tax allowances, deferred tax and the PPE note — in this year and in every prior year.',
  'The record is not deleted. It is kept with this declaration, my name and the date so the reversal can be traced.',
  'The asset code is retired permanently and will never be issued to another asset.',
  'If the asset is real but its details are wrong, I should edit it instead. If it was genuinely acquired and later sold, scrapped or written off, I should dispose of it instead.',
];

/** The codes no allocation may issue again: those of acquisitions reversed as captured in error. */
export function retiredCodes(register: RegisterDocument): string[] {
  return (register.reversedAssets ?? []).map((r) => r?.asset?.code).filter((c): c is string => typeof c === 'string');
}

/** Takes an asset captured in error off the register, keeping it with the declaration. */
export function reverseAssetAcquisition(
  register: RegisterDocument,
  code: string,
  declaredBy: string,
  reason: string,
  now: Date,
): Outcome<RegisterDocument> {
  const name = declaredBy.trim();
  const why = reason.trim();
  if (name === '') return refuse('Enter the name of the person declaring this reversal.');
  if (why === '') return refuse('Enter the reason this asset should never have been captured.');
  const asset = register.assets.find((a) => a.code === code);
  if (!asset) return refuse('Asset not found.');
  if (asset.disposed === true) return refuse('This asset is disposed. Reverse the disposal first, then reverse the acquisition.');
  if (isWorkInProgress(asset)) {
    return refuse('This is a work in progress balance. Cancel the WIP asset instead of reversing an acquisition.');
  }
  const stamp = recordStamp(now);
  return succeed({
    ...register,
    assets: register.assets.filter((a) => a !== asset),
    reversedAssets: [
      ...(register.reversedAssets ?? []),
      { asset, reversedOn: stamp, declaredBy: name, reason: why, declaration: [...reversalDeclaration] },
    ],
    registerAuditLog: [
      ...(register.registerAuditLog ?? []),
      {
        timestamp: stamp,
        field: 'assetAcquisitionReversed',
        oldValue: asset,
        newValue: null,
        reason: `Acquisition reversed as captured in error by ${name}. ${why}`,
        category: 'administrative',
      },
    ],
  });
}
