// What the issue review panel holds while it is open and what its controls
// allow. The panel only collects choices: every change of rows or decisions
// is the review screen's handlers' work.

import { candidateLabel, type ColumnCandidate } from '../columns';
import { columnLabel } from '../detection';
import type { DisposalPairView, PairStatus } from '../disposals';
import type { IssueGroup } from '../issues/model';
import type { SheetReview } from '../headers';
import { fieldsForIssue, initialFieldForIssue, num, reviewFieldLabel, type LifeEvidenceRow, type ReviewField } from '../lives';
import type { ScanRow } from '../scan';

export type DisposalFilter = 'needs_review' | 'confirmed' | 'unresolved' | 'not_disposal' | 'all';

export interface PanelState {
  issueId: string;
  field: ReviewField;
  /** The chosen column, or null until one is known. */
  column: number | null;
  mappingOpen: boolean;
  bulkClass: string;
  residualTick: boolean;
  rowClasses: Readonly<Record<string, string>>;
  disposalFilter: DisposalFilter;
  completionSelection: readonly string[];
}

type PanelIssue = Pick<IssueGroup, 'id' | 'issueType' | 'affectedRowIds' | 'currentMapping'>;

const initialClass = (r: ScanRow): string => r.suggestedClass || r.detectedClass || '';

/** The rows the panel shows: the issue's rows, for unclassified rows only those still without a class. */
export function shownRows(issue: Pick<IssueGroup, 'issueType' | 'affectedRowIds'>, rows: readonly ScanRow[]): ScanRow[] {
  const ids = new Set(issue.affectedRowIds);
  const mine = rows.filter((r) => ids.has(r.id));
  if (issue.issueType !== 'unclassified_rows') return mine;
  return mine.filter((r) => r.status === 'unclassified' || (r.rowType === 'asset' && r.status !== 'excluded' && !r.detectedClass && !r.suggestedClass));
}

/** A fresh panel for an issue; class choices the screen kept across openings take precedence. */
export function openPanel(issue: PanelIssue, rows: readonly ScanRow[], keptClasses: Readonly<Record<string, string>> = {}): PanelState {
  const field = initialFieldForIssue({ type: issue.issueType, mappingField: issue.currentMapping?.field as ReviewField | undefined });
  const rowClasses: Record<string, string> = {};
  for (const r of shownRows(issue, rows)) rowClasses[r.id] = keptClasses[r.id] ?? initialClass(r);
  return {
    issueId: issue.id,
    field,
    column: issue.currentMapping?.columnIndex ?? null,
    mappingOpen: false,
    bulkClass: '',
    residualTick: false,
    rowClasses,
    disposalFilter: 'needs_review',
    completionSelection: issue.issueType === 'depreciation_completion' ? [...issue.affectedRowIds] : [],
  };
}

/** The panel for the issue now open: kept when it is the same issue, else started afresh. */
export const panelFor = (previous: PanelState | null, issue: PanelIssue, rows: readonly ScanRow[], keptClasses?: Readonly<Record<string, string>>): PanelState =>
  previous && previous.issueId === issue.id ? previous : openPanel(issue, rows, keptClasses);

/** Once the candidates are known an empty column takes the recommended one, else the first, but never for useful life without a recommendation. */
export function withCandidateColumn(state: PanelState, candidates: readonly ColumnCandidate[]): PanelState {
  if (state.column !== null || candidates.length === 0) return state;
  const recommended = candidates.find((c) => c.isRecommended);
  if (!recommended && state.field === 'usefulLife') return state;
  return { ...state, column: (recommended ?? candidates[0]!).columnIndex };
}

export const chooseField = (state: PanelState, field: ReviewField): PanelState => (field === state.field ? state : { ...state, field, column: null });

export const columnFields = (issueType: string): { field: ReviewField; label: string }[] => fieldsForIssue(issueType).map((field) => ({ field, label: reviewFieldLabel(field) }));

// ------------------------------------------------------------ the mapping editor

