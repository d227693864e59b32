// The two population definitions of a paired selection, and whether the
// finalisation carries a firm-policy override.

import type { JsonObject } from '../../records';

export type SideScope = 'debits' | 'credits';

/**
 * One side's definition: line units from the account or filtered extract,
 * without a full-ledger balance check (an expense group keeps those three
 * from its project's definition), never a control total, the sampling codes
 * and the side's sign.
 */
export function sideDefinition(samplingCodes: readonly string[], side: SideScope, expenseGroupDefinition: JsonObject | null): JsonObject {
  const base = expenseGroupDefinition ?? {};
  return {
    samplingUnit: base.samplingUnit ?? 'line',
    sourceScope: base.sourceScope ?? 'account_or_filtered_extract',
    requestFullGlBalanceCheck: base.requestFullGlBalanceCheck ?? false,
    controlTotal: { availability: 'unavailable' },
    accountCodes: [...samplingCodes],
    signScope: side,
  };
}

export function pairedDefinitions(samplingCodes: readonly string[], expenseGroupDefinition: JsonObject | null) {
  return {
    debit: sideDefinition(samplingCodes, 'debits', expenseGroupDefinition),
    credit: sideDefinition(samplingCodes, 'credits', expenseGroupDefinition),
  };
}

/** The override sent with a finalisation: only for a population whose control total differs unresolved. */
export function firmPolicyOverride(
  population: JsonObject | null,
  form: { overrideReason: string; policyReference: string },
): { reason: string; policyReference: string } | null {
  const control = population && typeof population.controlTotal === 'object' ? (population.controlTotal as JsonObject | null) : null;
  if (control?.status !== 'difference_unresolved') return null;
  return { reason: form.overrideReason.trim(), policyReference: form.policyReference.trim() };
}
