import { describe, expect, it } from 'vitest';
import { canonicalDecimalText as canonicalDecimal } from '@ledvik/ui-shared/decimal';
import { buildMethod } from './buildInputs';

const judgement = { assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' };
const project = {
  details: { auditObjective: 'Occurrence' },
  engagement: { details: { overallMateriality: '100', performanceMateriality: '75' }, specificMateriality: '75', judgements: [judgement] },
};
const plan = (method: object, seed = ' ab ') => ({ planVersion: 'audit-sampling-plan-ui-v1', seed, method, manualAdditions: [] });
const none = { riskConfig: null, samplingPlan: null };

describe('the method a build runs with', () => {
  it('takes the drafts being edited before the saved draft, the saved plan and the ordinary method', () => {
    const edited = { riskConfig: { configVersion: 'edited' }, samplingPlan: plan({ method: 'random', requestedSize: 5 }) };
    const saved = { methodDraft: { riskConfig: { configVersion: 'draft' }, samplingPlan: plan({ method: 'entire_population' }) } };
    const configured = { riskConfig: { configVersion: 'plan' }, samplingPlan: plan({ method: 'entire_population' }) };
    expect(buildMethod(edited, { ...project, ...saved }, 'revenue').riskConfig.configVersion).toBe('edited');
    expect(buildMethod(none, { ...project, ...saved, ...configured }, 'revenue').riskConfig.configVersion).toBe('draft');
    expect(buildMethod(none, { ...project, ...configured }, 'revenue').riskConfig.configVersion).toBe('plan');
    const ordinary = buildMethod(none, project, 'revenue');
    expect(ordinary.samplingPlan.method).toMatchObject({ method: 'monetary_unit_sampling', judgement: { judgements: [judgement] } });
    expect(ordinary.samplingPlan.seed).toBe('');
  });

  it('refuses with the method form’s refusal rather than build a saved method in its place', () => {
    const saved = { methodDraft: { riskConfig: { configVersion: 'draft' }, samplingPlan: plan({ method: 'entire_population' }) } };
    const refusal = 'Requested representative residual sample size must be a whole number of at least 1.';
    expect(() => buildMethod(none, { ...project, ...saved }, 'revenue', refusal)).toThrow(refusal);
    expect(buildMethod(none, { ...project, ...saved }, 'revenue', null).riskConfig.configVersion).toBe('draft');
  });

  it('trims the seed and sends a typed one as it is otherwise', () => {
    expect(buildMethod({ riskConfig: {}, samplingPlan: plan({ method: 'entire_population' }, ' ABC ') }, project, '').samplingPlan.seed).toBe('ABC');
  });

  it.each([
    [{ method: 'material_entries_only' }, 'revenue', 'Only material entries is available for cash and bank.'],
    [{ method: 'stratified', strata: [], unassigned: { policy: 'exclude_with_issue' } }, 'revenue', 'Add at least one user-defined stratum.'],
    [{ method: 'monetary_unit_sampling', judgement: { judgements: [] } }, 'revenue', 'Select at least one assertion to test before sampling by monetary unit.'],
  ])('refuses %j for %s', (method, purpose, message) => {
    expect(() => buildMethod({ riskConfig: {}, samplingPlan: plan(method) }, project, purpose)).toThrow(message);
  });

  it('lets a cash-and-bank section build on material entries only', () => {
    expect(buildMethod({ riskConfig: {}, samplingPlan: plan({ method: 'material_entries_only' }) }, project, 'cash-and-bank').samplingPlan.method).toEqual({
      method: 'material_entries_only',
    });
  });

  it('refuses an ordinary method for a section without a graded assertion', () => {
    expect(() => buildMethod(none, { ...project, engagement: { ...project.engagement, judgements: [] } }, 'revenue')).toThrow(
      'Select at least one assertion to test before sampling by monetary unit.',
    );
  });
});

describe('the amounts the engine reads', () => {
  it('sends the engagement amounts and the monetary-unit materiality in canonical form', () => {
    const facts = { ...project.engagement, details: { overallMateriality: '100000.00', performanceMateriality: '75000.50' }, specificMateriality: '75000.000' };
    const built = buildMethod(none, { ...project, engagement: facts }, 'revenue');
    expect(built.riskConfig.methodology).toMatchObject({ materiality: '100000', performanceMateriality: '75000.5', expectedMisstatement: null });
    expect(built.samplingPlan.method).toMatchObject({ judgement: { specificMateriality: '75000' } });
  });

  it.each([
    ['75000.00', '75000'],
    ['-0.50', '-0.5'],
    ['0.000', '0'],
    ['-0.0', '0'],
    ['12', '12'],
    ['R 12', 'R 12'],
  ])('%s reads as %s', (text, canonical) => {
    expect(canonicalDecimal(text)).toBe(canonical);
  });
});
