// The decision handlers: each takes the review state and one action and gives
// the new state, the acknowledgement recorded for the decision log and the
// status message the screen shows. Pure: the state passed in is never changed.

import { applyCompletionDecisions, completionPass, convertResidualPercent, refreshStatus } from '../completion';
import { columnLabel } from '../detection';
import type { GateRow } from '../gate';
import { correctedMappings, type ColumnOverride } from '../issues/buildIssueGroups';
import type { SuggestedFix } from '../issues/model';
import { autoIgnoreDecisions } from '../issues/focus';
import { readLifeForClass, reviewedLeaseTermDecision, type DepreciationTreatment } from '../lives';
import { applySheetDecisions, upsertDecision, type ClassRow, type SheetClassDecision } from '../sheetClasses';
import { applyColumnOverrides } from '../template/columnOverrides';
import { applyBasis, type SourceClassChoice } from '../template/prepare';
import { applySheetTreatments } from '../template/treatments';
import type { DecisionResult, Issue, ReviewAction } from './actions';
import type { ReviewState } from './state';
import { reviewIssues } from './views';

// ---- small helpers -------------------------------------------------------

const s = (n: number): string => (n === 1 ? '' : 's');
const rowsText = (n: number): string => `${n} row${s(n)}`;
const hintOr = (fix: SuggestedFix | undefined, text: string): string => fix?.resultHint || text;
const classOfRow = (r: GateRow): string => (r.suggestedClass || r.detectedClass || '').trim();
const classNeedsReview = (r: GateRow): boolean => r.detectionSource === 'description_fallback' || r.confidence === 'low' || r.confidence === 'unknown';

function mapRows(rows: readonly GateRow[], ids: Iterable<string>, change: (r: GateRow) => GateRow): GateRow[] {
  const named = new Set(ids);
  return rows.map((r) => (named.has(r.id) ? change(r) : r));
}

/** Replaces an earlier acknowledgement of the issue and marks the given rows reviewed for export (excluded rows stay excluded). */
function acknowledged(state: ReviewState, issueId: string, decision: string, rowIds: readonly string[] = []): ReviewState {
  const acknowledgements = [...state.acknowledgements.filter((a) => a.issueId !== issueId), { issueId, decision }];
  const rows = rowIds.length === 0 ? state.rows : mapRows(state.rows, rowIds, (r) => (r.status === 'excluded' ? r : { ...r, reviewedForExport: true }));
  return { ...state, acknowledgements, rows };
}

const acknowledge = (state: ReviewState, issue: Issue, decision: string, message: string): DecisionResult => ({
  state: acknowledged(state, issue.id, decision, issue.affectedRowIds),
  acknowledgement: decision,
  message,
});

/** Every ready row marked reviewed for export, every other row unmarked. */
const readyReviewed = (rows: readonly GateRow[]): GateRow[] =>
  rows.map((r) => (r.reviewedForExport === (r.status === 'ready') ? r : { ...r, reviewedForExport: r.status === 'ready' }));

/** The rows after a mapping-type decision: column overrides, residual overrides, completion evidence and decisions applied again. */
function rederived(state: ReviewState, rows: readonly GateRow[] = state.rows): GateRow[] {
  const mappings = correctedMappings(state.sheetMappings, state.columnOverrides);
  let out = applyColumnOverrides(rows, state.sheetMappings, state.columnOverrides);
  for (const o of state.residualOverrides) {
    const m = mappings.find((x) => x.sheetName === o.sheetName);
    if (m) out = convertResidualPercent(out, m, o) as GateRow[];
  }
  out = applyCompletionDecisions(completionPass(out, mappings, state.completionDecisions), state.completionDecisions) as GateRow[];
  return readyReviewed(out);
}

/** A sheet's rows derived afresh from the scan: column overrides, source classes, treatments, residuals, sheet classes, bases, completion. */
function derivedSheet(state: ReviewState, sheet: string): GateRow[] {
  const mappings = correctedMappings(state.sheetMappings, state.columnOverrides);
  let rows: GateRow[] = (state.scanRowsBySheet[sheet] ?? []).map((r) => ({ ...r, values: { ...r.values } }));
  rows = applyColumnOverrides(rows, state.sheetMappings, state.columnOverrides);
  for (const d of state.sourceClassDecisions.filter((x) => x.sourceSheet === sheet)) rows = withSourceClass(rows, d);
  rows = applySheetTreatments(rows, mappings, state.depreciationTreatments);
  for (const o of state.residualOverrides.filter((x) => x.sheetName === sheet)) {
    const m = mappings.find((x) => x.sheetName === sheet);
    if (m) rows = convertResidualPercent(rows, m, o) as GateRow[];
  }
  rows = applySheetDecisions(rows as ClassRow[], state.sheetClassDecisions) as unknown as GateRow[];
  for (const d of state.financialBasisDecisions) {
    rows = mapRows(rows, d.rowIds, (r) => {
      const values = { ...r.values };
      applyBasis(values, d.basis);
      return { ...r, values };
    });
  }
  for (const d of state.rowClassDecisions.filter((x) => x.sheetName === sheet)) rows = mapRows(rows, [d.rowId], (r) => classed(r, d.className));
  rows = applyCompletionDecisions(completionPass(rows, mappings, state.completionDecisions), state.completionDecisions) as GateRow[];
  return readyReviewed(rows);
}

