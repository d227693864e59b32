// Class changes and how each is presented: a dated transfer, after which
// earlier years still show the old class, or a correction of
// misclassification, shown in every year. Changes recorded without a
// presentation must be confirmed before the asset's classes can be shown by
// date or changed again. Cost, lives, residual, tax and the code stay as
// they were.

import { isBuiltInClass, landClass, wipClass } from './assetClasses';
import { depreciationStartDate, type Asset, type ChangeEntry } from './asset';
import { isIsoDate, maxIso } from './calendar';
import { nonBlankText, recordStamp, refuse, succeed, type Outcome } from './money';
import { isPresentedAsWipAt, isWipClass, isWipTransferRecord } from './wip';
import type { CaptureWindow } from './workingYear';
import { displayDate } from '@ledvik/ui-shared/display';

export interface ClassPresentation {
  mode: 'transfer' | 'correction';
  effectiveDate?: string;
}

export interface ClassChange {
  /** Position of the change in `changeHistory`, from 0. */
  index: number;
  from: string;
  to: string;
  presentation: unknown;
}

export interface ClassTransfer {
  date: string;
  from: string;
  to: string;
}

export interface ClassTimeline {
  initial: string;
  transfers: ClassTransfer[];
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const blank = (v: unknown) => !nonBlankText(v);
const className = (v: unknown): v is string => typeof v === 'string' && v !== '' && !isWipClass(v);

/** The presentation given by the newest confirmation of each position. */
function confirmations(history: readonly ChangeEntry[]): Map<number, unknown> {
  const confirmed = new Map<number, unknown>();
  for (const entry of history) {
    if (entry.field === 'classification_confirmation' && isObject(entry.newValue)) {
      const index = entry.newValue.historyIndex;
      if (typeof index === 'number') confirmed.set(index, entry.newValue.presentation);
    }
  }
  return confirmed;
}

/** Every change from one class to another in the history, neither side the work-in-progress class. */
export function classChanges(asset: Asset): ClassChange[] {
  const history = asset.changeHistory ?? [];
  const confirmed = confirmations(history);
  const changes: ClassChange[] = [];
  history.forEach((entry, index) => {
    if (entry.field !== 'assetClass' || !className(entry.oldValue) || !className(entry.newValue)) return;
    const presentation = confirmed.has(index) ? confirmed.get(index) : entry.classification;
    changes.push({ index, from: entry.oldValue, to: entry.newValue, presentation });
  });
  return changes;
}

/** The presentation when it is complete: a correction, or a transfer with a real effective date. */
function confirmedPresentation(presentation: unknown): ClassPresentation | null {
  if (!isObject(presentation)) return null;
  if (presentation.mode === 'correction') return { mode: 'correction' };
  if (presentation.mode === 'transfer' && isIsoDate(presentation.effectiveDate)) {
    return { mode: 'transfer', effectiveDate: presentation.effectiveDate };
  }
  return null;
}

export function unconfirmedClassChanges(asset: Asset): ClassChange[] {
  return classChanges(asset).filter((c) => confirmedPresentation(c.presentation) === null);
}

/** Position of the newest WIP transfer entry; -1 when there is none. */
function latestTransferIndex(history: readonly ChangeEntry[]): number {
  for (let i = history.length - 1; i >= 0; i--) if (isWipTransferRecord(history[i]!.newValue)) return i;
  return -1;
}

export function classTimeline(asset: Asset): ClassTimeline {
  const all = classChanges(asset);
  const after = latestTransferIndex(asset.changeHistory ?? []);
  const changes = all.filter((c) => c.index > after);
  const plain = { initial: asset.assetClass, transfers: [] };
  if (changes.length === 0 || all.some((c) => confirmedPresentation(c.presentation) === null)) return plain;
  const timeline: ClassTimeline = { initial: changes[0]!.from, transfers: [] };
  for (const change of changes) {
    const presentation = confirmedPresentation(change.presentation)!;
    const last = timeline.transfers[timeline.transfers.length - 1];
    if (presentation.mode === 'correction') {
      if (last) last.to = change.to;
      else timeline.initial = change.to;
    } else {
      timeline.transfers.push({ date: presentation.effectiveDate!, from: last ? last.to : timeline.initial, to: change.to });
    }
  }
  return timeline;
}

/** The class the asset is presented in at a date: the work-in-progress class before its transfer, else by its timeline. */
export function classAt(asset: Asset, iso: string): string {
  if (isPresentedAsWipAt(asset, iso)) return wipClass;
  const timeline = classTimeline(asset);
  let current = timeline.initial;
  for (const transfer of timeline.transfers) if (transfer.date <= iso) current = transfer.to;
  return current;
}

export const unconfirmedPresentationNotice =
  'Historical class presentation needs confirmation. Open the asset’s Reclassify panel to confirm whether each earlier change was a dated transfer or a correction. No effective date has been inferred.';

export function classificationNote(asset: Asset): string {
  const changes = classChanges(asset);
  if (changes.some((c) => confirmedPresentation(c.presentation) === null)) return unconfirmedPresentationNotice;
  return changes
    .map((c) => {
      const p = confirmedPresentation(c.presentation)!;
      return p.mode === 'transfer'
        ? `${c.from} → ${c.to}, effective ${displayDate(p.effectiveDate)}`
        : `${c.from} → ${c.to}, retrospective correction of classification`;
    })
    .join('; ');
}

/** The date a historical change's transfer cannot precede: the purchase date or the WIP transfer before it, the later. */
function historicalInUseDate(asset: Asset, historyIndex: number): string {
  const history = asset.changeHistory ?? [];
  let transferDate = '';
  for (let i = historyIndex - 1; i >= 0; i--) {
    const value = history[i]!.newValue;
    if (isWipTransferRecord(value) && isIsoDate(value.TransferDate)) {
      transferDate = value.TransferDate;
      break;
    }
  }
  const purchase = typeof asset.purchaseDate === 'string' ? asset.purchaseDate : '';
  return maxIso(purchase, transferDate);
}

/** Nothing when the presentation can stand for a new change (no index) or for the change at a history position; else the message. */
export function validateClassPresentation(asset: Asset, presentation: unknown, historyIndex?: number): string | null {
  if (!isObject(presentation) || (presentation.mode !== 'transfer' && presentation.mode !== 'correction')) {
    return 'Choose a dated transfer or a correction of misclassification.';
  }
  if (presentation.mode === 'correction') return null;
  const date = presentation.effectiveDate;
  if (!isIsoDate(date)) return 'Confirm a valid effective date for the class transfer.';
  if (asset.disposed === true && typeof asset.disposalDate === 'string' && asset.disposalDate !== '' && asset.disposalDate < date) {
    return 'A class transfer cannot follow the recorded disposal date.';
  }
  const inUse = historyIndex === undefined ? depreciationStartDate(asset) : historicalInUseDate(asset, historyIndex);
  if (inUse !== '' && date < inUse) return 'A class transfer cannot precede the asset’s recorded in-use date.';
  for (const other of classChanges(asset)) {
    if (other.index === historyIndex) continue;
    const p = confirmedPresentation(other.presentation);
    if (p?.mode !== 'transfer') continue;
    const before = historyIndex === undefined || other.index < historyIndex;
    if (before ? p.effectiveDate! > date : p.effectiveDate! < date) return 'Transfer dates must follow the recorded order of class changes.';
  }
  return null;
}

export interface Reclassification {
  newAssetClass: string;
  reason: string;
  presentation: unknown;
}

export interface Reclassified {
  assets: Asset[];
  message: string;
}

/** Moves an asset to another built-in class, presented as the given transfer or correction. */
export function reclassifyAsset(assets: readonly Asset[], code: string, change: Reclassification, now: Date = new Date()): Outcome<Reclassified> {
  if (blank(change.reason)) return refuse('A reason for the reclassification is required.');
  const wanted = code.toLowerCase();
  const position = assets.findIndex((a) => typeof a.code === 'string' && a.code.toLowerCase() === wanted);
  if (position < 0) return refuse(`No asset found with code ${code}.`);
  const asset = assets[position]!;
  if (asset.disposed === true) return refuse('Cannot reclassify a disposed asset.');
  if (unconfirmedClassChanges(asset).length > 0) {
    return refuse('Confirm the earlier undated class changes before recording another change.');
  }
  const invalid = validateClassPresentation(asset, change.presentation);
  if (invalid) return refuse(invalid);
  if (isWipClass(asset.assetClass)) {
    return refuse(
      `${asset.code} is in ${wipClass} and cannot be reclassified here: that would bypass WIP capitalisation and leave the asset with no transfer date, so it would depreciate and claim from its purchase date instead of the date it was brought into use. Use the WIP capitalisation path to capitalise it into its final class.`,
    );
  }
  const target = typeof change.newAssetClass === 'string' ? change.newAssetClass.trim() : '';
  if (target === '') return refuse('Select the asset class to move this asset to.');
  if (!isBuiltInClass(target)) return refuse(`"${target}" is not a Ledvik asset class.`);
  if (target === asset.assetClass) return refuse(`${asset.code} is already classified as ${target}.`);
  if (target === landClass || target === wipClass) {
    return refuse(
      `${target} cannot be a reclassification destination: it does not depreciate, so moving a depreciating asset there would wipe its depreciation charge and restate its carrying amount. Use the correct mechanism for that change.`,
    );
  }
  const entry: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'assetClass',
    oldValue: asset.assetClass,
    newValue: target,
    reason: change.reason,
    classification: change.presentation,
  };
  const next: Asset = { ...asset, assetClass: target, changeHistory: [...(asset.changeHistory ?? []), entry] };
  return succeed({
    assets: assets.map((a, i) => (i === position ? next : a)),
    message: `${asset.code} reclassified from ${asset.assetClass} to ${target}. Cost, useful life, residual and tax treatment are unchanged, and the asset code keeps its original prefix.`,
  });
}

