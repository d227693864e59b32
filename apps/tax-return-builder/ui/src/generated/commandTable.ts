// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  CreateTaxWorkbookRequest,
  SaveTaxWorkbookRequest,
  TaxWorkbookFile,
  TaxWorkbookList,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface TaxCommandTable {
  get_tax_workbooks: {
    args: Record<string, never>;
    reply: TaxWorkbookList;
  };
  create_tax_workbook: {
    args: { request: CreateTaxWorkbookRequest };
    reply: TaxWorkbookFile;
  };
  load_tax_workbook: {
    args: { id: string };
    reply: TaxWorkbookFile;
  };
  save_tax_workbook: {
    args: { request: SaveTaxWorkbookRequest };
    reply: TaxWorkbookFile;
  };
  delete_tax_workbook: {
    args: { id: string };
    reply: null;
  };
  export_tax_workbook: {
    args: { bytes: number[]; suggestedName: string };
    reply: string | null;
  };
}

export type TaxCommandTableName = keyof TaxCommandTable;

/** The command names in table order. */
export const TaxCommandTableNames: readonly TaxCommandTableName[] = [
  'get_tax_workbooks',
  'create_tax_workbook',
  'load_tax_workbook',
  'save_tax_workbook',
  'delete_tax_workbook',
  'export_tax_workbook',
];
