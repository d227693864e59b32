// The section's trial-balance reconciliation: choosing the workbook, the comparison and the sampling gate.

export function TrialBalanceBlock() {
  return null;
}
