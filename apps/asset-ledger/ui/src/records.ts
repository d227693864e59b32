// What the native commands answer, as the page receives it.

/** The configuration record as `get_app_config` answers it and `save_app_config` takes it. */
export interface AppConfig {
  storageDirectory: string | null;
  theme: string;
  totalRegistersCreated: number;
  eulaAccepted: boolean;
  eulaVersionAccepted: string | null;
}

/** One register file of the clients folder. */
export interface RegisterSummary {
  path: string;
  filename: string;
  companyName: string;
  displayName: string;
  assetCount: number;
  fyEndMonth: number | null;
  lastModified: string;
}

/** The clients folder as `list_register_folder` answers it: the registers and the register files that could not be read. */
export interface RegisterFolder {
  registers: RegisterSummary[];
  unreadable: string[];
  /** The unreadable files that have a valid backup to restore. */
  restorable: string[];
}

/** The answer of `load_register`: the document, or "corrupted" with what a backup offers. */
export interface LoadResponse {
  status: string;
  data?: unknown;
  backupAvailable: boolean;
  backupPath?: string | null;
  /** Why a corrupted file does not read as a register, in words after "it". */
  reason?: string | null;
}

/** One file `pick_import_file` chose: its name and every byte. */
export interface PickedImportFile {
  name: string;
  bytes: Uint8Array;
}

/** One cell that holds a value; rows and columns count from 1. */
export interface GridCell {
  row: number;
  column: number;
  text: string;
  number: number | null;
}

/** A merged range of a sheet, rows and columns from 1. */
export interface GridMerge {
  firstRow: number;
  firstColumn: number;
  lastRow: number;
  lastColumn: number;
}

/** One sheet of a workbook grid: its cells, whether the workbook hides it, and its merged ranges. */
export interface GridSheet {
  name: string;
  cells: GridCell[];
  hidden: boolean;
  merges: GridMerge[];
}

/**
 * The facts of a workbook file, given beside its cells: the declared sizes of
 * its shared strings and of all its XML, and every sheet of the file (left
 * out or not) with the package part that holds it, whether it is hidden, the
 * part's declared size and its estimated last row. An xls file has no
 * package: its parts are empty and its sizes 0.
 */
export interface WorkbookFacts {
  format: 'xlsx' | 'xls';
  sharedStringsBytes: number;
  xmlBytes: number;
  sheets: { name: string; part: string; hidden: boolean; partBytes: number; rowEstimate: number }[];
}

/**
 * A workbook as `read_import_workbook` answers: the sheets not left out in
 * workbook order, each cut to the row limit asked for, and the file's facts.
 */
export interface WorkbookGrid {
  sheets: GridSheet[];
  facts: WorkbookFacts;
}

/**
 * A workbook opened by `open_import_workbook` to be read in parts: the
 * reading's number and every sheet in workbook order with the first and last
 * row (from 1) of its cells holding a value, 0 and 0 for none.
 */
export interface WorkbookOutline {
  reading: number;
  sheets: { name: string; firstRow: number; lastRow: number }[];
}

/**
 * A CSV file opened by `open_import_csv` to be read in parts like a workbook:
 * the reading's number, its one unnamed sheet with the first and last row
 * holding a value (0 and 0 for none), and the refusal as `read_import_csv`
 * gives it (the records before a malformed record are kept; none for any
 * other refusal).
 */
export interface CsvOutline {
  reading: number;
  sheets: { name: string; firstRow: number; lastRow: number }[];
  refusal: CsvGrid['refusal'];
}

/**
 * A part of a sheet: its next whole rows, the cells at their real rows and
 * columns, and whether more of the sheet follows (false in its last part).
 * A CSV part is never hidden and has no merged ranges.
 */
export interface GridSheetPart extends GridSheet {
  more: boolean;
}

/**
 * The next parts of an open workbook or CSV file, as
 * `read_import_workbook_sheets` answers them: sheets in order, of about the
 * cells asked for, a sheet cut only between rows.
 */
export interface WorkbookSheetBatch {
  sheets: GridSheetPart[];
}

/**
 * A CSV file as `read_import_csv` answers: one unnamed sheet of text cells
 * (the records before a malformed record when the reader refused) and the
 * refusal, with the malformed record's number, or null.
 */
export interface CsvGrid {
  sheets: Pick<GridSheet, 'name' | 'cells'>[];
  refusal: { record: number | null; message: string } | null;
}
