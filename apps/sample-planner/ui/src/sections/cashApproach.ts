// How a cash-and-bank section selects its receipts and payments: every
// material entry, alone or beside monetary-unit sampling of the rest. The
// choice sets the method of the section's method draft.

import type { MethodDrafts } from '../shell/plannerContext';
import type { JsonObject } from '../records';
import { randAmountText } from '@ledvik/ui-shared/decimal';
import { riskConfigVersion, samplingPlanVersion, selectionAlgorithm } from '../workflow/methodInputs';

export type CashApproach = 'material_entries_only' | 'mus';

export const monetaryUnitBasis = 'Monetary-unit sampling: specific materiality over the combined assertion risk factor.';
export const materialOnlyBasis =
  'Only material entries: every entry at or above performance materiality is selected. Monetary-unit sampling is not applied to the remaining population.';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The approach a method draft holds now, if it is one of the two. */
export function currentCashApproach(drafts: MethodDrafts): CashApproach | null {
  const method = isObject(drafts.samplingPlan?.method) ? drafts.samplingPlan!.method.method : null;
  if (method === 'material_entries_only') return 'material_entries_only';
  if (method === 'monetary_unit_sampling') return 'mus';
  return null;
}

/**
 * The drafts with the chosen approach as their method: material entries
 * only, or monetary-unit sampling (a monetary-unit method already there is
 * kept whole), and the sample-size basis that goes with it.
 */
export function withCashApproach(drafts: MethodDrafts, approach: CashApproach): MethodDrafts {
  const plan: JsonObject = drafts.samplingPlan
    ? { ...drafts.samplingPlan }
    : { planVersion: samplingPlanVersion, seed: '', algorithm: selectionAlgorithm, riskScoreTargetThreshold: null, manualAdditions: [] };
  const kept = isObject(plan.method) && plan.method.method === 'monetary_unit_sampling' ? plan.method : null;
  plan.method = approach === 'material_entries_only' ? { method: 'material_entries_only' } : (kept ?? { method: 'monetary_unit_sampling' });
  const config: JsonObject = drafts.riskConfig ? { ...drafts.riskConfig } : { configVersion: riskConfigVersion, rules: [] };
  const methodology: JsonObject = isObject(config.methodology) ? { ...config.methodology } : {};
  const basis = methodology.sampleSizeBasis;
  if (approach === 'material_entries_only') methodology.sampleSizeBasis = materialOnlyBasis;
  else if (basis === undefined || basis === materialOnlyBasis) methodology.sampleSizeBasis = monetaryUnitBasis;
  config.methodology = methodology;
  return { riskConfig: config, samplingPlan: plan };
}

/** "R " and the performance materiality, or the words when none is set. */
export function cashThresholdText(performanceMateriality: string | null | undefined): string {
  const text = (performanceMateriality ?? '').trim();
  return text === '' ? "the engagement's performance materiality" : randAmountText(text);
}
