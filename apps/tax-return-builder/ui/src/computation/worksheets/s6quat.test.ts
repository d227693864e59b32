import { describe, expect, it } from 'vitest';
import { computeS6quat } from './s6quat';

const exceeds = 'Foreign income included exceeds taxable income. The section 6quat limitation is capped at 100% of South African normal tax.';
const nilIncome =
  'Taxable income is nil or a loss, so the section 6quat rebate is nil this year and the unused amount is carried forward. The section 6quat(1C) deduction election is not built.';
const doubleCount =
  'A section 6quat rebate is being used and withholding / foreign tax paid is also recorded as a SARS payment. Do not count the same foreign tax twice — the rebate reduces the tax charge; the withholding field is cash paid to SARS.';
const taxWithoutIncome = 'Foreign tax paid was entered but foreign income included in taxable income is nil. The rebate limitation is therefore nil this year.';
const atMillion = { taxableIncomeAfterLoss: 1000000, normalTaxBeforeRebate: 270000, withholdingTax: 0 };

describe('section 6quat worksheet', () => {
  it.each([
    ['income 200,000, tax 70,000', { foreignIncomeIncluded: 200000, foreignTaxPaid: 70000 }, atMillion, 54000, 54000, 16000, []],
    ['10,000 b/f, tax 40,000', { foreignIncomeIncluded: 200000, foreignTaxPaid: 40000, unusedRebateBroughtForward: 10000 }, atMillion, 54000, 50000, 0, []],
    ['income 1,200,000', { foreignIncomeIncluded: 1200000, foreignTaxPaid: 300000 }, atMillion, 270000, 270000, 30000, [exceeds]],
    ['nil income', { foreignIncomeIncluded: 100000, foreignTaxPaid: 50000, unusedRebateBroughtForward: 5000 }, { taxableIncomeAfterLoss: 0, normalTaxBeforeRebate: 0, withholdingTax: 0 }, 0, 0, 55000, [nilIncome]],
    ['tax without income', { foreignTaxPaid: 30000 }, atMillion, 0, 0, 30000, [taxWithoutIncome]],
    ['withholding also recorded', { foreignIncomeIncluded: 200000, foreignTaxPaid: 70000 }, { ...atMillion, withholdingTax: '5,000' }, 54000, 54000, 16000, [doubleCount]],
    [
      'negative inputs',
      { foreignIncomeIncluded: -1, foreignTaxPaid: -1, unusedRebateBroughtForward: -1 },
      atMillion,
      0,
      0,
      0,
      ['Foreign income included was negative and was treated as zero.', 'Foreign tax paid was negative and was treated as zero.', 'Unused s6quat rebate brought forward was negative and was treated as zero.'],
    ],
  ] as const)('%s', (_n, inputs, ctx, limitation, used, carried, warnings) => {
    const r = computeS6quat(inputs, ctx);
    expect(r.limitation).toBeCloseTo(limitation, 2);
    expect(r.rebateUsed).toBeCloseTo(used, 2);
    expect(r.unusedRebateCarriedForward).toBeCloseTo(carried, 2);
    expect(r.warnings).toEqual(warnings);
  });
});
