// Every decision the review screen, its cards, the issue review panel and the
// row table can take, as one action type each. An action carries the issue it
// was taken on, so a handler needs nothing but the state and the action.

import type { PairStatus } from '../disposals';
import type { MappingColumn } from '../headers';
import type { IssueGroup, SuggestedFix } from '../issues/model';
import type { DepreciationTreatment } from '../lives';
import type { SheetDecisionAction } from '../sheetClasses';
import type { ReviewState } from './state';

export type Issue = Pick<
  IssueGroup,
  'id' | 'issueType' | 'title' | 'sheetName' | 'affectedRowIds' | 'suggestedFixes' | 'severity' | 'issueLevel'
> &
  Partial<Pick<IssueGroup, 'acknowledged' | 'duplicateType' | 'description' | 'currentMapping' | 'recommendedTreatment' | 'sourceSheetNames'>>;

/** The source-class label of one sheet. */
export interface SourceLabel {
  sheetName: string;
  label: string;
}

export type ReviewAction =
  /** A fix button of an issue card (its action decides the effect). */
  | { type: 'apply_fix'; issue: Issue; fix: SuggestedFix }
  /** The issue review panel's acknowledgement: the text recorded and the message shown; the issue's rows are marked reviewed. */
  | { type: 'acknowledge'; issue: Issue; decision: string; message: string }
  /** A single check-band card's "Ignore all". */
  | { type: 'ignore_issue'; issue: Issue }
  /** The check band's "Ignore all": every auto-ignorable issue. */
  | { type: 'ignore_all'; issues: readonly Issue[] }
  /** "Accept all <N> warnings — keep as the register states": the visible check issues. */
  | { type: 'accept_all_warnings'; issues: readonly Issue[] }
  /** "Convert all dep rates to useful life": the depreciation-terms issues. */
  | { type: 'convert_all_rates'; issues: readonly Issue[] }
  /** The panel's moves to the anomaly list. */
  | { type: 'move_to_anomalies'; issue: Issue; reason: 'missing_purchase_date_moved' | 'zero_value_blank_row' }
  /** The panel's column choice for a field of a sheet (a null column removes the field). */
  | { type: 'set_column_override'; sheetName: string; field: MappingColumn | 'usefulLife'; columnIndex: number | null; issue?: Issue }
  /** The panel's depreciation treatment of a sheet. */
  | { type: 'set_depreciation_treatment'; sheetName: string; treatment: DepreciationTreatment['treatment']; columnIndex: number | null; issue?: Issue }
  /** A suspicious-life card's conversion by the chosen reading. */
  | { type: 'convert_suspicious_lives'; issue: Issue; reading: 'rate' | 'months' }
  | { type: 'set_pair_status'; issue: Issue; pairId: string; status: PairStatus }
  | { type: 'set_pair_statuses'; issue: Issue; pairs: readonly { pairId: string; status: PairStatus }[] }
  | { type: 'exclude_lone_contras'; issue: Issue; rowIds: readonly string[] }
  /**
   * The panel's class assignment to the issue's rows: `standard` ("Apply standard class"),
   * `keep_sheet_class` ("Ignore and keep consistent with old register"), `suggested`
   * ("Change to <class>") or `manual` ("Apply class to affected rows").
   */
  | { type: 'assign_class'; issue: Issue; rowIds: readonly string[]; className: string; choice: 'standard' | 'keep_sheet_class' | 'suggested' | 'manual'; confirmBlankResiduals?: boolean }
  /** "Confirm" on one row or "Confirm all selected": the class of each row. */
  | { type: 'confirm_row_classes'; choices: readonly { rowId: string; className: string }[] }
  /** A class picked on an unclassified row, not yet confirmed. */
  | { type: 'set_row_class_choice'; rowId: string; className: string }
  /** The panel's "Exclude rows". */
  | { type: 'exclude_rows'; rowIds: readonly string[]; issue?: Issue }
  /** "Mark reviewed" on a reason group of the must-fix band; with `viewRows` ("Mark reviewed and view rows" on a disposal pair) the row table then shows those rows. */
  | { type: 'mark_rows_reviewed'; rowIds: readonly string[]; viewRows?: boolean }
  /** The row table's reviewed box. */
  | { type: 'toggle_reviewed'; rowId: string }
  | { type: 'set_lease_term'; rowIds: readonly string[]; years: number }
  /** The panel's "Mark reviewed" (for description-quality issues "Keep descriptions as shown"). */
  | { type: 'mark_issue_reviewed'; issue: Issue }
  /** The panel's completion marks on the shown rows (all of the issue's rows when none are named). */
  | { type: 'mark_depreciation_complete'; issue: Issue; rowIds?: readonly string[] }
  /** A decision on one source-class label. */
  | { type: 'source_class'; sheetName: string; label: string; action: 'map_to_existing' | 'create_custom' | 'exclude_rows'; targetClass?: string; customClassName?: string }
  /** "Assign all <N> to Other PPE" or "Preserve all <N> as custom classes". */
  | { type: 'source_classes_all'; labels: readonly SourceLabel[]; to: 'other_ppe' | 'custom' }
  /** "Keep ALL the register's own names": every label and every recognised tab keeps its own name. */
  | { type: 'keep_all_source_names'; labels: readonly SourceLabel[] }
  /** A decision on a sheet tab's class. */
  | { type: 'sheet_class'; sheetName: string; action: Exclude<SheetDecisionAction, 'pending'>; targetClass?: string; customClassName?: string }
  /** Every tab keeps its own name as its class. */
  | { type: 'mirror_sheet_classes' }
  /** "Remap to a standard class" of a custom class. */
  | { type: 'remap_custom_class'; customClass: string; targetClass: string }
  /** "Include" or "Exclude" in the sheet list. */
  | { type: 'set_sheet_included'; sheetName: string; included: boolean }
  /** The take-on date confirmed (a valid "YYYY-MM-DD"), or withdrawn for "Change take-on date". */
  | { type: 'confirm_take_on_date'; date?: string };

export type ReviewActionType = ReviewAction['type'];

export interface DecisionResult {
  state: ReviewState;
  /** The text recorded for the decision log, when the decision records one. */
  acknowledgement?: string;
  /** The status message the screen shows. */
  message?: string;
  /** The issue whose review panel opens instead (a class fix without a class, or "Review rows"). */
  openIssueId?: string;
  /** Rows the row table shows next ("All Rows" focused on them). */
  showRows?: string[];
}
