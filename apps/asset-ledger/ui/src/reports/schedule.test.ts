import { describe, expect, it } from 'vitest';
import type { Asset } from '../model';
import { Q, rand } from '../model/exactFigures.test-support';
import {
  buildRegisterSchedule,
  buildScheduleRow,
  dashboardMetricsAtDate,
  dashboardMetricsAtYearEnd,
  depreciationMethodText,
  groupSmallClasses,
  rowCostRollForward,
} from './schedule';

// Financial year 2026 of a February year end: 1 March 2025 to 28 February 2026.
const feb = 2;
const fy = 2026;
const office = (code: string, more: Partial<Asset>): Asset => ({ code, name: `Asset ${code}`, assetClass: 'Office equipment', ...more });
const row = (a: Asset, convention = 'Monthly') => buildScheduleRow(a, feb, fy, convention, {});

describe('schedule rows', () => {
  it('rolls an asset bought and sold in the year from nil to nil', () => {
    // 16 April counts 15 of 30 days, then May to November in full: 7.5 months of 12,345.67 over 5 years.
    const a = office('OFFI0001', { purchaseDate: '2025-04-16', cost: 12345.67, usefulLife: 5, disposed: true, disposalDate: '2025-11-20', proceeds: 9000 });
    const charge = Q.of(1234567, 100).div(5).mul(Q.of(15, 2)).div(12).cents();
    const disposedCarrying = Q.of(1234567, 100).sub(Q.of(Math.round(charge * 100), 100)).cents();
    const r = row(a);
    expect(r).toMatchObject({
      openingAccumDep: 0,
      openingCarryingValue: 0,
      additions: 12345.67,
      currentYearDepreciation: charge,
      closingAccumDep: 0,
      closingCarryingValue: 0,
      disposedInFy: true,
      disposalDate: '2025-11-20',
      disposalProceeds: 9000,
      carryingAmountDisposed: disposedCarrying,
      profitLossOnDisposal: Q.of(9000).sub(Q.of(Math.round(disposedCarrying * 100), 100)).cents(),
      monthsInPeriod: 7.5,
      calculation: `R12 345.67 depreciable / 5 yrs x 7.50/12 months = R${charge.toFixed(2).replace(/^(\d)(\d{3})/, '$1 $2')}`,
      calculationNotes: 'Part-year: purchased or capitalised in this period. Part-year: disposed in this period.',
    });
    expect(charge).toBe(1543.21);
    expect(rowCostRollForward(r)).toEqual({ openingCost: 0, disposalsCost: 12345.67, closingCost: 0, accumDepOnDisposals: charge });
  });

  it('opens a legacy take-on inside the year at its take-on balances with no addition', () => {
    const a = office('OFFI0002', {
      purchaseDate: '2022-01-01',
      takeOnDate: '2025-06-30',
      takeOnAccDepreciation: 4000,
      takeOnCarryingAmount: 6000,
      cost: 10000,
      usefulLife: 5,
    });
    // Monthly from the month after take-on: July to February, 8 months of 2,000 a year.
    const closing = Q.of(4000).add(Q.of(2000).mul(8).div(12)).cents();
    expect(row(a)).toMatchObject({
      openingAccumDep: 4000,
      openingCarryingValue: 6000,
      additions: 0,
      closingAccumDep: closing,
      currentYearDepreciation: Q.of(Math.round(closing * 100), 100).sub(4000).cents(),
      closingCarryingValue: Q.of(10000).sub(Q.of(Math.round(closing * 100), 100)).cents(),
    });
  });

  it('leaves proceeds and profit null on a disposal without proceeds, still computing the carrying amount disposed', () => {
    // 9,000 over 3 years from 1 June 2024: 9 months by 28 February 2025, then to September 2025 inclusive.
    const a = office('OFFI0003', { purchaseDate: '2024-06-01', cost: 9000, usefulLife: 3, disposed: true, disposalDate: '2025-09-15' });
    const opening = Q.of(3000).mul(9).div(12);
    const atDisposal = Q.of(3000).mul(16).div(12);
    const r = row(a);
    expect(r.disposalProceeds).toBeNull();
    expect(r.profitLossOnDisposal).toBeNull();
    expect(r.openingAccumDep).toBe(opening.cents());
    expect(r.currentYearDepreciation).toBe(atDisposal.sub(opening).cents());
    expect(r.carryingAmountDisposed).toBe(Q.of(9000).sub(atDisposal).cents());
  });

  it('carries Land at cost with no working', () => {
    const a: Asset = { code: 'LAND0001', name: 'Erf 12', assetClass: 'Land', purchaseDate: '2020-01-01', cost: 500000.5 };
    expect(row(a)).toMatchObject({
      openingCarryingValue: 500000.5,
      closingCarryingValue: 500000.5,
      currentYearDepreciation: 0,
      monthsInPeriod: 0,
      calculation: 'Land is not depreciated.',
      calculationNotes: '',
      method: 'Land — not depreciated',
      rate: null,
    });
  });

  it.each([
    ['a part year', office('A', { purchaseDate: '2025-04-16', cost: 1200, usefulLife: 5, disposed: true, disposalDate: '2025-11-03' }), '7.50/12 months'],
    ['a full year', office('B', { purchaseDate: '2024-06-01', cost: 9000, usefulLife: 3 }), '12/12 months'],
  ])('writes the months of %s', (_, a, months) => {
    expect(row(a).calculation).toContain(` x ${months} = `);
  });

  it.each([
    [
      'bought, disposed and capped',
      office('C1', { purchaseDate: '2025-03-01', cost: 1000, usefulLife: 0.5, disposed: true, disposalDate: '2026-01-15', proceeds: 1 }),
      'Part-year: purchased or capitalised in this period. Part-year: disposed in this period. Capped at residual. The engine stopped at the remaining depreciable amount.',
    ],
    ['capped in its last year', office('C2', { purchaseDate: '2021-03-01', cost: 1000, usefulLife: 5 }), 'Capped at residual. The engine stopped at the remaining depreciable amount.'],
    ['fully depreciated before the year', office('C3', { purchaseDate: '2019-03-01', cost: 1000, usefulLife: 5 }), 'Fully depreciated. No further charge.'],
    ['nothing left to depreciate', office('C4', { purchaseDate: '2024-03-01', cost: 1000, residualValue: 1000, usefulLife: 5 }), 'No depreciable amount remains.'],
    ['a plain year', office('C5', { purchaseDate: '2024-06-01', cost: 9000, usefulLife: 3 }), ''],
  ])('notes the working of %s in order', (_, a, notes) => {
    expect(row(a).calculationNotes).toBe(notes);
  });

  it('names the method with each estimate change up to the date asked', () => {
    const a = office('M1', {
      purchaseDate: '2023-03-01',
      cost: 10000,
      usefulLife: 5,
      depreciationMethod: 'StraightLine',
      estimateChangeDate: '2025-09-01',
      estimateChangeCarryingAmount: 5000,
      estimateChangeUsefulLifeRemaining: 4,
      estimateChangeMethod: 'DiminishingBalance',
      estimateChangeDiminishingBalanceRate: 30,
      estimateChangePrevious: { date: '2024-06-01', carryingAmount: 7500, usefulLifeRemaining: 6, method: 'StraightLine' },
    });
    const first = 'Straight-line; from 2024-06-01: Straight-line (prospective estimate change)';
    const both = `${first}; from 2025-09-01: Diminishing balance (30%) with planned straight-line tail over the remaining useful life (prospective estimate change)`;
    expect(depreciationMethodText(a, {}, '2025-02-28')).toBe(first);
    expect(depreciationMethodText(a, {}, '2026-02-28')).toBe(both);
    expect(depreciationMethodText(a, {})).toBe(both);
    expect(depreciationMethodText(a, {}, '2024-05-31')).toBe('Straight-line');
    expect(row(a).method).toBe(both);
  });

  it('groups by class in display order, rows by code, every total to the cent', () => {
    const assets = [
      office('OFFI0002', { purchaseDate: '2024-06-01', cost: 100.11, usefulLife: 3 }),
      office('OFFI0001', { purchaseDate: '2024-06-01', cost: 200.01, usefulLife: 3 }),
      { code: 'LAND0001', name: 'Erf', assetClass: 'Land', purchaseDate: '2020-01-01', cost: 1000 },
      { code: 'COMP0001', name: 'PC', assetClass: 'Computer', purchaseDate: '2026-03-01', cost: 5000, usefulLife: 3 },
    ];
    const s = buildRegisterSchedule(assets, feb, fy, 'Monthly', {});
    expect(s.groups.map((g) => [g.className, g.rows.map((r) => r.code)])).toEqual([
      ['Land', ['LAND0001']],
      ['Office equipment', ['OFFI0001', 'OFFI0002']],
    ]);
    expect(s.groups[1]!.subtotals.originalCost).toBe(Q.of(20001, 100).add(Q.of(10011, 100)).cents());
    expect(s.grandTotals.originalCost).toBe(1300.12);
  });
});

