// Useful-life plausibility, row status and per-sheet depreciation treatments of the Smart Import.
// A life is read against its class's range; other readings (a rate, months) are offered, never applied.
import { assetClassDepreciates, assetClassFacts, otherPpeClass } from '../model/assetClasses';
import {
  confirmedRemainingLifeDecision,
  fullyDepreciated as takeOnFullyDepreciated,
  pauseDepreciationDecision, reviewedLeaseTermDecision, reviewedLeaseTermOf } from '../import/rows';
import {
  movableLifeBand,
  near,
  readLifeWithUnit,
  termUnitOfHeading as headingUnit,
  termUnitOfValue as termUnitOfValueSafe,
  type MovableLifeBand,
  type TermUnit,
  usefulLifeYears,
} from '../import/values';
import { displayDate } from '@ledvik/ui-shared/display';

export { reviewedLeaseTermDecision, reviewedLeaseTermOf };

// ------------------------------------------------------------ class ranges

export interface ClassPlausibility {
  noDepreciation?: true;
  userConfirmedBroadRange?: true;
  plausibleLifeMin?: number;
  plausibleLifeMax?: number;
  typicalRateMin?: number;
  typicalRateMax?: number;
}

const twoDecimals = (x: number): number => Math.round(x * 100) / 100;

export function classPlausibility(className: string): ClassPlausibility | undefined {
  const facts = assetClassFacts(className);
  if (!facts) return undefined;
  if (!facts.life) return { noDepreciation: true };
  const { min, max } = facts.life;
  if (className === otherPpeClass) return { userConfirmedBroadRange: true, plausibleLifeMin: min, plausibleLifeMax: max };
  return { plausibleLifeMin: min, plausibleLifeMax: max, typicalRateMin: twoDecimals(100 / max), typicalRateMax: twoDecimals(100 / min) };
}

export const isNonDepreciating = (className: string): boolean => classPlausibility(className)?.noDepreciation === true;

// ------------------------------------------------------------ texts

/** A number shown whole when whole, else with at most two decimals. */
export const num = (n: number): string => String(Number.isInteger(n) ? n : twoDecimals(n));
export const yearsText = (n: number): string => `${num(n)} ${n === 1 ? 'year' : 'years'}`;
export const monthsText = (m: number): string | undefined => (m >= 12 ? `${num(m)} months (${yearsText(near(m / 12))})` : undefined);
export const rateActionLabel = (rate: number, years: number): string => `Convert ${num(rate)}% rate to ${num(years)} years`;
export const monthsActionLabel = (months: number, years: number): string => `Convert ${num(months)} months to ${num(years)} ${years === 1 ? 'year' : 'years'}`;

// ------------------------------------------------------------ reading a life

export interface ClassLifeReading {
  assetClass: string;
  years: number;
  reasonable: boolean;
  suspicious: boolean;
  ambiguous: boolean;
  movableBand: MovableLifeBand;
  note: string;
  alternativeRateReading?: { ratePercent: number; impliedLifeYears: number };
  alternativeMonthsReading?: { monthsValue: number; impliedLifeYears: number };
}

