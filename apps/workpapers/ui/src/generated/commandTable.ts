// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface WorkpapersCommandTable {
  statement_kind: {
    args: Record<string, never>;
    reply: string;
  };
  tool_route: {
    args: Record<string, never>;
    reply: string | null;
  };
  trade_kind: {
    args: Record<string, never>;
    reply: { kind: string | null; client: string | null; yearEnd: string | null };
  };
  adopt_audit_sample: {
    args: { path: string };
    reply: unknown;
  };
  adopt_audit_sample_if_present: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  adopt_launcher_client: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  adopt_trial_balance_if_present: {
    args: { clientName: string; yearEnd: string; performanceMateriality: unknown; movementPercent: unknown; movementOfPmPercent: unknown; accountCodes: unknown };
    reply: unknown;
  };
  backup_working_paper: {
    args: { json: unknown; suggestedName: string };
    reply: unknown;
  };
  balance_export: {
    args: { name: string; bytes: number[] };
    reply: unknown;
  };
  create_engagement: {
    args: { engagement: unknown };
    reply: unknown;
  };
  export_procedure_library: {
    args: { procedures: unknown };
    reply: unknown;
  };
  export_revenue_working_paper: {
    args: { bytes: number[]; suggestedName: string; legacyEvidence: unknown | null };
    reply: unknown;
  };
  import_sample_template: {
    args: { path: string };
    reply: unknown;
  };
  import_selected_trial_balance: {
    args: { path: string; performanceMateriality: unknown; movementPercent: unknown; movementOfPmPercent: unknown; accountCodes: unknown; selection: unknown; yearEnd: string };
    reply: unknown;
  };
  import_trial_balance: {
    args: { path: string; performanceMateriality: unknown; movementPercent: unknown; movementOfPmPercent: unknown; accountCodes: unknown; selection: unknown | null; yearEnd: string | null };
    reply: unknown;
  };
  inspect_trial_balance_measures: {
    args: { path: string; yearEnd: string | null };
    reply: unknown;
  };
  install_procedure_library: {
    args: { source: unknown; expectedSha256: string };
    reply: unknown;
  };
  launcher_client_changed: {
    args: Record<string, never>;
    reply: unknown;
  };
  list_engagements: {
    args: Record<string, never>;
    reply: unknown;
  };
  load_paper: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  load_preparer: {
    args: Record<string, never>;
    reply: unknown;
  };
  new_paper: {
    args: { basis: unknown };
    reply: unknown;
  };
  open_engagement: {
    args: { path: string };
    reply: unknown;
  };
  open_engagement_by_client: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  paper_recovery_status: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  papers_root_status: {
    args: Record<string, never>;
    reply: unknown;
  };
  plan_procedure_update: {
    args: { paper: unknown; basis: unknown; library: unknown };
    reply: unknown;
  };
  preview_procedure_library: {
    args: { source: unknown };
    reply: unknown;
  };
  procedure_library_status: {
    args: Record<string, never>;
    reply: unknown;
  };
  read_cleaned_gl_text: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  read_paper_general_ledger: {
    args: { yearEnd: string; path: string | null; fileName: string | null; bytes: number[] | null };
    reply: unknown;
  };
  reconcile_population_to_gl: {
    args: { clientName: string; yearEnd: string; accountCodes: string[] };
    reply: unknown;
  };
  restore_paper_from_backup: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  reveal_in_folder: {
    args: { path: string };
    reply: unknown;
  };
  rollback_procedure_library: {
    args: Record<string, never>;
    reply: unknown;
  };
  save_engagement: {
    args: { engagement: unknown };
    reply: unknown;
  };
  save_paper: {
    args: { clientName: string; yearEnd: string; paper: unknown };
    reply: unknown;
  };
  save_preparer: {
    args: { preparer: unknown };
    reply: unknown;
  };
  seeded_procedures: {
    args: Record<string, never>;
    reply: unknown;
  };
  set_papers_root: {
    args: { path: string };
    reply: unknown;
  };
  start_new_paper_after_damage: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  balance_adopt_tb: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  balance_context: {
    args: { client: string | null; year: string | null };
    reply: unknown;
  };
  balance_load: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  balance_recovery: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  balance_restore: {
    args: { kind: string; client: string; year: string; currentToken: string | null; backupToken: string };
    reply: unknown;
  };
  balance_save: {
    args: { kind: string; client: string; year: string; paper: unknown; token: string | null };
    reply: unknown;
  };
  trade_adopt_tb: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  trade_compare: {
    args: { kind: string; client: string; year: string; current: unknown; prior: unknown; options: unknown; currency: string };
    reply: unknown;
  };
  trade_export: {
    args: { name: string; bytes: number[] };
    reply: unknown;
  };
  trade_import_ageing: {
    args: { kind: string; client: string; year: string; path: string; options: unknown };
    reply: unknown;
  };
  trade_load: {
    args: { kind: string; client: string; year: string; keep: boolean | null };
    reply: unknown;
  };
  trade_pick_payments: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  trade_reveal_folder: {
    args: { path: string };
    reply: unknown;
  };
  trade_sample: {
    args: { request: unknown };
    reply: unknown;
  };
  trade_recovery: {
    args: { kind: string; client: string; year: string };
    reply: unknown;
  };
  trade_restore: {
    args: { kind: string; client: string; year: string; currentToken: string | null; backupToken: string };
    reply: unknown;
  };
  trade_save: {
    args: { kind: string; client: string; year: string; paper: unknown; token: string | null };
    reply: unknown;
  };
  borrowings_handoff_open: {
    args: Record<string, never>;
    reply: unknown;
  };
  borrowings_handoff_save: {
    args: { packet: unknown };
    reply: unknown;
  };
  borrowings_paper_open: {
    args: Record<string, never>;
    reply: unknown;
  };
  borrowings_paper_save: {
    args: { paper: unknown };
    reply: unknown;
  };
  capital_paper_open: {
    args: Record<string, never>;
    reply: unknown;
  };
  capital_paper_save: {
    args: { paper: unknown };
    reply: unknown;
  };
  cash_paper_open: {
    args: Record<string, never>;
    reply: unknown;
  };
  cash_paper_save: {
    args: { paper: unknown };
    reply: unknown;
  };
  file_paper_open: {
    args: Record<string, never>;
    reply: unknown;
  };
  file_paper_save: {
    args: { paper: unknown };
    reply: unknown;
  };
  file_paper_shared_state: {
    args: Record<string, never>;
    reply: unknown;
  };
  file_paper_store_bank_activity: {
    args: { packet: unknown };
    reply: unknown;
  };
  file_paper_store_bank_recon: {
    args: { packet: unknown };
    reply: unknown;
  };
  file_paper_store_trial_balance: {
    args: { packet: unknown };
    reply: unknown;
  };
  file_paper_trial_balance: {
    args: Record<string, never>;
    reply: unknown;
  };
  analyse_gl_entry: {
    args: { clientName: string; yearEnd: string; reference: string };
    reply: unknown;
  };
  gl_analyser_account: {
    args: { clientName: string; yearEnd: string; accountCode: string };
    reply: unknown;
  };
  gl_analyser_accounts: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  gl_analyser_open: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  gl_analyser_pin: {
    args: { clientName: string; yearEnd: string; postingId: string; note: string; preparer: string };
    reply: unknown;
  };
  gl_analyser_search: {
    args: { clientName: string; yearEnd: string; query: string; page: number; pageSize: number };
    reply: unknown;
  };
  gl_analyser_trace_note: {
    args: { clientName: string; yearEnd: string; id: string; note: string };
    reply: unknown;
  };
  gl_analyser_traces: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  gl_analyser_transaction: {
    args: { clientName: string; yearEnd: string; postingId: string };
    reply: unknown;
  };
  gl_analyser_unpin: {
    args: { clientName: string; yearEnd: string; id: string };
    reply: unknown;
  };
  tool_context: {
    args: Record<string, never>;
    reply: unknown;
  };
  disclosure_adopt_framework: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  disclosure_install_library: {
    args: { bytes: number[]; sha256: string };
    reply: unknown;
  };
  disclosure_open: {
    args: { clientName: string; yearEnd: string };
    reply: unknown;
  };
  disclosure_preview_library: {
    args: { bytes: number[] };
    reply: unknown;
  };
  disclosure_rollback_library: {
    args: Record<string, never>;
    reply: unknown;
  };
  disclosure_set_answer: {
    args: { clientName: string; yearEnd: string; itemId: string; compliance: unknown; reason: unknown; comment: unknown };
    reply: unknown;
  };
  disclosure_set_basis: {
    args: { clientName: string; yearEnd: string; periodStart: unknown | null; smeEdition: unknown | null; earlyAdoption: unknown; presentation: unknown | null; presentationEarly: unknown };
    reply: unknown;
  };
  disclosure_set_finding: {
    args: { clientName: string; yearEnd: string; itemId: string; proposedCorrection: unknown; clientCorrected: unknown; clearedBy: unknown };
    reply: unknown;
  };
  disclosure_set_note: {
    args: { clientName: string; yearEnd: string; itemId: string; note: string };
    reply: unknown;
  };
  disclosure_set_prior: {
    args: { clientName: string; yearEnd: string; bring: unknown };
    reply: unknown;
  };
  disclosure_set_reference: {
    args: { clientName: string; yearEnd: string; indexReference: string };
    reply: unknown;
  };
  disclosure_set_screener: {
    args: { clientName: string; yearEnd: string; id: string; answer: unknown };
    reply: unknown;
  };
  disclosure_sign: {
    args: { clientName: string; yearEnd: string; role: string; name: string };
    reply: unknown;
  };
}

