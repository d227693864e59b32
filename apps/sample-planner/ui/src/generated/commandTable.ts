// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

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
  MethodDisclosure,
  PopulationDefinition,
  RiskConfig,
  SamplingPlan,
  Selection,
  TbOnlyScopeReview,
  TrialBalanceResult,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface PlannerCommandTable {
  launcher_client_changed: {
    args: Record<string, never>;
    reply: CurrentClient | null;
  };
  adopt_launcher_client: {
    args: { clientName: string; yearEnd: string };
    reply: null;
  };
  set_audit_project_purpose: {
    args: { project: AuditProject; purpose: string; actor: string };
    reply: unknown;
  };
  create_audit_project: {
    args: { input: CreateAuditProjectInput };
    reply: unknown;
  };
  update_audit_project_details: {
    args: { project: AuditProject; details: AuditProjectDetails; actor: string };
    reply: unknown;
  };
  pick_and_scan_audit_workbook: {
    args: Record<string, never>;
    reply: unknown;
  };
  scan_audit_workbook_path: {
    args: { path: string };
    reply: unknown;
  };
  run_audit_import_from_file: {
    args: { request: ImportFileRequest };
    reply: unknown;
  };
  propose_audit_layout: {
    args: { path: string; sheetName: string };
    reply: unknown;
  };
  confirm_audit_ledger: {
    args: { sources: ImportResult[]; appendMode: 'continuation_sheets' | 'consecutive_periods' };
    reply: unknown;
  };
  create_audit_engagement: {
    args: { engagementId: string; details: EngagementDetails };
    reply: unknown;
  };
  update_audit_engagement_details: {
    args: { engagement: Engagement; details: EngagementDetails };
    reply: unknown;
  };
  upsert_audit_engagement_account: {
    args: { engagement: Engagement; account: EngagementAccount };
    reply: unknown;
  };
  configure_audit_expense_groups: {
    args: { engagement: Engagement; plan: ExpensePlan; reviewGroupId: string | null };
    reply: unknown;
  };
  remove_audit_engagement_account: {
    args: { currentPath: string; accountId: string };
    reply: unknown;
  };
  plan_audit_account_sample: {
    args: { engagement: Engagement; accountId: string; populationAmount: string; judgements: AssertionJudgement[] | null };
    reply: unknown;
  };
  derive_audit_account_factor: {
    args: { engagement: Engagement; accountId: string; judgements: AssertionJudgement[] | null };
    reply: unknown;
  };
  resolve_audit_account_facts: {
    args: { engagement: Engagement; accountId: string };
    reply: unknown;
  };
  save_audit_engagement: {
    args: { engagement: Engagement; currentPath: string | null; suggestedName: string | null };
    reply: unknown;
  };
  retry_shared_trial_balance: {
    args: { currentPath: string; readingId: string };
    reply: unknown;
  };
  open_audit_engagement: {
    args: Record<string, never>;
    reply: unknown;
  };
  open_launch_engagement: {
    args: Record<string, never>;
    reply: unknown;
  };
  planner_launch_target: {
    args: Record<string, never>;
    reply: LaunchTarget;
  };
  set_audit_account_project: {
    args: { engagement: Engagement; accountId: string; project: AuditProject };
    reply: unknown;
  };
  sync_audit_engagement_facts: {
    args: { project: AuditProject; engagement: Engagement; actor: string };
    reply: unknown;
  };
  summarise_audit_import_accounts: {
    args: { project: AuditProject };
    reply: unknown;
  };
  pick_and_reconcile_trial_balance: {
    args: { project: AuditProject; accountCodes: string[] | null; path: string | null; selection: Selection | null; tbOnlyEngagement: Engagement | null; tbOnlyEngagementPath: string | null };
    reply: unknown;
  };
  inspect_trial_balance_measures: {
    args: { path: string; yearEnd: string | null };
    reply: unknown;
  };
  check_trial_balance_measures: {
    args: { path: string; selection: Selection; yearEnd: string };
    reply: unknown;
  };
  record_trial_balance_reconciliation: {
    args: { project: AuditProject; result: TrialBalanceResult; actor: string };
    reply: unknown;
  };
  assess_trial_balance_reconciliation: {
    args: { project: AuditProject };
    reply: unknown;
  };
  accept_trial_balance_exception: {
    args: { project: AuditProject; input: ExceptionInput; actor: string };
    reply: unknown;
  };
  pick_and_read_account_codes: {
    args: Record<string, never>;
    reply: unknown;
  };
  accept_audit_import: {
    args: { project: AuditProject; request: ImportFileRequest; expectedAcceptanceFingerprint: string; actor: string };
    reply: unknown;
  };
  build_audit_population: {
    args: { project: AuditProject; definition: PopulationDefinition; actor: string };
    reply: unknown;
  };
  configure_audit_risk_and_plan: {
    args: { project: AuditProject; riskConfig: RiskConfig; samplingPlan: SamplingPlan; actor: string; draftOnly: boolean | null };
    reply: unknown;
  };
  preview_audit_selection: {
    args: { project: AuditProject; actor: string };
    reply: unknown;
  };
  generate_audit_selection_seed: {
    args: Record<string, never>;
    reply: string;
  };
  finalise_audit_selection: {
    args: { project: AuditProject; runId: string; actor: string; firmPolicyOverride: FirmPolicyOverrideInput | null };
    reply: unknown;
  };
  revise_audit_selection: {
    args: { project: AuditProject; runId: string; actor: string; firmPolicyOverride: FirmPolicyOverrideInput | null };
    reply: unknown;
  };
  reopen_audit_project: {
    args: { project: AuditProject; actor: string; reason: string };
    reply: unknown;
  };
  export_audit_selection_workbook: {
    args: { project: AuditProject; bytes: number[]; suggestedName: string; actor: string; jsonBytes: number[] | null };
    reply: unknown;
  };
  save_audit_sample_to_ledvik_folder: {
    args: Record<string, never>;
    reply: unknown;
  };
  open_sample_working_paper: {
    args: { destination: string; clientName: string; yearEnd: string };
    reply: unknown;
  };
  audit_import_rows: {
    args: { project: AuditProject };
    reply: unknown;
  };
  audit_import_movements: {
    args: { project: AuditProject };
    reply: unknown;
  };
  audit_snapshot_evidence: {
    args: { project: AuditProject | null; snapshotId: string; namedUnitsOnly: boolean | null; sideModelRowsOnly: boolean | null; heldImportFingerprint: string | null; rowNullsLeftOut: boolean | null; heldProject: string | null };
    reply: unknown;
  };
  get_audit_method_disclosure: {
    args: Record<string, never>;
    reply: MethodDisclosure;
  };
  pick_and_read_engagement_ledger: {
    args: Record<string, never>;
    reply: unknown;
  };
  read_engagement_ledger_path: {
    args: { path: string; answers: Record<string, string> };
    reply: unknown;
  };
  import_engagement_ledger: {
    args: { engagement: Engagement; engagementPath: string; path: string; actor: string; answers: Record<string, string>; manual: ImportFileRequest | null };
    reply: unknown;
  };
  get_engagement_ledger_view: {
    args: { engagementPath: string; ledger: EngagementLedgerRef };
    reply: unknown;
  };
  remove_engagement_ledger: {
    args: { engagement: Engagement; engagementPath: string };
    reply: unknown;
  };
  slice_engagement_ledger_to_section: {
    args: { engagement: Engagement; engagementPath: string; project: AuditProject; codes: string[]; actor: string; tbOnlyReview: TbOnlyScopeReview | null };
    reply: unknown;
  };
  preview_audit_selection_pair: {
    args: { project: AuditProject; debitDefinition: PopulationDefinition; creditDefinition: PopulationDefinition; riskConfig: RiskConfig; samplingPlan: SamplingPlan; actor: string };
    reply: unknown;
  };
  finalise_audit_selection_pair: {
    args: { project: AuditProject; debitDefinition: PopulationDefinition; creditDefinition: PopulationDefinition; riskConfig: RiskConfig; samplingPlan: SamplingPlan; runId: string; actor: string; firmPolicyOverride: FirmPolicyOverrideInput | null; expectedReviewFingerprint: string };
    reply: unknown;
  };
  save_gl_template: {
    args: { bytes: number[] };
    reply: unknown;
  };
}

