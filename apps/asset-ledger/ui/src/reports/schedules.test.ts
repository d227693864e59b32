import { describe, expect, it } from 'vitest';
import { recordEstimateChange, supersededLabelReason, type Asset } from '../model';
import { Q } from '../model/exactFigures.test-support';
import {
  buildDisposalSchedule,
  buildEstimateChangeSchedule,
  buildLeasedAssetSchedule,
  buildTaxRundown,
  buildTemporaryDifferenceSchedule,
  filterDisposalSchedule,
} from './schedules';

const feb = 2;
const fy = 2026; // 1 March 2025 to 28 February 2026
const wearAndTear = 'Section 11(e) wear-and-tear';
const cents = (x: number) => Q.of(Math.round(x * 100), 100);
const office = (code: string, more: Partial<Asset>): Asset => ({ code, name: `Asset ${code}`, assetClass: 'Office equipment', ...more });

describe('tax rundown', () => {
  const assets: Asset[] = [
    office('OFFI0010', { purchaseDate: '2024-06-01', cost: 6000.6, usefulLife: 5, taxTreatment: wearAndTear, taxPeriod: 5 }),
    office('OFFI0002', { purchaseDate: '2025-03-01', cost: 3000, usefulLife: 3, taxTreatment: wearAndTear, taxPeriod: 3 }),
    office('OFFI0004', { purchaseDate: '2024-06-01', cost: 500, usefulLife: 5, taxTreatment: wearAndTear, taxUnconfirmed: true }),
    office('OFFI0003', { purchaseDate: '2024-06-01', cost: 1000, usefulLife: 5, taxTreatment: 'Section 11(f) leasehold improvements' }),
    { code: 'SOLR0001', name: 'Panels', assetClass: 'Solar & renewable energy plant', purchaseDate: '2025-05-01', cost: 20000, usefulLife: 20, taxTreatment: 'Section 12B solar PV under 1MW (100%)' },
  ];
  const rundown = buildTaxRundown(assets, feb, fy);

  it('lists a superseded Section 11(f) asset among the unconfirmed rows, in no section', () => {
    expect(rundown.unconfirmedRows).toEqual([
      { code: 'OFFI0003', name: 'Asset OFFI0003', assetClass: 'Office equipment', cost: 1000, reason: supersededLabelReason },
      { code: 'OFFI0004', name: 'Asset OFFI0004', assetClass: 'Office equipment', cost: 500, reason: 'Tax treatment marked as unconfirmed' },
    ]);
    const inSections = rundown.groups.flatMap((g) => g.rows.map((r) => r.code));
    expect(inSections).not.toContain('OFFI0003');
    expect(inSections).not.toContain('OFFI0004');
  });

  it('groups by section in key order with rows by code and totals to the cent', () => {
    expect(rundown.groups.map((g) => [g.sectionKey, g.sectionLabel, g.rows.map((r) => r.code)])).toEqual([
      [1, 'Section 11(e) Wear and Tear', ['OFFI0002', 'OFFI0010']],
      [3, 'Section 12B Solar (100%)', ['SOLR0001']],
    ]);
    // 1,200.12 a year from June 2024: 9 months in the first year.
    const perYear = Q.of(600060, 100).div(5);
    const opening = perYear.mul(9).div(12);
    expect(rundown.groups[0]!.rows[1]).toMatchObject({
      openingAccumTax: opening.cents(),
      currentYearAllowance: perYear.cents(),
      closingTaxValue: Q.of(600060, 100).sub(opening).sub(perYear).cents(),
      taxSection: wearAndTear,
      disposedInFy: false,
    });
    expect(rundown.groups[0]!.totals.currentYearAllowance).toBe(perYear.add(1000).cents());
    expect(rundown.grandTotals).toEqual({
      cost: 29000.6,
      openingAccumTax: opening.cents(),
      currentYearAllowance: perYear.add(1000).add(20000).cents(),
      closingTaxValue: Q.of(600060, 100).sub(opening).sub(perYear).add(2000).cents(),
    });
  });
});

