// The decisions of a review as the decision memory keeps them.

import type { ReviewState } from '../decisions';
import type { MappedField, RememberedDecisions } from '../memory/entry';

export function rememberedOf(state: ReviewState): RememberedDecisions {
  return {
    excludedSheets: state.sheetReviews.filter((r) => r.action === 'exclude').map((r) => r.sheetName),
    ...(state.confirmedTakeOnDate ? { confirmedTakeOnDate: state.confirmedTakeOnDate } : {}),
    sheetClassDecisions: state.sheetClassDecisions.map((d) => ({ ...d })),
    sourceClassDecisions: state.sourceClassDecisions.map((d) => ({ ...d })),
    depreciationTreatmentOverrides: state.depreciationTreatments.map((t) => ({ sheetName: t.sheetName, treatment: t.treatment, ...(t.columnIndex !== undefined && t.columnIndex !== null ? { columnIndex: t.columnIndex } : {}) })),
    depreciationCompletionDecisions: state.completionDecisions.map((d) => ({ rowId: d.rowId, action: 'mark_depreciation_complete' as const })),
    financialBasisDecisions: state.financialBasisDecisions.map((b) => ({ issueId: b.issueId, rowIds: [...b.rowIds], basis: b.basis })),
    sheetMappingOverrides: state.columnOverrides.map((o) => ({ sheetName: o.sheetName, field: o.field as MappedField, columnIndex: o.columnIndex })),
  };
}
