// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  AppConfig,
  ApplyEntityPrimeRequest,
  CompanyProfile,
  DeleteLeaseRequest,
  ExportLeaseToExcelRequest,
  GeneratePortfolioReportingRequest,
  ImportLeasesRequest,
  LeaseInput,
  ModifyLeaseRequest,
  PreviewEntityPrimeRequest,
  SaveLeaseRequest,
  WorkspaceState,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface LeaseCommandTable {
  get_app_config: {
    args: Record<string, never>;
    reply: AppConfig;
  };
  save_app_config: {
    args: { config: AppConfig };
    reply: null;
  };
  get_companies: {
    args: Record<string, never>;
    reply: WorkspaceState;
  };
  create_company: {
    args: { name: string; framework: string; financialYearEndMonth: number };
    reply: CompanyProfile;
  };
  set_active_company: {
    args: { id: string };
    reply: WorkspaceState;
  };
  delete_company: {
    args: { id: string };
    reply: WorkspaceState;
  };
  delete_entity_with_archive: {
    args: { entityId: string };
    reply: WorkspaceState;
  };
  compile_lease: {
    args: { input: LeaseInput };
    reply: unknown;
  };
  derive_modification_rate: {
    args: { input: LeaseInput; effectiveDate: string; newPaymentAmount: number };
    reply: unknown;
  };
  preview_ad_hoc_period: {
    args: { input: LeaseInput; effectiveDate: string };
    reply: unknown;
  };
  preview_schedule: {
    args: { input: LeaseInput };
    reply: unknown;
  };
  derive_modification_payment: {
    args: { input: LeaseInput; effectiveDate: string; newBorrowingRatePercent: number };
    reply: unknown;
  };
  preview_entity_prime: {
    args: { request: PreviewEntityPrimeRequest };
    reply: unknown;
  };
  apply_entity_prime: {
    args: { request: ApplyEntityPrimeRequest };
    reply: unknown;
  };
  fetch_published_prime: {
    args: Record<string, never>;
    reply: Uint8Array;
  };
  fetch_published_absa_prime: {
    args: Record<string, never>;
    reply: Uint8Array;
  };
  open_published_prime_source: {
    args: Record<string, never>;
    reply: null;
  };
  open_published_absa_prime_source: {
    args: Record<string, never>;
    reply: null;
  };
  get_leases: {
    args: Record<string, never>;
    reply: unknown;
  };
  get_lease_schedule: {
    args: { activeCompanyId: string; leaseId: string };
    reply: unknown;
  };
  save_lease: {
    args: { request: SaveLeaseRequest; readRevision: string | null };
    reply: unknown;
  };
  delete_lease: {
    args: { request: DeleteLeaseRequest };
    reply: unknown;
  };
  delete_lease_with_archive: {
    args: { leaseId: string; activeCompanyId: string };
    reply: unknown;
  };
  modify_lease: {
    args: { request: ModifyLeaseRequest; readRevision: string | null };
    reply: unknown;
  };
  generate_consolidated_disclosure: {
    args: { request: GeneratePortfolioReportingRequest };
    reply: unknown;
  };
  get_lease_register_path: {
    args: Record<string, never>;
    reply: string;
  };
  write_text_file: {
    args: { path: string; contents: string };
    reply: null;
  };
  write_binary_file: {
    args: { path: string; bytes: number[] };
    reply: null;
  };
  generate_lease_import_template: {
    args: Record<string, never>;
    reply: Uint8Array;
  };
  save_lease_import_template: {
    args: Record<string, never>;
    reply: unknown;
  };
  import_leases: {
    args: { request: ImportLeasesRequest };
    reply: unknown;
  };
  export_leases_to_excel: {
    args: { request: GeneratePortfolioReportingRequest };
    reply: unknown;
  };
  export_lease_to_excel: {
    args: { request: ExportLeaseToExcelRequest };
    reply: unknown;
  };
  export_audit_trail_csv: {
    args: { contents: string; suggestedName: string | null };
    reply: unknown;
  };
  export_lease_case_csv: {
    args: { activeCompanyId: string; leaseId: string };
    reply: unknown;
  };
  get_start_up_notice: {
    args: Record<string, never>;
    reply: string | null;
  };
}

export type LeaseCommandTableName = keyof LeaseCommandTable;

/** The command names in table order. */
export const LeaseCommandTableNames: readonly LeaseCommandTableName[] = [
  'get_app_config',
  'save_app_config',
  'get_companies',
  'create_company',
  'set_active_company',
  'delete_company',
  'delete_entity_with_archive',
  'compile_lease',
  'derive_modification_rate',
  'preview_ad_hoc_period',
  'preview_schedule',
  'derive_modification_payment',
  'preview_entity_prime',
  'apply_entity_prime',
  'fetch_published_prime',
  'fetch_published_absa_prime',
  'open_published_prime_source',
  'open_published_absa_prime_source',
  'get_leases',
  'get_lease_schedule',
  'save_lease',
  'delete_lease',
  'delete_lease_with_archive',
  'modify_lease',
  'generate_consolidated_disclosure',
  'get_lease_register_path',
  'write_text_file',
  'write_binary_file',
  'generate_lease_import_template',
  'save_lease_import_template',
  'import_leases',
  'export_leases_to_excel',
  'export_lease_to_excel',
  'export_audit_trail_csv',
  'export_lease_case_csv',
  'get_start_up_notice',
];
