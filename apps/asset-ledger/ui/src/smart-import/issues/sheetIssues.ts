// The issues of one sheet's columns and rows: the cost column, descriptions,
// classes, unreadable purchase dates and the columns left behind.

import { readAmount, readDate } from '../../import/values';
import { columnLabel } from '../detection';
import type { SheetMapping } from '../headers';
import type { ScanRow } from '../scan';
import {
  cellOf,
  classOf,
  excludeRowsFix,
  groupBy,
  headerOf,
  isActiveAsset,
  isNum,
  issue,
  plural,
  quote,
  reviewEligible,
  reviewRowsFix,
  slug,
  type CurrentMapping,
  type IssueContext,
  type IssueGroup,
  type SuggestedFix,
} from './model';

const clearCostHeader = /(?:^| )(?:cost|cost price|original cost|asset cost|acquisition cost|closing cost|capitalised cost|capitalized cost)(?= |$)/;
const costWords = /cost|price|amount|value|balance|reswaarde|depr/;
const movementHeader = /(?:^| )(?:addition|additions|disposal|disposals|transfer|transfers|movement|movements|reclassification|reclassifications|revaluation|revaluations)(?= |$)/;
const lowerHeader = (h: string): string => h.toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim();

const amountText = /^\(?-?\s*R?\s*-?[0-9][0-9\s,.]*\)?$/;
/** A text that reads as an amount; dates and words with leading digits do not. */
const isNumberText = (t: string): boolean => amountText.test(t.trim()) && readAmount(t) !== undefined;

/** The non-empty source texts of a column over the sheet's rows. */
const columnValues = (rows: readonly ScanRow[], header: string): string[] =>
  rows.map((r) => (r.rawRow[header] ?? '').trim()).filter((t) => t !== '');

const share = (values: readonly string[]): number => (values.length === 0 ? 0 : values.filter(isNumberText).length / values.length);

function mappingOfField(m: SheetMapping | undefined, field: 'cost' | 'description' | 'purchaseDate', withLetter: boolean, none: string): CurrentMapping {
  const column = m?.columns[field];
  if (column === undefined) return { field, label: none };
  return { field, columnIndex: column, label: withLetter ? columnLabel(column) : `Column ${column + 1}` };
}

function ambiguousCost(sheet: string, m: SheetMapping | undefined, eligible: readonly ScanRow[]): IssueGroup[] {
  const a = m?.costAmbiguity;
  if (!a || eligible.length === 0) return [];
  const column = m!.columns.cost;
  return [
    issue({
      id: `${sheet}-ambiguous-cost`,
      issueType: 'ambiguous_cost_column',
      severity: 'high',
      title: `${sheet} - Cost column is ambiguous`,
      description: a.warning,
      sheetName: sheet,
      affectedRowIds: eligible.map((r) => r.id),
      ...(column !== undefined ? { currentMapping: { field: 'cost', columnIndex: column, label: `Column ${column + 1}` } } : {}),
      suggestedFixes: a.candidates.map((c) => ({
        label: `Use Column ${c.columnIndex + 1} (${c.header})`,
        description: c.reason,
        action: 'set_sheet_field_mapping',
        sheetName: sheet,
        field: 'cost',
        columnIndex: c.columnIndex,
        columnLabel: c.header,
      })),
    }),
  ];
}

function missingCost(sheet: string, m: SheetMapping | undefined, sheetRows: readonly ScanRow[], eligible: readonly ScanRow[]): IssueGroup[] {
  const mapped = headerOf(m, m?.columns.cost);
  if (mapped !== undefined && clearCostHeader.test(lowerHeader(mapped)) && share(columnValues(sheetRows, mapped)) >= 0.6) return [];
  const lacking = eligible.filter((r) => !isNum(r.values.cost));
  if (lacking.length < 2 || lacking.length <= 0.05 * eligible.length) return [];
  const fixes: Omit<SuggestedFix, 'id'>[] = [];
  (m?.headerValues ?? []).forEach((header, column) => {
    if (header.trim() === '') return;
    const values = columnValues(sheetRows, header);
    const numbers = values.filter(isNumberText).length;
    if (numbers === 0) return;
    const h = lowerHeader(header);
    if (movementHeader.test(h)) return;
    if (!costWords.test(h) && numbers / values.length < 0.6) return;
    if (column === m!.columns.cost && numbers < values.length) return;
    fixes.push({
      label: `Use Column ${column + 1} (${header})`,
      description: `Apply this column to all ${sheet} rows.`,
      action: 'set_sheet_field_mapping',
      sheetName: sheet,
      field: 'cost',
      columnIndex: column,
      columnLabel: header,
      previewValues: values.slice(0, 3),
    });
  });
  return [
    issue({
      id: `${sheet}-missing-cost`,
      issueType: 'missing_cost',
      severity: 'high',
      title: `${sheet} - Cost column needs review`,
      description: 'Ledvik found rows where the cost is missing or could not be read. Choose the right cost column once for this sheet.',
      sheetName: sheet,
      affectedRowIds: lacking.map((r) => r.id),
      currentMapping: mappingOfField(m, 'cost', true, 'Not detected'),
      suggestedFixes: fixes,
    }),
  ];
}

