// Which accounts a section reconciles and which it samples. The ticked codes
// are the section's choice; none ticked means every ledger account, except
// for Operating Expenses, whose empty choice is no population. A PPE section
// that excludes accumulated depreciation samples only the other accounts.

export type PpeTreatment = 'exclude-accumulated-depreciation' | 'include-accumulated-depreciation';
export type PpeRole = 'cost' | 'accumulated-depreciation' | '';
export type PpeSuggestion = 'cost' | 'accumulated-depreciation' | 'unresolved';

export interface PpePlanAccount {
  accountCode: string;
  accountName: string;
  netMovement: string;
  role: PpeRole;
  suggestedRole: PpeSuggestion;
  confirmed: boolean;
}

export interface PpePlan {
  treatment: PpeTreatment;
  accounts: PpePlanAccount[];
}

/** The codes reconciled to the trial balance: the ticked ones, or every ledger account when none is ticked (PPE and the rest alike). */
export function reconciliationScope(ticked: readonly string[], ledgerCodes: readonly string[]): string[] {
  return ticked.length > 0 ? [...ticked] : [...ledgerCodes];
}

/** The codes sampled: the ticked ones, less confirmed accumulated depreciation when a PPE plan excludes it. */
export function samplingCodes(purpose: string, ticked: readonly string[], plan: PpePlan | null): string[] {
  if (purpose !== 'ppe' || !plan || plan.treatment !== 'exclude-accumulated-depreciation') return [...ticked];
  const excluded = new Set(
    plan.accounts.filter((a) => a.confirmed && a.role === 'accumulated-depreciation').map((a) => a.accountCode),
  );
  return ticked.filter((code) => !excluded.has(code));
}

/**
 * Why a PPE section may not continue or reconcile yet, or null when it may
 * (and always null for another working paper).
 */
export function ppeReadiness(purpose: string, plan: PpePlan | null, ticked: readonly string[]): string | null {
  if (purpose !== 'ppe') return null;
  if (!plan) return 'Choose how accumulated depreciation is treated before continuing.';
  if (ticked.length === 0) {
    return 'Tick the property, plant and equipment accounts before continuing. Leaving them unticked would test the whole ledger.';
  }
  const byCode = new Map(plan.accounts.map((a) => [a.accountCode, a]));
  const unconfirmed = ticked.some((code) => {
    const row = byCode.get(code);
    return !row || !row.confirmed || (row.role !== 'cost' && row.role !== 'accumulated-depreciation');
  });
  if (unconfirmed) return 'Confirm which accounts are cost and which are accumulated depreciation before continuing.';
  if (samplingCodes(purpose, ticked, plan).length === 0) return 'The additions and disposals sample needs at least one cost account.';
  return null;
}
