import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import {
  acquisitionJournal,
  bookDisposalOutcome,
  disposalJournal,
  presentDisposal,
  recordDisposal,
  reverseRecordedDisposal,
  type DisposalImpact,
} from './disposal';
import { Q, rand } from './exactFigures.test-support';
import type { Outcome } from './money';
import { isHeldAt } from './asset';
import { captureWindow } from './workingYear';

const feb = 2;
const now = new Date('2025-08-01T10:15:00Z');
const window = captureWindow(feb, '2025-08-01', 2026);
const value = <T>(o: Outcome<T>): T => {
  if (!o.ok) throw new Error(`refused: ${o.message}`);
  return o.value;
};
const messageOf = <T>(o: Outcome<T>) => (o.ok ? 'accepted' : o.message);

// 12 000 over 5 years from 15 March 2024: 2 400 a year, March counting from the 15th (17 of 31 days).
const machine: Asset = {
  code: 'OFFI0001',
  name: 'Copier',
  assetClass: 'Office equipment',
  purchaseDate: '2024-03-15',
  cost: 12000,
  usefulLife: 5,
  taxTreatment: 'Section 11(e) wear-and-tear',
  taxPeriod: 5,
  changeHistory: [],
};
const annual = Q.of(12000).div(5);
const firstMonth = Q.of(17, 31);

describe('book outcome', () => {
  it('charges the purchase month from the purchase day when disposed on the purchase date', () => {
    const expected = annual.mul(firstMonth).div(12);
    const outcome = bookDisposalOutcome(machine, 0, '2024-03-15');
    expect(outcome.accumDep).toBe(expected.cents());
    expect(outcome.carrying).toBe(Q.of(12000).sub(rand(expected.cents())).cents());
    expect(outcome.profitLoss).toBe(rand(outcome.carrying).mul(-1).cents());
    expect(outcome.resultWord).toBe('LOSS');
  });

  it('counts the month of the disposal date in full', () => {
    const expected = annual.mul(Q.of(16).add(firstMonth)).div(12);
    expect(bookDisposalOutcome(machine, 0, '2025-07-01').accumDep).toBe(expected.cents());
  });

  it('gives Land no depreciation and a carrying amount of its cost', () => {
    // A useful life recorded on Land by mistake does not make it depreciate.
    const land: Asset = { code: 'LAND0001', name: 'Erf 12', assetClass: 'Land', purchaseDate: '2015-01-01', cost: 850000, usefulLife: 50 };
    expect(bookDisposalOutcome(land, 900000, '2025-07-01')).toEqual({
      cost: 850000,
      accumDep: 0,
      carrying: 850000,
      proceeds: 900000,
      profitLoss: 50000,
      resultWord: 'PROFIT',
    });
  });

  it('falls back to the purchase date for work in progress captured with its final class', () => {
    const wip = { ...machine, status: 'WIP', wipNotInUse: true as const };
    expect(bookDisposalOutcome(wip, 0, '2024-03-15').accumDep).toBe(annual.mul(firstMonth).div(12).cents());
  });

  it('shows proceeds equal to the carrying amount as a profit of 0 with three journal lines', () => {
    const { carrying } = bookDisposalOutcome(machine, 0, '2025-07-01');
    const outcome = bookDisposalOutcome(machine, carrying, '2025-07-01');
    expect([outcome.profitLoss, outcome.resultWord]).toEqual([0, 'PROFIT']);
    expect(disposalJournal('Office equipment', { cost: 12000, accumDep: outcome.accumDep, proceeds: carrying, profitLoss: 0 })).toEqual([
      { account: 'Bank / Debtor', debit: carrying, credit: null },
      { account: 'Accumulated Depreciation', debit: outcome.accumDep, credit: null },
      { account: 'Property, Plant & Equipment — Cost', debit: null, credit: 12000 },
    ]);
  });
});

