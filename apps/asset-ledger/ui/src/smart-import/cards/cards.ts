// The texts of a review card: its level and badge, the source cells it is
// about, what happens if nothing is done and what each fix does to which
// rows; and the texts of the rows held out of the template.

import { usefulLifeYears } from '../../import/values';
import { issueDisplayForCard } from '../catalogue';
import { columnLetters } from '../detection';
import type { GateRow, ReviewBand } from '../gate';
import type { MappingColumn, SheetMapping } from '../headers';
import { levelLabels, type IssueGroup, type SuggestedFix } from '../issues/model';
import { applyBasis } from '../template/prepare';
import { keepValuesTitle, lifeEvidenceRows, lifeIssueText, monthsActionTitle, rateActionTitle, readLifeForClass, type LifeEvidenceRow, type SheetMapping as LifeMapping, type SuspiciousLifeRow } from '../lives';
import { smartRow } from '../issues/model';

const s = (n: number): string => (n === 1 ? '' : 's');
const rowsText = (n: number): string => `${n} row${s(n)}`;
const quoted = (label: string): string => `“${label}”`;
const number = (n: number): string => String(Number.isInteger(n) ? n : Math.round(n * 100) / 100);

// ---- the source statement ------------------------------------------------

const typeFields: Record<string, readonly MappingColumn[]> = {
  description_quality: ['description', 'assetId'],
  depreciation_terms: ['depreciationRate', 'usefulLifeYears'],
  depreciation_interpretation: ['depreciationRate', 'usefulLifeYears'],
  suspicious_useful_life: ['depreciationRate', 'usefulLifeYears'],
  useful_life_threshold: ['depreciationRate', 'usefulLifeYears'],
  land_has_depreciation_terms: ['assetClass', 'depreciationRate', 'usefulLifeYears'],
  depreciation_completion: ['usefulLifeYears', 'cost', 'accumulatedDepreciation', 'carryingAmount', 'residualValue'],
  fully_depreciated_blank_life: ['usefulLifeYears', 'cost', 'accumulatedDepreciation', 'carryingAmount', 'residualValue'],
  financial_reconciliation: ['cost', 'accumulatedDepreciation', 'carryingAmount'],
  financial_integrity: ['cost', 'accumulatedDepreciation', 'carryingAmount', 'residualValue'],
  residual_percent: ['cost', 'accumulatedDepreciation', 'carryingAmount', 'residualValue'],
  accdep_sign_convention: ['accumulatedDepreciation'],
  duplicate_asset: ['assetId', 'description', 'purchaseDate', 'cost'],
  split_asset_candidate: ['assetId', 'description', 'purchaseDate', 'cost'],
  possible_disposals: ['disposalDate', 'disposalValue', 'disposalProfitLoss', 'description'],
  disposal_evidence: ['disposalDate', 'disposalValue', 'disposalProfitLoss', 'description'],
  disposal_no_date: ['disposalDate', 'disposalValue', 'disposalProfitLoss', 'description'],
  transfer_movement: ['disposalDate', 'disposalValue', 'disposalProfitLoss', 'description'],
  missing_purchase_dates: ['purchaseDate', 'usefulLifeYears', 'description'],
  unreadable_purchase_dates: ['purchaseDate', 'usefulLifeYears', 'description'],
  class_conflict: ['assetClass', 'description'],
  sheet_class_decision: ['assetClass', 'description'],
  unclassified_rows: ['assetClass', 'description'],
  zero_value_rows: ['description', 'cost', 'accumulatedDepreciation', 'carryingAmount'],
};
const otherFields: readonly MappingColumn[] = ['description', 'assetId', 'cost'];

export interface SourcePart {
  sheetName: string;
  header: string;
  /** The first non-empty value among the affected rows; none when all are blank. */
  value?: string;
  columnIndex: number;
}

