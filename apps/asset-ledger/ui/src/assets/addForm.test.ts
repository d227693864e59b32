import { describe, expect, it } from 'vitest';
import { captureWindow } from '../model';
import {
  addedRecord,
  chooseClass,
  chooseTreatment,
  declareNoAllowance,
  firstFailingStep,
  formSteps,
  formWarnings,
  industryNormsWarning,
  initialAddForm,
  lengthyTextWarning,
  setPurchaseDate,
  typeText,
  unusualLifeWarning,
  validateAddForm,
  type AddForm,
} from './addForm';

const today = '2025-06-15';
const ctx = { window: captureWindow(2, today), isFarmingEntity: false };
const filled = (extra: Partial<AddForm> = {}): AddForm => ({
  ...chooseClass({ ...initialAddForm(null, today), name: 'Lathe', cost: '50000', residualValue: '5000', usefulLife: '10' }, 'Machinery', false),
  ...extra,
});

describe('the add form', () => {
  it('saves Machinery with life 30 warned of, and refuses life 0', () => {
    const thirty = filled({ usefulLife: '30' });
    expect(validateAddForm(thirty, ctx)).toEqual({});
    expect(formWarnings(thirty).usefulLife).toBe(industryNormsWarning);
    expect(validateAddForm(filled({ usefulLife: '0' }), ctx)).toEqual({ usefulLife: 'Useful life must be a positive whole number of years.' });
  });
  const lives: Array<[string, string | undefined]> = [
    ['1', unusualLifeWarning],
    ['101', unusualLifeWarning],
    ['2', industryNormsWarning],
    ['10', undefined],
    ['25', undefined],
  ];
  it.each(lives)('life %s warns %j', (life, warning) => expect(formWarnings(filled({ usefulLife: life })).usefulLife).toBe(warning));

  it('Buildings defaults to 13quin; Other PPE leaves the treatment blank and unconfirmed', () => {
    const start = initialAddForm(null, today);
    const buildings = chooseClass(start, 'Buildings', false);
    expect([buildings.taxTreatment, buildings.taxUnconfirmed]).toEqual(['Section 13quin commercial buildings (5% p.a.)', false]);
    const other = chooseClass(start, 'Other PPE', false);
    // A treatment the new class also offers is kept.
    expect(chooseClass(buildings, 'Other PPE', false).taxTreatment).toBe(buildings.taxTreatment);
    expect([other.taxTreatment, other.taxUnconfirmed]).toEqual(['', true]);
    expect(formSteps(other, false)).toContain('tax');
    const back = chooseClass(other, 'Computer', false);
    expect([back.taxTreatment, back.taxPeriod, back.taxUnconfirmed]).toEqual(['Section 11(e) wear-and-tear', '3', false]);
    expect(chooseTreatment(other, '').taxUnconfirmed).toBe(true);
    expect(chooseTreatment(other, 'Section 11(e) wear-and-tear')).toMatchObject({ taxUnconfirmed: false, taxPeriod: '5' });
    expect(declareNoAllowance(back, true)).toMatchObject({ taxTreatment: '', taxPeriod: '', taxUnconfirmed: false, declaresNoAllowance: true });
    expect(formSteps(chooseClass(start, 'Land', false), false)).toEqual(['identity', 'dates', 'financials', 'leasing']);
  });

  it('refuses a purchase date in the previous financial year naming the working year', () => {
    expect(validateAddForm(filled({ purchaseDate: '2025-02-01' }), ctx).purchaseDate).toBe(
      'Purchase date must fall in FY2026 (01/03/2025 to 28/02/2026), the financial year this register is open for capture in. Change the working year in Register settings to capture a different year.',
    );
    expect(firstFailingStep(['identity', 'dates', 'financials'], { purchaseDate: 'x', cost: 'y' })).toBe('dates');
  });

  it('warns of a 60-character name and cuts a 400-character one to 300', () => {
    const sixty = typeText(filled(), 'name', 'n'.repeat(60));
    expect(sixty.name).toHaveLength(60);
    expect(formWarnings(sixty).name).toBe(lengthyTextWarning);
    expect(validateAddForm(sixty, ctx)).toEqual({});
    expect(typeText(filled(), 'name', 'n'.repeat(400)).name).toHaveLength(300);
  });

  const refusals: Array<[string, Partial<AddForm>, Record<string, string>]> = [
    ['blank name and cost', { name: ' ', cost: '' }, { name: 'Asset name is required.', cost: 'Purchase cost must be a positive number.' }],
    ['residual at cost', { residualValue: '50000' }, { residualValue: 'Residual value (R50000.00) cannot equal or exceed cost (R50000.00).' }],
    ['negative residual', { residualValue: '-1' }, { residualValue: 'Residual value cannot be negative.' }],
    ['no life', { usefulLife: '' }, { usefulLife: 'Useful life is required for this asset class.' }],
    ['leased without contract', { isLeased: true }, { leaseContractNumber: 'Lease contract number is required for leased assets.' }],
    [
      'diminishing balance without rate or confirmation',
      { depreciationMethod: 'DiminishingBalance' },
      { diminishingBalanceRate: 'Enter an explicit annual rate greater than 0 and at most 100%.', consumptionPatternConfirmed: "Confirm that this policy reflects the asset's consumption pattern." },
    ],
    ['12C unanswered', { taxTreatment: 'Section 12C manufacturing plant', taxPeriod: '' }, { s12cNewOrUnused: 'Answer New or unused versus Used before save.' }],
    ['11(e) without a period', { taxPeriod: '' }, { taxPeriod: 'Tax write-off period must be a positive whole number of years.' }],
    ['a ready date before purchase', { availableForUseDate: '2025-04-01', purchaseDate: '2025-05-01' }, { availableForUseDate: 'Available for use date cannot be before the purchase date.' }],
  ];
  it.each(refusals)('refuses %s', (_, extra, problems) => expect(validateAddForm(filled(extra), ctx)).toEqual(problems));

  it('refuses a Leasehold Improvements asset without a lease term', () => {
    const lease = chooseClass(filled(), 'Leasehold Improvements', false);
    expect(validateAddForm({ ...lease, residualValue: '0' }, ctx)).toEqual({
      leaseTermYears: 'Lease term (years) is required for Leasehold Improvements and must be a positive whole number.',
    });
  });

  it('clears a ready date before a new purchase date', () => {
    expect(setPurchaseDate(filled({ availableForUseDate: '2025-04-01' }), '2025-05-01').availableForUseDate).toBe('');
    expect(setPurchaseDate(filled({ availableForUseDate: '2025-06-01' }), '2025-05-01').availableForUseDate).toBe('2025-06-01');
  });

  it('builds the record handed to the store', () => {
    expect(addedRecord(filled({ location: ' Plant ', taxCost: '50000', purchaseDate: '2025-04-01', wipNotInUse: true, availableForUseDate: '2025-05-01' }), false)).toEqual({
      code: '',
      name: 'Lathe',
      assetClass: 'Machinery',
      purchaseDate: '2025-04-01',
      cost: 50000,
      origin: 'manual',
      isImported: false,
      location: 'Plant',
      residualValue: 5000,
      usefulLife: 10,
      taxTreatment: 'Section 11(e) wear-and-tear',
      taxPeriod: 6,
      status: 'WIP',
      wipNotInUse: true,
    });
    const land = addedRecord({ ...chooseClass(filled(), 'Land', false), residualValue: '', usefulLife: '' }, true);
    expect([land.usefulLife, land.residualValue, land.depreciationMethod]).toEqual([undefined, undefined, undefined]);
    expect(addedRecord(filled(), true).depreciationMethod).toBe('StraightLine');
  });
});
