// The user's column choice: how a choice is recorded, which fields exclude
// each other on a sheet, and how the columns that could serve a field are
// described and ranked.

import { columnLetters } from '@ledvik/ui-shared/display';
import { readAmount, readDate, termUnitOfHeading } from '../import/values';
import { normaliseRowText } from '../import/vocabulary';
import { columnLabel } from './detection';
import { isDepreciationChargeHeading } from './roles';

/** Sheet name, a colon and the 0-based column index → field name or `ignore`. */
export type ColumnSelections = Readonly<Record<string, string>>;

export const selectionKey = (sheet: string, column: number): string => `${sheet}:${column}`;

const oneColumnFields = new Set(['description', 'purchaseDate', 'cost', 'accumulatedDepreciation', 'carryingAmount', 'residualValue', 'assetClass', 'usefulLife', 'usefulLifeMonths', 'depreciationRate', 'serial', 'numberPlate', 'vin', 'engineNumber']);
const lifeFields = new Set(['usefulLifeMonths', 'usefulLife', 'depreciationRate']);

const fieldLabels: Record<string, string> = {
  usefulLifeMonths: 'Useful life (months)',
  usefulLife: 'Useful life (years)',
  depreciationRate: 'Depreciation rate / %',
  description: 'Description',
  purchaseDate: 'Original purchase date',
  cost: 'Cost',
  accumulatedDepreciation: 'Accumulated Depreciation',
  carryingAmount: 'Carrying amount / NBV',
  residualValue: 'Residual Value',
  assetClass: 'Asset class',
  assetId: 'Reference / code',
  serial: 'Serial / Asset Tag',
  numberPlate: 'Registration / Number Plate',
  vin: 'VIN',
  engineNumber: 'Engine Number',
  location: 'Location',
  sectionHeading: 'Section heading',
  ignore: 'Ignore',
};

export const fieldLabel = (field: string): string => fieldLabels[field] ?? field;

export interface ColumnChoice {
  selections: ColumnSelections;
  movedFromColumn?: number;
  movedFieldLabel?: string;
  helperMessage?: string;
}

function columnOfKey(key: string, sheet: string): number | undefined {
  const prefix = `${sheet}:`;
  if (!key.startsWith(prefix)) return undefined;
  const rest = key.slice(prefix.length);
  return /^[0-9]+$/.test(rest) ? Number(rest) : undefined;
}

export function selectColumnField(selections: ColumnSelections, sheet: string, column: number, field: string): ColumnChoice {
  const next: Record<string, string> = { ...selections };
  const result: ColumnChoice = { selections: next };
  if (field !== 'ignore' && oneColumnFields.has(field)) {
    for (const [key, held] of Object.entries(selections)) {
      const other = columnOfKey(key, sheet);
      if (other === undefined || other === column) continue;
      if (held === field) {
        next[key] = 'ignore';
        result.movedFromColumn = other;
        result.movedFieldLabel = fieldLabel(field);
        result.helperMessage = `Moved ${fieldLabel(field)} from ${columnLabel(other)} to ${columnLabel(column)}.`;
      } else if (lifeFields.has(field) && lifeFields.has(held)) next[key] = 'ignore';
    }
  }
  next[selectionKey(sheet, column)] = field;
  return result;
}

/** The same choice on every selected sheet; a class column only on the first. */
export function selectForSheets(selections: ColumnSelections, sheets: readonly string[], column: number, field: string): ColumnChoice {
  let result: ColumnChoice = { selections };
  let first: ColumnChoice | undefined;
  const targets = field === 'assetClass' ? sheets.slice(0, 1) : sheets;
  for (const sheet of targets) {
    result = selectColumnField(result.selections, sheet, column, field);
    first ??= result;
  }
  return first ? { ...first, selections: result.selections } : result;
}

export interface ColumnGuideEntry {
  sheetName: string;
  columnIndex: number;
  field: string;
  userAssigned: boolean;
}

export interface SheetGuides {
  sheetName: string;
  columnGuides: readonly ColumnGuideEntry[];
}

/** The first sheet's choices other than its class column on every sheet, plus each sheet's own class column. */
export function sharedSelections(guides: readonly SheetGuides[]): ColumnSelections {
  const out: Record<string, string> = {};
  const first = guides[0];
  if (!first) return out;
  for (const sheet of guides) {
    for (const g of first.columnGuides) if (g.field !== 'assetClass') out[selectionKey(sheet.sheetName, g.columnIndex)] = g.field;
    for (const g of sheet.columnGuides) if (g.field === 'assetClass') out[selectionKey(sheet.sheetName, g.columnIndex)] = g.field;
  }
  return out;
}