type CardIssue = Pick<IssueGroup, 'id' | 'issueType' | 'title' | 'description' | 'affectedRowIds' | 'suggestedFixes' | 'severity' | 'issueLevel'> &
  Partial<Pick<IssueGroup, 'sheetName' | 'currentMapping' | 'acknowledged' | 'recommendedTreatment' | 'duplicateType'>>;

/** The source cells behind a card, sheet by sheet. */
export function sourceParts(issue: CardIssue, rows: readonly GateRow[], mappings: readonly SheetMapping[]): SourcePart[] {
  const ids = new Set(issue.affectedRowIds);
  const affected = rows.filter((r) => ids.has(r.id));
  const sheets: string[] = [];
  for (const r of affected) if (!sheets.includes(r.sourceSheet)) sheets.push(r.sourceSheet);
  const parts: SourcePart[] = [];
  for (const sheet of sheets) {
    const mine = affected.filter((r) => r.sourceSheet === sheet);
    const m = mappings.find((x) => x.sheetName === sheet);
    if (!m) {
      const first = mine[0]!;
      const entry = Object.entries(first.rawRow).find(([, v]) => v.trim() !== '');
      if (entry) parts.push({ sheetName: sheet, header: entry[0], value: entry[1].trim(), columnIndex: Math.max(0, Object.keys(first.rawRow).indexOf(entry[0])) });
      continue;
    }
    let columns: number[];
    const current = issue.currentMapping?.columnIndex;
    if (current !== undefined && current >= 0 && m.headerValues[current] !== undefined) columns = [current];
    else if (issue.issueType === 'ignored_columns') {
      const mapped = new Set(Object.values(m.columns));
      columns = m.headerValues.map((h, i) => (h.trim() !== '' && !mapped.has(i) ? i : -1)).filter((i) => i >= 0);
    } else columns = (typeFields[issue.issueType] ?? otherFields).map((f) => m.columns[f]).filter((c): c is number => c !== undefined);
    for (const c of columns) {
      const header = m.headerValues[c] ?? '';
      const value = mine.map((r) => (r.rawRow[header] ?? '').trim()).find((v) => v !== '');
      parts.push({ sheetName: sheet, header, columnIndex: c, ...(value !== undefined ? { value } : {}) });
    }
  }
  return parts;
}

export function sourceStatement(issue: CardIssue, parts: readonly SourcePart[]): string {
  if (parts.length === 0) return `Source: ${issue.sheetName ? `${issue.sheetName}; ` : ''}${issue.description}`;
  const several = new Set(parts.map((p) => p.sheetName)).size > 1;
  const text = parts.map((p) => `${several ? `${p.sheetName}: ` : ''}${p.header}${p.value !== undefined ? ` ${p.value}` : ' is blank'} (column ${columnLetters(p.columnIndex)})`);
  return `Source: ${text.join('; ')}.`;
}

// ---- the narrative -------------------------------------------------------

const keepOutTypes = new Set(['disposal_evidence', 'transfer_movement', 'possible_disposals']);
const reviewRowsLine = '“Review rows”: opens every affected source row; opening the review changes nothing.';

/** What a card knows of the review around it. */
export interface CardContext {
  rows: readonly GateRow[];
  /** The sheet mappings with the user's column choices. */
  mappings: readonly SheetMapping[];
  band: ReviewBand;
  /** Row ids written to a class sheet. */
  written: ReadonlySet<string>;
  /** The reason each unwritten row is held. */
  reasons: ReadonlyMap<string, string>;
  /** Row ids of the must-fix band. */
  mustFixRowIds: ReadonlySet<string>;
  autoIgnorable: boolean;
}

const nameOf = (r: GateRow): string => r.values.referenceCode || r.assetId || (r.values.description ?? r.assetDescription ?? '').trim() || `source row ${r.sourceRow}`;
const lifeName = (r: GateRow): string => r.values.referenceCode || (r.values.description ?? r.assetDescription ?? '').trim() || `source row ${r.sourceRow}`;

