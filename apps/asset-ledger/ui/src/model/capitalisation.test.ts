import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { wipClass } from './assetClasses';
import { cancelCapitalisedMessage, cancelWipAsset, reverseTransfer, transferFromWip, type WipTransferOptions } from './capitalisation';
import { classAt } from './classification';
import { financialYearEndIso } from './fiscalYears';
import type { Outcome } from './money';
import {
  assertWipEditAllowed,
  canReverseTransfer,
  isCapitalisedFromWip,
  isOpenWip,
  isPresentedAsWipAt,
  latestWipTransferRecord,
  wipActivationMessage,
  wipBalanceStartDate,
  wipClassEditMessage,
  wipTransferDate,
} from './wip';

const now = new Date('2025-04-02T09:30:00Z');
const stamp = '2025-04-02 09:30:00';
const options = (fields: WipTransferOptions = {}): WipTransferOptions => ({ todayIso: '2025-04-02', now, ...fields });
const value = <T>(o: Outcome<T>): T => {
  if (!o.ok) throw new Error(`refused: ${o.message}`);
  return o.value;
};
const messageOf = <T>(o: Outcome<T>) => (o.ok ? 'accepted' : o.message);

// A machine bought and still being installed: WIP status, final class known.
const installing: Asset = {
  code: 'MACH0001',
  name: 'Press',
  assetClass: 'Machinery',
  status: 'WIP',
  wipNotInUse: true,
  purchaseDate: '2025-03-10',
  cost: 120000,
  changeHistory: [{ timestamp: '2025-03-10 10:00:00', field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }],
};

// An imported work-in-progress balance with no purchase date, carried since 30 June 2023.
const imported: Asset = {
  code: 'CWIP0001',
  name: 'Plant build',
  assetClass: wipClass,
  cost: 250000,
  takeOnDate: '2023-06-30',
  takeOnAccDepreciation: 0,
  takeOnCarryingAmount: 250000,
  takeOnSource: 'imported_opening_balance',
  isImported: true,
};

