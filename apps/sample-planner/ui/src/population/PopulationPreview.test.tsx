import { describe, expect, it } from 'vitest';
import { buttonDisabled as disabled, drawInWindow } from '../planner/drawnScreen';
import type { PlannerContextValue } from '../planner/plannerContext';
import { PopulationPreview } from './PopulationPreview';

const project = { projectId: 'sales', status: 'in_progress', details: { auditObjective: 'Occurrence' } };
const note = 'Building both sides needs the Ledvik Sample Planner desktop program.';

/** The stage drawn once in a window whose state is `over`. */
function draw(over: Partial<PlannerContextValue>): string {
  const value = {
    desktop: true,
    busy: false,
    engagement: { engagementId: 'e-1', details: { preparer: 'AB' }, ledger: { ledgerFingerprint: 'f' }, accounts: [] },
    engagementPath: '/papers/audit-engagement.json',
    accountId: 'sales',
    project,
    purpose: 'revenue',
    tickedCodes: ['4000'],
    samplingCodes: ['4000'],
    ppePlan: null,
    drafts: { riskConfig: null, samplingPlan: null },
    methodRefusal: null,
    preview: null,
    samplingGate: null,
    ledgerView: { accounts: [{ accountCode: '4000', accountName: 'Sales' }] },
    currentProject: () => project,
    currentEngagement: () => null,
    ...over,
  } as unknown as PlannerContextValue;
  return drawInWindow(<PopulationPreview />, value);
}

describe('stage 03 as drawn', () => {
  it('without the desktop program: the build button is disabled and the note says why', () => {
    const html = draw({ desktop: false });
    expect(disabled(html, 'Build both sides')).toBe(true);
    expect(html).toContain(note);
  });

  it('with the desktop program and a ledger: the build button is free and no note stands', () => {
    const html = draw({});
    expect(disabled(html, 'Build both sides')).toBe(false);
    expect(html).not.toContain(note);
  });
});
