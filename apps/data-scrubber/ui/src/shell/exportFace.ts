// What the frame needs of the export run and of re-identification: their
// options and results as the screens read them.

import type { SheetAction } from '../engine/scan';

export type CollisionPolicy = 'version' | 'replace' | 'cancel';

export interface ExportOptions {
  xlsx: boolean;
  csv: boolean;
  markdown: boolean;
  report: boolean;
  collisionPolicy: CollisionPolicy;
  stripEmbeddedObjects?: boolean;
  sheetActions: Record<string, SheetAction>;
}

export interface ExportSummary {
  outputFolder: string;
  xlsxFiles: string[];
  csvFiles: string[];
  aiFiles: string[];
  reportFiles: string[];
  totalReplacements: number;
  warnings: string[];
  verified: boolean;
  verification: { outputsChecked: number; canariesChecked: number };
  collisionPolicy: CollisionPolicy;
}

export type FindingStatus = 'exact' | 'formula' | 'unknown' | 'missing';

export interface ReidentifyFinding {
  placeholder: string;
  originalValue?: string;
  status: FindingStatus;
  locations: string[];
  occurrences: number;
}

export interface ReidentifyResult {
  outputFile: string;
  restored: number;
  findings: ReidentifyFinding[];
}
