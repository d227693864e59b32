// The VAT workbook: the whole of the VAT desk's data as one value — the
// clients, each with its financial year, its VAT periods (the VAT201
// return with its sources and corrections, the books figures, the
// reconciling items), its annual reconciliation and its SARS statement
// evidence. The page holds it in memory and changes it immutably; these are
// its records and the factories of empty ones.

import { emptyStatementStore, type StatementStore } from '../statements/store';
import type { Confidence } from '../vat201/reading';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import { biMonthlyPeriodCodes, financialYearMonths, periodDates, validatePeriodCode, type PeriodType } from '../periods/periods';

export type WorkingMode = 'monthly_and_annual' | 'annual_only';
export const workingModes: readonly WorkingMode[] = ['monthly_and_annual', 'annual_only'];

/** Who a record names when no person was given. */
export const localUser = 'Local user';

export interface Vat201Source {
  id: string;
  sourceFileName: string;
  sourceVatNumber: string | null;
  sourcePeriod: string | null;
  importedAt: string;
  parsedValues: Vat201Values;
  parserWarnings: string[];
  parserConfidence: Confidence;
  actionBy: string | null;
  acceptedVatNumberMismatch: boolean;
  acceptedPeriodMismatch: boolean;
  acceptedWarnings: string[];
  acceptedAt: string | null;
  active: boolean;
  supersededAt: string | null;
  supersededBySourceId: string | null;
  replacementReason: string | null;
}

export interface Vat201ManualOverride {
  id: string;
  sourceId: string | null;
  field: keyof Vat201Values;
  originalValue: unknown;
  currentValue: unknown;
  reason: string;
  changedAt: string;
  actionBy: string | null;
}

export interface ReviewAcceptance {
  id: string;
  itemId: string;
  sourceId: string | null;
  note: string;
  acceptedAt: string;
  acceptedBy: string;
}

export const booksFigureFields = [
  'booksStandardRatedTurnover',
  'booksZeroRatedTurnover',
  'booksExemptIncome',
  'booksOtherIncome',
  'booksProceedsOnAssetsSold',
  'booksCapitalAssetsPurchased',
  'booksCostOfSales',
  'booksVatablePurchases',
  'booksOtherExpenses',
  'booksOutputVat',
  'booksInputVat',
  'booksNetVat',
] as const;
export type BooksFigureField = (typeof booksFigureFields)[number];

export interface BooksAdjustment {
  id: string;
  component: string;
  classification: string;
  amount: number;
  reason: string;
  createdAt: string;
}

export type PeriodBooks = { [F in BooksFigureField]: number | null } & { adjustments: BooksAdjustment[]; notes: string };

export interface PeriodReconcilingItem {
  id: string;
  periodCode: string;
  area: string;
  description: string;
  amount: number;
  type: string;
  resolved: boolean;
  resolvedAt: string | null;
  notes: string;
  sourceReference: string;
  actionBy: string;
  createdAt: string;
}

export interface PeriodMigrationEvidence {
  sourceVersion: 1;
  originalPeriodLabel: string;
  originalPeriodType: string;
  originalStatus: string;
  paymentsRefunds: number | null;
  explanation: string;
  reviewerNote: string;
}

export interface VatPeriod {
  id: string;
  periodCode: string;
  periodStart: string;
  periodEnd: string;
  vat201Imported: boolean;
  vat201SourceFileName: string | null;
  vat201ImportWarnings: string[];
  vat201ManuallyEdited: boolean;
  vat201ActiveSourceId: string | null;
  vat201Sources: Vat201Source[];
  vat201ManualOverrides: Vat201ManualOverride[];
  reviewAcceptances: ReviewAcceptance[];
  vat201: Vat201Values;
  books: PeriodBooks;
  reconItems: PeriodReconcilingItem[];
  status: string;
  notes: string;
  legacyMigrationEvidence?: PeriodMigrationEvidence;
}

export const financialStatementInputFields = [
  'revenueOrSales',
  'standardRatedSales',
  'zeroRatedSales',
  'exemptIncome',
  'otherIncomeOrNonSupplies',
  'capitalExpenditureInputBasis',
  'nonCapitalPurchasesInputBasis',
  'outputVatPerBooks',
  'inputVatPerBooks',
  'outputVatControlBalance',
  'inputVatControlBalance',
] as const;
export type FinancialStatementInputs = { [F in (typeof financialStatementInputFields)[number]]: number | null };