export function copyGuidesToSheets(guides: readonly SheetGuides[], fromSheet: string, toSheets: readonly string[]): ColumnGuideEntry[] {
  const source = guides.find((g) => g.sheetName === fromSheet)?.columnGuides ?? [];
  return toSheets.flatMap((sheetName) =>
    source.filter((g) => g.field !== 'assetClass').map((g) => ({ sheetName, columnIndex: g.columnIndex, field: g.field, userAssigned: true })),
  );
}

// ------------------------------------------------------------ candidates

export type DataShape = 'mostly_blank' | 'mostly_dates' | 'mostly_numeric' | 'mixed' | 'mostly_text';
export type InferredField =
  | 'usefulLife'
  | 'depreciationRate'
  | 'assetId'
  | 'description'
  | 'location'
  | 'purchaseDate'
  | 'monthlyDepreciation'
  | 'accumulatedDepreciation'
  | 'carryingAmount'
  | 'residualValue'
  | 'cost'
  | 'unknown';

export type TermRejection = 'date' | 'depreciation_amount' | 'cost_or_book_value';
const rejectionTexts: Record<TermRejection, string> = {
  date: 'This column contains dates. Dates can never be used as a useful life or depreciation rate.',
  depreciation_amount: 'This column looks like a depreciation amount, not a useful life or rate.',
  cost_or_book_value: 'This column looks like a cost/book-value amount, not a useful life or rate.',
};

export interface ColumnCandidate {
  columnIndex: number;
  columnNumber: number;
  excelColumn: string;
  header: string;
  sampleValues: string[];
  dataShape: DataShape;
  inferredField: InferredField;
  isCurrentMapping: boolean;
  isRecommended: boolean;
  recommendationScore: number;
  hardRejectedForDepreciationTerms: boolean;
  depreciationTermRejectReason?: string;
}

const word = (list: string): RegExp => new RegExp(`(?:^| )(?:${list})(?= |$)`);
const isDateText = (t: string): boolean => readDate(t).ok || /^[0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}$/.test(t.trim());
const isAmountText = (t: string): boolean => readAmount(t) !== undefined;

function shapeOf(values: readonly string[]): DataShape {
  if (values.length === 0) return 'mostly_blank';
  const dates = values.filter(isDateText).length;
  const amounts = values.filter(isAmountText).length;
  if (dates >= 0.6 * values.length) return 'mostly_dates';
  if (amounts >= 0.6 * values.length) return 'mostly_numeric';
  return dates > 0 || amounts > 0 ? 'mixed' : 'mostly_text';
}

const monthYear = /(?:^| )(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec) [0-9]{2,4}(?= |$)/;
const chargePhrase = word('depr for the year|dep for the year|depreciation charge|depreciation for the year|depreciation expense|dep expense|depr charge|dep charge|monthly depreciation');
const lifePhrase = word('useful life|remaining useful life|rul|life|depreciation term|depreciation period|dep period|useful life years|nutsduur|term');
const accPhrase = word('closing balance acc depr|total acc depr|accumulated depreciation|acc depr|opening balance acc depr|opening acc depr');
const ratePhrase = word('dep rate|dep r|dep ra|depr|dep|depreciation rate|rate|depresiasiekoers|waardeverminderingskoers|koers');

function inferField(header: string, samples: readonly string[], shape: DataShape): InferredField {
  const unit = termUnitOfHeading(header);
  if (unit === 'months' || unit === 'years') return 'usefulLife';
  if (unit === 'annual_rate') return 'depreciationRate';
  const h = normaliseRowText(header);
  if (word('code|asset code|asset id|reference|ref|number|no').test(h)) return 'assetId';
  if (word('description|asset description|name|asset').test(h)) return 'description';
  if (word('location|site|office|department').test(h)) return 'location';
  if (word('date|purchase date|acquisition date').test(h) && shape === 'mostly_dates') return 'purchaseDate';
  if (chargePhrase.test(h) || monthYear.test(h)) return 'monthlyDepreciation';
  if (lifePhrase.test(h)) return 'usefulLife';
  if (accPhrase.test(h)) return 'accumulatedDepreciation';
  if (isRatePhrase(header) || samples.some((s) => s.includes('%'))) return 'depreciationRate';
  if (word('book value|nbv|carrying amount|carrying value').test(h)) return 'carryingAmount';
  if (word('residual|reswaarde|scrap|salvage').test(h)) return 'residualValue';
  if (word('cost price|original cost|closing cost|cost|purchase price|purchase cost|amount').test(h)) return 'cost';
  return 'unknown';
}

