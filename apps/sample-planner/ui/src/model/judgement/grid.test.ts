import { describe, expect, it } from 'vitest';
import {
  accountBalanceNote,
  classOfTransactionsNote,
  coverageNote,
  detailsToSave,
  expenseGroupOf,
  gradeAssertion,
  gridNotices,
  gridPopulationAmount,
  judgementsOf,
  needsPopulationNotice,
  netFactorText,
  noAssertionsText,
  provisionalNotice,
  sampleSizeText,
  saveRefusal,
  savedNotice,
  toggleAssertion,
  type Judgement,
} from './grid';

describe('ticking and grading the assertions', () => {
  it('keeps the order ticked, starts high with no assurance, and removes on unticking', () => {
    let list: Judgement[] = [];
    list = toggleAssertion(list, 'valuation_and_allocation');
    list = toggleAssertion(list, 'completeness');
    expect(list.map((j) => j.assertion)).toEqual(['valuation_and_allocation', 'completeness']);
    expect(list[1]).toEqual({ assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' });
    list = gradeAssertion(list, 'completeness', { rmm: 'low', assuranceObtained: 'medium' });
    expect(list[1]).toEqual({ assertion: 'completeness', rmm: 'low', assuranceObtained: 'medium' });
    list = toggleAssertion(list, 'valuation_and_allocation');
    expect(list.map((j) => j.assertion)).toEqual(['completeness']);
  });

  it('reads stored judgements in their order and leaves out entries of another shape', () => {
    expect(
      judgementsOf([
        { assertion: 'rights_and_obligations', rmm: 'medium', assuranceObtained: 'low' },
        { assertion: 'cutoff', rmm: 'high', assuranceObtained: 'none' },
        { assertion: 'completeness', rmm: 'severe', assuranceObtained: 'none' },
        null,
      ]),
    ).toEqual([{ assertion: 'rights_and_obligations', rmm: 'medium', assuranceObtained: 'low' }]);
    expect(judgementsOf(undefined)).toEqual([]);
  });
});

describe('the population amount the size is planned on', () => {
  const bridge = { eligibleRows: { absoluteMonetaryValue: '1234.50' } };
  it.each([
    ['a saved monetary-unit residual first', { currentPreview: { musPlan: { engineVersion: 'mus-interval-systematic-v2-minimum-one', populationAmount: '900' } }, population: { bridge } }, { amount: '900', residual: true }],
    ['the eligible rows of the saved population when the preview has no plan', { currentPreview: { musPlan: { engineVersion: '', populationAmount: '0' } }, population: { bridge } }, { amount: '1234.50', residual: false }],
    ['none without either', { currentPreview: null, population: null }, null],
  ])('%s', (_, project, expected) => {
    expect(gridPopulationAmount(project)).toEqual(expected);
  });
});

describe('the notices and readout under the grid', () => {
  it.each([
    ['factor without an amount', { factorKnown: true, amount: null, sampleSize: null }, [needsPopulationNotice], 'Needs a population'],
    ['size on the population, before the carve-outs', { factorKnown: true, amount: { amount: '1', residual: false }, sampleSize: 1234 }, [provisionalNotice], '1,234 (provisional)'],
    ['size on the carved-out residual', { factorKnown: true, amount: { amount: '1', residual: true }, sampleSize: 7 }, [], '7'],
    ['a failed size call', { factorKnown: true, amount: { amount: '1', residual: false }, sampleSize: null }, [], 'Needs a population'],
  ])('%s', (_, figures, notices, size) => {
    expect(gridNotices(figures)).toEqual(notices);
    expect(sampleSizeText(figures)).toBe(size);
  });

  it('holds a clamped net at zero in words and shows the engine text otherwise', () => {
    expect(netFactorText({ netFactor: '0', clampedAtZero: true })).toBe('0 — assurance exceeded the risk, so this is held at zero');
    expect(netFactorText({ netFactor: '1.04', clampedAtZero: false })).toBe('1.04');
  });

  it.each([
    ['', accountBalanceNote],
    ['ppe', accountBalanceNote],
    ['revenue', classOfTransactionsNote],
    ['operating-expenses', classOfTransactionsNote],
  ])('the coverage note for working paper %j', (purpose, note) => {
    expect(coverageNote(purpose)).toBe(note);
  });
});

describe('saving the judgement and details', () => {
  const one: Judgement[] = [{ assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' }];
  it.each([
    [{ accountPresent: false, judgements: [], hasRiskConfig: true, confirmed: false }, 'This account is no longer part of the open engagement.'],
    [{ accountPresent: true, judgements: [], hasRiskConfig: false, confirmed: false }, /^Grade at least one assertion\. The risk factor/],
    [{ accountPresent: true, judgements: one, hasRiskConfig: true, confirmed: false }, 'Confirm that changing the judgement or project details invalidates the current risk plan and preview.'],
    [{ accountPresent: true, judgements: one, hasRiskConfig: true, confirmed: true }, null],
    [{ accountPresent: true, judgements: one, hasRiskConfig: false, confirmed: false }, null],
  ])('refusal for %j', (facts, expected) => {
    const refusal = saveRefusal(facts);
    if (expected instanceof RegExp) expect(refusal).toMatch(expected);
    else expect(refusal).toBe(expected);
  });

  it('sends the trimmed details with the default source and a blank completeness text as null', () => {
    const project = { details: { accountOrCycle: 'Revenue', auditObjective: 'Occurrence', glSourceDescription: 'x' } };
    expect(detailsToSave(project, 'revenue', '   ', '  ')).toEqual({
      glSourceDescription: 'Recorded general ledger supplied by management',
      accountOrCycle: 'Revenue',
      auditObjective: 'Occurrence',
      completenessPopulationDescription: null,
      purpose: 'revenue',
    });
    expect(detailsToSave(project, 'revenue', ' GL 2025 ', ' Sales invoices ').completenessPopulationDescription).toBe('Sales invoices');
  });

  it('words the notice by what changed unless the command gave one', () => {
    expect(savedNotice('', true)).toMatch(/^Judgement and project details saved\./);
    expect(savedNotice(' ', false)).toMatch(/^Project details updated\./);
    expect(savedNotice('Done by the engine.', true)).toBe('Done by the engine.');
  });

  it('finds an expense group by its account id and says group for it', () => {
    const engagement = { expensePlans: [{ parentAccountId: 'opex', groups: [{ groupId: 'g1', name: 'Travel' }] }] };
    expect(expenseGroupOf(engagement, 'opex::expenses::g1')).toEqual({ parentAccountId: 'opex', groupName: 'Travel' });
    expect(expenseGroupOf(engagement, 'opex')).toBeNull();
    expect(noAssertionsText(true)).toBe('No assertions are graded for this group yet, and the method cannot be saved without at least one.');
    expect(noAssertionsText(false)).toContain('for this section yet');
  });
});