export type WorkpapersCommandTableName = keyof WorkpapersCommandTable;

/** The command names in table order. */
export const WorkpapersCommandTableNames: readonly WorkpapersCommandTableName[] = [
  'statement_kind',
  'tool_route',
  'trade_kind',
  'adopt_audit_sample',
  'adopt_audit_sample_if_present',
  'adopt_launcher_client',
  'adopt_trial_balance_if_present',
  'backup_working_paper',
  'balance_export',
  'create_engagement',
  'export_procedure_library',
  'export_revenue_working_paper',
  'import_sample_template',
  'import_selected_trial_balance',
  'import_trial_balance',
  'inspect_trial_balance_measures',
  'install_procedure_library',
  'launcher_client_changed',
  'list_engagements',
  'load_paper',
  'load_preparer',
  'new_paper',
  'open_engagement',
  'open_engagement_by_client',
  'paper_recovery_status',
  'papers_root_status',
  'plan_procedure_update',
  'preview_procedure_library',
  'procedure_library_status',
  'read_cleaned_gl_text',
  'read_paper_general_ledger',
  'reconcile_population_to_gl',
  'restore_paper_from_backup',
  'reveal_in_folder',
  'rollback_procedure_library',
  'save_engagement',
  'save_paper',
  'save_preparer',
  'seeded_procedures',
  'set_papers_root',
  'start_new_paper_after_damage',
  'balance_adopt_tb',
  'balance_context',
  'balance_load',
  'balance_recovery',
  'balance_restore',
  'balance_save',
  'trade_adopt_tb',
  'trade_compare',
  'trade_export',
  'trade_import_ageing',
  'trade_load',
  'trade_pick_payments',
  'trade_reveal_folder',
  'trade_sample',
  'trade_recovery',
  'trade_restore',
  'trade_save',
  'borrowings_handoff_open',
  'borrowings_handoff_save',
  'borrowings_paper_open',
  'borrowings_paper_save',
  'capital_paper_open',
  'capital_paper_save',
  'cash_paper_open',
  'cash_paper_save',
  'file_paper_open',
  'file_paper_save',
  'file_paper_shared_state',
  'file_paper_store_bank_activity',
  'file_paper_store_bank_recon',
  'file_paper_store_trial_balance',
  'file_paper_trial_balance',
  'analyse_gl_entry',
  'gl_analyser_account',
  'gl_analyser_accounts',
  'gl_analyser_open',
  'gl_analyser_pin',
  'gl_analyser_search',
  'gl_analyser_trace_note',
  'gl_analyser_traces',
  'gl_analyser_transaction',
  'gl_analyser_unpin',
  'tool_context',
  'disclosure_adopt_framework',
  'disclosure_install_library',
  'disclosure_open',
  'disclosure_preview_library',
  'disclosure_rollback_library',
  'disclosure_set_answer',
  'disclosure_set_basis',
  'disclosure_set_finding',
  'disclosure_set_note',
  'disclosure_set_prior',
  'disclosure_set_reference',
  'disclosure_set_screener',
  'disclosure_sign',
];
