// The column check before the scan: which columns of each included sheet
// are offered, what the user's picks start from, and the user-assigned
// guides the scan receives from them.

import { columnLabel } from '../detection';
import { selectColumnField, selectForSheets, selectionKey, sharedSelections, type ColumnChoice, type ColumnGuideEntry, type ColumnSelections } from '../columns';
import { isUnnamedHeader, type ColumnGuide } from '../headers';

export type MappingMode = 'shared' | 'per_sheet';

export const columnCheckFields: readonly (readonly [string, string])[] = [
  ['ignore', 'Ignore'],
  ['assetId', 'Reference / code'],
  ['description', 'Description'],
  ['location', 'Location'],
  ['serial', 'Serial / Asset Tag'],
  ['numberPlate', 'Registration / Number Plate'],
  ['vin', 'VIN'],
  ['engineNumber', 'Engine Number'],
  ['assetClass', 'Asset class column'],
  ['purchaseDate', 'Original purchase date'],
  ['cost', 'Cost at import date'],
  ['accumulatedDepreciation', 'Acc dep at import date'],
  ['carryingAmount', 'Carrying amount / NBV'],
  ['residualValue', 'Residual value'],
  ['usefulLifeMonths', 'Useful life (months)'],
  ['usefulLife', 'Useful life (years)'],
  ['depreciationRate', 'Depreciation rate / %'],
];

const labels = new Map(columnCheckFields);
export const columnCheckLabel = (field: string): string => labels.get(field) ?? field;

export const noHeaderText = 'Ledvik could not find a reliable header row on this sheet. It will be reviewed/excluded by the normal sheet review step.';
export const noSheetsText = 'No sheets are currently included for scanning. Go Back to change sheet selection, or include at least one sheet.';

export interface OfferedColumn {
  index: number;
  label: string;
  header: string;
  samples: string[];
}

/** The columns offered for a sheet: every header column but an empty-headed one without any sample value. */
export function offeredColumns(guide: ColumnGuide): OfferedColumn[] {
  return guide.headerValues.flatMap((header, index) => {
    const samples = guide.sampleRows.map((r) => String(r[index] ?? '').trim()).filter((v) => v !== '').slice(0, 5);
    if (isUnnamedHeader(header) && samples.length === 0) return [];
    return [{ index, label: columnLabel(index), header, samples }];
  });
}

export const sampleText = (c: OfferedColumn): string => (c.samples.length === 0 ? '-' : c.samples.join(' · '));

export const headerRowText = (guide: ColumnGuide): string => `Header row: ${guide.headerRow ?? 'not found'}. `;

/** Where the picks start: each guide's field at its column, or in shared mode the shared picks. */
export function initialSelections(guides: readonly ColumnGuide[], mode: MappingMode): ColumnSelections {
  if (mode === 'shared') return sharedSelections(guides);
  const out: Record<string, string> = {};
  for (const g of guides) for (const e of g.columnGuides) out[selectionKey(g.sheetName, e.columnIndex)] = e.field;
  return out;
}

export const selectedField = (selections: ColumnSelections, sheet: string, column: number): string => selections[selectionKey(sheet, column)] ?? 'ignore';

/** A pick on one sheet, or in shared mode on every selected sheet. */
export function choose(selections: ColumnSelections, mode: MappingMode, sheets: readonly string[], sheet: string, column: number, field: string): ColumnChoice {
  return mode === 'shared' ? selectForSheets(selections, sheets, column, field) : selectColumnField(selections, sheet, column, field);
}

/**
 * The guides the scan starts with: every header column of every included
 * sheet carrying its pick. In shared mode the first sheet's picks other than
 * its class column stand for every sheet, and no class column is passed.
 */
export function scanGuides(guides: readonly ColumnGuide[], selections: ColumnSelections, mode: MappingMode): ColumnGuideEntry[] {
  const first = guides[0];
  if (!first) return [];
  return guides.flatMap((g) =>
    g.headerValues.flatMap((_, columnIndex): ColumnGuideEntry[] => {
      const from = mode === 'shared' ? first.sheetName : g.sheetName;
      const field = selectedField(selections, from, columnIndex);
      if (mode === 'shared' && field === 'assetClass') return [];
      return [{ sheetName: g.sheetName, columnIndex, field, userAssigned: true }];
    }),
  );
}

const headingKey = (header: string | undefined): string => (header === undefined || isUnnamedHeader(header) ? '' : header.trim().replace(/\s+/g, ' ').toLowerCase());

/**
 * In shared mode, one warning for each selected sheet whose headings differ
 * from those of the first sheet, whose picks it takes: the columns that
 * differ (up to three), each with its heading on both sheets.
 */
export function differentHeadingsWarnings(guides: readonly ColumnGuide[], mode: MappingMode): string[] {
  const first = guides[0];
  if (mode !== 'shared' || !first) return [];
  const shown = (header: string | undefined): string => (headingKey(header) === '' ? 'no heading' : `"${header!.trim()}"`);
  return guides.slice(1).flatMap((g) => {
    const width = Math.max(g.headerValues.length, first.headerValues.length);
    const differing: string[] = [];
    for (let c = 0; c < width; c++) {
      if (headingKey(g.headerValues[c]) === headingKey(first.headerValues[c])) continue;
      differing.push(`${columnLabel(c)} is ${shown(g.headerValues[c])} there but ${shown(first.headerValues[c])} on "${first.sheetName}"`);
    }
    if (differing.length === 0) return [];
    const more = differing.length > 3 ? ` and ${differing.length - 3} more` : '';
    return [
      `The headings of "${g.sheetName}" differ from those of "${first.sheetName}", whose columns are used for it: ${differing.slice(0, 3).join('; ')}${more}. Check the columns of "${g.sheetName}", or answer "No, some sheets use different columns" to map each sheet separately.`,
    ];
  });
}