export function readLifeForClass(assetClass: string, years: number): ClassLifeReading {
  const base = { assetClass, years, ambiguous: false, movableBand: 'ok' as MovableLifeBand, note: '' };
  const range = classPlausibility(assetClass);
  if (!range) return { ...base, reasonable: true, suspicious: false };
  if (range.noDepreciation) {
    return {
      ...base,
      reasonable: false,
      suspicious: years > 0,
      note: `${assetClass} is not depreciated, so it should not carry a useful life or depreciation rate.`,
    };
  }
  const min = range.plausibleLifeMin as number;
  const max = range.plausibleLifeMax as number;
  if (range.userConfirmedBroadRange) {
    const reasonable = years >= min && years <= max;
    return {
      ...base,
      reasonable,
      suspicious: !reasonable,
      note: reasonable ? '' : `${num(years)} years is outside the supported ${min}–${max} year range for ${assetClass}.`,
    };
  }
  const within = (y: number): boolean => y >= min && y <= max;
  const inRange = within(years);
  const implied = years > 0 ? near(100 / years) : Infinity;
  const ratePlausible =
    years > 0 &&
    years <= 100 &&
    (within(implied) || (years >= (range.typicalRateMin as number) - 0.5 && years <= (range.typicalRateMax as number) + 0.5));
  const monthsYears = near(years / 12);
  const monthsPlausible = years >= 12 && within(monthsYears);
  const band = movableLifeBand(assetClass, years);
  const ambiguous = inRange && ratePlausible;
  const suspicious = !ambiguous && ((!inRange && (ratePlausible || monthsPlausible)) || (band !== 'ok' && !inRange));
  const reasonable = inRange && band === 'ok';
  const reading: ClassLifeReading = { ...base, reasonable, suspicious, ambiguous, movableBand: band };
  if (ratePlausible && (suspicious || ambiguous || band !== 'ok')) {
    reading.alternativeRateReading = { ratePercent: years, impliedLifeYears: implied };
  }
  if (!inRange && monthsPlausible) reading.alternativeMonthsReading = { monthsValue: years, impliedLifeYears: monthsYears };
  const v = num(years);
  const months = monthsText(years);
  if (suspicious) {
    const readings: string[] = [];
    if (ratePlausible) readings.push(`a ${v}% depreciation rate (about ${yearsText(implied)})`);
    if (months && (monthsPlausible || !ratePlausible)) readings.push(months);
    const offered = readings.length ? `${readings.join(' or ')}, or ` : '';
    reading.note = `The source value is ${v} — Ledvik does not know the unit. It could be ${offered}${yearsText(years)} as stated (outside the usual ${assetClass} range).`;
  } else if (ambiguous) {
    reading.note = `The source value is ${v} — it could mean ${yearsText(years)} or a ${v}% rate, and both are plausible for ${assetClass}. Please confirm.`;
  } else if (band === 'high_risk') {
    const monthsPart = months ? ` or ${months}` : '';
    reading.note = `The source value is ${v} — high for ${assetClass} as years. It could be a ${v}% rate (about ${yearsText(implied)})${monthsPart}, or ${yearsText(years)} as stated.`;
  } else if (band === 'warning') {
    reading.note = `The source value is ${v} — above the usual 15-year range for ${assetClass} as years. Please confirm it is years, not a depreciation rate.`;
  } else if (!inRange) {
    reading.note = `The source value is ${v} — outside the usual range for ${assetClass} when read as years.`;
  }
  return reading;
}

// ------------------------------------------------------------ staged rows

export type SmartRowStatus = 'ready' | 'needs_review' | 'unclassified' | 'excluded';

export interface DepreciationProvenance {
  sourceHeader: string;
  sourceValue: string;
  interpretation: 'annual_percentage_rate';
  convertedUsefulLife: number;
  decision: 'converted_to_useful_life';
  alreadyConverted: true;
}

/** One staged Smart Import row, as far as lives and status need it. */
export interface SmartRow {
  id: string;
  sheetName: string;
  rowNumber: number;
  kind?: 'asset' | 'other';
  cells: readonly string[];
  description?: string;
  assetId?: string;
  purchaseDate?: string;
  cost?: number;
  accumulatedDepreciation?: number;
  residualValue?: number;
  carryingAmount?: number;
  usefulLife?: number;
  suggestedClass?: string;
  detectedClass?: string;
  confidence?: 'high' | 'medium' | 'low';
  detectionSource?: string;
  possibleDisposalPair?: boolean;
  mappingWarnings: string[];
  status: SmartRowStatus;
  reviewedForExport?: boolean;
  reviewReason?: string;
  values?: Record<string, string>;
  depreciationProvenance?: DepreciationProvenance;
  depreciationCompleteAtTakeOn?: boolean;
  completionEvidence?: CompletionEvidence;
}

/** Source evidence that an asset was already depreciation-complete at take-on. */
export interface CompletionEvidence {
  sourceHeader: string;
  sourceValue: string;
  sourcePeriodStart?: string;
  sourcePeriodEnd?: string;
  nominalLifeEndDate?: string;
}

