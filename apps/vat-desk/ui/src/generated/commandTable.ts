// Generated from the command table in src/commands/command_table.cpp.
// Do not edit: the program's native tests fail when this file and the table
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

import type {
  LoadWorkbookReply,
  PdfText,
  PickedPdf,
} from '../records';

/** Each command's arguments, in the order the program reads them, and its reply. */
export interface VatDeskCommandTable {
  load_vat_workbook: {
    args: Record<string, never>;
    reply: LoadWorkbookReply;
  };
  save_vat_workbook: {
    args: { workbook: unknown; revision: string | null };
    reply: string;
  };
  set_aside_vat_workbook: {
    args: Record<string, never>;
    reply: string;
  };
  pick_vat201_pdfs: {
    args: { multiple: boolean };
    reply: PickedPdf[];
  };
  export_vat_workbook: {
    args: { bytes: number[]; suggestedName: string };
    reply: string | null;
  };
  read_pdf_text: {
    args: { bytes: number[]; order: 'reading' | 'content' | null };
    reply: PdfText;
  };
  pick_statement_pdf: {
    args: Record<string, never>;
    reply: PickedPdf | null;
  };
}

export type VatDeskCommandTableName = keyof VatDeskCommandTable;

/** The command names in table order. */
export const VatDeskCommandTableNames: readonly VatDeskCommandTableName[] = [
  'load_vat_workbook',
  'save_vat_workbook',
  'set_aside_vat_workbook',
  'pick_vat201_pdfs',
  'export_vat_workbook',
  'read_pdf_text',
  'pick_statement_pdf',
];
