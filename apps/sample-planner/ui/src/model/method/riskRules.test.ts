import { describe, expect, it } from 'vitest';
import { behaviorText, defaultRuleForm, ruleFormAfterAdd, ruleFromForm, ruleKinds, type RuleForm } from './riskRules';

const facts = { specificMateriality: '60000.00', preparer: 'A. Botha' };
const now = new Date('2025-03-01T10:00:00.000Z');
const form = (over: Partial<RuleForm> = {}): RuleForm => ({
  ...defaultRuleForm(),
  ruleId: ' R1 ',
  name: ' Big items ',
  purpose: ' Cover the large entries ',
  ...over,
});
const definitionOf = (over: Partial<RuleForm>, f = facts) => ruleFromForm(form(over), f, now).definition;

describe('the rule control', () => {
  it('trims the texts, reads points and priority and takes the preparer as the one who changed it', () => {
    expect(ruleFromForm(form({ points: '5.0', priority: '1e1' }), facts, now).control).toEqual({
      ruleId: 'R1',
      version: '1',
      name: 'Big items',
      purpose: 'Cover the large entries',
      active: true,
      points: 5,
      priority: 10,
      selectionBehavior: 'risk_targeted',
      changedBy: 'A. Botha',
      changedAt: '2025-03-01T10:00:00.000Z',
    });
    const flagged = ruleFromForm(form({ changedBy: ' CD ', active: false, selectionBehavior: 'flag_only' }), facts, now).control;
    expect(flagged).toMatchObject({ changedBy: 'CD', active: false, selectionBehavior: 'flag_only' });
    expect(ruleFromForm(form(), { ...facts, preparer: '' }, now).control).toMatchObject({ changedBy: '' });
  });

  it.each([
    [{ ruleId: ' ' }, 'Rule ID, name and purpose are required.'],
    [{ name: '' }, 'Rule ID, name and purpose are required.'],
    [{ purpose: '\t' }, 'Rule ID, name and purpose are required.'],
    [{ points: '0' }, 'Rule points must be a whole number of at least 1.'],
    [{ points: '' }, 'Rule points must be a whole number of at least 1.'],
    [{ priority: '1.5' }, 'Rule priority must be a whole number of at least 1.'],
    [{ kind: 'benford' }, "Unsupported risk-rule kind 'benford'."],
  ])('refuses %j', (over, message) => {
    expect(() => ruleFromForm(form(over), facts, now)).toThrow(message);
  });

  it('lists the fourteen kinds in order', () => {
    expect(ruleKinds.map((k) => k.value)).toEqual([
      'individually_significant', 'period_end_window', 'weekend', 'exact_set', 'keywords', 'duplicate_rows',
      'duplicate_references', 'unusual_sign', 'blank_description', 'round_amount', 'custom_column', 'date_comparison',
      'reversal_pair', 'rare_counterparty',
    ]);
  });
});