function termLines(issue: CardIssue, ctx: CardContext, affected: readonly GateRow[], firstValue: string | undefined): string[] {
  const unwritten = affected.filter((r) => !ctx.written.has(r.id));
  const lifeHeld = unwritten.filter((r) => /useful life is required|useful life required/i.test(ctx.reasons.get(r.id) ?? ''));
  const n = (lifeHeld.length > 0 ? lifeHeld : unwritten).length;
  let first = `If unchanged: useful life stays blank — ${rowsText(n)} BLOCKED for missing life.`;
  const completion = ctx.rows.filter((r) => r.sourceSheet === issue.sheetName && r.rowType === 'asset' && r.status !== 'excluded' && r.values.depreciationCompleteAtTakeOn === true).length;
  if (completion > 0) {
    first += ` ${completion} further ${completion === 1 ? 'row is' : 'rows are'} covered by F2 depreciation-completion evidence and ${completion === 1 ? 'does' : 'do'} not add to that missing-life count.`;
  }
  const years = firstValue === undefined ? undefined : usefulLifeYears('Dep rate', firstValue);
  const convert = issue.suggestedFixes.find((f) => f.depreciationTreatment === 'convert_rate_to_life');
  const leave = issue.suggestedFixes.find((f) => f.depreciationTreatment === 'leave_blank');
  const convertLabel = quoted(convert?.label ?? 'Convert dep rate to useful life');
  const leaveLabel = quoted(leave?.label ?? 'Leave useful life blank');
  return [
    first,
    years !== undefined && years > 0
      ? `${convertLabel}: useful life = ${number(years)} years (100 ÷ ${number(Math.round((100 / years) * 100) / 100)}).`
      : `${convertLabel}: each rate becomes useful-life years using 100 ÷ rate.`,
    leave?.warning ? `${leaveLabel}: useful life stays blank — ${leave.warning}` : `${leaveLabel}: useful life stays blank; set lives in Ledvik later.`,
    '“Review rows”: opens the affected source rows; no value changes until you confirm an action.',
  ];
}

function lifeLines(issue: CardIssue, affected: readonly GateRow[]): string[] {
  const readings: (SuspiciousLifeRow & { row: GateRow })[] = [];
  for (const r of affected) {
    const cls = (r.suggestedClass || r.detectedClass || '').trim();
    const life = r.values.usefulLife;
    if (!cls || life === undefined) continue;
    const reading = readLifeForClass(cls, life);
    const entry: SuspiciousLifeRow & { row: GateRow } = { rowId: r.id, assetClass: cls, reading, reason: reading.note, row: r };
    const rate = reading.alternativeRateReading;
    if (rate && rate.impliedLifeYears > 0) Object.assign(entry, { proposedLife: rate.impliedLifeYears, rateLabel: `Convert ${number(rate.ratePercent)}% rate to ${number(rate.impliedLifeYears)} years` });
    const months = reading.alternativeMonthsReading;
    if (months) Object.assign(entry, { proposedMonthsLife: months.impliedLifeYears, monthsLabel: `Convert ${number(months.monthsValue)} months to ${number(months.impliedLifeYears)} ${months.impliedLifeYears === 1 ? 'year' : 'years'}` });
    readings.push(entry);
  }
  const lines = [reviewRowsLine];
  const rated = readings.filter((x) => x.proposedLife !== undefined);
  if (rated.length > 0) lines.push(`${quoted(rateActionTitle(readings))}: useful life changes ${rated.map((x) => `from ${number(x.reading.years)} to ${number(x.proposedLife!)} years for ${lifeName(x.row)}`).join('; ')}.`);
  const monthly = readings.filter((x) => x.proposedMonthsLife !== undefined);
  if (monthly.length > 0) lines.push(`${quoted(monthsActionTitle(readings))}: useful life changes ${monthly.map((x) => `from ${number(x.reading.years)} months to ${number(x.proposedMonthsLife!)} years for ${lifeName(x.row)}`).join('; ')}.`);
  if (readings.length > 0) lines.push(`${quoted(keepValuesTitle(readings))}: useful life stays ${readings.map((x) => `${number(x.reading.years)} years for ${lifeName(x.row)}`).join('; ')}.`);
  void issue;
  return lines;
}