/** Records how an earlier, undated class change is to be presented. */
export function confirmClassChange(asset: Asset, historyIndex: number, presentation: unknown, reason: string, now: Date = new Date()): Outcome<Asset> {
  if (!unconfirmedClassChanges(asset).some((c) => c.index === historyIndex)) return refuse('This class change does not need confirmation.');
  if (blank(reason)) return refuse('A reason for confirming the historical classification is required.');
  const invalid = validateClassPresentation(asset, presentation, historyIndex);
  if (invalid) return refuse(invalid);
  const entry: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'classification_confirmation',
    oldValue: null,
    newValue: { historyIndex, presentation },
    reason,
  };
  return succeed({ ...asset, changeHistory: [...(asset.changeHistory ?? []), entry] });
}

/** A new dated transfer must fall inside the open working year, up to today. */
export function checkTransferInWorkingYear(presentation: unknown, window: CaptureWindow): Outcome<void> {
  if (!isObject(presentation) || presentation.mode !== 'transfer' || typeof presentation.effectiveDate !== 'string') return succeed(undefined);
  const date = presentation.effectiveDate;
  if (date < window.fyStart || date > window.today) {
    return refuse(
      `The effective date must be inside the open working year (${displayDate(window.fyStart)} to ${displayDate(window.today)}). Reopen the appropriate year in Register settings for an earlier transfer.`,
    );
  }
  return succeed(undefined);
}
