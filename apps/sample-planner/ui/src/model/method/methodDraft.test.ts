import { describe, expect, it } from 'vitest';
import { materialOnlyBasis, musBasis } from './methodInputs';
import {
  cashApproachNotice,
  currentMethodInputs,
  defaultMethodDraft,
  draftForWorkingPaper,
  draftWithInputs,
  draftWithCashApproach,
  draftWithMethod,
  methodFormChecks,
  methodOptions,
  savedMethodDraft,
} from './methodDraft';

const seed = 'ab'.repeat(32);
const methodology = {
  auditObjective: 'Occurrence',
  assertions: ['existence_and_occurrence'],
  assessedRiskLevel: 'High',
  riskAssessmentReason: 'Cut-off',
  controlsRelianceBasis: null,
  materiality: '100000',
  performanceMateriality: '75000',
  expectedMisstatement: null,
  sampleSizeBasis: 'Firm table',
  approvedMethodologySource: 'Manual 4.2',
};
const rule = { control: { ruleId: 'r1' }, definition: { kind: 'weekend', dateField: 'posting' } };
const plan = (method: object, over: object = {}) => ({
  planVersion: 'audit-sampling-plan-ui-v1',
  seed,
  algorithm: 'sha256_counter_fisher_yates_v3',
  method,
  riskScoreTargetThreshold: null,
  manualAdditions: [{ unitId: 'u1', actor: 'AB', reason: 'Large', addedAt: '2025-03-01T10:00:00.000Z' }],
  ...over,
});

describe('loading a saved plan', () => {
  it('starts from the defaults without one', () => {
    expect(savedMethodDraft({ projectId: 'p', methodDraft: null, riskConfig: null, samplingPlan: null })).toEqual(defaultMethodDraft());
    expect(defaultMethodDraft()).toMatchObject({ method: 'monetary_unit_sampling', sampleSizeBasis: musBasis, assessedRiskLevel: 'Per the assertion grid' });
  });

  it('prefers the method draft to the saved configuration, reading null texts as empty', () => {
    const draft = savedMethodDraft({
      methodDraft: { riskConfig: { methodology, rules: [rule] }, samplingPlan: plan({ method: 'random', requestedSize: 25 }) },
      riskConfig: { methodology: { ...methodology, assessedRiskLevel: 'Low' }, rules: [] },
      samplingPlan: plan({ method: 'entire_population' }),
    });
    expect(draft).toMatchObject({
      assessedRiskLevel: 'High',
      controlsRelianceBasis: '',
      expectedMisstatement: '',
      sampleSizeBasis: 'Firm table',
      approvedMethodologySource: 'Manual 4.2',
      method: 'random',
      sampleSize: '25',
      seed,
      riskScoreThreshold: '',
      riskRules: [rule],
    });
    expect(draft.manualAdditions).toHaveLength(1);
  });

  const stratum = { stratumId: 's1', name: 'Large', membership: { membership: 'amount_band', minimumInclusive: '1000', maximumExclusive: null }, requestedSize: 3 };
  it.each([
    ['monetary_unit_sampling', { method: 'monetary_unit_sampling', judgement: {} }, { method: 'monetary_unit_sampling' }],
    ['entire_population', { method: 'entire_population' }, { method: 'entire_population' }],
    ['material_entries_only', { method: 'material_entries_only' }, { method: 'material_entries_only' }],
    [
      'stratified with the residual sampled',
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'sample_as_stratum', stratumId: 'unassigned', name: 'Unassigned residual', requestedSize: 4 } },
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'sample_as_stratum', requestedSize: '4' } },
    ],
    [
      'stratified with the residual excluded',
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'exclude_with_issue' } },
      { method: 'stratified', strata: [stratum], unassigned: { policy: 'exclude_with_issue' } },
    ],
  ])('maps a saved %s plan', (_, method, expected) => {
    expect(savedMethodDraft({ riskConfig: { methodology, rules: [] }, samplingPlan: plan(method, { riskScoreTargetThreshold: 40 }) })).toMatchObject({
      ...expected,
      riskScoreThreshold: '40',
    });
  });

  it('restores strata only for a stratified plan', () => {
    expect(savedMethodDraft({ samplingPlan: plan({ method: 'random', requestedSize: 5, strata: [stratum] }) }).strata).toEqual([]);
  });
});

