import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { taxTreatmentLabels } from './assetClasses';
import { reclassifyAsset } from './classification';
import {
  deferredTaxForAsset,
  deferredTaxGate,
  deferredTaxPosition,
  deferredTaxSchedule,
  deferredTaxScope,
  deferredTaxSummary,
  electTakeOnTaxDeferral,
  resolveTaxRate,
  takeOnElectionCoverage,
  takeOnElectionNote,
  takeOnElectionSlogan,
  takeOnElectionStatements,
} from './deferredTax';
import { Q } from './exactFigures.test-support';
import { defaultRegisterDocument, type RegisterDocument } from './register';

const feb = 2;
const [wearAndTear, , , , , , plant12C] = taxTreatmentLabels;

// A computer of 10 000 over 5 years from 1 March 2024: FY2025 charges a full year of 2 000.
const computer = (fields: Partial<Asset> = {}): Asset => ({
  code: 'COMP0001',
  name: 'Server',
  assetClass: 'Computer',
  cost: 10000,
  usefulLife: 5,
  purchaseDate: '2024-03-01',
  taxTreatment: wearAndTear,
  taxPeriod: 2,
  ...fields,
});

// Worked again with fractions: carrying = cost − cost/life × years; tax value = cost − cost/period × years.
const carryingAfter = (years: number) => Q.of(10000).sub(Q.of(10000).div(5).mul(years));
const taxValueAfter = (period: number, years: number) => Q.of(10000).sub(Q.of(10000).div(period).mul(years)).max(Q.of(0));
const deferred = (carrying: Q, taxValue: Q, rate: number) => carrying.sub(taxValue).mul(Q.of(rate, 100)).cents();

describe('the deferred tax of one asset', () => {
  it.each([
    ['no rate on the register', null, 27],
    ['a rate that is not a number', '28', 27],
    ['a stored rate', 28, 28],
  ])('%s measures at %s%%', (_, stored, expected) => {
    expect(resolveTaxRate(stored)).toBe(expected);
  });

  it.each([
    ['carrying 8 000 over tax value 5 000: a liability', 2, 'liability'],
    ['carrying 8 000 under tax value 9 000: an asset', 10, 'asset'],
  ] as const)('%s', (_, period, label) => {
    const f = deferredTaxForAsset(computer({ taxPeriod: period }), feb, 2025, 27);
    expect(f.carrying).toBe(carryingAfter(1).cents());
    expect(f.taxValue).toBe(taxValueAfter(period, 1).cents());
    expect(f.deferredTax).toBe(deferred(carryingAfter(1), taxValueAfter(period, 1), 27));
    expect(f.label).toBe(label);
  });

  it('gives 810 and -270 as the figures read', () => {
    expect(deferredTaxForAsset(computer(), feb, 2025, 27).deferredTax).toBe(810);
    expect(deferredTaxForAsset(computer({ taxPeriod: 10 }), feb, 2025, 27).deferredTax).toBe(-270);
  });

  it('a register without a rate computes the position at 27%', () => {
    const p = deferredTaxPosition(computer(), 2025, { fyEndMonth: feb, taxRate: null });
    expect(p).toEqual({ carryingAmount: 8000, taxBase: 5000, temporaryDifference: 3000, deferredTax: Q.of(3000).mul(Q.of(27, 100)).cents(), kind: 'liability' });
    expect(deferredTaxSchedule([computer()], feb, 2025, null, null).taxRate).toBe(27);
  });

  it.each([
    ['work in progress', computer({ status: 'WIP' })],
    ['not yet on the register', computer({ purchaseDate: '2025-03-01' })],
    ['disposed before the year end', computer({ disposed: true, disposalDate: '2024-12-31' })],
  ])('%s contributes nothing', (_, a) => {
    expect(deferredTaxForAsset(a, feb, 2025, 27)).toMatchObject({ carrying: 0, taxValue: 0, tempDiff: 0, deferredTax: 0, label: 'none', taxRate: 27 });
  });

  it.each([
    ['land', computer({ assetClass: 'Land', usefulLife: undefined, taxTreatment: undefined })],
    ['a declared nil allowance', computer({ noAllowanceDeclared: true, taxTreatment: undefined })],
    ['a preserved treatment that is not current', computer({ taxTreatment: 'Section 11(f) leasehold improvements' })],
  ])('%s has no temporary difference', (_, a) => {
    const f = deferredTaxForAsset(a, feb, 2025, 27);
    expect([f.tempDiff, f.deferredTax, f.label]).toEqual([0, 0, 'none']);
  });
});

