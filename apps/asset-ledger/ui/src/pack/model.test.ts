import { describe, expect, it } from 'vitest';
import type { Asset, RegisterDocument } from '../model';
import type { RegisterSchedule, ScheduleTotals } from '../reports';
import { basisNotes, buildAuditPack, buildTieOuts, heldReason, noYearEndMonthMessage, type AuditPack } from './model';
import { consistentRegister, fixtureYear } from './packFixture.test-support';
import { asWords } from '../exports/registerExport';

const fy = fixtureYear;
const at = '2026-03-01T10:00:00.000Z';
const packOf = (register: RegisterDocument, options = {}): AuditPack => buildAuditPack(register, fy, { generatedAt: at, ...options });
const withAssets = (assets: Asset[]): RegisterDocument => ({ ...consistentRegister(), assets });
const plus = (...more: Asset[]): RegisterDocument => {
  const register = consistentRegister();
  return { ...register, assets: [...register.assets, ...more] };
};

describe('the pack of a consistent register', () => {
  const pack = packOf(consistentRegister(), { appVersion: '1.1.1' });

  it('holds the entity, the period labels, the counts and the grand totals', () => {
    expect(pack).toMatchObject({
      companyName: 'Acme Trading (Pty) Ltd',
      responsiblePerson: 'Ann Bee',
      fyEndMonth: 2,
      reportFyYear: 2026,
      fyStartLabel: '1 March 2025',
      fyEndLabel: '28 February 2026',
      priorFyEndLabel: '28 February 2025',
      convention: 'Monthly',
      defaultMethod: 'Straight-line',
      taxRatePercent: 27,
      generatedAt: at,
      appVersion: '1.1.1',
      projectionDisclaimer: null,
      counts: { assetsInRegister: 6, onScheduleThisYear: 5, disposedThisYear: 1, wipExcluded: 1 },
    });
    // Every asset but the work in progress, at cost.
    expect(pack.grandTotals.originalCost).toBe(24000 + 450000 + 120000 + 800000 + 18000);
    expect(pack.classSections.map((s) => [s.className, s.assetCount])).toEqual([
      ['Land', 1],
      ['Computer', 1],
      ['Machinery', 1],
      ['Motor vehicles', 1],
      ['Office equipment', 1],
    ]);
    expect(pack.calculationRows.map((r) => r.code)).toEqual(pack.classSections.flatMap((s) => s.rows.map((r) => r.code)));
    expect(pack.heldAssets).toBeUndefined();
  });

  it('agrees on all five tie-outs, in order', () => {
    expect(pack.tieOuts.map((t) => [t.label, t.agrees, t.difference])).toEqual([
      ['Class subtotals ↔ register grand total — cost', true, 0],
      ['Class subtotals ↔ register grand total — closing carrying amount', true, 0],
      ['Register grand total ↔ PPE note — depreciation charge for the year', true, 0],
      ['Register grand total ↔ PPE note excluding work in progress — closing net book value', true, 0],
      ['PPE note work in progress ↔ register work-in-progress balances — closing carrying amount', true, 0],
    ]);
    expect(pack.tieOuts[4]).toMatchObject({ scheduleValue: 30000, comparedValue: 30000 });
    expect(pack.tieOuts[2]!.scheduleValue).toBe(pack.grandTotals.currentYearDepreciation);
  });

  it('is plain data: a structured clone and a JSON round trip give it back unchanged', () => {
    expect(structuredClone(pack)).toStrictEqual(pack);
    expect(JSON.parse(JSON.stringify(pack))).toEqual(pack);
  });

  it('labels origins, statuses and tax states, and keeps absent identifiers as null', () => {
    const row = (code: string) => pack.calculationRows.find((r) => r.code === code)!;
    expect(row('COMP0001')).toMatchObject({ origin: 'Captured', status: 'Active', serial: 'SN-77', vin: null, taxState: 'Tax supplied', fullYearCharge: 8000 });
    expect(row('VEHI0001')).toMatchObject({ origin: 'Imported', isLeased: true, leaseContractNumber: 'LC-9', depreciableAmount: 400000, fullYearCharge: 80000 });
    expect(row('MACH0001')).toMatchObject({ origin: 'Imported — resolved', status: 'Disposed', disposedInFy: true, closingCarryingValue: 0 });
    expect(row('LAND0001')).toMatchObject({
      depreciates: false,
      depreciationStartDate: null,
      depreciableAmount: 0,
      usefulLifeYears: null,
      fullYearCharge: null,
      method: 'Land — not depreciated',
      basisNotes: ['Land is not depreciated'],
      taxState: 'No allowance',
    });
  });

  it('carries the reversed acquisitions and both logs as text, each record in words', () => {
    expect(pack.reversedAcquisitions).toEqual([
      {
        code: 'FURN0009',
        name: 'Desk',
        assetClass: 'Furniture & fittings',
        cost: 3500,
        reversedOn: '2025-07-01 10:00:00',
        declaredBy: 'Ann Bee',
        reason: 'Duplicate capture',
        declaration: 'First line. Second line.',
      },
    ]);
    expect(pack.registerAuditLog.map((r) => [r.oldValue, r.newValue])).toEqual([
      ['28', '27'],
      ['', 'A: 1'],
    ]);
    expect(pack.assetChangeLog.map((r) => [r.assetCode, r.field, r.reason, r.category])).toEqual([
      ['COMP0001', 'location', 'Moved', 'asset'],
      ['COMP0001', 'assetClass', 'Wrong class; Retrospective correction of classification', 'asset'],
    ]);
  });
});

