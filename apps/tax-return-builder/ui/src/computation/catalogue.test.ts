import { describe, expect, it } from 'vitest';
import { defaultPermanentDifferences, defaultRow, defaultTemporaryDifferences } from '../document/defaults';
import type { AdjustmentLine } from '../document/document';
import {
  adjustmentCatalogue,
  catalogueItemsOf,
  classifyLinkKey,
  expectedSignWarning,
  linkGroupOf,
  matchCatalogueItem,
  pickCatalogueItem,
  pickerOptions,
  type AdjustmentCatalogueItem,
} from './catalogue';

const item = (label: string) => adjustmentCatalogue.find((i) => i.label === label)!;

function row(description: string, fields: Partial<AdjustmentLine> = {}): AdjustmentLine {
  return { ...defaultRow(description, '', ''), id: `row-${description}`, ...fields };
}

// Every item, in picker order, with the link group it must classify into.
const items: [string, 'Permanent' | 'Temporary', string][] = [
  ['Section 12BA excess allowance', 'Permanent', 'fixed_assets'],
  ['Capital gain non-taxable portion', 'Permanent', ''],
  ['Fines and penalties', 'Permanent', ''],
  ['Entertainment expenses', 'Permanent', ''],
  ['Non-trade expenditure', 'Permanent', ''],
  ['Legal costs (non-deductible)', 'Permanent', ''],
  ['SARS interest and penalties', 'Permanent', ''],
  ['Section 18A donations', 'Permanent', ''],
  ['ETI received', 'Permanent', ''],
  ['Learnership allowance', 'Permanent', ''],
  ['Bona fide bursary exemption', 'Permanent', ''],
  ['Private consumption of farm produce', 'Permanent', ''],
  ['Dividends received', 'Permanent', ''],
  ['Exempt government grant', 'Permanent', ''],
  ['Game livestock tax base nil', 'Temporary', 'biological_assets'],
  ['Harvested produce fair value vs tax value', 'Temporary', 'biological_assets'],
  ['Livestock fair value vs standard value', 'Temporary', 'biological_assets'],
  ['Plantations and forests', 'Temporary', 'biological_assets'],
  ['Capital development - limited', 'Temporary', 'capital_development'],
  ['Capital development - unlimited', 'Temporary', 'capital_development'],
  ['Paragraph 12 qualifying balance', 'Temporary', 'capital_development'],
  ['Prepaid expenses', 'Temporary', 'prepaid_expenses'],
  ['Fair value adjustment - IFRS', 'Temporary', 'fair_value'],
  ['Assets written off', 'Temporary', 'fixed_assets'],
  ['Capital allowance', 'Temporary', 'fixed_assets'],
  ['Farming machinery 12B', 'Temporary', 'fixed_assets'],
  ['Fixed asset depreciation', 'Temporary', 'fixed_assets'],
  ['General wear and tear', 'Temporary', 'fixed_assets'],
  ['Recoupment', 'Temporary', 'fixed_assets'],
  ['Profit or loss on sale of assets', 'Temporary', 'fixed_assets'],
  ['Scrapping allowance', 'Temporary', 'fixed_assets'],
  ['Exempt grant funded asset', 'Temporary', 'fixed_assets'],
  ['Impairment losses and reversals', 'Temporary', 'impairments'],
  ['Amortisation', 'Temporary', 'fixed_assets'],
  ['Consumable stores', 'Temporary', 'consumable_stores'],
  ['Consumable stores on hand', 'Temporary', 'consumable_stores'],
  ['Assessed loss carried forward', 'Temporary', 'assessed_loss'],
  ['Provision for leave pay', 'Temporary', 'leave_pay'],
  ['Provisions and accruals', 'Temporary', 'provisions'],
  ['Section 12BA legacy asset', 'Temporary', 'fixed_assets'],
  ['Solar PV over 1MW', 'Temporary', 'fixed_assets'],
  ['Solar PV under 1MW', 'Temporary', 'fixed_assets'],
  ['Income received in advance', 'Temporary', 'income_in_advance'],
  ['Forced livestock replacement', 'Temporary', 'biological_assets'],
  ['Forced livestock sale deposit', 'Temporary', 'biological_assets'],
  ['Bad debts written off', 'Temporary', 'doubtful_debts'],
  ['Doubtful debts allowance', 'Temporary', 'doubtful_debts'],
  ['Doubtful debts provision (accounting)', 'Temporary', 'doubtful_debts'],
  ['Section 24C future expenditure allowance', 'Temporary', 'future_expenditure'],
  ['IFRS 16 leases - lessee adjustment', 'Temporary', 'leases'],
];

