import { describe, expect, it } from 'vitest';
import { ppeReadiness, reconciliationScope, samplingCodes, type PpePlan } from './sectionScope';

const plan = (treatment: PpePlan['treatment'], rows: [string, PpePlan['accounts'][number]['role'], boolean][]): PpePlan => ({
  treatment,
  accounts: rows.map(([accountCode, role, confirmed]) => ({
    accountCode,
    accountName: accountCode,
    netMovement: '0',
    role,
    suggestedRole: 'unresolved',
    confirmed,
  })),
});

describe('section scope', () => {
  it('reconciles the ticked codes or the whole ledger, and samples without excluded depreciation', () => {
    expect(reconciliationScope([], ['1', '2'])).toEqual(['1', '2']);
    expect(reconciliationScope(['2'], ['1', '2'])).toEqual(['2']);
    const p = plan('exclude-accumulated-depreciation', [['1000', 'cost', true], ['1010', 'accumulated-depreciation', true]]);
    expect(samplingCodes('ppe', ['1000', '1010'], p)).toEqual(['1000']);
    expect(samplingCodes('ppe', ['1000', '1010'], { ...p, treatment: 'include-accumulated-depreciation' })).toEqual(['1000', '1010']);
    expect(samplingCodes('revenue', ['1000', '1010'], p)).toEqual(['1000', '1010']);
  });

  it.each([
    [null, ['1000'], 'Choose how accumulated depreciation is treated before continuing.'],
    [plan('include-accumulated-depreciation', []), [], 'Tick the property, plant and equipment accounts before continuing. Leaving them unticked would test the whole ledger.'],
    [plan('include-accumulated-depreciation', [['1000', 'cost', false]]), ['1000'], 'Confirm which accounts are cost and which are accumulated depreciation before continuing.'],
    [plan('include-accumulated-depreciation', [['1000', '', true]]), ['1000'], 'Confirm which accounts are cost and which are accumulated depreciation before continuing.'],
    [plan('exclude-accumulated-depreciation', [['1010', 'accumulated-depreciation', true]]), ['1010'], 'The additions and disposals sample needs at least one cost account.'],
    [plan('exclude-accumulated-depreciation', [['1000', 'cost', true], ['1010', 'accumulated-depreciation', true]]), ['1000', '1010'], null],
  ] as const)('PPE readiness %#', (p, ticked, message) => {
    expect(ppeReadiness('ppe', p, ticked)).toBe(message);
  });
});