const referenceOf = (r: ScanRow): string => (r.values.referenceCode ?? r.assetId ?? '').trim();

function missingDescription(sheet: string, sheetRows: readonly ScanRow[]): IssueGroup[] {
  const rows = sheetRows.filter(
    (r) => isActiveAsset(r) && (r.values.description ?? '').trim() === '' && [r.values.cost, r.values.carryingAmount, r.values.accDepreciationAtTakeOn].some(isNum),
  );
  if (rows.length === 0) return [];
  const label = rows.find((r) => (r.adjacentLabel ?? '') !== '')?.adjacentLabel;
  const fixes: Omit<SuggestedFix, 'id'>[] = [];
  if (label !== undefined) {
    fixes.push({
      label: 'Use the name written above each row',
      description: 'Each affected row takes the lone label on the line above it as its description.',
      action: 'use_adjacent_label_as_description',
      resultHint: 'Accepted — description taken from the line above.',
    });
  }
  if (rows.some((r) => referenceOf(r) !== '')) {
    fixes.push({
      label: 'Use asset reference/code as the description',
      description: 'Each affected row takes its reference/code as the description where available.',
      action: 'use_reference_as_description',
      resultHint: 'Accepted — description replaced with reference/code.',
    });
  }
  fixes.push(reviewRowsFix(), excludeRowsFix());
  return [
    issue({
      id: `${sheet}-missing-description`,
      issueType: 'missing_description',
      severity: 'medium',
      title: `${sheet} - Missing asset descriptions`,
      description:
        'These rows carry values but no description, and an asset cannot import without a name.' +
        (label !== undefined
          ? ` The register writes the name on the line above (for example “${label}”) — accept it with one click if that is the asset's name.`
          : ' Add the name in the source workbook, or use the asset reference where available.'),
      ...(label !== undefined ? { recommendedTreatment: 'Use the name written above each row when that is what the register meant.' } : {}),
      sheetName: sheet,
      affectedRowIds: rows.map((r) => r.id),
      suggestedFixes: fixes,
    }),
  ];
}

const dateWarning = 'Description looks like a date and needs review.';

function descriptionQuality(sheet: string, m: SheetMapping | undefined, sheetRows: readonly ScanRow[]): IssueGroup[] {
  const rows = sheetRows.filter((r) => isActiveAsset(r) && r.mappingWarnings.includes(dateWarning));
  if (rows.length === 0) return [];
  return [
    issue({
      id: `${sheet}-description-quality`,
      issueType: 'description_quality',
      severity: 'medium',
      issueLevel: 'advisory',
      title: `${sheet} - Descriptions need review`,
      description:
        'Some descriptions look like dates. They import as shown by default; confirm only if you want to keep them explicitly or replace them with the asset reference/code.',
      recommendedTreatment: 'Keep the descriptions as shown when the asset identity is otherwise clear.',
      sheetName: sheet,
      affectedRowIds: rows.map((r) => r.id),
      currentMapping: mappingOfField(m, 'description', true, 'Not detected'),
      suggestedFixes: [
        {
          label: 'Keep descriptions as shown',
          description: 'Accept the current descriptions and include these assets in the clean template.',
          action: 'accept_warning',
          resultHint: 'Accepted — descriptions kept; rows remain export eligible.',
        },
        {
          label: 'Use asset reference/code as the description',
          description: 'Replace date-looking descriptions with the asset reference/code where available.',
          action: 'use_reference_as_description',
        },
        reviewRowsFix(),
        excludeRowsFix(),
      ],
    }),
  ];
}

const isUnclassifiedRow = (r: ScanRow): boolean => isActiveAsset(r) && classOf(r) === undefined;
const ambiguousHeadingNote = /ambiguous (?:section )?heading/i;

