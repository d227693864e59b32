// Work in progress becoming a register asset: the transfer to the register
// with its checks and audit records, the reversal of a transfer, and the
// cancellation of work in progress that was never transferred.

import { capturableClasses, wipClass } from './assetClasses';
import { applyPatch, type Asset, type AssetPatch, type ChangeEntry } from './asset';
import { isIsoDate } from './calendar';
import { nonBlankText, recordStamp, refuse, succeed, type Outcome } from './money';
import {
  isCapitalisedFromWip,
  isOpenWip,
  isWipClass,
  isWipStatus,
  isWorkInProgress,
  latestWipTransferRecord,
  wipBalanceStartDate,
  wipTransferReason,
  type WipTransferRecord,
} from './wip';

export interface WipTransferOptions {
  destinationAssetClass?: string;
  isFarmingEntity?: boolean;
  /** Today as "YYYY-MM-DD"; today's UTC date when absent. */
  todayIso?: string;
  now?: Date;
}

const blank = (v: unknown) => !nonBlankText(v);

/** The fields a transfer sets, in the order their history entries are written. */
const transferFields = [
  'assetClass',
  'status',
  'wipNotInUse',
  'availableForUseDate',
  'takeOnDate',
  'takeOnAccDepreciation',
  'takeOnAccTaxAllowances',
  'takeOnSource',
] as const;

function checkTransfer(asset: Asset, date: string, options: WipTransferOptions, today: string): Outcome<string> {
  if (asset.disposed === true) return refuse('Disposed assets cannot be transferred from work in progress.');
  if (!isOpenWip(asset)) return refuse('Only work-in-progress assets can be transferred.');
  if (blank(date)) return refuse('Available-for-use date is required.');
  if (!isIsoDate(date)) return refuse('Available-for-use date must be a valid date.');
  if (typeof asset.purchaseDate === 'string' && asset.purchaseDate !== '' && date < asset.purchaseDate) {
    return refuse('Available-for-use date cannot be before the purchase date.');
  }
  if (date > today) return refuse('Available-for-use date cannot be in the future.');
  const destination = options.destinationAssetClass;
  if (isWipClass(asset.assetClass)) {
    if (blank(destination)) return refuse('Asset class after capitalisation is required.');
    if (destination === wipClass) return refuse('An asset cannot be capitalised to the WIP class.');
    if (!capturableClasses(options.isFarmingEntity === true).includes(destination!)) {
      return refuse('The selected destination asset class is not available for this entity.');
    }
    return succeed(destination!);
  }
  if (isWipStatus(asset) && !blank(destination) && destination !== asset.assetClass) {
    return refuse('This work-in-progress asset already has its final asset class.');
  }
  return succeed(asset.assetClass);
}

/** Capitalises work in progress on the date it became available for use; the asset is then a take-on with nil balances. */
export function transferFromWip(asset: Asset, availableForUseDate: string, options: WipTransferOptions = {}): Outcome<Asset> {
  const now = options.now ?? new Date();
  const today = options.todayIso ?? now.toISOString().slice(0, 10);
  const checked = checkTransfer(asset, availableForUseDate, options, today);
  if (!checked.ok) return checked;
  const destination = checked.value;
  const date = availableForUseDate;
  const patch: AssetPatch = {
    status: 'Active',
    wipNotInUse: undefined,
    availableForUseDate: date,
    takeOnDate: date,
    takeOnAccDepreciation: 0,
    takeOnAccTaxAllowances: 0,
    takeOnSource: 'wip_transfer',
  };
  if (destination !== asset.assetClass) patch.assetClass = destination;
  const timestamp = recordStamp(now);
  const entries: ChangeEntry[] = [];
  for (const field of transferFields) {
    if (!(field in patch)) continue;
    const current = asset[field];
    const next = patch[field];
    if (current === next) continue;
    entries.push({ timestamp, field, oldValue: current ?? null, newValue: next ?? null, reason: wipTransferReason });
  }
  const record: WipTransferRecord = {
    Event: 'WIPTransfer',
    AssetCode: asset.code,
    PreviousClass: asset.assetClass,
    DestinationClass: destination,
    TransferDate: date,
    UserAction: 'Transfer to Register',
  };
  const balanceStart = wipBalanceStartDate(asset);
  if ((typeof asset.purchaseDate !== 'string' || asset.purchaseDate === '') && isIsoDate(balanceStart)) {
    record.WipBalanceStartDate = balanceStart;
  }
  entries.push({
    timestamp,
    field: 'wip_transfer',
    oldValue: 'WIP',
    newValue: record,
    reason: `[Event: WIPTransfer][AssetCode: ${asset.code}][PreviousClass: ${asset.assetClass}][DestinationClass: ${destination}][TransferDate: ${date}][UserAction: Transfer to Register]`, // stored form
  });
  return succeed({ ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), ...entries] });
}

