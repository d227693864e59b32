import { describe, expect, it } from 'vitest';
import {
  emptyFinaliseForm,
  expenseGroupDefinition,
  finaliseDisabled,
  finaliseRequest,
  finaliseView,
  finalisedMessage,
  finalisedNotice,
  latestRunFigures,
  methodInputs,
  projectResult,
  reopenDisabled,
  skippedSidesOf,
  snapshotRows,
} from './finaliseRules';

const snapshot = (n: number) => ({
  snapshotId: `snap-${n}`,
  finalisedAt: `2025-04-0${n}T09:00:00Z`,
  finalisedBy: 'Ana',
  population: { populationFingerprint: 'p'.repeat(64) },
  sampleRun: { runId: `R${n}`, revision: n, recordFingerprint: '0123456789abcdef'.repeat(4) },
});

describe('the latest run and the snapshot table', () => {
  it('shows the first 16 characters of a 64-character fingerprint', () => {
    expect(latestRunFigures(snapshot(2))).toEqual({ runId: 'R2', revision: '2', finalisedBy: 'Ana', recordFingerprint: '0123456789abcdef' });
    expect(snapshotRows({ finalisedSnapshots: [snapshot(1), snapshot(2)] })).toEqual([
      ['snap-1', 'R1', '1', '2025-04-01T09:00:00Z', 'p'.repeat(16)],
      ['snap-2', 'R2', '2', '2025-04-02T09:00:00Z', 'p'.repeat(16)],
    ]);
  });

  const unresolved = { debit: { population: { controlTotal: { status: 'difference_unresolved' } } }, credit: null };
  it.each([
    ['a draft', { status: 'in_progress', finalisedSnapshots: [] }, null, { finaliseForm: true, revisionNote: false, overrideCard: false, reopenForm: false, snapshotTable: false }],
    ['a reopened project', { status: 'reopened', finalisedSnapshots: [snapshot(1)] }, null, { finaliseForm: true, revisionNote: true, overrideCard: false, reopenForm: false, snapshotTable: true }],
    ['a finalised project', { status: 'finalised', finalisedSnapshots: [snapshot(1)] }, unresolved, { finaliseForm: false, revisionNote: false, overrideCard: false, reopenForm: true, snapshotTable: true }],
    ['a reviewed side with an unresolved control total', { status: 'in_progress', finalisedSnapshots: [] }, unresolved, { finaliseForm: true, revisionNote: false, overrideCard: true, reopenForm: false, snapshotTable: false }],
    // The project's own earlier population is not what the pair finalises.
    ['an unresolved project population only', { status: 'in_progress', finalisedSnapshots: [], population: { controlTotal: { status: 'difference_unresolved' } } }, { debit: { population: { controlTotal: { status: 'no_control_total_available' } } } }, { finaliseForm: true, revisionNote: false, overrideCard: false, reopenForm: false, snapshotTable: false }],
  ])('%s', (_label, project, review, view) => {
    expect(finaliseView(project, review)).toEqual(view);
  });
});

describe('the buttons', () => {
  it.each([
    [{ desktop: true, busy: false, reviewHeld: true, gate: null }, false],
    [{ desktop: false, busy: false, reviewHeld: true, gate: null }, true],
    [{ desktop: true, busy: true, reviewHeld: true, gate: null }, true],
    [{ desktop: true, busy: false, reviewHeld: false, gate: null }, true],
    [{ desktop: true, busy: false, reviewHeld: true, gate: 'Reconcile first.' }, true],
  ])('finalise with %j is off: %s', (facts, off) => {
    expect(finaliseDisabled(facts)).toBe(off);
  });

  it('keeps reopen off while busy or outside the desktop app', () => {
    expect(reopenDisabled({ desktop: true, busy: false })).toBe(false);
    expect(reopenDisabled({ desktop: true, busy: true })).toBe(true);
    expect(reopenDisabled({ desktop: false, busy: false })).toBe(true);
  });
});