const readsAsRate = (c: ColumnCandidate | undefined): boolean => c?.inferredField === 'depreciationRate';

export interface ApplyButton {
  label: string;
  enabled: boolean;
}

/** The mapping editor's apply button for the chosen column. */
export function applyButton(issue: Pick<IssueGroup, 'issueType' | 'sheetName'>, state: PanelState, candidates: readonly ColumnCandidate[]): ApplyButton {
  const chosen = state.column === null ? undefined : candidates.find((c) => c.columnIndex === state.column);
  const label = reviewFieldLabel(state.field);
  const terms = issue.issueType === 'depreciation_terms';
  if (terms && readsAsRate(chosen)) return { label: `${columnLabel(chosen!.columnIndex)} reads as a depreciation rate — choose an action below`, enabled: false };
  const usable = chosen !== undefined && !(state.field === 'usefulLife' && chosen.hardRejectedForDepreciationTerms);
  const enabled = issue.sheetName !== undefined && usable;
  if (chosen) return { label: `Use ${columnLabel(chosen.columnIndex)} as ${label} for ${issue.sheetName ?? 'this sheet'}`, enabled };
  if (terms) return { label: 'Leave useful life blank for now', enabled };
  return { label: `Use selected column as ${label}`, enabled };
}

/** What the candidate table says a column is. */
export function candidateVerdict(c: ColumnCandidate): string {
  if (c.hardRejectedForDepreciationTerms) return `Cannot be used — ${c.depreciationTermRejectReason ?? ''}`.trim();
  return `${c.isRecommended ? 'Recommended - ' : ''}${candidateLabel(c)}`;
}

// ------------------------------------------------------------ depreciation rates

const round2 = (n: number): number => Math.round(n * 100) / 100;
const shown = (n: number): string => String(round2(n));

/** A source rate read as a percentage: "%" removed, a comma read as the decimal point, a fraction up to 1 taken as a share. */
export function readRate(value: string): number | undefined {
  const text = value.replace(/%/g, '').replace(/,/g, '.').trim();
  if (text === '' || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(text)) return undefined;
  const n = Number(text);
  if (!Number.isFinite(n) || n <= 0) return undefined;
  return n <= 1 ? n * 100 : n;
}

export function convertOutcome(value: string | undefined): string {
  const rate = value === undefined ? undefined : readRate(value);
  if (rate === undefined) return 'Convert outcome: each source rate becomes useful-life years using 100 ÷ rate.';
  return `Convert outcome: ${shown(rate)}% becomes ${shown(100 / rate)} years (100 ÷ ${shown(rate)}).`;
}

export const sourceValueText = (value: string | undefined): string => {
  const v = (value ?? '').trim();
  if (v === '') return 'Source value: blank';
  return `Source value: ${v.includes('%') ? v : `${v}%`}`;
};

// ------------------------------------------------------------ classes and completion

export const otherPpe = 'Other PPE';

/** The residual tick is asked when Other PPE is chosen for rows some of which have no residual value. */
export const residualTickRequired = (bulkClass: string, rows: readonly ScanRow[]): boolean =>
  bulkClass === otherPpe && rows.some((r) => r.values.residualValue === undefined || r.values.residualValue === null);

export const applyClassEnabled = (state: PanelState, rows: readonly ScanRow[]): boolean =>
  state.bulkClass !== '' && (!residualTickRequired(state.bulkClass, rows) || state.residualTick);

export const confirmAllEnabled = (state: PanelState, rows: readonly ScanRow[]): boolean => rows.filter((r) => (state.rowClasses[r.id] ?? '') !== '').length >= 2;

export function toggleCompletion(state: PanelState, rowId: string): PanelState {
  const has = state.completionSelection.includes(rowId);
  return { ...state, completionSelection: has ? state.completionSelection.filter((id) => id !== rowId) : [...state.completionSelection, rowId] };
}

export const completionLine = (state: PanelState, issue: Pick<IssueGroup, 'affectedRowIds'>): string =>
  `${state.completionSelection.length} of ${issue.affectedRowIds.length} selected`;

