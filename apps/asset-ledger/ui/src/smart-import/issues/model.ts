// The shape of a Smart Import review issue, its levels by type, the fixes
// several issues share and the row tests every producer relies on.

import { assetClassDepreciates } from '../../model/assetClasses';
import type { PairStatus } from '../disposals';
import type { SheetMapping } from '../headers';
import type { SmartRow } from '../lives';
import type { ScanRow } from '../scan';

export type IssueSeverity = 'high' | 'medium' | 'low' | 'info';
export type IssueLevel = 'blocking' | 'advisory' | 'informational';

export type FixAction =
  | 'review_rows'
  | 'accept_warning'
  | 'accept_keep_out'
  | 'exclude_rows'
  | 'use_adjacent_label_as_description'
  | 'use_reference_as_description'
  | 'mark_depreciation_complete'
  | 'set_depreciation_treatment'
  | 'set_residual_percent_treatment'
  | 'keep_useful_lives'
  | 'apply_financial_basis'
  | 'include_missing_date_pause'
  | 'use_confirmed_remaining_life'
  | 'move_all_to_anomalies'
  | 'set_sheet_field_mapping'
  | 'treat_slash_dates_dmy'
  | 'treat_slash_dates_mdy'
  | 'keep_source_class'
  | 'use_suggested_class';

export interface SuggestedFix {
  id: string;
  label: string;
  description: string;
  action: FixAction;
  resultHint?: string;
  warning?: string;
  sheetName?: string;
  columnIndex?: number;
  columnLabel?: string;
  field?: string;
  financialBasis?: 'cost_and_acc_dep' | 'cost_and_carrying';
  residualPercentTreatment?: 'convert_percent_to_rands' | 'keep_as_rands';
  depreciationTreatment?: 'leave_blank' | 'convert_rate_to_life';
  previewValues?: string[];
}

export interface CurrentMapping {
  field: string;
  columnIndex?: number;
  label: string;
}

export interface IssueGroup {
  id: string;
  issueType: string;
  severity: IssueSeverity;
  issueLevel: IssueLevel;
  title: string;
  description: string;
  recommendedTreatment?: string;
  sheetName?: string;
  sourceSheetNames?: string[];
  affectedRowIds: string[];
  affectedRowCount: number;
  currentMapping?: CurrentMapping;
  suggestedFixes: SuggestedFix[];
  duplicateType?: string;
  acknowledged?: boolean;
}

const levels: Record<string, IssueLevel> = {};
for (const t of ['missing_cost', 'possible_disposals', 'unclassified_rows', 'missing_description', 'disposal_evidence', 'transfer_movement', 'unreadable_purchase_dates', 'zero_value_rows', 'ambiguous_cost_column', 'sheet_class_decision']) levels[t] = 'blocking';
for (const t of ['description_quality', 'depreciation_terms', 'depreciation_completion', 'disposal_no_date', 'duplicate_asset', 'depreciation_interpretation', 'suspicious_useful_life', 'useful_life_threshold', 'land_has_depreciation_terms', 'financial_reconciliation', 'financial_integrity', 'residual_percent', 'missing_purchase_dates', 'class_conflict']) levels[t] = 'advisory';
for (const t of ['ignored_columns', 'split_asset_candidate', 'fully_depreciated_blank_life', 'accdep_sign_convention']) levels[t] = 'informational';

/** The level of an issue type when its producer names none. */
export const levelOfType = (issueType: string): IssueLevel => levels[issueType] ?? 'advisory';

export const levelLabels: Record<IssueLevel, string> = { blocking: 'Blocking', advisory: 'Advisory', informational: 'Informational' };

/** The fields of an issue a producer gives; the level defaults by type and the count follows the rows. */
export type IssueDraft = Omit<IssueGroup, 'issueLevel' | 'affectedRowCount' | 'suggestedFixes'> & {
  issueLevel?: IssueLevel;
  suggestedFixes?: readonly Omit<SuggestedFix, 'id'>[];
};

export function issue(draft: IssueDraft): IssueGroup {
  const fixes = (draft.suggestedFixes ?? []).map((f, i) => ({ id: `${draft.id}-fix-${i + 1}`, ...f }));
  return { ...draft, issueLevel: draft.issueLevel ?? levelOfType(draft.issueType), affectedRowCount: draft.affectedRowIds.length, suggestedFixes: fixes };
}

export const reviewRowsFix = (description = 'Show the affected rows in the table below.', label = 'Review individual rows'): Omit<SuggestedFix, 'id'> => ({
  label,
  description,
  action: 'review_rows',
});

export const excludeRowsFix = (description = 'Remove these rows from the clean class sheets.'): Omit<SuggestedFix, 'id'> => ({
  label: 'Exclude these rows from active import',
  description,
  action: 'exclude_rows',
  resultHint: 'Excluded from active import.',
});

// ------------------------------------------------------------ texts