describe('dashboard figures', () => {
  it('counts a residual asset over 80% depreciated, never fully; one without residual fully', () => {
    const assets = [
      // 10,000 less 2,000 residual over 4 years from March 2020: stops at 8,000, 80% of cost.
      office('R80', { purchaseDate: '2020-03-01', cost: 10000, residualValue: 2000, usefulLife: 4 }),
      // From September 2022: 6 months then three full years, 7,000: 70%.
      office('R70', { purchaseDate: '2022-09-01', cost: 10000, residualValue: 2000, usefulLife: 4 }),
      office('FULL', { purchaseDate: '2020-03-01', cost: 5000, usefulLife: 2 }),
    ];
    const m = dashboardMetricsAtYearEnd(assets, feb, fy, 'Monthly', {});
    expect([m.fullyDepreciatedCount, m.fullyDepreciatedCost, m.over80DepreciatedCount, m.over80DepreciatedCost]).toEqual([1, 5000, 1, 10000]);
    expect(m.activeNonWipCarryingAmount).toBe(2000 + 3000 + 0);
  });

  it('adds up additions and disposals by class, skipping nil amounts', () => {
    const assets: Asset[] = [
      { code: 'MACH1', name: 'Lathe', assetClass: 'Machinery', purchaseDate: '2025-07-01', cost: 4000.4, residualValue: 1, usefulLife: 5 },
      office('OFFI1', { purchaseDate: '2025-06-01', cost: 0, usefulLife: 5 }),
      { code: 'COMP1', name: 'PC', assetClass: 'Computer', purchaseDate: '2025-05-01', cost: 3000.3, usefulLife: 3 },
      { code: 'COMP2', name: 'PC', assetClass: 'Computer', purchaseDate: '2025-05-02', cost: 0.3, usefulLife: 3, disposed: true, disposalDate: '2025-12-01', proceeds: 0.1 },
      office('OFFI2', { purchaseDate: '2023-06-01', cost: 600, usefulLife: 5, disposed: true, disposalDate: '2025-10-01', proceeds: 50 }),
      { code: 'UNKN1', name: 'Shelf', assetClass: 'Racking', purchaseDate: '2024-05-01', cost: 0, usefulLife: 5 },
    ];
    const m = dashboardMetricsAtYearEnd(assets, feb, fy, 'Monthly', {});
    expect(m.additionsByClass).toEqual([
      { className: 'Computer', amount: 3000.6 },
      { className: 'Machinery', amount: 4000.4 },
    ]);
    expect(m.disposalsByClass).toEqual([
      { className: 'Computer', amount: 0.3 },
      { className: 'Office equipment', amount: 600 },
    ]);
    expect(m.currentYearAdditions).toBe(7001);
    expect(m.cashFlowFromProceeds).toBe(50.1);
    // Built-in classes in display order when not nil; a class of the register's own is kept even at nil.
    expect(m.costByClass).toEqual([
      { className: 'Computer', cost: 3000.3 },
      { className: 'Machinery', cost: 4000.4 },
      { className: 'Racking', cost: 0 },
    ]);
    // The copier: 120 a year from June 2023, 29 months to October 2025; the PC: 0.10 a year from 2 May (30 of 31 days) to December.
    const copier = Q.of(50).sub(rand(Q.of(600).sub(Q.of(120).mul(29).div(12)).cents()));
    const pc = Q.of(1, 10).sub(rand(Q.of(3, 10).sub(Q.of(1, 10).mul(Q.of(7).add(Q.of(30, 31))).div(12)).cents()));
    expect(m.netProfitLossOnDisposal).toBe(copier.add(pc).cents());
  });

  it('gives the seven position figures at a date, work in progress at cost', () => {
    const assets: Asset[] = [
      { code: 'WIP1', name: 'Plant', assetClass: 'Machinery', status: 'WIP', purchaseDate: '2025-04-01', cost: 7000.07 },
      office('OFFI1', { purchaseDate: '2024-03-15', cost: 12000, usefulLife: 5 }),
      { code: 'LAND1', name: 'Erf', assetClass: 'Land', purchaseDate: '2020-01-01', cost: 100000 },
      office('GONE', { purchaseDate: '2023-03-15', cost: 999, usefulLife: 5, disposed: true, disposalDate: '2025-08-01' }),
      office('LATER', { purchaseDate: '2025-09-01', cost: 888, usefulLife: 5 }),
    ];
    // 15 March 2024 counts 17 of 31 days, then April 2024 to August 2025 in full.
    const office1 = Q.of(12000).sub(Q.of(2400).mul(Q.of(17).add(Q.of(17, 31))).div(12));
    const active = office1.add(100000).cents();
    expect(dashboardMetricsAtDate(assets, '2025-08-31', 'Monthly', { fyEndMonth: feb })).toEqual({
      totalActiveAssets: 2,
      activeNonWipAssetCost: 112000,
      totalHistoricalCost: 112000,
      activeNonWipCarryingAmount: active,
      wipAssetCount: 1,
      wipCost: 7000.07,
      wipCarryingAmount: 7000.07,
      totalPpeCarryingAmount: Q.of(Math.round(active * 100), 100).add(Q.of(700007, 100)).cents(),
      totalCarryingValue: Q.of(Math.round(active * 100), 100).add(Q.of(700007, 100)).cents(),
    });
  });
});

