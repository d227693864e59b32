// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  CleaningSession,
  CurrentClient,
  ExportReceipt,
  FateOverride,
  LaunchTarget,
  LayoutMapping,
  LayoutReading,
  OpenedWorkbook,
  SourceRowPage,
  SourceWindow,
  StoredSession,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface LedgerTidyCommandTable {
  adopt_launcher_client: {
    args: { clientName: string; yearEnd: string };
    reply: void;
  };
  apply_layout: {
    args: { path: string; mapping: LayoutMapping; fateOverrides: FateOverride[]; sourceDigest: string | null };
    reply: LayoutReading;
  };
  clear_workbook: {
    args: Record<string, never>;
    reply: void;
  };
  export_cleaned: {
    args: { path: string; mapping: LayoutMapping; fateOverrides: FateOverride[]; sourceDigest: string | null };
    reply: ExportReceipt | null;
  };
  launch_target: {
    args: Record<string, never>;
    reply: LaunchTarget;
  };
  launcher_client_changed: {
    args: Record<string, never>;
    reply: CurrentClient | null;
  };
  load_session: {
    args: Record<string, never>;
    reply: StoredSession;
  };
  open_source_workbook: {
    args: { path: string };
    reply: OpenedWorkbook;
  };
  pick_source_workbook: {
    args: Record<string, never>;
    reply: OpenedWorkbook | null;
  };
  preview_layout: {
    args: { path: string; mapping: LayoutMapping };
    reply: LayoutReading;
  };
  preview_source_window: {
    args: { path: string; sourceDigest: string; sheetName: string; anchor: number };
    reply: SourceWindow;
  };
  review_source_rows: {
    args: { path: string; mapping: LayoutMapping; fateOverrides: FateOverride[]; sourceDigest: string | null; kind: 'blocked' | 'excluded'; offset: number };
    reply: SourceRowPage;
  };
  save_session: {
    args: { session: CleaningSession; revision: string | null };
    reply: string;
  };
}

export type LedgerTidyCommandTableName = keyof LedgerTidyCommandTable;

/** The command names in table order. */
export const LedgerTidyCommandTableNames: readonly LedgerTidyCommandTableName[] = [
  'adopt_launcher_client',
  'apply_layout',
  'clear_workbook',
  'export_cleaned',
  'launch_target',
  'launcher_client_changed',
  'load_session',
  'open_source_workbook',
  'pick_source_workbook',
  'preview_layout',
  'preview_source_window',
  'review_source_rows',
  'save_session',
];
