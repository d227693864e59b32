// The user's choice of column for a field, read again from each row's own
// cells: a useful-life column is first tested against the rejection rule, the
// other fields re-read, the warnings about the field dropped and the row's
// status worked out again.

import { readAmount, readDate, usefulLifeYears } from '../../import/values';
import { rejectAsDepreciationTerm } from '../columns';
import { refreshStatus } from '../completion';
import type { GateRow } from '../gate';
import type { SheetMapping } from '../headers';
import type { ColumnOverride } from '../issues/buildIssueGroups';

type Field = ColumnOverride['field'];

/** The words whose warnings an override of the field settles. */
const warningWords: Partial<Record<Field, readonly string[]>> = {
  cost: ['cost'],
  description: ['description'],
  purchaseDate: ['purchase', 'date'],
  accumulatedDepreciation: ['depreciation', 'acc dep'],
  residualValue: ['residual', 'reswaarde'],
  assetId: ['reference', 'code', 'asset id'],
};

/** The four balance fields the clean-template build reads again. */
export const balanceFields: readonly Field[] = ['purchaseDate', 'cost', 'accumulatedDepreciation', 'carryingAmount'];

const classNeedsReview = (r: GateRow): boolean => r.detectionSource === 'description_fallback' || r.confidence === 'low' || r.confidence === 'unknown';

/** Why a column may not serve as a sheet's useful life, from its header and up to eight distinct samples of the sheet's asset rows. */
export function lifeColumnRejection(rows: readonly GateRow[], mapping: SheetMapping | undefined, columnIndex: number | null): string | undefined {
  if (columnIndex === null || columnIndex < 0 || !mapping) return undefined;
  const heading = mapping.headerValues[columnIndex] ?? '';
  const samples: string[] = [];
  for (const r of rows) {
    if (r.sourceSheet !== mapping.sheetName || r.rowType !== 'asset') continue;
    const v = (r.rawRow[heading] ?? '').trim();
    if (v !== '' && !samples.includes(v)) samples.push(v);
    if (samples.length === 8) break;
  }
  const verdict = rejectAsDepreciationTerm(heading, samples);
  return verdict.rejected ? verdict.reason : undefined;
}

function reread(values: GateRow['values'], row: GateRow, field: Field, text: string, heading: string | undefined): Partial<GateRow> {
  const blank = text === '';
  switch (field) {
    case 'assetId':
      if (blank) delete values.referenceCode;
      else values.referenceCode = text;
      return { assetId: blank ? undefined : text };
    case 'description':
      if (blank) delete values.description;
      else values.description = text;
      return { assetDescription: text };
    case 'location':
      if (blank) delete values.location;
      else values.location = text;
      return {};
    case 'purchaseDate': {
      const date = readDate(text);
      if (blank) delete values.purchaseDate;
      else values.purchaseDate = date.ok ? date.iso : text;
      return {};
    }
    case 'cost':
    case 'residualValue':
    case 'accumulatedDepreciation':
    case 'carryingAmount': {
      const key = field === 'accumulatedDepreciation' ? 'accDepreciationAtTakeOn' : field;
      const n = blank ? undefined : readAmount(text);
      if (n === undefined) delete values[key];
      else values[key] = n;
      return {};
    }
    case 'usefulLife':
    case 'usefulLifeYears': {
      const life = blank ? undefined : usefulLifeYears(heading ?? '', text);
      if (life === undefined) delete values.usefulLife;
      else values.usefulLife = life;
      return {};
    }
    default:
      void row;
      return {};
  }
}

/**
 * The rows with the column overrides applied (only those of the given fields when named). `mappings`
 * are the scan's own mappings: their header values name each column of a row's cells.
 */
export function applyColumnOverrides(rows: readonly GateRow[], mappings: readonly SheetMapping[], overrides: readonly ColumnOverride[], fields?: readonly Field[]): GateRow[] {
  const chosen = overrides.filter((o) => !fields || fields.includes(o.field));
  if (chosen.length === 0) return [...rows];
  const mappingOf = new Map(mappings.map((m) => [m.sheetName, m]));
  const bySheet = new Map<string, ColumnOverride[]>();
  for (const o of chosen) bySheet.set(o.sheetName, [...(bySheet.get(o.sheetName) ?? []), o]);
  const rejections = new Map<string, string>();
  for (const [sheet, list] of bySheet) {
    for (const o of list) {
      if (o.field !== 'usefulLife' && o.field !== 'usefulLifeYears') continue;
      const reason = lifeColumnRejection(rows, mappingOf.get(sheet), o.columnIndex);
      if (reason) rejections.set(sheet, reason);
    }
  }
  return rows.map((r) => {
    const list = bySheet.get(r.sourceSheet);
    if (!list || r.status === 'excluded') return r;
    const mapping = mappingOf.get(r.sourceSheet);
    const values = { ...r.values };
    let next: GateRow = { ...r, values };
    let warnings = r.mappingWarnings;
    const rejected = rejections.get(r.sourceSheet);
    for (const o of list) {
      const isLife = o.field === 'usefulLife' || o.field === 'usefulLifeYears';
      if (isLife && rejected) continue;
      const heading = o.columnIndex === null || o.columnIndex < 0 ? undefined : mapping?.headerValues[o.columnIndex];
      const text = heading === undefined ? '' : (r.rawRow[heading] ?? '').trim();
      next = { ...next, ...reread(values, r, o.field, text, heading) };
      const words = warningWords[o.field] ?? [];
      warnings = warnings.filter((w) => !words.some((word) => w.toLowerCase().includes(word)));
    }
    if (rejected && r.rowType === 'asset' && !warnings.includes(rejected)) warnings = [...warnings, rejected];
    return refreshStatus({ ...next, values, mappingWarnings: warnings }, classNeedsReview(next)) as GateRow;
  });
}
