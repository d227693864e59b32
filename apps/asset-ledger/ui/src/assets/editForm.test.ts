import { describe, expect, it } from 'vitest';
import type { Asset } from '../model';
import { declareNoAllowance } from './addForm';
import { editChanges, editFormOf, hasEstimateChange, reasonMessage, validateEditExtras, type EditForm } from './editForm';

const lathe: Asset = {
  code: 'MACH0001',
  name: 'Lathe',
  assetClass: 'Machinery',
  cost: 10000,
  residualValue: 1000,
  usefulLife: 5,
  purchaseDate: '2024-04-01',
  taxTreatment: 'Section 11(e) wear-and-tear',
  taxPeriod: 6,
  location: 'Plant',
};
const opened = (asset: Asset = lathe) => editFormOf(asset, {});
const changed = (edit: Partial<EditForm>, asset: Asset = lathe) => {
  const initial = opened(asset);
  const form = { ...initial, ...edit };
  return { form, changes: editChanges(form, initial, asset) };
};

describe('the edit form', () => {
  it('opens unchanged', () => {
    const { changes } = changed({});
    expect(changes).toEqual({ patch: {} });
    expect(validateEditExtras(opened(), changes, lathe, false)).toEqual({ reason: reasonMessage });
  });
  it('the location alone is an ordinary correction that needs the reason', () => {
    const { form, changes } = changed({ location: ' Workshop ' });
    expect(changes).toEqual({ patch: { location: 'Workshop' } });
    expect(hasEstimateChange(changes)).toBe(false);
    expect(validateEditExtras(form, changes, lathe, false)).toEqual({ reason: reasonMessage });
    expect(validateEditExtras({ ...form, reason: 'Moved' }, changes, lathe, false)).toEqual({});
  });
  it('life 5 to 7 is a change in estimate, which needs no form reason alone', () => {
    const { form, changes } = changed({ usefulLife: '7' });
    expect(changes).toEqual({ patch: {}, life: 7 });
    expect(validateEditExtras(form, changes, lathe, false)).toEqual({});
  });
  it('life and supplier together split into the estimate and the supplier correction', () => {
    const { changes } = changed({ usefulLife: '7', supplier: 'Acme Tools' });
    expect(changes).toEqual({ patch: { supplier: 'Acme Tools' }, life: 7 });
  });
  it('opens with the latest change in estimate: its remaining life and method', () => {
    const revised = { ...lathe, estimateChangeDate: '2025-03-01', estimateChangeUsefulLifeRemaining: 3.5, estimateChangeMethod: 'DiminishingBalance', estimateChangeDiminishingBalanceRate: 30 };
    expect([opened(revised).usefulLife, opened(revised).depreciationMethod, opened(revised).diminishingBalanceRate]).toEqual(['3.5', 'DiminishingBalance', '30']);
  });
  it('straight line to diminishing balance changes the method and the rate', () => {
    const { changes } = changed({ depreciationMethod: 'DiminishingBalance', diminishingBalanceRate: '25' });
    expect(changes).toEqual({ patch: {}, method: 'DiminishingBalance', rate: 25 });
  });
  const takeOns: Array<[string, string, string | undefined]> = [
    ['6000', '3000', 'Take-on carrying amount must agree to cost less accumulated depreciation.'],
    ['6000', '3960', undefined],
    ['6000', '4060', 'Take-on carrying amount must agree to cost less accumulated depreciation.'],
    ['-1', '', undefined],
  ];
  it.each(takeOns)('take-on %s accumulated and %s carrying on cost 10 000', (acc, carrying, message) => {
    const { form, changes } = changed({ takeOnAccDepreciation: acc, takeOnCarryingAmount: carrying, reason: 'Take-on' });
    expect(validateEditExtras(form, changes, lathe, false).takeOnCarryingAmount).toBe(message);
  });
  it('refuses a negative take-on accumulated depreciation', () => {
    const { form, changes } = changed({ takeOnAccDepreciation: '-1', reason: 'x' });
    expect(validateEditExtras(form, changes, lathe, false).takeOnAccDepreciation).toBe('Take-on accumulated depreciation must be zero or positive.');
  });
  it('"No tax allowance applies" on an excluded asset removes the exclusion', () => {
    const excluded: Asset = { ...lathe, taxTreatment: undefined, taxPeriod: undefined, taxDeferralExcluded: true };
    const initial = opened(excluded);
    const form = { ...declareNoAllowance(initial, true), reason: 'No allowance' } as EditForm;
    const changes = editChanges(form, initial, excluded);
    expect(changes.patch).toMatchObject({ noAllowanceDeclared: true });
    expect('taxDeferralExcluded' in changes.patch && changes.patch.taxDeferralExcluded === undefined).toBe(true);
  });
});
