import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import {
  accumulatedDepreciationAt,
  accumulatedDepreciationAtYearEnd,
  assetAccumulatedDepreciationAtYearEnd,
  carryingAmountAt,
  carryingAmountAtYearEnd,
  depreciableLife,
  diminishingBalanceSchedule,
  missingRateWarning,
  noRemainingLifeWarning,
  registerDepreciationPolicy,
  scheduleLimitWarning,
  yearsBetween,
  type DepreciationOptions,
} from './depreciation';
import { Q } from './exactFigures.test-support';

const feb = 2;
const monthly: DepreciationOptions = { convention: 'Monthly', fyEndMonth: feb };
const daily: DepreciationOptions = { convention: 'Daily', fyEndMonth: feb };

// 12 000 over 5 years from 15 March 2024: 2 400 a year; March 2024 counts from the 15th, 17 of its 31 days.
const annual = Q.of(12000).div(5);
const firstYearMonths = Q.of(11).add(Q.of(17, 31));

describe('straight line', () => {
  it.each([
    ['monthly FY2024, before the start', monthly, 2024, Q.of(0)],
    ['monthly FY2025, part year', monthly, 2025, annual.mul(firstYearMonths).div(12)],
    ['monthly FY2026, one more year', monthly, 2026, annual.mul(firstYearMonths).div(12).add(annual)],
    ['daily FY2025, 351 of 365 days', daily, 2025, annual.mul(351).div(365)],
    ['daily FY2026, one more year', daily, 2026, annual.mul(351).div(365).add(annual)],
  ])('%s', (_, options, fy, expected) => {
    expect(accumulatedDepreciationAtYearEnd('2024-03-15', 12000, 0, 5, feb, fy, options)).toBe(expected.cents());
  });

  it('counts the month of an as-at date in full', () => {
    const expected = annual.mul(Q.of(1).add(Q.of(17, 31))).div(12);
    expect(expected.cents()).toBe(309.68);
    expect(accumulatedDepreciationAt('2024-03-15', 12000, 0, 5, '2024-04-01', monthly)).toBe(expected.cents());
  });

  it('quotes the figures the worked example gives', () => {
    expect(accumulatedDepreciationAtYearEnd('2024-03-15', 12000, 0, 5, feb, 2025, monthly)).toBe(2309.68);
    expect(accumulatedDepreciationAtYearEnd('2024-03-15', 12000, 0, 5, feb, 2025, daily)).toBe(2307.95);
  });

  it('stops at cost less residual', () => {
    expect(accumulatedDepreciationAtYearEnd('2024-03-15', 12000, 1000, 5, feb, 2040, monthly)).toBe(11000);
  });

  const takeOn: DepreciationOptions = { ...monthly, takeOnDate: '2024-02-29', takeOnAccDepreciation: 4000 };
  it.each([
    ['FY2023, before the take-on', 2023, Q.of(0)],
    ['FY2024, the take-on year end', 2024, Q.of(4000)],
    ['FY2025, a full annual charge more', 2025, Q.of(4000).add(Q.of(10000).div(5))],
    ['FY2028, capped at cost', 2028, Q.of(10000)],
  ])('take-on balances on 29 February 2024: %s', (_, fy, expected) => {
    expect(accumulatedDepreciationAtYearEnd('2020-03-01', 10000, 0, 5, feb, fy, takeOn)).toBe(expected.cents());
  });

  it('keeps the take-on figure of an asset completed at take-on, even above cost less residual', () => {
    const options = { ...monthly, takeOnDate: '2024-02-29', takeOnAccDepreciation: 9800, depreciationCompleteAtTakeOn: true };
    for (const fy of [2024, 2026, 2030]) {
      expect(accumulatedDepreciationAtYearEnd('2018-03-01', 10000, 500, 5, feb, fy, options)).toBe(9800);
    }
    expect(accumulatedDepreciationAtYearEnd('2018-03-01', 10000, 500, 5, feb, 2023, options)).toBe(0);
    const db = { ...options, method: 'DiminishingBalance' as const, rate: 20 };
    expect(accumulatedDepreciationAtYearEnd('2018-03-01', 10000, 500, 5, feb, 2026, db)).toBe(9800);
  });

  it('holds a paused asset at its take-on figure', () => {
    const paused = { ...monthly, takeOnDate: '2024-02-29', takeOnAccDepreciation: 2500, depreciationPaused: true };
    for (const method of ['StraightLine', 'DiminishingBalance'] as const) {
      const options = { ...paused, method, rate: 30 };
      expect(accumulatedDepreciationAtYearEnd('', 10000, 0, 5, feb, 2023, options)).toBe(0);
      expect(accumulatedDepreciationAtYearEnd('', 10000, 0, 5, feb, 2024, options)).toBe(2500);
      expect(accumulatedDepreciationAtYearEnd('', 10000, 0, 5, feb, 2027, options)).toBe(2500);
    }
  });
});

