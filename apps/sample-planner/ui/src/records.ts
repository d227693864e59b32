// The records the command API sends and receives. The documents (projects,
// engagements, imports, plans) are passed through as the native core wrote
// them; the screens that read their members give them their full shape.

export type JsonObject = Record<string, unknown>;

export type AuditProject = JsonObject;
export type AuditProjectDetails = JsonObject;
export type CreateAuditProjectInput = JsonObject;
export type Engagement = JsonObject;
export type EngagementDetails = JsonObject;
export type EngagementAccount = JsonObject & { project?: unknown };
export type EngagementLedgerRef = JsonObject;
export type ExpensePlan = JsonObject;
export type AssertionJudgement = JsonObject;
export type ImportFileRequest = JsonObject;
export type ImportResult = JsonObject;
export type PopulationDefinition = JsonObject;
export type RiskConfig = JsonObject;
export type SamplingPlan = JsonObject;
export type FirmPolicyOverrideInput = { reason: string; policyReference: string };
export type TbOnlyScopeReview = JsonObject;
export type TrialBalanceResult = JsonObject;
export type ExceptionInput = JsonObject;
/** The chosen trial-balance sheet and its confirmed measures. */
export type Selection = JsonObject;

/** Where the trial balance comes from; every member is sent as an argument of its own. */
export type TrialBalanceSource = { path?: string | null; selection?: JsonObject | null } & JsonObject;

/** A ledger reader's answers: question id to the chosen option id. */
export type LedgerAnswers = Record<string, string>;

/** The client this window was started for. */
export interface LaunchTarget {
  clientName: string | null;
  yearEnd: string | null;
}

/** The engagement set-up program's current client. */
export interface CurrentClient {
  clientName: string;
  yearEnd: string;
}

/** What ties a sample to this build, for printing. */
export interface MethodDisclosure {
  crateVersion: string;
  selectionAlgorithmVersion: string;
  sampleRunSchemaVersion: string;
  riskFactorPolicy: { policyVersion: string; high: string; medium: string; low: string };
  disclaimer: string;
  musSource: string;
  musSourceSha256: string;
  samplingSource: string;
  samplingSourceSha256: string;
}
