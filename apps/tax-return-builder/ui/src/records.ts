// The records the tax program's native commands take and answer with.

/** `create_tax_workbook`'s request: a document to store, else a new default one for the name ("Demo" when blank). */
export interface CreateTaxWorkbookRequest {
  entityName?: string | null;
  workbook?: unknown;
}

/** `save_tax_workbook`'s request: the stored workbook to replace (none: a new one) and the document. */
export interface SaveTaxWorkbookRequest {
  id?: string | null;
  workbook: unknown;
  /** The revision of the file as this window last read or wrote it. */
  revision?: string;
}

/** A stored workbook's summary, as `get_tax_workbooks` lists it. */
export interface TaxWorkbookSummary {
  id: string;
  entityName: string;
  yearOfAssessment: string;
  schemaVersion: string;
  createdAt: string;
  updatedAt: string;
}

/** One stored workbook: its summary and the document as the page saved it. */
export interface TaxWorkbookFile extends TaxWorkbookSummary {
  workbook: unknown;
  /** The file's revision as read or written, which a save of it names. */
  revision?: string;
}

/**
 * A saved workbook file the list could not read: its identifier, its path,
 * why, and the summary of its backup when the backup reads (opening the
 * identifier then restores the backup and keeps the damaged file as
 * `<file>.corrupt`).
 */
export interface DamagedTaxWorkbook {
  id: string;
  file: string;
  reason: string;
  backup: TaxWorkbookSummary | null;
}

/** `get_tax_workbooks`: the readable workbooks, newest first, how many files could not be read, and those files. */
export interface TaxWorkbookList {
  workbooks: TaxWorkbookSummary[];
  skippedCount: number;
  damaged: DamagedTaxWorkbook[];
}
