// The records of an export run: what the export screen asks for, what the run
// answers, and what it keeps on the way (outputs not yet written, results per
// workbook, verification findings).

import type { EntityType } from '../detect';
import type { WorkbookWarning } from '../project';
import type { SheetAction } from '../scan';

export type CollisionPolicy = 'version' | 'replace' | 'cancel';

/** What the export screen hands to the run. */
export interface ExportOptions {
  xlsx: boolean;
  csv: boolean;
  markdown: boolean;
  report: boolean;
  collisionPolicy: CollisionPolicy;
  /** Absent means false. */
  stripEmbeddedObjects?: boolean;
  /** Display name + "::" + sheet name → action; a sheet without one takes its default. */
  sheetActions: Record<string, SheetAction>;
}

export interface VerificationCounts {
  outputsChecked: number;
  canariesChecked: number;
}

/** The verified result the summary screen shows. */
export interface ExportSummary {
  outputFolder: string;
  xlsxFiles: string[];
  csvFiles: string[];
  aiFiles: string[];
  reportFiles: string[];
  totalReplacements: number;
  warnings: string[];
  /** Every warning, once, in the order of `warnings`: the warnings of one kind in one column of a sheet together. */
  warningGroups: WarningGroup[];
  verified: boolean;
  verification: VerificationCounts;
  collisionPolicy: CollisionPolicy;
}

/** Warnings of the summary shown together. */
export interface WarningGroup {
  /** What the group's warnings have in common, with their count; null for a warning shown alone. */
  title: string | null;
  /** The group's warnings, as indices into the summary's `warnings`, in order. */
  lines: number[];
}

export type OutputFormat = 'xlsx' | 'csv' | 'markdown' | 'json';
export type OutputGroup = 'xlsx' | 'csv' | 'ai' | 'report';

/** An output of the run before it is written: bytes for a workbook, text for the rest. */
export interface PendingOutput {
  format: OutputFormat;
  group: OutputGroup;
  desiredPath: string;
  finalPath: string;
  bytes?: Uint8Array;
  text?: string;
}

/** One workbook's part of the run, as the reports give it. */
export interface WorkbookExportResult {
  originalFileName: string;
  sanitizedFileName: string;
  replacements: number;
  warnings: WorkbookWarning[];
}

/** A value that must not be found in any output. */
export interface Canary {
  value: string;
  entityType: EntityType;
}

export interface VerificationFinding {
  format: OutputFormat;
  file: string;
  /** "generated text" for a text output, the package part for a workbook. */
  location: string;
  canaryIndex: number;
}

export interface VerificationResult {
  verified: boolean;
  outputsChecked: number;
  canariesChecked: number;
  findings: VerificationFinding[];
}

/** One worksheet of a safe copy as texts, for the CSV and Markdown outputs. */
export interface SheetText {
  name: string;
  hidden: boolean;
  rows: string[][];
  truncated: boolean;
  usedRows: number;
  usedColumns: number;
}

export interface CsvFile {
  /** The sheet the file holds. */
  sheet: string;
  fileName: string;
  text: string;
  truncated: boolean;
}

/** The final file names of a run, per output kind, as the reports list them. */
export interface ReportOutputFiles {
  xlsx: string[];
  csv: string[];
  aiExport: string[];
}