describe('what a finalisation sends', () => {
  const form = { ...emptyFinaliseForm, runId: ' R2 ', actor: ' Ana ', overrideReason: ' Known cut-off ', policyReference: ' FP-7 ' };
  const review = { reviewFingerprint: 'e'.repeat(64) };

  it('sends the trimmed override only when a reviewed side’s control total is unresolved', () => {
    const unresolved = { ...review, credit: { population: { controlTotal: { status: 'difference_unresolved' } } } };
    expect(finaliseRequest(['6100'], null, form, unresolved)).toMatchObject({
      runId: 'R2',
      actor: 'Ana',
      firmPolicyOverride: { reason: 'Known cut-off', policyReference: 'FP-7' },
      expectedReviewFingerprint: 'e'.repeat(64),
    });
    const reconciled = { ...review, debit: { population: { controlTotal: { status: 'reconciled' } } } };
    expect(finaliseRequest(['6100'], null, form, reconciled).firmPolicyOverride).toBeNull();
    expect(finaliseRequest(['6100'], null, form, review).firmPolicyOverride).toBeNull();
  });

  it('defines both sides, and an expense group keeps its own definition', () => {
    const plain = finaliseRequest(['6100', '6200'], null, form, review);
    expect(plain.debitDefinition).toEqual({
      samplingUnit: 'line',
      sourceScope: 'account_or_filtered_extract',
      requestFullGlBalanceCheck: false,
      controlTotal: { availability: 'unavailable' },
      accountCodes: ['6100', '6200'],
      signScope: 'debits',
    });
    expect(plain.creditDefinition.signScope).toBe('credits');
    const group = { samplingUnit: 'line', sourceScope: 'full_general_ledger', requestFullGlBalanceCheck: true, accountCodes: ['x'] };
    expect(finaliseRequest(['6200'], group, form, review).debitDefinition).toMatchObject({
      sourceScope: 'full_general_ledger',
      requestFullGlBalanceCheck: true,
      accountCodes: ['6200'],
    });
  });

  it('knows an expense group section by its plan', () => {
    const engagement = { expensePlans: [{ parentAccountId: 'opex', groups: [{ groupId: 't' }] }] };
    const project = { populationDefinition: { sourceScope: 'full_general_ledger' } };
    expect(expenseGroupDefinition(engagement, 'opex::expenses::t', project)).toEqual(project.populationDefinition);
    expect(expenseGroupDefinition(engagement, 'opex::expenses::general', project)).toEqual(project.populationDefinition);
    expect(expenseGroupDefinition(engagement, 'opex', project)).toBeNull();
    expect(expenseGroupDefinition(engagement, 'opex::expenses::gone', project)).toBeNull();
  });

  it('takes the method form first, then the stored method, then the draft', () => {
    const r = { configVersion: 'a' };
    const p = { planVersion: 'b' };
    expect(methodInputs({ riskConfig: r, samplingPlan: p }, {})).toEqual({ riskConfig: r, samplingPlan: p });
    expect(methodInputs({ riskConfig: null, samplingPlan: null }, { riskConfig: r, samplingPlan: p })).toEqual({ riskConfig: r, samplingPlan: p });
    expect(methodInputs({ riskConfig: null, samplingPlan: null }, { methodDraft: { riskConfig: r, samplingPlan: p } })).toEqual({ riskConfig: r, samplingPlan: p });
    expect(methodInputs({ riskConfig: null, samplingPlan: null }, {})).toBeNull();
  });
});

describe('after a finalisation', () => {
  it('reads the workspace and the skipped sides', () => {
    const result = { workspace: { project: { projectId: 'p' }, validationIssues: [], notice: '' }, outcome: { skippedSides: [{ side: 'Credits', reason: 'No credits.' }] } };
    expect(projectResult(result).project).toEqual({ projectId: 'p' });
    expect(skippedSidesOf(result)).toEqual([{ side: 'Credits', reason: 'No credits.' }]);
    expect(() => projectResult({})).toThrow();
  });

  it.each([
    [[], finalisedMessage],
    [[{ side: 'Credits', reason: 'No credits.' }], 'Run finalised. No credits.'],
    [[{ side: 'Debits', reason: 'A.' }, { side: 'Credits', reason: 'B.' }], 'Run finalised. A. B.'],
    [[{ side: 'Debits', reason: ' A. ' }, { side: 'Credits', reason: '' }], 'Run finalised. A.'],
  ])('skipped %j', (skipped, notice) => {
    expect(finalisedNotice(skipped)).toBe(notice);
  });
});
