// The Smart Import review decisions: the review state, one action per
// decision, the pure handler that applies an action, and the views rebuilt
// from the state after every change.

export { reviewStateOf, type Acknowledgement, type ReviewState, type ReviewStateInput } from './state';
export type { DecisionResult, Issue, ReviewAction, ReviewActionType, SourceLabel } from './actions';
export { applyDecision, basisDecisions, needsBlankResidualTick, residualTexts, treatmentTexts } from './handlers';
export {
  deriveViews,
  pendingSourceClasses,
  rememberedDecisionsOf,
  reviewBuildOptions,
  reviewIssues,
  reviewPlan,
  sourceLabelIssue,
  type PendingSourceClass,
  type ReviewViews,
  type ViewOptions,
} from './views';
