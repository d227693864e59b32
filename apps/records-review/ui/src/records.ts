// The records the records-review commands take and answer, as the page uses
// them. Amounts are exact decimal text, never numbers.
import type { Engagement, PapersRootStatus } from '@ledvik/ui-shared/engagement';
import type { FlatRegisterLineEvidence, HierarchicalLineEvidence, PairedLineEvidence } from '@ledvik/ui-shared/journal-evidence';

export type ListingStatus = 'obtained' | 'requested' | 'notAvailable';
export type ProcedureScope = 'paperLevel' | 'perDocument';
export type {
  AccountingSystem,
  Engagement,
  Materiality,
  PapersRootStatus,
  Preparer,
  ReportingFramework,
  YearEndConfirmation,
} from '@ledvik/ui-shared/engagement';

export type {
  FlatNamespaceValue,
  FlatRegisterLineEvidence,
  HierarchicalLineEvidence,
  PairedLineEvidence,
} from '@ledvik/ui-shared/journal-evidence';
export interface JournalLineSourceProvenance {
  sourceRow?: number;
  continuationRows?: number[];
  originalDate?: string;
  originalAccountName?: string;
  originalDescription?: string;
  originalReference?: string;
  companionEvidence?: PairedLineEvidence;
  flatRegisterEvidence?: FlatRegisterLineEvidence;
  hierarchicalEvidence?: HierarchicalLineEvidence;
}

export interface JournalLine {
  postingDate: string;
  sourceCode: string;
  documentNo: string;
  accountNo: string;
  description: string;
  userId: string;
  debit: string;
  credit: string;
  sourceProvenance?: JournalLineSourceProvenance;
}

export interface JournalSourceProvenance {
  originalDate?: string;
  originalPostedOn?: string;
  source?: string;
  description?: string;
}

export interface Journal {
  id: string;
  documentNo: string;
  postingDate: string;
  userId: string;
  lines: JournalLine[];
  balanced: boolean;
  ticks: string[];
  comment: string;
  sourceProvenance?: JournalSourceProvenance;
}

export interface JournalBucket {
  bucket: string;
  journals: Journal[];
}

export interface JournalsImport {
  buckets: JournalBucket[];
  sourceFileName: string;
  importedAt: string;
  routineCount: number;
  sourceReceipt?: unknown;
}

export interface JournalPoster {
  name: string;
  role: string;
  mayPost: boolean;
  approvesOthers: boolean;
  ownApprovedBy: string;
}

export interface SystemDescription {
  listingStatus: ListingStatus;
  posters: JournalPoster[];
  discussedWith: string;
  discussedCapacity: string;
  routineTypes: string[];
  documentedPolicy: boolean;
  narrativeOverride: string;
}

export interface Procedure {
  id: string;
  wording: string;
  source: string;
  scope: ProcedureScope;
  response: string;
  custom: boolean;
  hint: string;
}

export interface Paper {
  reference: string;
  title: string;
  auditRisk: string;
  assertions: string;
  performedOn: string;
  system: SystemDescription;
  procedures: Procedure[];
  journals: JournalsImport | null;
  revision: number;
}

/** A file the adoption took, with its row count. */
export interface ReceiptFile {
  fileName: string;
  rows: number;
}

/** What adopt_journal_picker_folder took; only `journals` is ever filled. */
export interface SampleReceipt {
  sample: ReceiptFile | null;
  journals: ReceiptFile | null;
  trialBalance: ReceiptFile | null;
  /** yyyy-mm-dd, UTC. */
  takenAt: string;
}

/** A paper started from a journal-picker file or folder (adopt_journal_picker_folder). */
export interface JournalPickerAdoption {
  clientName: string;
  yearEnd: string;
  /** An exact decimal in plain notation. */
  performanceMateriality: string;
  routineKeywords: string[];
  journals: JournalsImport;
  papersRoot: PapersRootStatus;
  engagementDir: string;
  existingEngagement: Engagement | null;
  /** Left out when no journal was taken. */
  receipt?: SampleReceipt;
}

/** The client the Engagement Setup moved to (launcher_client_changed). */
export type { SwitchedClient as CurrentClient } from '@ledvik/ui-shared/client';

/** The last good save of a paper, as paper_recovery_status sums it up. */
export interface PaperBackupSummary {
  file: string;
  revision: number;
  /** yyyy-mm-ddThh:mm:ssZ, or null when the file's time is not known. */
  savedAt: string | null;
  journals: number;
  answeredProcedures: number;
}

/** A client's engagement folder as the recovery screens show it (paper_recovery_status). */
export interface PaperRecoveryStatus {
  folder: string;
  paperFile: string;
  damagedFile: string | null;
  backup: PaperBackupSummary | null;
}
