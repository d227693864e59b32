// The flags under the cells of the wizard's row check: blank values, codes
// missing from the register, and imported readings still to be checked.

import { isBlankRow, type CaptureRow } from '../../../rules/capture/captureRows';
import type { DieselDocument } from '../../../document/claimDocument';
import type { FieldReview, ImportRun, RowField } from '../../../rules/review/importRun';

export type FlaggedCell = 'date' | 'asset' | 'litres' | 'activity' | 'operator';

const CELLS: readonly [FlaggedCell, RowField, keyof CaptureRow, 'assets' | 'activities' | 'operators' | null][] = [
  ['date', 'date', 'date', null],
  ['asset', 'assetCode', 'assetCode', 'assets'],
  ['litres', 'litres', 'litres', null],
  ['activity', 'activityCode', 'activityCode', 'activities'],
  ['operator', 'operatorCode', 'operatorCode', 'operators'],
];

export const BLANK_FLAG = 'Blank — read the value from the paper sheet.';
export const UNSURE_FLAG = 'The reader was unsure — check the handwriting.';

/** A reading that stands in the row and nobody has confirmed or corrected yet. */
const unreviewed = (r: FieldReview | undefined): r is FieldReview =>
  r !== undefined && r.acceptedValue !== null && r.acceptedValue !== undefined && r.reviewState !== 'confirmed' && r.reviewState !== 'corrected';
const needsReview = (r: FieldReview): boolean => r.suggestionStatus === 'review_required' || (r.suggestionStatus === undefined && r.confidence !== 'high');

/** Per row id, the flag of each flagged cell. */
export function rowFlags(doc: DieselDocument, run: ImportRun | undefined, rows: readonly CaptureRow[]): Map<string, Partial<Record<FlaggedCell, string>>> {
  const codes = (list: readonly { code?: unknown; active?: unknown }[]) =>
    new Set(list.filter((r) => r.active !== false).map((r) => String(r.code ?? '').trim().toUpperCase()));
  const registers = { assets: codes(doc.assets), activities: codes(doc.activities), operators: codes(doc.operators) };
  const flags = new Map<string, Partial<Record<FlaggedCell, string>>>();
  for (const row of rows) {
    if (row.voided || isBlankRow(row)) continue;
    const entry = run?.rows.find((e) => e.captureRowId === row.id) ?? run?.rows.find((e) => e.printedRowNumber === row.rowNumber);
    const found: Partial<Record<FlaggedCell, string>> = {};
    for (const [cell, field, member, register] of CELLS) {
      const value = row[member];
      const empty = cell === 'litres' ? !(typeof value === 'number' && value > 0) : String(value ?? '').trim() === '';
      const review = entry?.fields[field];
      if (empty) {
        if (cell !== 'operator') found[cell] = BLANK_FLAG;
        continue;
      }
      const code = String(value).trim().toUpperCase();
      if (register && !registers[register].has(code)) found[cell] = `${code} is not in the register.`;
      else if (unreviewed(review) && (review.validationWarnings ?? []).length > 0) found[cell] = review.validationWarnings![0]!;
      else if (unreviewed(review) && needsReview(review)) found[cell] = UNSURE_FLAG;
    }
    if (Object.keys(found).length > 0) flags.set(row.id, found);
  }
  return flags;
}

export const flaggedRowsLine = (n: number): string =>
  n === 0 ? 'No rows are flagged.' : `${n} row${n === 1 ? ' is' : 's are'} flagged — the reader was unsure, a value is blank, or a code is not in the register.`;