describe('the catalogue', () => {
  it('holds the fifty items in picker order, labels unique, manual entry last among the options', () => {
    expect(adjustmentCatalogue.map((i) => [i.label, i.group])).toEqual(items.map(([l, g]) => [l, g]));
    expect(pickerOptions('permanent').at(-1)).toEqual({ value: '__manual__', label: 'Other / manual entry', group: 'Other', keywords: '' });
    expect(pickerOptions('temporary')).toHaveLength(37);
    expect(pickerOptions('permanent')[2]).toMatchObject({ label: 'Fines and penalties', group: 'Disallowable expenses', keywords: 'Income Tax Act, section 23(o)' });
  });

  it('gives every item its texts, and examples to all but entertainment', () => {
    for (const i of adjustmentCatalogue) {
      expect([i.treatment, i.reason, i.notes].every((t) => t.trim() !== ''), i.label).toBe(true);
      expect(i.examples === undefined, i.label).toBe(i.label === 'Entertainment expenses');
    }
    expect(adjustmentCatalogue.filter((i) => i.deferred_link_key !== undefined)).toHaveLength(26);
  });

  it.each([
    ['Learnership allowance', 'single_line', ['Learnership agreements']],
    ['Fixed asset depreciation', 'single_line', ['Fixed assets - Depreciation']],
    ['Capital development - limited', 'single_line', ['Capital development - limited', 'Capital development utilised - First Schedule paragraph 12']],
    ['Consumable stores', 'current_and_previous_year_movement', ['Consumable stores - previous year', 'Consumable stores - current year']],
    ['Provision for leave pay', 'current_and_previous_year_movement', ['Provision for leave pay - previous year', 'Provision for leave pay - current year']],
    ['Provisions and accruals', 'current_and_previous_year_movement', ['Provisions and accruals - previous year', 'Provisions and accruals - current year']],
    ['Income received in advance', 'current_and_previous_year_movement', ['Income received in advance - previous year', 'Income received in advance - current year']],
    ['Doubtful debts allowance', 'current_and_previous_year_movement', ['Doubtful debts allowance - previous year', 'Doubtful debts allowance - current year']],
    ['Doubtful debts provision (accounting)', 'current_and_previous_year_movement', ['Doubtful debts provision - current year', 'Doubtful debts provision - previous year']],
    ['Section 24C future expenditure allowance', 'current_and_previous_year_movement', ['Section 24C allowance - previous year', 'Section 24C allowance - current year']],
    ['Recoupment', 'single_line', ['Recoupment']],
  ] as const)('%s generates its lines', (label, type, lines) => {
    expect([item(label).calc_output_type, item(label).generated_calc_lines]).toEqual([type, lines]);
  });

  it('makes every other item one line of its own label', () => {
    const special = ['Learnership allowance', 'Fixed asset depreciation', 'Capital development - limited'];
    for (const i of adjustmentCatalogue.filter((x) => x.calc_output_type === 'single_line' && !special.includes(x.label))) {
      expect(i.generated_calc_lines, i.label).toEqual([i.label]);
    }
    expect(adjustmentCatalogue.filter((x) => x.calc_output_type !== 'single_line')).toHaveLength(7);
  });

  it.each(items)('classifies %s', (label, _group, key) => {
    expect(classifyLinkKey(item(label) as unknown as Record<string, unknown>)).toBe(key);
  });

  it('gives each keyed item, but the two marked, the key its terms give', () => {
    for (const i of adjustmentCatalogue.filter((x) => x.deferred_link_key !== undefined)) {
      const { deferred_link_key: key, ...rest } = i;
      const byTerms = classifyLinkKey(rest as unknown as Record<string, unknown>);
      if (i.label === 'Section 12BA legacy asset' || i.label === 'Bad debts written off') expect(byTerms, i.label).toBe('');
      else expect(byTerms, i.label).toBe(key);
    }
  });
});