describe('presentation', () => {
  it('sets book and tax figures side by side for the year of the disposal', () => {
    const presented = presentDisposal(machine, '2025-07-01', 11000, feb);
    const prior = annual.mul(Q.of(11).add(firstMonth)).div(12);
    const total = annual.mul(Q.of(16).add(firstMonth)).div(12);
    const carrying = Q.of(12000).sub(rand(total.cents()));
    const profit = Q.of(11000).sub(rand(carrying.cents()));
    // 11(e) over 5 years: FY2025 counts March in full (12 months); to 1 July 2025, March 2024 to July 2025 in full: 17 months.
    const openingAllowances = Q.of(12000).div(5);
    const allowances = Q.of(12000).div(5).mul(17).div(12);
    const taxValue = Q.of(12000).sub(allowances);
    expect(presented.financialYear).toBe(2026);
    expect(presented.book).toEqual({
      originalCost: 12000,
      priorAccumulatedDepreciation: prior.cents(),
      currentPeriodDepreciation: rand(total.cents()).sub(rand(prior.cents())).cents(),
      totalAccumulatedDepreciation: total.cents(),
      carryingAmount: carrying.cents(),
      proceeds: 11000,
      profitLoss: profit.cents(),
      gain: profit.cents(),
      loss: 0,
    });
    expect(presented.tax).toEqual({
      treatment: 'Section 11(e) wear-and-tear',
      taxCost: 12000,
      priorAccumulatedAllowances: openingAllowances.cents(),
      currentYearAllowance: rand(allowances.cents()).sub(openingAllowances).cents(),
      totalAccumulatedAllowances: allowances.cents(),
      taxValueBeforeDisposal: taxValue.cents(),
      proceeds: 11000,
      recoupment: Q.of(11000).sub(rand(taxValue.cents())).cents(),
      scrappingAllowance: 0,
      potentialCapitalGain: 0,
      status: 'confirmed',
      resultType: 'recoupment',
    });
    expect(presented.taxPosition).toMatchObject({ status: 'disposed', disposalDate: '2025-07-01', disposalProceeds: 11000, closingTaxBase: 0 });
    expect(machine.disposed).toBeUndefined();
  });

  it('marks an unconfirmed tax position and names a missing treatment', () => {
    const unknown = { ...machine, taxTreatment: undefined };
    const presented = presentDisposal(unknown, '2025-07-01', 0, feb);
    expect([presented.tax.status, presented.tax.resultType, presented.tax.treatment]).toEqual(['unconfirmed', 'tax_unconfirmed', 'None / not applicable']);
  });

  it('carries the declined-election note', () => {
    const declined = presentDisposal({ ...machine, section11oClaimed: false }, '2025-07-01', 0, feb);
    expect(declined.tax.scrappingNote).toBe('Section 11(o) scrapping allowance not claimed (election declined at disposal).');
    expect(declined.tax.scrappingAllowance).toBe(0);
  });
});