function fixLine(fix: SuggestedFix, issue: CardIssue, affected: readonly GateRow[]): string {
  const label = quoted(fix.label);
  switch (fix.action) {
    case 'review_rows':
      return `${label}: opens the affected source rows; no source or staged value changes.`;
    case 'accept_keep_out':
      return `${label}: rows stay off the class sheets and remain on Disposals / Anomalies; they are not imported as active assets.`;
    case 'use_reference_as_description': {
      const changes = affected.map((r) => {
        const old = (r.values.description ?? '').trim();
        const next = (r.values.referenceCode ?? r.assetId ?? '').trim();
        return `source row ${r.sourceRow}: description changes from “${old || 'blank'}” to “${next || 'blank'}”`;
      });
      return `${label}: ${changes.join('; ')}.`;
    }
    case 'include_missing_date_pause':
      return `${label}: purchase date stays blank and future book depreciation is paused for ${affected.map(nameOf).join(', ')}; Register Health stays red until corrected.`;
    case 'use_confirmed_remaining_life':
      return `${fix.label}: ${affected.map((r) => `${nameOf(r)}: purchase date stays blank; ${r.values.usefulLife !== undefined ? number(r.values.usefulLife) : 'blank'} years becomes confirmed remaining life from take-on`).join('; ')}.`;
    case 'apply_financial_basis': {
      const basis = fix.financialBasis ?? 'cost_and_acc_dep';
      const notes = affected.map((r) => `${nameOf(r)}: ${applyBasis({ ...r.values }, basis)}`);
      return `${fix.label}: ${notes.join(' ')} Each row-level result is recorded in Decisions.`;
    }
    default:
      void issue;
      return `${label}: ${fix.description}${fix.resultHint ? ` Result: ${fix.resultHint}` : ''}`;
  }
}

/** The card's "If unchanged" line and one line per fix. */
export function narrativeLines(issue: CardIssue, ctx: CardContext, parts: readonly SourcePart[]): string[] {
  const ids = new Set(issue.affectedRowIds);
  const affected = ctx.rows.filter((r) => ids.has(r.id));
  const offersConversion = issue.issueType === 'depreciation_terms' && issue.suggestedFixes.some((f) => f.depreciationTreatment === 'convert_rate_to_life');
  if (offersConversion) return termLines(issue, ctx, affected, parts[0]?.value);
  if (issue.issueType === 'suspicious_useful_life') return lifeLines(issue, affected);
  const n = affected.length;
  const unwritten = affected.filter((r) => !ctx.written.has(r.id)).length;
  const heldElsewhere = affected.filter((r) => ctx.mustFixRowIds.has(r.id)).length;
  let unchanged: string;
  if (keepOutTypes.has(issue.issueType)) {
    unchanged = issue.acknowledged
      ? `Accepted: ${rowsText(n)} stay off the class sheets and remain on Disposals / Anomalies.`
      : `If unchanged: ${rowsText(n)} stay off the class sheets. Confirm keep-out to record that decision.`;
  } else if (issue.issueType === 'duplicate_asset') unchanged = `If unchanged: ${rowsText(n)} stay out of the template until this duplicate group is acknowledged.`;
  else if (ctx.band === 'check' && heldElsewhere > 0) {
    unchanged = `If unchanged: this warning does not block import, but ${heldElsewhere} affected ${heldElsewhere === 1 ? 'row is' : 'rows are'} separately listed in Must fix and will NOT be imported until the red reason is resolved.`;
  } else if (ctx.band === 'must_fix') unchanged = `If unchanged: ${rowsText(unwritten || n)} will NOT be imported.`;
  else unchanged = 'If unchanged: these rows will import with the source values shown; the warning remains recorded.';
  const lines = [unchanged, reviewRowsLine];
  for (const fix of issue.suggestedFixes) lines.push(fixLine(fix, issue, affected));
  if (issue.issueType === 'duplicate_asset' || issue.issueType === 'split_asset_candidate') {
    lines.push('“Keep as separate assets”: acknowledges this group only; no row is merged, deleted, or changed, and the duplicate hold is cleared.');
  }
  if (issue.issueType === 'duplicate_asset') {
    lines.push('This acknowledgement clears only the duplicate hold; any row separately listed in Must fix stays excluded until its red reason is resolved.');
  }
  if (ctx.autoIgnorable) lines.push('“Ignore all”: records an acknowledgement only; source values and red-band rows stay unchanged.');
  return lines;
}

