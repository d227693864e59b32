// Two judgements on a scanned register's numbers, row by row. Whether an
// asset was already depreciated to the end at the take-on date: proved by the
// source (a stated rate of 0, accumulated depreciation equal to cost) or only
// suggested by it (no charge in any period the register shows, a nominal life
// that ended before the register's period), a suggestion waiting for the
// accountant. And whether a residual column holds percentages of cost, which
// are turned into rands only when the user says so.

import { compareDecimals, parseDecimal, subtractDecimals } from '@ledvik/ui-shared/decimal';
import { assetClassDepreciates } from '../model/assetClasses';
import { readAmount, readDate, readLifeWithUnit } from '../import/values';
import { normaliseRowText } from '../import/vocabulary';
import type { SheetMapping } from './headers';
import type { ScanRow, ScanStatus } from './scan';
import { displayDate } from '@ledvik/ui-shared/display';

export type CompletionOutcome = 'automatic' | 'suggested' | 'accepted';
export type CompletionMode =
  | 'explicit_zero_rate'
  | 'accumulated_depreciation_equals_cost'
  | 'accumulated_depreciation_overshoot_clamped'
  | 'zero_periodic_depreciation_charges'
  | 'nominal_life_before_shared_source_period'
  | 'existing_marker';

export interface CompletionEvidence {
  outcome: CompletionOutcome;
  mode: CompletionMode;
  sourceSheet: string;
  sourceRow: number;
  sourceHeader: string;
  sourceValue: string;
  sourcePeriodStart?: string;
  sourcePeriodEnd?: string;
  nominalLifeEndDate?: string;
}

export interface CompletionDecision {
  rowId: string;
  action: 'mark_depreciation_complete';
}

// ------------------------------------------------------------ helpers

const isNum = (x: number | undefined): x is number => typeof x === 'number' && Number.isFinite(x);
const classOf = (r: ScanRow): string | undefined => r.suggestedClass || r.detectedClass || undefined;
const headerAt = (m: SheetMapping | undefined, column: number | undefined): string | undefined =>
  m === undefined || column === undefined ? undefined : m.headerValues[column];
const cellAt = (r: ScanRow, m: SheetMapping | undefined, column: number | undefined): string => {
  const h = headerAt(m, column);
  return h === undefined ? '' : (r.rawRow[h] ?? '').trim();
};

/** Whether a row may carry completion evidence at all. */
export function isCompletionCandidate(r: ScanRow): boolean {
  const c = classOf(r);
  return (
    r.rowType === 'asset' &&
    r.status !== 'excluded' &&
    r.possibleDisposalPairId === undefined &&
    r.disposalEvidence?.band !== 'high' &&
    c !== undefined &&
    assetClassDepreciates(c) &&
    isNum(r.values.cost) &&
    r.values.cost > 0
  );
}

const zeroRate = /^0+(?:\.0+)?\s*%?$/;
const isZeroRateCell = (text: string): boolean => zeroRate.test(text.trim());
const tolerance = parseDecimal('0.005')!;

/** Accumulated depreciation above cost by no more than half a cent, compared exactly on the decimals. */
function overshootWithinTolerance(acc: number, cost: number): boolean {
  const a = parseDecimal(String(acc));
  const c = parseDecimal(String(cost));
  if (!a || !c) return false;
  const diff = subtractDecimals(a, c);
  return diff.units > 0n && compareDecimals(diff, tolerance) <= 0;
}