export interface SheetMapping {
  sheetName: string;
  headers: readonly string[];
  usefulLifeColumn?: number;
  depreciationRateColumn?: number;
  /** The sheet's depreciation-term unit, when the sheet's values agree on one. */
  termUnit?: TermUnit | 'mixed';
}

export const rateNotConvertedWarning = 'Depreciation rate could not be converted to useful life.';
export const lifeNotParsedWarning = 'Useful life value could not be parsed.';
const fallbackReason = 'Description fallback should be reviewed.';
const pairReason = 'Possible disposal pair should be reviewed.';

export const rowClass = (row: SmartRow): string | undefined => row.suggestedClass || row.detectedClass || undefined;

export function needsReview(row: SmartRow): boolean {
  return (
    !rowClass(row) ||
    row.possibleDisposalPair === true ||
    row.detectionSource === 'description_fallback' ||
    row.confidence === 'low' ||
    row.mappingWarnings.length > 0
  );
}

export function refreshRowStatus(row: SmartRow): SmartRow {
  if (row.status === 'excluded') return row;
  const review = needsReview(row);
  const status: SmartRowStatus = !rowClass(row) ? 'unclassified' : review ? 'needs_review' : 'ready';
  const reasons = [
    ...(row.detectionSource === 'description_fallback' ? [fallbackReason] : []),
    ...(row.possibleDisposalPair ? [pairReason] : []),
    ...row.mappingWarnings,
  ];
  const next: SmartRow = { ...row, status };
  if (review) next.reviewedForExport = false;
  if (reasons.length) next.reviewReason = reasons.join(' ');
  else delete next.reviewReason;
  return next;
}

// ------------------------------------------------------------ fully depreciated

export interface FullyDepreciatedResult {
  fullyDepreciated: boolean;
  conflict: boolean;
  reason?: string;
}

const isNum = (x: number | undefined): x is number => typeof x === 'number' && Number.isFinite(x);

export function fullyDepreciatedCheck(row: SmartRow): FullyDepreciatedResult {
  const { cost: c, accumulatedDepreciation: a, residualValue: r, carryingAmount: k } = row;
  const t = Math.max(1, isNum(c) ? 0.005 * Math.abs(c) : 0);
  const approx = (x: number, y: number): boolean => Math.abs(x - y) <= t;
  const res = isNum(r) ? r : 0;
  const done = (reason?: string): FullyDepreciatedResult => ({ fullyDepreciated: true, conflict: false, ...(reason ? { reason } : {}) });
  const not: FullyDepreciatedResult = { fullyDepreciated: false, conflict: false };
  if (isNum(c) && c > 0 && isNum(a) && approx(a, c)) return done('Accumulated depreciation equals cost.');
  if (isNum(k)) {
    if (!(approx(k, 0) || (isNum(r) && approx(k, r)))) return not;
    if (isNum(c) && isNum(a)) {
      const net = c - a;
      if (!(approx(net, 0) || approx(net, res) || approx(k, net))) {
        return { fullyDepreciated: false, conflict: true, reason: 'Carrying amount is near zero, but cost minus accumulated depreciation does not reconcile.' };
      }
    }
    return done();
  }
  if (isNum(c) && isNum(a)) return approx(c - a, 0) || approx(c - a, res) ? done() : not;
  if (isNum(c)) return (isNum(r) && approx(c, r)) || approx(c, 0) ? done() : not;
  return not;
}

export function nearlyNoValueLeft(row: SmartRow): boolean {
  const { cost: c, accumulatedDepreciation: a, carryingAmount: k } = row;
  const r = isNum(row.residualValue) ? row.residualValue : 0;
  const t = Math.max(100, isNum(c) ? 0.01 * Math.abs(c) : 0);
  const remaining: number[] = [];
  if (isNum(k)) remaining.push(k - r);
  if (isNum(c) && isNum(a)) remaining.push(c - a - r);
  return remaining.length > 0 && remaining.every((x) => x <= t);
}

export function hasDepreciableValue(row: SmartRow): boolean {
  const cls = rowClass(row);
  if (!cls || !assetClassDepreciates(cls)) return false;
  const some = [row.cost, row.accumulatedDepreciation, row.residualValue, row.carryingAmount].some(isNum);
  return some && !fullyDepreciatedCheck(row).fullyDepreciated;
}