describe('the definition of each kind', () => {
  it.each([
    ['a typed threshold', { parameter: ' 25000 ' }, { kind: 'individually_significant', absoluteThreshold: '25000' }],
    ['a blank threshold, which takes the specific materiality', {}, { kind: 'individually_significant', absoluteThreshold: '60000' }],
    [
      'a period-end window',
      { kind: 'period_end_window', dateField: 'posting', fromDate: '2025-02-20', toDate: '2025-03-05' },
      { kind: 'period_end_window', dateField: 'posting', from: '2025-02-20', to: '2025-03-05' },
    ],
    ['weekend postings', { kind: 'weekend', dateField: 'document' }, { kind: 'weekend', dateField: 'document' }],
    [
      'an exact value set',
      { kind: 'exact_set', exactField: 'journal_number', parameter: 'J1, J2,,J1', caseSensitive: true },
      { kind: 'exact_set', field: 'journal_number', values: ['J1', 'J2'], caseSensitive: true },
    ],
    [
      'keywords',
      { kind: 'keywords', keywordFields: 'description, source_type', keywords: 'loan, director' },
      { kind: 'keywords', fields: ['description', 'source_type'], keywords: ['loan', 'director'], caseSensitive: false },
    ],
    ['duplicate rows', { kind: 'duplicate_rows' }, { kind: 'duplicate_rows' }],
    ['duplicate references', { kind: 'duplicate_references' }, { kind: 'duplicate_references' }],
    [
      'an unusual sign',
      { kind: 'unusual_sign', expectedSign: 'credit', includeZero: true },
      { kind: 'unusual_sign', expectedSign: 'credit', includeZero: true },
    ],
    ['a short description', { kind: 'blank_description', parameter: '3' }, { kind: 'blank_description', minimumTrimmedLength: 3 }],
    ['a round amount without a minimum', { kind: 'round_amount', parameter: '1000' }, { kind: 'round_amount', multiple: '1000', minimumAbsolute: null }],
    [
      'a round amount with a minimum',
      { kind: 'round_amount', parameter: '1000', secondaryParameter: ' 5000 ' },
      { kind: 'round_amount', multiple: '1000', minimumAbsolute: '5000' },
    ],
    [
      'a custom column that equals',
      { kind: 'custom_column', customColumn: ' Flag ', parameter: ' Y ' },
      { kind: 'custom_column', column: 'Flag', predicate: { predicate: 'equals', value: 'Y', caseSensitive: false } },
    ],
    [
      'a custom column in a set',
      { kind: 'custom_column', customColumn: 'Flag', customPredicate: 'in_set', parameter: 'Y, N', caseSensitive: true },
      { kind: 'custom_column', column: 'Flag', predicate: { predicate: 'in_set', values: ['Y', 'N'], caseSensitive: true } },
    ],
    [
      'a custom column that is blank',
      { kind: 'custom_column', customColumn: 'Flag', customPredicate: 'is_blank', parameter: 'ignored' },
      { kind: 'custom_column', column: 'Flag', predicate: { predicate: 'is_blank' } },
    ],
    [
      'a date comparison',
      { kind: 'date_comparison', dateComparison: 'after', boundary: '2025-02-28' },
      { kind: 'date_comparison', dateField: 'transaction', comparison: 'after', boundary: '2025-02-28' },
    ],
    [
      'a reversal pair',
      { kind: 'reversal_pair', fromDate: '2025-03-01', toDate: '2025-03-31', requireSameDocumentReference: true },
      {
        kind: 'reversal_pair', dateField: 'transaction', from: '2025-03-01', to: '2025-03-31',
        requireSameAccount: true, requireSameDocumentReference: true,
      },
    ],
    [
      'a rare counterparty',
      { kind: 'rare_counterparty', counterpartyField: 'code', maximumPopulationOccurrences: '2' },
      { kind: 'rare_counterparty', field: 'code', maximumPopulationOccurrences: 2, caseSensitive: false },
    ],
  ] as const)('%s', (_, over, definition) => {
    expect(definitionOf(over)).toEqual(definition);
  });

  it.each([
    ['no threshold and no specific materiality', { kind: 'individually_significant' }, 'Absolute threshold is required.'],
    ['a window without its start', { kind: 'period_end_window', toDate: '2025-03-05' }, 'Window start is required.'],
    ['a window without its end', { kind: 'period_end_window', fromDate: '2025-02-20' }, 'Window end is required.'],
    ['an empty value set', { kind: 'exact_set', parameter: ' , ' }, 'Exact-match values are required.'],
    [
      'memo beside description',
      { kind: 'keywords', keywordFields: 'description, memo', keywords: 'loan' },
      'Keyword fields must contain one or more of description, counterparty, source_type.',
    ],
    ['no keyword field', { kind: 'keywords', keywordFields: ' ', keywords: 'loan' }, 'Keyword fields must contain one or more of description, counterparty, source_type.'],
    ['no keyword', { kind: 'keywords', keywords: ', ,' }, 'At least one keyword is required.'],
    ['a length of 0', { kind: 'blank_description', parameter: '0' }, 'Minimum description length must be a whole number of at least 1.'],
    ['a round amount without its multiple', { kind: 'round_amount' }, 'Round-amount multiple is required.'],
    ['a custom column without its name', { kind: 'custom_column', parameter: 'Y' }, 'Custom risk column name is required.'],
    ['an empty in-set', { kind: 'custom_column', customColumn: 'Flag', customPredicate: 'in_set' }, 'Custom in-set predicate values are required.'],
    ['a blank predicate value', { kind: 'custom_column', customColumn: 'Flag', customPredicate: 'contains' }, 'Custom predicate value is required.'],
    ['a comparison without its boundary', { kind: 'date_comparison' }, 'Comparison boundary is required.'],
    ['a reversal without its start', { kind: 'reversal_pair', toDate: '2025-03-31' }, 'Reversal window start is required.'],
    ['a reversal without its end', { kind: 'reversal_pair', fromDate: '2025-03-01' }, 'Reversal window end is required.'],
    [
      'a counterparty seen at most 0 times',
      { kind: 'rare_counterparty', maximumPopulationOccurrences: '0' },
      'Maximum counterparty occurrences must be a whole number of at least 1.',
    ],
  ] as const)('refuses %s', (_, over, message) => {
    expect(() => definitionOf(over, { ...facts, specificMateriality: '' })).toThrow(message);
  });
});

describe('after a rule is added', () => {
  it('resets the form, keeping who changed it or else the preparer', () => {
    expect(ruleFormAfterAdd(form({ kind: 'weekend', changedBy: 'CD' }), facts)).toEqual(defaultRuleForm('CD'));
    expect(ruleFormAfterAdd(form({ kind: 'weekend' }), facts)).toEqual(defaultRuleForm('A. Botha'));
  });

  it('shows the behaviour in words', () => {
    expect(behaviorText('risk_targeted')).toBe('Risk targeted');
    expect(behaviorText('flag_only')).toBe('Flag only');
  });
});