/** "dep %", "depr %" and "depreciation %" keep their sign before normalising. */
function isRatePhrase(header: string): boolean {
  const raw = header.toLowerCase().replace(/\s+/g, ' ').trim();
  return ratePhrase.test(normaliseRowText(header)) || /(?:^| )(?:dep|depr|depreciation) ?%/.test(raw);
}

const currency = /(?:^|[\s(-])(?:R|\$|€|£) ?[0-9]|^[$€£]/;
const thousands = /[0-9][., ][0-9]{3}(?![0-9])/;
const costHeading = word('cost|purchase price|kosprys|nbv|net book value|carrying amount|carrying value|book value|drawaarde|wdv|residual|reswaarde|salvage|scrap');
const accumulatedPhrase = /(?:^| )(?:acc|accum|accumulated) (?:dep|depr|depn|depreciation)(?= |$)/;

export function rejectAsDepreciationTerm(
  heading: string,
  values: readonly string[],
): { rejected: true; reasonCode: TermRejection; reason: string } | { rejected: false } {
  const h = normaliseRowText(heading);
  const filled = values.map((v) => v.trim()).filter((v) => v !== '');
  const reject = (reasonCode: TermRejection) => ({ rejected: true as const, reasonCode, reason: rejectionTexts[reasonCode] });
  if (word('date|datum').test(h) || (filled.length > 0 && filled.filter(isDateText).length > 0.3 * filled.length)) return reject('date');
  if (isDepreciationChargeHeading(heading) || accumulatedPhrase.test(h)) return reject('depreciation_amount');
  if (costHeading.test(h)) return reject('cost_or_book_value');
  const readable = filled.map((v) => ({ v, n: readAmount(v) })).filter((x) => x.n !== undefined);
  if (!filled.some((v) => v.includes('%')) && readable.length > 0) {
    const signed = filled.some((v) => currency.test(v));
    const grouped = readable.some((x) => Math.abs(x.n!) >= 1000 && thousands.test(x.v));
    const large = readable.filter((x) => Math.abs(x.n!) > 100).length >= 0.6 * readable.length;
    if (signed || grouped || large) return reject('cost_or_book_value');
  }
  return { rejected: false };
}

export interface CandidateRow {
  rawRow: Readonly<Record<string, string>>;
  rowType?: string;
}

export interface CandidateRequest {
  rows: readonly CandidateRow[];
  selectedField: string;
  /** The column index the sheet mapping currently uses per field. */
  sheetMapping?: Readonly<Partial<Record<string, number>>>;
}

const removalHeading = word('remove cost|disposal cost|cost disposals|disposals|sold cost|write off cost|written off cost|transfer out cost|derecognition cost');
const proceedsHeading = /(?:^| )proceeds(?= |$)|(?:^| )(?:disposal|sale|selling) (?:value|price)(?= |$)/;
const disposalResult = (h: string) => word('disposal').test(h) && word('profit|loss|gain').test(h);
const strongCost = word('cost price|original cost|closing cost|asset cost|acquisition cost|historical cost|capitalised cost|capitalized cost');
const monthTwoDigits = /(?:^| )(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec) ?[0-9]{2}(?= |$)/;

function scoreCandidate(target: string, header: string, c: Omit<ColumnCandidate, 'recommendationScore' | 'isRecommended' | 'isCurrentMapping'>): number {
  const h = normaliseRowText(header);
  const inferred = c.inferredField;
  let score = 0;
  if (inferred === target) score += 80;
  if (c.dataShape === 'mostly_numeric' && ['cost', 'residualValue', 'accumulatedDepreciation', 'carryingAmount'].includes(target)) score += 20;
  if (c.dataShape === 'mostly_dates' && target === 'purchaseDate') score += 20;
  if (c.dataShape === 'mostly_text' && ['assetId', 'description', 'location'].includes(target)) score += 15;
  if (target === 'cost') {
    if (removalHeading.test(h)) score -= 220;
    if (proceedsHeading.test(h) || disposalResult(h)) score -= 220;
    if (strongCost.test(h)) score += 110;
    else if (word('cost').test(h)) score += 60;
    if (word('date').test(h) || c.dataShape === 'mostly_dates') score -= 90;
    if (c.dataShape === 'mostly_text' || c.dataShape === 'mostly_blank') score -= 90;
    if (inferred === 'depreciationRate' || word('rate').test(h)) score -= 90;
    if (inferred === 'monthlyDepreciation') score -= 80;
    if (inferred === 'accumulatedDepreciation') score -= 65;
    if (inferred === 'carryingAmount') score -= 55;
    if (inferred === 'residualValue') score -= 45;
  } else if (target === 'usefulLife') {
    if (inferred === 'usefulLife') score += 90;
    if (inferred === 'depreciationRate') score += 85;
    if (lifePhrase.test(h)) score += 80;
    if (isRatePhrase(header)) score += 75;
    if (word('date').test(h) || c.dataShape === 'mostly_dates') score -= 100;
    if (inferred === 'cost' || word('cost|price|amount').test(h)) score -= 100;
    if (inferred === 'accumulatedDepreciation') score -= 100;
    if (inferred === 'carryingAmount') score -= 95;
    if (inferred === 'residualValue') score -= 95;
    if (inferred === 'monthlyDepreciation') score -= 110;
    if (monthTwoDigits.test(h) || /(?:^| )(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)-[0-9]{2}(?![0-9])/.test(header.toLowerCase())) score -= 110;
  }
  if (['description', 'assetId', 'purchaseDate'].includes(target) && inferred === target) score += 50;
  if (c.sampleValues.length === 0) score -= 100;
  return score;
}

const generatedHeader = /^__column_[0-9]+$/;

/** The columns that could serve a field, best first. */
export function columnCandidates(request: CandidateRequest): ColumnCandidate[] {
  const { rows, selectedField } = request;
  const assetRows = rows.filter((r) => r.rowType === 'asset');
  const source = assetRows.length > 0 ? assetRows : rows;
  // The columns are those of the rows sampled: a title band or note above the headings has cells of its own.
  const headers = source.length > 0 ? Object.keys(source[0]!.rawRow) : [];
  const current = request.sheetMapping?.[selectedField];
  const out: ColumnCandidate[] = [];
  headers.forEach((key, columnIndex) => {
    const samples: string[] = [];
    for (const r of source) {
      const t = String(r.rawRow[key] ?? '').trim();
      if (t !== '' && !samples.includes(t)) samples.push(t);
      if (samples.length === 5) break;
    }
    if (samples.length === 0 && generatedHeader.test(key)) return;
    const header = key.trim() === '' ? `Column ${columnIndex + 1}` : key;
    const dataShape = shapeOf(samples);
    const base = {
      columnIndex,
      columnNumber: columnIndex + 1,
      excelColumn: columnLetters(columnIndex),
      header,
      sampleValues: samples,
      dataShape,
      inferredField: inferField(header, samples, dataShape),
      hardRejectedForDepreciationTerms: false,
    };
    let score = scoreCandidate(selectedField, header, base);
    let rejection: string | undefined;
    if (selectedField === 'usefulLife') {
      const r = rejectAsDepreciationTerm(header, samples);
      if (r.rejected) {
        score = -Infinity;
        rejection = r.reason;
      }
    }
    out.push({
      ...base,
      hardRejectedForDepreciationTerms: rejection !== undefined,
      ...(rejection !== undefined ? { depreciationTermRejectReason: rejection } : {}),
      isCurrentMapping: current === columnIndex,
      isRecommended: false,
      recommendationScore: score,
    });
  });
  const best = Math.max(...out.map((c) => c.recommendationScore));
  for (const c of out) c.isRecommended = best > 0 && c.recommendationScore === best;
  return out.sort((a, b) => b.recommendationScore - a.recommendationScore || a.columnIndex - b.columnIndex);
}

export function candidateLabel(candidate: Pick<ColumnCandidate, 'inferredField' | 'header'>): string {
  switch (candidate.inferredField) {
    case 'assetId':
      return 'Reference / code';
    case 'description':
      return 'Description';
    case 'purchaseDate':
      return 'Purchase date';
    case 'cost':
      return 'Likely Cost';
    case 'accumulatedDepreciation':
      return 'Acc dep';
    case 'carryingAmount':
      return 'NBV';
    case 'residualValue':
      return 'Residual value';
    case 'usefulLife':
    case 'depreciationRate': {
      const unit = termUnitOfHeading(candidate.header);
      const field = unit === 'months' ? 'usefulLifeMonths' : unit === 'years' ? 'usefulLife' : unit === 'annual_rate' ? 'depreciationRate' : undefined;
      return field ? fieldLabel(field) : 'Depreciation term';
    }
    case 'monthlyDepreciation':
      return 'Depreciation charge';
    default:
      return 'Unclear';
  }
}