describe('putting method inputs into the form', () => {
  const typed = { ...defaultMethodDraft(), expectedMisstatement: '2500', sampleSize: 'x', seed: '', manualAdditions: [{ unitId: 'u1' }] };
  it('takes every member the inputs hold, as a drawn seed on a built plan', () => {
    const inputs = {
      riskConfig: { methodology: { ...methodology, expectedMisstatement: null }, rules: [rule] },
      samplingPlan: plan({ method: 'monetary_unit_sampling', judgement: {} }, { seed }),
    };
    expect(draftWithInputs(typed, inputs)).toMatchObject({ seed, expectedMisstatement: '', riskRules: [rule], sampleSize: '', method: 'monetary_unit_sampling' });
  });

  it('takes only the method, its basis and a drawn seed from inputs made while the form made no plan', () => {
    const inputs = {
      riskConfig: { configVersion: 'audit-risk-config-ui-v1', rules: [], methodology: { sampleSizeBasis: materialOnlyBasis } },
      samplingPlan: { seed: '', method: { method: 'material_entries_only' }, riskScoreTargetThreshold: null, manualAdditions: [] },
    };
    const next = draftWithInputs(typed, inputs, 'method');
    expect(next).toMatchObject({ method: 'material_entries_only', sampleSizeBasis: materialOnlyBasis, expectedMisstatement: '2500', seed: '' });
    expect(next.manualAdditions).toEqual([{ unitId: 'u1' }]);
  });
});

