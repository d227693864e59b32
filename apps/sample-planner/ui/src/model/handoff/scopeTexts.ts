// The two statements that bound what the completeness conclusion says.

export const scopeStatementOpinion =
  'The population completeness conclusion concerns sample selection only. It does not express an audit opinion on the underlying financial assertions or establish that unrecorded transactions do not exist.';
export const scopeStatementRetainedEarnings =
  "Only the selected accounts are reconciled here. Retained earnings is not sampled and is not part of this tie-out: ledger exports such as Business Central's G/L entries do not include the automatic year-end closing entry, so its movement is not expected to agree to the ledger.";