describe('classification of rows', () => {
  const defaults = [...defaultPermanentDifferences(), ...defaultTemporaryDifferences()];
  const expected = ['', '', '', 'fixed_assets', 'fixed_assets', 'fixed_assets', 'donations_carried_forward', 'fixed_assets', 'fixed_assets', 'fixed_assets', 'fixed_assets', 'fixed_assets', 'fixed_assets', 'fair_value', 'impairments', 'provisions', 'leave_pay', 'leave_pay', 'consumable_stores', 'consumable_stores', 'consumable_stores', 'doubtful_debts', 'doubtful_debts'];

  it.each(defaults.map((r, i) => [r.description, expected[i]!, r] as const))('default row %s is %s, by its key and by its text', (_d, key, r) => {
    expect(defaults).toHaveLength(23);
    expect(classifyLinkKey(r)).toBe(key);
    expect(classifyLinkKey({ ...r, deferredLinkKey: '' })).toBe(key);
  });

  it.each([
    ['leave pay before provisions', row('Provision for leave pay - current year', { group: 'Provisions' }), 'leave_pay'],
    ['provisions', row('Provisions', { group: 'Provisions' }), 'provisions'],
    ['__none__ breaks a row out', row('Recoupment', { deferredLinkKey: '__none__' }), ''],
    ['an unknown key is read past', row('Prepaid expenses', { deferredLinkKey: 'not_a_group' }), 'prepaid_expenses'],
    ['a known key wins over the text', row('Recoupment', { deferredLinkKey: 'leases' }), 'leases'],
    ['the snake_case key when the camelCase one is absent', { description: 'Recoupment', deferred_link_key: 'leases' }, 'leases'],
    ['the camelCase key first', { description: 'Recoupment', deferredLinkKey: '__none__', deferred_link_key: 'leases' }, ''],
    ['"wear" anywhere', row('Footwear samples'), 'fixed_assets'],
    ['empty text', row(''), ''],
  ] as const)('%s', (_name, r, key) => {
    expect(classifyLinkKey(r as Record<string, unknown>)).toBe(key);
  });

  const rows = [row('Recoupment', { id: 'a' }), row('Travel', { id: 'b' }), row('Scrapping allowance', { id: 'c' }), row('Leave pay', { id: 'd' })];
  it.each([
    ['a key', 'fixed_assets', 'a', ['a', 'c'], 'fixed_assets', 'Fixed Assets'],
    ['a grouped row', 'c', 'c', ['a', 'c'], 'fixed_assets', 'Fixed Assets'],
    ['an ungrouped row', 'b', 'b', ['b'], '', ''],
    ['a key with no rows', 'leases', null, [], 'leases', 'Leases (IFRS 16)'],
    ['no such row', 'zz', null, [], '', ''],
  ] as const)('linkGroupOf by %s', (_n, value, anchor, members, key, label) => {
    const g = linkGroupOf(value, rows);
    expect([g.anchor?.id ?? null, g.members.map((m) => m.id), g.key, g.label]).toEqual([anchor, members, key, label]);
  });
});

