// The lease view: the user's preference for the detail page, kept in local
// storage, and the view the page gets, which is the full form whenever the
// window is narrower than 1100 pixels or its width is unknown.

import { readStored, writeStored, type PageStorage } from '../stores/storage';

export type LeaseView = 'split' | 'full';
export const viewPreferenceKey = 'ledvik.lease.detail.view-preference.v1';
export const splitViewMinimumWidth = 1100;

export function readViewPreference(storage?: PageStorage): LeaseView {
  return readStored(viewPreferenceKey, storage) === 'full' ? 'full' : 'split';
}

export function storeViewPreference(view: LeaseView, storage?: PageStorage): void {
  writeStored(viewPreferenceKey, view, storage);
}

export function effectiveLeaseView(width: number | null | undefined, preference: LeaseView): LeaseView {
  if (width === null || width === undefined || !Number.isFinite(width) || width < splitViewMinimumWidth) return 'full';
  return preference;
}

export function leaseViewTooltip(effective: LeaseView, preference: LeaseView): string {
  return effective !== preference
    ? 'Full form is used at this window width. Your split-view preference is preserved for wider windows.'
    : 'Choose how lease inputs and calculations share the workspace.';
}
