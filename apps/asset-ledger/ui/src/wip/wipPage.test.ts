import { describe, expect, it } from 'vitest';
import { captureWindow, wipClass, type Asset } from '../model';
import { destinationClasses, labelText, openWipAssets, transferProblem, wipCountLine, wipStatusText } from './wipPage';

const window = captureWindow(2, '2025-06-15');
const balance: Asset = { code: 'WIP0001', name: 'Factory extension', assetClass: wipClass, cost: 50000, purchaseDate: '2025-04-01', origin: 'imported' };

describe('the WIP page', () => {
  it('lists open work in progress only', () => {
    const assets = [balance, { ...balance, code: 'B', assetClass: 'Buildings', status: 'WIP' }, { ...balance, code: 'C', disposed: true }, { ...balance, code: 'D', assetClass: 'Computer' }];
    expect(openWipAssets(assets).map((a) => [a.code, wipStatusText(a)])).toEqual([
      ['WIP0001', 'WIP class'],
      ['B', 'WIP'],
    ]);
    expect([wipCountLine(1), wipCountLine(2)]).toEqual(['1 work in progress asset', '2 work in progress assets']);
  });
  it('a WIP-class balance needs a destination: Land offered, the WIP class not', () => {
    expect(destinationClasses(false)).toContain('Land');
    expect(destinationClasses(false)).not.toContain(wipClass);
    expect(transferProblem(balance, '2025-05-01', '', window, false)).toBe('Asset class after capitalisation is required.');
    expect(transferProblem(balance, '2025-05-01', wipClass, window, false)).toBe('Select a valid asset class after capitalisation.');
    expect(transferProblem(balance, '2025-05-01', 'Land', window, false)).toBeNull();
  });
  it('refuses a ready date before the purchase date', () => {
    expect(transferProblem(balance, '2025-03-15', 'Land', window, false)).toBe('Date ready for use cannot be before the purchase date.');
  });
});

describe('the asset label', () => {
  it("reads a disposed vehicle's details", () => {
    const vehicle: Asset = { code: 'MOTO0001', name: 'Bakkie', assetClass: 'Motor vehicles', numberPlate: ' CA 123-456 ', purchaseDate: '2023-05-02', disposed: true };
    expect(labelText(vehicle, '2025-06-15')).toBe(
      'Asset Ledger\n\nAsset Code: MOTO0001\nAsset Name: Bakkie\nRegistration / Number Plate: CA 123-456\nPurchase Date: 02/05/2023\nStill Active: No\nStatus: Disposed',
    );
  });
  it('reads work in progress and active assets', () => {
    expect(labelText({ ...balance, status: 'WIP', serial: 'S1' }, '2025-06-15').split('\n').slice(4)).toEqual([
      'Serial / Asset Tag: S1',
      'Purchase Date: 01/04/2025',
      'Still Active: Yes',
      'Status: Work in Progress',
    ]);
    expect(labelText({ code: 'A', name: 'Desk', assetClass: 'Office equipment', availableForUseDate: '2025-07-01' }, '2025-06-15').split('\n').slice(-3)).toEqual([
      'Purchase Date: —',
      'Still Active: Yes',
      'Status: Work in Progress',
    ]);
    expect(labelText({ code: 'A', name: 'Desk', assetClass: 'Office equipment' }, '2025-06-15').endsWith('Status: Active')).toBe(true);
  });
});