describe('diminishing balance', () => {
  it('charges 40% until the straight-line tail over the remaining life is larger', () => {
    // Exact: each year the larger of 40% of the balance and the balance over the years left.
    const expected: number[] = [];
    let balance = Q.of(10000);
    for (let yearsLeft = 5; yearsLeft >= 1; yearsLeft--) {
      const charge = yearsLeft === 1 ? balance : balance.mul(Q.of(2, 5)).max(balance.div(yearsLeft));
      expected.push(charge.cents());
      balance = balance.sub(charge);
    }
    expect(expected).toEqual([4000, 2400, 1440, 1080, 1080]);
    const options = { ...monthly, method: 'DiminishingBalance' as const, rate: 40 };
    const result = diminishingBalanceSchedule('2024-03-01', 10000, 0, 5, feb, options);
    expect(result.warning).toBeNull();
    expect(result.schedule.map((r) => r.dep)).toEqual(expected);
    expect(result.schedule.map((r) => r.fyEndYear)).toEqual([2025, 2026, 2027, 2028, 2029]);
    expect(result.schedule.map((r) => r.bookValue)).toEqual([6000, 3600, 2160, 1080, 0]);
    const accumulated = [2025, 2026, 2027, 2028, 2029].map((fy) =>
      accumulatedDepreciationAtYearEnd('2024-03-01', 10000, 0, 5, feb, fy, options),
    );
    expect(accumulated).toEqual([4000, 6400, 7840, 8920, 10000]);
  });

  it('without a rate and a life above one year gives the take-on figure and the rate warning', () => {
    const options: DepreciationOptions = { ...monthly, method: 'DiminishingBalance', takeOnDate: '2024-02-29', takeOnAccDepreciation: 1500 };
    const withTakeOn = diminishingBalanceSchedule('2023-03-01', 10000, 0, 5, feb, options);
    expect(withTakeOn).toEqual({ schedule: [], accum: 1500, warning: missingRateWarning });
    const fresh = diminishingBalanceSchedule('2024-03-01', 10000, 0, 5, feb, { ...monthly, method: 'DiminishingBalance' });
    expect(fresh).toEqual({ schedule: [], accum: 0, warning: missingRateWarning });
    expect(accumulatedDepreciationAtYearEnd('2023-03-01', 10000, 0, 5, feb, 2027, options)).toBe(1500);
  });

  it('depreciates a life of one year or less straight line without a rate', () => {
    // Half a year to February 2025, then the half left.
    const half = Q.of(1200).div(2).cents();
    const result = diminishingBalanceSchedule('2024-09-01', 1200, 0, 1, feb, { ...monthly, method: 'DiminishingBalance' });
    expect(result.warning).toBeNull();
    expect(result.schedule.map((r) => r.dep)).toEqual([half, half]);
  });

  it('warns when no remaining life is left at take-on', () => {
    // Five years from March 2019 to February 2024 use up the whole life.
    expect(yearsBetween('2019-03-01', '2024-02-29', 'Monthly', feb)).toBe(5);
    const options: DepreciationOptions = {
      ...monthly,
      method: 'DiminishingBalance',
      rate: 30,
      takeOnDate: '2024-02-29',
      takeOnAccDepreciation: 7000,
    };
    expect(diminishingBalanceSchedule('2019-03-01', 10000, 0, 5, feb, options)).toEqual({
      schedule: [],
      accum: 7000,
      warning: noRemainingLifeWarning,
    });
    expect(diminishingBalanceSchedule('', 10000, 0, 5, feb, options).warning).toBe(noRemainingLifeWarning);
    const confirmed = diminishingBalanceSchedule('2019-03-01', 10000, 0, 5, feb, { ...options, remainingUsefulLifeConfirmedAtTakeOn: true });
    expect(confirmed.warning).toBeNull();
    expect(confirmed.schedule[0]).toEqual({ fyEndYear: 2025, dep: Q.of(10000 - 7000).mul(Q.of(3, 10)).max(Q.of(3000, 5)).cents(), bookValue: 2100 });
  });

  it('stops a schedule longer than 10,000 financial years with the warning', () => {
    const result = diminishingBalanceSchedule('2024-03-01', 1_000_000, 0, 20000, feb, { ...monthly, method: 'StraightLine' });
    expect(result.warning).toBe(scheduleLimitWarning);
    expect(result.schedule).toHaveLength(10000);
    expect(result.schedule[9999]!.fyEndYear).toBe(12024);
    expect(result.accum).toBe(Q.of(1_000_000).div(2).cents());
  });
});

