import { describe, expect, it } from 'vitest';
import { computeDoubtfulDebts, doubtfulDebtsMovementRows, isAllowanceRow, isDoubtfulDebtsActive, resolveDirectiveRate } from './doubtfulDebts';

const declaration = 'Section 11(j): a SARS directive rate was entered but the preparer declaration has not been accepted, so the statutory 40% was applied.';
const reference = 'Section 11(j): a SARS directive rate requires the directive reference. The statutory 40% was applied.';
const range = 'Section 11(j): the SARS directive rate must be greater than 40% and at most 85%. The statutory 40% was applied.';
const pathB = { path: 'ageing', debts120DaysOrMore: 100000, debts60To119Days: 40000 };
const directive = { sarsDirective: true, directiveDeclarationAccepted: true, directiveRatePercent: 55, directiveReference: 'DIR/2026/1' };

describe('doubtful debts worksheet', () => {
  it.each([
    ['Path B 100,000 and 40,000', pathB, 100000, 40000, 50000],
    ['Path A', { path: 'ifrs9', lifetimeEcl: 200000, accountingWriteOffsNotAllowed: 10000, leaseReceivablesEcl: 30000, remainderLossAllowance: 80000 }, 180000, 80000, 92000],
    ['Path A, lease 250,000', { path: 'ifrs9', lifetimeEcl: 200000, accountingWriteOffsNotAllowed: 10000, leaseReceivablesEcl: 250000, remainderLossAllowance: 80000 }, 0, 80000, 20000],
    ['no path: Path A amounts stored but unused', { lifetimeEcl: 200000, debts120DaysOrMore: 5 }, 0, 0, 0],
    ['negative amounts count as 0', { path: 'ageing', debts120DaysOrMore: -100000, debts60To119Days: 40000 }, 0, 40000, 10000],
    ['directive 55 with reference and declaration', { ...pathB, ...directive }, 100000, 40000, 65000],
  ])('%s', (_n, inputs, forty, twentyFive, allowance) => {
    const r = computeDoubtfulDebts(inputs);
    expect(r.fortyPercentBase).toBeCloseTo(forty, 2);
    expect(r.twentyFivePercentBase).toBeCloseTo(twentyFive, 2);
    expect(r.currentYearAllowance).toBeCloseTo(allowance, 2);
  });

  it.each([
    ['accepted', directive, 55, []],
    ['no directive', { ...directive, sarsDirective: 'true' }, 40, []],
    ['no declaration', { ...directive, directiveDeclarationAccepted: false }, 40, [declaration]],
    ['no declaration nor rate', { sarsDirective: true }, 40, [declaration]],
    ['blank reference', { ...directive, directiveReference: '  ' }, 40, [reference]],
    ['rate 90', { ...directive, directiveRatePercent: 90 }, 40, [range]],
    ['rate exactly 40', { ...directive, directiveRatePercent: 40 }, 40, [range]],
    ['rate 85', { ...directive, directiveRatePercent: '85' }, 85, []],
  ] as const)('directive %s', (_n, inputs, percent, warnings) => {
    const rate = resolveDirectiveRate(inputs);
    expect([rate.percent, rate.rate, rate.warnings]).toEqual([percent, percent / 100, warnings]);
    const r = computeDoubtfulDebts({ ...pathB, ...inputs });
    expect(r.fortyPercentRate).toBe(percent);
    expect(r.currentYearAllowance).toBeCloseTo((percent / 100) * 100000 + 10000, 2);
    expect(r.warnings).toEqual(warnings);
  });

  it('previous 60,000 and current 50,000: +60,000 and −50,000, active', () => {
    const r = computeDoubtfulDebts({ previousYearAllowance: 60000, ...pathB });
    expect(r.generatedLines.map((l) => [l.description, l.amount, l.direction, l.warning])).toEqual([
      ['Doubtful debts allowance - previous year', 60000, 'Add-back', ''],
      ['Doubtful debts allowance - current year', -50000, 'Deduction', ''],
    ]);
    expect(r.adjustmentTotal).toBeCloseTo(10000, 2);
    expect(isDoubtfulDebtsActive(r)).toBe(true);
  });

  it('provisions only: the provision lines, not active', () => {
    const r = computeDoubtfulDebts({ currentYearProvision: 30000, previousYearProvision: 20000 });
    expect(r.generatedLines.map((l) => [l.description, l.amount])).toEqual([
      ['Doubtful debts provision - current year', 30000],
      ['Doubtful debts provision - previous year', -20000],
    ]);
    expect(isDoubtfulDebtsActive(r)).toBe(false);
  });

  it('gives the movement rows for the deferred tax schedule', () => {
    const rows = doubtfulDebtsMovementRows(computeDoubtfulDebts({ previousYearAllowance: 60000, previousYearProvision: 20000, ...pathB }));
    expect(rows.map((r) => [r.id, r.description, r.optionLabel, r.amount, r.direction, r.amountSign, r.movementGroupId, r.generatedIndex])).toEqual([
      ['doubtful-debts-worksheet-provision-previous-year', 'Doubtful debts provision - previous year', 'Doubtful debts provision', -20000, 'Deduction', -1, 'doubtful-debts-worksheet-provision', 0],
      ['doubtful-debts-worksheet-previous-year', 'Doubtful debts allowance - previous year', 'Doubtful debts allowance', 60000, 'Add-back', 1, 'doubtful-debts-worksheet', 0],
      ['doubtful-debts-worksheet-current-year', 'Doubtful debts allowance - current year', 'Doubtful debts allowance', -50000, 'Deduction', -1, 'doubtful-debts-worksheet', 1],
    ]);
    expect(rows[0]).toMatchObject({ group: 'Temporary', subcategory: 'Receivables', actReference: 'Income Tax Act, section 11(j)', deferredLinkKey: 'doubtful_debts', isCustom: true });
    expect(rows[0]!.generatedCalcLines).toEqual(['Doubtful debts provision - previous year', 'Doubtful debts provision - current year']);
    expect(rows[2]!.generatedCalcLines).toEqual(['Doubtful debts allowance - previous year', 'Doubtful debts allowance - current year']);
  });

  it.each([
    ['Doubtful debts allowance - current year', '', true],
    ['x', 'Doubtful debts allowance', true],
    ['Doubtful debts provision - current year', '', false],
  ])('allowance row %s / %s', (description, optionLabel, is) => {
    expect(isAllowanceRow({ description, optionLabel })).toBe(is);
  });
});
