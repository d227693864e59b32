import { describe, expect, it } from 'vitest';
import type { Asset, ChangeEntry } from './asset';
import { wipClass } from './assetClasses';
import {
  checkTransferInWorkingYear,
  classAt,
  classChanges,
  classTimeline,
  classificationNote,
  confirmClassChange,
  reclassifyAsset,
  unconfirmedClassChanges,
  unconfirmedPresentationNotice,
  validateClassPresentation,
  type ClassPresentation,
} from './classification';
import { financialYearEndIso } from './fiscalYears';
import type { Outcome } from './money';
import { captureWindow } from './workingYear';

const now = new Date('2025-09-15T07:00:00Z');
const value = <T>(o: Outcome<T>): T => {
  if (!o.ok) throw new Error(`refused: ${o.message}`);
  return o.value;
};
const messageOf = <T>(o: Outcome<T>) => (o.ok ? 'accepted' : o.message);
const yearEnd = (fy: number) => financialYearEndIso(fy, 2);

const laptop: Asset = {
  code: 'COMP0001',
  name: 'Laptop',
  assetClass: 'Computer',
  purchaseDate: '2024-05-02',
  cost: 18000,
  usefulLife: 3,
  taxTreatment: 'Section 11(e) wear-and-tear',
  changeHistory: [],
};

const transfer = (effectiveDate: string): ClassPresentation => ({ mode: 'transfer', effectiveDate });
const correction: ClassPresentation = { mode: 'correction' };

function moved(asset: Asset, newAssetClass: string, presentation: unknown, reason = 'Now used as office equipment'): Asset {
  return value(reclassifyAsset([asset], asset.code, { newAssetClass, reason, presentation }, now)).assets[0]!;
}

const historical = (from: string, to: string, extra: Partial<ChangeEntry> = {}): ChangeEntry => ({
  timestamp: '2023-01-01 00:00:00',
  field: 'assetClass',
  oldValue: from,
  newValue: to,
  reason: 'Edited',
  ...extra,
});

describe('presenting a class change', () => {
  it('shows a dated transfer from its year on, a correction in every year', () => {
    const transferred = moved(laptop, 'Office equipment', transfer('2025-09-01'));
    const corrected = moved(laptop, 'Office equipment', correction);
    expect([2025, 2026].map((fy) => classAt(transferred, yearEnd(fy)))).toEqual(['Computer', 'Office equipment']);
    expect([2025, 2026].map((fy) => classAt(corrected, yearEnd(fy)))).toEqual(['Office equipment', 'Office equipment']);
    expect([classAt(transferred, '2025-08-31'), classAt(transferred, '2025-09-01')]).toEqual(['Computer', 'Office equipment']);
    expect(classificationNote(transferred)).toBe('Computer → Office equipment, effective 01/09/2025');
    expect(classificationNote(corrected)).toBe('Computer → Office equipment, retrospective correction of classification');
  });

  it('writes the change and keeps cost, life, tax treatment and code', () => {
    const result = value(reclassifyAsset([laptop], 'comp0001', { newAssetClass: 'Office equipment', reason: 'Moved to reception', presentation: transfer('2025-09-01') }, now));
    expect(result.message).toBe(
      'COMP0001 reclassified from Computer to Office equipment. Cost, useful life, residual and tax treatment are unchanged, and the asset code keeps its original prefix.',
    );
    const after = result.assets[0]!;
    expect(after).toEqual({
      ...laptop,
      assetClass: 'Office equipment',
      changeHistory: [
        {
          timestamp: '2025-09-15 07:00:00',
          field: 'assetClass',
          oldValue: 'Computer',
          newValue: 'Office equipment',
          reason: 'Moved to reception',
          classification: { mode: 'transfer', effectiveDate: '2025-09-01' },
        },
      ],
    });
    expect(laptop.assetClass).toBe('Computer');
  });

  it('lets a correction after a transfer rewrite its destination and keep its date', () => {
    const transferred = moved(laptop, 'Office equipment', transfer('2025-09-01'));
    const corrected = moved(transferred, 'Small tools & loose equipment', correction, 'Misclassified');
    expect(classTimeline(corrected)).toEqual({
      initial: 'Computer',
      transfers: [{ date: '2025-09-01', from: 'Computer', to: 'Small tools & loose equipment' }],
    });
    expect([2025, 2026].map((fy) => classAt(corrected, yearEnd(fy)))).toEqual(['Computer', 'Small tools & loose equipment']);
    expect(classificationNote(corrected)).toBe(
      'Computer → Office equipment, effective 01/09/2025; Office equipment → Small tools & loose equipment, retrospective correction of classification',
    );
  });

  it('chains two transfers, each from the class before it', () => {
    const once = moved(laptop, 'Office equipment', transfer('2024-10-01'));
    const twice = moved(once, 'Furniture & fittings', transfer('2025-09-01'));
    expect(classTimeline(twice).transfers).toEqual([
      { date: '2024-10-01', from: 'Computer', to: 'Office equipment' },
      { date: '2025-09-01', from: 'Office equipment', to: 'Furniture & fittings' },
    ]);
    expect([2024, 2025, 2026].map((fy) => classAt(twice, yearEnd(fy)))).toEqual(['Computer', 'Office equipment', 'Furniture & fittings']);
  });
});