// ---- the subtitle ---------------------------------------------------------

/**
 * The text under an issue's title: its description, except for suspicious-life and life-threshold
 * issues, which give the advisory of their one life-evidence row, or ask to review each row.
 */
export function issueSubtitle(issue: CardIssue, rows: readonly GateRow[], mappings: readonly SheetMapping[]): string {
  if (!isLifeIssue(issue)) return issue.description;
  return lifeIssueText({ type: issue.issueType, description: issue.description, affectedRowIds: issue.affectedRowIds }, issueLifeEvidence(issue, rows, mappings));
}

const isLifeIssue = (issue: Pick<CardIssue, 'issueType'>): boolean => issue.issueType === 'suspicious_useful_life' || issue.issueType === 'useful_life_threshold';

/** The life evidence of a suspicious-life or life-threshold issue's rows: none for other issues. */
export function issueLifeEvidence(issue: Pick<CardIssue, 'issueType' | 'affectedRowIds' | 'description'>, rows: readonly GateRow[], mappings: readonly SheetMapping[]): LifeEvidenceRow[] {
  if (!isLifeIssue(issue)) return [];
  const ids = new Set(issue.affectedRowIds);
  const mappingOf = new Map(mappings.map((m) => [m.sheetName, m]));
  const lifeRows = rows
    .filter((r) => ids.has(r.id))
    .map((r) => ({ ...smartRow(r), cells: (mappingOf.get(r.sourceSheet)?.headerValues ?? []).map((h) => r.rawRow[h] ?? '') }));
  const lifeMappings: LifeMapping[] = mappings.map((m) => ({
    sheetName: m.sheetName,
    headers: m.headerValues,
    ...(m.columns.usefulLifeYears !== undefined ? { usefulLifeColumn: m.columns.usefulLifeYears } : {}),
    ...(m.columns.depreciationRate !== undefined ? { depreciationRateColumn: m.columns.depreciationRate } : {}),
    termUnit: m.depreciationTermUnit,
  }));
  return lifeEvidenceRows(lifeRows, { type: issue.issueType, description: issue.description, affectedRowIds: issue.affectedRowIds }, lifeMappings);
}

// ---- the card ------------------------------------------------------------

export interface CardFix {
  fix: SuggestedFix;
  /** The warning shown under the label. */
  warning?: string;
  hover: string;
}

export interface IssueCard {
  levelLabel: string;
  badge: string;
  reviewOnlyNote?: string;
  acceptedLabel?: string;
  title: string;
  countLine: string;
  description: string;
  source: string;
  narrative: string[];
  recommended?: string;
  action: string;
  ifUnchanged?: string;
  reviewRows: boolean;
  ignoreAll: boolean;
  fixes: CardFix[];
}

const acceptOnceFixes = new Set<SuggestedFix['action']>(['accept_warning', 'keep_useful_lives', 'accept_keep_out']);