describe('the deferred tax schedule', () => {
  it('an asset disposed in the year contributes its opening figure and a nil close', () => {
    const sold = computer({ disposed: true, disposalDate: '2025-06-30', proceeds: 7000 });
    const s = deferredTaxSchedule([sold], feb, 2026, 27, null);
    const opening = deferred(carryingAfter(1), taxValueAfter(2, 1), 27);
    expect(s.rows).toEqual([
      { assetClass: 'Computer', openingBalance: opening, movement: -opening, closingBalance: 0, deferredTaxLiability: 0, deferredTaxAsset: 0 },
    ]);
    expect(s.totals).toMatchObject({ openingBalance: opening, closingBalance: 0, movement: -opening, netLabel: 'none' });
  });

  it('a reclassified asset opens in its old class and closes in its new', () => {
    const moved = reclassifyAsset([computer()], 'COMP0001', {
      newAssetClass: 'Office equipment',
      reason: 'Used as an office printer server',
      presentation: { mode: 'transfer', effectiveDate: '2025-06-01' },
    });
    if (!moved.ok) throw new Error(moved.message);
    const s = deferredTaxSchedule(moved.value.assets, feb, 2026, 27, null);
    const opening = deferred(carryingAfter(1), taxValueAfter(2, 1), 27);
    const closing = deferred(carryingAfter(2), taxValueAfter(2, 2), 27);
    expect(s.rows).toEqual([
      { assetClass: 'Computer', openingBalance: opening, movement: -opening, closingBalance: 0, deferredTaxLiability: 0, deferredTaxAsset: 0 },
      { assetClass: 'Office equipment', openingBalance: 0, movement: closing, closingBalance: closing, deferredTaxLiability: closing, deferredTaxAsset: 0 },
    ]);
    expect(s.totals).toEqual({
      openingBalance: opening,
      movement: Q.of(closing * 100 - opening * 100, 100).cents(),
      closingBalance: closing,
      deferredTaxLiability: closing,
      deferredTaxAsset: 0,
      netPosition: closing,
      netLabel: 'liability',
    });
  });

  it('splits liabilities and assets per class in display order, totals netting them', () => {
    const liability = computer();
    const asset = computer({ code: 'COMP0002', taxPeriod: 10 });
    const building = computer({ code: 'BLDG0001', assetClass: 'Buildings', usefulLife: 20, taxTreatment: taxTreatmentLabels[3], taxPeriod: undefined });
    const s = deferredTaxSchedule([liability, asset, building], feb, 2025, 27, null);
    // The building: 10 000 over 20 years (500) against 13quin at 5% (500): no difference.
    expect(s.rows.map((r) => r.assetClass)).toEqual(['Buildings', 'Computer']);
    expect(s.rows[1]).toMatchObject({ closingBalance: 810 - 270, deferredTaxLiability: 810, deferredTaxAsset: 270 });
    expect(s.totals).toMatchObject({ closingBalance: 540, deferredTaxLiability: 810, deferredTaxAsset: 270, netPosition: 540, netLabel: 'liability' });
    expect(deferredTaxSummary([liability, asset, building], feb, 2025, 27, null)).toMatchObject({
      taxRate: 27,
      deferredTaxLiability: 810,
      deferredTaxAsset: 270,
      netPosition: 540,
      netLabel: 'liability',
    });
  });

  it('one imported asset without tax information blocks it all', () => {
    const imported = computer({ code: 'COMP0002', name: 'Old laptop', origin: 'imported', taxTreatment: undefined, taxPeriod: undefined });
    const s = deferredTaxSchedule([computer(), imported], feb, 2025, 27, null);
    expect(s.rows).toEqual([]);
    expect(s.totals).toEqual({ openingBalance: 0, movement: 0, closingBalance: 0, deferredTaxLiability: 0, deferredTaxAsset: 0, netPosition: 0, netLabel: 'none' });
    const offender = { code: 'COMP0002', name: 'Old laptop', assetClass: 'Computer', carryingAmount: carryingAfter(1).cents(), reason: 'Imported asset missing tax information' };
    expect(s.missingTaxInfoRows).toEqual([offender]);
    expect(s.gate).toEqual({ blocked: true, offenders: [offender], election: null });
  });
});

