// The method a build of both sides runs with: the method form as typed, its
// refusal when it makes no plan (never a saved method in its place); without
// a form, the section's saved method draft, else its saved risk
// configuration and plan, else the ordinary monetary-unit method. Whatever
// the source, a method the section may not use is refused before anything
// is sent. The seed goes as typed: only a save checks its pattern.

import { canonicalDecimalText } from '@ledvik/ui-shared/decimal';
import type { AuditProject, JsonObject } from '../../records';
import { methodInputs, type MethodDraft, type MethodDrafts } from '../method/methodInputs';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The method form's ordinary answers, for a section whose method was never set. */
export const ordinaryDraft: MethodDraft = {
  assessedRiskLevel: 'Per the assertion grid',
  riskAssessmentReason: 'Risk is graded per assertion on the Scope & risk stage; the grid is the assessment.',
  controlsRelianceBasis: '',
  expectedMisstatement: '',
  sampleSizeBasis: 'Monetary-unit sampling: specific materiality over the combined assertion risk factor.',
  approvedMethodologySource: '',
  method: 'monetary_unit_sampling',
  sampleSize: '',
  seed: '',
  riskScoreThreshold: '',
  unassigned: { policy: 'exclude_with_issue' },
  riskRules: [],
  strata: [],
  manualAdditions: [],
};

export interface BuildMethod {
  riskConfig: JsonObject;
  samplingPlan: JsonObject;
}

/**
 * Where the method comes from, in order of preference; `refusal` is why the
 * method form makes no plan now, and is the build's refusal.
 */
export function methodSource(drafts: MethodDrafts, project: AuditProject, refusal: string | null = null): BuildMethod {
  if (refusal !== null) throw new Error(refusal);
  if (drafts.riskConfig && drafts.samplingPlan) return { riskConfig: drafts.riskConfig, samplingPlan: drafts.samplingPlan };
  const saved = isObject(project.methodDraft) ? project.methodDraft : null;
  if (saved && isObject(saved.riskConfig) && isObject(saved.samplingPlan)) {
    return { riskConfig: saved.riskConfig, samplingPlan: saved.samplingPlan };
  }
  if (isObject(project.riskConfig) && isObject(project.samplingPlan)) {
    return { riskConfig: project.riskConfig, samplingPlan: project.samplingPlan };
  }
  return methodInputs(project, ordinaryDraft, '');
}

const canonicalAmounts = (record: JsonObject, keys: readonly string[]): JsonObject =>
  Object.fromEntries(Object.entries(record).map(([key, value]) => [key, keys.includes(key) && typeof value === 'string' ? canonicalDecimalText(value) : value]));

/**
 * The method for the build: its seed trimmed and the engagement's amounts in
 * the methodology (and the monetary-unit judgement's materiality) in canonical
 * form, as the engine takes them; refuses a method the section may not use.
 */
export function buildMethod(drafts: MethodDrafts, project: AuditProject, purpose: string, refusal: string | null = null): BuildMethod {
  const { riskConfig, samplingPlan } = methodSource(drafts, project, refusal);
  const method = isObject(samplingPlan.method) ? samplingPlan.method : {};
  if (method.method === 'material_entries_only' && purpose !== 'cash-and-bank') {
    throw new Error('Only material entries is available for cash and bank.');
  }
  if (method.method === 'stratified' && !(Array.isArray(method.strata) && method.strata.length > 0)) {
    throw new Error('Add at least one user-defined stratum.');
  }
  if (method.method === 'monetary_unit_sampling') {
    const judgement = isObject(method.judgement) ? method.judgement : {};
    if (!(Array.isArray(judgement.judgements) && judgement.judgements.length > 0)) {
      throw new Error('Select at least one assertion to test before sampling by monetary unit.');
    }
  }
  const methodology = isObject(riskConfig.methodology)
    ? canonicalAmounts(riskConfig.methodology, ['materiality', 'performanceMateriality', 'expectedMisstatement'])
    : riskConfig.methodology;
  const judgement = isObject(method.judgement) ? canonicalAmounts(method.judgement, ['specificMateriality']) : method.judgement;
  return {
    riskConfig: { ...riskConfig, methodology },
    samplingPlan: {
      ...samplingPlan,
      seed: String(samplingPlan.seed ?? '').trim(),
      method: method.method === 'monetary_unit_sampling' ? { ...method, judgement } : samplingPlan.method,
    },
  };
}