export function issueCard(issue: CardIssue, ctx: CardContext): IssueCard {
  const display = issueDisplayForCard(issue);
  const ids = issue.affectedRowIds;
  const keepOut = keepOutTypes.has(issue.issueType);
  const anyMustFix = ids.some((id) => ctx.mustFixRowIds.has(id));
  const badge =
    ctx.band === 'must_fix'
      ? 'Blocks export until decided'
      : keepOut
        ? 'Kept out of class sheets'
        : issue.issueType === 'duplicate_asset' && !issue.acknowledged
          ? 'Acknowledge this group to import'
          : anyMustFix
            ? 'Warning itself imports; red reason still blocks'
            : 'Will import as shown';
  let acceptedLabel: string | undefined;
  if (issue.acknowledged) {
    if (keepOut) acceptedLabel = 'Accepted — kept out of class sheets';
    else if (anyMustFix) acceptedLabel = 'Accepted — red reason still blocks';
    else if (ids.length > 0 && ids.every((id) => ctx.written.has(id))) acceptedLabel = 'Accepted — included in clean template';
    else acceptedLabel = 'Acknowledged — see the row outcome above';
  }
  const n = ids.length;
  const countLine = `${n} affected row${s(n)}${issue.sheetName ? ` - ${issue.sheetName}` : ''}${issue.currentMapping?.label ? ` - Current: ${issue.currentMapping.label}` : ''}`;
  const parts = sourceParts(issue, ctx.rows, ctx.mappings);
  const description =
    issue.issueType === 'depreciation_terms' && issue.title.endsWith('Useful life column is blank') ? display.description : issueSubtitle(issue, ctx.rows, ctx.mappings);
  const fixes = issue.suggestedFixes
    .filter((f) => f.action !== 'review_rows' && !(issue.acknowledged && acceptOnceFixes.has(f.action)))
    .slice(0, 4)
    .map((fix): CardFix => ({
      fix,
      ...(fix.warning ? { warning: fix.warning } : {}),
      hover: fix.warning ?? (fix.previewValues?.length ? `Examples: ${fix.previewValues.join(', ')}` : fix.description),
    }));
  return {
    levelLabel: levelLabels[issue.issueLevel],
    badge,
    ...(display.reviewOnly ? { reviewOnlyNote: 'Review only - nothing merged or deleted' } : {}),
    ...(acceptedLabel ? { acceptedLabel } : {}),
    title: issue.title,
    countLine,
    description,
    source: sourceStatement(issue, parts),
    narrative: narrativeLines(issue, ctx, parts),
    ...(issue.recommendedTreatment ? { recommended: `Recommended: ${issue.recommendedTreatment}` } : {}),
    action: display.action,
    ...(display.warning ? { ifUnchanged: `If unchanged: ${display.warning}` } : {}),
    reviewRows: n > 0,
    ignoreAll: ctx.band === 'check' && ctx.autoIgnorable && !anyMustFix,
    fixes,
  };
}

// ---- must-fix rows and reason groups -------------------------------------

export interface HeldRowsText {
  heading: string;
  reason: string;
  /** For a group: the fold line and the lines it unfolds to. */
  fold?: string;
  lines: string[];
  leaseTerm: boolean;
  markReviewed: boolean;
}

const description = (r: GateRow): string => (r.values.description ?? r.assetDescription ?? '').trim();

/** The texts of one held row, or of a group of rows sharing a reason. */
export function heldRowsText(rows: readonly GateRow[], reason: string): HeldRowsText {
  const controls = { leaseTerm: /lease term/i.test(reason), markReviewed: /review this row/i.test(reason) };
  if (rows.length === 1) {
    const r = rows[0]!;
    return { heading: `${r.sourceSheet} · row ${r.sourceRow}${description(r) ? ` · ${description(r)}` : ''}`, reason, lines: [], ...controls };
  }
  const sheets = [...new Set(rows.map((r) => r.sourceSheet))].join(', ');
  return {
    heading: `${rows.length} rows · ${sheets}`,
    reason,
    fold: `Same reason for all ${rows.length} rows — open to see them.`,
    lines: rows.map((r) => `row ${r.sourceRow}${description(r) ? ` · ${description(r)}` : ''}`),
    ...controls,
  };
}

/** A lease term the reason controls accept: a whole number of at least 1. */
export const validLeaseTerm = (text: string): number | undefined => (/^\s*[1-9][0-9]*\s*$/.test(text) ? Number(text) : undefined);
