// The reclassify panel of the edit form: which class moves it offers, when it
// appears, and the checks it makes before the store records the move or
// confirms an earlier, undated one.

import { capturableClasses, isWipClass, landClass, unconfirmedClassChanges, type Asset, type ClassChange } from '../model';

export type ReclassifyMode = '' | 'transfer' | 'correction';

export interface ReclassifyPanelState {
  mode: ReclassifyMode;
  effectiveDate: string;
  newClass: string;
  reason: string;
}

export const initialReclassifyState = (): ReclassifyPanelState => ({ mode: '', effectiveDate: '', newClass: '', reason: '' });

/** The earliest class change still waiting for its presentation, which must be confirmed first. */
export const pendingClassChange = (asset: Asset): ClassChange | undefined => unconfirmedClassChanges(asset)[0];

/** Whether the header offers "Reclassify". */
export const offersReclassify = (asset: Asset) =>
  pendingClassChange(asset) !== undefined || (asset.disposed !== true && !isWipClass(asset.assetClass));

/** The classes a new change may move the asset to: the capturable ones but Land and its own. */
export const reclassifyTargets = (asset: Asset, isFarmingEntity: boolean) =>
  capturableClasses(isFarmingEntity).filter((c) => c !== landClass && c !== asset.assetClass);

export interface ReclassifyCall {
  newClass: string;
  reason: string;
  presentation: { mode: 'transfer'; effectiveDate: string } | { mode: 'correction' } | null;
  historyIndex?: number;
}

/** The store call the panel makes, or the message that stops it. */
export function reclassifyCall(asset: Asset, state: ReclassifyPanelState): ReclassifyCall | { message: string } {
  const pending = pendingClassChange(asset);
  const target = pending ? pending.to : state.newClass;
  if (target === '') return { message: 'Select the asset class to move this asset to.' };
  if (state.reason.trim() === '') return { message: 'A reason for the reclassification is required.' };
  const presentation =
    state.mode === 'transfer' ? { mode: 'transfer' as const, effectiveDate: state.effectiveDate } : state.mode === 'correction' ? { mode: 'correction' as const } : null;
  return { newClass: target, reason: state.reason, presentation, ...(pending ? { historyIndex: pending.index } : {}) };
}