export const markCompleteEnabled = (state: PanelState): boolean => state.completionSelection.length > 0;

// ------------------------------------------------------------ the disposal review

const filterStatus: Record<Exclude<DisposalFilter, 'all'>, PairStatus> = {
  needs_review: 'unreviewed',
  confirmed: 'confirmed_disposal',
  unresolved: 'unresolved',
  not_disposal: 'not_disposal',
};

export const disposalFilterLabels: readonly (readonly [DisposalFilter, string])[] = [
  ['needs_review', 'Needs review'],
  ['confirmed', 'Confirmed disposals'],
  ['unresolved', 'Unresolved'],
  ['not_disposal', 'Not disposals'],
  ['all', 'All pairs'],
];

export const visiblePairs = (pairs: readonly DisposalPairView[], filter: DisposalFilter): DisposalPairView[] =>
  filter === 'all' ? [...pairs] : pairs.filter((p) => p.status === filterStatus[filter]);

export const filterButtons = (pairs: readonly DisposalPairView[]): { filter: DisposalFilter; text: string }[] =>
  disposalFilterLabels.map(([filter, label]) => ({ filter, text: `${label} (${visiblePairs(pairs, filter).length})` }));

export const noPairsText = 'No disposal pairs in this view.';

export const leaveAllUnresolvedEnabled = (pairs: readonly DisposalPairView[]): boolean => pairs.some((p) => p.status === 'unreviewed');

// ------------------------------------------------------------ the side column and the life evidence

export interface SideColumn {
  detectedClass: string;
  /** "<field label>: <mapping label>" when the issue has a current mapping. */
  currentMapping?: string;
}

// A rate column is the sheet's depreciation term, labelled as the useful-life field it feeds.
const fieldLabelOf = (field: string): string => reviewFieldLabel((field === 'depreciationRate' ? 'usefulLife' : field) as ReviewField) ?? field;

export function sideColumn(issue: Pick<IssueGroup, 'currentMapping'>, sheetReview: Pick<SheetReview, 'detectedClass'> | undefined): SideColumn {
  const m = issue.currentMapping;
  return {
    detectedClass: sheetReview?.detectedClass || '-',
    ...(m ? { currentMapping: `${fieldLabelOf(m.field)}: ${m.label}` } : {}),
  };
}

/** Duplicate and split-asset issues say why their group was flagged. */
export function whyFlagged(issue: Pick<IssueGroup, 'issueType' | 'description'>): string[] | undefined {
  if (issue.issueType !== 'duplicate_asset' && issue.issueType !== 'split_asset_candidate') return undefined;
  return [
    issue.description,
    'The asset reference / code for each row is shown in the table on the right. Duplicate warnings are review-only — Ledvik will not merge or delete these rows automatically.',
  ];
}

export interface LifeEvidenceLine {
  rowId: string;
  sourceSheetRow: string;
  asset: string;
  heading: string;
  value: string;
  unit: string;
  interpretation: string;
  years: string;
  months: string;
  valueKind: string;
  unitSource: string;
  fullyDepreciated: 'Yes' | 'No';
  whyFlagged: string;
}

/** The life-evidence table: at most the first 100 rows. */
export const lifeEvidenceLines = (evidence: readonly LifeEvidenceRow[]): LifeEvidenceLine[] =>
  evidence.slice(0, 100).map((e) => ({
    rowId: e.rowId,
    sourceSheetRow: `${e.sheetName} / ${e.rowNumber}`,
    asset: e.asset,
    heading: e.heading,
    value: e.value,
    unit: e.unit,
    interpretation: e.interpretation,
    years: `${num(e.lifeYears)} years`,
    months: `${num(e.lifeMonths)} months`,
    valueKind: e.valueKind,
    unitSource: e.unitSource,
    fullyDepreciated: e.fullyDepreciated ? 'Yes' : 'No',
    whyFlagged: e.advisory,
  }));