describe('a logged record in words', () => {
  it.each<[string, unknown, string]>([
    ['the take-on election', { electedOn: '2027-01-02', assetCount: 4 }, 'Elected on: 2027-01-02; Assets covered: 4'],
    ['a disposal with its impact', { disposalDate: '2025-06-30', disposalType: 'sold', section11oClaimed: false, proceeds: 2000, impact: { carryingAmount: 8000, resultType: 'scrapping_allowance' } },
      'Disposal date: 2025-06-30; Disposal type: sold; Section 11(o) claimed: No; Proceeds: 2000; Impact: (Carrying amount: 8000; Result type: scrapping allowance)'],
    ['a reversal', { disposed: false }, 'Disposed: No'],
    ['the attestation', { Event: 'TaxAttestation', UserConfirmed: true }, 'Event: TaxAttestation; Confirmed by the user: Yes'],
    ['a list and an empty field', { codes: ['COMP0001', 'COMP0002'], note: null }, 'Codes: COMP0001, COMP0002; Note: none'],
    ['plain text', 'Section 11(e) wear-and-tear', 'Section 11(e) wear-and-tear'],
    ['nothing', null, ''],
  ])('%s', (_, value, words) => {
    expect(asWords(value)).toBe(words);
    expect(asWords(value)).not.toMatch(/[{}"]/);
  });
});

describe('building a pack', () => {
  it.each([
    ['neither month', null, null],
    ['a month out of range', 13, null],
  ])('refuses a register without a year-end month (%s)', (_, fyEndMonth, financialYearEnd) => {
    const register = consistentRegister();
    const none = { ...register, fyEndMonth, registerSettings: { ...register.registerSettings, financialYearEnd } };
    expect(() => packOf(none)).toThrow(new Error(noYearEndMonthMessage));
  });

  it('takes the settings month when the register has none of its own', () => {
    const register = consistentRegister();
    expect(packOf({ ...register, fyEndMonth: null }).fyEndMonth).toBe(2);
  });

  it('lists an asset captured without any date as held, its cost in the held known cost', () => {
    const undated: Asset = { code: 'FURN0001', name: 'Chairs', assetClass: 'Furniture & fittings', cost: 2500.5 };
    // Bought after the year end: neither on the schedule nor held.
    const later: Asset = { code: 'FURN0003', name: 'Shelves', assetClass: 'Furniture & fittings', purchaseDate: '2026-05-01', cost: 700, usefulLife: 6 };
    const pack = packOf(plus(undated, later));
    expect(pack.calculationRows.map((r) => r.code)).not.toContain('FURN0001');
    expect(pack.heldAssets).toEqual({
      rows: [
        { code: 'FURN0001', name: 'Chairs', assetClass: 'Furniture & fittings', status: 'Active', purchaseDate: null, takeOnDate: null, cost: 2500.5, reason: heldReason },
      ],
      capturedAssetCount: 8,
      capturedKnownCost: 1442000 + 2500.5 + 700,
      heldKnownCost: 2500.5,
      // The work in progress and the later purchase: neither scheduled nor held.
      otherAssetCount: 2,
      otherKnownCost: 30700,
      unknownCostCount: 0,
    });
  });

  it('counts an asset without a cost as unknown and leaves it out of the known cost', () => {
    const undated: Asset = { code: 'FURN0001', name: 'Chairs', assetClass: 'Furniture & fittings', cost: 2500.5 };
    const costless: Asset = { code: 'FURN0002', name: 'Tables', assetClass: 'Furniture & fittings' };
    const pack = packOf(plus(undated, costless));
    expect(pack.heldAssets).toMatchObject({ unknownCostCount: 1, capturedAssetCount: 8, capturedKnownCost: 1442000 + 2500.5, heldKnownCost: 2500.5 });
    expect(pack.heldAssets!.rows.map((r) => [r.code, r.cost])).toEqual([
      ['FURN0001', 2500.5],
      ['FURN0002', null],
    ]);
  });

  it('gives two assets sharing a code a row each, both described by the first', () => {
    const first: Asset = { code: 'DUP1', name: 'First', assetClass: 'Computer', purchaseDate: '2024-03-01', cost: 9000, usefulLife: 3, serial: 'A' };
    const second: Asset = { code: 'DUP1', name: 'Second', assetClass: 'Office equipment', purchaseDate: '2025-09-01', cost: 3000, usefulLife: 4, serial: 'B' };
    const pack = packOf(withAssets([first, second]));
    // Each asset is scheduled under its own class ...
    expect(pack.classSections.map((s) => [s.className, s.assetCount])).toEqual([
      ['Computer', 1],
      ['Office equipment', 1],
    ]);
    // ... and both rows are described by the first asset with the code.
    const rows = pack.calculationRows;
    expect(rows.map((r) => [r.code, r.name, r.serial, r.assetClass, r.usefulLifeYears, r.cost])).toEqual([
      ['DUP1', 'First', 'A', 'Computer', 3, 9000],
      ['DUP1', 'First', 'A', 'Computer', 3, 3000],
    ]);
    // Their own amounts: the second was bought in the year.
    expect(rows.map((r) => r.additions)).toEqual([0, 3000]);
    expect(rows[1]!.basisNotes).toEqual(rows[0]!.basisNotes);
  });

  it('compares nil with nil on the fifth tie-out when there is no work in progress', () => {
    const pack = packOf(withAssets(consistentRegister().assets.filter((a) => a.code !== 'CWIP0001')));
    expect(pack.tieOuts[4]).toEqual({
      label: 'PPE note work in progress ↔ register work-in-progress balances — closing carrying amount',
      scheduleValue: 0,
      comparedValue: 0,
      difference: 0,
      agrees: true,
    });
    expect(pack.counts.wipExcluded).toBe(0);
  });

  it('carries the projection disclaimer unchanged', () => {
    const disclaimer = 'PROJECTION — FY2027 figures assume no further changes.';
    expect(packOf(consistentRegister(), { projectionDisclaimer: disclaimer }).projectionDisclaimer).toBe(disclaimer);
  });

  it('names a diminishing-balance register policy, with its rate or without one', () => {
    const register = consistentRegister();
    const policy = (rate?: number) => ({
      ...register,
      registerSettings: {
        ...register.registerSettings,
        bookDepreciationVersion: 1 as const,
        defaultDepreciationMethod: 'DiminishingBalance' as const,
        ...(rate === undefined ? {} : { diminishingBalanceRate: rate }),
      },
    });
    expect(packOf(policy(20)).defaultMethod).toBe('Diminishing balance (20%) with planned straight-line tail');
    expect(packOf(policy()).defaultMethod).toBe('Diminishing balance (rate required) with planned straight-line tail');
  });
});

describe('tie-outs', () => {
  const totals = (originalCost: number, closingCarryingValue: number): ScheduleTotals => ({
    originalCost,
    openingAccumDep: 0,
    openingCarryingValue: 0,
    additions: 0,
    currentYearDepreciation: 0,
    closingAccumDep: 0,
    closingCarryingValue,
  });

  it('agrees within a cent and not beyond', () => {
    const schedule: RegisterSchedule = { groups: [{ className: 'Computer', rows: [], subtotals: totals(100.02, 50.01) }], grandTotals: totals(100, 50) };
    const [cost, closing] = buildTieOuts(schedule, [], 0);
    expect(cost).toMatchObject({ difference: 0.02, agrees: false });
    expect(closing).toMatchObject({ difference: 0.01, agrees: true });
  });
});

describe('basis notes', () => {
  const classChange = {
    timestamp: '2025-04-01 09:00:00',
    field: 'assetClass',
    oldValue: 'Computer',
    newValue: 'Machinery',
    reason: 'Wrong class',
    classification: { mode: 'correction' },
  };
  const base: Asset = { code: 'MACH0009', name: 'Press', assetClass: 'Machinery', purchaseDate: '2020-03-01', cost: 10000, usefulLife: 5 };

  it.each<[string, Partial<Asset>, number, number, string[]]>([
    ['a full year', {}, 2000, 2000, []],
    [
      'every note, in order',
      {
        changeHistory: [classChange],
        depreciationMethod: 'DiminishingBalance',
        diminishingBalanceRate: 30,
        depreciationPaused: true,
        depreciationPauseReason: 'missing_purchase_date',
        purchaseDate: '2025-05-01',
        disposed: true,
        disposalDate: '2026-01-31',
        estimateChangeDate: '2025-08-01',
        estimateChangeCarryingAmount: 9000,
        estimateChangeUsefulLifeRemaining: 4,
      },
      0,
      0,
      [
        'Computer → Machinery, retrospective correction of classification',
        // The method text at the year end, with the change in estimate.
        'Diminishing balance (30%) with planned straight-line tail over the remaining useful life; from 2025-08-01: Straight-line (prospective estimate change)',
        'Depreciation paused — purchase date missing on import',
        'Part year — in service from 2025-05-01',
        'Part year — charged to disposal on 2026-01-31',
        'Change in estimate applied from 2025-08-01 (IAS 8, prospective)',
      ],
    ],
    ['a class that does not depreciate, and nothing more', { assetClass: 'Land', purchaseDate: '2025-05-01', depreciationPaused: true }, 0, 10000, ['Land is not depreciated']],
    [
      'complete at take-on and so fully depreciated',
      { depreciationCompleteAtTakeOn: true, residualValue: 500.004 },
      0,
      500.01,
      ['Depreciation was complete at take-on — accumulated depreciation held at the imported balance', 'Fully depreciated — carrying amount at residual value'],
    ],
    ['two cents above the residual is not at it', { residualValue: 500 }, 0, 500.02, []],
    ['paused for another reason', { depreciationPaused: true }, 0, 8000, ['Depreciation paused']],
    ['disposed: never fully depreciated', { disposed: true, disposalDate: '2024-06-30' }, 0, 0, []],
  ])('%s', (_, more, charge, closing, expected) => {
    expect(basisNotes({ ...base, ...more }, 2, fy, charge, closing, {})).toEqual(expected);
  });
});
