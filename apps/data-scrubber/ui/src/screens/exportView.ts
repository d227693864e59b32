// What the export screen decides and says: the readiness verdict, when the
// create button may run, and the texts of its previews.

import { countOf } from '@ledvik/ui-shared/display';
import { entity_type_words } from '../engine/detect';
import type { ExportGate, ScrubSession } from '../engine/project';
import type { EmbeddedObjectPreview } from '../engine/scan';
import { is_active } from '../engine/project';
import type { ExportOptions } from '../engine/export';
import type { Tone } from './reviewView';

export interface UploadReadiness {
  tone: Extract<Tone, 'red' | 'amber' | 'green'>;
  label: string;
  detail: string;
}

export interface ReadinessFacts {
  readableWorkbooks: number;
  gate: ExportGate;
  objects: EmbeddedObjectPreview | null;
  strip: boolean;
  lowConfidence: number;
  workbookWarnings: number;
}

export function readiness_verdict(facts: ReadinessFacts): UploadReadiness {
  if (facts.readableWorkbooks === 0) {
    return { tone: 'red', label: 'Do not upload yet', detail: 'No readable workbooks are ready for export. Go back and add or scan Excel files first.' };
  }
  if (!facts.gate.allowed) {
    return {
      tone: 'amber',
      label: 'Sanitized export blocked',
      detail: `${countOf(facts.gate.unresolved.length, 'detected value')} ${facts.gate.unresolved.length === 1 ? 'is' : 'are'} unresolved. Approve a replacement or explicitly confirm each false positive before any output can be created.`,
    };
  }
  if ((facts.objects?.imageCount ?? 0) > 0 && !facts.strip) {
    return {
      tone: 'amber',
      label: 'Images/objects block export',
      detail: 'Choose Strip them from the safe copy below, or go back and remove them from the source workbook.',
    };
  }
  if (facts.lowConfidence > 0 || facts.workbookWarnings > 0) {
    return {
      tone: 'amber',
      label: 'Ready after review',
      detail: 'Approved mappings are ready, but there are low-confidence detections or workbook warnings to check before upload.',
    };
  }
  return { tone: 'green', label: 'Ready to export', detail: 'Approved mappings will be applied. Still review the exported files before sharing them outside your machine.' };
}

export function can_create(facts: ReadinessFacts & { busy: boolean; options: ExportOptions }): boolean {
  const { options } = facts;
  return (
    !facts.busy &&
    facts.readableWorkbooks > 0 &&
    (options.xlsx || options.csv || options.markdown || options.report) &&
    facts.gate.allowed &&
    ((facts.objects?.imageCount ?? 0) === 0 || facts.strip)
  );
}

export function readable_workbooks(session: ScrubSession) {
  return session.files.filter((file) => file.status !== 'error');
}

export function active_mappings(session: ScrubSession): number {
  return session.vault.entries.filter(is_active).length;
}

export const processed_line = (n: number, m: number) =>
  `${countOf(n, 'workbook')} will be processed with ${countOf(m, 'active mapping')}. Originals are never modified - sanitized copies go to sanitized-output inside the project folder.`;

export function objects_warning(preview: EmbeddedObjectPreview): string {
  return `${countOf(preview.imageCount, 'embedded image/object/drawing')} in ${countOf(preview.fileCount, 'workbook')} cannot be scanned for PII.`;
}

export const object_file_line = (file: { fileName: string; imageCount: number }) => `${file.fileName} · ${countOf(file.imageCount, 'object')}`;

export function formula_warning(cells: number): string {
  return cells === 1 ? '1 formula cell needs Flatten or Don\'t export.' : `${cells} formula cells need Flatten or Don't export.`;
}

export function formula_group_line(someOmitted: boolean): string {
  let line = 'Flatten stays the default for ordinary sheets';
  if (someOmitted) line += ". High numeric-shaped calc sheets default to Don't export — choose Flatten only when you accept the #VALUE! risk";
  return `${line}. SUM without PII stays.`;
}

export function sheet_line(sheet: { fileName: string; sheet: string; cellCount: number; numberTypeCellCount: number }): string {
  let line = `${sheet.fileName} · ${sheet.sheet} · ${countOf(sheet.cellCount, 'cell')}`;
  if (sheet.numberTypeCellCount > 0) line += ` · ${sheet.numberTypeCellCount} numeric-shaped`;
  return line;
}

export function gate_closed_line(gate: ExportGate): string {
  const categories = gate.categories.map(({ entityType, count }) => `${entity_type_words(entityType)}: ${count}`).join(' · ');
  return `${countOf(gate.unresolved.length, 'unresolved detection')} ${gate.unresolved.length === 1 ? 'blocks' : 'block'} every export format. ${categories}. Go back to approve replacements or confirm false positives.`;
}
