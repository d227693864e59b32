// The records the ledger-tidy commands send and answer, as the screens use
// them. Amounts are decimal texts throughout; nothing here is a float.

export type LayoutKind = 'flat' | 'sectionedByAccount' | 'sectionedByJournal';
export type DateOrder = 'source' | 'iso' | 'dayMonthYear' | 'monthDayYear';
export type AmountBasisChoice = 'zarAsShown' | 'lcyAsShown';
export type AssignmentRole =
  | 'date'
  | 'accountCode'
  | 'accountName'
  | 'description'
  | 'reference'
  | 'debit'
  | 'credit'
  | 'cumulative'
  | 'signedAmount'
  | 'amountMagnitude'
  | 'sideIndicator'
  | 'source'
  | 'ignore';
export type RowFate =
  | 'keep'
  | 'discardOpeningBalance'
  | 'discardClosingBalance'
  | 'discardSectionHeading'
  | 'discardAuditTrailTotal'
  | 'discardPageHeader'
  | 'discardTitle'
  | 'blocked';

export interface ColumnAssignment {
  column: number;
  role: AssignmentRole;
}

export interface IncludedSheet {
  sheetName: string;
  columnShift: number;
  leadingIsAccount: boolean;
}

export interface LayoutMapping {
  sheetName: string;
  headerRow: number;
  kind: LayoutKind;
  columns: ColumnAssignment[];
  dateOrder: DateOrder;
  wraps: boolean;
  yearEnd: string;
  clientName: string;
  amountBasis?: AmountBasisChoice | null;
  includedSheets?: IncludedSheet[];
}

export interface FateOverride {
  originalRowNumber: number;
  fate: RowFate;
}

export interface CleaningSession {
  coordinateVersion?: number;
  sourceFingerprint?: string | null;
  sourceDigest?: string | null;
  sourcePath: string;
  mapping: LayoutMapping;
  fateOverrides: FateOverride[];
  populationConfirmed: boolean;
}

/** What load_session answers: the stored session offered (null: none, or one
 * not offered), the revision of the file read, which every save names (null:
 * no file), and why a file read is not offered. */
export interface StoredSession {
  session: CleaningSession | null;
  revision: string | null;
  problem: { code: string; message: string } | null;
}

export interface PreviewCell {
  text: string;
  excelSerial?: number | null;
  formula?: string;
}

export interface PreviewRow {
  number: number;
  cells: PreviewCell[];
}

export interface SheetPreview {
  name: string;
  columnCount: number;
  rows: PreviewRow[];
}

export interface SheetCandidate {
  name: string;
  visibility: string;
  hasContent: boolean;
  firstRow: number;
  lastRow: number;
  columnCount?: number;
  proposal: LayoutMapping;
}

export interface LegacyAlignmentSummary {
  printedAmountColumns: number[];
  physicalAmountColumns: number[];
  accounts: number;
  postings: number;
  continuityRows: number;
}

export interface LegacyInspectionSummary {
  physicalRows: number;
  physicalColumns: number;
  explicitCells: number;
  records?: number;
  mappingConfirmed?: boolean;
  question: string;
}

export interface OpenedWorkbook {
  legacyAlignment?: LegacyAlignmentSummary;
  legacyInspection?: LegacyInspectionSummary;
  path: string;
  fileName: string;
  sheetNames: string[];
  sheetCandidates: SheetCandidate[];
  sourceFingerprint: string;
  sourceDigest?: string | null;
  preview: SheetPreview;
  mapping: LayoutMapping;
}

export interface SourceWindow {
  sourceDigest: string;
  generation?: number;
  firstRow: number;
  lastRow: number;
  preview: SheetPreview;
}

export interface SourceIdentity {
  workbookFingerprint?: string;
  sheetName?: string;
  originalRowNumber: number;
  continuationRows: number[];
  normalizedRowId: string;
}

export interface ClassifiedRow {
  identity: SourceIdentity;
  fate: RowFate;
  blockReason: string | null;
  accountCode: string;
  accountName: string;
  accountCodeSynthesised?: boolean;
  date?: string | null;
  dateRole?: string;
  reference?: string | null;
  description?: string | null;
  debit?: string;
  credit?: string;
}

export interface LedgerImportSummary {
  interchangeVersion?: string;
  accounts: number;
  transactions: number;
  periodFrom?: string | null;
  periodTo?: string | null;
  debitTotal: string;
  creditTotal: string;
  balanced: boolean;
  zeroAmountTransactions?: number;
  accountsReconciled: number;
  accountsDiverged: number;
  accountsWithoutRunningBalance?: number;
  reconciliationComplete?: boolean;
  discarded: Record<string, number>;
  discardedTotal: number;
  blocked: number;
  synthesisedAccountCodes?: number;
}

export interface AmountColumn {
  column: number;
  header: string;
}

export interface AmountBasis {
  currency: string;
  units?: string;
  debit: AmountColumn;
  credit: AmountColumn;
}

export interface SignedAmountBasis {
  currency: AmountColumn | string;
  amount: AmountColumn;
  denomination: AmountColumn | string;
  convention: string | { magnitudeDebitCreditIndicator: { indicator: AmountColumn } };
}

/** An account whose code the reading made from a heading or name. */
export interface SynthesisedAccount {
  accountCode: string;
  accountName: string;
  postings: number;
}

export interface SplitCode {
  accountCode: string;
  names: Array<{ name: string; postings: number }>;
}

export interface LayoutReading {
  summary: LedgerImportSummary;
  stillNeeded: string[];
  sampleKeeps: ClassifiedRow[];
  keepsForReview: ClassifiedRow[];
  blocked: ClassifiedRow[];
  rows?: ClassifiedRow[];
  amountBasis?: AmountBasis;
  signedAmountBasis?: SignedAmountBasis;
  impliedAmountBasis?: AmountBasisChoice;
  amountBasisStale?: boolean;
  splitCodes?: SplitCode[];
  synthesisedAccounts?: SynthesisedAccount[];
  accountsWithoutControls?: number;
}

export interface SourceRowEntry {
  row: ClassifiedRow;
  sourceRow: PreviewRow;
  continuationCount: number;
}

export interface SourceRowPage {
  offset: number;
  total: number;
  rows: SourceRowEntry[];
}

export interface ExportReceipt {
  templatePath: string;
  interchangePath: string;
  summary?: LedgerImportSummary;
}

export interface LaunchTarget {
  clientName: string | null;
  yearEnd: string | null;
}

export interface CurrentClient {
  clientName: string;
  yearEnd: string;
}
