// The records the loan book's native commands answer with.

import type { LoanBookCommandTable } from './generated/commandTable';

export type CommandName = keyof LoanBookCommandTable;

/** The native commands as the store and the shell call them. */
export interface CommandBridge {
  call<N extends CommandName>(name: N, args: LoanBookCommandTable[N]['args']): Promise<LoanBookCommandTable[N]['reply']>;
}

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
