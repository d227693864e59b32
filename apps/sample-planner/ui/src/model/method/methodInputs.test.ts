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
  assessedRiskLevel: ' high ',
  riskAssessmentReason: 'Cut-off pressure at year end\n',
  controlsRelianceBasis: '  ',
  expectedMisstatement: ' 2500.00 ',
  sampleSizeBasis: ' MUS interval ',
  approvedMethodologySource: '',
  method: 'monetary_unit_sampling',
  sampleSize: '',
  seed: ' ' + 'ab'.repeat(32) + ' ',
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
        materiality: '100000',
        performanceMateriality: '75000',
        expectedMisstatement: '2500',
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
          specificMateriality: '60000',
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
    ['a random size that is not a whole number', project, draft({ method: 'random', sampleSize: '2.5' }), 'revenue', 'Requested representative residual sample size must be a whole number of at least 1.'],
    ['a blank random size', project, draft({ method: 'random', sampleSize: ' ' }), 'revenue', 'Requested representative residual sample size must be a whole number of at least 1.'],
    ['a threshold that is not a number', project, draft({ riskScoreThreshold: 'high' }), 'revenue', 'Risk-score target threshold must be a whole number of at least 1.'],
    [
      'a residual stratum size of 0',
      project,
      draft({ method: 'stratified', strata: [{ stratumId: 's1' }], unassigned: { policy: 'sample_as_stratum', requestedSize: '0' } }),
      'revenue',
      'Unassigned sample size must be a whole number of at least 1.',
    ],
  ] as const)('refuses %s', (_, p, d, purpose, message) => {
    expect(() => methodInputs(p, d, purpose)).toThrow(message);
  });

  it.each([
    ['entire_population', 'revenue', 'Entire population selected: every eligible monetary entry is selected; no random draw or monetary-unit interval is used.'],
    ['material_entries_only', 'cash-and-bank', 'Only material entries: every entry at or above performance materiality is selected. Monetary-unit sampling is not applied to the remaining population.'],
    ['random', 'revenue', 'MUS interval'],
  ] as const)('records the sample-size basis of %s', (m, purpose, basis) => {
    const d = draft({ method: m, sampleSize: '5' });
    expect(methodInputs(project, d, purpose).riskConfig.methodology).toMatchObject({ sampleSizeBasis: basis });
  });

  it('keeps a threshold as a number', () => {
    expect(methodInputs(project, draft({ riskScoreThreshold: '1e3' }), 'revenue').samplingPlan.riskScoreTargetThreshold).toBe(1000);
  });
});
