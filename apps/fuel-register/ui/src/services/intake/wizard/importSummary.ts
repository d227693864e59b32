// What the capture screen says about a sheet's imported draft: the lines of
// its returned-sheet section and the import badge under a grid cell.

import type { CaptureRow } from '../../../rules/capture/captureRows';
import type { DieselDocument } from '../../../document/claimDocument';
import { activeRunOf } from '../../../rules/review/applyImport';
import { importGate } from '../../../rules/review/fieldReview';
import { importRunsOf, isPending, pendingCount, type FieldReview, type ImportRun, type RowField } from '../../../rules/review/importRun';
import { suggestionText } from '../../../rules/review/reviewWords';
import type { WeeklySheet } from '../../../rules/sheets/weeklySheet';

export const IMPORT_BUTTON = 'Import the returned weekly sheet';
export const IMPORT_BUSY = 'Import in progress…';
export const IMPORT_NEEDS_DESKTOP = 'Importing the returned PDF needs the desktop app. Manual capture in the grid below works everywhere.';
export const IMPORT_PREPARED = 'Returned PDF prepared as a local review draft. Check the rows in the import wizard, accept them, then validate.';
export const WIZARD_STEPS = ['Choose the sheet', 'Check the rows', 'Reconcile to the paper', 'Accept'] as const;

const s = (n: number) => (n === 1 ? '' : 's');

export interface ImportSection {
  run: ImportRun | undefined;
  lines: string[];
  /** The wizard opens at step 2 while a run is in force. */
  openingStep: 1 | 2;
}

export function importSection(doc: DieselDocument, sheet: WeeklySheet, rows: readonly CaptureRow[]): ImportSection {
  const run = activeRunOf(importRunsOf(doc), sheet.id);
  if (!run) return { run, lines: [], openingStep: 1 };
  const gate = importGate(sheet.id, rows, importRunsOf(doc), sheet.closeBlock);
  const lines = [`Imported draft: ${run.originalFilename ?? run.sha256}`];
  if (gate.ok && gate.reviewRequired && run.acknowledgement) {
    lines.push(`Accepted by ${run.acknowledgement.reviewer}. The draft may proceed to the normal Validate → Post gate.`);
  } else {
    const n = pendingCount(run);
    lines.push(`${n} suggestion${s(n)} still need review — open the import wizard to check and accept.`);
  }
  return { run, lines, openingStep: 2 };
}

/** The fields a grid cell shows together. */
export const CELL_FIELDS: Record<string, readonly RowField[]> = {
  date: ['date'],
  time: ['time'],
  asset: ['assetCode'],
  litres: ['litres'],
  meter: ['meterReading'],
  operator: ['operatorCode'],
  activity: ['activityCode', 'fieldBlock'],
  void: ['voided', 'voidInitials', 'replacementRowNumber'],
};

const RANK: Record<string, number> = { unreadable: 0, low: 1, medium: 2, high: 3 };

export interface ImportBadge {
  text: string;
  highlighted: boolean;
}

/** The badge under one cell of a row the active run covers; null for rows it does not. */
export function importBadge(run: ImportRun, row: CaptureRow, cell: keyof typeof CELL_FIELDS, acknowledged: boolean): ImportBadge | null {
  const entry = run.rows.find((e) => e.captureRowId === row.id) ?? run.rows.find((e) => e.printedRowNumber === row.rowNumber);
  if (!entry) return null;
  const reviews = CELL_FIELDS[cell]!.map((f) => entry.fields[f]).filter((r): r is FieldReview => r !== undefined);
  if (reviews.length === 0) return null;
  const least = [...reviews].sort((a, b) => (RANK[a.confidence] ?? 0) - (RANK[b.confidence] ?? 0))[0]!;
  const valued = reviews.filter((r) => r.acceptedValue !== null && r.acceptedValue !== undefined);
  const status = acknowledged
    ? 'acknowledged'
    : valued.length === 0
      ? 'manual entry required'
      : valued.every((r) => r.reviewState === 'confirmed' || r.reviewState === 'corrected')
        ? valued.some((r) => r.reviewState === 'corrected')
          ? 'manually corrected'
          : 'human confirmed'
        : 'needs field review';
  const where = `p${least.source.pageNumber}${least.source.rowNumber !== undefined ? ` r${String(least.source.rowNumber).padStart(2, '0')}` : ''}`;
  const label = suggestionText(least);
  const warned = reviews.some((r) => (r.validationWarnings ?? []).length > 0);
  return { text: `Imported · ${status} · ${where} · ${label}${warned ? ' · warning' : ''}`, highlighted: warned || reviews.some(isPending) };
}
