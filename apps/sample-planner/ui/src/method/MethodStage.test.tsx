import { describe, expect, it } from 'vitest';
import { buttonDisabled as disabled, drawInWindow } from '../planner/drawnScreen';
import type { PlannerContextValue } from '../planner/plannerContext';
import { defaultMethodDraft } from '../model/method/methodDraft';
import { MethodStage } from './MethodStage';

const project = {
  projectId: 'revenue',
  status: 'in_progress',
  details: { auditObjective: 'Occurrence' },
  engagement: { specificMateriality: '75000.00', judgements: [{ assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' }] },
};

/** The stage drawn once in a window whose state is `over`. */
function draw(over: Partial<PlannerContextValue>): string {
  const value = {
    desktop: true,
    busy: false,
    engagement: { engagementId: 'e-1', details: { preparer: 'AB', performanceMateriality: '75000.00' } },
    engagementPath: '/papers/audit-engagement.json',
    accountId: 'revenue',
    project,
    purpose: 'revenue',
    methodForm: defaultMethodDraft(),
    reconciliationCodes: [],
    samplingCodes: [],
    ppePlan: null,
    currentProject: () => project,
    currentEngagement: () => null,
    ...over,
  } as unknown as PlannerContextValue;
  return drawInWindow(<MethodStage />, value);
}

describe('the method stage as drawn', () => {
  it('without the desktop program: the seed and save buttons are disabled and the note says why', () => {
    const html = draw({ desktop: false });
    expect(html).toContain('Saving the method needs the desktop program.');
    expect(disabled(html, 'Generate secure seed')).toBe(true);
    expect(disabled(html, 'Save method and continue')).toBe(true);
  });

  it('while busy: the buttons wait and the note says to save when the work ends', () => {
    const html = draw({ busy: true });
    expect(html).toContain('The planner is still working. Save the method when it finishes.');
    for (const name of ['Generate secure seed', 'Save method and continue', 'Add rule', 'Add manual item']) {
      expect(disabled(html, name), name).toBe(true);
    }
  });

  it('with the desktop program and a graded section: the buttons are free and no note stands', () => {
    const html = draw({});
    expect(html).not.toContain('needs the desktop program');
    expect(html).not.toContain('still working');
    expect(disabled(html, 'Save method and continue')).toBe(false);
    expect(disabled(html, 'Generate secure seed')).toBe(false);
    expect(html).not.toContain('No assertions are graded for this section yet.');
  });

  it('shows the entire-population notes and no basis for operating expenses on that method', () => {
    const html = draw({ purpose: 'operating-expenses', methodForm: { ...defaultMethodDraft(), method: 'entire_population' } });
    expect(html).toContain('Entire population selected. Every eligible monetary entry is selected;');
    expect(html).toContain('It is a selection method, not completed testing');
    expect(html).not.toContain('Sample-size basis');
    expect(html).toContain('<option value="entire_population" selected="">Select entire population</option>');
  });

  it('marks monetary units as needing an engagement when none is open', () => {
    const html = draw({ engagement: null });
    expect(html).toContain('<option value="monetary_unit_sampling" disabled="" selected="">Monetary-unit sampling — needs an engagement</option>');
  });

  it('shows the stratum form only for the stratified method and the size box only for random', () => {
    expect(draw({})).not.toContain('Add amount-band stratum');
    expect(draw({ methodForm: { ...defaultMethodDraft(), method: 'stratified' } })).toContain('Add amount-band stratum');
    expect(draw({ methodForm: { ...defaultMethodDraft(), method: 'random' } })).toContain('Requested representative residual sample size (required)');
    expect(draw({})).not.toContain('Requested representative residual sample size');
  });
});