export function missingLifeWithBalance(row: SmartRow): boolean {
  const cls = rowClass(row);
  if ((row.kind ?? 'asset') !== 'asset' || row.status === 'excluded' || !cls || !assetClassDepreciates(cls)) return false;
  if ((isNum(row.usefulLife) && row.usefulLife > 0) || row.depreciationCompleteAtTakeOn) return false;
  if (![row.cost, row.accumulatedDepreciation, row.carryingAmount].some(isNum)) return false;
  return !takeOnFullyDepreciated({
    cost: row.cost,
    residualValue: row.residualValue,
    takeOnAccDepreciation: row.accumulatedDepreciation,
    takeOnCarryingAmount: row.carryingAmount,
  });
}

// ------------------------------------------------------------ depreciation treatments

export interface DepreciationTreatment {
  sheetName: string;
  treatment: 'leave_blank' | 'convert_rate_to_life';
  columnIndex: number | null;
}

/** What a sheet's treatment makes of one row's life: the life, its provenance and the row's warnings. */
export interface TreatedLife {
  usefulLife?: number;
  depreciationProvenance?: DepreciationProvenance;
  mappingWarnings: string[];
}

/** The source column a treatment reads: its own column, else the sheet's rate column, else its useful-life column. */
export const treatmentColumn = (treatment: DepreciationTreatment, rateColumn: number | undefined, lifeColumn: number | undefined): number | undefined =>
  treatment.columnIndex ?? rateColumn ?? lifeColumn;

/** One row under its sheet's treatment, the source heading and value read from the treatment's column. */
export function treatedLife(treatment: DepreciationTreatment['treatment'], heading: string | undefined, value: string, warnings: readonly string[]): TreatedLife {
  const mappingWarnings = warnings.filter((w) => w !== rateNotConvertedWarning && w !== lifeNotParsedWarning);
  if (treatment !== 'convert_rate_to_life') return { mappingWarnings };
  const life = usefulLifeYears(heading, value);
  if (life === undefined) return { mappingWarnings: [...mappingWarnings, rateNotConvertedWarning] };
  return {
    usefulLife: life,
    mappingWarnings,
    depreciationProvenance: {
      sourceHeader: heading ?? '',
      sourceValue: value,
      interpretation: 'annual_percentage_rate',
      convertedUsefulLife: life,
      decision: 'converted_to_useful_life',
      alreadyConverted: true,
    },
  };
}

export function applyDepreciationTreatments(
  rows: readonly SmartRow[],
  sheetMappings: readonly SheetMapping[],
  treatments: readonly DepreciationTreatment[],
): SmartRow[] {
  return rows.map((row) => {
    if (row.status === 'excluded') return row;
    const treatment = treatments.find((t) => t.sheetName === row.sheetName);
    if (!treatment) return row;
    const sheet = sheetMappings.find((m) => m.sheetName === row.sheetName);
    const column = treatmentColumn(treatment, sheet?.depreciationRateColumn, sheet?.usefulLifeColumn);
    const heading = column === undefined ? undefined : sheet?.headers[column];
    const value = column === undefined ? '' : (row.cells[column] ?? '');
    const treated = treatedLife(treatment.treatment, heading, value, row.mappingWarnings);
    const next: SmartRow = { ...row, mappingWarnings: treated.mappingWarnings };
    delete next.usefulLife;
    delete next.depreciationProvenance;
    if (treated.usefulLife !== undefined) next.usefulLife = treated.usefulLife;
    if (treated.depreciationProvenance) next.depreciationProvenance = treated.depreciationProvenance;
    return refreshRowStatus(next);
  });
}

// ------------------------------------------------------------ useful-life review cards

export interface LifeIssue {
  type: string;
  description?: string;
  affectedRowIds: readonly string[];
  mappingField?: string;
}

function lifeColumnOf(sheet: SheetMapping | undefined): number | undefined {
  return sheet?.usefulLifeColumn ?? sheet?.depreciationRateColumn;
}