function classIssues(ctx: IssueContext, sheet: string, sheetRows: readonly ScanRow[]): IssueGroup[] {
  const out: IssueGroup[] = [];
  const unclassified = sheetRows.filter(isUnclassifiedRow);
  const labelled = unclassified.filter((r) => (r.sourceClassLabel ?? '').trim() !== '');
  const labels = [...new Set(labelled.map((r) => r.sourceClassLabel!.trim()))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  for (const label of labels) {
    out.push(
      issue({
        id: `${sheet}-source-class-${slug(label)}`,
        issueType: 'unclassified_rows',
        severity: 'high',
        title: `${label} - Source class needs a decision`,
        description: `Ledvik preserved the explicit source class ${quote(label)} but does not map it silently. Map it to an existing class, preserve it as a custom class, or exclude only these rows.`,
        sheetName: sheet,
        affectedRowIds: labelled.filter((r) => r.sourceClassLabel!.trim() === label).map((r) => r.id),
        suggestedFixes: [reviewRowsFix('Choose an existing class, preserve the source label as a custom class, or exclude these rows.', 'Review source class options')],
      }),
    );
  }
  const remaining = unclassified.filter((r) => (r.sourceClassLabel ?? '').trim() === '');
  if (remaining.length > 0) {
    const section = ctx.classRowModeOf(sheet) === 'section_heading';
    const underAmbiguous = section && remaining.some((r) => ambiguousHeadingNote.test(r.reviewReason));
    out.push(
      issue({
        id: `${sheet}-unclassified`,
        issueType: 'unclassified_rows',
        severity: 'high',
        title: section ? 'Some rows still need an asset class' : `${sheet} - Rows need a class`,
        description: !section
          ? 'Ledvik could not confidently place these rows into a Ledvik asset class.'
          : underAmbiguous
            ? 'Some rows sit under an ambiguous section heading such as Equipment or Fixed Assets - Other. Ledvik will not silent-map those headings — assign each row a Ledvik asset class in the review table (or exclude the row).'
            : 'Ledvik found classes for most rows, but a few asset rows still do not clearly belong to a class. Review these rows individually — the sheet tab name is not treated as one class.',
        sheetName: sheet,
        affectedRowIds: remaining.map((r) => r.id),
        suggestedFixes: [
          underAmbiguous
            ? reviewRowsFix('Open the unclassified rows and choose a Ledvik asset class for each (Equipment is not auto-mapped to Machinery).', 'Assign a Ledvik class')
            : reviewRowsFix(section ? 'Show only the asset rows that still need a class.' : 'Show unclassified rows in the table below.', 'Review these rows'),
        ],
      }),
    );
  }
  const conflicts = sheetRows.filter((r) => isActiveAsset(r) && (r.sourceSheetClass ?? '') !== '');
  const byClass = groupBy(conflicts, (r) => classOf(r) ?? '');
  for (const [cls, rows] of byClass) {
    const sheetClass = rows[0]!.sourceSheetClass!;
    out.push(
      issue({
        id: `${sheet}-class-conflict-${cls === '' ? 'unknown' : slug(cls)}`,
        issueType: 'class_conflict',
        severity: 'medium',
        issueLevel: 'advisory',
        title: `${sheet} - Class conflicts need review`,
        description: `Ledvik found ${rows.length} ${plural(rows.length, 'row')} on the ${quote(sheet)} sheet whose description suggests ${cls === '' ? 'a different class' : cls}, but the source sheet is treated as ${sheetClass}. Ledvik shows both choices and will not force a change.`,
        recommendedTreatment: 'Keep the source class, use Ledvik’s suggested class, or choose another class.',
        sheetName: sheet,
        affectedRowIds: rows.map((r) => r.id),
        suggestedFixes: [
          { label: 'Keep the source class', description: `Keep ${sheetClass} for these rows.`, action: 'keep_source_class', resultHint: 'Accepted — source class kept; rows remain export eligible.' },
          { label: 'Use Ledvik’s suggested class', description: `Change these rows to ${cls === '' ? 'a different class' : cls}.`, action: 'use_suggested_class', resultHint: 'Accepted — suggested class applied; rows remain export eligible.' },
          reviewRowsFix('Show the conflicting rows and choose another class if needed.'),
        ],
      }),
    );
  }
  return out;
}

/** Per sheet, in sheet order: cost, descriptions and classes. */
export function sheetRowIssues(ctx: IssueContext, bySheet: ReadonlyMap<string, readonly ScanRow[]>): IssueGroup[] {
  const out: IssueGroup[] = [];
  for (const sheet of ctx.sheets) {
    const sheetRows = bySheet.get(sheet) ?? [];
    const m = ctx.mappingOf(sheet);
    const eligible = sheetRows.filter((r) => reviewEligible(ctx, r));
    out.push(...ambiguousCost(sheet, m, eligible), ...missingCost(sheet, m, sheetRows, eligible), ...missingDescription(sheet, sheetRows), ...descriptionQuality(sheet, m, sheetRows), ...classIssues(ctx, sheet, sheetRows));
  }
  return out;
}

// ------------------------------------------------------------ unreadable dates

const slashDate = /^([0-9]{1,2})\/([0-9]{1,2})\/([0-9]{4})$/;
const iso = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;

const realDate = (y: number, m: number, d: number): boolean => {
  const date = new Date(Date.UTC(y, m - 1, d));
  return m >= 1 && m <= 12 && d >= 1 && date.getUTCFullYear() === y && date.getUTCMonth() === m - 1 && date.getUTCDate() === d;
};

/** The purchase-date text of a row that is present but not read as a date, or nothing. */
function unreadablePurchaseDate(r: ScanRow, m: SheetMapping | undefined): string | undefined {
  const value = r.values.purchaseDate;
  if (value !== undefined) return iso.test(value) ? undefined : value;
  const raw = cellOf(r, m, m?.columns.purchaseDate);
  return raw !== '' && !readDate(raw).ok ? raw : undefined;
}

export function unreadableDateIssues(ctx: IssueContext, bySheet: ReadonlyMap<string, readonly ScanRow[]>): IssueGroup[] {
  const out: IssueGroup[] = [];
  for (const sheet of ctx.sheets) {
    const m = ctx.mappingOf(sheet);
    const found = (bySheet.get(sheet) ?? []).filter(isActiveAsset).map((r) => ({ r, text: unreadablePurchaseDate(r, m) })).filter((x) => x.text !== undefined);
    if (found.length === 0) continue;
    const slash = found.filter((x) => slashDate.test(x.text!));
    const counts = [
      ...(slash.length > 0 ? [`${slash.length} written as day/month figures that could also be month/day`] : []),
      ...(found.length > slash.length ? [`${found.length - slash.length} not a real calendar date`] : []),
    ];
    const parts = slash.map((x) => slashDate.exec(x.text!)!.slice(1).map(Number) as [number, number, number]);
    const dayFirst = parts.some(([a, b, y]) => realDate(y, b, a));
    const monthFirst = parts.some(([a, b, y]) => realDate(y, a, b));
    const fixes: Omit<SuggestedFix, 'id'>[] = [];
    if (dayFirst) {
      fixes.push({
        label: 'Treat as day/month/year (South African)',
        description: 'Read 01/05/2016 as 1 May 2016. Ledvik will not guess remaining impossible dates.',
        action: 'treat_slash_dates_dmy',
        resultHint: 'Accepted — slash dates read as day/month/year.',
        sheetName: sheet,
      });
    }
    if (monthFirst) {
      fixes.push({
        label: 'Treat as month/day/year',
        description: 'Read 01/05/2016 as 5 January 2016. Use this only when the source register is month-first.',
        action: 'treat_slash_dates_mdy',
        resultHint: 'Accepted — slash dates read as month/day/year.',
        sheetName: sheet,
      });
    }
    fixes.push(reviewRowsFix());
    out.push(
      issue({
        id: `${sheet}-unreadable-purchase-dates`,
        issueType: 'unreadable_purchase_dates',
        severity: 'high',
        title: `${sheet} - Purchase dates Ledvik could not read`,
        description: `These assets still need a usable purchase date (${counts.join('; ')}). Confirm they are day/month/year (South African), confirm month/day/year, or map a different column. Impossible dates such as 31 February must be corrected in the source workbook.`,
        sheetName: sheet,
        affectedRowIds: found.map((x) => x.r.id),
        currentMapping: mappingOfField(m, 'purchaseDate', true, 'Not detected'),
        suggestedFixes: fixes,
      }),
    );
  }
  return out;
}

// ------------------------------------------------------------ ignored columns

export function ignoredColumnIssues(ctx: IssueContext): IssueGroup[] {
  const out: IssueGroup[] = [];
  for (const sheet of ctx.sheets) {
    if (!ctx.includedSheets.has(sheet)) continue;
    const m = ctx.mappingOf(sheet);
    if (!m || m.headerValues.length === 0) continue;
    const used = new Set<number>(Object.values(m.columns).filter((c): c is number => c !== undefined));
    for (const c of m.periodicDepreciationChargeBand?.columnIndices ?? []) used.add(c);
    const ignored = m.headerValues.filter((h, i) => h.trim() !== '' && !used.has(i));
    if (ignored.length === 0) continue;
    out.push(
      issue({
        id: `${sheet}-ignored-columns`,
        issueType: 'ignored_columns',
        severity: 'info',
        issueLevel: 'informational',
        title: `${sheet} - Columns not imported`,
        description: `Left behind on purpose: ${ignored.map(quote).join(', ')}. Smart Import brings the register in as a snapshot at the take-on date. Tax columns are not read here — tax arrives afterwards via the tax template. Movements such as disposals and transfers are recorded in the register itself rather than imported.`,
        sheetName: sheet,
        affectedRowIds: [],
      }),
    );
  }
  return out;
}