/** The take-on fields a reversal puts back from the entries the transfer wrote. */
const restoredFields = ['takeOnDate', 'takeOnAccDepreciation', 'takeOnAccTaxAllowances', 'takeOnCarryingAmount', 'takeOnSource'] as const;
const snapshotFields = [
  'status',
  'wipNotInUse',
  'assetClass',
  'availableForUseDate',
  'takeOnDate',
  'takeOnAccDepreciation',
  'takeOnAccTaxAllowances',
  'takeOnCarryingAmount',
  'takeOnSource',
] as const;

/** The newest entry a transfer wrote for a field, which holds the field's value before it. */
function transferEntryFor(asset: Asset, field: string): ChangeEntry | undefined {
  const history = asset.changeHistory ?? [];
  for (let i = history.length - 1; i >= 0; i--) {
    const entry = history[i]!;
    if (entry.field === field && entry.reason === wipTransferReason) return entry;
  }
  return undefined;
}

/** Returns a capitalised asset to work in progress as it was before its newest transfer. */
export function reverseTransfer(asset: Asset, reason: string, now: Date = new Date()): Outcome<Asset> {
  if (blank(reason)) return refuse('A reason is required to reverse a WIP transfer.');
  if (asset.disposed === true) return refuse('Disposed assets cannot reverse a WIP transfer. Reverse the disposal first.');
  if (isWorkInProgress(asset)) return refuse('Asset is already work in progress.');
  if (!isCapitalisedFromWip(asset)) return refuse('Only assets capitalised from work in progress can reverse a transfer.');
  const record = latestWipTransferRecord(asset);
  if (!record) return refuse('No WIP transfer record found to reverse.');
  const patch: AssetPatch = {};
  if (record.PreviousClass === wipClass) {
    Object.assign(patch, { assetClass: wipClass, status: undefined, wipNotInUse: undefined, availableForUseDate: undefined });
    for (const field of restoredFields) {
      const entry = transferEntryFor(asset, field);
      if (entry) (patch as Record<string, unknown>)[field] = entry.oldValue ?? undefined;
      else if (field === 'takeOnSource') patch.takeOnSource = undefined;
    }
  } else {
    Object.assign(patch, { status: 'WIP', wipNotInUse: true });
    for (const field of ['availableForUseDate', ...restoredFields] as const) (patch as Record<string, unknown>)[field] = undefined;
  }
  const snapshot: Record<string, unknown> = {};
  for (const field of snapshotFields) snapshot[field] = asset[field] ?? null;
  const entry: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'wip_transfer_reversed',
    oldValue: snapshot,
    newValue: {
      Event: 'WIPTransferReversed',
      AssetCode: asset.code,
      PreviousClass: record.PreviousClass,
      DestinationClass: record.DestinationClass,
      OriginalTransferDate: record.TransferDate,
      UserAction: 'Reverse Transfer',
    },
    reason: reason.trim(),
  };
  return succeed({ ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), entry] });
}

export const cancelCapitalisedMessage =
  'Only work-in-progress assets that have not been transferred can be cancelled. Use Reverse Transfer for a capitalised WIP asset, or Dispose for an active register asset.';

/** Removes open work in progress from the register entirely; its code is not retired. */
export function cancelWipAsset(assets: readonly Asset[], code: string): Outcome<Asset[]> {
  const asset = assets.find((a) => a.code === code);
  if (!asset) return refuse('Asset not found.');
  if (!isOpenWip(asset)) return refuse(cancelCapitalisedMessage);
  return succeed(assets.filter((a) => a !== asset));
}