describe('historical changes without a presentation', () => {
  const older: Asset = {
    ...laptop,
    assetClass: 'Office equipment',
    changeHistory: [historical('Computer', 'Office equipment')],
  };

  it('block reclassifying and any dated presentation until confirmed', () => {
    expect(unconfirmedClassChanges(older).map((c) => c.index)).toEqual([0]);
    expect(messageOf(reclassifyAsset([older], 'COMP0001', { newAssetClass: 'Computer', reason: 'x', presentation: correction }, now))).toBe(
      'Confirm the earlier undated class changes before recording another change.',
    );
    expect(classTimeline(older)).toEqual({ initial: 'Office equipment', transfers: [] });
    expect(classAt(older, yearEnd(2025))).toBe('Office equipment');
    expect(classificationNote(older)).toBe(unconfirmedPresentationNotice);
  });

  it('counts a transfer without a real effective date, or an unknown mode, as unconfirmed', () => {
    for (const classification of [{ mode: 'transfer', effectiveDate: '2025-02-30' }, { mode: 'transfer' }, { mode: 'moved' }]) {
      expect(unconfirmedClassChanges({ ...older, changeHistory: [historical('Computer', 'Office equipment', { classification })] })).toHaveLength(1);
    }
  });

  it('leave changes to and from the WIP class out', () => {
    const wip: Asset = { ...laptop, changeHistory: [historical(wipClass, 'Computer'), historical('Computer', wipClass)] };
    expect(classChanges(wip)).toEqual([]);
  });

  it('are confirmed one by one, after which they present by date', () => {
    const confirmed = value(confirmClassChange(older, 0, transfer('2024-12-01'), 'Moved when the new laptops came', now));
    expect(confirmed.changeHistory!.slice(-1)).toEqual([
      {
        timestamp: '2025-09-15 07:00:00',
        field: 'classification_confirmation',
        oldValue: null,
        newValue: { historyIndex: 0, presentation: { mode: 'transfer', effectiveDate: '2024-12-01' } },
        reason: 'Moved when the new laptops came',
      },
    ]);
    expect(unconfirmedClassChanges(confirmed)).toEqual([]);
    expect([2024, 2025].map((fy) => classAt(confirmed, yearEnd(fy)))).toEqual(['Computer', 'Office equipment']);
    expect(messageOf(confirmClassChange(confirmed, 0, correction, 'again', now))).toBe('This class change does not need confirmation.');
  });

  it.each([
    ['a position that is not a class change', 3, correction, 'x', 'This class change does not need confirmation.'],
    ['a blank reason', 0, correction, '  ', 'A reason for confirming the historical classification is required.'],
    ['no mode', 0, {}, 'x', 'Choose a dated transfer or a correction of misclassification.'],
    ['an effective date that is not a day', 0, transfer('2025-13-01'), 'x', 'Confirm a valid effective date for the class transfer.'],
    ['a transfer before the purchase date', 0, transfer('2024-05-01'), 'x', 'A class transfer cannot precede the asset’s recorded in-use date.'],
  ])('refuse to confirm %s', (_, index, presentation, reason, message) => {
    expect(messageOf(confirmClassChange(older, index, presentation, reason, now))).toBe(message);
  });

  it('keep transfer dates in the order the changes were recorded', () => {
    const two: Asset = {
      ...laptop,
      assetClass: 'Furniture & fittings',
      changeHistory: [historical('Computer', 'Office equipment'), historical('Office equipment', 'Furniture & fittings', { classification: transfer('2025-01-10') })],
    };
    const order = 'Transfer dates must follow the recorded order of class changes.';
    expect(messageOf(confirmClassChange(two, 0, transfer('2025-03-01'), 'x', now))).toBe(order);
    expect(messageOf(confirmClassChange(two, 0, transfer('2025-01-10'), 'x', now))).toBe('accepted');
    expect(validateClassPresentation(value(confirmClassChange(two, 0, transfer('2024-08-01'), 'x', now)), transfer('2025-01-09'))).toBe(order);
  });

  it('take their in-use date from the purchase date or the WIP transfer before them, whichever is later', () => {
    const capitalised: Asset = {
      ...laptop,
      assetClass: 'Office equipment',
      changeHistory: [
        { timestamp: '', field: 'wip_transfer', oldValue: 'WIP', newValue: { Event: 'WIPTransfer', TransferDate: '2024-07-01' }, reason: '' },
        historical('Computer', 'Office equipment'),
      ],
    };
    expect(validateClassPresentation(capitalised, transfer('2024-06-30'), 1)).toBe('A class transfer cannot precede the asset’s recorded in-use date.');
    expect(validateClassPresentation(capitalised, transfer('2024-07-01'), 1)).toBeNull();
  });
});