describe('picking an item', () => {
  const leave = item('Provision for leave pay');

  it('expands a movement pair in place: the first keeps id and amount, one movement id', () => {
    const rows = [row('Other', { id: 'x' }), row('Something', { id: 'r', amount: 500 }), row('After', { id: 'y' })];
    const result = pickCatalogueItem(rows, 'r', leave, 'temporary');
    if (result.kind !== 'rows') throw new Error('expected rows');
    const [, first, second] = result.rows;
    expect(result.rows.map((r) => r.id)).toEqual(['x', 'r', second!.id, 'y']);
    expect([first!.description, first!.amount, first!.generatedIndex]).toEqual(['Provision for leave pay - previous year', 500, 0]);
    expect([second!.description, second!.amount, second!.generatedIndex]).toEqual(['Provision for leave pay - current year', 0, 1]);
    expect(second!.id).not.toBe('r');
    expect(first!.movementGroupId).not.toBe('');
    expect(second!.movementGroupId).toBe(first!.movementGroupId);
    for (const r of [first!, second!]) {
      expect(r).toMatchObject({ optionLabel: leave.label, treatment: leave.treatment, deferredLinkKey: 'leave_pay', calcOutputType: 'current_and_previous_year_movement', isCustom: true });
      expect(r.generatedCalcLines).toEqual(leave.generated_calc_lines);
    }
    // Picking it again on either row changes only the copied fields.
    for (const r of [first!, second!]) {
      const again = pickCatalogueItem(result.rows, r.id, leave, 'temporary');
      expect(again).toEqual({
        kind: 'fields',
        fields: { optionLabel: leave.label, actReference: leave.act_reference, treatment: leave.treatment, notes: leave.notes, reason: leave.reason, direction: leave.direction, deferredLinkKey: 'leave_pay', isCustom: true },
      });
    }
  });

  it('keeps a row\'s own movement id', () => {
    const result = pickCatalogueItem([row('Something', { id: 'r', movementGroupId: 'm1' })], 'r', leave, 'temporary');
    expect(result.kind === 'rows' && result.rows.map((r) => r.movementGroupId)).toEqual(['m1', 'm1']);
  });

  const oneLine: AdjustmentCatalogueItem = { ...leave, label: 'One line pair', generated_calc_lines: ['Only'] };
  it.each([
    ['fewer than two lines', [row('Something', { id: 'r' })], 'r', oneLine],
    ['the row is not in the list', [row('Something', { id: 'r' })], 'missing', leave],
    ['the option label is already a line', [row('Something', { id: 'r', optionLabel: 'Provision for leave pay - current year' })], 'r', leave],
  ] as const)('refuses the expansion when %s and copies the fields, description kept', (_n, rows, id, chosen) => {
    const result = pickCatalogueItem(rows, id, chosen, 'temporary');
    expect(result.kind).toBe('fields');
    expect(result.kind === 'fields' && result.fields.optionLabel).toBe(chosen.label);
    expect(result.kind === 'fields' && 'description' in result.fields).toBe(false);
  });

  it('a one-line item gives its label as description; manual clears the copied texts', () => {
    expect(pickCatalogueItem([row('x', { id: 'r' })], 'r', item('Recoupment'), 'temporary')).toEqual({
      kind: 'fields',
      fields: expect.objectContaining({ description: 'Recoupment', optionLabel: 'Recoupment', direction: 'Add-back', deferredLinkKey: 'fixed_assets' }),
    });
    expect(pickCatalogueItem([row('Typed', { id: 'r' })], 'r', '__manual__', 'permanent')).toEqual({
      kind: 'fields',
      fields: { optionLabel: '__manual__', actReference: '', treatment: '', notes: '', reason: '', direction: '', isCustom: true },
    });
  });

  it.each([
    ['by option label', { description: 'x', optionLabel: 'Recoupment' }, 'Recoupment', false],
    ['by description', { description: 'Recoupment', optionLabel: '' }, 'Recoupment', false],
    ['by a generated line', { description: 'Provision for leave pay - current year', optionLabel: '' }, 'Provision for leave pay', false],
    ['manual label', { description: 'Typed', optionLabel: '__manual__' }, null, true],
    ['typed with no match', { description: 'Typed', optionLabel: '' }, null, true],
  ] as const)('matches %s', (_n, r, label, manual) => {
    const m = matchCatalogueItem(r, catalogueItemsOf('temporary'));
    expect([m.item?.label ?? null, m.isManual]).toEqual([label, manual]);
  });
});