export const annualItemCategories = [
  'sales_timing',
  'vat_inclusive_exclusive',
  'zero_rated_classification',
  'exempt_or_non_supply',
  'capital_purchases',
  'non_capital_purchases',
  'prior_period_correction',
  'manual_adjustment',
  'other',
] as const;
export const annualItemComponents = ['sales', 'standard_rated_sales', 'output_vat', 'input_vat', 'other'] as const;
export const annualItemSides = ['vat201', 'financial_statements', 'both'] as const;

export interface AnnualReconcilingItem {
  id: string;
  category: (typeof annualItemCategories)[number];
  component: (typeof annualItemComponents)[number];
  side: (typeof annualItemSides)[number];
  description: string;
  amount: number;
  reason: string;
  note: string;
  evidenceReference: string;
  resolved: boolean;
  resolvedAt: string | null;
  actionBy: string;
  createdAt: string;
  updatedAt: string;
}

export interface BlankBoxConfirmation {
  id: string;
  periodCode: string;
  boxCodes: string[];
  evidenceReference: string;
  confirmedBy: string;
  confirmedAt: string;
}

export interface AnnualReconciliation {
  financialStatementInputs: FinancialStatementInputs;
  reconcilingItems: AnnualReconcilingItem[];
  blankBoxConfirmations: BlankBoxConfirmation[];
  notes: string;
  periodScopeConfirmed: boolean;
  periodScopeNote: string;
  preparationComplete: boolean;
  preparedBy: string;
  preparedAt: string | null;
  updatedAt: string | null;
}

export interface ClientMigrationEvidence {
  sourceVersion: 1;
  sourceUpdatedAt: string | null;
  scopeReviewRequired: true;
  quarantinedPeriods: unknown[];
}

export interface VatClient {
  id: string;
  clientName: string;
  vatNumber: string;
  financialYearEndMonth: number;
  financialYear: number;
  periodType: PeriodType;
  periods: VatPeriod[];
  workingMode: WorkingMode;
  annualReconciliation: AnnualReconciliation;
  sarsAccountEvidence: StatementStore;
  legacyMigrationEvidence?: ClientMigrationEvidence;
  updatedAt: string;
}

export interface VatWorkbook {
  version: 2;
  clients: VatClient[];
  activeClientId: string | null;
  updatedAt: string;
}

/** The current time as the workbook writes it: ISO 8601 in UTC with milliseconds. */
export function nowStamp(): string {
  return new Date().toISOString();
}

/** A new record id: a random UUID, or "vat-<milliseconds>-<random hex>" where the web view has none. */
export function newRecordId(): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  const hex = Math.floor(Math.random() * 0x100000000)
    .toString(16)
    .padStart(8, '0');
  return `vat-${Date.now()}-${hex}`;
}

export function emptyBooks(): PeriodBooks {
  const books = {} as Record<string, unknown>;
  for (const field of booksFigureFields) books[field] = null;
  books.adjustments = [];
  books.notes = '';
  return books as PeriodBooks;
}

export function emptyFinancialStatementInputs(): FinancialStatementInputs {
  return Object.fromEntries(financialStatementInputFields.map((f) => [f, null])) as FinancialStatementInputs;
}

/** An empty annual reconciliation stamped with `updatedAt` (null for a new client). */
export function emptyAnnualReconciliation(updatedAt: string | null): AnnualReconciliation {
  return {
    financialStatementInputs: emptyFinancialStatementInputs(),
    reconcilingItems: [],
    blankBoxConfirmations: [],
    notes: '',
    periodScopeConfirmed: false,
    periodScopeNote: '',
    preparationComplete: false,
    preparedBy: '',
    preparedAt: null,
    updatedAt,
  };
}

export function createEmptyWorkbook(): VatWorkbook {
  return { version: 2, clients: [], activeClientId: null, updatedAt: nowStamp() };
}

