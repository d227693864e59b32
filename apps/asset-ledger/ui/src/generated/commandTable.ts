// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  AppConfig,
  CsvGrid,
  CsvOutline,
  LoadResponse,
  PickedImportFile,
  RegisterFolder,
  RegisterSummary,
  WorkbookGrid,
  WorkbookOutline,
  WorkbookSheetBatch,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface AssetLedgerCommandTable {
  get_app_config: {
    args: Record<string, never>;
    reply: AppConfig;
  };
  save_app_config: {
    args: { config: AppConfig };
    reply: null;
  };
  set_storage_directory: {
    args: { path: string };
    reply: string;
  };
  get_clients_dir: {
    args: Record<string, never>;
    reply: string;
  };
  list_registers: {
    args: Record<string, never>;
    reply: RegisterSummary[];
  };
  list_register_folder: {
    args: Record<string, never>;
    reply: RegisterFolder;
  };
  load_register: {
    args: { path: string };
    reply: LoadResponse;
  };
  save_register: {
    args: { path: string; data: unknown; revision: number };
    reply: number;
  };
  create_register: {
    args: { companyName: string };
    reply: string;
  };
  delete_register: {
    args: { path: string };
    reply: null;
  };
  backup_active_register: {
    args: { filename: string; data: unknown };
    reply: null;
  };
  restore_register_from_backup: {
    args: { registerPath: string };
    reply: unknown;
  };
  write_binary_file: {
    args: { path: string; bytes: number[] };
    reply: null;
  };
  pick_import_file: {
    args: { kind: string };
    reply: PickedImportFile | null;
  };
  read_import_workbook: {
    args: { bytes: number[]; leaveOut: string[] | null; rowLimit: number | null };
    reply: WorkbookGrid;
  };
  read_import_csv: {
    args: { bytes: number[] };
    reply: CsvGrid;
  };
  open_import_workbook: {
    args: { bytes: number[] };
    reply: WorkbookOutline;
  };
  open_import_csv: {
    args: { bytes: number[] };
    reply: CsvOutline;
  };
  read_import_workbook_sheets: {
    args: { reading: number; cells: number };
    reply: WorkbookSheetBatch;
  };
  close_import_workbook: {
    args: { reading: number };
    reply: null;
  };
}

export type AssetLedgerCommandTableName = keyof AssetLedgerCommandTable;

/** The command names in table order. */
export const AssetLedgerCommandTableNames: readonly AssetLedgerCommandTableName[] = [
  'get_app_config',
  'save_app_config',
  'set_storage_directory',
  'get_clients_dir',
  'list_registers',
  'list_register_folder',
  'load_register',
  'save_register',
  'create_register',
  'delete_register',
  'backup_active_register',
  'restore_register_from_backup',
  'write_binary_file',
  'pick_import_file',
  'read_import_workbook',
  'read_import_csv',
  'open_import_workbook',
  'open_import_csv',
  'read_import_workbook_sheets',
  'close_import_workbook',
];