describe('the expected-sign check', () => {
  // One row per rule: a text that reaches it and an amount running against it.
  const rules: [number, string, string, number, string][] = [
    [1, 'Fines and penalties', '', -50, 'Please review: fines and penalties are usually added back, so a negative value is unusual.'],
    [2, 'ETI received', '', 50, 'Please review: ETI received is usually deducted from taxable income if included in accounting profit, so a positive value is unusual.'],
    [3, 'Fixed assets - Depreciation', '', -50, 'Please review: accounting depreciation is usually added back, so a negative value is unusual.'],
    [4, 'Amortization of software', '', -50, 'Please review: accounting depreciation/amortisation is usually added back, so a negative value is unusual.'],
    [5, 'Fixed assets - wear & tear', '', 100, 'Please review: wear-and-tear allowances are usually deductions, so a positive value is unusual.'],
    [6, 'Impairment losses and reversals', '', -50, 'Please review: accounting impairments are usually added back, so a negative value is unusual. If this reverses a previously added-back impairment, a negative value is expected and this warning can be noted.'],
    [7, 'Recoupment', '', -50, 'Please review: recoupments are usually added back, so a negative value is unusual.'],
    [8, 'Scrapping allowance', '', 50, 'Please review: scrapping allowances are usually deductions, so a positive value is unusual.'],
    [9, 'Solar PV under 1MW', '', 50, 'Please review: tax allowances of this type are usually deductions, so a positive value is unusual.'],
    [10, 'Provisions and accruals - previous year', '', 50, 'Please review: prior-year provisions are usually deducted/reversed, so a positive value is unusual.'],
    [11, 'Provisions and accruals - current year', '', -50, 'Please review: current-year provisions are usually added back until incurred for tax, so a negative value is unusual.'],
    [12, 'Income received in advance - previous year', '', 50, 'Please review: prior-year income received in advance is usually reversed, so a positive value is unusual.'],
    [13, 'Income received in advance - current year', '', -50, 'Please review: current-year income taxed on receipt is usually added back, so a negative value is unusual.'],
    [14, 'Provisions and accruals', '', -50, 'Please review: accounting provisions are usually added back until incurred for tax, so a negative value is unusual. If this reverses a prior-year provision already added back, a negative value is expected and this warning can be noted.'],
    [15, 'Income received in advance', '', -50, 'Please review: income taxed on receipt is usually added back when deferred in the accounts, so a negative value is unusual. If this reverses a prior-year add-back now earned in the accounts, a negative value is expected and this warning can be noted.'],
    [16, 'Provision for leave pay - previous year', '', 50, 'Please review: prior-year leave pay provisions are usually deducted/reversed, so a positive value is unusual.'],
    [17, 'Provision for leave pay', '', -50, 'Please review: current-year leave pay provisions are usually added back, so a negative value is unusual.'],
    [18, 'Consumables stores - Previous year', '', -50, 'Please review: prior-year consumable stores are usually added back/reversed, so a negative value is unusual.'],
    [19, 'Consumables stores - Current year', '', 50, 'Please review: current-year consumable stores are usually deducted, so a positive value is unusual.'],
    [20, 'Doubtful debts provision - current year', '', -50, 'Please review: the current-year doubtful debts provision is added back, so a negative value is unusual.'],
    [21, 'Doubtful debts provision - previous year', '', 50, 'Please review: the prior-year doubtful debts provision is reversed, so a positive value is unusual.'],
    [22, 'Doubtful debts allowance - previous year', '', -50, 'Please review: the prior-year doubtful debts allowance is added back in full, so a negative value is unusual.'],
    [23, 'Doubtful debts allowance - current year', '', 50, 'Please review: the current-year doubtful debts allowance is a deduction, so a positive value is unusual.'],
    [24, 'Section 24C allowance - previous year', '', -50, 'Please review: the prior-year section 24C allowance is added back in full, so a negative value is unusual.'],
    [25, 'Section 24C allowance - current year', '', 50, 'Please review: the current-year section 24C allowance is a deduction, so a positive value is unusual.'],
    [26, 'SARS interest and penalties', '', -50, 'Please review: SARS interest and penalties are not deductible and are usually added back, so a negative value is unusual.'],
    [27, 'Disposal', 'Add-back and deduction', -50, ''],
    [28, 'Travel', 'Add-back', -50, 'Please review: the sign does not match the selected tax treatment.'],
    [29, 'Travel', 'Deduction', 50, 'Please review: the sign does not match the selected tax treatment.'],
  ];

  it.each(rules)('rule %i: %s', (_n, description, direction, amount, message) => {
    expect(expectedSignWarning({ description, direction, amount })).toBe(message);
    expect(expectedSignWarning({ description, direction, amount: -amount })).toBe('');
  });

  it.each([
    ['wear & tear 100 warns', { description: 'Fixed assets - wear & tear', amount: 100 }, true],
    ['wear & tear −100 does not', { description: 'Fixed assets - wear & tear', amount: -100 }, false],
    ['0.01 never', { description: 'Fines and penalties', amount: -0.01 }, false],
    ['fines −0.02 warns', { description: 'Fines and penalties', amount: -0.02 }, true],
    ['the computed amount over the amount', { description: 'Fines and penalties', amount: 50, calculatedAmount: -50 }, true],
    ['the option label over the description', { description: 'Typed', optionLabel: 'Fines and penalties', amount: -50 }, true],
    ['a "previous year" description over the option label', { description: 'Provision for leave pay - previous year', optionLabel: 'Provision for leave pay', amount: -50 }, false],
    ['"tax depreciation" is not accounting depreciation', { description: 'Tax depreciation', amount: -50 }, false],
  ] as const)('%s', (_n, r, warns) => {
    expect(expectedSignWarning(r) !== '').toBe(warns);
  });
});
