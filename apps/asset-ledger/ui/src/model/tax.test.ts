import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { taxTreatmentLabels } from './assetClasses';
import { transferFromWip } from './capitalisation';
import { Q, rand } from './exactFigures.test-support';
import {
  accumulatedAllowancesAt,
  accumulatedAllowancesAtYearEnd,
  currentYearAllowance,
  disposalTaxOutcome,
  leaseWriteOffPeriod,
  scrappingDeclinedNote,
  section12cExportBlock,
  section13quinScrappingNote,
  taxRundownRow,
  taxValueAtYearEnd,
  taxWriteOffPeriod,
  taxYearIndex,
} from './tax';

const feb = 2;
const [wearAndTear, farming12B, solar12B, buildings13quin, para12, leasehold, plant12C] = taxTreatmentLabels;

const asset = (fields: Partial<Asset>): Asset => ({
  code: 'COMP0001',
  name: 'Laptop',
  assetClass: 'Computer',
  taxTreatment: wearAndTear,
  ...fields,
});

// 30 000 over 3 years from 15 March 2024: 10 000 a year, March counting in full.
const laptop = asset({ cost: 30000, taxPeriod: 3, purchaseDate: '2024-03-15' });
const perYear = Q.of(30000).div(3);

describe('accumulated allowances at a year end', () => {
  const farming = (purchaseDate: string) =>
    asset({ assetClass: 'Farming equipment', taxTreatment: farming12B, cost: 100000, purchaseDate });
  const buildings = asset({ assetClass: 'Buildings', taxTreatment: buildings13quin, cost: 1000000, purchaseDate: '2024-07-01' });
  const plant = (answer?: boolean) =>
    asset({
      assetClass: 'Manufacturing plant',
      taxTreatment: plant12C,
      cost: 500000,
      purchaseDate: '2024-11-20',
      ...(answer === undefined ? {} : { s12cNewOrUnused: answer }),
    });
  const sum = (rates: number[], n: number) => rates.slice(0, n).reduce((a, r) => a.add(Q.of(r, 100)), Q.of(0));
  // FY2025 is year 1 of every asset purchased between March 2024 and February 2025.
  const fyOfYear = (n: number) => 2024 + n;

  it.each([
    ['11(e) FY2024, before the start', laptop, 2024, Q.of(0)],
    ['11(e) FY2025, the start month in full: 12 months', laptop, 2025, perYear.mul(12).div(12)],
    ['11(e) FY2026', laptop, 2026, perYear.mul(2)],
    ['11(e) FY2027 reaches cost', laptop, 2027, Q.of(30000)],
    ['11(e) FY2028 stays at cost', laptop, 2028, Q.of(30000)],
    ['11(e) from 28 February 2024: one month in FY2024', asset({ cost: 30000, taxPeriod: 3, purchaseDate: '2024-02-28' }), 2024, perYear.div(12)],
    ['11(e) from 28 February 2024: FY2025', asset({ cost: 30000, taxPeriod: 3, purchaseDate: '2024-02-28' }), 2025, perYear.div(12).add(perYear)],
    ['11(e) without a period: the class default of 3 years', asset({ cost: 9000, purchaseDate: '2024-09-01' }), 2025, Q.of(9000).div(3).mul(6).div(12)],
    ['12B farming year 1 (March start)', farming('2024-03-01'), 2025, Q.of(100000).mul(sum([50], 1))],
    ['12B farming year 1 (February start)', farming('2025-02-28'), 2025, Q.of(100000).mul(sum([50], 1))],
    ['12B farming year 2', farming('2024-03-01'), 2026, Q.of(100000).mul(sum([50, 30], 2))],
    ['12B farming year 3', farming('2025-02-28'), 2027, Q.of(100000).mul(sum([50, 30, 20], 3))],
    ['12B farming year 4 adds nothing', farming('2024-03-01'), 2028, Q.of(100000)],
    ['12B solar: cost in year 1', asset({ assetClass: 'Machinery', taxTreatment: solar12B, cost: 80000, purchaseDate: '2025-01-31' }), 2025, Q.of(80000)],
    ['Para 12: cost in year 1', asset({ assetClass: 'Farming equipment', taxTreatment: para12, cost: 45000, purchaseDate: '2024-03-01' }), 2025, Q.of(45000)],
    ...[1, 2, 7, 19, 20, 21, 30].map((n) => [`13quin year ${n}`, buildings, fyOfYear(n), Q.of(1000000).mul(Q.of(5, 100)).mul(Math.min(n, 20)).min(Q.of(1000000))] as const),
    ...[1, 2, 5, 6].map((n) => [`12C unanswered year ${n}: 20% a year`, plant(), fyOfYear(n), Q.of(500000).mul(sum([20, 20, 20, 20, 20], n))] as const),
    ...[1, 5].map((n) => [`12C answered used year ${n}`, plant(false), fyOfYear(n), Q.of(500000).mul(sum([20, 20, 20, 20, 20], n))] as const),
    ...[1, 2, 4, 5].map((n) => [`12C answered new year ${n}`, plant(true), fyOfYear(n), Q.of(500000).mul(sum([40, 20, 20, 20], n))] as const),
  ] as const)('%s', (_, a, fy, expected) => {
    expect(accumulatedAllowancesAtYearEnd(a, feb, fy)).toBe(expected.cents());
  });

  const lease = (leaseTermYears?: number, taxTreatment: string = leasehold) =>
    asset({
      assetClass: 'Leasehold Improvements',
      taxTreatment,
      cost: 50000,
      purchaseDate: '2024-06-10',
      ...(leaseTermYears === undefined ? {} : { leaseTermYears }),
    });

  it.each([
    ['a 30-year lease writes off over 25', lease(30), 25, Q.of(50000).div(25).mul(9).div(12)],
    ['a 10-year lease over 10', lease(10), 10, Q.of(50000).div(10).mul(9).div(12)],
    ['the superseded 11(f) label computes as 11(g)', lease(30, 'Section 11(f) leasehold improvements'), 25, Q.of(50000).div(25).mul(9).div(12)],
    ['no lease term: nothing can be computed', lease(), 0, Q.of(0)],
  ])('11(g): %s', (_, a, period, expected) => {
    expect(leaseWriteOffPeriod(a)).toBe(period);
    expect(accumulatedAllowancesAtYearEnd(a, feb, 2025)).toBe(expected.cents());
  });

  it.each([
    ['no allowance declared', asset({ cost: 30000, purchaseDate: '2024-03-15', noAllowanceDeclared: true })],
    ['Land', asset({ assetClass: 'Land', cost: 30000, purchaseDate: '2024-03-15' })],
    ['a WIP-status asset', asset({ cost: 30000, purchaseDate: '2024-03-15', status: 'WIP', wipNotInUse: true })],
    ['no start date', asset({ cost: 30000 })],
    ['cost of 0', asset({ cost: 0, purchaseDate: '2024-03-15' })],
    ['a treatment that is not a label', asset({ cost: 30000, purchaseDate: '2024-03-15', taxTreatment: 'Section 11(e)' })],
  ])('nothing for %s', (_, a) => {
    expect(accumulatedAllowancesAtYearEnd(a, feb, 2026)).toBe(0);
  });

  it('reads the write-off period and the year index from the asset', () => {
    expect(taxWriteOffPeriod(asset({ taxPeriod: 4 }))).toBe(4);
    expect(taxWriteOffPeriod(asset({ assetClass: 'Boats', taxPeriod: 0 }))).toBe(5);
    expect(taxYearIndex(laptop, feb, 2025)).toBe(1);
    expect(taxYearIndex(laptop, feb, 2024)).toBe(0);
    expect(taxYearIndex(laptop, 6, 2024)).toBe(1);
  });

  // Taken on at the year end of 29 February 2024 with 6 000 already claimed on 10 000 over 5 years.
  const takeOn = (taxTreatment: string, fields: Partial<Asset> = {}) =>
    asset({
      assetClass: 'Other PPE',
      taxTreatment,
      cost: 10000,
      taxPeriod: 5,
      purchaseDate: '2021-03-01',
      takeOnDate: '2024-02-29',
      takeOnAccDepreciation: 5000,
      takeOnAccTaxAllowances: 6000,
      ...fields,
    });

  it.each([
    ['11(e) FY2023, before the take-on', takeOn(wearAndTear), 2023, Q.of(0)],
    ['11(e) FY2024, the take-on year end', takeOn(wearAndTear), 2024, Q.of(6000)],
    ['11(e) FY2025, one year more', takeOn(wearAndTear), 2025, Q.of(6000).add(Q.of(10000).div(5).mul(12).div(12))],
    ['11(e) FY2026, capped at cost', takeOn(wearAndTear), 2026, Q.of(10000)],
    ['11(e) taken on mid-year: the months after the take-on month', takeOn(wearAndTear, { takeOnDate: '2024-08-31' }), 2025, Q.of(6000).add(Q.of(2000).mul(6).div(12))],
    ['11(g) without a lease term keeps the opening figure', takeOn(leasehold), 2026, Q.of(6000)],
    ['12B farming, year 4 onwards adds nothing', takeOn(farming12B), 2025, Q.of(6000)],
    ['12C used, year 4', takeOn(plant12C), 2025, Q.of(6000).add(Q.of(10000).mul(Q.of(20, 100)))],
    ['13quin, year 4', takeOn(buildings13quin), 2025, Q.of(6000).add(Q.of(10000).mul(Q.of(5, 100)))],
    ['13quin past its 20 years adds nothing', takeOn(buildings13quin, { purchaseDate: '2004-03-01' }), 2025, Q.of(6000)],
    ['13quin, year 20 the last to add', takeOn(buildings13quin, { purchaseDate: '2005-03-01' }), 2025, Q.of(6000).add(Q.of(10000).mul(Q.of(5, 100)))],
    ['solar after year 1 keeps the opening figure', takeOn(solar12B), 2025, Q.of(6000)],
    ['Para 12 brought into use in the first year after the take-on: cost', takeOn(para12, { purchaseDate: '2024-03-10' }), 2025, Q.of(10000)],
    ['Para 12 brought into use before the take-on keeps the opening figure', takeOn(para12), 2025, Q.of(6000)],
    ['take-on allowances above cost are limited to cost', takeOn(wearAndTear, { takeOnAccTaxAllowances: 12000 }), 2024, Q.of(10000)],
  ])('take-on: %s', (_, a, fy, expected) => {
    expect(accumulatedAllowancesAtYearEnd(a, feb, fy)).toBe(expected.cents());
  });

  it('gives the current-year allowance and the tax value from the accumulated figures', () => {
    const a = asset({ cost: 10000, taxPeriod: 3, purchaseDate: '2024-08-05' });
    const annual = Q.of(10000).div(3);
    const fy2025 = annual.mul(7).div(12);
    const fy2026 = fy2025.add(annual);
    expect(currentYearAllowance(a, feb, 2026)).toBe(rand(fy2026.cents()).sub(rand(fy2025.cents())).cents());
    expect(taxValueAtYearEnd(a, feb, 2026)).toBe(Q.of(10000).sub(rand(fy2026.cents())).cents());
    expect(taxValueAtYearEnd(a, feb, 2024)).toBe(0);
  });
});

