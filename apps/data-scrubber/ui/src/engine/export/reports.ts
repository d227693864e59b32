// The two reports of a run: the safe one beside the outputs, holding no
// original value, and the detailed one, which links the outputs to the
// original values and is only ever written sealed inside the project folder.

import { is_active, vault_stats, type MappingVault, type WorkbookWarning } from '../project';
import type { Replacer } from '../scan';
import type { ReportOutputFiles, WorkbookExportResult } from './records';

export const DISCLAIMERS = [
  'Ledvik Data Scrubber is a local pseudonymisation/sanitization tool intended to reduce confidentiality risk before using AI services. It does not guarantee POPIA compliance, legal compliance, or complete anonymisation.',
  'Review all sanitized output before uploading it to any cloud AI service. You remain responsible for complying with applicable laws, professional standards, client agreements, and firm policies.',
  'The local mapping vault can re-identify sanitized data. It stays on this machine and must be protected.',
] as const;

export const DETAILED_SENSITIVITY = 'SENSITIVE - contains original values. Keep inside the project folder.';

export interface ReportModel {
  vault: MappingVault;
  projectName: string;
  /** The run's start, as a UTC time stamp. */
  runAt: string;
  appVersion: string;
  files: readonly WorkbookExportResult[];
  outputFiles: ReportOutputFiles;
  totalReplacements: number;
  replacer: Replacer;
}

export const tool_name = (version: string) => `Ledvik Data Scrubber v${version}`;

function entityCounts(vault: MappingVault): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const entry of vault.entries.filter(is_active)) counts[entry.entityType] = (counts[entry.entityType] ?? 0) + 1;
  return counts;
}

const allWarnings = (files: readonly WorkbookExportResult[]): WorkbookWarning[] => files.flatMap((file) => file.warnings);

const outputFiles = (files: ReportOutputFiles): ReportOutputFiles => ({ xlsx: [...files.xlsx], csv: [...files.csv], aiExport: [...files.aiExport] });

export function safe_report(model: ReportModel): Record<string, unknown> {
  const stats = vault_stats(model.vault);
  return {
    reportKind: 'safe',
    tool: tool_name(model.appVersion),
    projectName: model.replacer.apply(model.projectName).text,
    runAt: model.runAt,
    appVersion: model.appVersion,
    filesProcessed: model.files.length,
    outputFiles: outputFiles(model.outputFiles),
    totalReplacements: model.totalReplacements,
    entityCounts: entityCounts(model.vault),
    approvedMappings: stats.approved,
    ignoredItems: stats.ignored,
    confirmedFalsePositives: stats.falsePositive,
    pendingItems: stats.pending,
    lowConfidenceItems: stats.lowConfidence,
    warnings: allWarnings(model.files).map((w) => model.replacer.apply(w.message).text),
    disclaimers: [...DISCLAIMERS],
  };
}

export function detailed_report(model: ReportModel): Record<string, unknown> {
  return {
    reportKind: 'detailed',
    sensitivity: DETAILED_SENSITIVITY,
    tool: tool_name(model.appVersion),
    projectName: model.projectName,
    runAt: model.runAt,
    appVersion: model.appVersion,
    files: model.files.map((file) => ({ ...file, warnings: file.warnings.map((w) => ({ ...w })) })),
    outputFiles: outputFiles(model.outputFiles),
    totalReplacements: model.totalReplacements,
    entityCounts: entityCounts(model.vault),
    entries: model.vault.entries.map((entry) => ({
      placeholder: entry.placeholder,
      entityType: entry.entityType,
      originalValue: entry.originalValue,
      variants: [...entry.variants],
      decision: entry.decision,
      confidence: entry.confidence,
      occurrences: entry.occurrences,
      notes: [...entry.notes],
      locations: entry.locations.map((at) => ({ file: at.file, sheet: at.sheet, cell: at.cell, kind: at.kind })),
    })),
    ignoredValues: model.vault.entries.filter((entry) => entry.decision === 'ignored').map((entry) => entry.originalValue),
    warnings: allWarnings(model.files).map((w) => ({ ...w })),
    disclaimers: [...DISCLAIMERS],
  };
}

/** A report as it is written: two-space JSON. */
export const report_json = (report: Record<string, unknown>) => JSON.stringify(report, null, 2);