describe('changes in estimate', () => {
  const base: Asset = {
    code: 'MACH0001',
    name: 'Press',
    assetClass: 'Machinery',
    purchaseDate: '2024-03-01',
    cost: 10000,
    residualValue: 0,
    usefulLife: 5,
  };
  const policy = { convention: 'Monthly', fyEndMonth: feb };
  const years = [2025, 2026, 2027, 2028, 2029];

  it('a change with a method dated 30 June 2025 leaves every figure up to that date unchanged', () => {
    const changed: Asset = {
      ...base,
      estimateChangeDate: '2025-06-30',
      estimateChangeCarryingAmount: 7200,
      estimateChangeResidualValue: 0,
      estimateChangeUsefulLifeRemaining: 3,
      estimateChangeMethod: 'DiminishingBalance',
      estimateChangeDiminishingBalanceRate: 50,
      estimateChangeConvention: 'Monthly',
    };
    const before = (a: Asset, iso: string) => {
      const c = { start: a.purchaseDate!, cost: a.cost!, life: a.usefulLife! };
      return accumulatedDepreciationAt(c.start, c.cost, 0, c.life, iso, { ...monthly, method: 'StraightLine' });
    };
    for (const iso of ['2024-03-31', '2024-12-15', '2025-02-28', '2025-05-31']) {
      expect(before(changed, iso)).toBe(before(base, iso));
    }
    expect(assetAccumulatedDepreciationAtYearEnd(changed, feb, 2025, policy)).toBe(2000);
    // After it: cost less the change's carrying amount, then 50% on 7 200 from July to February (8 months).
    const fy2026 = Q.of(10000 - 7200).add(Q.of(7200).div(2).max(Q.of(7200).div(3)).mul(Q.of(8, 12)));
    expect(assetAccumulatedDepreciationAtYearEnd(changed, feb, 2026, policy)).toBe(fy2026.cents());
  });

  it('follows a chain to the change in force at the year end', () => {
    const earlier = { date: '2025-02-28', carryingAmount: 8000, residualValue: 0, usefulLifeRemaining: 2, method: 'StraightLine' };
    const chained: Asset = {
      ...base,
      estimateChangeDate: '2027-02-28',
      estimateChangeCarryingAmount: 1500,
      estimateChangeUsefulLifeRemaining: 3,
      estimateChangeMethod: 'StraightLine',
      estimateChangePrevious: earlier,
    };
    const underEarlier = (fy: number) => Q.of(10000 - 8000).add(Q.of(8000).div(2).mul(fy - 2025));
    const underLater = (fy: number) => Q.of(10000 - 1500).add(Q.of(1500).div(3).mul(fy - 2027));
    const expected = years.map((fy) => (fy < 2027 ? underEarlier(fy) : underLater(fy)).cents());
    expect(expected).toEqual([2000, 6000, 8500, 9000, 9500]);
    expect(years.map((fy) => assetAccumulatedDepreciationAtYearEnd(chained, feb, fy, policy))).toEqual(expected);
  });

  it('a change without a method stays straight line from its carrying amount', () => {
    const plain: Asset = {
      ...base,
      estimateChangeDate: '2025-02-28',
      estimateChangeCarryingAmount: 8000,
      estimateChangeUsefulLifeRemaining: 8,
      estimateChangeMethod: 'Straight-line',
    };
    const expected = years.map((fy) => Q.of(2000).add(Q.of(8000).div(8).mul(fy - 2025)).cents());
    expect(years.map((fy) => assetAccumulatedDepreciationAtYearEnd(plain, feb, fy, policy))).toEqual(expected);
  });
});

