// The mapping the comparison, the closing checks and the movement review
// stand on is the opening-balance engine's (a source's binding text, whether
// a mapping is current, the exact proposal, the evaluation); the two roles a
// comparison's sources take are named here for the page's own modules.

export {
  evaluateMapping,
  isMappingCurrent,
  proposeExactMapping,
  sourceBinding,
  type EvaluatedGroup,
  type MappingEvaluation,
} from '@ledvik/ui-shared/opening-balance';

export const PRIOR_ROLE = 'priorAuditedClosing';
export const CLIENT_ROLE = 'clientOpeningComparative';