const affected = (rows: readonly SmartRow[], issue: LifeIssue): SmartRow[] => {
  const ids = new Set(issue.affectedRowIds);
  return rows.filter((r) => ids.has(r.id));
};

export interface SuspiciousLifeRow {
  rowId: string;
  assetClass: string;
  reading: ClassLifeReading;
  proposedLife?: number;
  rateLabel?: string;
  proposedMonthsLife?: number;
  monthsLabel?: string;
  sourceColumn?: string;
  reason: string;
}

export function suspiciousLifeRows(rows: readonly SmartRow[], issue: LifeIssue, sheetMappings: readonly SheetMapping[]): SuspiciousLifeRow[] {
  const out: SuspiciousLifeRow[] = [];
  for (const row of affected(rows, issue)) {
    const cls = rowClass(row);
    if (!cls || !isNum(row.usefulLife)) continue;
    const reading = readLifeForClass(cls, row.usefulLife);
    const entry: SuspiciousLifeRow = { rowId: row.id, assetClass: cls, reading, reason: reading.note };
    const rate = reading.alternativeRateReading;
    if (rate && rate.impliedLifeYears > 0) {
      entry.proposedLife = rate.impliedLifeYears;
      entry.rateLabel = rateActionLabel(rate.ratePercent, rate.impliedLifeYears);
    }
    const months = reading.alternativeMonthsReading;
    if (months) {
      entry.proposedMonthsLife = months.impliedLifeYears;
      entry.monthsLabel = monthsActionLabel(months.monthsValue, months.impliedLifeYears);
    }
    const sheet = sheetMappings.find((m) => m.sheetName === row.sheetName);
    const column = lifeColumnOf(sheet);
    if (column !== undefined) {
      const heading = sheet?.headers[column];
      entry.sourceColumn = heading ? `Column ${column + 1} (${heading})` : `Column ${column + 1}`;
    }
    out.push(entry);
  }
  return out;
}

function countedTitle(labels: readonly (string | undefined)[], several: (count: number) => string, none: string): string {
  const given = labels.filter((l): l is string => !!l);
  if (given.length === 0) return none;
  if (given.length === 1) return given[0];
  return new Set(given).size === 1 ? `${given[0]} (${given.length})` : several(given.length);
}

const onlyClass = (rows: readonly SuspiciousLifeRow[]): string | undefined => {
  const classes = new Set(rows.map((r) => r.assetClass));
  return classes.size === 1 ? [...classes][0] : undefined;
};

export function rateActionTitle(rows: readonly SuspiciousLifeRow[]): string {
  const cls = onlyClass(rows);
  const labelled = rows.filter((r) => r.rateLabel);
  return countedTitle(
    labelled.map((r) => r.rateLabel),
    (n) => (cls ? `Convert ${cls} rate-like values (${n})` : `Convert rate-like values (${n})`),
    cls ? `Convert ${cls} rate-like values` : 'Convert rate to useful life',
  );
}

export const keepValuesTitle = (rows: readonly SuspiciousLifeRow[]): string => {
  const cls = onlyClass(rows);
  return cls ? `Keep ${cls} values as-is` : 'Keep values as-is';
};

export const monthsActionTitle = (rows: readonly SuspiciousLifeRow[]): string =>
  countedTitle(
    rows.map((r) => r.monthsLabel),
    (n) => `Convert ${n} month-based values to years`,
    'Convert months to useful life years',
  );

export interface LifeUpdate {
  rowId: string;
  usefulLife: number;
}

export const proposedLives = (rows: readonly SuspiciousLifeRow[]): LifeUpdate[] =>
  rows.flatMap((r) => (r.proposedLife !== undefined && r.proposedLife > 0 ? [{ rowId: r.rowId, usefulLife: r.proposedLife }] : []));

export const proposedLivesFromMonths = (rows: readonly SuspiciousLifeRow[]): LifeUpdate[] =>
  rows.flatMap((r) =>
    r.proposedMonthsLife !== undefined && r.proposedMonthsLife > 0 ? [{ rowId: r.rowId, usefulLife: r.proposedMonthsLife }] : [],
  );