describe('accumulated allowances at a date', () => {
  it.each([
    ['11(e): the start month and the date month in full', laptop, '2024-05-10', perYear.mul(3).div(12)],
    ['11(e): the start month alone', laptop, '2024-03-15', perYear.div(12)],
    ['11(e): never above cost', laptop, '2031-01-01', Q.of(30000)],
    ['before the asset is on the register', laptop, '2024-03-14', Q.of(0)],
    [
      '12B farming: the full allowance of the year of the date',
      asset({ assetClass: 'Farming equipment', taxTreatment: farming12B, cost: 100000, purchaseDate: '2024-03-01' }),
      '2025-04-02',
      Q.of(80000),
    ],
    [
      '12C new: year 1 in full a day after the start',
      asset({ assetClass: 'Machinery', taxTreatment: plant12C, s12cNewOrUnused: true, cost: 10000, purchaseDate: '2024-12-01' }),
      '2024-12-02',
      Q.of(4000),
    ],
    [
      '11(e) with take-on allowances: the months after the take-on month',
      asset({ cost: 10000, taxPeriod: 5, purchaseDate: '2021-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 0, takeOnAccTaxAllowances: 6000 }),
      '2024-07-31',
      Q.of(6000).add(Q.of(2000).mul(5).div(12)),
    ],
  ])('%s', (_, a, date, expected) => {
    expect(rand(accumulatedAllowancesAt(a, date, feb)).cents()).toBe(expected.cents());
  });
});

describe('disposal tax outcome', () => {
  // 10 000 over 5 years from March 2022: 36 months by February 2025, 6 000 claimed, tax value 4 000.
  const held = asset({ assetClass: 'Office equipment', cost: 10000, taxPeriod: 5, purchaseDate: '2022-03-01' });
  const claimed = Q.of(10000).div(5).mul(36).div(12);
  const taxValue = Q.of(10000).sub(claimed);
  // 13quin from March 2013: year 12 in FY2025 is 60% claimed, tax value 4 000.
  const building = asset({ assetClass: 'Buildings', taxTreatment: buildings13quin, cost: 10000, purchaseDate: '2013-03-01' });
  const none = { recoupment: 0, scrappingAllowance: 0, capitalGainAmount: 0, capitalGainFlag: false };

  it('works from allowances of 6 000 and a tax value of 4 000', () => {
    expect(claimed.cents()).toBe(6000);
    expect(taxValue.cents()).toBe(4000);
    expect(accumulatedAllowancesAt(building, '2024-06-01', feb)).toBe(Q.of(10000).mul(Q.of(5, 100)).mul(12).cents());
  });

  it.each([
    ['proceeds above cost: all allowances recouped, the excess flagged', held, 12000, {
      ...none, taxValueAtDisposal: taxValue.cents(), recoupment: claimed.cents(), capitalGainAmount: Q.of(12000).sub(10000).cents(), capitalGainFlag: true, resultType: 'capital_gain_flag',
    }],
    ['proceeds between tax value and cost', held, 5000, { ...none, taxValueAtDisposal: 4000, recoupment: Q.of(5000).sub(taxValue).cents(), resultType: 'recoupment' }],
    ['proceeds equal to the tax value', held, 4000, { ...none, taxValueAtDisposal: 4000, resultType: 'none' }],
    ['proceeds of 0: a scrapping allowance of the tax value', held, 0, { ...none, taxValueAtDisposal: 4000, scrappingAllowance: taxValue.cents(), resultType: 'scrapping_allowance' }],
    ['proceeds of 0 on a 13quin building', building, 0, { ...none, taxValueAtDisposal: 4000, resultType: 'none', scrappingNote: section13quinScrappingNote }],
    ['proceeds of 0 with the election declined', { ...held, section11oClaimed: false }, 0, { ...none, taxValueAtDisposal: 4000, resultType: 'none', scrappingNote: scrappingDeclinedNote }],
    ['proceeds of 0 with the election claimed', { ...held, section11oClaimed: true }, 0, { ...none, taxValueAtDisposal: 4000, scrappingAllowance: 4000, resultType: 'scrapping_allowance' }],
    ['an unconfirmed asset', { ...held, taxUnconfirmed: true as const }, 12000, { ...none, taxValueAtDisposal: 0, resultType: 'tax_unconfirmed' }],
    ['an asset with no allowance declared', { ...held, noAllowanceDeclared: true as const }, 12000, { ...none, taxValueAtDisposal: 0, resultType: 'none' }],
  ])('%s', (_, a, proceeds, expected) => {
    const date = a === building ? '2024-06-01' : '2025-02-10';
    expect(disposalTaxOutcome(a, date, proceeds, feb)).toEqual(expected);
  });

  it('gives nothing for an unreadable date', () => {
    expect(disposalTaxOutcome(held, '2025-02-30', 0, feb).resultType).toBe('none');
  });

  it('names only the active Section 12C plant still waiting on its answer, codes joined by a comma', () => {
    const plant = (code: string, fields: Partial<Asset> = {}) => asset({ code, assetClass: 'Machinery', taxTreatment: plant12C, ...fields });
    const assets = [
      plant('MACH0001'),
      plant('MACH0002', { s12cNewOrUnused: false }),
      plant('MACH0003', { disposed: true }),
      asset({ code: 'MACH0004', assetClass: 'Machinery' }),
      plant('MACH0005', { s12cNewOrUnused: true }),
      plant('MANU0006'),
    ];
    expect(section12cExportBlock(assets)).toBe('Export is blocked until New versus Used is answered for Section 12C plant: MACH0001, MANU0006.');
    expect(section12cExportBlock(assets.slice(1, 5))).toBeNull();
  });
});

describe('tax rundown row', () => {
  it('shows a held asset for the year', () => {
    const opening = perYear.mul(12).div(12);
    const closing = perYear.mul(2);
    expect(taxRundownRow(laptop, feb, 2026)).toEqual({
      assetCode: 'COMP0001',
      assetName: 'Laptop',
      className: 'Computer',
      cost: 30000,
      openingAccumAllowances: opening.cents(),
      openingTaxBase: Q.of(30000).sub(opening).cents(),
      additions: 0,
      status: 'held',
      currentYearWearAndTear: perYear.cents(),
      accumulatedTaxAllowancesToDisposalDate: closing.cents(),
      taxValueAtDisposal: Q.of(30000).sub(closing).cents(),
      disposalDate: null,
      disposalProceeds: null,
      section11oAllowance: 0,
      recoupment: 0,
      potentialCapitalGain: 0,
      closingTaxBase: Q.of(30000).sub(closing).cents(),
    });
  });

  it('shows an addition in the year of purchase with no opening base', () => {
    const row = taxRundownRow(laptop, feb, 2025);
    expect([row.additions, row.openingTaxBase, row.openingAccumAllowances, row.currentYearWearAndTear]).toEqual([30000, 0, 0, 10000]);
  });

  it('shows a disposed asset with its allowances to the disposal date and the outcome', () => {
    const sold = { ...laptop, disposed: true, disposalDate: '2025-06-20', proceeds: 25000 };
    const opening = perYear;
    const toDisposal = perYear.add(perYear.mul(4).div(12));
    const taxValue = Q.of(30000).sub(toDisposal);
    const row = taxRundownRow(sold, feb, 2026);
    expect(row).toMatchObject({
      status: 'disposed',
      openingAccumAllowances: opening.cents(),
      currentYearWearAndTear: toDisposal.sub(opening).cents(),
      accumulatedTaxAllowancesToDisposalDate: toDisposal.cents(),
      taxValueAtDisposal: taxValue.cents(),
      disposalDate: '2025-06-20',
      disposalProceeds: 25000,
      section11oAllowance: 0,
      recoupment: Q.of(25000).sub(rand(taxValue.cents())).cents(),
      potentialCapitalGain: 0,
      closingTaxBase: 0,
    });
    expect(taxRundownRow(sold, feb, 2025).status).toBe('held');
  });

  it('never counts a legacy take-on as an addition', () => {
    const legacy = asset({ cost: 10000, purchaseDate: '2024-04-01', takeOnDate: '2024-05-31', takeOnAccDepreciation: 500, takeOnAccTaxAllowances: 800 });
    for (const fy of [2025, 2026]) expect(taxRundownRow(legacy, feb, fy).additions).toBe(0);
  });

  it('counts work in progress capitalised into the register as an addition of its transfer year', () => {
    const wip = asset({ code: 'MACH0001', assetClass: 'Machinery', cost: 60000, purchaseDate: '2024-01-10', status: 'WIP', wipNotInUse: true });
    const moved = transferFromWip(wip, '2025-04-15', { todayIso: '2025-05-01', now: new Date('2025-05-01T08:00:00Z') });
    expect(moved.ok).toBe(true);
    const capitalised = moved.ok ? moved.value : wip;
    expect([2024, 2025, 2026, 2027].map((fy) => taxRundownRow(capitalised, feb, fy).additions)).toEqual([0, 0, 60000, 0]);
    expect(taxRundownRow(capitalised, feb, 2026).openingTaxBase).toBe(0);
    // A take-on on its transfer date with nil balances: the months after April in its first year.
    expect(accumulatedAllowancesAtYearEnd(capitalised, feb, 2026)).toBe(Q.of(60000).div(6).mul(10).div(12).cents());
  });
});
