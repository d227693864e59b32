// The method form as the native side takes it: a risk configuration (the
// professional judgement behind the sample and the risk rules) and a
// sampling plan (seed, draw, method, threshold and manual additions). The
// section's facts come from the open project: its objective, its graded
// assertions and the materiality it inherited from the engagement.

import type { JsonObject } from '../records';

export type MethodKind = 'entire_population' | 'material_entries_only' | 'stratified' | 'monetary_unit_sampling' | 'random';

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
  /** What happens to units that fall in no stratum. */
  unassigned: { policy: 'sample_as_stratum'; requestedSize: string } | { policy: 'exclude_with_issue' };
  riskRules: JsonObject[];
  strata: JsonObject[];
  manualAdditions: JsonObject[];
}

export const riskConfigVersion = 'audit-risk-config-ui-v1';
export const samplingPlanVersion = 'audit-sampling-plan-ui-v1';
export const selectionAlgorithm = 'sha256_counter_fisher_yates_v3';

const object = (value: unknown): JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : {};
const list = (value: unknown): JsonObject[] => (Array.isArray(value) ? value.map(object) : []);
const optionalText = (text: string): string | null => (text.trim() === '' ? null : text.trim());

function wholeNumber(text: string, what: string): number {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed) || !Number.isSafeInteger(Number(trimmed))) throw new Error(`Enter the ${what} as a whole number.`);
  return Number(trimmed);
}

function method(draft: MethodDraft, project: JsonObject, purpose: string): JsonObject {
  const facts = object(project.engagement);
  switch (draft.method) {
    case 'entire_population':
      return { method: 'entire_population' };
    case 'material_entries_only':
      if (purpose !== 'cash-and-bank') throw new Error('Only material entries is available for cash and bank.');
      return { method: 'material_entries_only' };
    case 'stratified': {
      if (draft.strata.length === 0) throw new Error('Add at least one user-defined stratum.');
      const unassigned =
        draft.unassigned.policy === 'sample_as_stratum'
          ? {
              policy: 'sample_as_stratum',
              stratumId: 'unassigned',
              name: 'Unassigned residual',
              requestedSize: wholeNumber(draft.unassigned.requestedSize, 'unassigned residual size'),
            }
          : { policy: 'exclude_with_issue' };
      return { method: 'stratified', strata: draft.strata, unassigned };
    }
    case 'monetary_unit_sampling': {
      const judgements = list(facts.judgements);
      if (judgements.length === 0) throw new Error('Select at least one assertion to test before sampling by monetary unit.');
      return {
        method: 'monetary_unit_sampling',
        judgement: {
          specificMateriality: facts.specificMateriality ?? '',
          judgements,
          policy: { policyVersion: '', high: '0', medium: '0', low: '0' },
        },
      };
    }
    case 'random':
      return { method: 'random', requestedSize: wholeNumber(draft.sampleSize, 'sample size') };
  }
}

/** The risk configuration and the sampling plan for the open project; refuses without one. */
export function methodInputs(project: JsonObject | null, draft: MethodDraft, purpose: string) {
  if (!project) throw new Error('Open an account first.');
  const details = object(project.details);
  const facts = object(project.engagement);
  const engagementDetails = object(facts.details);
  const riskConfig = {
    configVersion: riskConfigVersion,
    methodology: {
      auditObjective: details.auditObjective ?? '',
      assertions: list(facts.judgements).map((j) => j.assertion),
      assessedRiskLevel: draft.assessedRiskLevel,
      riskAssessmentReason: draft.riskAssessmentReason,
      controlsRelianceBasis: optionalText(draft.controlsRelianceBasis),
      materiality: engagementDetails.overallMateriality ?? null,
      performanceMateriality: engagementDetails.performanceMateriality ?? null,
      expectedMisstatement: optionalText(draft.expectedMisstatement),
      sampleSizeBasis: draft.sampleSizeBasis,
      approvedMethodologySource: optionalText(draft.approvedMethodologySource),
    },
    rules: draft.riskRules,
  };
  const threshold = draft.riskScoreThreshold.trim();
  const samplingPlan = {
    planVersion: samplingPlanVersion,
    seed: draft.seed,
    algorithm: selectionAlgorithm,
    method: method(draft, project, purpose),
    riskScoreTargetThreshold: threshold === '' ? null : wholeNumber(threshold, 'risk-score threshold'),
    manualAdditions: draft.manualAdditions,
  };
  return { riskConfig, samplingPlan };
}