export function applyProposedLives(rows: readonly SmartRow[], updates: readonly LifeUpdate[]): SmartRow[] {
  const byId = new Map(updates.map((u) => [u.rowId, u.usefulLife]));
  return rows.map((r) => (r.status !== 'excluded' && byId.has(r.id) ? { ...r, usefulLife: byId.get(r.id) } : r));
}

// ------------------------------------------------------------ life evidence

type EvidenceUnit = 'percentage' | 'months' | 'years' | 'unknown';

export interface LifeEvidenceRow {
  rowId: string;
  asset: string;
  sheetName: string;
  rowNumber: number;
  heading: string;
  value: string;
  unit: EvidenceUnit;
  interpretation: string;
  lifeYears: number;
  lifeMonths: number;
  fullyDepreciated: boolean;
  valueKind: 'Direct source value' | 'Inferred value';
  unitSource: 'Unit stated in source' | 'Unit inferred from column mapping';
  advisory: string;
}

const evidenceUnitOf = (unit: TermUnit | undefined): EvidenceUnit =>
  unit === 'annual_rate' ? 'percentage' : unit === 'months' ? 'months' : unit === 'years' ? 'years' : 'unknown';

const interpretations: Record<EvidenceUnit, string> = {
  percentage: 'Annual depreciation rate',
  months: 'Useful life stated in months',
  years: 'Useful life stated in years',
  unknown: 'Useful life inferred from the mapped depreciation-term column',
};

const lifeIssueTypes = new Set(['suspicious_useful_life', 'useful_life_threshold']);

function assetName(row: SmartRow): string {
  if (row.description && row.assetId) return `${row.description} (${row.assetId})`;
  return row.description || 'Unnamed asset';
}

export function lifeEvidenceRows(rows: readonly SmartRow[], issue: LifeIssue, sheetMappings: readonly SheetMapping[]): LifeEvidenceRow[] {
  const out: LifeEvidenceRow[] = [];
  for (const row of affected(rows, issue)) {
    if (!isNum(row.usefulLife)) continue;
    const life = row.usefulLife;
    const sheet = sheetMappings.find((m) => m.sheetName === row.sheetName);
    const column = lifeColumnOf(sheet);
    const heading = row.depreciationProvenance?.sourceHeader ?? (column !== undefined ? sheet?.headers[column] : undefined);
    const value = row.depreciationProvenance?.sourceValue ?? (column !== undefined ? row.cells[column] : undefined);
    const own = value === undefined ? undefined : termUnitOfValueSafe(value);
    const sheetUnit = sheet?.termUnit && sheet.termUnit !== 'mixed' && sheet.termUnit !== 'unknown' ? sheet.termUnit : undefined;
    const termUnit = own ?? sheetUnit ?? (heading ? headingUnit(heading) : undefined);
    const unit = evidenceUnitOf(termUnit);
    const cls = rowClass(row);
    const range = cls ? classPlausibility(cls) : undefined;
    const unitText = own ? `confirmed as ${unit}` : 'unit not confirmed';
    const lifeText = `${num(life)} ${life === 1 ? 'year' : 'years'}`;
    let advisory =
      heading && value
        ? `Source: ${value} in '${heading}' (${unitText}) = ${lifeText}`
        : `Source evidence unavailable; Ledvik currently shows ${lifeText} (${unitText})`;
    if (cls && range?.plausibleLifeMin !== undefined) {
      const span = `${range.plausibleLifeMin}–${range.plausibleLifeMax}`;
      advisory += lifeIssueTypes.has(issue.type)
        ? ` — outside the usual ${cls} range of ${span}.`
        : ` — review against the usual ${cls} range of ${span}.`;
    } else advisory += cls ? ` — review this useful life for ${cls}.` : ' — review this useful life.';
    out.push({
      rowId: row.id,
      asset: assetName(row),
      sheetName: row.sheetName,
      rowNumber: row.rowNumber,
      heading: heading || 'Unknown source column',
      value: value || num(life),
      unit,
      interpretation: interpretations[unit],
      lifeYears: life,
      lifeMonths: (value && termUnit ? readLifeWithUnit(termUnit, value)?.months : undefined) ?? Math.round(life * 12),
      fullyDepreciated: fullyDepreciatedCheck(row).fullyDepreciated,
      valueKind: heading && value ? 'Direct source value' : 'Inferred value',
      unitSource: own ? 'Unit stated in source' : 'Unit inferred from column mapping',
      advisory,
    });
  }
  return out;
}

