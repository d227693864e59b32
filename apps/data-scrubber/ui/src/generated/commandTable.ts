// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  DirEntryInfo,
  RecoveredText,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface ScrubberCommandTable {
  read_file_b64: {
    args: { path: string };
    reply: Uint8Array;
  };
  write_file_b64: {
    args: { path: string; bytes: number[]; overwrite: boolean };
    reply: null;
  };
  read_text_file: {
    args: { path: string };
    reply: string;
  };
  read_text_file_recoverable: {
    args: { path: string };
    reply: RecoveredText;
  };
  restore_text_file_from_backup: {
    args: { path: string };
    reply: RecoveredText;
  };
  write_text_file: {
    args: { path: string; contents: string; overwrite: boolean };
    reply: null;
  };
  path_exists: {
    args: { path: string };
    reply: boolean;
  };
  create_dir_all: {
    args: { path: string };
    reply: null;
  };
  list_dir: {
    args: { path: string };
    reply: DirEntryInfo[];
  };
  vault_seal: {
    args: { passphrase: string; plaintext: number[] };
    reply: Uint8Array;
  };
  vault_seal_to_file: {
    args: { passphrase: string; path: string; overwrite: boolean; plaintext: number[] };
    reply: null;
  };
  vault_open: {
    args: { passphrase: string; vaultJson: number[] };
    reply: Uint8Array;
  };
  save_project_files: {
    args: { passphrase: string; folder: string; project: string; readRevision: number | null; plaintext: number[] };
    reply: number;
  };
  show_in_folder: {
    args: { path: string };
    reply: null;
  };
  app_version: {
    args: Record<string, never>;
    reply: string;
  };
}

export type ScrubberCommandTableName = keyof ScrubberCommandTable;

/** The command names in table order. */
export const ScrubberCommandTableNames: readonly ScrubberCommandTableName[] = [
  'read_file_b64',
  'write_file_b64',
  'read_text_file',
  'read_text_file_recoverable',
  'restore_text_file_from_backup',
  'write_text_file',
  'path_exists',
  'create_dir_all',
  'list_dir',
  'vault_seal',
  'vault_seal_to_file',
  'vault_open',
  'save_project_files',
  'show_in_folder',
  'app_version',
];
