// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  CurrentClient,
  EngagementSample,
  JournalReportGrid,
  PapersRootStatus,
  SavedSampleFiles,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface JournalPickerCommandTable {
  set_papers_root: {
    args: { path: string };
    reply: PapersRootStatus;
  };
  papers_root_status: {
    args: Record<string, never>;
    reply: PapersRootStatus;
  };
  adopt_launcher_client: {
    args: { clientName: string; yearEnd: string };
    reply: void;
  };
  launcher_client_changed: {
    args: Record<string, never>;
    reply: CurrentClient | null;
  };
  save_engagement_backup: {
    args: { json: string; suggestedName: string };
    reply: string | null;
  };
  save_sample_copy: {
    args: { xlsxBytes: number[]; json: string | null; packetLength: number | null; suggestedName: string };
    reply: SavedSampleFiles | null;
  };
  save_sample_to_engagement: {
    args: { xlsxBytes: number[]; json: string | null; packetLength: number | null; clientName: string; yearEnd: string; replaceDamaged: boolean | null };
    reply: SavedSampleFiles;
  };
  read_engagement_sample: {
    args: { clientName: string; yearEnd: string };
    reply: EngagementSample | null;
  };
  read_journal_report_grid: {
    args: { bytes: number[] };
    reply: JournalReportGrid;
  };
}

export type JournalPickerCommandTableName = keyof JournalPickerCommandTable;

/** The command names in table order. */
export const JournalPickerCommandTableNames: readonly JournalPickerCommandTableName[] = [
  'set_papers_root',
  'papers_root_status',
  'adopt_launcher_client',
  'launcher_client_changed',
  'save_engagement_backup',
  'save_sample_copy',
  'save_sample_to_engagement',
  'read_engagement_sample',
  'read_journal_report_grid',
];
