import { describe, expect, it } from 'vitest';

import { item } from './balanceFixture.test-support';
import { classifyLedgerLine, keepSuggestionHonest, normaliseTypedAmount, rollForwardFigures, shownRollForward, storedRollForward } from './items';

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
    ['R 1,250.567', '1250.56'],
    ['-5 000', '-5000'],
    ['5-0', '50'],
    ['.5', '0.5'],
    ['1.2.3', '1.23'],
    ['abc', ''],
    ['', ''],
  ])('"%s" is stored as "%s"', (typed, text) => {
    expect(normaliseTypedAmount(typed)).toBe(text);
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