describe('temporary differences', () => {
  // Book: 6,000 over 8 years from June 2024, 21 months; tax: over 5 years.
  const copier = office('OFFI0001', { purchaseDate: '2024-06-01', cost: 6000, usefulLife: 8, taxTreatment: wearAndTear, taxPeriod: 5 });
  const land: Asset = { code: 'LAND0001', name: 'Erf', assetClass: 'Land', purchaseDate: '2020-01-01', cost: 90000 };
  const legacy = office('OFFI0009', { purchaseDate: '2020-03-01', takeOnDate: '2023-02-28', takeOnAccDepreciation: 3000, takeOnCarryingAmount: 2000, cost: 5000, usefulLife: 5, taxDeferralExcluded: true });
  const unknown = office('OFFI0005', { purchaseDate: '2024-06-01', cost: 100, usefulLife: 5 });

  it('measures at 27% without a register rate, with the no-allowance and excluded lists', () => {
    const s = buildTemporaryDifferenceSchedule([copier, land, legacy], feb, fy, undefined, '2024-01-01', {});
    const nbv = Q.of(6000).sub(Q.of(750).mul(21).div(12));
    const base = Q.of(6000).sub(Q.of(1200).mul(21).div(12));
    const diff = nbv.sub(base);
    expect(s.taxRate).toBe(27);
    expect(s.rows).toEqual([
      { code: 'OFFI0001', name: 'Asset OFFI0001', accountingNbv: nbv.cents(), taxBase: base.cents(), temporaryDifference: diff.cents(), deferredTaxBalance: diff.mul(27).div(100).cents() },
    ]);
    expect(s.totals.deferredTaxBalance).toBe(212.63);
    expect(s.noAllowanceRows).toEqual([{ code: 'LAND0001', name: 'Erf', assetClass: 'Land', accountingNbv: 90000 }]);
    expect(s.excludedAtTakeOnRows.map((r) => [r.code, r.cost, r.takeOnDate])).toEqual([['OFFI0009', 5000, '2023-02-28']]);
    expect(s.gate.blocked).toBe(false);
  });

  it('empties the schedule behind a blocked gate and carries the offenders', () => {
    const s = buildTemporaryDifferenceSchedule([copier, land, unknown], feb, fy, 28, null, {});
    expect([s.rows, s.noAllowanceRows, s.excludedAtTakeOnRows]).toEqual([[], [], []]);
    expect(s.totals).toEqual({ accountingNbv: 0, taxBase: 0, temporaryDifference: 0, deferredTaxBalance: 0 });
    expect(s.missingTaxInfoRows.map((o) => o.code)).toEqual(['OFFI0005']);
    expect(s.gate.blocked).toBe(true);
    expect(s.taxRate).toBe(28);
  });
});

describe('leased assets', () => {
  it('takes leased assets held at the year end, land at cost', () => {
    const assets: Asset[] = [
      { code: 'VEHI0002', name: 'Bakkie', assetClass: 'Motor vehicles', isLeased: true, purchaseDate: '2024-03-01', cost: 300000, residualValue: 50000, usefulLife: 5 },
      { code: 'LAND0001', name: 'Erf', assetClass: 'Land', isLeased: true, purchaseDate: '2020-01-01', cost: 90000 },
      { code: 'VEHI0001', name: 'Sedan', assetClass: 'Motor vehicles', purchaseDate: '2024-03-01', cost: 1, residualValue: 0.5, usefulLife: 5 },
      { code: 'VEHI0003', name: 'Truck', assetClass: 'Motor vehicles', isLeased: true, status: 'WIP', purchaseDate: '2025-03-01', cost: 1 },
    ];
    const s = buildLeasedAssetSchedule(assets, feb, fy, 'Monthly', {});
    const accum = Q.of(250000).div(5).mul(2);
    expect(s.rows).toEqual([
      { code: 'LAND0001', name: 'Erf', cost: 90000, accumDepreciation: 0, carryingValue: 90000 },
      { code: 'VEHI0002', name: 'Bakkie', cost: 300000, accumDepreciation: accum.cents(), carryingValue: Q.of(300000).sub(accum).cents() },
    ]);
    expect(s.totals).toEqual({ cost: 390000, accumDepreciation: accum.cents(), carryingValue: Q.of(390000).sub(accum).cents() });
  });
});

