// Work in progress: the tests every engine asks of an asset before it treats
// it as an ordinary register asset.

import { wipClass } from './assetClasses';
import type { Asset, AssetPatch } from './asset';
import { isIsoDate } from './calendar';
import { refuse, succeed, type Outcome } from './money';

export type AssetStatus = 'WIP' | 'Active';

export interface WipTransferRecord {
  Event: 'WIPTransfer';
  AssetCode?: unknown;
  PreviousClass?: unknown;
  DestinationClass?: unknown;
  TransferDate?: unknown;
  UserAction?: unknown;
  WipBalanceStartDate?: unknown;
}

export function assetStatus(asset: Asset): AssetStatus {
  if (asset.status === 'WIP' || asset.status === 'Active') return asset.status;
  return asset.wipNotInUse === true ? 'WIP' : 'Active';
}

export const isWipStatus = (asset: Asset) => assetStatus(asset) === 'WIP';
export const isWipClass = (className: unknown) => className === wipClass;
export const isWorkInProgress = (asset: Asset) => isWipStatus(asset) || isWipClass(asset.assetClass);
/** Work in progress not disposed: what the WIP page lists and what can be transferred or cancelled. */
export const isOpenWip = (asset: Asset) => isWorkInProgress(asset) && asset.disposed !== true;
export const isEditableActive = (asset: Asset) => asset.disposed !== true && !isWipStatus(asset);

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function isWipTransferRecord(value: unknown): value is WipTransferRecord {
  return isObject(value) && value.Event === 'WIPTransfer';
}

function isWipReversalRecord(value: unknown): boolean {
  return isObject(value) && value.Event === 'WIPTransferReversed';
}

/** The newest history value that is a transfer record, or nothing. */
export function latestWipTransferRecord(asset: Asset): WipTransferRecord | undefined {
  const history = asset.changeHistory ?? [];
  for (let i = history.length - 1; i >= 0; i--) {
    const value = history[i]?.newValue;
    if (isWipTransferRecord(value)) return value;
  }
  return undefined;
}

export function isCapitalisedFromWip(asset: Asset): boolean {
  if (asset.takeOnSource === 'wip_transfer') return true;
  const history = asset.changeHistory ?? [];
  for (let i = history.length - 1; i >= 0; i--) {
    const entry = history[i]!;
    if (entry.field === 'wip_transfer_reversed' || isWipReversalRecord(entry.newValue)) return false;
    if (entry.field === 'wip_transfer' || isWipTransferRecord(entry.newValue)) return true;
  }
  return false;
}

/** The reason carried by the field entries a transfer writes. */
export const wipTransferReason = 'Transferred from WIP to active register';

const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';

/** The date the asset's cost was first carried, work in progress included; '' when none. */
export function wipBalanceStartDate(asset: Asset): string {
  if (nonEmpty(asset.purchaseDate)) return asset.purchaseDate;
  const capitalised = isCapitalisedFromWip(asset);
  if (!capitalised && nonEmpty(asset.takeOnDate)) return asset.takeOnDate;
  const record = latestWipTransferRecord(asset);
  if (record && isIsoDate(record.WipBalanceStartDate)) return record.WipBalanceStartDate;
  const first = (asset.changeHistory ?? []).find((e) => e.field === 'takeOnDate' && e.reason === wipTransferReason);
  if (first && isIsoDate(first.oldValue)) return first.oldValue;
  return '';
}

/** The date an asset capitalised from work in progress was brought into use; '' for any other asset. */
export function wipTransferDate(asset: Asset): string {
  if (!isCapitalisedFromWip(asset)) return '';
  if (nonEmpty(asset.availableForUseDate)) return asset.availableForUseDate;
  return nonEmpty(asset.takeOnDate) ? asset.takeOnDate : '';
}

/** Whether reports show the asset as work in progress at a date: from its WIP balance start until its transfer. */
export function isPresentedAsWipAt(asset: Asset, iso: string): boolean {
  const start = wipBalanceStartDate(asset);
  if (start === '' || iso < start) return false;
  if (nonEmpty(asset.disposalDate) && asset.disposalDate <= iso) return false;
  const transfer = wipTransferDate(asset);
  if (transfer !== '') return iso < transfer;
  return isWorkInProgress(asset) && asset.disposed !== true;
}

export function canReverseTransfer(asset: Asset): boolean {
  return (
    asset.disposed !== true &&
    !isWorkInProgress(asset) &&
    isCapitalisedFromWip(asset) &&
    latestWipTransferRecord(asset) !== undefined
  );
}

export const wipActivationMessage = 'Editing cannot activate a work-in-progress asset. Use Transfer to Register.';
export const wipClassEditMessage = "Editing cannot change a work-in-progress asset's final class.";

/** An edit of a WIP-status asset may change its other fields, never its state or its final class. */
export function assertWipEditAllowed(asset: Asset, patch: AssetPatch): Outcome<void> {
  if (!isWipStatus(asset)) return succeed(undefined);
  if (('status' in patch && patch.status !== 'WIP') || ('wipNotInUse' in patch && patch.wipNotInUse !== true)) {
    return refuse(wipActivationMessage);
  }
  if ('assetClass' in patch && patch.assetClass !== asset.assetClass) return refuse(wipClassEditMessage);
  return succeed(undefined);
}