/** A date some months on: the same day of the month, cut to the month's last day. */
export function addMonths(iso: string, months: number): string {
  const [y, m, d] = iso.split('-').map(Number) as [number, number, number];
  const index = y * 12 + (m - 1) + months;
  const year = Math.floor(index / 12);
  const month = index - year * 12;
  const last = new Date(Date.UTC(year, month + 1, 0)).getUTCDate();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(year).padStart(4, '0')}-${pad(month + 1)}-${pad(Math.min(d, last))}`;
}

/** The period start every included sheet's charge band shares, when two or more sheets with assets carry one. */
export function sharedSourcePeriodStart(rows: readonly ScanRow[], mappings: readonly SheetMapping[]): string | undefined {
  const withAssets = new Set(rows.filter((r) => r.rowType === 'asset').map((r) => r.sourceSheet));
  const starts = mappings.filter((m) => withAssets.has(m.sheetName) && m.periodicDepreciationChargeBand).map((m) => m.periodicDepreciationChargeBand!.sourcePeriodStart);
  return starts.length >= 2 && starts.every((s) => s === starts[0]) ? starts[0] : undefined;
}

function openingClosingDiffer(r: ScanRow, m: SheetMapping): boolean {
  const acc = (h: string) => /accumulated depreciation|acc depr|acc dep/.test(normaliseRowText(h));
  const opening = m.headerValues.find((h) => acc(h) && /(?:^| )opening(?= |$)/.test(normaliseRowText(h)));
  const closing = m.headerValues.find((h) => acc(h) && /(?:^| )closing(?= |$)/.test(normaliseRowText(h)));
  if (opening === undefined || closing === undefined) return false;
  const a = readAmount(r.rawRow[opening] ?? '');
  const b = readAmount(r.rawRow[closing] ?? '');
  return a !== undefined && b !== undefined && a !== b;
}

// ------------------------------------------------------------ the pass

function automaticEvidence(r: ScanRow, m: SheetMapping | undefined): CompletionEvidence | undefined {
  const at = { sourceSheet: r.sourceSheet, sourceRow: r.sourceRow };
  const rateColumn = m?.columns.depreciationRate;
  if (rateColumn !== undefined) {
    const cell = cellAt(r, m, rateColumn);
    if (cell !== '' && isZeroRateCell(cell)) {
      return { outcome: 'automatic', mode: 'explicit_zero_rate', ...at, sourceHeader: headerAt(m, rateColumn) ?? 'Depreciation rate', sourceValue: cell };
    }
  }
  const cost = r.values.cost!;
  const acc = r.values.accDepreciationAtTakeOn;
  if (!isNum(acc)) return undefined;
  const accHeader = headerAt(m, m?.columns.accumulatedDepreciation) ?? 'Accumulated depreciation';
  const accCell = cellAt(r, m, m?.columns.accumulatedDepreciation);
  const value = accCell !== '' ? accCell : String(acc);
  if (acc === cost) return { outcome: 'automatic', mode: 'accumulated_depreciation_equals_cost', ...at, sourceHeader: accHeader, sourceValue: value };
  if (acc > cost && overshootWithinTolerance(acc, cost)) {
    return { outcome: 'automatic', mode: 'accumulated_depreciation_overshoot_clamped', ...at, sourceHeader: accHeader, sourceValue: value };
  }
  return undefined;
}

function suggestedEvidence(r: ScanRow, m: SheetMapping | undefined, sharedStart: string | undefined): CompletionEvidence | undefined {
  const v = r.values;
  const remaining = isNum(v.carryingAmount) ? v.carryingAmount : v.cost! - (isNum(v.accDepreciationAtTakeOn) ? v.accDepreciationAtTakeOn : 0);
  if (!(remaining > 0) || !m) return undefined;
  const at = { sourceSheet: r.sourceSheet, sourceRow: r.sourceRow };
  const band = m.periodicDepreciationChargeBand;
  if (band && band.columnIndices.length >= 2) {
    const cells = band.columnIndices.map((c) => cellAt(r, m, c));
    const quiet = cells.every((t) => t === '' || readAmount(t) === 0);
    if (quiet)
      return {
        outcome: 'suggested',
        mode: 'zero_periodic_depreciation_charges',
        ...at,
        sourceHeader: band.sourceLabel,
        sourceValue: cells.map((t) => (t === '' ? 'blank' : t)).join(', '),
        sourcePeriodStart: band.sourcePeriodStart,
        sourcePeriodEnd: band.sourcePeriodEnd,
      };
  }
  if (sharedStart === undefined || v.purchaseDate === undefined || !readDate(v.purchaseDate).ok || !/^[0-9]{4}-/.test(v.purchaseDate)) return undefined;
  const rateColumn = m.columns.depreciationRate;
  if (rateColumn === undefined) return undefined;
  const rateCell = cellAt(r, m, rateColumn);
  const life = readLifeWithUnit('annual_rate', rateCell);
  if (!life || !(life.months > 0) || openingClosingDiffer(r, m)) return undefined;
  const end = addMonths(v.purchaseDate, Math.round(life.months));
  if (!(end < sharedStart)) return undefined;
  return {
    outcome: 'suggested',
    mode: 'nominal_life_before_shared_source_period',
    ...at,
    sourceHeader: headerAt(m, rateColumn) ?? 'Depreciation rate',
    sourceValue: rateCell,
    sourcePeriodStart: sharedStart,
    nominalLifeEndDate: end,
  };
}

const withMarker = (r: ScanRow, marker: boolean): ScanRow => {
  const values = { ...r.values };
  if (marker) values.depreciationCompleteAtTakeOn = true;
  else delete values.depreciationCompleteAtTakeOn;
  return { ...r, values };
};

/**
 * Works out completion evidence afresh for every row: earlier suggestions go,
 * and automatic results go with their marker; a completion the source states
 * stays. The accountant's decisions then accept suggestions, and only those.
 */
export function completionPass(rows: readonly ScanRow[], mappings: readonly SheetMapping[], decisions: readonly CompletionDecision[] = []): ScanRow[] {
  const mappingOf = new Map(mappings.map((m) => [m.sheetName, m]));
  const sharedStart = sharedSourcePeriodStart(rows, mappings);
  const accepted = new Set(decisions.filter((d) => d.action === 'mark_depreciation_complete').map((d) => d.rowId));
  return rows.map((original) => {
    let r = original;
    const old = r.depreciationCompletionEvidence;
    if (old && old.outcome !== 'accepted') {
      r = { ...r };
      delete r.depreciationCompletionEvidence;
      if (old.outcome === 'automatic') r = withMarker(r, false);
    }
    if (r.values.depreciationCompleteAtTakeOn === true) {
      if (r.depreciationCompletionEvidence) return r;
      return {
        ...r,
        depreciationCompletionEvidence: {
          outcome: 'accepted',
          mode: 'existing_marker',
          sourceSheet: r.sourceSheet,
          sourceRow: r.sourceRow,
          sourceHeader: 'Depreciation Complete at Take-on',
          sourceValue: 'TRUE',
        },
      };
    }
    if (!isCompletionCandidate(r)) return r;
    const m = mappingOf.get(r.sourceSheet);
    const automatic = automaticEvidence(r, m);
    if (automatic) return { ...withMarker(r, true), depreciationCompletionEvidence: automatic };
    const suggested = suggestedEvidence(r, m, sharedStart);
    if (!suggested) return r;
    if (accepted.has(r.id)) return { ...withMarker(r, true), depreciationCompletionEvidence: { ...suggested, outcome: 'accepted' } };
    return { ...r, depreciationCompletionEvidence: suggested };
  });
}

/** Accepts the suggested evidence of the decided rows; a decision on a row without a suggestion does nothing. */
export function applyCompletionDecisions(rows: readonly ScanRow[], decisions: readonly CompletionDecision[]): ScanRow[] {
  const ids = new Set(decisions.filter((d) => d.action === 'mark_depreciation_complete').map((d) => d.rowId));
  return rows.map((r) => {
    const e = r.depreciationCompletionEvidence;
    if (!ids.has(r.id) || e?.outcome !== 'suggested') return r;
    return { ...withMarker(r, true), depreciationCompletionEvidence: { ...e, outcome: 'accepted' } };
  });
}

// ------------------------------------------------------------ texts

const acceptedText = 'Marked depreciation complete at take-on after accountant acceptance of source-register completion evidence.';

/** The decision-log text for a row's completion evidence. */
export function completionDecisionText(e: CompletionEvidence, exported: boolean): string {
  switch (e.mode) {
    case 'explicit_zero_rate':
      return 'Marked depreciation complete at take-on from explicit source depreciation rate 0.';
    case 'accumulated_depreciation_equals_cost':
      return 'Marked depreciation complete at take-on because accumulated depreciation equals cost.';
    case 'accumulated_depreciation_overshoot_clamped':
      return exported
        ? 'Marked depreciation complete at take-on because accumulated depreciation was adopted at cost within shared tolerance (R0.005).'
        : 'Marked depreciation complete at take-on from an accumulated-depreciation overshoot within shared tolerance (R0.005); no value was adopted because the row was not exported.';
    case 'zero_periodic_depreciation_charges':
    case 'nominal_life_before_shared_source_period':
      return acceptedText;
    case 'existing_marker':
      return 'Retained the source declaration that depreciation was complete at take-on.';
  }
}

/** The evidence line beside the decision: where it was read, and whether the row reached a class sheet. */
export function completionEvidenceLine(e: CompletionEvidence, exported: boolean): string {
  const parts = [`Source row ${e.sourceRow}`, `${e.sourceHeader}: ${e.sourceValue}`];
  if (e.sourcePeriodStart !== undefined || e.sourcePeriodEnd !== undefined) parts.push(`source period ${e.sourcePeriodStart !== undefined ? displayDate(e.sourcePeriodStart) : 'unknown'} to ${e.sourcePeriodEnd !== undefined ? displayDate(e.sourcePeriodEnd) : 'unknown'}`);
  if (e.nominalLifeEndDate !== undefined) parts.push(`nominal life end ${displayDate(e.nominalLifeEndDate)}`);
  parts.push(exported ? 'Recorded in the exported clean template' : 'Staging decision only; the row was not written to a class sheet');
  return `${parts.join('; ')}.`;
}

// ------------------------------------------------------------ residual percentages

export type ResidualTreatment = 'convert_percent_to_rands' | 'keep_as_rands';

export interface ResidualPercentOverride {
  sheetName: string;
  treatment: ResidualTreatment;
  columnIndex: number | null;
}

export const residualTreatmentLabels: Record<ResidualTreatment, string> = {
  convert_percent_to_rands: 'Treat residual as % of cost',
  keep_as_rands: 'Keep as rands',
};

export const residualMissingCostWarning = 'Residual percent could not be converted because cost is missing.';

/** The fraction of cost a residual cell stands for, when it converts. */
export function residualFraction(text: string): number | undefined {
  const t = text.trim();
  if (t === '') return undefined;
  const percent = t.includes('%');
  const n = readAmount(t.replace(/%/g, ''));
  if (n === undefined || !Number.isFinite(n) || n < 0) return undefined;
  if (percent) return n / 100;
  if (n === 0) return 0;
  return n > 0 && n < 1 ? n : undefined;
}

const residualHeader = (m: SheetMapping, override?: ResidualPercentOverride): string | undefined =>
  headerAt(m, m.columns.residualValue ?? override?.columnIndex ?? undefined);

/** Whether a sheet's residual column reads as percentages of cost, and the rows whose cells convert. */
export function residualPercentColumn(rows: readonly ScanRow[], mapping: SheetMapping): { percentLike: boolean; rowIds: string[] } {
  const header = residualHeader(mapping);
  if (header === undefined) return { percentLike: false, rowIds: [] };
  const cells = rows
    .filter((r) => r.sourceSheet === mapping.sheetName && r.rowType === 'asset' && r.status !== 'excluded')
    .map((r) => ({ r, text: (r.rawRow[header] ?? '').trim() }))
    .filter(({ text }) => text !== '' && readAmount(text.replace(/%/g, '')) !== undefined);
  let hint = false;
  let rands = false;
  for (const { text } of cells) {
    const n = readAmount(text.replace(/%/g, ''))!;
    if (text.includes('%')) hint = true;
    else if (n > 0 && n < 1) hint = true;
    else if (Math.abs(n) >= 1) rands = true;
  }
  const percentLike = hint && !rands;
  return { percentLike, rowIds: percentLike ? cells.filter(({ text }) => residualFraction(text) !== undefined).map(({ r }) => r.id) : [] };
}

/** The sheets whose residual column looks like percentages and has no treatment chosen yet. */
export function residualPercentSheets(rows: readonly ScanRow[], mappings: readonly SheetMapping[], includedSheets: readonly string[], overrides: readonly ResidualPercentOverride[]): string[] {
  const decided = new Set(overrides.map((o) => o.sheetName));
  return mappings
    .filter((m) => includedSheets.includes(m.sheetName) && !decided.has(m.sheetName) && m.columns.residualValue !== undefined)
    .filter((m) => residualPercentColumn(rows, m).percentLike)
    .map((m) => m.sheetName);
}

const cents = (x: number): number => Math.floor(x * 100 + 0.5) / 100;

/** A row's status and reason worked out again from its class, warnings and pair. */
export function refreshStatus(r: ScanRow, classNeedsReview: boolean): ScanRow {
  if (r.status === 'excluded') return r;
  const status: ScanStatus = !classOf(r) ? 'unclassified' : classNeedsReview || r.mappingWarnings.length > 0 || r.possibleDisposalPairId !== undefined ? 'needs_review' : 'ready';
  const reasons = [
    ...(r.detectionSource === 'description_fallback' ? ['Description fallback should be reviewed.'] : []),
    ...(r.possibleDisposalPairId !== undefined ? ['Possible disposal pair should be reviewed.'] : []),
    ...r.mappingWarnings,
  ];
  const next: ScanRow = { ...r, status, needsReview: status !== 'ready', reviewReason: reasons.join(' ') };
  if (status === 'needs_review') delete next.reviewedForExport;
  return next;
}

/** Applies the user's residual treatment to one sheet: percentages become rands of cost, rounded to cents. */
export function convertResidualPercent(rows: readonly ScanRow[], mapping: SheetMapping, override: ResidualPercentOverride): ScanRow[] {
  if (override.treatment !== 'convert_percent_to_rands') return [...rows];
  const header = residualHeader(mapping, override);
  if (header === undefined) return [...rows];
  return rows.map((r) => {
    if (r.sourceSheet !== mapping.sheetName || r.status === 'excluded') return r;
    const fraction = residualFraction(r.rawRow[header] ?? '');
    if (fraction === undefined) return r;
    let next: ScanRow;
    if (!isNum(r.values.cost)) {
      next = { ...r, mappingWarnings: r.mappingWarnings.includes(residualMissingCostWarning) ? [...r.mappingWarnings] : [...r.mappingWarnings, residualMissingCostWarning] };
    } else {
      next = { ...r, values: { ...r.values, residualValue: cents(r.values.cost * fraction) }, mappingWarnings: r.mappingWarnings.filter((w) => w !== residualMissingCostWarning) };
    }
    const classReview = r.detectionSource === 'description_fallback' || r.confidence === 'low' || r.confidence === 'unknown';
    return refreshStatus(next, classReview);
  });
}
