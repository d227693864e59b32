import { describe, expect, it } from 'vitest';

import { item } from './balanceFixture.test-support';
import { storedTypedAmount } from '../../paper/amounts';
import { classifyLedgerLine, keepSuggestionHonest, rollForwardFigures, shownRollForward, storedRollForward, suggestMovementsFromLedger } from './items';

describe('the bucket of a ledger line', () => {
  it.each([
    ['loan advance', true, ['advances']],
    ['interest and capital repayment', false, ['interest', 'repayments']],
    ['drawdown repaid', false, ['advances', 'repayments']],
    ['interest charged', true, ['interest']],
    ['transfer', true, ['advances']],
    ['transfer', false, ['repayments']],
    ['interest on principal drawn', true, ['interest', 'advances']],
  ] as const)('"%s" (increases: %s) goes to %j', (description, increases, buckets) => {
    expect(classifyLedgerLine(description, '', '2024-06-15', increases)).toEqual(buckets);
  });
});

describe('typed amounts', () => {
  it.each([
    ['R 1,250.56', '1250.56'],
    ['-5 000', '-5000'],
    ['1 234,56', '1234.56'],
    ['(5 000.00)', '-5000.00'],
    ['.5', '0.5'],
    ['R 1,250.567', 'R 1,250.567'],
    ['5-0', '5-0'],
    ['1.2.3', '1.2.3'],
    ['abc', 'abc'],
    ['', ''],
  ])('"%s" is stored as "%s"', (typed, text) => {
    expect(storedTypedAmount(typed)).toBe(text);
  });

  it.each([
    ['loans-to-group', 'repayments', '5000', '', '-5000', '5,000'],
    ['loans-to-group', 'repayments', '-5000', '', '-5000', '5,000'],
    ['loans-to-group', 'advances', '5000', '', '5000', '5,000'],
    ['loans-to-group', 'otherMovement', '300', '-10', '-300', '300'],
    ['loans-to-group', 'otherMovement', '300', '10', '300', '300'],
    ['financial-liabilities', 'closing', '130000', '-120000.00', '-130000', '130,000'],
    ['financial-liabilities', 'closing', '-130000', '', '-130000', '130,000'],
    ['loans-from-group', 'advances', '130000', '', '130000', '-130,000'],
    ['loans-to-group', 'repayments', '12o', '', '12o', '12o'],
  ] as const)('on %s, %s typed %s over "%s" stores %s and shows %s', (kind, field, typed, current, stored, shown) => {
    const text = storedRollForward(kind, field, typed, current);
    expect(text).toBe(stored);
    expect(shownRollForward(kind, field, text)).toBe(shown);
  });
});

describe('the roll-forward figures', () => {
  const tied = { opening: '1000', advances: '500', repayments: '-250.50', interest: '10.50', fees: '0', otherMovement: '-10' };
  it('ties when every line is exact, and is unknown with one blank line', () => {
    expect(rollForwardFigures(item('a', '7100/201', '1250', tied))).toMatchObject({ movementClosing: '1250', bookDifference: '0' });
    expect(rollForwardFigures(item('a', '7100/201', '1250', { ...tied, fees: '' }))).toMatchObject({ movementClosing: null, bookDifference: null });
    expect(rollForwardFigures(item('a', '7100/201', '1300', tied)).bookDifference).toBe('50');
  });

  it('takes the reconciling items into the external difference', () => {
    const withSupport = item('a', '7100/201', '1250', { externalBalance: '1200', reconcilingItems: [{ id: 'r', amount: '40', explanation: 'x', evidence: 'y' }] });
    expect(rollForwardFigures(withSupport)).toMatchObject({ externalAdjusted: '1240', externalDifference: '10' });
  });
});

