// The statement paper as the page holds it: the same members and names the
// native side reads and writes. Amounts are decimal texts; an empty text is
// not entered, never zero.

export type ReportingFramework = 'ifrsForSmes' | 'ifrs';
export type SmeEdition = '2015' | '2025';
export type PresentationStandard = 'ias1' | 'ifrs18';
export type PeriodPoint = 'periodBegin' | 'periodEnd';
export type EvidenceLevel = 'paperLevel' | 'perTransaction' | 'checkbox';
export type ProcedureArea =
  | 'system' | 'recon' | 'credits' | 'debits' | 'cutOff' | 'depreciation' | 'register' | 'crossPaper' | 'conclusion';
export type PendingAnswer = 'periodStart' | 'smeEdition' | 'presentation';
export type LibraryOrigin = 'builtIn' | 'file' | 'paper' | 'earlierFirmDefault';

export interface EffectiveWindow { basis: PeriodPoint; from?: string; until?: string }
export interface Applicability {
  frameworks?: ReportingFramework[];
  smeEditions?: SmeEdition[];
  presentations?: PresentationStandard[];
  effective?: EffectiveWindow;
}

export interface PaperProcedure {
  id: string;
  number: string;
  wording: string;
  source: string;
  destination: ProcedureArea;
  answerMode: EvidenceLevel;
  applicable: boolean;
  custom: boolean;
  completeness: boolean;
  response: string;
  naReason: string;
  ticked: boolean;
  applicability?: Applicability;
  contentStatus?: 'proposed';
  confirmedEvidence?: string;
}

/** A procedure as a procedure library holds it. */
export interface CatalogueProcedure {
  id: string;
  number: string;
  wording: string;
  source: string;
  destination: ProcedureArea;
  answerMode: EvidenceLevel;
  defaultApplicable: boolean;
  completeness: boolean;
  applicability?: Applicability | null;
  contentStatus?: 'proposed';
}

export interface RetiredProcedure { procedure: PaperProcedure; retiredOn: string; reason: string; tickedOn: string[] }

export interface InstallRecord {
  origin: LibraryOrigin;
  sha256: string;
  title: string;
  schemaVersion: number;
  packageId?: string;
  packageVersion?: string;
  declaredPublisher?: string;
  declaredStatus?: 'local' | 'proposed' | 'published';
  fileName?: string;
  installedOn: string;
}

export interface BasisChange { on: string; summary: string }

export interface ProcedureBasis {
  framework: ReportingFramework;
  yearEnd: string;
  periodStart?: string;
  smeEdition?: SmeEdition;
  earlyAdoption: boolean;
  presentation?: PresentationStandard;
  presentationEarly?: boolean;
  library: InstallRecord;
  libraryTrust: string;
  libraryProblem?: string;
  pending: PendingAnswer[];
  history: BasisChange[];
}

export interface ExpenseProcedureAddition { packageId: string; packageVersion: string; procedureIds: string[] }
export interface ExpenseProgram {
  version: number;
  templateId: string;
  templateVersion: number;
  appliedTemplates: string[];
  section18a: 'yes' | 'no' | 'unknown' | string;
  section18aReason: string;
  additions?: ExpenseProcedureAddition[];
}
export interface ExpenseTemplateChoice { templateId: string; templateVersion: number }
export interface ExpensePaperGroup {
  procedureTemplate?: ExpenseTemplateChoice;
  groupId: string;
  name: string;
  accountCodes: string[];
  paper: Paper;
}

export interface TrialBalanceLine { accountCode: string; accountName: string; current: string; prior: string; comment: string; significant: boolean }
export interface LedgerMovedLine { accountCode: string; ledgerMoved: string }
export interface ReconcilingItem { id: string; description: string; amount: string }
export interface ReconState {
  materialDebits: string;
  materialCredits: string;
  nonMaterialDebits: string;
  nonMaterialCredits: string;
  leadSheetTotal: string;
  difference: string;
  items: ReconcilingItem[];
  agrees: boolean;
}
export interface AuditNote { id: string; label: string; body: string }
export interface SystemAnswers { whoResponsible: string; whatTheySell: string; recognition: string; controls: string }

export interface ReadingReference { readingId: string; basis: 'movement' | 'opening_plus_movement' | string; scopeAccountCodes: string[]; [member: string]: unknown }
export interface SelectedEvidence {
  selection: { currentRole: 'closing' | 'movement' | 'movementFromBalances' | string; currentDate: string; priorDate?: string | null; periodStart?: string | null; sourceFingerprint: string; [member: string]: unknown };
  [member: string]: unknown;
}
export interface FrozenReadingContext { version: number; projectId: string; accountId: string; snapshotId: string; snapshotFingerprint: string }
export interface FrozenTrialBalanceAccount {
  accountCode: string;
  accountName: string | null;
  current: string | null;
  prior: string | null;
  opening: string | null;
  ledgerMovement: string | null;
  expectedClosing: string | null;
  openingBlankReadAsNil?: boolean;
}
export interface TrialBalanceReading {
  version: number;
  context: FrozenReadingContext;
  readingReference: ReadingReference;
  measureEvidence: SelectedEvidence;
  sourceFile: string;
  sheetName: string;
  actor: string;
  reconciledAt: string;
  comparisons?: FrozenTrialBalanceAccount[];
}
export interface TrialBalanceProvenance { version: number; source: string; readings: TrialBalanceReading[] }

