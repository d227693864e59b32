import { describe, expect, it } from 'vitest';
import { classificationFacts, classifiedClosing } from './classification';
import { comparisonRows } from '../comparison/comparison';
import { rowId, source } from '../comparison/testSources';

const prior = source('p', [
  ['1000', 'Bank', '500'],
  ['7000', 'Sales', '-500'],
]);
const client = source('c', [
  ['1000', 'Bank', '400'],
  ['7000', 'Sales', '-400'],
]);

describe('a classification chosen on the worksheet', () => {
  const lines = comparisonRows(prior, client, null).rows;
  const facts = classificationFacts(prior, client, lines, null, null);

  it('stores the class in its side of a new closing paper and clears the detailed confirmation', () => {
    const closing = classifiedClosing(prior, client, facts.bridge!, null, 'client', [rowId('c', 3)], 'incomeStatement');
    expect(closing.clientReview.accountClasses).toEqual({ [rowId('c', 3)]: 'incomeStatement' });
    expect(closing.priorReview.accountClasses ?? {}).toEqual({});
    expect([closing.confirmationKey, closing.confirmedBy, closing.confirmedOn]).toEqual([null, '', '']);
    const again = classificationFacts(prior, client, lines, closing, null);
    expect(again.rowClasses.client.get(rowId('c', 3))).toBe('incomeStatement');
    expect(again.incomeKeys.has('exact:7000')).toBe(true);
    const back = classifiedClosing(prior, client, again.bridge!, closing, 'client', [rowId('c', 3)], 'automatic');
    expect(back.clientReview.accountClasses).toEqual({});
  });

  it('refuses a row the side does not hold, and has no classes without both sources', () => {
    expect(() => classifiedClosing(prior, client, facts.bridge!, null, 'prior', [rowId('c', 3)], 'balanceSheet')).toThrow('CLASSIFICATION_ROW_MISSING');
    expect(classificationFacts(prior, null, lines, null, null)).toMatchObject({ bridge: null, incomeKeys: new Set() });
  });
});