describe('recording and reversing a disposal', () => {
  const impact: DisposalImpact = {
    accumDep: 3731.61,
    nbv: 8268.39,
    taxBase: 8800,
    taxResultType: 'recoupment',
    recoupment: 2200,
    scrappingAllowance: 0,
    capitalGainAmount: 0,
  };
  const sale = {
    proceeds: 11000,
    disposalDate: '2025-07-01',
    profitLoss: 2731.61,
    impact,
    details: { disposalType: 'sold', disposalReason: '  Replaced by a leased copier ', disposalBuyerReference: 'INV-88', disposalJournalReference: ' ', section11oClaimed: true },
  };

  it('writes the disposal into the asset and one history entry with its reason built from its parts', () => {
    const [after] = value(recordDisposal([machine], 'OFFI0001', sale, window, now));
    expect(after).toEqual({
      ...machine,
      disposed: true,
      disposalDate: '2025-07-01',
      disposalType: 'sold',
      disposalReason: 'Replaced by a leased copier',
      disposalBuyerReference: 'INV-88',
      section11oClaimed: true,
      proceeds: 11000,
      profitLoss: 2731.61,
      changeHistory: [
        {
          timestamp: '2025-08-01 10:15:00',
          field: 'disposal',
          oldValue: { disposed: false },
          newValue: {
            disposalDate: '2025-07-01',
            disposalType: 'sold',
            disposalReason: 'Replaced by a leased copier',
            disposalBuyerReference: 'INV-88',
            section11oClaimed: true,
            proceeds: 11000,
            profitLoss: 2731.61,
            accumDepAtDisposal: 3731.61,
            nbvAtDisposal: 8268.39,
            taxBaseAtDisposal: 8800,
            taxResultType: 'recoupment',
            recoupment: 2200,
            scrappingAllowance: 0,
            capitalGainAmount: 0,
          },
          reason:
            'Disposed on 2025-07-01 as sold. Proceeds: R11000.00. Reason: Replaced by a leased copier. Acc. Depreciation: R3731.61. NBV: R8268.39. Tax Base: R8800.00. Profit on disposal: R2731.61. S8(4)(a) Recoupment: R2200.00. S11(o) election claimed; qualifying conditions (including expected useful life of 10 years or less) attested by the preparer. Asset locked from future depreciation cycles.',
        },
      ],
    });
    expect('disposalJournalReference' in after!).toBe(false);
  });

  it.each([
    [
      'a scrapping with the election declined and no impact',
      { proceeds: 0, disposalDate: '2025-06-30', profitLoss: -8268.394, details: { disposalType: 'scrapped', section11oClaimed: false } },
      'Disposed on 2025-06-30 as scrapped. Proceeds: R0.00. Loss on disposal: R8268.39. S11(o) election declined; no scrapping allowance deducted. Asset locked from future depreciation cycles.',
    ],
    [
      'a capital gain exposure',
      { proceeds: 15000, disposalDate: '2025-06-30', profitLoss: 6731.61, impact: { ...impact, taxResultType: 'capital_gain_flag' as const, recoupment: 3200, capitalGainAmount: 3000 } },
      'Disposed on 2025-06-30 as other. Proceeds: R15000.00. Acc. Depreciation: R3731.61. NBV: R8268.39. Tax Base: R8800.00. Profit on disposal: R6731.61. S8(4)(a) Recoupment: R3200.00. Capital gain exposure: R3000.00. Asset locked from future depreciation cycles.',
    ],
    [
      'a scrapping allowance of an unknown type',
      { proceeds: 500, disposalDate: '2025-06-30', profitLoss: -7768.39, impact: { ...impact, taxResultType: 'scrapping_allowance' as const, recoupment: 0, scrappingAllowance: 8300 }, details: { disposalType: 'lost' } },
      'Disposed on 2025-06-30 as other. Proceeds: R500.00. Acc. Depreciation: R3731.61. NBV: R8268.39. Tax Base: R8800.00. Loss on disposal: R7768.39. S11(o) Scrapping Allowance: R8300.00. Asset locked from future depreciation cycles.',
    ],
  ])('writes the reason of %s', (_, entry, reason) => {
    const [after] = value(recordDisposal([machine], 'OFFI0001', entry, window, now));
    expect(after!.changeHistory!.at(-1)!.reason).toBe(reason);
  });

  it.each([
    ['an unknown code', 'OFFI0404', '2025-07-01', 'Asset not found.'],
    ['a date before the purchase date', 'OFFI0001', '2024-03-14', 'Disposal date cannot be before the purchase date.'],
    ['a date after today', 'OFFI0001', '2025-08-02', 'Disposal date cannot be in the future.'],
  ])('refuses %s and leaves the list unchanged', (_, code, disposalDate, message) => {
    const list = [machine];
    expect(messageOf(recordDisposal(list, code, { ...sale, disposalDate }, window, now))).toBe(message);
    expect(list).toEqual([machine]);
  });

  it('restores the asset to held and keeps both history entries', () => {
    const disposed = value(recordDisposal([machine], 'OFFI0001', sale, window, now));
    const [back] = value(reverseRecordedDisposal(disposed, 'OFFI0001', '  Sale cancelled by the buyer ', new Date('2025-08-03T00:00:00Z')));
    const { changeHistory, ...fields } = back!;
    expect(fields).toEqual({ ...machine, disposed: false, changeHistory: undefined });
    expect(isHeldAt(back!, '2025-08-03')).toBe(true);
    expect(changeHistory!.map((e) => e.field)).toEqual(['disposal', 'disposal_reversed']);
    expect(changeHistory![1]).toEqual({
      timestamp: '2025-08-03 00:00:00',
      field: 'disposal_reversed',
      oldValue: {
        disposed: true,
        disposalDate: '2025-07-01',
        proceeds: 11000,
        profitLoss: 2731.61,
        disposalType: 'sold',
        disposalReason: 'Replaced by a leased copier',
        disposalBuyerReference: 'INV-88',
      },
      newValue: { disposed: false },
      reason: 'Sale cancelled by the buyer',
    });
  });

  it.each([
    ['an unknown code', 'OFFI0404', 'x', 'Asset not found.'],
    ['a blank reason', 'OFFI0001', '   ', 'A reason is required to reverse a disposal.'],
  ])('refuses to reverse with %s', (_, code, reason, message) => {
    const disposed = value(recordDisposal([machine], 'OFFI0001', sale, window, now));
    expect(messageOf(reverseRecordedDisposal(disposed, code, reason, now))).toBe(message);
  });

  it('refuses to reverse an asset that is not disposed', () => {
    expect(messageOf(reverseRecordedDisposal([machine], 'OFFI0001', 'x', now))).toBe('Asset is not disposed.');
  });
});

describe('recommended journals', () => {
  it.each([
    ['a class', 'Motor vehicles', 350000, [
      { account: 'Property, Plant & Equipment — Motor vehicles', debit: 350000, credit: null },
      { account: 'Bank / Creditor', debit: null, credit: 350000 },
    ]],
    ['a blank class', '  ', 100, [
      { account: 'Property, Plant & Equipment — Asset', debit: 100, credit: null },
      { account: 'Bank / Creditor', debit: null, credit: 100 },
    ]],
    ['a cost of 0', 'Computer', 0, []],
    ['a negative cost', 'Computer', -5, []],
    ['no cost', 'Computer', undefined, []],
  ])('acquisition for %s', (_, className, cost, lines) => {
    expect(acquisitionJournal(className, cost)).toEqual(lines);
  });

  it.each([
    ['a profit', 250, { account: 'Profit on Disposal', debit: null, credit: 250 }],
    ['a loss', -250, { account: 'Loss on Disposal', debit: 250, credit: null }],
  ])('disposal with %s closes on a fourth line', (_, profitLoss, last) => {
    const lines = disposalJournal('Computer', { cost: 1000, accumDep: 400, proceeds: 600 + profitLoss, profitLoss });
    expect(lines).toHaveLength(4);
    expect(lines[3]).toEqual(last);
  });
});
