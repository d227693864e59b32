// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  ToolAvailability,
  UpdateState,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface LauncherCommandTable {
  audit_suite_availability: {
    args: Record<string, never>;
    reply: ToolAvailability;
  };
  backup_toolkit: {
    args: { passphrase: string | null };
    reply: unknown;
  };
  interrupted_restore_notice: {
    args: Record<string, never>;
    reply: string | null;
  };
  launch_audit_suite: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_diesel: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_ldg: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_lease: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_loans: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_scrubber: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_tax: {
    args: Record<string, never>;
    reply: 'launched';
  };
  launch_vat: {
    args: Record<string, never>;
    reply: 'launched';
  };
  open_update_download_page: {
    args: { url: string };
    reply: null;
  };
  restore_apply: {
    args: { path: string; passphrase: string | null };
    reply: unknown;
  };
  restore_pick_backup: {
    args: Record<string, never>;
    reply: unknown;
  };
  restore_preview: {
    args: { path: string; passphrase: string | null };
    reply: unknown;
  };
  tool_availability: {
    args: Record<string, never>;
    reply: ToolAvailability[];
  };
  update_state: {
    args: Record<string, never>;
    reply: UpdateState;
  };
}

export type LauncherCommandTableName = keyof LauncherCommandTable;

/** The command names in table order. */
export const LauncherCommandTableNames: readonly LauncherCommandTableName[] = [
  'audit_suite_availability',
  'backup_toolkit',
  'interrupted_restore_notice',
  'launch_audit_suite',
  'launch_diesel',
  'launch_ldg',
  'launch_lease',
  'launch_loans',
  'launch_scrubber',
  'launch_tax',
  'launch_vat',
  'open_update_download_page',
  'restore_apply',
  'restore_pick_backup',
  'restore_preview',
  'tool_availability',
  'update_state',
];
