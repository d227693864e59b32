import { describe, expect, it } from 'vitest';
import { isExpenseGroup, preparerOf, recordedStatus, yearEndOf } from './useTrialBalanceFlow';

describe('the trial-balance steps', () => {
  it('states the recorded comparison with the path as given', () => {
    expect(recordedStatus('/papers/tb.xlsx', true)).toBe(
      'The population reconciles to /papers/tb.xlsx: every account agrees. The tie-out is saved against this section — the next finalised run freezes it.',
    );
    expect(recordedStatus('/papers/tb.xlsx', false)).toBe(
      'Read /papers/tb.xlsx. The population does NOT reconcile. The comparison is saved; resolve the differences and reconcile again before sampling.',
    );
  });

  it('knows a group of an expense plan, the preparer and the year end', () => {
    const engagement = {
      details: { preparer: 'Not recorded', financialYearEnd: '2024-06-30' },
      expensePlans: [{ parentAccountId: 'opex', groups: [{ groupId: 'g-1', name: 'Rent', accountCodes: ['6100'] }] }],
    };
    expect(isExpenseGroup(engagement, 'opex::expenses::g-1')).toBe(true);
    expect(isExpenseGroup(engagement, 'opex::expenses::general')).toBe(true);
    expect(isExpenseGroup(engagement, 'opex')).toBe(false);
    expect(isExpenseGroup(engagement, 'g-1')).toBe(false);
    expect(isExpenseGroup(null, 'opex::expenses::g-1')).toBe(false);
    expect(preparerOf(engagement)).toBe('');
    expect(preparerOf({ details: { preparer: 'Ana' } })).toBe('Ana');
    expect(yearEndOf(engagement)).toBe('2024-06-30');
  });
});
