// The section's trial-balance state that outlives any one screen: the
// reading waiting on the measure chooser, the last reading made since the
// program started, the TB-only review, whether a reconciliation is still
// being saved, and the assessment of the saved comparison. The stage 03 block,
// the TB-only review in stage 01 and the always-present gate all read it.

import { useSyncExternalStore } from 'react';
import type { Assessment } from './gate';
import type { ComparisonReport } from './comparison';
import type { Inspection, Selection } from '@ledvik/ui-shared/measures';
import type { TbOnlyAccount } from './tbOnly';

export interface PendingReading {
  path: string;
  inspection: Inspection;
}

export interface LastReading extends PendingReading {
  summary: string;
}

export interface TbOnlyReviewInput {
  accounts: TbOnlyAccount[];
  source: { path: string; selection: Selection };
  scopeKey: string;
  accountId: string | null;
}

export interface AssessmentEntry {
  project: unknown;
  scopeText: string;
  purpose: string;
  ledgerFingerprint: string | null;
  assessment: Assessment | null;
  failed: boolean;
}

export interface TrialBalanceState {
  pending: PendingReading | null;
  lastReading: LastReading | null;
  tbOnlyMode: boolean;
  review: TbOnlyReviewInput | null;
  /** A project with a saved reconciliation is being written into the engagement and not yet saved. */
  saveFlag: boolean;
  assessment: AssessmentEntry | null;
  /** The problems of the last trial-balance step, shown above the measure chooser. */
  errors: string[];
  /**
   * The comparison the program computed when its recording was then refused:
   * shown beside the refusal, account by account, until the next step.
   */
  refused: { path: string; report: ComparisonReport; reasons: string[]; scopeKey: string } | null;
}

const initial: TrialBalanceState = {
  pending: null,
  lastReading: null,
  tbOnlyMode: false,
  review: null,
  saveFlag: false,
  assessment: null,
  errors: [],
  refused: null,
};

let state: TrialBalanceState = initial;
const listeners = new Set<() => void>();

/** The scope key of the section as last drawn, read by a step after each command. */
export const latest = { scopeKey: '' };

export function trialBalanceState(): TrialBalanceState {
  return state;
}

export function updateTrialBalance(change: Partial<TrialBalanceState>): void {
  state = { ...state, ...change };
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useTrialBalanceState(): TrialBalanceState {
  return useSyncExternalStore(subscribe, trialBalanceState, trialBalanceState);
}
