// The records the loan book's native commands answer with.

import type { LedgerWorkbook } from '@ledvik/ui-shared/loan-model/workbook';

/** `read_loan_store`: the texts of `loans.json` and `loans.json.bak`, null when absent. */
export interface LoanStoreTexts {
  active: string | null;
  backup: string | null;
}

/** One cell of `read_import_workbook` / `read_import_csv`; rows and columns count from 1. */
export interface PageGridCell {
  row: number;
  column: number;
  text: string;
  number: number | null;
}

/** The sheets of a workbook in order; a CSV file is one sheet named "". */
export interface PageGrid {
  sheets: { name: string; cells: PageGridCell[] }[];
}

/** One file `pick_import_file` chose: its name and every byte. */
export interface PickedFile {
  name: string;
  bytes: Uint8Array;
}

/** One word of a page's text layer, in points; y runs up from the page's bottom edge. */
export interface PdfTextItem {
  text: string;
  x: number;
  y: number;
  width: number;
  height: number;
  endsLine: boolean;
}

export interface PdfTextPage {
  rotation: number;
  width: number;
  height: number;
  items: PdfTextItem[];
}

/** `read_pdf_text`: the file's digest and size, and each page's words in reading order. */
export interface PdfText {
  sha256: string;
  sizeBytes: number;
  pages: PdfTextPage[];
}

// The movement import's files, as the window shell hands them to the workspace.
export interface ChosenLedger {
  name: string;
  bytes: Uint8Array;
}

export interface LedgerFiles {
  /** The chosen export, or null when the user cancelled. */
  pick: () => Promise<ChosenLedger | null>;
  /** The file's grid on the named worksheet (the first when null), its worksheet names and its fingerprint. */
  read: (file: ChosenLedger, sheetName: string | null) => Promise<LedgerWorkbook>;
}

