// The parts of an accepted source snapshot (the paper's `priorSource` and
// `clientSource`) that the comparison, the closing-basis checks and the
// movement review read, in the shape the native side writes them.

/** One row of a source; every section names it only by its `id`. */
export interface SourceRow {
  id: string;
  sourceRowNumber: number;
  /** Null (or left out) when the row has no code. */
  accountCode?: string | null;
  description: string;
  /** Canonical exact amount text; every accepted row carries one. */
  amount?: string | null;
  /** "accepted", "excluded", "unresolved" or "retainedZero". */
  disposition: string;
  issues?: string[];
  /** The row's cells as the workbook showed them (the members read here). */
  cells?: { columnNumber: number; formatted: string }[];
  /** The review corrections of the row, each with the row as it was before. */
  corrections?: { before: { issues?: string[] } }[];
}

/** The rows a source reads under a generated code, by worksheet row. */
export interface NameOnlyIdentity {
  rows: { sourceRowNumber: number }[];
}

/** The import selection as stored in a snapshot (the members read here). */
export interface SourceSelection {
  role?: string;
  provider?: string;
  sheetName?: string;
  balanceDate: string;
  reportDate?: string | null;
  reportDateEvidence?: { address: string; text: string };
  headerRow?: number | null;
  /** The column that holds code and name together, when the report prints them in one cell. */
  combinedColumn?: number | null;
  signedBalanceColumn?: number | null;
  debitColumn?: number | null;
  creditColumn?: number | null;
  nameOnlyIdentity?: NameOnlyIdentity;
}

/** A cell of the source's header row. */
export interface HeaderCell {
  rowNumber: number;
  columnNumber: number;
  formatted: string;
}

/** An accepted source snapshot. */
export interface SourceSnapshot {
  /** "priorAuditedClosing" or "clientOpeningComparative". */
  role: string;
  byteFingerprint: string;
  selectionFingerprint: string;
  sourceRevision: number;
  /** Set (and not zero) when the source was read at twelve-decimal precision. */
  precisionVersion?: number;
  selection: SourceSelection;
  /** The header row's cells (the members read here). */
  headerCells: HeaderCell[];
  scope: string;
  profitRepresentation: string;
  closingBasis: string;
  acceptedTotal: string;
  rows: SourceRow[];
}

/** Whether a source was read at twelve-decimal precision. */
export const isPrecise = (source: SourceSnapshot): boolean =>
  source.precisionVersion !== undefined && source.precisionVersion !== null && source.precisionVersion !== 0;

/** The accepted rows of a source, in the order of its `rows`. */
export const acceptedRows = (source: SourceSnapshot): SourceRow[] => source.rows.filter((row) => row.disposition === 'accepted');