export function lifeIssueText(issue: LifeIssue, evidenceRows: readonly LifeEvidenceRow[]): string {
  if (!lifeIssueTypes.has(issue.type)) return issue.description ?? '';
  if (evidenceRows.length === 1) return evidenceRows[0].advisory;
  return "Review each row's true source value, source column, confirmed unit when known, and calculated useful life below. Ledvik changes nothing unless you choose an action.";
}

// ------------------------------------------------------------ review fields

export type ReviewField =
  | 'assetId'
  | 'description'
  | 'purchaseDate'
  | 'cost'
  | 'accumulatedDepreciation'
  | 'carryingAmount'
  | 'residualValue'
  | 'usefulLife';

const reviewFieldLabels: Record<ReviewField, string> = {
  assetId: 'Reference / code',
  description: 'Description',
  purchaseDate: 'Original purchase date',
  cost: 'Cost at import date',
  accumulatedDepreciation: 'Acc dep at import date',
  carryingAmount: 'Carrying amount / NBV',
  residualValue: 'Residual value',
  usefulLife: 'Useful life / depreciation term',
};

export const reviewFieldLabel = (field: ReviewField): string => reviewFieldLabels[field];

export function fieldsForIssue(issueType: string): ReviewField[] {
  switch (issueType) {
    case 'missing_cost':
      return ['cost'];
    case 'missing_purchase_dates':
    case 'unreadable_purchase_dates':
      return ['purchaseDate'];
    case 'description_quality':
      return ['description', 'assetId'];
    case 'depreciation_terms':
      return ['usefulLife'];
    default:
      return [];
  }
}

export function initialFieldForIssue(issue: Pick<LifeIssue, 'type' | 'mappingField'>): ReviewField {
  const fields = fieldsForIssue(issue.type);
  const current = fields.find((f) => f === issue.mappingField);
  return current ?? fields[0] ?? 'cost';
}

export function listSummary(texts: readonly string[]): string {
  if (texts.length === 0) return '—';
  if (texts.length === 1) return texts[0];
  return `${texts[0]} +${texts.length - 1} more`;
}

export function completionEvidenceText(row: SmartRow): string {
  const e = row.completionEvidence;
  if (!e) return '-';
  const parts = [`${e.sourceHeader}: ${e.sourceValue}`];
  if (e.sourcePeriodStart && e.sourcePeriodEnd) parts.push(`Source period ${displayDate(e.sourcePeriodStart)} to ${displayDate(e.sourcePeriodEnd)}`);
  else if (e.sourcePeriodStart) parts.push(`Shared source period starts ${displayDate(e.sourcePeriodStart)}`);
  if (e.nominalLifeEndDate) parts.push(`Nominal life ended ${displayDate(e.nominalLifeEndDate)}`);
  return parts.join(' · ');
}

// ------------------------------------------------------------ missing purchase dates

function includeRows(rows: readonly SmartRow[], ids: readonly string[], decision: string, allowed: (r: SmartRow) => boolean): SmartRow[] {
  const named = new Set(ids);
  return rows.map((r) => {
    if (!named.has(r.id) || (r.kind ?? 'asset') !== 'asset' || r.purchaseDate || !allowed(r)) return r;
    const next: SmartRow = { ...r, status: 'ready', reviewedForExport: true, values: { ...r.values, smartRedederDecision: decision } };
    delete next.reviewReason;
    return next;
  });
}

export const includeWithoutPurchaseDate = (rows: readonly SmartRow[], ids: readonly string[]): SmartRow[] =>
  includeRows(rows, ids, pauseDepreciationDecision, () => true);

export const useConfirmedRemainingLife = (rows: readonly SmartRow[], ids: readonly string[]): SmartRow[] =>
  includeRows(rows, ids, confirmedRemainingLifeDecision, (r) => isNum(r.usefulLife) && r.usefulLife > 0);