describe('transfer to the register', () => {
  it.each([
    ['disposed', { ...installing, disposed: true }, '2025-04-01', {}, 'Disposed assets cannot be transferred from work in progress.'],
    ['not work in progress', { ...installing, status: 'Active', wipNotInUse: undefined }, '2025-04-01', {}, 'Only work-in-progress assets can be transferred.'],
    ['no date', installing, '', {}, 'Available-for-use date is required.'],
    ['not a calendar date', installing, '2025-02-29', {}, 'Available-for-use date must be a valid date.'],
    ['before the purchase date', installing, '2025-03-09', {}, 'Available-for-use date cannot be before the purchase date.'],
    ['after today', installing, '2025-04-03', {}, 'Available-for-use date cannot be in the future.'],
    ['a WIP-class balance without a destination', imported, '2025-03-31', {}, 'Asset class after capitalisation is required.'],
    ['a WIP-class balance into the WIP class', imported, '2025-03-31', { destinationAssetClass: wipClass }, 'An asset cannot be capitalised to the WIP class.'],
    ['a farming class on a register that does not farm', imported, '2025-03-31', { destinationAssetClass: 'Farming equipment' }, 'The selected destination asset class is not available for this entity.'],
    ['a custom destination', imported, '2025-03-31', { destinationAssetClass: 'Boats' }, 'The selected destination asset class is not available for this entity.'],
    ['a WIP-status asset to another class', installing, '2025-04-01', { destinationAssetClass: 'Computer' }, 'This work-in-progress asset already has its final asset class.'],
    ['disposed and not a date: the disposal is named first', { ...installing, disposed: true }, 'soon', {}, 'Disposed assets cannot be transferred from work in progress.'],
    ['before the purchase date and in the future: the purchase date first', { ...installing, purchaseDate: '2025-05-01' }, '2025-04-30', {}, 'Available-for-use date cannot be before the purchase date.'],
  ] as const)('refuses %s', (_, asset, date, extra, message) => {
    expect(messageOf(transferFromWip(asset as Asset, date, options(extra)))).toBe(message);
  });

  it('capitalises on the purchase date and refuses the day before', () => {
    expect(messageOf(transferFromWip(installing, '2025-03-10', options()))).toBe('accepted');
    expect(messageOf(transferFromWip(installing, '2025-03-09', options()))).toBe('Available-for-use date cannot be before the purchase date.');
  });

  it('accepts a farming class on a farming register', () => {
    expect(messageOf(transferFromWip(imported, '2025-03-31', options({ destinationAssetClass: 'Farming equipment', isFarmingEntity: true })))).toBe('accepted');
  });

  it('writes the changed fields and the transfer record of a WIP-status asset', () => {
    const moved = value(transferFromWip(installing, '2025-04-01', options({ destinationAssetClass: 'Machinery' })));
    const reason = 'Transferred from WIP to active register';
    expect(moved).toMatchObject({
      assetClass: 'Machinery',
      status: 'Active',
      availableForUseDate: '2025-04-01',
      takeOnDate: '2025-04-01',
      takeOnAccDepreciation: 0,
      takeOnAccTaxAllowances: 0,
      takeOnSource: 'wip_transfer',
    });
    expect('wipNotInUse' in moved).toBe(false);
    expect(moved.changeHistory!.slice(1)).toEqual([
      { timestamp: stamp, field: 'status', oldValue: 'WIP', newValue: 'Active', reason },
      { timestamp: stamp, field: 'wipNotInUse', oldValue: true, newValue: null, reason },
      { timestamp: stamp, field: 'availableForUseDate', oldValue: null, newValue: '2025-04-01', reason },
      { timestamp: stamp, field: 'takeOnDate', oldValue: null, newValue: '2025-04-01', reason },
      { timestamp: stamp, field: 'takeOnAccDepreciation', oldValue: null, newValue: 0, reason },
      { timestamp: stamp, field: 'takeOnAccTaxAllowances', oldValue: null, newValue: 0, reason },
      { timestamp: stamp, field: 'takeOnSource', oldValue: null, newValue: 'wip_transfer', reason },
      {
        timestamp: stamp,
        field: 'wip_transfer',
        oldValue: 'WIP',
        newValue: {
          Event: 'WIPTransfer',
          AssetCode: 'MACH0001',
          PreviousClass: 'Machinery',
          DestinationClass: 'Machinery',
          TransferDate: '2025-04-01',
          UserAction: 'Transfer to Register',
        },
        reason: '[Event: WIPTransfer][AssetCode: MACH0001][PreviousClass: Machinery][DestinationClass: Machinery][TransferDate: 2025-04-01][UserAction: Transfer to Register]',
      },
    ]);
    expect(installing.status).toBe('WIP');
  });

  it('carries the balance start of a WIP-class balance without a purchase date, presented as WIP before its transfer year', () => {
    const moved = value(transferFromWip(imported, '2025-03-31', options({ destinationAssetClass: 'Machinery' })));
    expect(latestWipTransferRecord(moved)).toEqual({
      Event: 'WIPTransfer',
      AssetCode: 'CWIP0001',
      PreviousClass: wipClass,
      DestinationClass: 'Machinery',
      TransferDate: '2025-03-31',
      UserAction: 'Transfer to Register',
      WipBalanceStartDate: '2023-06-30',
    });
    expect(wipBalanceStartDate(moved)).toBe('2023-06-30');
    expect(wipTransferDate(moved)).toBe('2025-03-31');
    const classes = [2024, 2025, 2026, 2027].map((fy) => classAt(moved, financialYearEndIso(fy, 2)));
    expect(classes).toEqual([wipClass, wipClass, 'Machinery', 'Machinery']);
    expect(isPresentedAsWipAt(moved, '2025-03-30')).toBe(true);
    expect(isPresentedAsWipAt(moved, '2025-03-31')).toBe(false);
    expect(isPresentedAsWipAt(moved, '2023-06-29')).toBe(false);
    const withPurchase = value(transferFromWip({ ...imported, purchaseDate: '2023-06-30' }, '2025-03-31', options({ destinationAssetClass: 'Machinery' })));
    expect('WipBalanceStartDate' in latestWipTransferRecord(withPurchase)!).toBe(false);
  });

  it('presents open work in progress as WIP until its disposal', () => {
    expect(isPresentedAsWipAt(installing, '2026-02-28')).toBe(true);
    expect(isPresentedAsWipAt(installing, '2025-03-09')).toBe(false);
    expect(isPresentedAsWipAt({ ...installing, disposed: true, disposalDate: '2025-12-01' }, '2025-12-01')).toBe(false);
    expect(isPresentedAsWipAt({ ...installing, status: 'Active', wipNotInUse: undefined }, '2026-02-28')).toBe(false);
  });
});

