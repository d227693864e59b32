// The work-in-progress page and the asset label: the open work in progress,
// what the transfer dialog checks, and the label's plain text.

import {
  capturableClasses,
  checkReadyForUseDate,
  isOpenWip,
  isWipClass,
  isWipStatus,
  type Asset,
  type CaptureWindow,
} from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';

export const openWipAssets = (assets: readonly Asset[]) => assets.filter(isOpenWip);

export const wipCountLine = (n: number) => `${n} work in progress asset${n === 1 ? '' : 's'}`;

export const wipStatusText = (asset: Asset) => (isWipStatus(asset) ? 'WIP' : 'WIP class');

/** The classes a WIP-class balance may be capitalised into. */
export const destinationClasses = (isFarmingEntity: boolean) => capturableClasses(isFarmingEntity).filter((c) => !isWipClass(c));

/** The transfer's first problem, or null. */
export function transferProblem(asset: Asset, date: string, destination: string, window: CaptureWindow, isFarmingEntity: boolean): string | null {
  const ready = checkReadyForUseDate(asset, date, window);
  if (!ready.ok) return ready.message;
  if (isWipClass(asset.assetClass)) {
    if (destination === '') return 'Asset class after capitalisation is required.';
    if (!destinationClasses(isFarmingEntity).includes(destination)) return 'Select a valid asset class after capitalisation.';
  }
  return null;
}

const given = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** The plain text a label's QR code carries. */
export function labelText(asset: Asset, today: string): string {
  const lines = ['Asset Ledger', '', `Asset Code: ${asset.code}`, `Asset Name: ${asset.name}`];
  if (given(asset.serial)) lines.push(`Serial / Asset Tag: ${asset.serial.trim()}`);
  if (given(asset.numberPlate)) lines.push(`Registration / Number Plate: ${asset.numberPlate.trim()}`);
  if (given(asset.vin)) lines.push(`VIN: ${asset.vin.trim()}`);
  if (given(asset.engineNumber)) lines.push(`Engine Number: ${asset.engineNumber.trim()}`);
  lines.push(`Purchase Date: ${dayMonthYear(asset.purchaseDate)}`);
  const [active, status] =
    asset.disposed === true
      ? ['No', 'Disposed']
      : isWipStatus(asset) || (given(asset.availableForUseDate) && asset.availableForUseDate > today)
        ? ['Yes', 'Work in Progress']
        : ['Yes', 'Active'];
  lines.push(`Still Active: ${active}`, `Status: ${status}`);
  return lines.join('\n');
}
