// The shape of the planner's command API: what the window hands its screens
// through the planner context. The screens name it by type; only the
// command module builds it and reaches the bridge.

import type {
  AssertionJudgement,
  AuditProject,
  AuditProjectDetails,
  CreateAuditProjectInput,
  CurrentClient,
  Engagement,
  EngagementAccount,
  EngagementDetails,
  EngagementLedgerRef,
  ExceptionInput,
  ExpensePlan,
  FirmPolicyOverrideInput,
  ImportFileRequest,
  ImportResult,
  LaunchTarget,
  LedgerAnswers,
  MethodDisclosure,
  PopulationDefinition,
  RiskConfig,
  SamplingPlan,
  Selection,
  TbOnlyScopeReview,
  TrialBalanceResult,
  TrialBalanceSource,
} from './records';

/** The operations of the planner's screens, one native command each (two share one). */
export interface CommandApi {
  readonly available: boolean;
  createProject(input: CreateAuditProjectInput): Promise<unknown>;
  updateProjectDetails(project: AuditProject, details: AuditProjectDetails, actor: string): Promise<unknown>;
  setProjectPurpose(project: AuditProject, purpose: string, actor: string): Promise<unknown>;
  pickWorkbook(): Promise<unknown>;
  scanWorkbookPath(path: string): Promise<unknown>;
  importWorkbook(request: ImportFileRequest): Promise<unknown>;
  acceptImport(
    project: AuditProject,
    request: ImportFileRequest,
    expectedAcceptanceFingerprint: string,
    actor: string,
  ): Promise<unknown>;
  buildPopulation(project: AuditProject, definition: PopulationDefinition, actor: string): Promise<unknown>;
  setRiskAndPlan(project: AuditProject, riskConfig: RiskConfig, samplingPlan: SamplingPlan, actor: string): Promise<unknown>;
  saveMethodDraft(project: AuditProject, riskConfig: RiskConfig, samplingPlan: SamplingPlan, actor: string): Promise<unknown>;
  generateSeed(): Promise<string>;
  createPreview(project: AuditProject, actor: string): Promise<unknown>;
  finaliseSelection(
    project: AuditProject,
    runId: string,
    actor: string,
    firmPolicyOverride?: FirmPolicyOverrideInput | null,
  ): Promise<unknown>;
  reviseSelection(
    project: AuditProject,
    runId: string,
    actor: string,
    firmPolicyOverride?: FirmPolicyOverrideInput | null,
  ): Promise<unknown>;
  reopenProject(project: AuditProject, actor: string, reason: string): Promise<unknown>;
  createEngagement(engagementId: string, details: EngagementDetails): Promise<unknown>;
  updateEngagementDetails(engagement: Engagement, details: EngagementDetails): Promise<unknown>;
  upsertEngagementAccount(engagement: Engagement, account: EngagementAccount): Promise<unknown>;
  configureExpenseGroups(engagement: Engagement, plan: ExpensePlan, reviewGroupId?: string | null): Promise<unknown>;
  removeEngagementAccount(accountId: string, currentPath: string): Promise<unknown>;
  deriveAccountFactor(engagement: Engagement, accountId: string, judgements?: AssertionJudgement[] | null): Promise<unknown>;
  planAccountSample(
    engagement: Engagement,
    accountId: string,
    populationAmount: string,
    judgements?: AssertionJudgement[] | null,
  ): Promise<unknown>;
  saveEngagement(engagement: Engagement, currentPath: string | null, suggestedName: string | null): Promise<unknown>;
  retryTrialBalanceSharing(currentPath: string, readingId: string): Promise<unknown>;
  openEngagement(): Promise<unknown>;
  openLaunchEngagement(): Promise<unknown>;
  launchTarget(): Promise<LaunchTarget>;
  setAccountProject(engagement: Engagement, accountId: string, project: AuditProject): Promise<unknown>;
  syncEngagementFacts(project: AuditProject, engagement: Engagement, actor: string): Promise<unknown>;
  summariseImportAccounts(project: AuditProject): Promise<unknown>;
  inspectTrialBalance(path: string, yearEnd?: string | null): Promise<unknown>;
  /** The reading's own measure check on a choice: {accepted, message}. */
  checkTrialBalanceMeasures(path: string, selection: Selection, yearEnd: string): Promise<unknown>;
  reconcileTrialBalance(
    project: AuditProject,
    accountCodes: string[] | null,
    source: TrialBalanceSource,
    tbOnly?: { engagement: Engagement; engagementPath: string } | null,
  ): Promise<unknown>;
  recordTrialBalanceReconciliation(project: AuditProject, result: TrialBalanceResult, actor: string): Promise<unknown>;
  assessTrialBalanceReconciliation(project: AuditProject): Promise<unknown>;
  acceptTrialBalanceException(project: AuditProject, input: ExceptionInput, actor: string): Promise<unknown>;
  readAccountCodes(): Promise<unknown>;
  resolveAccountFacts(engagement: Engagement, accountId: string): Promise<unknown>;
  proposeLayout(path: string, sheetName: string): Promise<unknown>;
  confirmLedger(sources: ImportResult[], appendMode: 'continuation_sheets' | 'consecutive_periods'): Promise<unknown>;
  exportWorkbook(
    project: AuditProject,
    bytes: Uint8Array,
    suggestedName: string,
    actor: string,
    /** The packet as its bytes, as pieces of them in order, or as a Blob of them: sent in the export's frame, never joined. */
    jsonBytes?: Uint8Array | readonly Uint8Array[] | Blob,
  ): Promise<unknown>;
  openSampleWorkingPaper(destination: string, clientName: string, yearEnd: string): Promise<unknown>;
  /** The packet as its bytes, as pieces of them in order, or as a Blob of them. */
  saveToLedvikFolder(packet: Uint8Array | readonly Uint8Array[] | Blob, destination: string, workbookBytes: Uint8Array): Promise<unknown>;
  getMethodDisclosure(): Promise<MethodDisclosure>;
  launcherClientChanged(): Promise<CurrentClient | null>;
  adoptLauncherClient(client: CurrentClient): Promise<null>;
  importRows(project: AuditProject): Promise<unknown>;
  importMovements(project: AuditProject): Promise<unknown>;
  /**
   * A finalised snapshot's evidence as a side model reads it (its named units
   * and the import rows and members the model reads); with the fingerprint
   * of an import whose rows' lists the page holds, without those rows where
   * the snapshot's import is that one (the answer then says `importRowsLeftOut`).
   * Its rows come without the members they hold as null: a side reads an
   * absent member as null.
   */
  snapshotEvidence(project: AuditProject, snapshotId: string, heldImportFingerprint?: string | null): Promise<unknown>;
  pickAndReadEngagementLedger(): Promise<unknown>;
  readEngagementLedgerPath(path: string, answers: LedgerAnswers): Promise<unknown>;
  importEngagementLedger(
    engagement: Engagement,
    engagementPath: string,
    path: string,
    actor: string,
    answers: LedgerAnswers,
    manual?: ImportFileRequest | null,
  ): Promise<unknown>;
  getEngagementLedgerView(ledger: EngagementLedgerRef, engagementPath: string): Promise<unknown>;
  removeEngagementLedger(engagement: Engagement, engagementPath: string): Promise<unknown>;
  saveGlTemplate(bytes: Uint8Array): Promise<unknown>;
  sliceEngagementLedgerToSection(
    engagement: Engagement,
    engagementPath: string,
    project: AuditProject,
    codes: string[],
    actor: string,
    tbOnlyReview?: TbOnlyScopeReview,
  ): Promise<unknown>;
  previewSelectionPair(
    project: AuditProject,
    debitDefinition: PopulationDefinition,
    creditDefinition: PopulationDefinition,
    riskConfig: RiskConfig,
    samplingPlan: SamplingPlan,
    actor: string,
  ): Promise<unknown>;
  finaliseSelectionPair(
    project: AuditProject,
    debitDefinition: PopulationDefinition,
    creditDefinition: PopulationDefinition,
    riskConfig: RiskConfig,
    samplingPlan: SamplingPlan,
    runId: string,
    actor: string,
    firmPolicyOverride: FirmPolicyOverrideInput | null | undefined,
    expectedReviewFingerprint: string,
  ): Promise<unknown>;
}
