import { describe, expect, it } from 'vitest';
import { deferredTaxSummary, type Asset } from '../model';
import { dashboardMetricsAtDate, dashboardMetricsAtYearEnd, groupSmallClasses } from '../reports';
import {
  activityTiles,
  deferredTaxTile,
  movementList,
  positionHeading,
  positionTiles,
  profitLossValue,
  ringSlices,
  sectorPath,
  seriesColours,
  shareText,
} from './dashboardView';

const office = (code: string, more: Partial<Asset> = {}): Asset => ({
  code,
  name: `Asset ${code}`,
  assetClass: 'Office equipment',
  purchaseDate: '2023-03-01',
  availableForUseDate: '2023-03-01',
  cost: 12000,
  usefulLife: 5,
  taxTreatment: 'S11e',
  taxPeriod: 5,
  ...more,
});

describe('the position and the year activity', () => {
  // One asset bought in FY2025 and one disposed of at a loss in FY2025 (year end February).
  const assets: Asset[] = [
    office('A1'),
    office('A2', { purchaseDate: '2024-06-01', availableForUseDate: '2024-06-01', cost: 6000 }),
    office('D1', { disposed: true, disposalDate: '2024-09-30', proceeds: 1000 }),
  ];
  const policy = {};
  const yearEnd = dashboardMetricsAtYearEnd(assets, 2, 2025, 'Monthly', policy);
  // "Today" years later: everything further depreciated, nothing else changed.
  const atToday = dashboardMetricsAtDate(assets, '2027-06-15', 'Monthly', { fyEndMonth: 2 });
  const summary = deferredTaxSummary(assets, 2, 2025, 27, null, { policy, convention: 'Monthly' });

  it('changes only the four position tiles when the basis is today', () => {
    const before = positionTiles(yearEnd, 'year_end', '2027-06-15');
    const after = positionTiles(atToday, 'as_of_today', '2027-06-15');
    expect(after.map((t) => t.label)).toEqual(before.map((t) => t.label));
    expect(after[2]!.value).not.toBe(before[2]!.value);
    expect(before[2]!.hint).toBe('Operating assets at FY end');
    expect(after[2]!.hint).toBe('Operating assets as of 15 June 2027');
    // The year activity is built from the year-end figures alone, whatever the basis.
    expect(activityTiles(yearEnd, summary, '28 February 2025').map((t) => t.value)).toEqual(['R6 000.00', 'R1 000.00', expect.stringMatching(/ loss$/), expect.any(String)]);
    expect(positionHeading('year_end', '28 February 2025', '2027-06-15')).toBe('Position at year-end · 28 February 2025');
    expect(positionHeading('as_of_today', '28 February 2025', '2027-06-15')).toBe('Position as of today · 15 June 2027');
  });

  it.each([
    [0, 'R0.00', 'neutral'],
    [1234.5, 'R1 234.50 profit', 'positive'],
    [-2500, 'R2 500.00 loss', 'negative'],
  ])('shows a disposal outcome of %s as %s', (amount, value, tone) => {
    expect(profitLossValue(amount)).toEqual({ value, tone });
  });

  it('counts work in progress as "1 asset" and more as "<n> assets"', () => {
    const wip = (n: number) => positionTiles({ ...yearEnd, wipAssetCount: n }, 'year_end', '2025-01-01')[1]!.hint;
    expect(wip(1)).toBe('1 asset · not yet available for use');
    expect(wip(3)).toBe('3 assets · not yet available for use');
  });
});

describe('the deferred-tax tile', () => {
  const base = { taxRate: 27, deferredTaxLiability: 270, deferredTaxAsset: 0, netPosition: 270, netLabel: 'liability' as const };
  const offender = { code: 'X', name: 'X', assetClass: 'Computer', carryingAmount: 1, reason: 'r' };

  it('shows "Not available" while the gate is blocked, not a partial figure', () => {
    for (const [n, hint] of [
      [1, '1 asset need a confirmed tax position — see the Deferred Tax report'],
      [2, '2 assets need a confirmed tax position — see the Deferred Tax report'],
    ] as const) {
      const tile = deferredTaxTile({ ...base, gate: { blocked: true, offenders: Array(n).fill(offender), election: null } });
      expect(tile).toEqual({ label: 'Deferred tax', value: 'Not available', hint });
    }
  });

  it.each([
    ['liability', 270, 'Net deferred tax liability', 'R270.00'],
    ['asset', -54, 'Net deferred tax asset', 'R54.00'],
    ['none', 0, 'Net deferred tax', 'R0.00'],
  ] as const)('names a %s net position with its absolute amount', (netLabel, netPosition, label, value) => {
    const tile = deferredTaxTile({ ...base, netLabel, netPosition, gate: { blocked: false, offenders: [], election: null } });
    expect(tile).toEqual({ label, value, hint: 'IAS 12 closing balance @ 27%' });
  });
});

describe('the movement lists', () => {
  it('shows shares with one decimal and bars against the largest amount', () => {
    const list = movementList([
      { className: 'Computer', amount: 2000 },
      { className: 'Motor vehicles', amount: 1000 },
    ]);
    expect(list.total).toBe('Total · R3 000.00');
    expect(list.lines).toEqual([
      { className: 'Computer', amount: 'R2 000.00', share: '66.7%', bar: 1 },
      { className: 'Motor vehicles', amount: 'R1 000.00', share: '33.3%', bar: 0.5 },
    ]);
    expect(shareText(1, 3)).toBe('33.3%');
    expect(shareText(0, 0)).toBe('0.0%');
  });
});

describe('the cost-by-class ring', () => {
  it('draws the slices in the series colours with 1.5° between them and the total in the centre', () => {
    const slices = groupSmallClasses([
      { className: 'Computer', cost: 500 },
      { className: 'Machinery', cost: 300 },
      { className: 'Land', cost: 200 },
    ]);
    const ring = ringSlices(slices);
    expect(ring.total).toBe('R1 000.00');
    expect(ring.slices.map((s) => [s.className, s.colour, s.share])).toEqual([
      ['Computer', seriesColours.light[0], '50.0%'],
      ['Machinery', seriesColours.light[1], '30.0%'],
      ['Land', seriesColours.light[2], '20.0%'],
    ]);
    // Computer covers 0° to 180° less half a gap at each end.
    expect(ring.slices[0]!.path).toBe(sectorPath(0.75, 179.25));
    expect(ring.slices[1]!.path).toBe(sectorPath(180.75, 287.25));
    expect(ringSlices(slices, 'dark').slices[0]!.colour).toBe('#3987e5');
  });

  it('runs the sectors between the inner 58% and the outer 88% radius', () => {
    expect(sectorPath(0, 90)).toBe('M 0.0000 -0.8800 A 0.88 0.88 0 0 1 0.8800 0.0000 L 0.5800 0.0000 A 0.58 0.58 0 0 0 0.0000 -0.5800 Z');
  });

  it('draws one class as a whole ring without a gap', () => {
    const ring = ringSlices([{ className: 'Computer', cost: 10, count: 1 }]);
    expect(ring.slices[0]!.share).toBe('100.0%');
    expect(ring.slices[0]!.path).toBe(sectorPath(0, 359.99));
  });
});
