import { describe, expect, it } from 'vitest';
import type { Asset } from '../model';
import { initialReclassifyState, offersReclassify, reclassifyCall, reclassifyTargets } from './reclassify';

const lathe: Asset = { code: 'MACH0001', name: 'Lathe', assetClass: 'Machinery', cost: 10000, usefulLife: 5, purchaseDate: '2024-06-01', changeHistory: [] };
// A class change imported without its presentation: it must be confirmed before any other.
const undated: Asset = {
  ...lathe,
  assetClass: 'Computer',
  changeHistory: [{ timestamp: '2024-07-01 08:00:00', field: 'assetClass', oldValue: 'Machinery', newValue: 'Computer', reason: 'Imported' }],
};

describe('the reclassify panel', () => {
  it('is offered unless the asset is disposed or in the WIP class, and always for an unconfirmed change', () => {
    const cases: Array<[Asset, boolean]> = [
      [lathe, true],
      [{ ...lathe, disposed: true }, false],
      [{ ...lathe, assetClass: 'WIP / Capital Work in Progress' }, false],
      [{ ...undated, disposed: true }, true],
    ];
    for (const [asset, offered] of cases) expect(offersReclassify(asset)).toBe(offered);
  });
  it('offers the capturable classes but Land and its own', () => {
    const targets = reclassifyTargets(lathe, false);
    expect(targets).not.toContain('Land');
    expect(targets).not.toContain('Machinery');
    expect(targets).not.toContain('WIP / Capital Work in Progress');
    expect(targets).toContain('Computer');
    expect(reclassifyTargets(lathe, true).length).toBeGreaterThan(targets.length);
  });
  it('wants a class, then a reason, before the store is called', () => {
    const state = { ...initialReclassifyState(), mode: 'transfer' as const, effectiveDate: '2025-04-01' };
    expect(reclassifyCall(lathe, state)).toEqual({ message: 'Select the asset class to move this asset to.' });
    expect(reclassifyCall(lathe, { ...state, newClass: 'Computer', reason: '  ' })).toEqual({ message: 'A reason for the reclassification is required.' });
    expect(reclassifyCall(lathe, { ...state, newClass: 'Computer', reason: 'Used as a server' })).toEqual({
      newClass: 'Computer',
      reason: 'Used as a server',
      presentation: { mode: 'transfer', effectiveDate: '2025-04-01' },
    });
    expect(reclassifyCall(lathe, { ...initialReclassifyState(), mode: 'correction', newClass: 'Computer', reason: 'Wrong class' })).toMatchObject({ presentation: { mode: 'correction' } });
  });
  it('confirms the earliest unconfirmed change at its history position, to its own new class', () => {
    expect(reclassifyCall(undated, { ...initialReclassifyState(), mode: 'correction', reason: 'Was always a computer' })).toEqual({
      newClass: 'Computer',
      reason: 'Was always a computer',
      presentation: { mode: 'correction' },
      historyIndex: 0,
    });
  });
});
