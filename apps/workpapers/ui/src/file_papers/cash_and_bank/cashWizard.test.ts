import { describe, expect, it } from 'vitest';

import { newCashAccount } from './cashPaper';
import { accountFromLine, placeAccounts, unmarkedRefusal } from './cashWizard';

const line = (code: string, name: string, current: string | null = '10', prior: string | null = '5') => ({
  id: `imported:1:${code}`, code, name, sectionId: 'unsectioned' as const, sectionName: 'Not yet in a section' as const, current, prior,
});

describe('placing the wizard accounts', () => {
  const saved = { ...newCashAccount({ code: '8400', name: 'FNB cheque', current: '1', prior: '1' }, 'fx'), currency: 'USD', statementRand: '99', leadExplanation: 'Kept' };
  const petty = newCashAccount({ code: '8100', name: 'Petty cash', current: '1', prior: '1' }, 'cash');
  const paper = { accounts: [saved, petty] };

  it('a matching line keeps the account and its work, and takes the figures and the kind', () => {
    const bank = accountFromLine(paper, line('06/8400', 'FNB current'), 'bank');
    expect(bank).toMatchObject({ id: 'tb:8400', code: '06/8400', name: 'FNB current', kind: 'bank', currency: 'ZAR', statementRand: '99', leadExplanation: 'Kept', current: '10' });
    expect(accountFromLine(paper, line('8400', ''), 'fx')).toMatchObject({ name: 'FNB cheque', currency: 'USD' });
    expect(accountFromLine(paper, line('9000', ''), 'bank')).toMatchObject({ id: 'tb:9000', name: '9000', currency: 'ZAR', current: '10' });
  });

  it('replaces by id or code, notes a changed name, adds the rest and keeps what was not ticked', () => {
    const chosen = [accountFromLine(paper, line('06/8400', 'FNB current'), 'bank'), accountFromLine(paper, line('8500', 'Call'), 'bank')];
    const placed = placeAccounts(paper, chosen);
    expect(placed.accounts.map((a) => [a.id, a.code])).toEqual([['tb:8400', '06/8400'], ['tb:8100', '8100'], ['tb:8500', '8500']]);
    expect(placed.warnings).toEqual(['8400 FNB cheque is still the same account, but the name changed to FNB current.']);
  });

  it.each([
    [0, null],
    [1, 'Mark the account as cash, bank or foreign currency before you continue.'],
    [3, 'Mark all 3 accounts as cash, bank or foreign currency before you continue.'],
  ])('%i unmarked: %j', (n, text) => expect(unmarkedRefusal(n)).toBe(text));
});
