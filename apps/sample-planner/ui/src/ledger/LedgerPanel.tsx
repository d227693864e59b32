// The engagement's general-ledger panel: importing the client's ledger once, its counts and disclosure, removal and the template.

export function LedgerPanel() {
  return null;
}