/** A class the user confirmed: the row included and reviewed. */
function classed(r: GateRow, className: string): GateRow {
  if (r.status === 'excluded') return r;
  return { ...r, suggestedClass: className, status: 'ready', confidence: 'high', detectionSource: 'user_override', needsReview: false, reviewReason: '', reviewedForExport: true };
}

function withSourceClass(rows: readonly GateRow[], d: SourceClassChoice): GateRow[] {
  return rows.map((r) => {
    if (r.sourceSheet !== d.sourceSheet || r.sourceClassLabel !== d.sourceClassLabel || r.rowType !== 'asset') return r;
    if (d.action === 'exclude_rows') return { ...r, status: 'excluded', needsReview: false, reviewedForExport: false, excludedReason: `Source class "${d.sourceClassLabel}" excluded by class decision.` };
    const name = d.action === 'map_to_existing' ? d.targetClass ?? '' : d.customClassName?.trim() || d.sourceClassLabel;
    return r.status === 'excluded' ? r : { ...r, suggestedClass: name, status: 'ready', confidence: 'high', detectionSource: 'user_override', needsReview: false, reviewReason: '', reviewedForExport: true };
  });
}

const isIsoDate = (text: string): boolean => {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const d = new Date(`${text}T00:00:00Z`);
  return !Number.isNaN(d.getTime()) && d.toISOString().slice(0, 10) === text;
};

const excluded = (r: GateRow): GateRow => ({ ...r, status: 'excluded', needsReview: false, reviewedForExport: false });

// ---- texts ---------------------------------------------------------------

const fieldWords: Record<string, string> = {
  assetId: 'reference',
  description: 'description',
  location: 'location',
  purchaseDate: 'purchase date',
  cost: 'cost',
  residualValue: 'residual value',
  usefulLife: 'useful life',
  usefulLifeYears: 'useful life',
  depreciationRate: 'depreciation rate',
  accumulatedDepreciation: 'accumulated depreciation',
  carryingAmount: 'carrying amount',
};

export const treatmentTexts = {
  convert_rate_to_life: 'Dep rate will be converted to useful life',
  use_selected_column: 'Selected column will be used for useful life',
  leave_blank: 'Useful life will be left blank',
} as const;

export const residualTexts = { convert_percent_to_rands: 'Residual treated as a percent of cost', keep_as_rands: 'Residual kept as rands' } as const;

const keepOutDecisions: Record<string, string> = {
  transfer_movement: 'Kept on anomaly list (transfer/reclassification treatment accepted)',
  possible_disposals: 'Kept as disposal review (pair treatment accepted)',
};
const keepOutDefault = 'Kept out of active assets (disposal/anomaly treatment accepted)';

export const basisDecisions = {
  cost_and_acc_dep: 'Use cost and accumulated depreciation (derive carrying value)',
  cost_and_carrying: 'Use cost and source carrying value (derive accumulated depreciation)',
} as const;

const financialTypes = new Set(['financial_reconciliation', 'financial_integrity']);

// ---- the decisions -------------------------------------------------------

