import { describe, expect, it } from 'vitest';
import { methodInputs, type MethodDraft } from './methodInputs';

const judgement = { assertion: 'EO', rmm: 'high', assuranceObtained: 'none' };
const project = {
  projectId: 'revenue',
  details: { auditObjective: 'Occurrence' },
  engagement: {
    engagementId: 'e-1',
    details: { overallMateriality: '100000.00', performanceMateriality: '75000.00' },
    specificMateriality: '60000.00',
    judgements: [judgement, { ...judgement, assertion: 'C' }],
  },
};
const draft = (over: Partial<MethodDraft> = {}): MethodDraft => ({
  assessedRiskLevel: 'high',
  riskAssessmentReason: 'Cut-off pressure at year end',
  controlsRelianceBasis: '  ',
  expectedMisstatement: ' 0 ',
  sampleSizeBasis: 'MUS interval',
  approvedMethodologySource: '',
  method: 'monetary_unit_sampling',
  sampleSize: '',
  seed: 'ab'.repeat(32),
  riskScoreThreshold: '',
  unassigned: { policy: 'exclude_with_issue' },
  riskRules: [],
  strata: [],
  manualAdditions: [],
  ...over,
});

describe('the method inputs', () => {
  it('carries the section facts into the risk configuration and a monetary-unit plan', () => {
    const { riskConfig, samplingPlan } = methodInputs(project, draft(), 'revenue');
    expect(riskConfig).toEqual({
      configVersion: 'audit-risk-config-ui-v1',
      methodology: {
        auditObjective: 'Occurrence',
        assertions: ['EO', 'C'],
        assessedRiskLevel: 'high',
        riskAssessmentReason: 'Cut-off pressure at year end',
        controlsRelianceBasis: null,
        materiality: '100000.00',
        performanceMateriality: '75000.00',
        expectedMisstatement: '0',
        sampleSizeBasis: 'MUS interval',
        approvedMethodologySource: null,
      },
      rules: [],
    });
    expect(samplingPlan).toEqual({
      planVersion: 'audit-sampling-plan-ui-v1',
      seed: 'ab'.repeat(32),
      algorithm: 'sha256_counter_fisher_yates_v3',
      method: {
        method: 'monetary_unit_sampling',
        judgement: {
          specificMateriality: '60000.00',
          judgements: project.engagement.judgements,
          policy: { policyVersion: '', high: '0', medium: '0', low: '0' },
        },
      },
      riskScoreTargetThreshold: null,
      manualAdditions: [],
    });
  });

  const stratum = { stratumId: 's1', name: 'Large', membership: { kind: 'amount_band' }, requestedSize: 5 };
  it.each([
    ['entire population', draft({ method: 'entire_population' }), 'revenue', { method: 'entire_population' }],
    ['material entries for cash and bank', draft({ method: 'material_entries_only' }), 'cash-and-bank', { method: 'material_entries_only' }],
    ['a random draw', draft({ method: 'random', sampleSize: ' 25 ' }), 'revenue', { method: 'random', requestedSize: 25 }],
    [
      'strata with the residual sampled',
      draft({ method: 'stratified', strata: [stratum], unassigned: { policy: 'sample_as_stratum', requestedSize: '3' } }),
      'revenue',
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'sample_as_stratum', stratumId: 'unassigned', name: 'Unassigned residual', requestedSize: 3 } },
    ],
    [
      'strata with the residual excluded',
      draft({ method: 'stratified', strata: [stratum] }),
      'revenue',
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'exclude_with_issue' } },
    ],
  ] as const)('%s', (_, d, purpose, sent) => {
    expect(methodInputs(project, d, purpose).samplingPlan.method).toEqual(sent);
  });

  it.each([
    ['no project', null, draft(), 'revenue', 'Open an account first.'],
    ['material entries outside cash and bank', project, draft({ method: 'material_entries_only' }), 'ppe', 'Only material entries is available for cash and bank.'],
    ['strata without a stratum', project, draft({ method: 'stratified' }), 'revenue', 'Add at least one user-defined stratum.'],
    [
      'monetary units without a graded assertion',
      { ...project, engagement: { ...project.engagement, judgements: [] } },
      draft(),
      'revenue',
      'Select at least one assertion to test before sampling by monetary unit.',
    ],
    ['a random size that is not a whole number', project, draft({ method: 'random', sampleSize: '2.5' }), 'revenue', 'Enter the sample size as a whole number.'],
    ['a blank random size', project, draft({ method: 'random', sampleSize: ' ' }), 'revenue', 'Enter the sample size as a whole number.'],
    ['a threshold that is not a number', project, draft({ riskScoreThreshold: 'high' }), 'revenue', 'Enter the risk-score threshold as a whole number.'],
  ] as const)('refuses %s', (_, p, d, purpose, message) => {
    expect(() => methodInputs(p, d, purpose)).toThrow(message);
  });

  it('keeps a threshold as a number', () => {
    expect(methodInputs(project, draft({ riskScoreThreshold: '40' }), 'revenue').samplingPlan.riskScoreTargetThreshold).toBe(40);
  });
});
