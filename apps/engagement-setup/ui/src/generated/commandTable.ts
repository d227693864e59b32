// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  DeletionPreview,
  EngagementListReply,
  Preparer,
  SetupPaper,
  ToolAvailability,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface SetupCommandTable {
  launch_ledger_tidy: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_sample_planner: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_journal_picker: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_records_review_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_workpapers: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_other_income_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_investment_income_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_operating_gains_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_finance_cost_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_cost_of_sales_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_operating_expenses_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_ppe_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_loans_to_group_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_loans_from_group_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_financial_liabilities_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_other_financial_assets_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_prepayments_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_trade_debtors_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_trade_creditors_wp: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_gl_analyser: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_disclosure_checklist: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_analytical_review: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_cash_and_bank: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_capital_and_reserves: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  launch_borrowings_and_loans: {
    args: { clientName: string | null; yearEnd: string | null };
    reply: 'launched';
  };
  papers_home_status: {
    args: Record<string, never>;
    reply: EngagementListReply;
  };
  audit_tool_availability: {
    args: Record<string, never>;
    reply: ToolAvailability[];
  };
  pick_papers_folder: {
    args: Record<string, never>;
    reply: string | null;
  };
  set_papers_root: {
    args: { path: string };
    reply: EngagementListReply;
  };
  set_current_client: {
    args: { clientName: string; yearEnd: string };
    reply: null;
  };
  load_preparer: {
    args: Record<string, never>;
    reply: Preparer | null;
  };
  save_preparer: {
    args: { preparer: Preparer };
    reply: null;
  };
  create_engagement: {
    args: { clientName: string; yearEnd: string; overall: string; performance: string; clearlyTrivial: string; framework: string; accountingSystem: string; yearEndConfirmed: boolean | null; yearEndNote: string | null };
    reply: EngagementListReply;
  };
  preview_engagement_deletion: {
    args: { clientName: string; yearEnd: string };
    reply: DeletionPreview;
  };
  delete_engagement: {
    args: { clientName: string; yearEnd: string };
    reply: EngagementListReply;
  };
  pick_opening_balance_workbook: {
    args: { root: string; clientName: string; yearEnd: string };
    reply: unknown;
  };
  read_opening_balance_workbook: {
    args: { root: string; clientName: string; yearEnd: string; token: string };
    reply: Uint8Array;
  };
  discard_opening_balance_workbook: {
    args: { token: string };
    reply: null;
  };
  load_opening_balance_setup: {
    args: { root: string; clientName: string; yearEnd: string };
    reply: SetupPaper | null;
  };
  save_opening_balance_setup: {
    args: { root: string; clientName: string; yearEnd: string; paper: SetupPaper };
    reply: SetupPaper;
  };
  describe_opening_balance_setup_damage: {
    args: { root: string; clientName: string; yearEnd: string };
    reply: { file: string; backup: string | null };
  };
  recover_opening_balance_setup: {
    args: { root: string; clientName: string; yearEnd: string; fromBackup: boolean };
    reply: SetupPaper | null;
  };
  export_opening_balance_working_paper: {
    args: { root: string; clientName: string; yearEnd: string; frozenRevision: number; bytes: number[]; suggestedName: string };
    reply: string | null;
  };
}

export type SetupCommandTableName = keyof SetupCommandTable;

/** The command names in table order. */
export const SetupCommandTableNames: readonly SetupCommandTableName[] = [
  'launch_ledger_tidy',
  'launch_sample_planner',
  'launch_journal_picker',
  'launch_records_review_wp',
  'launch_workpapers',
  'launch_other_income_wp',
  'launch_investment_income_wp',
  'launch_operating_gains_wp',
  'launch_finance_cost_wp',
  'launch_cost_of_sales_wp',
  'launch_operating_expenses_wp',
  'launch_ppe_wp',
  'launch_loans_to_group_wp',
  'launch_loans_from_group_wp',
  'launch_financial_liabilities_wp',
  'launch_other_financial_assets_wp',
  'launch_prepayments_wp',
  'launch_trade_debtors_wp',
  'launch_trade_creditors_wp',
  'launch_gl_analyser',
  'launch_disclosure_checklist',
  'launch_analytical_review',
  'launch_cash_and_bank',
  'launch_capital_and_reserves',
  'launch_borrowings_and_loans',
  'papers_home_status',
  'audit_tool_availability',
  'pick_papers_folder',
  'set_papers_root',
  'set_current_client',
  'load_preparer',
  'save_preparer',
  'create_engagement',
  'preview_engagement_deletion',
  'delete_engagement',
  'pick_opening_balance_workbook',
  'read_opening_balance_workbook',
  'discard_opening_balance_workbook',
  'load_opening_balance_setup',
  'save_opening_balance_setup',
  'describe_opening_balance_setup_damage',
  'recover_opening_balance_setup',
  'export_opening_balance_working_paper',
];
