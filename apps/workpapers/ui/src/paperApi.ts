// The paper command gateway as the screens see it: its operations and the
// one failure record they receive. commands.ts builds it over the bridge.

/** A failed command as a screen receives it. */
export interface CommandError {
  code: string;
  message: string;
}

/** The launcher's current client, and the engagement a screen opens. */
export interface ClientYear {
  clientName: string;
  yearEnd: string;
}

/** The paper command gateway; the operations' replies belong to the screens that use them. */
export interface PaperApi {
  readonly available: boolean;
  launcherClientChanged(): Promise<unknown>;
  adoptLauncherClient(client: ClientYear): Promise<unknown>;
  loadPreparer(): Promise<unknown>;
  savePreparer(preparer: unknown): Promise<unknown>;
  createEngagement(engagement: unknown): Promise<unknown>;
  saveEngagement(engagement: unknown): Promise<unknown>;
  openEngagementByClient(clientName: string, yearEnd: string): Promise<unknown>;
  listEngagements(): Promise<unknown>;
  loadPaper(clientName: string, yearEnd: string): Promise<unknown>;
  savePaper(clientName: string, yearEnd: string, paper: unknown): Promise<unknown>;
  newPaper(basis: unknown): Promise<unknown>;
  paperRecoveryStatus(clientName: string, yearEnd: string): Promise<unknown>;
  restorePaperFromBackup(clientName: string, yearEnd: string): Promise<unknown>;
  startNewPaperAfterDamage(clientName: string, yearEnd: string): Promise<unknown>;
  papersRootStatus(): Promise<unknown>;
  setPapersRoot(path: string): Promise<unknown>;
  adoptAuditSample(path: string): Promise<unknown>;
  adoptAuditSampleIfPresent(clientName: string, yearEnd: string): Promise<unknown>;
  inspectTrialBalance(path: string): Promise<unknown>;
  importSelectedTrialBalance(
    path: string,
    performanceMateriality: unknown,
    movementPercent: unknown,
    movementOfPmPercent: unknown,
    accountCodes: unknown,
    selection: unknown,
    yearEnd: string,
  ): Promise<unknown>;
  importTrialBalance(
    path: string,
    performanceMateriality: unknown,
    movementPercent: unknown,
    movementOfPmPercent: unknown,
    accountCodes: unknown,
  ): Promise<unknown>;
  adoptTrialBalanceIfPresent(
    clientName: string,
    yearEnd: string,
    performanceMateriality: unknown,
    movementPercent: unknown,
    movementOfPmPercent: unknown,
    accountCodes: unknown,
  ): Promise<unknown>;
  importSampleTemplate(path: string): Promise<unknown>;
  procedureLibraryStatus(): Promise<unknown>;
  previewProcedureLibrary(source: unknown): Promise<unknown>;
  installProcedureLibrary(source: unknown, expectedSha256: string): Promise<unknown>;
  rollbackProcedureLibrary(): Promise<unknown>;
  planProcedureUpdate(paper: unknown, basis: unknown, library: unknown): Promise<unknown>;
  seededProcedures(): Promise<unknown>;
  exportProcedureLibrary(procedures: unknown): Promise<unknown>;
  exportWorkingPaper(bytes: Uint8Array, suggestedName: string, legacyEvidence?: unknown): Promise<unknown>;
  analyseGlEntry(clientName: string, yearEnd: string, reference: string): Promise<unknown>;
  reconcilePopulationToGl(clientName: string, yearEnd: string, accountCodes: unknown): Promise<unknown>;
  pickPapersFolder(): Promise<string | null>;
  pickWorkbook(): Promise<string | null>;
  pickJson(): Promise<string | null>;
}