describe('refused reclassifications', () => {
  const disposed = { ...laptop, disposed: true, disposalDate: '2025-06-30' };
  it.each([
    ['a blank reason', [laptop], 'COMP0001', 'Office equipment', transfer('2025-09-01'), ' ', 'A reason for the reclassification is required.'],
    ['an unknown code', [laptop], 'COMP0404', 'Office equipment', transfer('2025-09-01'), 'x', 'No asset found with code COMP0404.'],
    ['a disposed asset', [disposed], 'COMP0001', 'Office equipment', transfer('2025-09-01'), 'x', 'Cannot reclassify a disposed asset.'],
    ['no presentation', [laptop], 'COMP0001', 'Office equipment', undefined, 'x', 'Choose a dated transfer or a correction of misclassification.'],
    ['a transfer before the in-use date', [laptop], 'COMP0001', 'Office equipment', transfer('2024-05-01'), 'x', 'A class transfer cannot precede the asset’s recorded in-use date.'],
    ['a transfer on the in-use date is allowed', [laptop], 'COMP0001', 'Office equipment', transfer('2024-05-02'), 'x', 'accepted'],
    [
      'an asset in the WIP class',
      [{ ...laptop, code: 'CWIP0002', assetClass: wipClass }],
      'CWIP0002',
      'Machinery',
      correction,
      'x',
      'CWIP0002 is in WIP / Capital Work in Progress and cannot be reclassified here: that would bypass WIP capitalisation and leave the asset with no transfer date, so it would depreciate and claim from its purchase date instead of the date it was brought into use. Use the WIP capitalisation path to capitalise it into its final class.',
    ],
    ['a blank target', [laptop], 'COMP0001', ' ', correction, 'x', 'Select the asset class to move this asset to.'],
    ['a custom class', [laptop], 'COMP0001', 'Boats', correction, 'x', '"Boats" is not a Ledvik asset class.'],
    ['its own class', [laptop], 'COMP0001', 'Computer', correction, 'x', 'COMP0001 is already classified as Computer.'],
    [
      'Land',
      [laptop],
      'COMP0001',
      'Land',
      correction,
      'x',
      'Land cannot be a reclassification destination: it does not depreciate, so moving a depreciating asset there would wipe its depreciation charge and restate its carrying amount. Use the correct mechanism for that change.',
    ],
    [
      'the WIP class',
      [laptop],
      'COMP0001',
      wipClass,
      correction,
      'x',
      'WIP / Capital Work in Progress cannot be a reclassification destination: it does not depreciate, so moving a depreciating asset there would wipe its depreciation charge and restate its carrying amount. Use the correct mechanism for that change.',
    ],
  ])('%s', (_, assets, code, newAssetClass, presentation, reason, message) => {
    expect(messageOf(reclassifyAsset(assets, code, { newAssetClass, reason, presentation }, now))).toBe(message);
  });

  it('refuses a transfer dated after the recorded disposal date', () => {
    expect(validateClassPresentation(disposed, transfer('2025-07-01'))).toBe('A class transfer cannot follow the recorded disposal date.');
    expect(validateClassPresentation(disposed, transfer('2025-06-30'))).toBeNull();
  });

  it('keeps a new dated transfer inside the open working year', () => {
    const window = captureWindow(2, '2025-09-15', 2026);
    expect(messageOf(checkTransferInWorkingYear(transfer('2025-02-28'), window))).toBe(
      'The effective date must be inside the open working year (01/03/2025 to 15/09/2025). Reopen the appropriate year in Register settings for an earlier transfer.',
    );
    expect(messageOf(checkTransferInWorkingYear(transfer('2025-09-16'), window))).not.toBe('accepted');
    expect(messageOf(checkTransferInWorkingYear(transfer('2025-03-01'), window))).toBe('accepted');
    expect(messageOf(checkTransferInWorkingYear(correction, window))).toBe('accepted');
  });
});