describe('chart slices', () => {
  const classes = (costs: number[]) => costs.map((cost, i) => ({ className: `Class ${i + 1}`, cost }));
  it.each([
    ['seven similar classes', [100.1, 101.1, 102.1, 103.1, 104.1, 105.1, 106.1], ['Class 7', 'Class 6', 'Class 5', 'Class 4', 'Class 3', 'Smaller classes (2)'], Q.of(1011, 10).add(Q.of(1001, 10)).cents()],
    ['six similar classes', [100, 101, 102, 103, 104, 105], ['Class 6', 'Class 5', 'Class 4', 'Class 3', 'Class 2', 'Class 1'], 100],
    ['a class under 2%', [1000, 900, 800, 10, 5], ['Class 1', 'Class 2', 'Class 3', 'Smaller classes (2)'], 15],
  ])('%s', (_, costs, names, lastCost) => {
    const slices = groupSmallClasses(classes(costs));
    expect(slices.map((s) => s.className)).toEqual(names);
    expect(slices[slices.length - 1]!.cost).toBe(lastCost);
    expect(slices[slices.length - 1]!.count).toBe(names[names.length - 1]!.startsWith('Smaller') ? 2 : 1);
  });
  it('gives no slices for no classes', () => expect(groupSmallClasses([])).toEqual([]));
});
