import { describe, expect, it } from 'vitest';
import { buildReadiness, reviewPeriodTankControls, type ReadinessInput } from './readiness';
import type { LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import type { TankWeek } from '../tanks/tankWeeks';

const accounts: LedgerAccount[] = [
  { id: 'tank-1', kind: 'tank', label: 'T1', active: true },
  { id: 'var', kind: 'unexplained_variance', label: 'Variance', active: true },
  { id: 'mach', kind: 'machine', label: 'M', active: true },
];
const mv = (id: string, type: LitreMovement['type'], date: string, litresMl: number, from: string, to: string, extra: Partial<LitreMovement> = {}): LitreMovement => ({
  id,
  type,
  status: 'posted',
  date,
  litresMl,
  sourceAccountId: from,
  destinationAccountId: to,
  memo: '',
  createdAt: '',
  postedAt: '',
  ...extra,
});
const week = (id: string, isoWeek: string, weekStart: string, weekEnd: string, acceptedClosingMl: number | null, openingMl = 10_000): TankWeek => ({
  id,
  tankAccountId: 'tank-1',
  tankEntityId: 'e1',
  isoWeek,
  weekStart,
  weekEnd,
  openingMl,
  physicalClosingMl: acceptedClosingMl,
  acceptedClosingMl,
  notes: '',
});

describe('period tank controls', () => {
  it('finds uncovered issues, unaccepted weeks and each adjustment problem', () => {
    const weeks = [
      week('w1', '2027-W09', '2027-03-01', '2027-03-07', 9_000),
      week('w2', '2027-W10', '2027-03-08', '2027-03-14', 8_000),
      week('w3', '2027-W11', '2027-03-15', '2027-03-21', null),
      week('w4', '2027-W12', '2027-03-22', '2027-03-28', 9_000),
      week('w5', '2027-W13', '2027-03-29', '2027-04-04', 0, 0),
    ];
    const movements = [
      mv('i1', 'tank_issue', '2027-03-02', 1_000, 'tank-1', 'mach'),
      mv('i2', 'tank_issue', '2027-02-27', 1_000, 'tank-1', 'mach'),
      // w2 opens at w1's 9 000 and closes 500 short, with two linked adjustments
      mv('i3', 'tank_issue', '2027-03-09', 500, 'tank-1', 'mach'),
      mv('v2a', 'variance', '2027-03-14', 500, 'tank-1', 'var', { tankWeekId: 'w2' }),
      mv('v2b', 'variance', '2027-03-14', 500, 'tank-1', 'var', { tankWeekId: 'w2' }),
      // w4 follows an unaccepted week, opens at its own 10 000 and closes 1 000 short without an adjustment;
      // w5 ends after the period
      mv('i5', 'tank_issue', '2027-03-30', 1_000, 'tank-1', 'mach'),
    ];
    const tc = reviewPeriodTankControls('2027-03-01', '2027-03-31', accounts, movements, weeks);
    expect(tc.relevantWeeks.map((w) => w.id)).toEqual(['w1', 'w2', 'w3', 'w4']);
    expect(tc.uncoveredTankIssueMovements.map((m) => m.id)).toEqual([]);
    expect(tc.missingAcceptedClosingWeeks.map((w) => w.id)).toEqual(['w3']);
    expect(tc.adjustmentProblems.map((p) => [p.week.id, p.reason, p.rawVarianceMl, p.currentAdjustmentCount])).toEqual([
      ['w2', 'multiple', -500, 2],
      ['w4', 'missing', -1_000, 0],
    ]);
  });

  it('reports an issue outside every tank week of its tank', () => {
    const tc = reviewPeriodTankControls('2027-03-01', '2027-03-31', accounts, [mv('i1', 'tank_issue', '2027-03-20', 1, 'tank-1', 'mach')], [
      week('w1', '2027-W09', '2027-03-01', '2027-03-07', null),
    ]);
    expect(tc.uncoveredTankIssueMovements.map((m) => m.id)).toEqual(['i1']);
  });

  it.each([
    ['mismatched', [mv('v', 'variance', '2027-03-07', 400, 'tank-1', 'var', { tankWeekId: 'w1' })], 'mismatched'],
    ['correct', [mv('v', 'variance', '2027-03-07', 500, 'tank-1', 'var', { tankWeekId: 'w1' })], null],
    ['wrong direction', [mv('v', 'variance', '2027-03-07', 500, 'var', 'tank-1', { tankWeekId: 'w1' })], 'mismatched'],
  ])('a %s adjustment of a shortage', (_name, adjustments, reason) => {
    const tc = reviewPeriodTankControls('2027-03-01', '2027-03-31', accounts, adjustments, [week('w1', '2027-W09', '2027-03-01', '2027-03-07', 9_500)]);
    expect(tc.adjustmentProblems.map((p) => p.reason)).toEqual(reason ? [reason] : []);
  });

  it('flags negative expected stock before anything else and gives nothing without period dates', () => {
    const weeks = [week('w1', '2027-W09', '2027-03-01', '2027-03-07', 0, 0)];
    const movements = [mv('i1', 'tank_issue', '2027-03-02', 1_000, 'tank-1', 'mach')];
    expect(reviewPeriodTankControls('2027-03-01', '2027-03-31', accounts, movements, weeks).adjustmentProblems.map((p) => p.reason)).toEqual(['negative_stock']);
    expect(reviewPeriodTankControls('2027-03-31', '2027-03-01', accounts, movements, weeks)).toEqual({
      relevantWeeks: [],
      uncoveredTankIssueMovements: [],
      missingAcceptedClosingWeeks: [],
      adjustmentProblems: [],
    });
  });
});

describe('readiness', () => {
  const ready: ReadinessInput = {
    business: { vatNumber: '4123456789', dieselRefundRegistered: true },
    periodStart: '2027-03-01',
    periodEnd: '2027-03-31',
    purchases: [{}],
    unresolvedLitres: 0,
    openExceptions: [],
    refundRate: 4,
    rateErrors: [],
  };

  it('runs the checks in order, the optional ones only when given', () => {
    expect(buildReadiness(ready).checks.map((c) => c.id)).toEqual(['vat-number', 'diesel-registered', 'vat-period', 'purchases-in-period', 'pending-review', 'open-exceptions', 'refund-rate']);
    const all = buildReadiness({ ...ready, conservationOk: true, signedOff: true, signoffStale: false, ledger: { accounts, movements: [], tankWeeks: [] } });
    expect(all.checks.map((c) => c.id)).toEqual([
      'vat-number',
      'diesel-registered',
      'vat-period',
      'purchases-in-period',
      'pending-review',
      'eligibility-conservation',
      'eligibility-signoff',
      'open-exceptions',
      'tank-week-coverage',
      'tank-weeks-accepted',
      'tank-week-adjustments',
      'refund-rate',
    ]);
    expect(all.status).toBe('Ready');
  });

  it.each([
    ['vat-number', { business: { vatNumber: '  ', dieselRefundRegistered: true } }, 'high', 'The claimant must be a registered VAT vendor. Capture the VAT number in Company Setup.'],
    ['purchases-in-period', { purchases: [] }, 'review', 'No diesel purchases fall inside 2027-03-01 to 2027-03-31. A claim needs supported purchase invoices for the period.'],
    ['pending-review', { unresolvedLitres: 1234.5 }, 'review', '1,234.5 L of issued diesel is unreviewed, stale, or pending information and cannot be claimed yet.'],
    ['eligibility-signoff', { signedOff: false, signoffStale: true }, 'review', 'The prior eligibility sign-off is stale because issue facts or reviews changed.'],
    ['eligibility-signoff', { signedOff: false, signoffStale: false }, 'review', "Complete every item review, then sign off the selected period's eligibility."],
    ['open-exceptions', { openExceptions: [{}, {}] }, 'high', '2 open exceptions must be reviewed, corrected, approved, or excluded before the period is claim-ready.'],
    ['refund-rate', { refundRate: 0 }, 'review', 'Enter the current SARS diesel refund rate (R/litre) before relying on the estimated refund. The rate is never hard-coded.'],
    ['refund-rate', { rateErrors: ['A.', 'B.'] }, 'review', 'A. B.'],
  ] as [string, Partial<ReadinessInput>, string, string][])('%s fails as %s', (id, change, severity, detail) => {
    const result = buildReadiness({ ...ready, ...change });
    expect(result.failedChecks.map((c) => [c.id, c.failureSeverity, c.detail])).toEqual([[id, severity, detail]]);
    expect(result.status).toBe(severity === 'high' ? 'HighRisk' : 'NeedsReview');
  });

  it('passes purchases without a valid period and fails the period itself', () => {
    const result = buildReadiness({ ...ready, periodStart: undefined, purchases: [] });
    expect(result.failedChecks.map((c) => c.id)).toEqual(['vat-period']);
  });

  it('joins the tank lists and writes reasons with their first underscore as a space', () => {
    const weeks = [week('w1', '2027-W09', '2027-03-01', '2027-03-07', 0, 0), week('w2', '2027-W10', '2027-03-08', '2027-03-14', null)];
    const movements = [mv('i1', 'tank_issue', '2027-03-02', 1_000, 'tank-1', 'mach'), mv('i9', 'tank_issue', '2027-03-20', 1, 'tank-1', 'mach'), mv('i8', 'garage_fill', '2027-03-21', 1, 'tank-1', 'mach')];
    const checks = buildReadiness({ ...ready, ledger: { accounts, movements, tankWeeks: weeks } }).failedChecks;
    expect(checks.map((c) => c.detail)).toEqual([
      '2 posted controlled-tank issues in the selected period have no covering tank week: i9 (20/03/2027), i8 (21/03/2027).',
      '1 tank week closing in the selected period still needs deliberate dip acceptance: 2027-W10 (tank-1).',
      '1 accepted tank week has negative expected stock or a missing, duplicate, or mismatched linked variance adjustment: 2027-W09 (tank-1: negative stock).',
    ]);
  });
});
