// The words a screen shows for a step the page itself refused. The page's
// rules refuse with a short code; the screen says in words what holds the
// step and what to do, and never shows the code, a key or a member name.

export const REFUSAL_WORDS: Readonly<Record<string, string>> = {
  // Procedures and the conclusion.
  PROCEDURE_ID_INVALID: 'That procedure is no longer on this paper. Choose it again from the list.',
  PROCEDURE_ACTION_REQUIRED: 'Write the action of the engagement-specific procedure before adding it.',
  PROCEDURE_INCOMPLETE: 'Choose the applicability and a status other than "Not started" before confirming this response.',
  PROCEDURE_APPLICABILITY_CONFLICT:
    'A response that is not applicable needs both its applicability and its status set to "Not applicable" before it is confirmed.',
  PROCEDURE_NA_REASON_REQUIRED: 'Write the not-applicable rationale before confirming this response.',
  PROCEDURE_EVIDENCE_REQUIRED: 'Add at least one evidence reference before confirming this response.',
  PROCEDURE_EXCEPTION_NOTE_REQUIRED: 'Write the work and exception note for this exception before confirming it.',
  PROCEDURE_REVIEW_REQUIRED:
    'Fill in the preparer, prepared on, reviewer, reviewed on and reviewer extent before confirming this response.',
  CONCLUSION_PROCEDURES_INCOMPLETE: 'Confirm every procedure response for the current result before confirming the conclusion.',
  CONCLUSION_CLEAN_BLOCKED:
    'A response records an exception or a finding remains, so the conclusion cannot be confirmed without exceptions. Confirm the documented exceptions instead.',
  CONCLUSION_EVIDENCE_NOT_TICKED:
    'Tick "Evidence sufficient for a clean conclusion" before confirming without exceptions, or confirm the documented exceptions instead.',
  CONCLUSION_EXCEPTION_NOT_PRESENT:
    'No response records an exception, so there are no documented exceptions to confirm. Confirm without exceptions instead.',
  CONCLUSION_AUTHORED_FIELDS_REQUIRED: 'Fill in the authored conclusion, conclusion by and conclusion date before confirming.',
  // Mapping.
  MAPPING_STALE: 'A trial balance changed since these lines were matched. Review the comparison again before changing it.',
  MAPPING_EMPTY: 'Choose at least one line to match.',
  MAPPING_NOTE_REQUIRED: 'Write why these lines belong together before matching them.',
  MAPPING_OVERLAP: 'One of the chosen lines is already matched or not accepted. Choose lines that are still unmatched.',
  MAPPING_GROUP_MISSING: 'That match is no longer on this paper. Review the comparison again.',
  MAPPING_SOURCE_ROLE: 'Import the audited trial balance and the client trial balance in their own places before matching lines.',
  MAPPING_CONSERVATION: 'The matched lines do not keep the totals of both trial balances. Review the chosen lines and try again.',
  SOURCE_AMOUNT_INVALID: 'An amount in the trial balance could not be read exactly. Check the imported trial balance.',
  // The classification and the closing bridge.
  CLASSIFICATION_ROW_MISSING: 'A line chosen is no longer in the classification review. Review the classes again.',
  CLOSING_SOURCES_REQUIRED: 'Import both trial balances before working on the closing bridge.',
  CLOSING_BASIS_NOT_READY: 'Finish the closing review of both trial balances before suggesting movements.',
  CLOSING_BRIDGE_NOT_CONSERVED:
    'The closing bridge does not add up: the movements and the transfer do not bring the balances together. Review the closing answers.',
  // Movements.
  MOVEMENT_BINDING_REQUIRED: 'Confirm the closing review before reviewing movements.',
  MOVEMENT_CANDIDATE_STALE: 'This suggestion no longer matches the current differences. Review the suggestions again.',
  MOVEMENT_REASON_REQUIRED: 'Choose a treatment and write the reason before recording this decision.',
  MOVEMENT_OVERLAP: 'A line of this suggestion is already in another confirmed movement. Withdraw that one first.',
  MOVEMENT_UNCONFIRM_FIRST: 'Withdraw the confirmation of this movement before rejecting it.',
  MOVEMENT_NOT_CONFIRMED: 'This movement is not confirmed, so there is nothing to withdraw.',
  MOVEMENT_CONSERVATION: 'The suggested movements do not account for the whole difference. Review the suggestions again.',
  MOVEMENT_JOURNAL_UNBALANCED: 'The journal this movement would make does not balance. Review the lines chosen.',
  MOVEMENT_SELECTION_SIZE: 'Choose between two and four different lines for a movement of your own.',
  MOVEMENT_SELECTION_NOT_OBSERVED: 'Choose only lines with an unexplained difference for a movement of your own.',
  MOVEMENT_GROUPS_FAILED: 'Review the closing answers of both trial balances, then open the movements again.',
  MOVEMENT_SELECTION_NOT_BALANCED: 'The chosen lines do not balance. Choose lines whose differences net to zero.',
};

/** A text that is a code and nothing else: capitals, digits and underscores. */
const bareCode = /^[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+$/;
const notForUsers = new Set(['', 'undefined', 'null', '[object Object]']);

/**
 * The words for a refused step: the table's for a code, the reason's own
 * text when it is one a user reads, else `fallback`.
 */
export function refusalText(reason: unknown, fallback: string): string {
  const message = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
  const text = message.trim();
  if (Object.hasOwn(REFUSAL_WORDS, text)) return REFUSAL_WORDS[text];
  if (notForUsers.has(text) || bareCode.test(text) || text.startsWith('{') || text.startsWith('[') || /^at\s+\S/.test(text)) return fallback;
  return text;
}
