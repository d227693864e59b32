// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  CurrentClient,
  Engagement,
  JournalPickerAdoption,
  JournalsImport,
  Paper,
  PaperRecoveryStatus,
  PapersRootStatus,
  Preparer,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface RecordsReviewCommandTable {
  create_engagement: {
    args: { engagement: Engagement };
    reply: Engagement;
  };
  open_engagement: {
    args: { path: string };
    reply: Engagement;
  };
  open_engagement_by_client: {
    args: { clientName: string; yearEnd: string };
    reply: Engagement;
  };
  save_engagement: {
    args: { engagement: Engagement };
    reply: Engagement;
  };
  load_paper: {
    args: { clientName: string; yearEnd: string };
    reply: Paper | null;
  };
  load_paper_text: {
    args: { clientName: string; yearEnd: string };
    reply: Uint8Array | null;
  };
  save_paper: {
    args: { clientName: string; yearEnd: string; paper: Paper };
    reply: Paper;
  };
  paper_recovery_status: {
    args: { clientName: string; yearEnd: string };
    reply: PaperRecoveryStatus;
  };
  restore_paper_from_backup: {
    args: { clientName: string; yearEnd: string };
    reply: Paper;
  };
  start_new_paper_after_damage: {
    args: { clientName: string; yearEnd: string };
    reply: void;
  };
  set_papers_root: {
    args: { path: string };
    reply: PapersRootStatus;
  };
  papers_root_status: {
    args: Record<string, never>;
    reply: PapersRootStatus;
  };
  load_preparer: {
    args: Record<string, never>;
    reply: Preparer | null;
  };
  save_preparer: {
    args: { preparer: Preparer };
    reply: void;
  };
  adopt_launcher_client: {
    args: { clientName: string; yearEnd: string };
    reply: void;
  };
  launcher_client_changed: {
    args: Record<string, never>;
    reply: CurrentClient | null;
  };
  export_records_review_paper: {
    args: { bytes: number[]; suggestedName: string };
    reply: string | null;
  };
  backup_working_paper: {
    args: { json: string; suggestedName: string };
    reply: string | null;
  };
  adopt_journal_picker_folder: {
    args: { path: string };
    reply: JournalPickerAdoption;
  };
  import_engagement_journal_sample: {
    args: { clientName: string; yearEnd: string; associationConfirmed: boolean };
    reply: JournalsImport;
  };
  import_journals: {
    args: { path: string; clientName: string; yearEnd: string; associationConfirmed: boolean };
    reply: JournalsImport;
  };
}

export type RecordsReviewCommandTableName = keyof RecordsReviewCommandTable;

/** The command names in table order. */
export const RecordsReviewCommandTableNames: readonly RecordsReviewCommandTableName[] = [
  'create_engagement',
  'open_engagement',
  'open_engagement_by_client',
  'save_engagement',
  'load_paper',
  'load_paper_text',
  'save_paper',
  'paper_recovery_status',
  'restore_paper_from_backup',
  'start_new_paper_after_damage',
  'set_papers_root',
  'papers_root_status',
  'load_preparer',
  'save_preparer',
  'adopt_launcher_client',
  'launcher_client_changed',
  'export_records_review_paper',
  'backup_working_paper',
  'adopt_journal_picker_folder',
  'import_engagement_journal_sample',
  'import_journals',
];