function slashDates(state: ReviewState, issue: Issue, dayFirst: boolean): ReviewState {
  const real = (y: number, m: number, d: number): string | undefined => {
    const date = new Date(Date.UTC(y, m - 1, d));
    if (m < 1 || m > 12 || d < 1 || date.getUTCFullYear() !== y || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d) return undefined;
    return `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
  };
  const slash = /^([0-9]{1,2})\/([0-9]{1,2})\/([0-9]{4})$/;
  const rows = mapRows(state.rows, issue.affectedRowIds, (r) => {
    const m = slash.exec((r.values.purchaseDate ?? '').trim());
    if (!m) return r;
    const [a, b, y] = [Number(m[1]), Number(m[2]), Number(m[3])];
    const iso = dayFirst ? real(y, b, a) : real(y, a, b);
    return iso ? { ...r, values: { ...r.values, purchaseDate: iso } } : r;
  });
  return { ...state, rows };
}

function includeWithoutDates(state: ReviewState, issue: Issue, marker: string, allowed: (r: GateRow) => boolean): ReviewState {
  const rows = mapRows(state.rows, issue.affectedRowIds, (r) => {
    if (r.rowType !== 'asset' || r.status === 'excluded' || r.values.purchaseDate || !allowed(r)) return r;
    return { ...r, status: 'ready', needsReview: false, reviewReason: '', reviewedForExport: true, values: { ...r.values, smartRedederDecision: marker } };
  });
  return { ...state, rows };
}

function moveToAnomalies(state: ReviewState, issue: Issue, reason: string): DecisionResult {
  const ids = new Set(issue.affectedRowIds);
  const anomalyDecisions = [...state.anomalyDecisions.filter((d) => !ids.has(d.rowId)), ...issue.affectedRowIds.map((rowId) => ({ rowId, reason }))];
  const n = issue.affectedRowIds.length;
  return {
    state: { ...state, anomalyDecisions },
    message: `${issue.title}: ${rowsText(n)} moved to the Smart Import Anomalies report. Nothing was deleted — the rows stay traceable with their source sheet and values.`,
  };
}

function markComplete(state: ReviewState, issue: Issue, rowIds: readonly string[]): DecisionResult {
  const known = new Set(state.completionDecisions.map((d) => d.rowId));
  const completionDecisions = [...state.completionDecisions, ...rowIds.filter((id) => !known.has(id)).map((rowId) => ({ rowId, action: 'mark_depreciation_complete' as const }))];
  const next = { ...state, completionDecisions };
  const n = rowIds.length;
  return {
    state: { ...next, rows: rederived(next), issueFocus: [...rowIds] },
    message: `${issue.title}: ${rowsText(n)} marked depreciation complete at take-on. The row-level decision will be recorded in the clean template.`,
    showRows: [...rowIds],
  };
}

function setTreatment(state: ReviewState, sheetName: string, treatment: DepreciationTreatment['treatment'], columnIndex: number | null): ReviewState {
  const t: DepreciationTreatment = { sheetName, treatment, columnIndex };
  const depreciationTreatments = [...state.depreciationTreatments.filter((x) => x.sheetName !== sheetName), t];
  const next = { ...state, depreciationTreatments };
  const treated = applySheetTreatments(state.rows, correctedMappings(state.sheetMappings, state.columnOverrides), [t]);
  return { ...next, rows: rederived(next, treated) };
}

const treatmentText = (treatment: DepreciationTreatment['treatment'], columnIndex: number | null, fromRateColumn: boolean): string =>
  treatment === 'convert_rate_to_life' ? treatmentTexts.convert_rate_to_life : columnIndex !== null && !fromRateColumn ? treatmentTexts.use_selected_column : treatmentTexts.leave_blank;

function setColumn(state: ReviewState, sheetName: string, field: ColumnOverride['field'], columnIndex: number | null): { state: ReviewState; rechecked: number } {
  const columnOverrides = [...state.columnOverrides.filter((o) => !(o.sheetName === sheetName && o.field === field)), { sheetName, field, columnIndex }];
  const next = { ...state, columnOverrides };
  const rechecked = state.rows.filter((r) => r.sourceSheet === sheetName && r.rowType === 'asset' && r.status !== 'excluded').length;
  return { state: { ...next, rows: rederived(next) }, rechecked };
}

function financialBasis(state: ReviewState, issue: Issue, fix: SuggestedFix): DecisionResult {
  const basis = fix.financialBasis ?? 'cost_and_acc_dep';
  const decision = basisDecisions[basis];
  const rowIds = issue.affectedRowIds;
  const financialBasisDecisions = [...state.financialBasisDecisions.filter((d) => d.issueId !== issue.id), { issueId: issue.id, rowIds: [...rowIds], basis }];
  const rows = mapRows(state.rows, rowIds, (r) => {
    const values = { ...r.values };
    applyBasis(values, basis);
    return { ...r, values };
  });
  const mine = new Set(rowIds);
  const sharing = reviewIssues(state).filter((i) => i.id !== issue.id && financialTypes.has(i.issueType) && i.affectedRowIds.some((id) => mine.has(id)));
  let next: ReviewState = acknowledged({ ...state, rows, financialBasisDecisions }, issue.id, decision, rowIds);
  for (const other of sharing) next = acknowledged(next, other.id, decision, other.affectedRowIds);
  return { state: next, acknowledgement: decision, message: hintOr(fix, `${issue.title}: financial basis applied. Rows remain export eligible.`) };
}

function descriptionsFrom(state: ReviewState, issue: Issue, pick: (r: GateRow) => string | undefined): ReviewState {
  const rows = mapRows(state.rows, issue.affectedRowIds, (r) => {
    const text = pick(r)?.trim();
    if (!text) return r;
    const next: GateRow = {
      ...r,
      values: { ...r.values, description: text },
      assetDescription: text,
      mappingWarnings: r.mappingWarnings.filter((w) => !w.toLowerCase().includes('description')),
    };
    return refreshStatus(next, classNeedsReview(next)) as GateRow;
  });
  return { ...state, rows };
}

/** Whether assigning the class to these rows needs the blank-residual tick: Other PPE for rows of which some have no residual value. */
export const needsBlankResidualTick = (rows: readonly GateRow[], className: string): boolean =>
  className === 'Other PPE' && rows.some((r) => r.rowType === 'asset' && r.values.residualValue === undefined);

function assignClass(state: ReviewState, rowIds: readonly string[], className: string, blankResidualsToZero = false): ReviewState {
  const scope: 'row' | 'bulk' = rowIds.length === 1 ? 'row' : 'bulk';
  const byId = new Map(state.rows.map((r) => [r.id, r]));
  const ids = rowIds.filter((id) => byId.get(id) && byId.get(id)!.status !== 'excluded');
  const named = new Set(ids);
  const rowClassDecisions = [
    ...state.rowClassDecisions.filter((d) => !named.has(d.rowId)),
    ...ids.map((id) => {
      const r = byId.get(id)!;
      return { rowId: id, sheetName: r.sourceSheet, sourceRow: r.sourceRow, className, scope };
    }),
  ];
  const rows = mapRows(state.rows, ids, (r) => {
    const next = classed(r, className);
    return blankResidualsToZero && next.values.residualValue === undefined ? { ...next, values: { ...next.values, residualValue: 0 } } : next;
  });
  const rowClassChoices = { ...state.rowClassChoices };
  for (const id of ids) delete rowClassChoices[id];
  return { ...state, rows, rowClassDecisions, rowClassChoices };
}

function applyFix(state: ReviewState, issue: Issue, fix: SuggestedFix): DecisionResult {
  const t = issue.title;
  const ids = issue.affectedRowIds;
  switch (fix.action) {
    case 'review_rows':
      return { state, openIssueId: issue.id };
    case 'mark_depreciation_complete':
      return markComplete(state, issue, ids);
    case 'treat_slash_dates_dmy':
      return { state: slashDates(state, issue, true), message: hintOr(fix, `${t}: slash dates read as day/month/year.`) };
    case 'treat_slash_dates_mdy':
      return { state: slashDates(state, issue, false), message: hintOr(fix, `${t}: slash dates read as month/day/year.`) };
    case 'include_missing_date_pause': {
      const decision = 'Included without purchase dates — depreciation paused and Register Health flagged';
      const next = includeWithoutDates(state, issue, 'include_without_purchase_date_pause_depreciation', () => true);
      return { state: acknowledged(next, issue.id, decision, ids), acknowledgement: decision, message: hintOr(fix, `${t}: included with depreciation paused and Register Health flagged.`) };
    }
    case 'use_confirmed_remaining_life': {
      const decision = 'Used confirmed remaining useful life prospectively from the take-on date';
      const next = includeWithoutDates(state, issue, 'include_without_purchase_date_confirmed_remaining_life', (r) => (r.values.usefulLife ?? 0) > 0);
      return { state: acknowledged(next, issue.id, decision, ids), acknowledgement: decision, message: hintOr(fix, `${t}: remaining useful life confirmed prospectively from take-on.`) };
    }
    case 'move_all_to_anomalies':
      return moveToAnomalies(state, issue, 'missing_purchase_date_moved');
    case 'set_depreciation_treatment': {
      const sheet = fix.sheetName ?? issue.sheetName ?? '';
      const treatment = fix.depreciationTreatment ?? 'leave_blank';
      const column = fix.columnIndex ?? null;
      return { state: setTreatment(state, sheet, treatment, column), message: `${t}: ${treatmentText(treatment, column, fix.depreciationTreatment !== undefined)} for ${sheet}.` };
    }
    case 'set_residual_percent_treatment': {
      const sheet = fix.sheetName ?? issue.sheetName ?? '';
      const treatment = fix.residualPercentTreatment ?? 'keep_as_rands';
      const residualOverrides = [...state.residualOverrides.filter((o) => o.sheetName !== sheet), { sheetName: sheet, treatment, columnIndex: fix.columnIndex ?? null }];
      const next = { ...state, residualOverrides };
      return { state: { ...next, rows: rederived(next) }, message: `${t}: ${residualTexts[treatment]} for ${sheet}.` };
    }
    case 'accept_keep_out':
      return acknowledge(state, issue, keepOutDecisions[issue.issueType] ?? keepOutDefault, hintOr(fix, `${t}: kept out of active class sheets.`));
    case 'accept_warning':
      return acknowledge(state, issue, `Accepted warning and included assets: ${t}`, hintOr(fix, `${t}: accepted. These rows remain export eligible.`));
    case 'keep_useful_lives':
      return acknowledge(state, issue, 'Kept these useful lives as calculated (accepted advisory warning; rows remain export eligible)', hintOr(fix, `${t}: accepted. These rows remain export eligible.`));
    case 'apply_financial_basis':
      return financialBasis(state, issue, fix);
    case 'use_adjacent_label_as_description': {
      const decision = 'Used the name written above each row as the description';
      const next = descriptionsFrom(state, issue, (r) => (descriptionMissing(r) ? r.adjacentLabel : undefined));
      return { state: acknowledged(next, issue.id, decision, ids), acknowledgement: decision, message: hintOr(fix, `${t}: descriptions taken from the line above.`) };
    }
    case 'use_reference_as_description': {
      const decision = 'Used asset reference/code as the description (accepted advisory warning)';
      const next = descriptionsFrom(state, issue, (r) => r.values.referenceCode ?? r.assetId);
      return { state: acknowledged(next, issue.id, decision, ids), acknowledgement: decision, message: hintOr(fix, `${t}: descriptions replaced with asset reference/code where available.`) };
    }
    case 'exclude_rows': {
      const decision = 'Excluded these rows from active import';
      const rows = mapRows(state.rows, ids, excluded);
      const acknowledgements = [...state.acknowledgements.filter((a) => a.issueId !== issue.id), { issueId: issue.id, decision }];
      return { state: { ...state, rows, acknowledgements }, acknowledgement: decision, message: hintOr(fix, `${t}: rows excluded from active import.`) };
    }
    case 'keep_source_class':
    case 'use_suggested_class': {
      const first = state.rows.find((r) => r.id === ids[0]);
      const className = (fix.action === 'keep_source_class' ? first?.sourceSheetClass : first?.suggestedClass)?.trim();
      if (!className) return { state, openIssueId: issue.id };
      const decision = fix.action === 'keep_source_class' ? `Kept source class (${className})` : `Used Ledvik suggested class (${className})`;
      const next = assignBulk(state, ids, className);
      const n = ids.length;
      return { state: acknowledged(next, issue.id, decision, ids), acknowledgement: decision, message: `${t}: ${rowsText(n)} assigned to ${className} and recorded in Decisions.` };
    }
    case 'set_sheet_field_mapping': {
      const sheet = fix.sheetName ?? issue.sheetName ?? '';
      const field = (fix.field ?? issue.currentMapping?.field ?? 'cost') as ColumnOverride['field'];
      const column = fix.columnIndex ?? null;
      const { state: next, rechecked } = setColumn(state, sheet, field, column);
      const where = column === null || column < 0 ? 'No column' : columnLabel(column);
      return { state: next, message: `${where} is now used as ${fieldWords[field] ?? field} for ${sheet}. Ledvik rechecked ${rowsText(rechecked)}.` };
    }
  }
}

const descriptionMissing = (r: GateRow): boolean => !(r.values.description ?? '').trim();

/** A bulk class confirmation: every row recorded with scope `bulk`. */
function assignBulk(state: ReviewState, rowIds: readonly string[], className: string, blankResidualsToZero = false): ReviewState {
  const next = assignClass(state, rowIds, className, blankResidualsToZero);
  const named = new Set(rowIds);
  return { ...next, rowClassDecisions: next.rowClassDecisions.map((d) => (named.has(d.rowId) ? { ...d, scope: 'bulk' as const } : d)) };
}

function convertLives(state: ReviewState, issue: Issue, reading: 'rate' | 'months'): DecisionResult {
  let cls = '';
  let n = 0;
  const rows = mapRows(state.rows, issue.affectedRowIds, (r) => {
    const c = classOfRow(r);
    const life = r.values.usefulLife;
    if (!c || life === undefined || r.status === 'excluded') return r;
    if (!cls) cls = c;
    if (c !== cls) return r;
    const l = readLifeForClass(c, life);
    const years = reading === 'rate' ? l.alternativeRateReading?.impliedLifeYears : l.alternativeMonthsReading?.impliedLifeYears;
    if (years === undefined || !(years > 0)) return r;
    n++;
    return { ...r, values: { ...r.values, usefulLife: years } };
  });
  const what = reading === 'rate' ? `rate-like value${s(n)}` : `month-based value${s(n)}`;
  const how = reading === 'rate' ? '100 / rate' : 'months / 12';
  const decision = `Converted ${n} ${cls} ${what} to useful life (${how})`;
  const next = acknowledged({ ...state, rows }, issue.id, decision, issue.affectedRowIds);
  return { state: next, acknowledgement: decision, message: `${issue.title}: converted ${n} ${cls} value${s(n)} to useful life years. Other classes were not changed.`, showRows: [...issue.affectedRowIds] };
}

function setSheetIncluded(state: ReviewState, sheet: string, included: boolean): ReviewState {
  const sheetReviews = state.sheetReviews.map((r) => (r.sheetName === sheet ? { ...r, action: included ? ('include' as const) : ('exclude' as const) } : r));
  const cleared = { ...state, sheetReviews, selectedRowIds: [] } as ReviewState;
  delete cleared.issueFocus;
  if (!included) {
    const mine = state.rows.filter((r) => r.sourceSheet === sheet);
    return { ...cleared, rows: state.rows.filter((r) => r.sourceSheet !== sheet), excludedSheetRows: { ...state.excludedSheetRows, [sheet]: mine } };
  }
  if (state.rows.some((r) => r.sourceSheet === sheet)) return cleared;
  const back = derivedSheet(cleared, sheet);
  const order = state.sheetReviews.map((r) => r.sheetName);
  const rows = [...state.rows, ...back].sort((a, b) => order.indexOf(a.sourceSheet) - order.indexOf(b.sourceSheet));
  const excludedSheetRows = { ...state.excludedSheetRows };
  delete excludedSheetRows[sheet];
  return { ...cleared, rows, excludedSheetRows };
}

function sourceClass(state: ReviewState, d: SourceClassChoice): ReviewState {
  const sourceClassDecisions = [...state.sourceClassDecisions.filter((x) => !(x.sourceSheet === d.sourceSheet && x.sourceClassLabel === d.sourceClassLabel)), d];
  return { ...state, sourceClassDecisions, rows: withSourceClass(state.rows, d) };
}

function sheetClass(state: ReviewState, d: SheetClassDecision): ReviewState {
  const sheetClassDecisions = upsertDecision(state.sheetClassDecisions, d);
  const rows = applySheetDecisions(state.rows as ClassRow[], [d]) as unknown as GateRow[];
  const sheetReviews = d.action === 'exclude_sheet' ? state.sheetReviews.map((r) => (r.sheetName === d.sheetName ? { ...r, action: 'exclude' as const } : r)) : state.sheetReviews;
  return { ...state, sheetClassDecisions, rows, sheetReviews };
}

export function applyDecision(state: ReviewState, action: ReviewAction): DecisionResult {
  switch (action.type) {
    case 'apply_fix':
      return applyFix(state, action.issue, action.fix);
    case 'acknowledge':
      return acknowledge(state, action.issue, action.decision, action.message);
    case 'ignore_issue': {
      const decision = `Ignored low/info issue group: ${action.issue.title}`;
      return { state: acknowledged(state, action.issue.id, decision), acknowledgement: decision, message: `${action.issue.title}: ignored. No rows were changed, deleted, merged, or excluded.` };
    }
    case 'ignore_all': {
      let next = state;
      const decisions = autoIgnoreDecisions(action.issues as Parameters<typeof autoIgnoreDecisions>[0]);
      for (const d of decisions) next = acknowledged(next, d.issueId, d.decision);
      const n = decisions.length;
      return {
        state: next,
        ...(n > 0 ? { acknowledgement: decisions[0]!.decision } : {}),
        message: `Ignored ${n} low/info issue group${s(n)}. No rows were changed, deleted, merged, or excluded — the decision is recorded for the audit trail.`,
      };
    }
    case 'accept_all_warnings': {
      const acceptable = action.issues.filter(
        (i) => !i.acknowledged && (i.issueType === 'duplicate_asset' || i.suggestedFixes.some((f) => f.action === 'accept_warning' || f.action === 'keep_useful_lives')),
      );
      let next = state;
      for (const i of acceptable) next = acknowledged(next, i.id, `Accepted warning — kept as the legacy register states: ${i.title}`, i.affectedRowIds);
      const n = acceptable.length;
      return { state: next, message: `Accepted ${n} warning group${s(n)} — values stay exactly as the register states. Each acknowledgement is recorded for the audit trail.` };
    }
    case 'convert_all_rates': {
      const sheets = [
        ...new Set(
          action.issues
            .filter((i) => i.issueType === 'depreciation_terms' && i.suggestedFixes.some((f) => f.depreciationTreatment === 'convert_rate_to_life'))
            .map((i) => i.sheetName ?? '')
            .filter((x) => x !== ''),
        ),
      ];
      let next = state;
      for (const sheet of sheets) {
        const issue = action.issues.find((i) => i.sheetName === sheet && i.issueType === 'depreciation_terms')!;
        const fix = issue.suggestedFixes.find((f) => f.depreciationTreatment === 'convert_rate_to_life');
        next = setTreatment(next, sheet, 'convert_rate_to_life', fix?.columnIndex ?? null);
      }
      return { state: next, message: `Converted depreciation rate to useful life on ${sheets.length} sheet${s(sheets.length)}.` };
    }
    case 'move_to_anomalies':
      return moveToAnomalies(state, action.issue, action.reason);
    case 'set_column_override': {
      const { state: next, rechecked } = setColumn(state, action.sheetName, action.field, action.columnIndex);
      const where = action.columnIndex === null || action.columnIndex < 0 ? 'No column' : columnLabel(action.columnIndex);
      const ids = action.issue?.affectedRowIds ?? [];
      return { state: { ...next, ...(ids.length ? { issueFocus: [...ids] } : {}) }, message: `${where} is now used as ${fieldWords[action.field] ?? action.field} for ${action.sheetName}. Ledvik rechecked ${rowsText(rechecked)}.`, ...(ids.length ? { showRows: [...ids] } : {}) };
    }
    case 'set_depreciation_treatment': {
      const next = setTreatment(state, action.sheetName, action.treatment, action.columnIndex);
      const ids = action.issue?.affectedRowIds ?? [];
      const title = action.issue?.title ?? action.sheetName;
      return {
        state: { ...next, ...(ids.length ? { issueFocus: [...ids] } : {}) },
        message: `${title}: ${treatmentText(action.treatment, action.columnIndex, true)} for ${action.sheetName}.`,
        ...(ids.length ? { showRows: [...ids] } : {}),
      };
    }
    case 'convert_suspicious_lives':
      return convertLives(state, action.issue, action.reading);
    case 'set_pair_status': {
      const disposalOverrides = [...state.disposalOverrides.filter((o) => o.pairId !== action.pairId), { pairId: action.pairId, status: action.status }];
      return { state: { ...state, disposalOverrides }, message: `${action.issue.title}: pair marked as ${action.status.replace(/_/g, ' ')}.` };
    }
    case 'set_pair_statuses': {
      const ids = new Set(action.pairs.map((p) => p.pairId));
      const disposalOverrides = [...state.disposalOverrides.filter((o) => !ids.has(o.pairId)), ...action.pairs.map((p) => ({ pairId: p.pairId, status: p.status }))];
      const n = action.pairs.length;
      return { state: { ...state, disposalOverrides }, message: `${action.issue.title}: ${n} pair${s(n)} updated for disposal review export.` };
    }
    case 'exclude_lone_contras': {
      const rows = mapRows(state.rows, action.rowIds, (r) => ({ ...excluded(r), excludedReason: r.excludedReason ?? 'Lone contra row excluded as a reconciling item.' }));
      return { state: { ...state, rows }, message: `${action.issue.title}: lone contra rows excluded as reconciling items — each is named on the Import Summary with its amount.` };
    }
    case 'assign_class': {
      const { issue, className, choice } = action;
      const zero = action.confirmBlankResiduals === true && className === 'Other PPE';
      const decision =
        choice === 'keep_sheet_class'
          ? `Ignore and keep consistent with old register (kept as ${className})`
          : choice === 'suggested'
            ? `Accepted suggested class (${className})`
            : choice === 'manual'
              ? `Assigned to ${className} (manual override)`
              : zero
                ? `Assigned to ${className}; confirmed blank residual values as R0; no automatic tax allowance`
                : `Assigned to ${className} (bulk class confirmation)`;
      const next = assignBulk(state, action.rowIds, className, zero);
      const n = action.rowIds.length;
      return {
        state: { ...acknowledged(next, issue.id, decision, action.rowIds), issueFocus: [...action.rowIds] },
        acknowledgement: decision,
        message: `${issue.title}: ${rowsText(n)} assigned to ${className} and recorded in Decisions.`,
        showRows: [...action.rowIds],
      };
    }
    case 'confirm_row_classes': {
      const chosen = action.choices.filter((c) => c.className.trim() !== '');
      let next = state;
      const scope: 'row' | 'bulk' = chosen.length === 1 ? 'row' : 'bulk';
      for (const c of chosen) next = assignClass(next, [c.rowId], c.className);
      const named = new Set(chosen.map((c) => c.rowId));
      next = { ...next, rowClassDecisions: next.rowClassDecisions.map((d) => (named.has(d.rowId) ? { ...d, scope } : d)) };
      const message = chosen.length === 1 ? `Row assigned to ${chosen[0]!.className} and recorded in Decisions.` : `${chosen.length} rows assigned and recorded separately in Decisions.`;
      return { state: next, message };
    }
    case 'set_row_class_choice':
      return { state: { ...state, rowClassChoices: { ...state.rowClassChoices, [action.rowId]: action.className } } };
    case 'exclude_rows': {
      const rows = mapRows(state.rows, action.rowIds, excluded);
      const n = action.rowIds.length;
      const message = action.issue ? `${action.issue.title}: ${rowsText(n)} excluded from the clean template.` : `${rowsText(n)} excluded from the clean template.`;
      return { state: { ...state, rows }, message };
    }
    case 'mark_rows_reviewed': {
      const rows = mapRows(state.rows, action.rowIds, (r) => (r.status === 'excluded' ? r : { ...r, reviewedForExport: true }));
      const n = action.rowIds.length;
      return { state: { ...state, rows }, message: `${rowsText(n)} marked reviewed. No figure was changed.`, ...(action.viewRows ? { showRows: [...action.rowIds] } : {}) };
    }
    case 'toggle_reviewed': {
      const rows = mapRows(state.rows, [action.rowId], (r) =>
        r.status === 'ready' && classOfRow(r) !== '' && r.disposalPairRole !== 'negative' ? { ...r, reviewedForExport: !r.reviewedForExport } : r,
      );
      return { state: { ...state, rows } };
    }
    case 'set_lease_term': {
      const years = action.years;
      if (!Number.isInteger(years) || years <= 0) return { state };
      const marker = reviewedLeaseTermDecision(years);
      const rows = mapRows(state.rows, action.rowIds, (r) => {
        if (r.status === 'excluded') return r;
        const reviewed = { ...r, reviewedForExport: true };
        return classOfRow(r) === 'Leasehold Improvements' ? { ...reviewed, values: { ...r.values, leaseTermYears: years, smartRedederDecision: marker } } : reviewed;
      });
      const n = action.rowIds.length;
      return { state: { ...state, rows }, message: `Lease term of ${years} year${s(years)} applied to ${rowsText(n)}. Source amounts are unchanged.` };
    }
    case 'mark_issue_reviewed': {
      const { issue } = action;
      if (issue.issueType === 'description_quality') {
        return acknowledge(state, issue, 'Kept descriptions as shown (accepted advisory warning; rows remain export eligible)', `${issue.title}: descriptions kept as shown. These rows remain export eligible.`);
      }
      const rows = mapRows(state.rows, issue.affectedRowIds, (r) => (r.status === 'excluded' ? r : { ...r, reviewedForExport: true }));
      return { state: { ...state, rows, issueFocus: [...issue.affectedRowIds] }, message: `${issue.title} reviewed. Unresolved rows will stay in the Import Summary problem table.`, showRows: [...issue.affectedRowIds] };
    }
    case 'mark_depreciation_complete':
      return markComplete(state, action.issue, action.rowIds ?? action.issue.affectedRowIds);
    case 'source_class': {
      const d: SourceClassChoice = {
        sourceSheet: action.sheetName,
        sourceClassLabel: action.label,
        action: action.action,
        ...(action.targetClass !== undefined ? { targetClass: action.targetClass } : {}),
        ...(action.customClassName !== undefined ? { customClassName: action.customClassName } : {}),
      };
      return { state: sourceClass(state, d), message: action.action === 'exclude_rows' ? `${action.label} rows excluded from Smart Import.` : `${action.label} class decision applied.` };
    }
    case 'source_classes_all': {
      let next = state;
      for (const l of action.labels) {
        next = sourceClass(
          next,
          action.to === 'other_ppe'
            ? { sourceSheet: l.sheetName, sourceClassLabel: l.label, action: 'map_to_existing', targetClass: 'Other PPE' }
            : { sourceSheet: l.sheetName, sourceClassLabel: l.label, action: 'create_custom', customClassName: l.label },
        );
      }
      return { state: next, message: `${action.labels.length} class decision${s(action.labels.length)} applied.` };
    }
    case 'keep_all_source_names': {
      let next = state;
      for (const l of action.labels) next = sourceClass(next, { sourceSheet: l.sheetName, sourceClassLabel: l.label, action: 'create_custom', customClassName: l.label });
      next = mirrored(next);
      return { state: next, message: 'Source classes mirrored — every sheet keeps its own tab name as its class.' };
    }
    case 'sheet_class': {
      const prior = state.sheetClassDecisions.find((d) => d.sheetName === action.sheetName);
      const d: SheetClassDecision = {
        sheetName: action.sheetName,
        action: action.action,
        ...(action.targetClass !== undefined ? { targetClass: action.targetClass } : {}),
        ...(action.customClassName !== undefined ? { customClassName: action.customClassName.trim() } : {}),
        ...(prior?.matchedClass !== undefined ? { matchedClass: prior.matchedClass } : {}),
        ...(prior?.suggestedName !== undefined ? { suggestedName: prior.suggestedName } : {}),
      };
      return { state: sheetClass(state, d), message: action.action === 'exclude_sheet' ? `${action.sheetName} excluded from Smart Import.` : `${action.sheetName} class decision applied.` };
    }
    case 'mirror_sheet_classes':
      return { state: mirrored(state), message: 'Source classes mirrored — every sheet keeps its own tab name as its class.' };
    case 'remap_custom_class': {
      const target = action.targetClass;
      const same = (name: string | undefined) => (name ?? '').trim() === action.customClass.trim();
      let next = state;
      for (const d of state.sheetClassDecisions) {
        if (d.action === 'create_custom' && same(d.customClassName)) next = sheetClass(next, { sheetName: d.sheetName, action: 'map_to_existing', targetClass: target, ...(d.matchedClass ? { matchedClass: d.matchedClass } : {}), ...(d.suggestedName ? { suggestedName: d.suggestedName } : {}) });
      }
      for (const d of state.sourceClassDecisions) {
        if (d.action === 'create_custom' && same(d.customClassName?.trim() || d.sourceClassLabel)) next = sourceClass(next, { sourceSheet: d.sourceSheet, sourceClassLabel: d.sourceClassLabel, action: 'map_to_existing', targetClass: target });
      }
      const rows = next.rows.map((r) => (same(r.suggestedClass) && r.detectionSource === 'user_override' ? { ...r, suggestedClass: target, ...(same(r.detectedClass) ? { detectedClass: target } : {}) } : r));
      return { state: { ...next, rows }, message: `${action.customClass} class decision applied.` };
    }
    case 'set_sheet_included':
      return { state: setSheetIncluded(state, action.sheetName, action.included) };
    case 'confirm_take_on_date': {
      const next = { ...state };
      if (action.date && isIsoDate(action.date)) next.confirmedTakeOnDate = action.date;
      else delete next.confirmedTakeOnDate;
      return { state: next };
    }
  }
}

/** Every sheet keeps its own tab name as its class. */
function mirrored(state: ReviewState): ReviewState {
  let next = state;
  for (const review of state.sheetReviews) {
    if (review.action === 'exclude') continue;
    const prior = state.sheetClassDecisions.find((d) => d.sheetName === review.sheetName);
    if (prior?.action === 'exclude_sheet') continue;
    const name = (prior?.suggestedName ?? '').trim() || review.sheetName.trim();
    next = sheetClass(next, {
      sheetName: review.sheetName,
      action: 'create_custom',
      customClassName: name,
      ...(prior?.matchedClass !== undefined ? { matchedClass: prior.matchedClass } : {}),
      ...(prior?.suggestedName !== undefined ? { suggestedName: prior.suggestedName } : {}),
    });
  }
  return next;
}
