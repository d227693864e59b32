// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  DieselWorkspace,
  DocumentLoadResult,
  DocumentSaveResult,
  EntityRemovalResult,
  LdgRegisterList,
  LdgRegisterRead,
  RetainedFile,
  StoredEvidenceFile,
  StoredEvidenceRemoval,
  WorkspaceLoadResult,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface FuelCommandTable {
  load_diesel_workspace: {
    args: Record<string, never>;
    reply: WorkspaceLoadResult;
  };
  save_diesel_workspace: {
    args: { expectedRevision: number; workspace: DieselWorkspace };
    reply: DieselWorkspace;
  };
  load_diesel_document: {
    args: { entityId: string };
    reply: DocumentLoadResult;
  };
  save_diesel_document: {
    args: { entityId: string; expectedWorkspaceRevision: number; allowUnregisteredEntity: boolean; document: unknown; expectedDocumentRevision: string };
    reply: DocumentSaveResult;
  };
  save_diesel_document_changes: {
    args: { entityId: string; expectedWorkspaceRevision: number; allowUnregisteredEntity: boolean; changes: unknown; expectedDocumentRevision: string };
    reply: DocumentSaveResult;
  };
  delete_diesel_entity: {
    args: { entityId: string; backupPath: string; expectedBackupBytes: number; expectedBackupSha256: string; nextWorkspace: DieselWorkspace };
    reply: EntityRemovalResult;
  };
  delete_diesel_entity_without_backup: {
    args: { entityId: string; nextWorkspace: DieselWorkspace };
    reply: EntityRemovalResult;
  };
  get_diesel_data_dir: {
    args: Record<string, never>;
    reply: string;
  };
  list_ldg_registers: {
    args: Record<string, never>;
    reply: LdgRegisterList;
  };
  read_ldg_register: {
    args: { path: string };
    reply: LdgRegisterRead;
  };
  save_sheet_print_html: {
    args: { html: string; suggestedName: string };
    reply: string | null;
  };
  open_sheet_print_html: {
    args: { html: string; suggestedName: string };
    reply: string;
  };
  render_sheet_pdf: {
    args: { html: string; suggestedName: string };
    reply: string;
  };
  export_diesel_json_backup: {
    args: { bytes: number[]; suggestedName: string };
    reply: string | null;
  };
  export_diesel_evidence_workbook: {
    args: { bytes: number[]; suggestedName: string };
    reply: string | null;
  };
  read_returned_weekly_sheet_pdf: {
    args: { sourcePath: string };
    reply: Uint8Array;
  };
  store_returned_weekly_sheet_pdf: {
    args: { entityId: string; sourcePath: string; expectedSha256: string };
    reply: StoredEvidenceFile;
  };
  read_returned_weekly_sheet_image: {
    args: { sourcePath: string };
    reply: Uint8Array;
  };
  store_returned_weekly_sheet_image: {
    args: { entityId: string; sourcePath: string; expectedSha256: string };
    reply: StoredEvidenceFile;
  };
  list_diesel_retention_files: {
    args: { entityId: string };
    reply: RetainedFile[];
  };
  read_diesel_retention_file: {
    args: { entityId: string; relativePath: string };
    reply: Uint8Array;
  };
  delete_diesel_entity_stored_evidence: {
    args: { entityId: string };
    reply: StoredEvidenceRemoval;
  };
}

export type FuelCommandTableName = keyof FuelCommandTable;

/** The command names in table order. */
export const FuelCommandTableNames: readonly FuelCommandTableName[] = [
  'load_diesel_workspace',
  'save_diesel_workspace',
  'load_diesel_document',
  'save_diesel_document',
  'save_diesel_document_changes',
  'delete_diesel_entity',
  'delete_diesel_entity_without_backup',
  'get_diesel_data_dir',
  'list_ldg_registers',
  'read_ldg_register',
  'save_sheet_print_html',
  'open_sheet_print_html',
  'render_sheet_pdf',
  'export_diesel_json_backup',
  'export_diesel_evidence_workbook',
  'read_returned_weekly_sheet_pdf',
  'store_returned_weekly_sheet_pdf',
  'read_returned_weekly_sheet_image',
  'store_returned_weekly_sheet_image',
  'list_diesel_retention_files',
  'read_diesel_retention_file',
  'delete_diesel_entity_stored_evidence',
];