describe('changes in estimate', () => {
  const value = <T>(o: { ok: true; value: T } | { ok: false; message: string }) => {
    if (!o.ok) throw new Error(o.message);
    return o.value;
  };
  const start = office('OFFI0001', { purchaseDate: '2024-03-01', cost: 12000, usefulLife: 5 });
  const change = (assets: Asset[], effectiveDate: string, life: number) =>
    value(
      recordEstimateChange(assets, 'OFFI0001', feb, {
        newUsefulLifeRemaining: life,
        effectiveDate,
        reason: 'Revised',
        today: '2026-01-10',
        workingFyYear: fy,
        method: 'StraightLine',
        now: new Date('2026-01-10T08:00:00Z'),
      }),
    ).assets;
  const twice = change(change([start], '2025-06-01', 3), '2025-10-01', 4);

  it('gives one row per change in the year, each against its predecessor', () => {
    const s = buildEstimateChangeSchedule(twice, feb, fy, 'Monthly', {});
    // 2,400 a year; by June 2025 16 months: 8,800 carried over 3 years from July, then from October's end over 4 years.
    const before = Q.of(2400);
    const c1Carrying = Q.of(12000).sub(Q.of(2400).mul(16).div(12));
    const c1Year = cents(c1Carrying.div(3).mul(8).div(12).cents());
    const c1Accum = Q.of(12000).sub(c1Carrying).add(c1Year);
    const c1ToOct = cents(c1Carrying.div(3).mul(4).div(12).cents());
    const c2Carrying = c1Carrying.sub(c1ToOct);
    const c2Part = cents(c2Carrying.div(4).mul(4).div(12).cents());
    const c2Accum = Q.of(12000).sub(c2Carrying).add(c2Part);
    const opening = Q.of(2400);
    const first = c1Accum.sub(opening);
    const second = c2Accum.sub(opening);
    expect(s.rows.map((r) => [r.changeDescription, r.oldDepreciation, r.newDepreciation, r.currentYearImpact, r.futurePeriodsImpact])).toEqual([
      [
        'Book method set to Straight-line, effective 2025-06-01; Remaining useful life revised from 3.7 to 3 years',
        before.cents(),
        first.cents(),
        first.sub(before).cents(),
        Q.of(12000).sub(c1Accum).sub(Q.of(12000).sub(Q.of(4800))).cents(),
      ],
      [
        'Book method set to Straight-line, effective 2025-10-01; Remaining useful life revised from 2.7 to 4 years',
        first.cents(),
        second.cents(),
        second.sub(first).cents(),
        c1Accum.sub(c2Accum).cents(),
      ],
    ]);
    expect(s.totals.currentYearImpact).toBe(second.sub(before).cents());
  });

  it.each([
    ['a diminishing-balance change without a rate', { estimateChangeMethod: 'DiminishingBalance', estimateChangeResidualValue: 100, estimateChangeUsefulLifeRemaining: 1 }, 'Book method set to Diminishing balance at rate required% with a planned straight-line tail, effective 2025-09-01; Remaining useful life set to 1 year'],
    ['a residual and life change without a history entry', { estimateChangeResidualValue: 500, estimateChangeUsefulLifeRemaining: 2 }, 'Residual value changed from R100.00 to R500.00; Remaining useful life set to 2 years'],
    ['a history entry naming no change', { estimateChangeResidualValue: 100, estimateChangeUsefulLifeRemaining: 2, history: { residualValue: 100, priorRemainingUsefulLife: 2 } }, 'Remaining useful life set to 2 years'],
    ['a residual and life revision from the history', { estimateChangeResidualValue: 100, estimateChangeUsefulLifeRemaining: 2, history: { residualValue: 50, priorRemainingUsefulLife: 3.04 } }, 'Residual value changed from R50.00 to R100.00; Remaining useful life revised from 3 to 2 years'],
    ['a life revision to one year', { estimateChangeResidualValue: 100, estimateChangeUsefulLifeRemaining: 1, history: { residualValue: 100.001, priorRemainingUsefulLife: 2.25 } }, 'Remaining useful life revised from 2.3 to 1 year'],
  ])('describes %s', (_, fields, text) => {
    const { history, ...rest } = fields as Record<string, unknown>;
    const a = office('OFFI0007', {
      purchaseDate: '2024-03-01',
      cost: 12000,
      residualValue: 100,
      usefulLife: 5,
      estimateChangeDate: '2025-09-01',
      estimateChangeCarryingAmount: 8000,
      ...rest,
      changeHistory: history
        ? [
            { timestamp: 't', field: 'estimate_change', oldValue: history, newValue: { effectiveDate: '2025-09-01' }, reason: 'r' },
            { timestamp: 't', field: 'estimate_change', oldValue: { residualValue: 1 }, newValue: { effectiveDate: '2024-09-01' }, reason: 'another change, not this one' },
          ]
        : [],
    } as Partial<Asset>);
    expect(buildEstimateChangeSchedule([a], feb, fy, 'Monthly', {}).rows.map((r) => r.changeDescription)).toEqual([text]);
  });

  it('says only that the estimate changed when nothing else can be said', () => {
    const a = office('OFFI0008', { purchaseDate: '2024-03-01', cost: 12000, usefulLife: 5, estimateChangeDate: '2025-09-01', estimateChangeCarryingAmount: 8000, changeHistory: [{ timestamp: 't', field: 'estimate_change', oldValue: {}, newValue: { effectiveDate: '2025-09-01' }, reason: 'r' }] });
    expect(buildEstimateChangeSchedule([a], feb, fy, 'Monthly', {}).rows[0]!.changeDescription).toBe('Accounting estimate changed effective 2025-09-01');
  });
});

