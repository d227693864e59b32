// The Smart Import scan: reads the kept sheets of a client's register once,
// types every grid row, carries the class of heading rows down to the assets
// beneath them, reads each asset's take-on values, and runs the workbook-wide
// passes (slash-date order, disposal pairs, completion evidence, the note
// written under the totals) before judging whether the result is safe to
// import without guidance.

import { readAmount, readDate, readFlag, usefulLifeYears } from '../import/values';
import { cellText, isTotalRow, looksLikeTotal, normaliseRowText } from '../import/vocabulary';
import { detectClass } from './detection';
import { scoreDisposal, statusFlagOf, isDisposalAmountHeading, isProceedsHeading, type DisposalScore, type StatusFlag } from './disposals';
import {
  applyUserColumnGuides,
  buildSheetMapping,
  buildSheetReview,
  findHeaderRow,
  headerTexts,
  inferColumns,
  isHeaderRow,
  readChargeBand,
  type AnswerSheet,
  type ColumnGuideEntry,
  type FieldMap,
  type Grid,
  type SheetMapping,
  type SheetReview,
} from './headers';
import { isAcceptedWorkbookName, rejectedNameMessage, type ReadWorkbook } from './preflight';
import { hasMultiYearColumns, isTaxHeading, matchRoles } from './roles';
import { classLabelOf, isAssetLike, isGenericLabel, isMetadataText, isZeroValueRow, rowKind, zeroValueReason, type RowKind } from './rows';
import { sheetNameClass } from './sheetNames';
import { completionPass, type CompletionEvidence } from './completion';
import type { DepreciationProvenance } from './lives';
import type { GridCell, GridMerge } from '../records';
import { absDecimal, compareDecimals, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { sumCents } from './money';
import { pairDisposals, type DisposalPair } from './duplicates';

// ------------------------------------------------------------ rows

export type ScanRowType = 'asset' | 'class_heading' | 'subheading' | 'zero_value_non_asset' | 'unknown' | RowKind;
export type ScanStatus = 'ready' | 'needs_review' | 'unclassified' | 'excluded';

export interface ScanValues {
  referenceCode?: string;
  description?: string;
  location?: string;
  supplier?: string;
  serial?: string;
  numberPlate?: string;
  vin?: string;
  engineNumber?: string;
  serialOrRegistration?: string;
  purchaseDate?: string;
  takeOnDate?: string;
  disposalDate?: string;
  disposalProceeds?: number;
  cost?: number;
  residualValue?: number;
  usefulLife?: number;
  carryingAmount?: number;
  leaseTermYears?: number;
  accDepreciationAtTakeOn?: number;
  accTaxAllowanceAtTakeOn?: number;
  depreciationCompleteAtTakeOn?: boolean;
  /** The reviewer's decision the plain import acts on ("Smart Import Decision"). */
  smartRedederDecision?: string;
}

export interface ScanRow {
  id: string;
  sourceWorkbook: string;
  sourceSheet: string;
  sourceRow: number;
  rawRow: Record<string, string>;
  rowType: ScanRowType;
  values: ScanValues;
  assetDescription: string;
  adjacentLabel?: string;
  assetId?: string;
  sourceClassLabel?: string;
  detectedClass?: string;
  suggestedClass?: string;
  sourceSheetClass?: string;
  detectionSource: string;
  confidence: string;
  matchedKeyword?: string;
  status: ScanStatus;
  excludedBy?: 'scan';
  needsReview: boolean;
  reviewReason: string;
  mappingWarnings: string[];
  reviewedForExport?: boolean;
  statusFlag?: StatusFlag;
  disposalEvidence?: DisposalScore;
  possibleDisposalPairId?: string;
  disposalPairRole?: 'positive' | 'negative';
  depreciationCompletionEvidence?: CompletionEvidence;
  /** Set when a rate was converted to this row's useful life. */
  depreciationProvenance?: DepreciationProvenance;
}

export interface ImportSafety {
  blockAutoImport: boolean;
  requireGuidedImport: boolean;
  title: string;
  message: string;
  reasons: string[];
}

export interface ScanResult {
  rows: ScanRow[];
  rowsBySheet: Record<string, ScanRow[]>;
  parseErrors: string[];
  sourceWorkbook: string;
  disposalPairs: DisposalPair[];
  sheetMappings: SheetMapping[];
  sheetReviews: SheetReview[];
  warningsBySheet: Record<string, string[]>;
  importSafety: ImportSafety;
  headerValuesBySheet: Record<string, string[]>;
  unsupportedTaxInformationDetected: boolean;
  /** The sheets left out of the import that hold amounts, each with the total of its largest column of amounts. */
  leftOutAmounts: LeftOutAmounts[];
}

export interface LeftOutAmounts {
  sheetName: string;
  amountRows: number;
  total: ExactDecimal;
}

export type ClassRowMode = 'auto' | 'section_heading' | 'column_class';

// ------------------------------------------------------------ grids

/** A merged range of the reading command's answer; rows and columns count from 1. */
export type AnswerMerge = GridMerge;

/** A sheet as the reading command answers it, with its hidden flag and merged ranges. */
export type ScanSheet = AnswerSheet;

export const gapRows = 2_000;
const dateTime = /^([0-9]{4}-[0-9]{2}-[0-9]{2}) [0-9]{2}:[0-9]{2}:[0-9]{2}$/;

/**
 * The sheet's used range as rows of cell texts: from its first row with a
 * cell or a merged range, cut at the first gap of more than 2,000 rows with
 * neither, columns counted from column A. Nothing for a sheet with no cells.
 */
export function sheetGrid(sheet: ScanSheet): { grid: string[][]; firstRow: number } | undefined {
  const used = new Set<number>();
  for (const c of sheet.cells) used.add(c.row);
  for (const m of sheet.merges ?? []) for (let r = m.firstRow; r <= m.lastRow && r - m.firstRow <= gapRows; r++) used.add(r);
  if (sheet.cells.length === 0) return undefined;
  const rows = [...used].sort((a, b) => a - b);
  let last = rows[0]!;
  for (const r of rows.slice(1)) {
    if (r - last - 1 > gapRows) break;
    last = r;
  }
  const firstRow = rows[0]!;
  const grid: string[][] = Array.from({ length: last - firstRow + 1 }, () => []);
  for (const c of sheet.cells) {
    if (c.row < firstRow || c.row > last) continue;
    grid[c.row - firstRow]![c.column - 1] = dateTime.exec(c.text)?.[1] ?? c.text;
  }
  for (const row of grid) for (let i = 0; i < row.length; i++) row[i] ??= '';
  return { grid, firstRow };
}

// ------------------------------------------------------------ texts

const quoted = (text: string): string => `"${text}"`;
export const ambiguousHeadingReason = (heading: string): string =>
  `Ambiguous section heading ${quoted(heading)} — assign a Ledvik class to rows below (not auto-mapped).`;
export const registerLabelReason = (label: string): string =>
  `Register class label ${quoted(label)} is not a Ledvik class — map it to a predefined class or keep it as a custom class.`;
export const sourceClassReason = (label: string): string =>
  `Source class ${quoted(label)} needs an explicit class decision — map it to a Ledvik class or keep it as a custom class.`;
export const underAmbiguousNote = (heading: string): string =>
  `Under ambiguous heading ${quoted(heading)} — assign a Ledvik asset class (not auto-mapped).`;
export const zeroValueDisposedReason = (flag: StatusFlag): string =>
  `Excluded fully ${flag === 'scrap' ? 'scrapped' : 'disposed'} asset with no remaining take-on cost.`;
export const excludedSheetWarning = 'Sheet excluded before scan by preflight/manual selection.';
export const scanCancelled = 'Scan cancelled.';
export const noteUnderTotalsReason =
  'Looks like a note written under the register\'s own totals rather than an asset — it is the last row on the sheet, sits below the listing after a gap, and carries only a description and an amount. Restore it if it is a real asset.';
export const scanProgressText = (sheetName: string, index: number, count: number): string => `Scanning ${sheetName} (${index} of ${count})…`;

// Words that head a part of a class's listing rather than naming a class.
const subsectionWords = new Set(['additions', 'addition', 'disposals', 'disposal', 'disposed', 'transfers', 'transfer', 'write offs', 'written off', 'scrapped', 'sold', 'sales', 'toevoegings', 'verkope', 'afskrywings', 'afgeskryf', 'opening balance', 'closing balance']);
const isSubsectionWord = (text: string): boolean => subsectionWords.has(normaliseRowText(text));
// Lines that end what a heading started: a grand total or the close of a listing.
const contextResetWord = /(?:^| )(?:grand total|total assets|totale bates|end of register|end of listing|end of schedule)(?= |$)/;
const isContextReset = (text: string): boolean => contextResetWord.test(normaliseRowText(text));
const zeroAmount = /^[-(]?r?\s*0+(?:[.,]0+)?\)?$/i;
const isZeroAmountText = (text: string): boolean => zeroAmount.test(text.replace(/\s+/g, ''));

/** A heading text a register uses as its own class label: short words, not a Ledvik class, not a title line. */
function registerClassLabel(text: string): string | undefined {
  const t = text.trim();
  if (t === '' || t.length > 60 || !/[A-Za-z]/.test(t) || /^[0-9]/.test(t)) return undefined;
  if (isMetadataText(t) || looksLikeTotal(t) || classLabelOf(t) !== undefined || isGenericLabel(t) || isSubsectionWord(t)) return undefined;
  if (t.split(/\s+/).length > 6) return undefined;
  return t;
}

// ------------------------------------------------------------ values

const text = (row: readonly string[], column: number | undefined): string => (column === undefined ? '' : cellText(row[column] ?? '').trim());
const slashDate = /^[0-9]{1,2}\/[0-9]{1,2}\/[0-9]{4}$/;

/** A date cell: ISO when it reads plainly, a slash date kept as text for the order pass, else nothing. */
function dateValue(raw: string): string | undefined {
  if (raw === '') return undefined;
  if (slashDate.test(raw)) return raw;
  const r = readDate(raw);
  return r.ok ? r.iso : undefined;
}

interface Columns {
  headers: string[];
  fields: FieldMap;
  at: (field: string) => number | undefined;
}

function columnsOf(headers: string[], fields: FieldMap): Columns {
  return {
    headers,
    fields,
    at: (field) => {
      const h = fields[field];
      const i = h === undefined ? -1 : headers.indexOf(h);
      return i >= 0 ? i : undefined;
    },
  };
}

function readValues(row: readonly string[], cols: Columns, unit: SheetMapping['depreciationTermUnit']): ScanValues {
  const v: ScanValues = {};
  const str = (field: string, key: keyof ScanValues) => {
    const t = text(row, cols.at(field));
    if (t !== '') (v as Record<string, unknown>)[key] = t;
  };
  const amount = (field: string, key: keyof ScanValues) => {
    const t = text(row, cols.at(field));
    const n = t === '' ? undefined : readAmount(t);
    if (n !== undefined && Number.isFinite(n)) (v as Record<string, unknown>)[key] = n;
  };
  str('assetId', 'referenceCode');
  str('description', 'description');
  str('location', 'location');
  str('supplier', 'supplier');
  str('serial', 'serial');
  str('numberPlate', 'numberPlate');
  str('vin', 'vin');
  str('engineNumber', 'engineNumber');
  const sor = v.serial ?? v.vin ?? v.numberPlate ?? v.engineNumber;
  if (sor !== undefined) v.serialOrRegistration = sor;
  for (const [field, key] of [['purchaseDate', 'purchaseDate'], ['takeOnDate', 'takeOnDate'], ['disposalDate', 'disposalDate']] as const) {
    const d = dateValue(text(row, cols.at(field)));
    if (d !== undefined) v[key] = d;
  }
  amount('disposalValue', 'disposalProceeds');
  amount('cost', 'cost');
  amount('residualValue', 'residualValue');
  amount('carryingAmount', 'carryingAmount');
  amount('leaseTermYears', 'leaseTermYears');
  amount('accumulatedDepreciation', 'accDepreciationAtTakeOn');
  amount('accTaxAllowanceAtTakeOn', 'accTaxAllowanceAtTakeOn');
  const markerAt = cols.headers.findIndex((h) => normaliseRowText(h) === 'depreciation complete at take on');
  if (markerAt >= 0 && readFlag(text(row, markerAt)) === true) v.depreciationCompleteAtTakeOn = true;
  const lifeAt = cols.at('usefulLife');
  const lifeText = text(row, lifeAt);
  if (lifeText !== '') {
    const years = usefulLifeYears(cols.headers[lifeAt!], lifeText, { unitOverride: unit });
    if (years !== undefined) v.usefulLife = years;
  }
  return v;
}

// ------------------------------------------------------------ sheet analysis

export interface SheetAnalysis {
  rows: ScanRow[];
  mapping: SheetMapping;
  grid: Grid;
}

export interface AnalyseOptions {
  fileName: string;
  sheetName: string;
  grid: Grid;
  columnGuides?: readonly ColumnGuideEntry[];
  classRowMode?: ClassRowMode;
  takeOnDate?: string;
  /** The sheet row of the grid's first row; grid rows are numbered from it. */
  firstRow?: number;
}

const filled = (row: readonly string[]): string[] => row.map((c) => cellText(c).trim()).filter((c) => c !== '');
const rawOf = (row: readonly string[]): Record<string, string> => ({ value: filled(row).join(' ') });

/** Types every row of one sheet grid and reads its assets' values. */
export function analyseSheet(o: AnalyseOptions): SheetAnalysis {
  const { grid, sheetName } = o;
  const mode = o.classRowMode ?? 'auto';
  const sectionMode = mode === 'section_heading';
  const honourHeadings = mode !== 'column_class';
  const readClassColumn = !sectionMode;
  const guides = o.columnGuides ?? [];
  const headerIndex = findHeaderRow(grid);
  const band = headerIndex >= 0 ? readChargeBand(grid, headerIndex) : undefined;
  const columnsAt = (index: number): Columns => {
    const headers = headerTexts(grid, index);
    const inferred = inferColumns(headers, grid, index, matchRoles(headers), o.takeOnDate);
    return columnsOf(headers, applyUserColumnGuides(sheetName, headers, inferred, guides));
  };
  let cols = headerIndex >= 0 ? columnsAt(headerIndex) : columnsOf([], {});
  let firstMapping = headerIndex >= 0 ? buildSheetMapping(sheetName, headerIndex + 1, cols.headers, cols.fields, [], false, guides) : undefined;
  const unit = (): SheetMapping['depreciationTermUnit'] => firstMapping?.depreciationTermUnit ?? 'unknown';
  const carryingMapped = (): boolean => cols.at('carryingAmount') !== undefined;
  const rows: ScanRow[] = [];
  let currentClass: string | undefined;
  let ambiguousHeading: string | undefined;
  let registerLabel: string | undefined;
  let subsection: string | undefined;
  const clear = () => {
    currentClass = ambiguousHeading = registerLabel = subsection = undefined;
  };
  const rowNumber = (i: number): number => i + 1;
  const base = (i: number, rowType: ScanRowType, rawRow: Record<string, string>, values: ScanValues = {}): ScanRow => ({
    id: `${sheetName}_${rowNumber(i)}`,
    sourceWorkbook: o.fileName,
    sourceSheet: sheetName,
    sourceRow: rowNumber(i),
    rawRow,
    rowType,
    values,
    assetDescription: values.description ?? '',
    detectionSource: 'unknown',
    confidence: 'unknown',
    status: 'excluded',
    excludedBy: 'scan',
    needsReview: false,
    reviewReason: rowType === 'asset' ? '' : `Excluded ${rowType} row.`,
    mappingWarnings: [],
  });
  const dataRaw = (row: readonly string[]): Record<string, string> => {
    const out: Record<string, string> = {};
    cols.headers.forEach((h, c) => (out[h] = cellText(row[c] ?? '').trim()));
    return out;
  };

  for (let i = 0; i < grid.length; i++) {
    const row = grid[i] ?? [];
    const cells = row.map((c) => cellText(c).trim());
    const nonEmpty = cells.filter((c) => c !== '');
    // 1. heading text
    let heading: string | undefined;
    if (sectionMode) {
      const meaningful = nonEmpty.filter((c) => !isZeroAmountText(c));
      if (meaningful.length === 1 && !(nonEmpty.length > 1 && isSubsectionWord(meaningful[0]!))) heading = meaningful[0];
    } else if (nonEmpty.length === 1) heading = nonEmpty[0];
    if (heading !== undefined && i !== headerIndex) {
      const named = classLabelOf(heading);
      if (named !== undefined) {
        rows.push(base(i, 'class_heading', rawOf(row)));
        clear();
        currentClass = named;
        continue;
      }
      if (sectionMode && isGenericLabel(heading)) {
        rows.push({ ...base(i, 'subheading', rawOf(row)), reviewReason: ambiguousHeadingReason(heading) });
        clear();
        ambiguousHeading = heading;
        continue;
      }
      if (isSubsectionWord(heading)) {
        rows.push(base(i, 'subheading', rawOf(row)));
        subsection = heading;
        continue;
      }
    }
    const neighbours = { previousRow: grid[i - 1], nextRow: grid[i + 1], nextNextRow: grid[i + 2] };
    const kind = rowKind(row, neighbours);
    if (sectionMode && heading !== undefined && kind === undefined && i > headerIndex) {
      const label = registerClassLabel(heading);
      if (label !== undefined) {
        rows.push({ ...base(i, 'subheading', rawOf(row)), reviewReason: registerLabelReason(label) });
        clear();
        registerLabel = label;
        continue;
      }
    }
    // 6. a repeated heading row rebuilds the columns
    if (headerIndex >= 0 && i > headerIndex && isHeaderRow(grid, i)) {
      rows.push(base(i, 'repeated_header', rawOf(row)));
      cols = columnsAt(i);
      continue;
    }
    if (i === headerIndex) continue;
    // 7. other non-asset kinds
    if (kind !== undefined) {
      rows.push(base(i, kind, rawOf(row)));
      if (kind === 'total' || kind === 'summary' || nonEmpty.some(isContextReset)) clear();
      continue;
    }
    // 8. nothing before the header
    if (headerIndex < 0 || i < headerIndex) continue;
    // 9. values and the status flag
    const values = readValues(row, cols, unit());
    const flag = statusFlagOf(cells);
    const description = values.description ?? '';
    const raw = dataRaw(row);
    // 10. totals and control lines
    if (isTotalRow({ description, code: values.referenceCode ?? '', purchaseDate: values.purchaseDate ?? '', cost: values.cost })) {
      rows.push(base(i, 'total', raw, values));
      clear();
      continue;
    }
    const disposal = (): DisposalScore =>
      scoreDisposal({
        description,
        cost: values.cost,
        accumulatedDepreciation: values.accDepreciationAtTakeOn,
        carryingAmount: values.carryingAmount,
        disposalDateValue: text(row, cols.at('disposalDate')) !== '',
        proceedsValue: (values.disposalProceeds ?? 0) !== 0,
        profitLossValue: (readAmount(text(row, cols.at('disposalProfitLoss'))) ?? 0) !== 0,
        disposalDateColumnPresent: cols.at('disposalDate') !== undefined,
        proceedsColumnPresent: cols.headers.some(isProceedsHeading),
        profitLossColumnPresent: cols.headers.some((h) => isDisposalAmountHeading(h) && !isProceedsHeading(h)),
        sheetName,
        ...(subsection !== undefined ? { sectionHeading: subsection } : {}),
        ...(flag !== undefined ? { statusFlag: flag } : {}),
      });
    const flaggedZero = (): ScanRow | undefined => {
      if (flag === undefined) return undefined;
      if (Math.abs(values.cost ?? 0) > 1 || Math.abs(values.carryingAmount ?? 0) > 1) return undefined;
      const evidence = disposal();
      return {
        ...base(i, 'zero_value_non_asset', raw, values),
        reviewReason: zeroValueDisposedReason(flag),
        statusFlag: flag,
        ...(evidence.band !== 'not_disposal' ? { disposalEvidence: evidence } : {}),
      };
    };
    const zeroKind = (): ScanRow => ({ ...base(i, 'zero_value_non_asset', raw, values), reviewReason: `Excluded ${zeroValueReason} row.` });
    const zeroValue = (): boolean => isZeroValueRow(values, { carryingAmountMapped: carryingMapped() });
    const assetLike = isAssetLike(values, carryingMapped());
    if (sectionMode) {
      if (!assetLike) {
        const named = description !== '' ? classLabelOf(description) : undefined;
        if (named !== undefined) {
          rows.push(base(i, 'class_heading', raw, values));
          clear();
          currentClass = named;
          continue;
        }
        if (description !== '' && isGenericLabel(description)) {
          rows.push({ ...base(i, 'subheading', raw, values), reviewReason: ambiguousHeadingReason(description) });
          clear();
          ambiguousHeading = description;
          continue;
        }
        const flagged = flaggedZero();
        if (flagged) {
          rows.push(flagged);
          continue;
        }
        rows.push(base(i, nonEmpty.length === 0 ? 'blank' : 'metadata', raw, values));
        continue;
      }
    } else {
      const dataLike = nonEmpty.some((c) => /[0-9]/.test(c)) || nonEmpty.length >= 2;
      if (!dataLike || !assetLike) {
        const flagged = flaggedZero();
        if (flagged) {
          rows.push(flagged);
          continue;
        }
        if (zeroValue() && (description !== '' || values.referenceCode !== undefined || dataLike)) {
          rows.push(zeroKind());
          continue;
        }
        if (nonEmpty.some(isContextReset)) clear();
        continue;
      }
    }
    // 13. an asset-like row
    const flagged = flaggedZero();
    if (flagged) {
      rows.push(flagged);
      continue;
    }
    if (zeroValue()) {
      rows.push(zeroKind());
      continue;
    }
    // 14. class
    const classValue = readClassColumn ? text(row, cols.at('assetClass')) : '';
    const asset: ScanRow = { ...base(i, 'asset', raw, values), status: 'ready', excludedBy: undefined };
    delete asset.excludedBy;
    if (flag !== undefined) asset.statusFlag = flag;
    if (values.referenceCode !== undefined) asset.assetId = values.referenceCode;
    let classReason = '';
    let classReview = false;
    if (sectionMode && currentClass === undefined && classValue === '' && registerLabel !== undefined) {
      asset.detectionSource = 'section_heading';
      asset.confidence = 'unknown';
      asset.sourceClassLabel = registerLabel;
      classReview = true;
      classReason = sourceClassReason(registerLabel);
    } else {
      const d = detectClass({
        ...(classValue !== '' ? { classColumnValue: classValue } : {}),
        ...(honourHeadings && currentClass !== undefined ? { sectionClass: currentClass } : {}),
        sheetName,
        description,
      });
      if (classValue !== '') asset.sourceClassLabel = classValue;
      if (d.assetClass !== undefined) {
        asset.detectedClass = d.assetClass;
        asset.suggestedClass = d.assetClass;
      }
      if (d.sourceSheetClass !== undefined) asset.sourceSheetClass = d.sourceSheetClass;
      asset.detectionSource = d.source;
      asset.confidence = d.confidence;
      if (d.matchedKeyword !== undefined) asset.matchedKeyword = d.matchedKeyword;
      classReview = d.needsReview;
      classReason = d.needsReview ? d.reviewReason ?? '' : '';
    }
    // 15. mapping warnings
    const warnings: string[] = [];
    if (cols.at('description') === undefined) warnings.push('Description could not be mapped.');
    else if (description !== '' && readDate(description).ok) warnings.push('Description looks like a date and needs review.');
    if (cols.at('cost') === undefined) warnings.push('Cost could not be mapped.');
    else if (values.cost === undefined) warnings.push('Cost value could not be parsed.');
    const note = asset.detectedClass === undefined && ambiguousHeading !== undefined ? underAmbiguousNote(ambiguousHeading) : '';
    asset.mappingWarnings = warnings;
    // 16. review and status
    asset.needsReview = classReview || warnings.length > 0 || note !== '';
    asset.reviewReason = [classReason, note, ...warnings].filter((t) => t !== '').join(' ');
    asset.status = asset.detectedClass === undefined ? 'unclassified' : asset.needsReview ? 'needs_review' : 'ready';
    // 17. disposal evidence
    const evidence = disposal();
    if (evidence.band !== 'not_disposal') asset.disposalEvidence = evidence;
    // 18. the lone label above a row without a description
    if (description === '' && i > 0) {
      const above = filled(grid[i - 1] ?? []);
      if (above.length === 1 && above[0]!.length <= 60 && /\p{L}/u.test(above[0]!) && !/^[0-9]/.test(above[0]!)) asset.adjacentLabel = above[0];
    }
    rows.push(asset);
  }
  const dataRows = headerIndex >= 0 ? grid.slice(headerIndex + 1).filter((r) => filled(r).length > 0) : [];
  const headerRow = headerIndex >= 0 ? headerIndex + 1 : null;
  firstMapping = buildSheetMapping(sheetName, headerRow, cols.headers, cols.fields, dataRows, guides.some((g) => g.sheetName === sheetName && g.userAssigned && g.field === 'cost'), guides);
  const mapping: SheetMapping = band ? { ...firstMapping, periodicDepreciationChargeBand: band } : firstMapping;
  return { rows, mapping, grid };
}

// ------------------------------------------------------------ workbook passes

/** Rewrites slash dates as ISO when the rows agree on one day/month order; otherwise leaves them as text. */
export function slashDatePass(rows: readonly ScanRow[], voters: readonly ScanRow[] = rows): ScanRow[] {
  const parts = (t: string | undefined): [number, number, number] | undefined => {
    if (t === undefined || !slashDate.test(t)) return undefined;
    const [a, b, y] = t.split('/').map(Number) as [number, number, number];
    return [a, b, y];
  };
  const real = (y: number, m: number, d: number): string | undefined => {
    const date = new Date(Date.UTC(y, m - 1, d));
    if (m < 1 || m > 12 || d < 1 || date.getUTCFullYear() !== y || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d) return undefined;
    return `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
  };
  let dayFirst = false;
  let monthFirst = false;
  for (const r of voters) {
    for (const t of [r.values.purchaseDate, r.values.takeOnDate]) {
      const p = parts(t);
      if (!p) continue;
      const [a, b, y] = p;
      if (a > 12 && b <= 12 && real(y, b, a)) dayFirst = true;
      if (b > 12 && a <= 12 && real(y, a, b)) monthFirst = true;
    }
  }
  if (dayFirst === monthFirst) return [...rows];
  return rows.map((r) => {
    const out: ScanValues = { ...r.values };
    let changed = false;
    for (const key of ['purchaseDate', 'takeOnDate'] as const) {
      const p = parts(out[key]);
      if (!p) continue;
      const iso = dayFirst ? real(p[2], p[1], p[0]) : real(p[2], p[0], p[1]);
      if (iso) {
        out[key] = iso;
        changed = true;
      }
    }
    return changed ? { ...r, values: out } : r;
  });
}

const numericText = /^[-+(]?[0-9]*\.?[0-9]+(?:e[-+]?[0-9]+)?\)?$/i;
const emptyOrNumber = (t: string): boolean => {
  const s = t.replace(/[R$ ,]/g, '');
  return s === '' || numericText.test(s);
};

/** Excludes a last asset row that is only a description and an amount written below the listing's totals. */
export function noteUnderTotalsPass(rows: readonly ScanRow[]): ScanRow[] {
  const out = [...rows];
  const sheets = new Map<string, number[]>();
  out.forEach((r, i) => {
    const list = sheets.get(r.sourceSheet) ?? [];
    list.push(i);
    sheets.set(r.sourceSheet, list);
  });
  for (const indexes of sheets.values()) {
    const assets = indexes.filter((i) => out[i]!.rowType === 'asset').sort((a, b) => out[a]!.sourceRow - out[b]!.sourceRow);
    if (assets.length < 2) continue;
    const last = out[assets[assets.length - 1]!]!;
    const before = out[assets[assets.length - 2]!]!;
    if (last.status === 'excluded' || last.possibleDisposalPairId !== undefined || last.disposalEvidence !== undefined) continue;
    const v = last.values;
    const onlyNote =
      (v.description ?? '') !== '' &&
      v.cost !== undefined &&
      [v.purchaseDate, v.usefulLife, v.residualValue, v.accDepreciationAtTakeOn, v.carryingAmount, v.accTaxAllowanceAtTakeOn, v.leaseTermYears, v.referenceCode, v.serialOrRegistration, v.takeOnDate].every((x) => x === undefined);
    if (!onlyNote || last.sourceRow - before.sourceRow <= 1) continue;
    const between = indexes.map((i) => out[i]!).filter((r) => r.sourceRow > before.sourceRow && r.sourceRow < last.sourceRow);
    const quiet = between.every((r) => r.rowType === 'blank' || r.rowType === 'total' || (r.rowType === 'metadata' && Object.values(r.rawRow).every(emptyOrNumber)));
    if (!quiet) continue;
    const earlier = last.reviewReason.trim();
    out[assets[assets.length - 1]!] = {
      ...last,
      status: 'excluded',
      excludedBy: 'scan',
      reviewReason: earlier === '' ? noteUnderTotalsReason : `${noteUnderTotalsReason} Held earlier as: ${earlier}`,
    };
  }
  return out;
}

/** Whether the result may be imported without guidance, and what to say when not. */
export function assessImportSafety(
  rows: readonly ScanRow[],
  sheetReviews: readonly SheetReview[],
  sheetMappings: readonly SheetMapping[],
  headerValuesBySheet: Readonly<Record<string, readonly string[]>>,
): ImportSafety {
  const included = new Set(sheetReviews.filter((r) => r.action === 'include').map((r) => r.sheetName));
  const assets = rows.filter((r) => r.rowType === 'asset' && included.has(r.sourceSheet));
  const multiYear = [...included].filter(
    (s) => hasMultiYearColumns(headerValuesBySheet[s] ?? []) || sheetMappings.some((m) => m.sheetName === s && m.periodColumnMeta.hasMultiYearPeriodHeaders),
  );
  const ready = assets.filter((r) => r.status === 'ready').length;
  const unclassified = assets.filter((r) => r.status === 'unclassified').length;
  const halfUnclassified = assets.length > 0 && unclassified * 2 >= assets.length;
  const reasons: string[] = [];
  if (multiYear.length > 0) reasons.push(`Multi-year movement-style headers detected on: ${multiYear.join(', ')}.`);
  if (ready === 0 && assets.length > 0) reasons.push('No asset rows are ready for import.');
  if (halfUnclassified) reasons.push(`${unclassified} of ${assets.length} asset rows are unclassified.`);
  const blockAutoImport = ready === 0 && assets.length > 0 && (multiYear.length > 0 || halfUnclassified);
  const requireGuidedImport = blockAutoImport || multiYear.length > 0;
  return {
    blockAutoImport,
    requireGuidedImport,
    title: blockAutoImport ? 'Cannot safely auto-import' : 'Guided import recommended',
    message: blockAutoImport
      ? 'This register needs guided/manual import. Smart Import could not prepare any ready rows with confident current-year mappings. Select your take-on year and confirm cost, accumulated depreciation, and book value columns before continuing.'
      : multiYear.length > 0
        ? 'This register contains multiple year-end column families. Confirm your take-on year and mapped balance columns before download.'
        : '',
    reasons,
  };
}

/** What the wizard does with a fresh result: only ready rows count as reviewed for export. */
export const markReadyReviewed = (rows: readonly ScanRow[]): ScanRow[] => rows.map((r) => ({ ...r, reviewedForExport: r.status === 'ready' }));

// ------------------------------------------------------------ the scan

export interface ScanOptions {
  excludedSheets?: readonly string[];
  /** Excluded sheets that are still read, only to total their amounts for the summary (never the bloated ones). */
  amountSheets?: readonly string[];
  columnGuides?: readonly ColumnGuideEntry[];
  classRowModes?: Readonly<Record<string, ClassRowMode>>;
  takeOnDate?: string;
  signal?: AbortSignal;
  onProgress?: (progress: { sheetName: string; sheetIndex: number; sheetCount: number }) => void;
}

const emptySafety: ImportSafety = { blockAutoImport: false, requireGuidedImport: false, title: 'Guided import recommended', message: '', reasons: [] };

function failedScan(sourceWorkbook: string, message: string): ScanResult {
  return {
    rows: [],
    rowsBySheet: {},
    parseErrors: [message],
    sourceWorkbook,
    disposalPairs: [],
    sheetMappings: [],
    sheetReviews: [],
    warningsBySheet: {},
    importSafety: emptySafety,
    headerValuesBySheet: {},
    unsupportedTaxInformationDetected: false,
    leftOutAmounts: [],
  };
}

const looksLikeDate = /^\d{4}-\d{2}-\d{2}|^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}$/;

/** A cell that holds an amount: a number that is not a date, a bare year or a fraction of a rand. */
function amountOf(c: GridCell): number | undefined {
  const n = c.number;
  if (n === null || !Number.isFinite(n) || Math.abs(n) < 1) return undefined;
  const text = c.text.trim();
  if (looksLikeDate.test(text)) return undefined;
  if (Number.isInteger(n) && n >= 1900 && n <= 2100 && /^\d{4}$/.test(text)) return undefined;
  return n;
}

/**
 * What a sheet left out of the import holds in amounts: the rows of its
 * largest column of amounts (by absolute total) and that column's total;
 * nothing for a sheet without amounts.
 */
export function leftOutSheetAmounts(sheet: Pick<ScanSheet, 'name' | 'cells'>): LeftOutAmounts | undefined {
  const columns = new Map<number, number[]>();
  for (const c of sheet.cells) {
    const n = amountOf(c);
    if (n !== undefined) (columns.get(c.column) ?? columns.set(c.column, []).get(c.column)!).push(n);
  }
  let best: LeftOutAmounts | undefined;
  for (const values of columns.values()) {
    const total = sumCents(values);
    if (!best || compareDecimals(absDecimal(total), absDecimal(best.total)) > 0) best = { sheetName: sheet.name, amountRows: values.length, total };
  }
  return best;
}

const nextTick = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

/** Scans the kept sheets of a workbook through the reading command, once, with no row limit. */
export async function scanWorkbook(fileName: string, read: ReadWorkbook, options: ScanOptions = {}): Promise<ScanResult> {
  if (!isAcceptedWorkbookName(fileName)) return failedScan(fileName, rejectedNameMessage);
  const excluded = [...(options.excludedSheets ?? [])];
  const totalled = new Set(options.amountSheets ?? []);
  let answer: Awaited<ReturnType<ReadWorkbook>>;
  try {
    answer = await read({ leaveOut: excluded.filter((name) => !totalled.has(name)), rowLimit: null });
  } catch (e) {
    answer = { ok: false, message: e instanceof Error ? e.message : String(e ?? '') };
  }
  if (!answer.ok) return failedScan(fileName, answer.message.trim() || 'Could not read Excel workbook.');
  const byName = new Map(answer.reading.sheets.map((s) => [s.name, s as ScanSheet]));
  const names = answer.reading.facts.sheets.length > 0 ? answer.reading.facts.sheets.map((s) => s.name) : answer.reading.sheets.map((s) => s.name);
  const excludedSet = new Set(excluded);
  const rowsBySheet: Record<string, ScanRow[]> = {};
  const sheetMappings: SheetMapping[] = [];
  const sheetReviews: SheetReview[] = [];
  const headerValuesBySheet: Record<string, string[]> = {};
  const leftOutAmounts: LeftOutAmounts[] = [];
  let rows: ScanRow[] = [];
  const cancelled = (): boolean => options.signal?.aborted === true;
  for (let n = 0; n < names.length; n++) {
    const name = names[n]!;
    if (cancelled()) return failedScan(fileName, scanCancelled);
    options.onProgress?.({ sheetName: name, sheetIndex: n + 1, sheetCount: names.length });
    await nextTick();
    if (cancelled()) return failedScan(fileName, scanCancelled);
    if (excludedSet.has(name)) {
      const held = byName.get(name);
      const amounts = held ? leftOutSheetAmounts(held) : undefined;
      if (amounts) leftOutAmounts.push(amounts);
      const mapping: SheetMapping = {
        sheetName: name,
        headerRow: null,
        headerValues: [],
        columns: {},
        confidence: 'low',
        warnings: [excludedSheetWarning],
        depreciationTermUnit: 'unknown',
        periodColumnMeta: { hasMultiYearPeriodHeaders: false },
      };
      const named = sheetNameClass(name);
      sheetMappings.push(mapping);
      sheetReviews.push({
        sheetName: name,
        rowCount: 0,
        ...(named !== undefined ? { detectedClass: named } : {}),
        sheetType: 'notes_metadata',
        defaultAction: 'exclude',
        action: 'exclude',
        reason: excludedSheetWarning,
        mapping,
        warnings: [excludedSheetWarning],
      });
      rowsBySheet[name] = [];
      continue;
    }
    const sheet = byName.get(name);
    const cut = sheet ? sheetGrid(sheet) : undefined;
    if (!cut) continue;
    const analysis = analyseSheet({
      fileName,
      sheetName: name,
      grid: cut.grid,
      columnGuides: options.columnGuides ?? [],
      classRowMode: options.classRowModes?.[name] ?? 'auto',
      ...(options.takeOnDate !== undefined ? { takeOnDate: options.takeOnDate } : {}),
    });
    const review = buildSheetReview(name, cut.grid, analysis.mapping);
    const mode = options.classRowModes?.[name];
    sheetMappings.push(analysis.mapping);
    sheetReviews.push(mode === 'section_heading' || mode === 'column_class' ? { ...review, classRowMode: mode } : review);
    headerValuesBySheet[name] = analysis.mapping.headerValues;
    rowsBySheet[name] = analysis.rows;
    if (review.defaultAction === 'include') for (const r of analysis.rows) rows.push(r);
    else if (sheet) {
      const amounts = leftOutSheetAmounts(sheet);
      if (amounts) leftOutAmounts.push(amounts);
    }
  }
  rows = slashDatePass(rows, Object.values(rowsBySheet).flat());
  const paired = pairDisposals(rows);
  rows = completionPass(paired.rows, sheetMappings);
  rows = noteUnderTotalsPass(rows);
  const processed = new Map(rows.map((r) => [r.id, r]));
  for (const name of Object.keys(rowsBySheet)) rowsBySheet[name] = rowsBySheet[name]!.map((r) => processed.get(r.id) ?? r);
  const importSafety = assessImportSafety(rows, sheetReviews, sheetMappings, headerValuesBySheet);
  const warningsBySheet: Record<string, string[]> = {};
  for (const review of sheetReviews) if (review.warnings.length > 0) warningsBySheet[review.sheetName] = [...review.warnings];
  return {
    rows,
    rowsBySheet,
    parseErrors: [],
    sourceWorkbook: fileName,
    disposalPairs: paired.pairs,
    sheetMappings,
    sheetReviews,
    warningsBySheet,
    importSafety,
    headerValuesBySheet,
    unsupportedTaxInformationDetected: Object.values(headerValuesBySheet).some((hs) => hs.some(isTaxHeading)),
    leftOutAmounts,
  };
}
