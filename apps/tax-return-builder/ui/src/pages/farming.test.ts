import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import {
  deductionSwitch,
  deferredRowBlock,
  limitNilAsNonFarming,
  looksAfterDeduction,
  nothingCarried,
  rowAlreadyThere,
  topDownStatusLines,
  treatmentUnanswered,
  withCapitalDevelopmentRow,
  withFarmingFields,
} from './farming';

const farmingOf = (fields: Record<string, unknown>): TaxWorkbookDocument => {
  const d = createDefaultDocument();
  return withFarmingFields({ ...d, currentTax: { ...d.currentTax, accountingProfit: 500000 } }, fields);
};
const compiledFarming = (d: TaxWorkbookDocument) => compileOutput(d).currentTax.capitalDevelopment.farmingLimit;

describe('the paragraph 12 deduction switch', () => {
  it('turns on with an allowed deduction, stays off after the preparer switched it off, and the flag clears at nil', () => {
    expect(deductionSwitch(5000, false, false)).toEqual({ clearOptOut: false, turnOn: true });
    expect(deductionSwitch(5000, false, true)).toEqual({ clearOptOut: false, turnOn: false });
    expect(deductionSwitch(5000, true, false)).toEqual({ clearOptOut: false, turnOn: false });
    expect(deductionSwitch(0.01, false, true)).toEqual({ clearOptOut: true, turnOn: false });
  });

  it('the opening and additions are written to both records in one update', () => {
    const d = farmingOf({ broughtForwardQualifyingBalance: 100000, currentYearLimitedCapitalDevelopmentIncurred: 20000 });
    expect(d.currentTax.capitalDevelopment).toMatchObject({ openingBalance: 100000, currentYearAdditions: 20000 });
    expect(d.currentTax.capitalDevelopment.farmingLimit).toMatchObject({ broughtForwardQualifyingBalance: 100000, currentYearLimitedCapitalDevelopmentIncurred: 20000 });
    const compiled = compiledFarming(d);
    expect(compiled.allowedLimitedCapitalDevelopmentDeduction).toBeGreaterThan(0.01);
  });
});

describe('the deferred tax button', () => {
  it('gives its three reasons in order, then adds the row once', () => {
    const base = farmingOf({ broughtForwardQualifyingBalance: 0, currentYearLimitedCapitalDevelopmentIncurred: 0 });
    expect(deferredRowBlock(base, compiledFarming(base))).toBe(treatmentUnanswered);
    const answered = withFarmingFields(base, { capitalDevelopmentAccountingTreatment: 'expensed' });
    expect(deferredRowBlock(answered, compiledFarming(answered))).toBe(nothingCarried);
    const carried = withFarmingFields(answered, { broughtForwardQualifyingBalance: 900000, path: 'bottom_up', farmingIncome: 100000 });
    const compiled = compiledFarming(carried);
    expect(compiled.capitalDevelopmentQualifyingBalanceCarriedForward).toBeGreaterThan(0);
    expect(deferredRowBlock(carried, compiled)).toBeNull();
    const added = withCapitalDevelopmentRow(carried, compiled);
    expect(added.deferredTax.schedule.at(-1)).toMatchObject({
      description: 'Capital development',
      deferredLinkKey: 'capital_development',
      inputMode: 'measured',
      itemKind: 'asset',
      openingBalance: 0,
      closingCarryingAmount: 0,
      closingTaxBase: compiled.capitalDevelopmentQualifyingBalanceCarriedForward,
    });
    expect(deferredRowBlock(added, compiled)).toBe(rowAlreadyThere);
    expect(withCapitalDevelopmentRow(added, compiled)).toBe(added);
    const capitalisedDocument = withFarmingFields(carried, { capitalDevelopmentAccountingTreatment: 'capitalised' });
    const capitalised = withCapitalDevelopmentRow(capitalisedDocument, compiledFarming(capitalisedDocument));
    expect(capitalised.deferredTax.schedule.at(-1)).not.toHaveProperty('closingCarryingAmount');
  });
});

describe('the top-down status lines', () => {
  const topDown = { path: 'top_down', broughtForwardQualifyingBalance: 100000, useAllowedDeduction: true };
  const linesOf = (fields: Record<string, unknown>) => {
    const compiled = compileOutput(farmingOf({ ...topDown, ...fields })).currentTax;
    return topDownStatusLines(compiled.capitalDevelopment.farmingLimit, compiled.taxableIncomeBeforeLoss);
  };

  it.each([
    ['taxable income after the deduction typed (400,000 after a deduction of 100,000 from 500,000)', { taxableIncomeBeforeLimitedCapitalDevelopment: 400000 }, [looksAfterDeduction]],
    ['the figure before the deduction typed', { taxableIncomeBeforeLimitedCapitalDevelopment: 500000 }, []],
    ['the compiled figure used, nothing typed', {}, []],
    ['taxable income before the deduction equal to non-farming taxable income', { taxableIncomeBeforeLimitedCapitalDevelopment: 300000, nonFarmingTaxableIncome: 300000 }, [limitNilAsNonFarming]],
    ['both equal but nothing available', { taxableIncomeBeforeLimitedCapitalDevelopment: 300000, nonFarmingTaxableIncome: 300000, broughtForwardQualifyingBalance: 0 }, []],
    ['non-farming taxable income within R1 of the figure before', { nonFarmingTaxableIncome: 499999.5 }, [limitNilAsNonFarming]],
  ])('%s', (_case, fields, expected) => {
    expect(linesOf(fields)).toEqual(expected);
  });
});