describe('disposals', () => {
  const assets: Asset[] = [
    office('OFFI0003', { purchaseDate: '2024-03-01', cost: 900, usefulLife: 3, disposed: true, disposalDate: '2026-02-01', disposalType: 'scrapped', proceeds: 400, taxTreatment: wearAndTear, taxPeriod: 3 }),
    office('OFFI0001', { purchaseDate: '2023-06-01', cost: 1200, usefulLife: 4, disposed: true, disposalDate: '2025-11-20', proceeds: 300, taxTreatment: wearAndTear, taxPeriod: 4 }),
    office('OFFI0002', { purchaseDate: '2025-03-01', cost: 2000, usefulLife: 2, disposed: true, disposalDate: '2025-09-10', taxUnconfirmed: true }),
    office('OFFI0002', { purchaseDate: '2025-03-01', cost: 2000, usefulLife: 2, disposed: true, disposalDate: '2025-09-10', taxUnconfirmed: true }),
    office('OFFI0004', { purchaseDate: '2025-10-01', cost: 50, usefulLife: 2, disposed: true, disposalDate: '2025-09-10' }),
    office('OFFI0005', { purchaseDate: '2023-03-01', cost: 50, usefulLife: 2, disposed: true, disposalDate: '2025-02-10' }),
  ];
  const s = buildDisposalSchedule(assets, feb, fy, 'Monthly', {});
  // Copier: 300 a year from June 2023, 30 months at November 2025, 21 at February 2025.
  const copierCarrying = Q.of(1200).sub(Q.of(300).mul(30).div(12));
  const twoYear = Q.of(2000).sub(Q.of(1000).mul(7).div(12));
  const scrapped = Q.of(900).sub(Q.of(300).mul(24).div(12));

  it('types, orders and counts each disposal once', () => {
    expect(s.rows.map((r) => [r.assetReference, r.disposalDate, r.disposalTypeCode, r.disposalType, r.taxStatus])).toEqual([
      ['OFFI0002', '2025-09-10', 'other', 'Other', 'unconfirmed'],
      ['OFFI0001', '2025-11-20', 'sold', 'Sold', 'confirmed'],
      ['OFFI0003', '2026-02-01', 'scrapped', 'Scrapped', 'confirmed'],
    ]);
    expect(s.rows[1]).toMatchObject({
      priorAccumulatedDepreciation: Q.of(300).mul(21).div(12).cents(),
      currentYearDepreciation: Q.of(300).mul(9).div(12).cents(),
      carryingAmountBeforeDisposal: copierCarrying.cents(),
      bookLoss: copierCarrying.sub(300).cents(),
      bookGain: 0,
    });
    expect(s.filterOptions).toEqual({ assetClass: ['Office equipment'], disposalType: ['other', 'scrapped', 'sold'], taxStatus: ['confirmed', 'unconfirmed'] });
    expect([s.fyEndMonth, s.reportFyYear]).toEqual([feb, fy]);
  });

  it('totals the year and recomputes every total when filtered', () => {
    const losses = copierCarrying.sub(300).add(twoYear);
    expect(s.totals).toEqual({
      disposedCount: 3,
      originalCostDisposed: 4100,
      carryingAmountDisposed: copierCarrying.add(twoYear).add(scrapped).cents(),
      proceeds: 700,
      grossGains: Q.of(400).sub(scrapped).cents(),
      grossLosses: losses.cents(),
      netGainLoss: Q.of(400).sub(scrapped).sub(losses).cents(),
      recoupments: s.rows.reduce((t, r) => t.add(cents(r.recoupment)), Q.of(0)).cents(),
      scrappingAllowances: s.rows.reduce((t, r) => t.add(cents(r.scrappingAllowance)), Q.of(0)).cents(),
      unresolvedTaxCases: 1,
    });
    const unconfirmed = filterDisposalSchedule(s, { taxStatus: 'unconfirmed' });
    expect(unconfirmed.rows.map((r) => r.assetReference)).toEqual(['OFFI0002']);
    expect(unconfirmed.totals).toEqual({
      disposedCount: 1,
      originalCostDisposed: 2000,
      carryingAmountDisposed: twoYear.cents(),
      proceeds: 0,
      grossGains: 0,
      grossLosses: twoYear.cents(),
      netGainLoss: twoYear.mul(-1).cents(),
      recoupments: 0,
      scrappingAllowances: 0,
      unresolvedTaxCases: 1,
    });
    expect(filterDisposalSchedule(s, { assetClass: '', disposalType: 'sold' }).totals.disposedCount).toBe(1);
    expect(filterDisposalSchedule(s, {}).totals).toEqual(s.totals);
  });
});
