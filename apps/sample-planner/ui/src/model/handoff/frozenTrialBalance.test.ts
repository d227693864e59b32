import { describe, expect, it } from 'vitest';
import { frozenTrialBalance } from './sideRows';

const snapshot = (basis: string, role: string, extra: Record<string, unknown> = {}) => ({
  snapshotId: 'snap-1',
  snapshotFingerprint: 'f'.repeat(64),
  trialBalanceReconciliation: {
    readingReference: { accountId: 'acc-revenue', basis, version: 3 },
    measureEvidence: { selection: { currentRole: role } },
    sourceFile: 'tb.xlsx',
    sheetName: 'TB',
    actor: 'Ana',
    reconciledAt: '2026-03-01T09:00:00Z',
    report: {
      accounts: [
        { accountCode: '4000', accountName: 'Sales', trialBalance: '-150', priorBalance: '-90', ledgerMovement: '-150', expectedClosing: '-240', openingBlankReadAsNil: true },
        { accountCode: '5000', trialBalance: '12.50', ledgerMovement: '12.50' },
      ],
    },
    ...extra,
  },
});

describe('the frozen trial-balance evidence of a finalised side', () => {
  it.each([
    // basis, role, prior of 4000, opening of 4000
    ['closing', 'closing', '-90', null],
    ['opening_plus_movement', 'closing', '-90', '-90'],
    ['closing', 'movementFromBalances', '-90', '-90'],
    ['movement', 'movementFromBalances', null, '-90'],
  ] as const)('basis %s with role %s', (basis, role, prior, opening) => {
    const frozen = frozenTrialBalance('p1', snapshot(basis, role))!;
    expect(Object.keys(frozen)).toEqual([
      'version', 'context', 'readingReference', 'measureEvidence', 'sourceFile', 'sheetName', 'actor', 'reconciledAt', 'comparisons',
    ]);
    expect(frozen.context).toEqual({ version: 1, projectId: 'p1', accountId: 'acc-revenue', snapshotId: 'snap-1', snapshotFingerprint: 'f'.repeat(64) });
    expect(frozen.comparisons).toEqual([
      { accountCode: '4000', accountName: 'Sales', current: '-150', prior, opening, ledgerMovement: '-150', expectedClosing: '-240', openingBlankReadAsNil: true },
      { accountCode: '5000', accountName: null, current: '12.50', prior: null, opening: null, ledgerMovement: '12.50', expectedClosing: null },
    ]);
  });

  it('is not there without a reading reference or measure evidence', () => {
    expect(frozenTrialBalance('p1', { snapshotId: 's' })).toBeUndefined();
    expect(frozenTrialBalance('p1', snapshot('closing', 'closing', { readingReference: null }))).toBeUndefined();
    expect(frozenTrialBalance('p1', snapshot('closing', 'closing', { measureEvidence: undefined }))).toBeUndefined();
  });
});