describe('keeping a suggestion honest', () => {
  const suggestion = {
    fields: {
      interest: { amount: '120', lines: [{ date: '2024-12-31', reference: 'J1', description: 'Interest', amount: '120' }] },
      advances: { amount: '1000', lines: [{ date: '2024-06-01', reference: 'J2', description: 'Advance', amount: '1000' }] },
    },
    setToNil: ['fees' as const],
    questions: [],
    confirmedBy: 'T. Mokoena',
    confirmedAt: '2025-03-01T10:00:00.000Z',
  };
  const suggested = item('a', '7100/201', '', { interest: '120', advances: '1000', fees: '0', movementSuggestion: suggestion });

  it('a hand-edited interest leaves the suggestion and clears its confirmation', () => {
    const edited = keepSuggestionHonest({ ...suggested, interest: '125' });
    expect(edited.movementSuggestion).toEqual({ ...suggestion, fields: { advances: suggestion.fields.advances }, confirmedBy: '', confirmedAt: '' });
  });

  it('an unchanged item keeps its confirmed suggestion', () => {
    expect(keepSuggestionHonest(suggested)).toBe(suggested);
  });

  it('the last suggested line edited removes the suggestion', () => {
    const only = item('a', '7100/201', '', { interest: '120', movementSuggestion: { ...suggestion, fields: { interest: suggestion.fields.interest }, setToNil: [] } });
    expect('movementSuggestion' in keepSuggestionHonest({ ...only, interest: '121' })).toBe(false);
  });

  it('a nil line no longer zero leaves the suggestion', () => {
    expect(keepSuggestionHonest({ ...suggested, fees: '5' }).movementSuggestion?.setToNil).toEqual([]);
  });
});

describe('movements suggested from the ledger', () => {
  const ledger = (rows: string[][]) => ({
    label: 'the cleaned general ledger', origin: 'engagement-gl' as const, fileName: 'gl.json', rawText: '', fingerprint: 'a', bytes: [],
    grid: { sheetName: 'GL', rows: [['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'], ...rows] },
  });
  const gl = ledger([
    ['2024-04-01', '7100/201', 'Loan advance', 'J1', '10000.00', ''],
    ['2024-09-30', '7100/201', 'Repayment received', 'J2', '', '2500.00'],
    ['2025-02-28', '7100/201', 'Interest and capital repayment', 'J3', '', '900.00'],
    ['2024-05-01', '7200/100', 'Other account', 'J4', '5.00', ''],
  ]);

  it('fills the blank lines, blocks the ones a line cannot tell apart and asks about it', () => {
    const s = suggestMovementsFromLedger(item('a', '7100/201', ''), gl, '7100/201', 'loans-to-group');
    expect(s?.patch).toEqual({ advances: '10000', fees: '0', otherMovement: '0' });
    expect(s?.suggestion.fields.advances?.lines).toEqual([{ date: '2024-04-01', reference: 'J1', description: 'Loan advance', amount: '10000' }]);
    expect(s?.suggestion.setToNil).toEqual(['fees', 'otherMovement']);
    expect(s?.suggestion.questions).toEqual(['28/02/2025 Interest and capital repayment, (R900.00), could be interest or repayments. Interest and Repayments were left blank.']);
    expect(s?.notice).toBe(
      'Blank movement lines were filled from the general ledger. Advances R10,000.00. Set to R0.00 because the general ledger has no movement on that line: Fees, Other movement. Interest wording stays in Interest, not in principal. ' +
        '28/02/2025 Interest and capital repayment, (R900.00), could be interest or repayments. Interest and Repayments were left blank. These figures are a suggestion until you confirm them.',
    );
  });

  it('leaves typed lines alone and gives nothing for an unreadable ledger', () => {
    const typed = item('a', '7100/201', '', { advances: '1', repayments: '2', interest: '3', fees: '4', otherMovement: '5' });
    const s = suggestMovementsFromLedger(typed, gl, '7100/201', 'loans-to-group');
    expect(s?.patch).toEqual({});
    const noAmounts = { ...gl, grid: { sheetName: 'GL', rows: [['Date', 'Account', 'Description'], ['2024-04-01', '7100/201', 'Loan advance']] } };
    expect(suggestMovementsFromLedger(item('a', '7100/201', ''), noAmounts, '7100/201', 'loans-to-group')).toBeNull();
    const noAccounts = { ...gl, grid: { sheetName: 'GL', rows: gl.grid.rows.map((r) => r.filter((_, n) => n !== 1)) } };
    expect(suggestMovementsFromLedger(item('a', '7100/201', ''), noAccounts, '7100/201', 'loans-to-group')).toBeNull();
    expect(suggestMovementsFromLedger(item('a', '7100/201', ''), null, '7100/201', 'loans-to-group')).toBeNull();
  });

  it('reads a drawdown repaid as blocking advances and repayments', () => {
    const s = suggestMovementsFromLedger(item('a', '7100/201', ''), ledger([['2024-04-01', '7100/201', 'Drawdown repaid', 'J9', '', '100.00']]), '7100/201', 'loans-to-group');
    expect(Object.keys(s?.patch ?? {})).toEqual(['interest', 'fees', 'otherMovement']);
    expect(s?.suggestion.questions[0]).toContain('could be advances or repayments. Advances and Repayments were left blank.');
  });
});
