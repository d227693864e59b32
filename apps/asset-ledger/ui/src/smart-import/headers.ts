// Finding a sheet's heading row and deciding which column plays which role:
// scores for heading rows and cost columns, fall-backs from sample values,
// the user's own column choices, the per-period depreciation charge band and
// the sheet's verdict for the sheet-review list.

import type { GridSheet } from '../records';
import { readSheetGrid } from '../import/reading';
import { readAmount, readDate, termUnitOfHeading, type TermUnit } from '../import/values';
import { normaliseRowText } from '../import/vocabulary';
import { sectionLabelClass } from './detection';
import {
  chooseBalanceColumns,
  isDisposalDateHeading,
  isFullyDepreciatedHeading,
  isPeriodHeading,
  isPostingLedger,
  isStrictBalanceBandRow,
  latestPeriodGroup,
  latestYearEndPair,
  looksLikeHeaderRow,
  matchRoles,
  mergeTwoRowHeading,
  periodGroups,
  yearEndPairs,
  word,
  type RoleMap,
} from './roles';
import { isCodeLike } from './rows';
import { hasNotesWord, hasOldWord, isDepreciationName, isGenericName, isMovementName, isNotesName, isSummaryName, isTaxName, sheetNameClass } from './sheetNames';

/** A sheet's cells as texts, rows and columns from 0; a date as "YYYY-MM-DD". */
export type Grid = readonly (readonly string[])[];

const norm = (text: unknown): string => normaliseRowText(text);
const cell = (row: readonly string[] | undefined, column: number): string => String(row?.[column] ?? '').trim();
const filledCount = (row: readonly string[]): number => row.filter((c) => String(c ?? '').trim() !== '').length;

// ------------------------------------------------------------ header row

/** How strongly a heading reads as the cost of an asset. */
export function costHeaderStrength(header: string): number {
  const h = norm(header);
  if (word('remove cost|disposal cost|cost disposals|disposals|sold cost|write off cost|written off cost|transfer out cost|derecognition cost').test(h) || word('movement|movements').test(h)) return -200;
  const cost = word('cost').test(h);
  if (word('cost price').test(h) || (cost && /(?:^| )(?:ex|excl|excluding) vat(?= |$)/.test(h))) return 100;
  if (word('asset cost|original cost|acquisition cost|historical cost|closing cost|capitalised cost|capitalized cost|carrying cost').test(h)) return 90;
  const opening = word('opening|begin').test(h);
  if (cost && /[0-9]{4}-[0-9]{2}-[0-9]{2}/.test(header)) return opening ? 70 : 95;
  if (cost && word('closing|end').test(h)) return 92;
  if (cost && opening) return 40;
  if (cost) return 65;
  if (word('amount|purchase price|purchase cost').test(h)) return 35;
  return -60;
}

const contextWords = word('tax|sale|movement|monthly|current year|this year|addition|additions|disposal|disposals|transfer|reclassification|proceeds|profit|loss|for the year');

/** What the words around "cost" take off a heading's claim to be the cost. */
export function costContextPenalty(header: string): number {
  const h = norm(header);
  const cost = word('cost').test(h);
  if (contextWords.test(h)) return -90;
  if (!cost && (word('accumulated depreciation').test(h) || word('depreciation').test(h))) return -75;
  if (!cost && word('opening balance|closing balance').test(h)) return -40;
  if (cost && word('opening|begin').test(h)) return -25;
  return 0;
}

const headerRowMemo = new WeakMap<Grid, Map<number, boolean>>();

/** Whether a grid row reads as the row of column headings. */
export function isHeaderRow(grid: Grid, index: number): boolean {
  let memo = headerRowMemo.get(grid);
  if (!memo) headerRowMemo.set(grid, (memo = new Map()));
  const known = memo.get(index);
  if (known !== undefined) return known;
  const answer = testHeaderRow(grid, index);
  memo.set(index, answer);
  return answer;
}

function testHeaderRow(grid: Grid, index: number): boolean {
  const row = grid[index] ?? [];
  if (filledCount(row) === 0 || isStrictBalanceBandRow(row)) return false;
  const merged = index > 0 ? mergeTwoRowHeading(grid[index - 1] ?? [], row) : row.map((_, i) => cell(row, i));
  if (looksLikeHeaderRow(row) || looksLikeHeaderRow(merged)) return true;
  const roles = matchRoles(merged.filter((h) => h !== ''));
  if (roles.description !== undefined && (roles.cost !== undefined || roles.purchaseDate !== undefined || roles.accumulatedDepreciation !== undefined)) return true;
  return index === 0 && row.some((c) => costHeaderStrength(String(c ?? '')) >= 90);
}

