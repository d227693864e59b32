// Work in progress: the tests every engine asks of an asset before it treats
// it as an ordinary register asset.

import { wipClass } from './assetClasses';
import type { Asset } from './asset';
import { isIsoDate } from './calendar';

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