describe('the take-on tax deferral election', () => {
  // Taken on from an older register with its book balances but not its tax history.
  const takeOn = (code: string, fields: Partial<Asset> = {}): Asset =>
    computer({ code, purchaseDate: '2021-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 6000, takeOnSource: 'imported_opening_balance', origin: 'imported', ...fields });
  const register = (assets: Asset[]): RegisterDocument => ({ ...defaultRegisterDocument('Karoo Boerdery'), fyEndMonth: feb, assets });
  const undated = computer({ code: 'COMP0009', taxTreatment: undefined });

  it.each([
    ['a take-on asset', takeOn('COMP0002'), true],
    ['a take-on asset with the superseded 11(f) label', takeOn('LHI0001', { assetClass: 'Leasehold Improvements', taxTreatment: 'Section 11(f) leasehold improvements' }), false],
    ['a WIP transfer', takeOn('COMP0003', { takeOnSource: 'wip_transfer' }), false],
    ['a 12C take-on asset without an answer', takeOn('MANU0001', { assetClass: 'Manufacturing plant', taxTreatment: plant12C }), false],
    ['a 12C take-on asset answered used', takeOn('MANU0002', { assetClass: 'Manufacturing plant', taxTreatment: plant12C, s12cNewOrUnused: false }), true],
    ['an unconfirmed asset without a take-on date', undated, false],
  ] as const)('%s: covered %s', (_, a, covered) => {
    const coverage = takeOnElectionCoverage([a, computer({ code: 'COMP0100' })]);
    expect([coverage.coveredCount, coverage.notCoveredCount]).toEqual(covered ? [1, 0] : [0, 1]);
    expect(coverage.notCovered).toEqual(covered ? [] : [a]);
    const elected = electTakeOnTaxDeferral(register([a]), '2025-03-31', '2025-03-31 08:00:00');
    expect(elected.assets[0]!.taxDeferralExcluded).toBe(covered ? true : undefined);
  });

  it('takes the covered assets out of participation and opens the gate, an undated unconfirmed asset keeps it shut', () => {
    const before = register([computer(), takeOn('COMP0002'), takeOn('COMP0003')]);
    expect(deferredTaxGate(before.assets, feb, 2025, 27, null).offenders.map((o) => o.code)).toEqual(['COMP0002', 'COMP0003']);
    const after = electTakeOnTaxDeferral(before, '2025-03-31', '2025-03-31 08:00:00');
    const gate = deferredTaxGate(after.assets, feb, 2025, 27, after.registerSettings.takeOnTaxDeferralElectedOn);
    expect(gate).toEqual({ blocked: false, offenders: [], election: { electedOn: '2025-03-31', excludedCount: 2 } });
    expect(deferredTaxSchedule(after.assets, feb, 2025, 27, '2025-03-31').totals.closingBalance).toBe(810);
    expect(deferredTaxScope(after.assets[1]!, 2025, feb)).toBe('excluded_at_take_on');

    const shut = electTakeOnTaxDeferral(register([computer(), takeOn('COMP0002'), undated]), '2025-03-31', '2025-03-31 08:00:00');
    expect(deferredTaxGate(shut.assets, feb, 2025, 27, '2025-03-31')).toMatchObject({ blocked: true, offenders: [{ code: 'COMP0009', reason: 'No tax treatment captured' }] });
  });

  it('covers a take-on asset disposed of during the year, which otherwise holds the gate shut; a disposed asset without a take-on date is not covered', () => {
    const sold = takeOn('COMP0004', { taxUnconfirmed: true, disposed: true, disposalDate: '2024-09-30', proceeds: 500, status: 'Disposed' });
    const before = register([computer(), takeOn('COMP0002'), sold]);
    expect(deferredTaxGate(before.assets, feb, 2025, 27, null).offenders.map((o) => o.code)).toEqual(['COMP0002', 'COMP0004']);
    expect(takeOnElectionCoverage(before.assets)).toMatchObject({ coveredCount: 2, notCoveredCount: 0 });
    const after = electTakeOnTaxDeferral(before, '2025-03-31', '2025-03-31 08:00:00');
    expect(after.assets.map((a) => a.taxDeferralExcluded)).toEqual([undefined, true, true]);
    expect(after.registerAuditLog![0]!.newValue).toEqual({ electedOn: '2025-03-31', assetCount: 2 });
    const gate = deferredTaxGate(after.assets, feb, 2025, 27, '2025-03-31');
    expect(gate).toEqual({ blocked: false, offenders: [], election: { electedOn: '2025-03-31', excludedCount: 1 } });
    expect(deferredTaxSchedule(after.assets, feb, 2025, 27, '2025-03-31').totals.closingBalance).toBe(810);

    const soldUndated = computer({ code: 'COMP0005', taxTreatment: undefined, disposed: true, disposalDate: '2024-09-30', proceeds: 0, status: 'Disposed' });
    expect(electTakeOnTaxDeferral(register([soldUndated]), '2025-03-31', 't').assets[0]!.taxDeferralExcluded).toBeUndefined();
  });

  it('writes one audit entry with the count and the five statements joined by blanks', () => {
    const previous = { ...register([takeOn('COMP0002'), takeOn('COMP0003'), undated]) };
    previous.registerSettings = { ...previous.registerSettings, takeOnTaxDeferralElectedOn: '2024-03-01' };
    const after = electTakeOnTaxDeferral(previous, '2025-03-31', '2025-03-31 08:00:00');
    expect(after.registerSettings.takeOnTaxDeferralElectedOn).toBe('2025-03-31');
    expect(after.registerAuditLog).toEqual([
      {
        timestamp: '2025-03-31 08:00:00',
        field: 'takeOnTaxDeferralElection',
        oldValue: '2024-03-01',
        newValue: { electedOn: '2025-03-31', assetCount: 2 },
        reason:
          'The take-on assets covered by this election are excluded from deferred tax. Ledvik will not calculate or report a deferred tax position for them. ' +
          'Wear and tear for those assets stays exactly where it is today — maintained outside Ledvik, in your existing schedule. ' +
          'Every new asset added from here gets full tax treatment from day one, with no gaps. ' +
          "At year-end you combine Ledvik's tax output for new assets with your existing manual workings for the old ones. " +
          'As the old assets write off over the years, the register migrates itself. Nothing needs to be redone later.',
        category: 'accounting_estimate_change',
      },
    ]);
    expect(takeOnElectionStatements).toHaveLength(5);
    expect(electTakeOnTaxDeferral(register([]), '2025-03-31', 't').registerAuditLog![0]!.oldValue).toBeNull();
  });

  it.each([
    [1, 'Take-on assets excluded from tax by user election on 31/03/2025 (1 asset).'],
    [0, 'Take-on assets excluded from tax by user election on 31/03/2025 (0 assets).'],
    [12, 'Take-on assets excluded from tax by user election on 31/03/2025 (12 assets).'],
  ])('the note for %s', (excludedCount, note) => {
    expect(takeOnElectionNote({ electedOn: '2025-03-31', excludedCount })).toBe(note);
  });

  it.each([
    [-1, 'Draw a line. Ledvik takes it from today.'],
    [7, 'History stays in the spreadsheet. The future lives here.'],
    [0, 'Leave the past where it is. Ledvik handles everything from here.'],
    [-5, 'Leave the past where it is. Ledvik handles everything from here.'],
  ])('slogan %s', (n, slogan) => {
    expect(takeOnElectionSlogan(n)).toBe(slogan);
  });
});

describe('the scope of an asset', () => {
  it.each([
    ['supplied', computer(), 'participating'],
    ['excluded by the election', computer({ taxDeferralExcluded: true }), 'excluded_at_take_on'],
    ['a declared nil allowance', computer({ noAllowanceDeclared: true, taxTreatment: undefined }), 'no_allowance'],
    ['unconfirmed', computer({ taxUnconfirmed: true }), 'out_of_scope'],
    ['without a class', computer({ assetClass: '' }), 'out_of_scope'],
    ['without a cost', computer({ cost: undefined }), 'out_of_scope'],
    ['disposed in the year', computer({ disposed: true, disposalDate: '2024-12-31' }), 'out_of_scope'],
  ] as const)('%s: %s', (_, a, scope) => {
    expect(deferredTaxScope(a, 2025, feb)).toBe(scope);
  });
});
