// The records the lease program's commands reply with.

export type AccountingFramework = 'fullIfrs' | 'ifrsSme';

export interface EntityPrimeHistoryRow {
  effectiveDate: string;
  percent: number;
}

export interface CompanyProfile {
  id: string;
  name: string;
  accountingFramework: AccountingFramework;
  financialYearEndMonth: number;
  entityPrimePercent?: number;
  entityPrimeAsAt?: string;
  entityPrimeHistory?: EntityPrimeHistoryRow[];
}

export type AuditActionType =
  | 'createEntity'
  | 'createLease'
  | 'modifyLease'
  | 'deleteLease'
  | 'deleteEntity'
  | 'systemBackup';

export interface AuditEvent {
  timestamp: string;
  actionType: AuditActionType;
  targetId: string;
  description: string;
}

export interface WorkspaceState {
  schemaVersion: number;
  activeCompanyId: string;
  companies: CompanyProfile[];
  auditLog: AuditEvent[];
}

export interface AppConfig {
  theme: string;
  defaultCurrency: string;
  eulaAccepted: boolean;
  eulaVersionAccepted: string | null;
}

export type ImportLeasesRequest = { activeCompanyId: string; xlsxContent: number[] };
export type PreviewEntityPrimeRequest = Record<string, unknown>;
export type ApplyEntityPrimeRequest = Record<string, unknown>;
export type SaveLeaseRequest = Record<string, unknown>;
export type DeleteLeaseRequest = Record<string, unknown>;
export type ModifyLeaseRequest = Record<string, unknown>;
export type GeneratePortfolioReportingRequest = Record<string, unknown>;
export type ExportLeaseToExcelRequest = Record<string, unknown>;

// ---- The lease input, as the lease commands read it ----------------------
// Money is exact decimal text (sent as a JSON string, which the commands'
// decimal reader takes); percents and the asset's fair value are numbers.

/** An exact decimal amount as plain text ("1250.5", "0"). */
export type DecimalText = string;

export type PaymentTiming = 'advance' | 'arrears';
export type PaymentInterval = 'monthly' | 'quarterly' | 'annually';
export type RateSource = 'implicitCalculated' | 'implicitContract' | 'incrementalBorrowing';
export type SmeOperatingLeaseExpenseBasis = 'straightLine' | 'asIncurredExpectedInflation';
export type UnderlyingAssetKind = 'immovable' | 'movable';
export type ModificationType =
  | 'floatingRateChange'
  | 'cpiIndexEscalation'
  | 'structuralModification'
  | 'partialTermination'
  | 'scopeIncrease'
  | 'earlyTermination'
  | 'adHocPayment';

export interface CustomPaymentEntry {
  period: number;
  amount: DecimalText;
  paymentDate?: string;
}

export type PaymentSchedule =
  | { kind: 'level' }
  | { kind: 'levelWithExceptions'; exceptions: CustomPaymentEntry[] }
  | { kind: 'fixedAnnualEscalation'; annualPercent: number }
  | { kind: 'knownIndexSchedule'; annualIncreasePercents: number[] }
  | { kind: 'custom'; entries: CustomPaymentEntry[] };

export type PaymentScheduleKind = PaymentSchedule['kind'];

export interface ContractDetails {
  leaseNumber: string;
  provider: string;
  startDate: string;
  contractEndDate: string;
  assetValue: number;
  usefulLifeMonths?: number;
  ownershipTransfer?: boolean;
  underlyingAssetKind?: UnderlyingAssetKind;
}

export interface FinancialTerms {
  borrowingRatePercent: number;
  paymentFrequency: PaymentTiming;
  paymentInterval: PaymentInterval;
  paymentAmount: DecimalText;
  paymentSchedule?: PaymentSchedule;
  rateSource?: RateSource | null;
  cashPriceOfAsset?: DecimalText | null;
  balloonPayment?: DecimalText | null;
  guaranteedResidual?: DecimalText | null;
  unguaranteedResidual?: DecimalText | null;
  deferredPeriodMonths?: number | null;
  firstPaymentDate?: string;
  ibrJustification?: string | null;
}

/** The exemption elections; the form writes the short keys, a saved lease holds the long ones. */
export interface LeasePolicy {
  shortTerm?: boolean;
  lowValue?: boolean;
  shortTermExemption?: boolean;
  lowValueExemption?: boolean;
}

export interface SmeClassificationTest {
  transfersOwnership: boolean;
  bargainPurchaseOption: boolean;
  leaseTermPercentOfLife: number;
  pvPercentOfFairValue: number;
}

export interface LeaseMigration {
  importDate: string;
  liabilityAtImport: DecimalText;
  rouAtImport: DecimalText;
}

export interface LeaseModification {
  modificationType: ModificationType;
  effectiveDate?: string;
  effectiveFromPeriod: number;
  newPaymentAmount: DecimalText;
  newBorrowingRatePercent?: number;
  newContractEndDate?: string;
  scopeDecreasePercent?: number;
  scopeIncreasePercent?: number;
  settlementAmount?: DecimalText;
  remainingPayments?: CustomPaymentEntry[];
  adHocPaymentAmount?: DecimalText;
  description: string;
}

/** A new event as the page hands it to the modify command. */
export interface LeaseModificationPayload {
  modificationType: ModificationType;
  effectiveDate: string;
  newPaymentAmount: DecimalText;
  newBorrowingRatePercent?: number;
  newContractEndDate?: string;
  scopeDecreasePercent?: number;
  scopeIncreasePercent?: number;
  settlementAmount?: DecimalText;
  remainingPayments?: CustomPaymentEntry[];
  adHocPaymentAmount?: DecimalText;
  description: string;
}