/** The import fields of a period that holds no VAT201. */
export function noVat201Import(): Pick<
  VatPeriod,
  'vat201Imported' | 'vat201SourceFileName' | 'vat201ImportWarnings' | 'vat201ManuallyEdited' | 'vat201ActiveSourceId' | 'vat201Sources'
> {
  return { vat201Imported: false, vat201SourceFileName: null, vat201ImportWarnings: [], vat201ManuallyEdited: false, vat201ActiveSourceId: null, vat201Sources: [] };
}

/** A new period of the code (trimmed); throws the code's validation message. */
export function createPeriod(periodCode: string, periodType: PeriodType): VatPeriod {
  const code = periodCode.trim();
  const check = validatePeriodCode(code);
  if (!check.valid) throw new Error(check.error ?? 'VAT period is invalid.');
  const { periodStart, periodEnd } = periodDates(code, periodType);
  return {
    id: newRecordId(),
    periodCode: code,
    periodStart,
    periodEnd,
    ...noVat201Import(),
    vat201ManualOverrides: [],
    reviewAcceptances: [],
    vat201: emptyVat201Values(),
    books: emptyBooks(),
    reconItems: [],
    status: 'Incomplete',
    notes: '',
  };
}

/** The periods of a new client: none for a custom cycle, the six bi-monthly or the twelve monthly ones. */
export function generatePeriods(financialYear: number, endMonth: number, periodType: PeriodType): VatPeriod[] {
  if (periodType === 'custom') return [];
  const codes = periodType === 'bi-monthly' ? biMonthlyPeriodCodes(financialYear, endMonth) : financialYearMonths(financialYear, endMonth);
  return codes.map((code) => createPeriod(code, periodType));
}

/** The periods sorted by code (a stable sort: equal codes keep their order). */
export function sortedPeriods<P extends { periodCode: string }>(periods: readonly P[]): P[] {
  return [...periods].sort((a, b) => (a.periodCode < b.periodCode ? -1 : a.periodCode > b.periodCode ? 1 : 0));
}

export type ClientFields = Partial<VatClient>;

/** A client from the fields given, each missing one at its default; periods generated when none are given. */
export function createClient(fields: ClientFields = {}): VatClient {
  const financialYearEndMonth = fields.financialYearEndMonth ?? 2;
  const financialYear = fields.financialYear ?? new Date().getFullYear();
  const periodType = fields.periodType ?? 'monthly';
  return {
    id: fields.id ?? newRecordId(),
    clientName: fields.clientName ?? '',
    vatNumber: fields.vatNumber ?? '',
    financialYearEndMonth,
    financialYear,
    periodType,
    periods: fields.periods ?? generatePeriods(financialYear, financialYearEndMonth, periodType),
    workingMode: fields.workingMode ?? 'monthly_and_annual',
    annualReconciliation: fields.annualReconciliation ?? emptyAnnualReconciliation(null),
    sarsAccountEvidence: fields.sarsAccountEvidence ?? emptyStatementStore(),
    ...(fields.legacyMigrationEvidence ? { legacyMigrationEvidence: fields.legacyMigrationEvidence } : {}),
    updatedAt: fields.updatedAt ?? nowStamp(),
  };
}

/** The workbook without that client; the active client is cleared when it was that one. */
export function removeClient(workbook: VatWorkbook, clientId: string): VatWorkbook {
  return {
    ...workbook,
    clients: workbook.clients.filter((c) => c.id !== clientId),
    activeClientId: workbook.activeClientId === clientId ? null : workbook.activeClientId,
    updatedAt: nowStamp(),
  };
}

/** The fields of a source record that an import or a migration does not set itself. */
export function sourceRecord(
  fields: Pick<Vat201Source, 'id' | 'sourceFileName' | 'sourceVatNumber' | 'sourcePeriod' | 'importedAt' | 'parsedValues' | 'parserWarnings' | 'parserConfidence'> &
    Partial<Vat201Source>,
): Vat201Source {
  return {
    actionBy: null,
    acceptedVatNumberMismatch: false,
    acceptedPeriodMismatch: false,
    acceptedWarnings: [],
    acceptedAt: null,
    active: true,
    supersededAt: null,
    supersededBySourceId: null,
    replacementReason: null,
    ...fields,
  };
}