/** Lower case, every run of characters other than a to z and 0 to 9 one "-". */
export const slug = (text: string): string => text.toLowerCase().replace(/[^a-z0-9]+/g, '-');
export const plural = (n: number, word: string): string => `${word}${n === 1 ? '' : 's'}`;
export const quote = (text: string): string => `"${text}"`;

// ------------------------------------------------------------ rows

export const isNum = (x: number | undefined): x is number => typeof x === 'number' && Number.isFinite(x);
export const classOf = (r: ScanRow): string | undefined => r.suggestedClass || r.detectedClass || undefined;
export const isActiveAsset = (r: ScanRow): boolean => r.rowType === 'asset' && r.status !== 'excluded';
export const depreciates = (r: ScanRow): boolean => {
  const c = classOf(r);
  return c !== undefined && assetClassDepreciates(c);
};
export const nonDepreciatingClass = (r: ScanRow): boolean => {
  const c = classOf(r);
  return c !== undefined && !assetClassDepreciates(c);
};
export const isCompletionRow = (r: ScanRow): boolean => r.depreciationCompletionEvidence !== undefined || r.values.depreciationCompleteAtTakeOn === true;

const writtenOffWords = /(?:^| )(?:written off|write off|write-off|w\/off|w-off|sold|disposal|disposed|scrap|scrapped|verkoop|afgeskryf|vervreem|geskrap)(?= |$)/;

/** Whether the row's own texts call it written off, sold, disposed or scrapped. */
export function markedWrittenOff(r: ScanRow): boolean {
  const text = ` ${[r.values.description ?? r.assetDescription, r.reviewReason, ...r.mappingWarnings].join(' ').toLowerCase().replace(/[^a-z0-9/-]+/g, ' ')} `;
  return writtenOffWords.test(text);
}

/** The row as the useful-life judgements read it. */
export function smartRow(r: ScanRow): SmartRow {
  const v = r.values;
  const out: SmartRow = {
    id: r.id,
    sheetName: r.sourceSheet,
    rowNumber: r.sourceRow,
    kind: r.rowType === 'asset' ? 'asset' : 'other',
    cells: [],
    mappingWarnings: r.mappingWarnings,
    status: r.status,
  };
  if (v.description !== undefined) out.description = v.description;
  if (v.purchaseDate !== undefined) out.purchaseDate = v.purchaseDate;
  if (v.cost !== undefined) out.cost = v.cost;
  if (v.accDepreciationAtTakeOn !== undefined) out.accumulatedDepreciation = v.accDepreciationAtTakeOn;
  if (v.residualValue !== undefined) out.residualValue = v.residualValue;
  if (v.carryingAmount !== undefined) out.carryingAmount = v.carryingAmount;
  if (v.usefulLife !== undefined) out.usefulLife = v.usefulLife;
  if (r.suggestedClass !== undefined) out.suggestedClass = r.suggestedClass;
  if (r.detectedClass !== undefined) out.detectedClass = r.detectedClass;
  if (v.depreciationCompleteAtTakeOn) out.depreciationCompleteAtTakeOn = true;
  return out;
}

/** The analysed workbook as every issue producer sees it. */
export interface IssueContext {
  /** The rows left after the anomaly list, excluded rows included, in scan order. */
  rows: readonly ScanRow[];
  /** Every scanned row, for the workbook-wide lists that look past the anomaly list. */
  allRows: readonly ScanRow[];
  sheets: readonly string[];
  includedSheets: ReadonlySet<string>;
  mappingOf: (sheet: string) => SheetMapping | undefined;
  classRowModeOf: (sheet: string) => 'section_heading' | 'column_class' | undefined;
  pairStatusOf: (r: ScanRow) => PairStatus | undefined;
  takeOnDate?: string;
  treatedSheets: ReadonlySet<string>;
  residualDecidedSheets: ReadonlySet<string>;
}

/** In a disposal pair that is not marked as no disposal. */
export const inLivePair = (ctx: IssueContext, r: ScanRow): boolean => {
  const s = ctx.pairStatusOf(r);
  return s !== undefined && s !== 'not_disposal';
};

export const reviewEligible = (ctx: IssueContext, r: ScanRow): boolean =>
  isActiveAsset(r) && classOf(r) !== undefined && !inLivePair(ctx, r) && !markedWrittenOff(r);

export const headerOf = (m: SheetMapping | undefined, column: number | undefined): string | undefined =>
  m === undefined || column === undefined ? undefined : m.headerValues[column];

/** The row's source text in a column of its sheet's mapping. */
export const cellOf = (r: ScanRow, m: SheetMapping | undefined, column: number | undefined): string => {
  const h = headerOf(m, column);
  return h === undefined ? '' : (r.rawRow[h] ?? '').trim();
};

/** The items by key, keys and items in their first order. */
export function groupBy<T>(items: Iterable<T>, key: (item: T) => string): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const item of items) {
    const k = key(item);
    const list = out.get(k);
    if (list) list.push(item);
    else out.set(k, [item]);
  }
  return out;
}
