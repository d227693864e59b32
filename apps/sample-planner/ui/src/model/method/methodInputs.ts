// The method form as the native side takes it: a risk configuration (the
// professional judgement behind the sample and the risk rules) and a
// sampling plan (seed, draw, method, threshold and manual additions). The
// same steps run before the method draft is saved, before both sides are
// built and before they are finalised. The section's facts come from the
// open project: its objective, its graded assertions and the materiality it
// inherited from the engagement.

import type { JsonObject, RiskConfig, SamplingPlan } from '../../records';
import { canonicalDecimalText } from '@ledvik/ui-shared/decimal';
import { readWholeNumber } from './entry';
import { failureText } from '@ledvik/ui-shared/failure';

/**
 * The method inputs of the open section: the risk configuration and sampling
 * plan its method form makes, both null while the form makes none
 * (`methodRefusal` says why).
 */
export interface MethodDrafts {
  riskConfig: RiskConfig | null;
  samplingPlan: SamplingPlan | null;
}

export type MethodKind = 'entire_population' | 'material_entries_only' | 'stratified' | 'monetary_unit_sampling' | 'random';

/** The method form: every text as typed, with the rules, strata and manual additions in the order added. */
export interface MethodDraft {
  assessedRiskLevel: string;
  riskAssessmentReason: string;
  controlsRelianceBasis: string;
  expectedMisstatement: string;
  sampleSizeBasis: string;
  approvedMethodologySource: string;
  method: MethodKind;
  /** The requested size of a random draw, as typed. */
  sampleSize: string;
  seed: string;
  /** The risk-score target threshold, as typed; blank for none. */
  riskScoreThreshold: string;
  /** What happens to units that fall in no stratum, with the residual's size as typed. */
  unassigned: { policy: 'sample_as_stratum'; requestedSize: string } | { policy: 'exclude_with_issue' };
  riskRules: JsonObject[];
  strata: JsonObject[];
  manualAdditions: JsonObject[];
}

export const riskConfigVersion = 'audit-risk-config-ui-v1';
export const samplingPlanVersion = 'audit-sampling-plan-ui-v1';
export const selectionAlgorithm = 'sha256_counter_fisher_yates_v3';

/** The sample-size basis of monetary-unit sampling. */
export const musBasis = 'Monetary-unit sampling: specific materiality over the combined assertion risk factor.';
/** The sample-size basis when only material entries are selected. */
export const materialOnlyBasis =
  'Only material entries: every entry at or above performance materiality is selected. Monetary-unit sampling is not applied to the remaining population.';
/** The basis recorded for a selection of the entire population. */
export const entirePopulationBasis =
  'Entire population selected: every eligible monetary entry is selected; no random draw or monetary-unit interval is used.';

export const cashAndBank = 'cash-and-bank';

const object = (value: unknown): JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : {};
const list = (value: unknown): JsonObject[] => (Array.isArray(value) ? value.map(object) : []);
const optionalText = (text: string): string | null => (text.trim() === '' ? null : text.trim());
/** An amount of the engagement as the engine takes it: canonical decimal text, or null. */
const amountOrNull = (value: unknown): string | null => (typeof value === 'string' ? canonicalDecimalText(value) : null);

/** The open section's saved assertion judgements, in grid order. */
export function savedJudgements(project: JsonObject | null): JsonObject[] {
  return project ? list(object(project.engagement).judgements) : [];
}

function method(draft: MethodDraft, project: JsonObject, purpose: string): JsonObject {
  const facts = object(project.engagement);
  switch (draft.method) {
    case 'entire_population':
      return { method: 'entire_population' };
    case 'material_entries_only':
      if (purpose !== cashAndBank) throw new Error('Only material entries is available for cash and bank.');
      return { method: 'material_entries_only' };
    case 'stratified': {
      if (draft.strata.length === 0) throw new Error('Add at least one user-defined stratum.');
      const unassigned =
        draft.unassigned.policy === 'sample_as_stratum'
          ? {
              policy: 'sample_as_stratum',
              stratumId: 'unassigned',
              name: 'Unassigned residual',
              requestedSize: readWholeNumber(draft.unassigned.requestedSize, 'Unassigned sample size'),
            }
          : { policy: 'exclude_with_issue' };
      return { method: 'stratified', strata: draft.strata, unassigned };
    }
    case 'monetary_unit_sampling': {
      const judgements = savedJudgements(project);
      if (judgements.length === 0) throw new Error('Select at least one assertion to test before sampling by monetary unit.');
      return {
        method: 'monetary_unit_sampling',
        judgement: {
          specificMateriality: amountOrNull(facts.specificMateriality) ?? '',
          judgements,
          // Sent empty: the program puts its own factor policy in its place.
          policy: { policyVersion: '', high: '0', medium: '0', low: '0' },
        },
      };
    }
    case 'random':
      return {
        method: 'random',
        requestedSize: readWholeNumber(draft.sampleSize, 'Requested representative residual sample size'),
      };
  }
}

function sampleSizeBasis(draft: MethodDraft): string {
  if (draft.method === 'entire_population') return entirePopulationBasis;
  if (draft.method === 'material_entries_only') return materialOnlyBasis;
  return draft.sampleSizeBasis.trim();
}

/** The method inputs a form makes for the open project, or none with the refusal that stops them. */
export function builtMethodInputs(
  project: JsonObject | null,
  draft: MethodDraft,
  purpose: string,
): { inputs: { riskConfig: RiskConfig; samplingPlan: SamplingPlan } | null; refusal: string | null } {
  try {
    return { inputs: methodInputs(project, draft, purpose), refusal: null };
  } catch (refusal) {
    return { inputs: null, refusal: failureText(refusal) };
  }
}

/**
 * The risk configuration and the sampling plan for the open project and its
 * working paper (`purpose`); throws the refusal to show when the draft does
 * not make a plan. The seed goes as typed, trimmed, even when blank.
 */
export function methodInputs(
  project: JsonObject | null,
  draft: MethodDraft,
  purpose: string,
): { riskConfig: RiskConfig; samplingPlan: SamplingPlan } {
  if (!project) throw new Error('Open an account first.');
  const chosen = method(draft, project, purpose);
  const details = object(project.details);
  const facts = object(project.engagement);
  const engagementDetails = object(facts.details);
  const riskConfig = {
    configVersion: riskConfigVersion,
    methodology: {
      auditObjective: details.auditObjective ?? '',
      assertions: savedJudgements(project).map((j) => j.assertion),
      assessedRiskLevel: draft.assessedRiskLevel.trim(),
      riskAssessmentReason: draft.riskAssessmentReason.trim(),
      controlsRelianceBasis: optionalText(draft.controlsRelianceBasis),
      materiality: amountOrNull(engagementDetails.overallMateriality),
      performanceMateriality: amountOrNull(engagementDetails.performanceMateriality),
      expectedMisstatement: amountOrNull(optionalText(draft.expectedMisstatement)),
      sampleSizeBasis: sampleSizeBasis(draft),
      approvedMethodologySource: optionalText(draft.approvedMethodologySource),
    },
    rules: draft.riskRules,
  };
  const threshold = draft.riskScoreThreshold.trim();
  const samplingPlan = {
    planVersion: samplingPlanVersion,
    seed: draft.seed.trim(),
    algorithm: selectionAlgorithm,
    method: chosen,
    riskScoreTargetThreshold: threshold === '' ? null : readWholeNumber(threshold, 'Risk-score target threshold'),
    manualAdditions: draft.manualAdditions,
  };
  return { riskConfig, samplingPlan };
}
