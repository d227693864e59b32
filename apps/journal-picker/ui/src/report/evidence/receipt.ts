// The receipt of how a heading-led population was derived from its report
// file: which rows held the headings, which columns were used in which role,
// what every physical row was taken to be, and for a batch listing its whole
// batch and entry hierarchy. It travels unchanged with the population.

import type { BackupLine } from '../journalValues';

export interface ColumnRole {
  role: string;
  column: number;
}

export interface RowDisposition {
  row: number;
  disposition: string;
  description?: string;
  relatedRow?: number;
  journalId?: string;
  batchNumber?: string;
  observations?: string[];
}

export interface SourceCodeCount {
  value: string | null;
  rowCount: number;
}

export interface ControlEvidence {
  sourceRow: number;
  debitCents: number | null;
  creditCents: number | null;
}

export interface BatchEvidence {
  batchNumber: string;
  creationDate: string | null;
  status: string | null;
  batchTotal: ControlEvidence | null;
}

export interface EntryEvidence {
  journalId: string;
  batchNumber: string;
  entryNumber: string;
  postingDate: string;
  documentDate: string | null;
  status: string | null;
  eligible: boolean;
  postingDebitTotalCents: number;
  postingCreditTotalCents: number;
  entryTotal: ControlEvidence | null;
}

/** The short receipt of a listing keyed by Journal ID or Transaction No. */
export interface ReceiptV1 {
  version: 1;
  sourceFingerprint: string;
  grouping: 'journalId' | 'transactionNumber';
  headerRow: number;
  selectedColumns: number[];
  scopeConfirmed: boolean;
}

export type ReceiptGrammar = 'pairedReferenceListing' | 'flatDocumentRegister' | 'hierarchicalBatchListing';

export interface ReceiptV2 {
  version: 2;
  grammar: ReceiptGrammar;
  sourceFingerprint: string;
  grouping: string;
  headerRow: number;
  headerRows: number[];
  selectedColumns: number[];
  selectedColumnRoles: ColumnRole[];
  scopeConfirmed: true;
  rowDispositions: RowDisposition[];
  groupingFields?: string[];
  sourceCodeCounts?: SourceCodeCount[];
  batches?: BatchEvidence[];
  entries?: EntryEvidence[];
  excludedSourceJournals?: ExcludedJournal[];
}

export type ImportEvidence = ReceiptV1 | ReceiptV2;

// ---------------------------------------------------------------- line evidence

export type {
  FlatNamespaceValue,
  FlatRegisterLineEvidence,
  HierarchicalLineEvidence,
  PairedLineEvidence,
} from '@ledvik/ui-shared/journal-evidence';

export interface ExcludedJournal {
  journalId: string;
  batchNumber: string;
  creationDate: string | null;
  batchStatus: string | null;
  entryNumber: string;
  postingDate: string;
  documentDate: string | null;
  entryStatus: string | null;
  exclusionReason: string;
  lines: BackupLine[];
}

/** The JSON text of a key of several parts, which the packet and the records-review import parse back. */
export const composite_key = (parts: readonly string[]): string => JSON.stringify(parts);

/** The text of a Source Code count's value: null stands for the empty text. */
const countText = (value: string | null) => value ?? '';

/** Source Code counts in their one order: the empty value (null) first, then by locale-aware text order. */
export function ordered_source_code_counts(counts: readonly SourceCodeCount[]): SourceCodeCount[] {
  return [...counts].sort((a, b) => {
    if (a.value === null || b.value === null) return a.value === b.value ? 0 : a.value === null ? -1 : 1;
    return countText(a.value).localeCompare(countText(b.value));
  });
}