function headerRowScore(grid: Grid, index: number): number {
  const row = grid[index] ?? [];
  const roles = matchRoles(headerTexts(grid, index));
  let score = filledCount(row);
  if (roles.description !== undefined) score += 50;
  if (roles.cost !== undefined) score += 40;
  if (roles.purchaseDate !== undefined) score += 30;
  if (roles.assetId !== undefined) score += 20;
  if (roles.accumulatedDepreciation !== undefined) score += 5;
  if (row.some((c) => /description|beskrywing/i.test(String(c ?? '')))) score += 25;
  return score;
}

/** The zero-based index of the heading row, or −1; on equal scores the earlier row. */
export function findHeaderRow(grid: Grid): number {
  let best = -1;
  let bestScore = -Infinity;
  for (let i = 0; i < grid.length; i++) {
    if (!isHeaderRow(grid, i)) continue;
    const score = headerRowScore(grid, i);
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

/** The heading texts of a row, merged with the row above where it is a band over it, made unique. */
/** Whether a header text stands for an empty heading cell (`__column_<n>`, or a repeat of one). */
export const isUnnamedHeader = (header: string): boolean => /^__column_\d+$/.test(header);

export function headerTexts(grid: Grid, index: number): string[] {
  const row = grid[index] ?? [];
  const raw = index > 0 ? mergeTwoRowHeading(grid[index - 1] ?? [], row) : row.map((_, i) => cell(row, i));
  const width = Math.max(raw.length, row.length);
  const seen = new Map<string, number>();
  const out: string[] = [];
  for (let i = 0; i < width; i++) {
    let text = String(raw[i] ?? '').trim();
    if (text === '') text = `__column_${i + 1}`;
    const times = (seen.get(text) ?? 0) + 1;
    seen.set(text, times);
    out.push(times === 1 ? text : `${text} ${times}`);
  }
  return out;
}

// ------------------------------------------------------- cost candidates

export interface CostCandidate {
  header: string;
  columnIndex: number;
  score: number;
  reason: string;
}

const isDateText = (text: string): boolean => readDate(text).ok;

function proximityBonus(column: number, anchors: readonly number[]): number {
  if (anchors.length === 0) return 0;
  const distance = Math.min(...anchors.map((a) => Math.abs(a - column)));
  return distance <= 1 ? 28 : distance <= 3 ? 16 : distance <= 5 ? 8 : 0;
}

/** The columns that could hold the cost, best first, scored over the sample rows. */
export function costCandidates(headers: readonly string[], rows: Grid, anchors: readonly number[]): CostCandidate[] {
  const out: CostCandidate[] = [];
  headers.forEach((header, column) => {
    if (isPeriodHeading(header)) return;
    const strength = costHeaderStrength(header);
    if (strength <= -100) return;
    const values = rows.map((r) => cell(r, column)).filter((v) => v !== '');
    if (values.length === 0) return;
    const numbers = values.map(readAmount).filter((v): v is number => v !== undefined);
    const u = numbers.length / values.length;
    const p = numbers.filter((v) => v > 0).length / values.length;
    const z = numbers.filter((v) => v !== 0).length / values.length;
    const sorted = [...numbers].sort((a, b) => a - b);
    const m = sorted.length > 0 ? sorted[Math.floor(sorted.length / 2)]! : 0;
    const bonus = proximityBonus(column, anchors);
    const score = strength + costContextPenalty(header) + bonus + 120 * u + 40 * p + 20 * z + Math.min(3 * Math.log10(Math.abs(m) + 1), 18);
    if (strength <= 0 || u < 0.6 || score <= 0) return;
    const reason = [
      strength >= 90 ? 'strong cost header' : strength >= 65 ? 'cost-like header' : 'weak cost header',
      ...(bonus > 0 ? ['near description/date/life fields'] : []),
      u >= 0.8 ? 'mostly numeric values' : 'partly numeric values',
    ].join('; ');
    out.push({ header, columnIndex: column, score, reason });
  });
  return out.sort((a, b) => b.score - a.score || a.columnIndex - b.columnIndex);
}

export interface CostAmbiguity {
  candidates: CostCandidate[];
  warning: string;
}

const ambiguityWarning = (a: string, b: string): string =>
  `Multiple cost columns look plausible (${a} and ${b}). Ledvik will not guess — choose the master-register cost column in guided mapping or the review fix.`;

/** The best candidate, or the ambiguity when the two best are within 18 of each other. */
export function chooseCost(candidates: readonly CostCandidate[]): { cost?: CostCandidate; ambiguity?: CostAmbiguity } {
  const [first, second] = candidates;
  if (!first) return {};
  if (second && first.score > 0 && second.score > 0 && first.score - second.score < 18) {
    return { ambiguity: { candidates: candidates.slice(0, 3), warning: ambiguityWarning(first.header, second.header) } };
  }
  return { cost: first };
}

// ------------------------------------------------------------ role fields

/** Field → heading. */
export type FieldMap = Partial<Record<string, string>>;

const roleFields: Partial<Record<string, string>> = { classColumn: 'assetClass', disposals: 'disposalValue' };

function anchorsOf(headers: readonly string[], fields: FieldMap): number[] {
  return ['description', 'purchaseDate', 'usefulLife', 'assetId'].map((f) => (fields[f] === undefined ? -1 : headers.indexOf(fields[f]!))).filter((i) => i >= 0);
}

const share = (values: readonly string[], test: (v: string) => boolean): number => (values.length === 0 ? 0 : values.filter(test).length / values.length);
const columnValues = (rows: Grid, column: number): string[] => rows.map((r) => cell(r, column)).filter((v) => v !== '');
const isNumberText = (v: string): boolean => readAmount(v) !== undefined;

/** Which heading plays which field, from the role matches, the balances and the sample values. */
export function inferColumns(headers: readonly string[], grid: Grid, headerIndex: number, roles: RoleMap, takeOnDate?: string): FieldMap {
  const samples = grid.slice(headerIndex + 1, headerIndex + 12);
  const fields: FieldMap = {};
  for (const [role, heading] of Object.entries(roles)) if (heading !== undefined) fields[roleFields[role] ?? role] = heading;
  const multiYear = latestPeriodGroup(headers) !== undefined || latestYearEndPair(headers) !== undefined;
  const balances = chooseBalanceColumns(headers, roles, takeOnDate);
  delete fields.cost;
  if (multiYear && balances.cost !== undefined) fields.cost = balances.cost;
  if (balances.accumulatedDepreciation !== undefined) fields.accumulatedDepreciation = balances.accumulatedDepreciation;
  if (balances.carryingAmount !== undefined) fields.carryingAmount = balances.carryingAmount;
  if (fields.cost === undefined) {
    // A heading the cost scores do not know (an Afrikaans "Kosprys") keeps
    // the balance reading, but two plausible columns leave the cost open.
    const candidates = costCandidates(headers, samples, anchorsOf(headers, fields));
    const chosen = chooseCost(candidates);
    if (chosen.cost) fields.cost = chosen.cost.header;
    else if (candidates.length === 0 && balances.cost !== undefined) fields.cost = balances.cost;
  }
  const taken = (): Set<string> => new Set(Object.values(fields).filter((h): h is string => h !== undefined));
  // The description and location are read from sample values only in a column
  // without a heading: a headed column that no description or location
  // heading names ("Reg No", "Make & Model") is never suggested for them, and
  // the column check asks instead.
  if (fields.description === undefined) {
    const used = taken();
    const column = headers.findIndex((h, c) => {
      if (!isUnnamedHeader(h) || used.has(h)) return false;
      const values = columnValues(samples, c);
      return values.length >= 2 && share(values, (v) => !isNumberText(v) && !isDateText(v)) >= 0.6;
    });
    if (column >= 0) fields.description = headers[column];
  }
  if (fields.purchaseDate === undefined) {
    const used = taken();
    const costAt = fields.cost === undefined ? -1 : headers.indexOf(fields.cost);
    const order: number[] = [];
    for (let c = costAt - 1; c >= 0; c--) order.push(c);
    for (let c = 0; c < headers.length; c++) if (!order.includes(c)) order.push(c);
    const column = order.find((c) => {
      const h = headers[c]!;
      if (used.has(h) || isPeriodHeading(h) || isFullyDepreciatedHeading(h) || isDisposalDateHeading(h)) return false;
      const values = columnValues(samples, c);
      return values.length >= 1 && share(values, isDateText) >= 0.6;
    });
    if (column !== undefined) fields.purchaseDate = headers[column];
  }
  if (fields.assetId === undefined && headers.length > 0 && !taken().has(headers[0]!)) {
    const values = columnValues(samples, 0);
    if (values.length >= 2 && share(values, (v) => isCodeLike(v) && !isDateText(v)) >= 0.6) fields.assetId = headers[0];
  }
  if (fields.location === undefined && fields.description !== undefined && fields.cost !== undefined) {
    const d = headers.indexOf(fields.description);
    const c = headers.indexOf(fields.cost);
    if (c - d === 2 && isUnnamedHeader(headers[d + 1]!) && !taken().has(headers[d + 1]!)) {
      const values = columnValues(samples, d + 1);
      if (values.length > 0 && share(values, (v) => !isNumberText(v) && !isDateText(v) && sectionLabelClass(v) === undefined) >= 0.6) fields.location = headers[d + 1];
    }
  }
  return fields;
}

export interface ColumnGuideEntry {
  sheetName: string;
  columnIndex: number;
  field: string;
  userAssigned: boolean;
}

const guideFields: Partial<Record<string, string>> = { usefulLifeMonths: 'usefulLife', usefulLife: 'usefulLife' };

/** The user's column choices for a sheet laid over the detected fields. */
export function applyUserColumnGuides(sheetName: string, headers: readonly string[], fields: FieldMap, guides: readonly ColumnGuideEntry[]): FieldMap {
  const mine = guides.filter((g) => g.sheetName === sheetName && g.userAssigned && g.field !== 'ignore' && headers[g.columnIndex] !== undefined);
  if (mine.length === 0) return fields;
  const out: FieldMap = { ...fields };
  if (!mine.some((g) => g.field === 'assetClass')) delete out.assetClass;
  for (const g of mine) out[guideFields[g.field] ?? g.field] = headers[g.columnIndex];
  return out;
}

// ---------------------------------------------------------- sheet mapping

const mappingColumns = ['assetClass', 'assetId', 'description', 'location', 'supplier', 'purchaseDate', 'cost', 'residualValue', 'usefulLifeYears', 'depreciationRate', 'accumulatedDepreciation', 'carryingAmount', 'disposalDate', 'disposalValue', 'disposalProfitLoss'] as const;
export type MappingColumn = (typeof mappingColumns)[number];

export interface SheetMapping {
  sheetName: string;
  headerRow: number | null;
  headerValues: string[];
  columns: Partial<Record<MappingColumn, number>>;
  confidence: 'high' | 'medium' | 'low' | 'unknown';
  warnings: string[];
  costAmbiguity?: CostAmbiguity;
  depreciationTermUnit: TermUnit;
  periodColumnMeta: { hasMultiYearPeriodHeaders: boolean; selectedPeriodYear?: number; latestPeriodYear?: number };
  periodicDepreciationChargeBand?: ChargeBand;
}

const plausibleWarning = (mapped: string, other: string): string =>
  `Cost mapped to ${mapped}, but ${other} also looks plausible. Review the mapping if values look wrong.`;

const guideUnits: Partial<Record<string, TermUnit>> = { usefulLifeMonths: 'months', usefulLife: 'years', depreciationRate: 'annual_rate' };

function periodMeta(headers: readonly string[], fields: FieldMap): { meta: SheetMapping['periodColumnMeta']; warning?: string } {
  const groups = periodGroups(headers).filter((g) => g.cost);
  if (groups.length >= 2) {
    const chosen = groups.find((g) => g.cost!.header === fields.cost) ?? groups[0]!;
    return {
      meta: { hasMultiYearPeriodHeaders: true, selectedPeriodYear: chosen.year, latestPeriodYear: groups[0]!.year },
      warning: `Multi-year period columns detected. Using latest year-end bundle (${chosen.yearSuffix} → 20${chosen.yearSuffix}) for cost and related balances unless you override the mapping.`,
    };
  }
  const pair = latestYearEndPair(headers);
  if (pair) {
    const latest = Math.max(...yearEndPairs(headers).map((p) => p.year));
    return {
      meta: { hasMultiYearPeriodHeaders: true, selectedPeriodYear: pair.year, latestPeriodYear: latest },
      warning: `Multi-year period columns detected. Using latest year-end bundle (${pair.year}) for cost and related balances unless you override the mapping.`,
    };
  }
  return { meta: { hasMultiYearPeriodHeaders: false } };
}

/** The sheet's columns by role, its confidence and warnings, with the cost checked over every data row. */
export function buildSheetMapping(
  sheetName: string,
  headerRow: number | null,
  headers: readonly string[],
  fields: FieldMap,
  dataRows: Grid,
  costUserAssigned: boolean,
  guides: readonly ColumnGuideEntry[] = [],
): SheetMapping {
  const at = (field: string): number | undefined => {
    const h = fields[field];
    const i = h === undefined ? -1 : headers.indexOf(h);
    return i >= 0 ? i : undefined;
  };
  const columns: SheetMapping['columns'] = {};
  for (const column of mappingColumns) {
    const i = at(column === 'usefulLifeYears' ? 'usefulLife' : column);
    if (i !== undefined) columns[column] = i;
  }
  if (columns.depreciationRate !== undefined && columns.depreciationRate === columns.usefulLifeYears) delete columns.depreciationRate;
  const found = [columns.description, columns.cost, columns.purchaseDate].filter((c) => c !== undefined).length;
  const confidence = (['unknown', 'low', 'medium', 'high'] as const)[found]!;
  const warnings: string[] = [];
  if (columns.description === undefined) warnings.push('Description column was not detected.');
  if (columns.cost === undefined) warnings.push('Cost column was not detected.');
  if (columns.purchaseDate === undefined) warnings.push('Purchase/acquisition date column was not detected.');
  if (columns.depreciationRate !== undefined && columns.usefulLifeYears === undefined) warnings.push('Depreciation rate column detected; useful life is left blank in V1.');
  const period = periodMeta(headers, fields);
  if (period.warning) warnings.push(period.warning);
  const rows = dataRows.filter((r) => filledCount(r) > 0);
  let costAmbiguity: CostAmbiguity | undefined;
  const candidates = costCandidates(headers, rows, anchorsOf(headers, fields));
  if (columns.cost === undefined) {
    costAmbiguity = chooseCost(candidates).ambiguity;
    if (costAmbiguity) warnings.push(costAmbiguity.warning);
  } else if (!costUserAssigned) {
    const mapped = candidates.find((c) => c.columnIndex === columns.cost);
    const other = candidates.find((c) => c.columnIndex !== columns.cost);
    if (mapped && other && mapped.score > 0 && other.score > 0 && mapped.score - other.score < 18) {
      const warning = plausibleWarning(mapped.header, other.header);
      costAmbiguity = { candidates: candidates.slice(0, 3), warning };
      warnings.push(warning);
    }
  }
  const sheetGuides = guides.filter((g) => g.sheetName === sheetName && g.userAssigned);
  const guideUnit = sheetGuides.map((g) => guideUnits[g.field]).find((u) => u !== undefined);
  const lifeUnit = fields.usefulLife !== undefined ? termUnitOfHeading(fields.usefulLife) : undefined;
  const rateUnit = fields.depreciationRate !== undefined ? termUnitOfHeading(fields.depreciationRate) : undefined;
  const depreciationTermUnit = guideUnit ?? (lifeUnit !== undefined && lifeUnit !== 'unknown' ? lifeUnit : rateUnit ?? lifeUnit ?? 'unknown');
  return {
    sheetName,
    headerRow,
    headerValues: [...headers],
    columns,
    confidence,
    warnings,
    ...(costAmbiguity ? { costAmbiguity } : {}),
    depreciationTermUnit,
    periodColumnMeta: period.meta,
  };
}

// ------------------------------------------------------- charge band

export interface ChargeBand {
  columnIndices: number[];
  sourceHeaders: string[];
  sourcePeriodStart: string;
  sourcePeriodEnd: string;
  companionHeaderRow: number;
  sourceLabel: string;
}

const chargeLabel = /^(?:depreciation charge|depr\.? charge|dep\.? charge|waardevermindering charge)$/i;

/** The per-period "depreciation charge" columns labelled in the row under dated headings. */
export function readChargeBand(grid: Grid, headerIndex: number): ChargeBand | undefined {
  const header = grid[headerIndex] ?? [];
  const labels = grid[headerIndex + 1] ?? [];
  const band: { column: number; date: string; label: string }[] = [];
  labels.forEach((_, column) => {
    const label = cell(labels, column);
    if (!chargeLabel.test(label.replace(/\s+/g, ' '))) return;
    const date = readDate(cell(header, column).slice(0, 10));
    if (date.ok) band.push({ column, date: date.iso, label });
  });
  if (band.length < 2) return undefined;
  for (let i = 1; i < band.length; i++) if (band[i]!.date <= band[i - 1]!.date) return undefined;
  const same = band.every((b) => b.label === band[0]!.label);
  return {
    columnIndices: band.map((b) => b.column),
    sourceHeaders: band.map((b) => b.date),
    sourcePeriodStart: band[0]!.date,
    sourcePeriodEnd: band[band.length - 1]!.date,
    companionHeaderRow: headerIndex + 2,
    sourceLabel: same ? band[0]!.label : 'Depreciation Charge',
  };
}

// ------------------------------------------------------------ sheet review

export type SheetType = 'movement_register' | 'notes_metadata' | 'asset_listing' | 'depreciation_summary' | 'tax_reconciliation' | 'summary' | 'unknown';
export type SheetAction = 'include' | 'review' | 'exclude';

export interface SheetReview {
  sheetName: string;
  rowCount: number;
  detectedClass?: string;
  sheetType: SheetType;
  defaultAction: SheetAction;
  action: SheetAction;
  reason: string;
  mapping: SheetMapping;
  warnings: string[];
  classRowMode?: 'section_heading' | 'column_class';
}

const movementReason =
  'Ledvik detected a movement or roll-forward register. This layout shows additions, disposals, transfers or depreciation movements rather than one complete asset record per row, so it cannot safely be treated as a normal asset-listing sheet. Ledvik will keep it out of the clean asset import. You can select another asset-listing sheet, continue with other valid sheets, use guided mapping where it applies, or keep this movement sheet as supporting information outside the import.';

function rollForwardText(sheetName: string, grid: Grid): boolean {
  const text = norm([sheetName, ...grid.slice(0, 30).flat()].join(' '));
  return text.includes('opening balance') && text.includes('closing balance') && word('addition|additions|disposal|disposals|transfer|transfers|reclassification|movement').test(text);
}

/** The sheet's kind and default action for the sheet-review list. */
export function buildSheetReview(sheetName: string, grid: Grid, mapping: SheetMapping): SheetReview {
  const c = mapping.columns;
  const posting = isPostingLedger(mapping.headerValues);
  const named = sheetNameClass(sheetName);
  const verdict = ((): [SheetType, SheetAction, string] => {
    if (posting) return ['movement_register', 'exclude', 'This sheet is a posting extract (posting type and amount per row), not an asset master. It was excluded by default.'];
    if (isMovementName(sheetName) || rollForwardText(sheetName, grid)) return ['movement_register', 'exclude', movementReason];
    if (hasOldWord(sheetName)) return ['notes_metadata', 'exclude', 'Sheet looks like an old roll-forward copy and was excluded by default.'];
    if (isNotesName(sheetName) || hasNotesWord(sheetName)) return ['notes_metadata', 'exclude', 'Sheet appears to contain notes, instructions, expected results, or test metadata and was excluded by default.'];
    const master = (c.description !== undefined || c.assetId !== undefined) && c.cost !== undefined && (c.purchaseDate !== undefined || c.accumulatedDepreciation !== undefined || c.carryingAmount !== undefined);
    if (master) {
      if (named) return ['asset_listing', 'include', 'Sheet contains asset-master headers and the sheet name matches a Ledvik asset class.'];
      if (isGenericName(sheetName)) return ['asset_listing', 'review', 'Sheet contains asset-like headers but has a generic/noisy sheet name, so Ledvik asks before including it.'];
      return ['asset_listing', 'include', 'Sheet contains credible asset-master headers and was included for review/import.'];
    }
    if (isDepreciationName(sheetName)) return ['depreciation_summary', 'exclude', 'Sheet appears to be a depreciation summary and was excluded by default.'];
    if (isTaxName(sheetName)) return ['tax_reconciliation', 'exclude', 'Sheet appears to be a tax or reconciliation sheet and was excluded by default.'];
    if (isSummaryName(sheetName)) return ['summary', 'exclude', 'Sheet appears to be a summary/reporting sheet and was excluded by default.'];
    if (named) return ['asset_listing', 'include', 'Sheet name matches a Ledvik asset class.'];
    return ['unknown', 'review', 'Sheet needs review before rows are included.'];
  })();
  const [sheetType, action, reason] = verdict;
  return {
    sheetName,
    rowCount: grid.length,
    ...(named !== undefined ? { detectedClass: named } : {}),
    sheetType,
    defaultAction: action,
    action,
    reason,
    mapping,
    warnings: action === 'include' ? [...mapping.warnings] : [reason, ...mapping.warnings],
  };
}

// ------------------------------------------------------------ column guides

/** One sheet of the reading command's answer; rows and columns count from 1. */
export type AnswerSheet = GridSheet;

/** A sheet's cells as a grid of texts, as the import reads them (a date with a time of day as its date). */
export function gridOfSheet(sheet: Pick<AnswerSheet, 'name' | 'cells'>): string[][] {
  return readSheetGrid(sheet).rows;
}

export interface ColumnGuide {
  sheetName: string;
  headerRow: number | null;
  headerValues: string[];
  titleBandValues: string[];
  originCol: number;
  columnGuides: ColumnGuideEntry[];
  sampleRows: string[][];
  classRowMode?: 'section_heading' | 'column_class';
}

/** The guide of one sheet for the column check; nothing for a sheet with no cells. */
export function buildColumnGuide(sheetName: string, grid: Grid, takeOnDate?: string): ColumnGuide | undefined {
  const used = grid.map((r) => r.findIndex((c) => String(c ?? '').trim() !== '')).filter((i) => i >= 0);
  if (used.length === 0) return undefined;
  const headerIndex = findHeaderRow(grid);
  const pad = (row: readonly string[], width: number): string[] => Array.from({ length: Math.max(width, row.length) }, (_, i) => cell(row, i));
  if (headerIndex < 0) {
    return {
      sheetName,
      headerRow: null,
      headerValues: [],
      titleBandValues: [],
      originCol: Math.min(...used),
      columnGuides: [],
      sampleRows: grid.slice(0, 5).map((r) => r.map((_, i) => cell(r, i))),
    };
  }
  const headers = headerTexts(grid, headerIndex);
  const fields = inferColumns(headers, grid, headerIndex, matchRoles(headers), takeOnDate);
  const at = (field: string): number => (fields[field] === undefined ? -1 : headers.indexOf(fields[field]!));
  const entries: ColumnGuideEntry[] = [];
  const add = (field: string, column: number) => {
    if (column >= 0) entries.push({ sheetName, columnIndex: column, field, userAssigned: false });
  };
  add('assetId', at('assetId'));
  add('description', at('description'));
  add('location', at('location'));
  add('purchaseDate', at('purchaseDate'));
  add('cost', at('cost'));
  add('residualValue', at('residualValue'));
  const life = at('usefulLife');
  if (life >= 0) add(termUnitOfHeading(headers[life]!) === 'months' ? 'usefulLifeMonths' : 'usefulLife', life);
  const rate = at('depreciationRate');
  if (rate >= 0 && rate !== life && (life < 0 || termUnitOfHeading(headers[rate]!) === 'annual_rate')) add('depreciationRate', rate);
  add('assetClass', at('assetClass'));
  add('accumulatedDepreciation', at('accumulatedDepreciation'));
  add('carryingAmount', at('carryingAmount'));
  for (const f of ['serial', 'numberPlate', 'vin', 'engineNumber']) add(f, at(f));
  return {
    sheetName,
    headerRow: headerIndex + 1,
    headerValues: headers,
    titleBandValues: grid.slice(Math.max(0, headerIndex - 2), headerIndex).flatMap((r) => r.map((c) => String(c ?? '').trim()).filter((c) => c !== '')),
    originCol: Math.min(...used),
    columnGuides: entries,
    sampleRows: grid
      .slice(headerIndex + 1)
      .filter((r) => filledCount(r) > 0)
      .slice(0, 5)
      .map((r) => pad(r, headers.length)),
  };
}

/** The guides of every sheet of a reading that has cells, in workbook order. */
export function columnGuidesOfSheets(sheets: readonly AnswerSheet[], takeOnDate?: string): ColumnGuide[] {
  return sheets.flatMap((s) => buildColumnGuide(s.name, gridOfSheet(s), takeOnDate) ?? []);
}
