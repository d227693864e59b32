import { describe, expect, it } from 'vitest';
import { captureWindow, defaultRegisterDocument, scrappingDeclinedNote, type Asset } from '../model';
import { chooseDisposalType, disposalCall, disposalDateFloor, disposalPreview, disposalResultLines, initialDisposeForm, noProceedsNote, validateDisposal } from './disposeForm';

const today = '2025-06-15';
const window = captureWindow(2, today);
const register = { ...defaultRegisterDocument('Acme'), fyEndMonth: 2 };
const laptop: Asset = {
  code: 'COMP0001',
  name: 'Laptop',
  assetClass: 'Computer',
  cost: 3000,
  residualValue: 0,
  usefulLife: 3,
  purchaseDate: '2024-03-01',
  availableForUseDate: '2024-04-01',
  taxTreatment: 'Section 11(e) wear-and-tear',
  taxPeriod: 3,
};

describe('the dispose wizard', () => {
  it('Scrapped after proceeds of 500 resets them to 0, and says why', () => {
    const sold = { ...initialDisposeForm(), proceeds: '500' };
    expect(chooseDisposalType(sold, 'scrapped').proceeds).toBe('0');
    expect(noProceedsNote('scrapped')).toMatch(/^A scrapped asset cannot have proceeds, so this stays at R0.00\./);
    expect(noProceedsNote('sold')).toBeNull();
  });
  it('refuses a date before the available-for-use date, then wants the confirmation', () => {
    const form = { ...initialDisposeForm(), disposalDate: '2025-03-01' };
    expect(validateDisposal(laptop, { ...form, disposalDate: '2024-03-15' }, window)).toEqual({ disposalDate: 'Disposal date cannot be before the available for use date.' });
    expect(validateDisposal(laptop, { ...form, proceeds: 'abc' }, window)).toEqual({ proceeds: 'Enter a valid proceeds amount (use 0 if scrapped).' });
    expect(validateDisposal(laptop, { ...form, proceeds: '-1' }, window)).toEqual({ proceeds: 'Disposal proceeds cannot be negative.' });
    expect(validateDisposal(laptop, { ...form, disposalType: 'stolen', proceeds: '5' }, window)).toEqual({
      proceeds: 'This disposal type cannot have proceeds. Use Sold or Other if the asset realised an amount.',
    });
    expect(validateDisposal(laptop, form, window)).toEqual({ confirmed: 'Please check the confirmation box before proceeding.' });
    expect(validateDisposal(laptop, { ...form, confirmed: true }, window)).toEqual({});
    expect(disposalDateFloor(laptop).hint).toBe('Must be on or after the Available for Use Date (01/04/2024).');
  });
  it('below tax value on 11(e) offers the election; declined records section11oClaimed false and the declined note', () => {
    const form = { ...initialDisposeForm(), disposalDate: '2025-03-01', proceeds: '100', confirmed: true };
    const preview = disposalPreview(laptop, form, register, window)!;
    expect(preview.electionOffered).toBe(true);
    expect(preview.presentation.tax.scrappingNote).toBe(scrappingDeclinedNote);
    expect(preview.presentation.tax.scrappingAllowance).toBe(0);
    const call = disposalCall(form, preview);
    expect(call.details).toEqual({ disposalType: 'sold', section11oClaimed: false });
    expect(call.impact?.taxResultType).toBe('none');
    const claimed = disposalPreview(laptop, { ...form, claimS11o: true }, register, window)!;
    expect(claimed.presentation.tax.resultType).toBe('scrapping_allowance');
    expect(claimed.presentation.tax.scrappingAllowance).toBeGreaterThan(0);
  });
  it('offers no election above tax value and has no preview without a valid date', () => {
    const form = { ...initialDisposeForm(), disposalDate: '2025-03-01', proceeds: '2900' };
    expect(disposalPreview(laptop, form, register, window)!.electionOffered).toBe(false);
    expect(disposalCall(form, disposalPreview(laptop, form, register, window)).details).toEqual({ disposalType: 'sold' });
    expect(disposalPreview(laptop, { ...form, disposalDate: '' }, register, window)).toBeNull();
    expect(disposalCall({ ...form, disposalDate: '' }, null).profitLoss).toBe(0);
  });
});

describe('the tax result box of the preview', () => {
  const recoupment = 'Proceeds exceed the tax base. The recoupment amount is included in taxable income for the year of disposal.';
  const unconfirmed = { lead: 'Tax position unconfirmed.', text: 'Recoupment/scrapping cannot be calculated until the tax treatment is confirmed for this asset.' };
  const land: Asset = { ...laptop, code: 'LAND0001', assetClass: 'Land', taxTreatment: undefined, taxPeriod: undefined, usefulLife: undefined };
  const cases: Array<[string, Asset, string, boolean, Array<{ lead?: string; text: string }>]> = [
    ['recoupment', laptop, '2900', false, [{ lead: 'S8(4)(a) Recoupment: R900.00', text: recoupment }]],
    [
      'recoupment and a capital gain',
      laptop,
      '3500',
      false,
      [
        { lead: 'S8(4)(a) Recoupment: R1 000.00', text: recoupment },
        { text: 'Proceeds also exceed original cost — the excess of R500.00 may give rise to a Capital Gain under the Eighth Schedule. Consult a tax adviser.' },
      ],
    ],
    [
      'the scrapping allowance claimed',
      laptop,
      '100',
      true,
      [{ lead: 'S11(o) Scrapping Allowance: R1 900.00', text: 'Asset disposed below tax base. The scrapping allowance is deductible in the year of disposal (subject to SARS approval).' }],
    ],
    ['a class without an allowance', land, '100', false, [{ text: 'Land assets have no SA tax deduction — no recoupment or scrapping allowance applies.' }]],
    [
      'no treatment',
      { ...laptop, taxTreatment: undefined, taxPeriod: undefined },
      '100',
      false,
      [unconfirmed, { text: 'No tax treatment has been assigned to this asset. Tax recoupment/scrapping cannot be determined.' }],
    ],
    ['an unconfirmed treatment', { ...laptop, taxUnconfirmed: true }, '100', false, [unconfirmed]],
  ];
  it.each(cases)('%s', (_name, asset, proceeds, claimS11o, lines) => {
    const preview = disposalPreview(asset, { ...initialDisposeForm(), disposalDate: '2025-03-01', proceeds, claimS11o }, register, window)!;
    expect(disposalResultLines(asset, preview.presentation)).toEqual(lines);
  });
});