export interface LeaseInput {
  framework: AccountingFramework;
  contract: ContractDetails;
  financial: FinancialTerms;
  ifrs16Exemptions: LeasePolicy | null;
  smeTest: SmeClassificationTest | null;
  smeOperatingLeaseExpenseBasis?: SmeOperatingLeaseExpenseBasis;
  modifications: LeaseModification[];
  prepaymentsAtCommencement?: DecimalText;
  initialDirectCosts?: DecimalText;
  leaseIncentiveReceived?: DecimalText;
  restorationCostEstimate?: DecimalText;
  migration?: LeaseMigration;
}

/** What the schedule preview answers, as the schedule inputs read it. */
export interface SchedulePreview {
  numPeriods?: number;
  reconciliation?: {
    paymentCount: number;
    totalPayments: number;
    presentValue: number;
    discountRatePercent: number;
    fairValue?: number | null;
    difference?: number | null;
    warning?: string | null;
    trailingGapWarning?: string | null;
  } | null;
  exceptions?: { index: number; paymentNumber?: number | null; error?: string | null }[];
}

// ---- The calculation result and the register view -------------------------
// Amounts of a result arrive as JSON numbers; the page reads each by its
// shortest text (`amountDecimalText`) and never sums them as doubles.

export type LeaseTreatment = 'capitalize' | 'expense';

export interface ClassificationResult {
  treatment: LeaseTreatment;
  frameworkLabel: string;
  rationale: string[];
  leaseTermMonths: number;
}

export interface FinanceChargeAllocation {
  periodicRatePercent: number;
  annualEffectiveRatePercent?: number;
  paymentInterval: PaymentInterval;
}

export interface AmortizationRow {
  period: number;
  periodLabel: string;
  openingBalance: number;
  payment: number;
  contingentRent?: number;
  interestExpense: number;
  capitalRepayment: number;
  closingBalance: number;
  rouDepreciation: number;
  rouCarryingAmount: number;
  modificationNote: string | null;
  remeasurementAdjustment?: number;
  modificationType?: ModificationType;
  scopeDerecognitionLiability?: number;
  scopeDerecognitionRou?: number;
  modificationGainLoss?: number;
  scopeRecognitionLiability?: number;
  scopeRecognitionRou?: number;
  terminationSettlement?: number;
}

export interface JournalLine {
  account: string;
  debit: number;
  credit: number;
  narration: string;
}

export interface JournalEntry {
  title: string;
  periodLabel: string | null;
  lines: JournalLine[];
}

export interface MaturityBucket {
  label: string;
  leaseLiability: number;
}

export interface LeaseDisclosureDetail {
  reportingDate: string;
  rouMovement: { atCommencement: number; additions: number; depreciation: number; atReportingDate: number };
  liabilitySplit: { total: number; current: number; nonCurrent: number };
  maturityAnalysis: MaturityBucket[];
}

export interface LeaseCalculationResult {
  classification: ClassificationResult;
  initialLeaseLiability: number;
  initialRouAsset: number;
  commencementPayment?: number;
  financeChargeAllocation?: FinanceChargeAllocation;
  amortization: AmortizationRow[];
  journals: JournalEntry[];
  vatGuidance: string;
  disclosureNote: string;
  maturityAnalysis: MaturityBucket[];
  disclosureDetail?: LeaseDisclosureDetail;
}

/** The compile reply. */
export interface CompileLeaseReply {
  result: LeaseCalculationResult;
  solvedImplicitRate: number | null;
}

export type ReadinessCode =
  | 'missingResult'
  | 'danglingProvenance'
  | 'legacyUnverified'
  | 'unsupportedProvenanceSchema'
  | 'unsupportedResultSchema'
  | 'unsupportedFingerprintSchema'
  | 'unsupportedHashAlgorithm'
  | 'unsupportedEngineRevision'
  | 'unsupportedCurrency'
  | 'sourceRecordMismatch'
  | 'frameworkMismatch'
  | 'contextChanged'
  | 'inputChanged'
  | 'resultIntegrityFailure'
  | 'malformedResult'
  | 'verifiedCurrent'
  | 'liveUnsavedPreview';

export interface ResultReadiness {
  code: ReadinessCode;
  severity: 'info' | 'warning' | 'error';
  blocking: boolean;
  explanation: string;
  correctiveAction: string;
}

export interface LeaseRegisterEntry {
  id: string;
  companyId: string | null;
  input: LeaseInput;
  result: LeaseCalculationResult | null;
  resultProvenance?: Record<string, unknown>;
  updatedAt: string;
  followEntityPrime: boolean;
  primeSpreadPercent: number;
  resultReadiness: ResultReadiness;
}

/** What the register listing says of a lease's saved result: its rows are fetched one lease at a time. */
export interface LeaseResultSummary {
  treatment: ClassificationResult['treatment'];
  scheduleRowCount: number;
}

/** A lease as the register listing carries it: the entry without its result, summarised. */
export type LeaseRegisterListing = Omit<LeaseRegisterEntry, 'result'> & { resultSummary: LeaseResultSummary | null };

export interface LeaseRegisterView {
  schemaVersion: number;
  registerName: string;
  leases: LeaseRegisterListing[];
  authoritativeSummariesAvailable: boolean;
  blockingLeaseIds: string[];
}