describe('the method inputs of the form now', () => {
  const project = {
    details: { auditObjective: 'Occurrence' },
    engagement: { details: { overallMateriality: '100000.00', performanceMateriality: '75000.00' }, specificMateriality: '75000.00', judgements: [{ assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' }] },
  };
  it('gives the plan the form makes, or none with its refusal', () => {
    const made = currentMethodInputs(project, defaultMethodDraft(), 'revenue', null);
    expect(made.refusal).toBeNull();
    expect(made.drafts.samplingPlan).toMatchObject({ seed: '', method: { method: 'monetary_unit_sampling' } });
    expect(currentMethodInputs(project, { ...defaultMethodDraft(), method: 'random', sampleSize: '0' }, 'revenue', null)).toEqual({
      drafts: { riskConfig: null, samplingPlan: null },
      refusal: 'Requested representative residual sample size must be a whole number of at least 1.',
    });
    expect(currentMethodInputs(null, defaultMethodDraft(), 'revenue', null).refusal).toBe('Open an account first.');
  });

  it.each([
    ['a 63-character seed', 'a'.repeat(63)],
    ['an upper-case seed', ' ' + 'AB'.repeat(32) + ' '],
  ])('carries %s as typed, trimmed, for the build to send: only a save checks its pattern', (_, typed) => {
    const form = { ...defaultMethodDraft(), seed: typed };
    expect(methodFormChecks(form).map((c) => c.field)).toEqual(['seed']);
    const made = currentMethodInputs(project, form, 'revenue', null);
    expect(made.refusal).toBeNull();
    expect(made.drafts.samplingPlan).toMatchObject({ seed: typed.trim(), method: { method: 'monetary_unit_sampling' } });
  });

  it('gives back the inputs last put in while the form still makes the same', () => {
    const first = currentMethodInputs(project, defaultMethodDraft(), 'revenue', null).drafts;
    const seeded = { riskConfig: first.riskConfig, samplingPlan: { ...first.samplingPlan, seed } };
    const form = draftWithInputs(defaultMethodDraft(), seeded);
    expect(currentMethodInputs(project, form, 'revenue', seeded).drafts).toBe(seeded);
    const edited = currentMethodInputs(project, { ...form, expectedMisstatement: '10' }, 'revenue', seeded).drafts;
    expect(edited).not.toBe(seeded);
    expect(edited.samplingPlan).toMatchObject({ seed });
  });
});

describe('following the working paper', () => {
  const draft = (over: object) => ({ ...defaultMethodDraft(), ...over });
  it.each([
    ['cash and bank keeps monetary units', draft({ method: 'monetary_unit_sampling', sampleSize: '9' }), 'cash-and-bank', { method: 'monetary_unit_sampling', sampleSize: '9' }],
    ['cash and bank keeps material entries', draft({ method: 'material_entries_only' }), 'cash-and-bank', { method: 'material_entries_only' }],
    ['cash and bank turns random to monetary units', draft({ method: 'random', sampleSize: '9' }), 'cash-and-bank', { method: 'monetary_unit_sampling', sampleSize: '' }],
    ['cash and bank turns stratified to monetary units', draft({ method: 'stratified' }), 'cash-and-bank', { method: 'monetary_unit_sampling', sampleSize: '' }],
    [
      'another paper turns material entries to monetary units with their basis',
      draft({ method: 'material_entries_only', sampleSizeBasis: materialOnlyBasis }),
      'revenue',
      { method: 'monetary_unit_sampling', sampleSizeBasis: musBasis },
    ],
    ['another paper keeps a basis of its own', draft({ method: 'material_entries_only', sampleSizeBasis: 'Firm table' }), 'ppe', { method: 'monetary_unit_sampling', sampleSizeBasis: 'Firm table' }],
    ['another paper keeps random', draft({ method: 'random', sampleSize: '9' }), 'revenue', { method: 'random', sampleSize: '9' }],
  ])('%s', (_, before, purpose, after) => {
    expect(draftForWorkingPaper(before, purpose)).toMatchObject(after);
  });
});

describe('the cash-and-bank approach', () => {
  const draft = (basis: string) => ({ ...defaultMethodDraft(), method: 'random' as const, sampleSize: '9', sampleSizeBasis: basis });
  it.each([
    ['material entries over an empty basis', 'material_entries_only', ' ', materialOnlyBasis],
    ['material entries over the monetary-unit basis', 'material_entries_only', musBasis, materialOnlyBasis],
    ['material entries over a basis of its own', 'material_entries_only', 'Firm table', 'Firm table'],
    ['monetary units over the material-only basis', 'mus', materialOnlyBasis, musBasis],
    ['monetary units over a basis of its own', 'mus', 'Firm table', 'Firm table'],
  ] as const)('%s', (_, choice, before, after) => {
    expect(draftWithCashApproach(draft(before), choice)).toMatchObject({
      method: choice === 'mus' ? 'monetary_unit_sampling' : choice,
      sampleSize: '',
      sampleSizeBasis: after,
    });
  });

  it('names the choice in its notice', () => {
    expect(cashApproachNotice('material_entries_only')).toBe(
      'Only transactions above performance materiality. Save the method to keep this choice with the section.',
    );
  });
});

describe('the selection method list', () => {
  it('offers the entire population only to operating expenses and never material entries', () => {
    expect(methodOptions('operating-expenses', true).map((o) => o.value)).toEqual(['entire_population', 'random', 'stratified', 'monetary_unit_sampling']);
    expect(methodOptions('revenue', true).map((o) => o.label)).toEqual(['Reproducible random', 'User-defined stratified random', 'Monetary-unit sampling']);
  });

  it('disables monetary units without an open engagement', () => {
    expect(methodOptions('revenue', false).at(-1)).toEqual({ value: 'monetary_unit_sampling', label: 'Monetary-unit sampling — needs an engagement', disabled: true });
  });

  it('puts the monetary-unit basis back when monetary units are chosen over the material-only basis', () => {
    const draft = { ...defaultMethodDraft(), method: 'random' as const, sampleSizeBasis: materialOnlyBasis };
    expect(draftWithMethod(draft, 'monetary_unit_sampling').sampleSizeBasis).toBe(musBasis);
    expect(draftWithMethod(draft, 'stratified').sampleSizeBasis).toBe(materialOnlyBasis);
  });
});

describe('the form checks before a save', () => {
  const draft = (over: object) => ({ ...defaultMethodDraft(), ...over });
  it('passes the prefilled defaults with a blank seed', () => {
    expect(methodFormChecks(defaultMethodDraft())).toEqual([]);
  });

  it.each([
    ['a 63-character seed', { seed: 'a'.repeat(63) }, 'seed', 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.'],
    ['an upper-case seed', { seed: 'AB'.repeat(32) }, 'seed', 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.'],
    ['a seed with a g', { seed: 'g'.repeat(64) }, 'seed', 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.'],
    ['a blank risk level', { assessedRiskLevel: ' ' }, 'assessedRiskLevel', 'Assessed risk level is required.'],
    ['a blank reason', { riskAssessmentReason: '' }, 'riskAssessmentReason', 'Risk assessment reason is required.'],
    ['a blank basis', { sampleSizeBasis: '' }, 'sampleSizeBasis', 'Sample-size basis is required.'],
    ['a blank random size', { method: 'random', sampleSize: '' }, 'sampleSize', 'Requested representative residual sample size is required.'],
    ['a random size of 0', { method: 'random', sampleSize: '0' }, 'sampleSize', 'Requested representative residual sample size must be a whole number of at least 1.'],
    ['a threshold of 0', { riskScoreThreshold: '0' }, 'riskScoreThreshold', 'Risk-score target threshold must be a whole number of at least 1.'],
  ])('stops %s', (_, over, field, message) => {
    expect(methodFormChecks(draft(over))).toEqual([{ field, message }]);
  });

  it('asks no basis of the entire population and no size of other methods', () => {
    expect(methodFormChecks(draft({ method: 'entire_population', sampleSizeBasis: '' }))).toEqual([]);
    expect(methodFormChecks(draft({ method: 'monetary_unit_sampling', sampleSize: 'x', seed: seed }))).toEqual([]);
  });
});