describe('depreciable life', () => {
  const lease: Asset = {
    code: 'LHI0001',
    name: 'Shop fit-out',
    assetClass: 'Leasehold Improvements',
    purchaseDate: '2024-03-01',
    cost: 60000,
    usefulLife: 10,
    leaseTermYears: 6,
  };
  const reclassified: Asset = {
    ...lease,
    assetClass: 'Buildings',
    changeHistory: [
      { timestamp: '2025-04-01 10:00:00', field: 'assetClass', oldValue: 'Leasehold Improvements', newValue: 'Buildings', reason: 'Reclassified' },
    ],
  };
  const policy = { convention: 'Monthly', fyEndMonth: feb };

  it.each([
    ['a leasehold improvement with life 10 and lease 6', lease, 6],
    ['the same asset reclassified later', reclassified, 6],
    ['a leasehold improvement without a lease term', { ...lease, leaseTermYears: undefined }, 10],
    ['another class ignores a lease term', { ...lease, assetClass: 'Buildings' }, 10],
  ])('%s', (_, asset, life) => {
    expect(depreciableLife(asset as Asset)).toBe(life);
  });

  it('takes the basis from the class a WIP balance was capitalised into', () => {
    const transfer = { Event: 'WIPTransfer', PreviousClass: 'WIP / Capital Work in Progress', DestinationClass: 'Leasehold Improvements' };
    const capitalised: Asset = {
      ...lease,
      assetClass: 'Buildings',
      changeHistory: [
        { timestamp: '2024-03-01 10:00:00', field: 'assetClass', oldValue: 'WIP / Capital Work in Progress', newValue: 'Machinery', reason: 'Class chosen' },
        { timestamp: '2024-03-01 10:00:00', field: 'wip_transfer', oldValue: 'WIP', newValue: transfer, reason: 'Transferred from WIP to active register' },
        { timestamp: '2025-04-01 10:00:00', field: 'assetClass', oldValue: 'Leasehold Improvements', newValue: 'Buildings', reason: 'Reclassified' },
      ],
    };
    expect(depreciableLife(capitalised)).toBe(6);
    const fromWipClass: Asset = { ...lease, assetClass: 'Leasehold Improvements', changeHistory: [capitalised.changeHistory![0]!] };
    expect(depreciableLife(fromWipClass)).toBe(10);
  });

  it('carries work in progress and classes that do not depreciate at cost, and nothing before recognition', () => {
    const land: Asset = { code: 'LAND0001', name: 'Erf 12', assetClass: 'Land', purchaseDate: '2024-03-01', cost: 500000.004 };
    expect(carryingAmountAtYearEnd(land, feb, 2030, policy)).toBe(500000);
    expect(carryingAmountAtYearEnd(land, feb, 2024, policy)).toBe(0);
    const wip: Asset = { ...lease, status: 'WIP', wipNotInUse: true };
    expect(carryingAmountAt(wip, '2027-01-01', policy)).toBe(60000);
    expect(carryingAmountAt(lease, '2024-02-29', policy)).toBe(0);
    // March 2024 in full: one month of 10 000 a year.
    expect(carryingAmountAt(lease, '2024-03-31', policy)).toBe(60000 - Q.of(60000).div(6).div(12).cents());
  });

  it('depreciates the leasehold improvement over six years, also after reclassification', () => {
    for (const asset of [lease, reclassified]) {
      expect(assetAccumulatedDepreciationAtYearEnd(asset, feb, 2025, policy)).toBe(Q.of(60000).div(6).cents());
      expect(carryingAmountAtYearEnd(asset, feb, 2030, policy)).toBe(0);
      expect(carryingAmountAtYearEnd(asset, feb, 2029, policy)).toBe(10000);
    }
  });

  it('reads the register policy only from registers set up with one', () => {
    expect(registerDepreciationPolicy({ defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 30 })).toEqual({});
    expect(
      registerDepreciationPolicy({ bookDepreciationVersion: 1, defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 30 }),
    ).toEqual({ method: 'DiminishingBalance', rate: 30 });
    expect(registerDepreciationPolicy({ bookDepreciationVersion: 1 })).toEqual({ method: 'StraightLine' });
  });
});
