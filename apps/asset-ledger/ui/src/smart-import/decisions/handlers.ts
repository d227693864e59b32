// The decision handlers: each takes the review state and one action and gives
// the new state, the acknowledgement recorded for the decision log and the
// status message the screen shows. Pure: the state passed in is never changed.

import type { DecisionResult, ReviewAction } from './actions';
import type { ReviewState } from './state';

export function applyDecision(state: ReviewState, action: ReviewAction): DecisionResult {
  switch (action.type) {
    default:
      return { state };
  }
}