export type PlannerCommandTableName = keyof PlannerCommandTable;

/** The command names in table order. */
export const PlannerCommandTableNames: readonly PlannerCommandTableName[] = [
  'launcher_client_changed',
  'adopt_launcher_client',
  'set_audit_project_purpose',
  'create_audit_project',
  'update_audit_project_details',
  'pick_and_scan_audit_workbook',
  'scan_audit_workbook_path',
  'run_audit_import_from_file',
  'propose_audit_layout',
  'confirm_audit_ledger',
  'create_audit_engagement',
  'update_audit_engagement_details',
  'upsert_audit_engagement_account',
  'configure_audit_expense_groups',
  'remove_audit_engagement_account',
  'plan_audit_account_sample',
  'derive_audit_account_factor',
  'resolve_audit_account_facts',
  'save_audit_engagement',
  'retry_shared_trial_balance',
  'open_audit_engagement',
  'open_launch_engagement',
  'planner_launch_target',
  'set_audit_account_project',
  'sync_audit_engagement_facts',
  'summarise_audit_import_accounts',
  'pick_and_reconcile_trial_balance',
  'inspect_trial_balance_measures',
  'check_trial_balance_measures',
  'record_trial_balance_reconciliation',
  'assess_trial_balance_reconciliation',
  'accept_trial_balance_exception',
  'pick_and_read_account_codes',
  'accept_audit_import',
  'build_audit_population',
  'configure_audit_risk_and_plan',
  'preview_audit_selection',
  'generate_audit_selection_seed',
  'finalise_audit_selection',
  'revise_audit_selection',
  'reopen_audit_project',
  'export_audit_selection_workbook',
  'save_audit_sample_to_ledvik_folder',
  'open_sample_working_paper',
  'audit_import_rows',
  'audit_import_movements',
  'audit_snapshot_evidence',
  'get_audit_method_disclosure',
  'pick_and_read_engagement_ledger',
  'read_engagement_ledger_path',
  'import_engagement_ledger',
  'get_engagement_ledger_view',
  'remove_engagement_ledger',
  'slice_engagement_ledger_to_section',
  'preview_audit_selection_pair',
  'finalise_audit_selection_pair',
  'save_gl_template',
];
