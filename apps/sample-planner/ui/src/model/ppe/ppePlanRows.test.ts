import { describe, expect, it } from 'vitest';
import {
  changePpeRole,
  choosePpeTreatment,
  confirmPpeRows,
  newPpeRow,
  ppePlanToSend,
  relistPpeRows,
  suggestPpeRole,
  type PpeSamplingPlan,
} from './ppePlanRows';

describe('suggestPpeRole', () => {
  it.each([
    ['-1200.00', 'accumulated-depreciation'],
    ['(1200.00)', 'accumulated-depreciation'],
    ['( 1,200.00 )', 'accumulated-depreciation'],
    ['-0.01', 'accumulated-depreciation'],
    ['1200.00', 'cost'],
    ['1,200.00', 'cost'],
    [' 7 ', 'cost'],
    ['0.00', 'unresolved'],
    ['-0', 'unresolved'],
    ['(0.00)', 'unresolved'],
    ['-', 'unresolved'],
    ['', 'unresolved'],
    ['()', 'unresolved'],
    ['No GL postings', 'unresolved'],
    ['Infinity', 'unresolved'],
    ['0x10', 'unresolved'],
    ['12-3', 'unresolved'],
  ])('%j suggests %s', (movement, role) => {
    expect(suggestPpeRole(movement)).toBe(role);
  });
});

describe('PPE plan rows', () => {
  const accounts = [
    { accountCode: '1200', accountName: 'Vehicles', netMovement: '5000.00' },
    { accountCode: '1210', accountName: 'Vehicles: depreciation', netMovement: '-800.00' },
    { accountCode: '1300', accountName: 'Land', netMovement: 'No GL postings' },
  ];

  it('starts a row with its suggestion as the role, none for an unresolved one', () => {
    expect(accounts.map(newPpeRow).map((row) => [row.role, row.suggestedRole, row.confirmed])).toEqual([
      ['cost', 'cost', false],
      ['accumulated-depreciation', 'accumulated-depreciation', false],
      ['', 'unresolved', false],
    ]);
  });

  it('keeps a chosen role and its confirmation when the accounts are listed again, and drops unlisted rows', () => {
    const confirmed = confirmPpeRows(
      changePpeRole({ treatment: 'exclude-accumulated-depreciation', accounts: accounts.map(newPpeRow) }, '1300', 'cost'),
    );
    expect(confirmed).not.toBeNull();
    const relisted = relistPpeRows(confirmed!.accounts, [
      { accountCode: '1300', accountName: 'Land and buildings', netMovement: '10.00' },
      { accountCode: '1400', accountName: 'Computers', netMovement: '(3.00)' },
    ]);
    expect(relisted).toEqual([
      {
        accountCode: '1300',
        accountName: 'Land and buildings',
        netMovement: '10.00',
        role: 'cost',
        suggestedRole: 'cost',
        confirmed: true,
      },
      {
        accountCode: '1400',
        accountName: 'Computers',
        netMovement: '(3.00)',
        role: 'accumulated-depreciation',
        suggestedRole: 'accumulated-depreciation',
        confirmed: false,
      },
    ]);
  });

  it('asks again for confirmation after a treatment or role change, and confirms only complete roles', () => {
    const plan: PpeSamplingPlan = { treatment: '', accounts: accounts.map(newPpeRow) };
    expect(confirmPpeRows(plan)).toBeNull();
    const complete = confirmPpeRows(changePpeRole(plan, '1300', 'cost'))!;
    expect(complete.accounts.every((row) => row.confirmed)).toBe(true);
    const treated = choosePpeTreatment(complete, 'include-accumulated-depreciation');
    expect(treated.accounts.some((row) => row.confirmed)).toBe(false);
    const changed = changePpeRole(complete, '1200', 'accumulated-depreciation');
    expect(changed.accounts.map((row) => row.confirmed)).toEqual([false, true, true]);
  });

  it('sends nothing without a treatment and cleans roles outside the vocabulary', () => {
    const odd: PpeSamplingPlan = {
      treatment: 'include-accumulated-depreciation',
      accounts: [{ ...newPpeRow(accounts[0]), role: 'Cost', suggestedRole: 'maybe' }],
    };
    expect(ppePlanToSend({ ...odd, treatment: 'INCLUDE-ACCUMULATED-DEPRECIATION' })).toBeNull();
    expect(ppePlanToSend(odd)!.accounts[0]).toMatchObject({ role: '', suggestedRole: 'unresolved' });
  });
});