describe('reversing a transfer', () => {
  it('brings back the original take-on balances of a WIP-class balance', () => {
    const moved = value(transferFromWip(imported, '2025-03-31', options({ destinationAssetClass: 'Machinery' })));
    const back = value(reverseTransfer(moved, '  Capitalised a month early  ', new Date('2025-04-05T12:00:00Z')));
    const { changeHistory, ...fields } = back;
    expect(fields).toEqual({ ...imported, assetClass: wipClass });
    expect(changeHistory!.slice(-1)).toEqual([
      {
        timestamp: '2025-04-05 12:00:00',
        field: 'wip_transfer_reversed',
        oldValue: {
          status: 'Active',
          wipNotInUse: null,
          assetClass: 'Machinery',
          availableForUseDate: '2025-03-31',
          takeOnDate: '2025-03-31',
          takeOnAccDepreciation: 0,
          takeOnAccTaxAllowances: 0,
          takeOnCarryingAmount: 250000,
          takeOnSource: 'wip_transfer',
        },
        newValue: {
          Event: 'WIPTransferReversed',
          AssetCode: 'CWIP0001',
          PreviousClass: wipClass,
          DestinationClass: 'Machinery',
          OriginalTransferDate: '2025-03-31',
          UserAction: 'Reverse Transfer',
        },
        reason: 'Capitalised a month early',
      },
    ]);
    expect(isOpenWip(back)).toBe(true);
  });

  it('returns a WIP-status asset to work in progress without take-on fields', () => {
    const moved = value(transferFromWip(installing, '2025-04-01', options()));
    const back = value(reverseTransfer(moved, 'Not yet commissioned', now));
    const { changeHistory, ...fields } = back;
    expect(fields).toEqual({ ...installing, changeHistory: undefined, status: 'WIP', wipNotInUse: true });
    expect(changeHistory).toHaveLength(moved.changeHistory!.length + 1);
  });

  it('counts the newest record: transferred, reversed and transferred again is capitalised', () => {
    const first = value(transferFromWip(installing, '2025-03-20', options()));
    const reversed = value(reverseTransfer(first, 'Wrong date', now));
    expect([isCapitalisedFromWip(reversed), canReverseTransfer(reversed)]).toEqual([false, false]);
    const again = value(transferFromWip(reversed, '2025-04-01', options()));
    expect([isCapitalisedFromWip(again), canReverseTransfer(again), wipTransferDate(again)]).toEqual([true, true, '2025-04-01']);
    const { takeOnSource: _, ...withoutSource } = again;
    expect(isCapitalisedFromWip(withoutSource)).toBe(true);
  });

  it.each([
    ['a blank reason', (a: Asset) => a, ' ', 'A reason is required to reverse a WIP transfer.'],
    ['a disposed asset', (a: Asset) => ({ ...a, disposed: true }), 'x', 'Disposed assets cannot reverse a WIP transfer. Reverse the disposal first.'],
    ['work in progress', () => installing, 'x', 'Asset is already work in progress.'],
    ['an asset never capitalised', (a: Asset) => ({ ...a, takeOnSource: 'imported_opening_balance', changeHistory: [] }), 'x', 'Only assets capitalised from work in progress can reverse a transfer.'],
    ['no transfer record', (a: Asset) => ({ ...a, changeHistory: [] }), 'x', 'No WIP transfer record found to reverse.'],
  ])('refuses %s', (_, shape, reason, message) => {
    const moved = value(transferFromWip(installing, '2025-04-01', options()));
    expect(messageOf(reverseTransfer(shape(moved), reason, now))).toBe(message);
  });
});

describe('cancelling and editing work in progress', () => {
  const capitalised = value(transferFromWip(installing, '2025-04-01', options()));

  it('removes open work in progress from the list, leaving the others', () => {
    const other = { ...capitalised, code: 'MACH0002' };
    const list = [installing, other];
    expect(value(cancelWipAsset(list, 'MACH0001'))).toEqual([other]);
    expect(list).toEqual([installing, other]);
  });

  it.each([
    ['a capitalised asset, with the Reverse Transfer guidance', [capitalised], 'MACH0001', cancelCapitalisedMessage],
    ['a disposed work-in-progress asset', [{ ...installing, disposed: true }], 'MACH0001', cancelCapitalisedMessage],
    ['an unknown code', [installing], 'MACH0009', 'Asset not found.'],
  ])('refuses to cancel %s', (_, assets, code, message) => {
    expect(messageOf(cancelWipAsset(assets, code))).toBe(message);
  });

  it('names Reverse Transfer and Dispose in its guidance', () => {
    expect(cancelCapitalisedMessage).toBe(
      'Only work-in-progress assets that have not been transferred can be cancelled. Use Reverse Transfer for a capitalised WIP asset, or Dispose for an active register asset.',
    );
  });

  it.each([
    ['the class', { assetClass: 'Computer' }, wipClassEditMessage],
    ['the status', { status: 'Active' }, wipActivationMessage],
    ['the not-in-use flag', { wipNotInUse: undefined }, wipActivationMessage],
    ['the name and cost', { name: 'Hydraulic press', cost: 125000 }, 'accepted'],
    ['the same class', { assetClass: 'Machinery' }, 'accepted'],
  ])('editing a WIP-status asset: %s', (_, patch, message) => {
    expect(messageOf(assertWipEditAllowed(installing, patch))).toBe(message);
  });

  it('lets an active asset change class through an edit', () => {
    expect(messageOf(assertWipEditAllowed(capitalised, { assetClass: 'Computer' }))).toBe('accepted');
    expect(wipClassEditMessage).toBe("Editing cannot change a work-in-progress asset's final class.");
  });
});
