// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  LoanStoreTexts,
  PageGrid,
  PdfText,
  PickedFile,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface LoanBookCommandTable {
  read_loan_store: {
    args: Record<string, never>;
    reply: LoanStoreTexts;
  };
  write_loan_store_if_revision: {
    args: { expectedRevision: number; raw: string };
    reply: null;
  };
  write_loan_store_backup: {
    args: { raw: string };
    reply: null;
  };
  preserve_corrupt_loan_store: {
    args: { raw: string };
    reply: string;
  };
  loan_store_location: {
    args: Record<string, never>;
    reply: string;
  };
  open_external_url: {
    args: { url: string };
    reply: null;
  };
  save_export: {
    args: { suggestedName: string; bytes: number[] };
    reply: string | null;
  };
  fetch_rate_source: {
    args: { source: string };
    reply: Uint8Array;
  };
  read_import_workbook: {
    args: { bytes: number[] };
    reply: PageGrid;
  };
  read_import_csv: {
    args: { bytes: number[] };
    reply: PageGrid;
  };
  pick_import_file: {
    args: { kind: string };
    reply: PickedFile | null;
  };
  read_pdf_text: {
    args: { bytes: number[] };
    reply: PdfText;
  };
}

export type LoanBookCommandTableName = keyof LoanBookCommandTable;

/** The command names in table order. */
export const LoanBookCommandTableNames: readonly LoanBookCommandTableName[] = [
  'read_loan_store',
  'write_loan_store_if_revision',
  'write_loan_store_backup',
  'preserve_corrupt_loan_store',
  'loan_store_location',
  'open_external_url',
  'save_export',
  'fetch_rate_source',
  'read_import_workbook',
  'read_import_csv',
  'pick_import_file',
  'read_pdf_text',
];
