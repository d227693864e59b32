// The records of an open project: its clear-text record, the mapping vault
// sealed under the passphrase, and the workbooks listed in this session.

import type { Confidence, EntityType } from '../detect';

/** The project's files, all inside the folder the user chose. */
export interface ProjectPaths {
  root: string;
  projectDir: string;
  metaFile: string;
  vaultFile: string;
  runsDir: string;
  outputRoot: string;
  outputXlsx: string;
  outputCsv: string;
  outputAi: string;
}

/** `project.json`; members it does not name are kept as read. */
export interface ScrubProjectMeta {
  projectId: string;
  projectName: string;
  createdAt: string;
  updatedAt: string;
  appVersion: string;
  sourceFiles: string[];
  /** Counts the saves of the project; a save names the one it was read at. Absent before the first save that counts. */
  revision?: number;
  [other: string]: unknown;
}

export type LocationKind = 'cell' | 'note' | 'formula' | 'formulaResult' | 'hyperlink' | 'sheetName' | 'metadata' | 'fileName';

export interface ValueLocation {
  file: string;
  sheet?: string;
  cell?: string;
  kind: LocationKind;
}

export type Decision = 'pending' | 'approved' | 'manually_added' | 'false_positive' | 'ignored';

export interface MappingEntry {
  id: string;
  originalValue: string;
  variants: string[];
  normalizedKey: string;
  entityType: EntityType;
  placeholder: string;
  confidence: Confidence;
  decision: Decision;
  occurrences: number;
  locations: ValueLocation[];
  notes: string[];
  reasons: string[];
  createdAt: string;
  updatedAt: string;
  /**
   * Set once the value was found in a cell that holds it as a number, so
   * that a returned cell holding only its placeholder gets the number back.
   */
  heldAsNumber?: boolean;
  [other: string]: unknown;
}

export interface ScanRunRecord {
  runId: string;
  startedAt: string;
  files: string[];
  detectionsIngested: number;
}

export interface ExportHistoryEntry {
  exportId: string;
  requestedAt: string;
  collisionPolicy: 'version' | 'replace' | 'cancel';
  status: 'failed' | 'verified' | 'cancelled';
  outputPaths: string[];
  completedAt?: string;
  verification?: { outputsChecked: number; canariesChecked: number };
  message?: string;
  [other: string]: unknown;
}

/** The vault plaintext; members it does not name are kept as read. */
export interface MappingVault {
  vaultVersion: 1;
  projectId: string;
  projectName: string;
  createdAt: string;
  updatedAt: string;
  appVersion: string;
  counters: Record<string, number>;
  entries: MappingEntry[];
  runs: ScanRunRecord[];
  exports: ExportHistoryEntry[];
  [other: string]: unknown;
}

export interface WorkbookWarning {
  code: string;
  message: string;
  file: string;
  sheet?: string;
  cell?: string;
}

export type WorkbookStatus = 'imported' | 'scanned' | 'error';

export interface WorkbookEntry {
  path: string;
  fileName: string;
  status: WorkbookStatus;
  warnings: WorkbookWarning[];
  detections: number;
  error?: string;
}

/** The open project in memory; the passphrase is kept only to seal again on save. */
export interface ScrubSession {
  root: string;
  paths: ProjectPaths;
  meta: ScrubProjectMeta;
  vault: MappingVault;
  passphrase: string;
  appVersion: string;
  files: WorkbookEntry[];
  dirty: boolean;
  recoveryNotices: string[];
}