export interface PlannerAccountEvidence {
  accountCode: string;
  accountName: string | null;
  materialDebits: string;
  materialCredits: string;
  nonMaterialDebits: string;
  nonMaterialCredits: string;
  trialBalance: string | null;
  priorBalance: string | null;
  ledgerMovement: string | null;
  openingBlankReadAsNil?: boolean;
  expectedClosing?: string;
  difference: string | null;
  outcome: string;
}
export interface PlannerRunProvenance {
  side: string;
  runId?: string;
  seed?: string;
  method?: string;
  samplingInterval?: string;
  finalisedAt?: string;
  finalisedBy?: string;
  reviewer?: string;
  finalisedSnapshotFingerprint?: string;
  sampleRunRecordFingerprint?: string;
  selectionFingerprint?: string;
}

export interface SampleTransaction {
  sourceLegacyOccurrence?: Record<string, unknown>;
  sourceSignedOccurrence?: Record<string, unknown>;
  id: string;
  populationItemId?: string;
  side: string;
  material: boolean;
  date: string;
  entryType: string;
  description: string;
  reference: string;
  amount: string;
  account: string;
  ticks: string[];
  noteRef: string;
  difference: string;
}
export interface NamedExclusion {
  id: string;
  name: string;
  amount: string;
  amountBasis: string;
  ownerReference: string;
  evidenceStatus: 'unverified' | 'verifiedExternal';
}

export interface PpeRegisterAsset { carryingAmount: string; id: string; name: string; code: string; purchaseDate: string; cost: string; ticks: string[]; comment: string }
export interface PpeWrittenOffAsset { purchaseDate: string; carryingAmount: string; id: string; name: string; code: string; cost: string; inUse: boolean; comment: string }
export interface PpeAmountLine { id: string; description: string; amount: string }
export interface PpeExcludedAccount { accountCode: string; accountName: string; netMovement: string }
export interface PpePaperWork {
  registerMode: string;
  separateWorkingPaper: string;
  ldgCarryingAmount: string;
  tbDepreciation: string;
  recalculatedDepreciation: string;
  populationTreatment: '' | 'include-accumulated-depreciation' | 'exclude-accumulated-depreciation' | string;
  excludedAccounts: PpeExcludedAccount[];
  reconcilingItems: PpeAmountLine[];
  writtenOff: PpeWrittenOffAsset[];
  existenceSample: PpeRegisterAsset[];
  completenessSample: PpeRegisterAsset[];
  depreciationLines: SampleTransaction[];
}

export interface Paper {
  expenseProgram?: ExpenseProgram;
  expenseGroups?: ExpensePaperGroup[];
  retiredExpenseGroups?: ExpensePaperGroup[];
  legacyAlignmentPopulation?: Record<string, unknown>;
  signedSourcePopulation?: Record<string, unknown>;
  reference: string;
  title: string;
  procedures: PaperProcedure[];
  trialBalance: TrialBalanceLine[];
  manualTrialBalanceEvidence?: SelectedEvidence;
  trialBalanceProvenance?: TrialBalanceProvenance;
  trialBalanceUnavailableReason?: string;
  reconReviewRequired: boolean;
  reconSource: '' | 'manual' | 'planner' | string;
  ledgerMoved: LedgerMovedLine[];
  ledgerSource: '' | 'planner' | 'cleaned-gl' | 'pending' | 'unavailable' | string;
  accountEvidence?: PlannerAccountEvidence[];
  plannerReconciliation?: unknown[];
  sampleProvenance?: PlannerRunProvenance[];
  plannerUpdateNotice: string;
  plannerReplacementPending: boolean;
  recon: ReconState;
  credits: SampleTransaction[];
  debits: SampleTransaction[];
  cutoff: SampleTransaction[];
  notes: AuditNote[];
  system: SystemAnswers;
  conclusion: string;
  sampledThroughPlanner: boolean;
  movementPercent: string;
  movementOfPmPercent: string;
  applyIsa240Revised: boolean;
  procedureBasis?: ProcedureBasis;
  retiredProcedures?: RetiredProcedure[];
  ppe?: PpePaperWork;
  exclusions?: NamedExclusion[];
  revision: number;
}
