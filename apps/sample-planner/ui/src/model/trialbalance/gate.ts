// Whether sampling may go ahead on the section's trial-balance comparison:
// the saved comparison's staleness, the sampling gate message in its order,
// and the state of the complete expense scope for the grouped expense panel.

import { scopeMessages, type ExpenseScopeState } from '../expenses/expenseGroups';
import { canonicalAccountList, type SavedReconciliation, type Verification } from './comparison';

/** The native assessment of a saved comparison, in the members the screens read. */
export interface Assessment {
  state: { state: string; reasons: string[] };
  samplingAllowed: boolean;
  mayAccept: boolean;
  residuals: Residual[];
  netResidual?: string | null;
  absoluteGuard?: string | null;
  clearlyTrivial?: string | null;
  signConvention?: string | null;
}

export interface Residual {
  accountCode: string;
  accountName?: string | null;
  trialBalance?: string | null;
  openingBalance?: string | null;
  ledgerMovement?: string | null;
  difference?: string | null;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * An assessment answer in its screen shape; none for an empty or unreadable
 * answer. The command writes the state as text with its reasons beside it;
 * the nested form {state: {state, reasons}} reads the same.
 */
export function assessmentOf(value: unknown): Assessment | null {
  if (!isObject(value)) return null;
  const nested = isObject(value.state) ? value.state : null;
  const state = nested ? nested.state : value.state;
  if (typeof state !== 'string') return null;
  const reasons = nested ? nested.reasons : value.reasons;
  const text = (v: unknown) => (typeof v === 'string' ? v : null);
  return {
    state: { state, reasons: Array.isArray(reasons) ? reasons.filter((r): r is string => typeof r === 'string') : [] },
    samplingAllowed: value.samplingAllowed === true,
    mayAccept: value.mayAccept === true,
    residuals: Array.isArray(value.residuals) ? (value.residuals.filter(isObject) as unknown as Residual[]) : [],
    netResidual: text(value.netResidual),
    absoluteGuard: text(value.absoluteGuard),
    clearlyTrivial: text(value.clearlyTrivial),
    signConvention: text(value.signConvention),
  };
}

export interface StalenessFacts {
  recon: SavedReconciliation | null;
  assessment: Assessment | null;
  /** When the engagement ledger was imported (RFC 3339), if it has one. */
  ledgerImportedAt: string | null;
  /** When the project's import was accepted (RFC 3339), if it was. */
  importAcceptedAt: string | null;
  fullImportFingerprint: string | null;
  codes: readonly string[];
}

const instant = (text: string | null) => (text ? Date.parse(text) : Number.NaN);

/** Why the saved comparison no longer stands for the section, or none. */
export function staleness(f: StalenessFacts): string | null {
  if (!f.recon) return null;
  if (f.assessment?.state.state === 'integrityBlocked') {
    const reasons = f.assessment.state.reasons.filter((r) => r.trim() !== '');
    return reasons.length > 0 ? reasons.join(' ') : 'The saved comparison needs verification. Reconcile and save again before sampling.';
  }
  const imported = instant(f.ledgerImportedAt);
  const accepted = instant(f.importAcceptedAt);
  if (!Number.isNaN(imported) && !Number.isNaN(accepted) && imported > accepted) {
    return 'The engagement ledger has been replaced. Reconcile the trial balance against this ledger before sampling.';
  }
  const saved = f.recon.acceptedImportFingerprint ?? '';
  if (saved === '' || saved !== f.fullImportFingerprint) {
    return 'The ledger evidence has changed or needs verification. Reconcile the trial balance again before sampling.';
  }
  const scope = Array.isArray(f.recon.scopeAccountCodes) ? canonicalAccountList(f.recon.scopeAccountCodes, f.recon) : null;
  const current = canonicalAccountList(f.codes, f.recon);
  if (!scope || !current || scope.length !== current.length || scope.some((c, i) => c !== current[i])) {
    return 'The selected accounts have changed. Reconcile this account selection before sampling.';
  }
  return null;
}

export const gateTexts = {
  notSaved: 'The reconciliation has not saved. Choose the trial balance again to retry before sampling.',
  missing: 'Required before sampling: choose the trial balance and reconcile every selected account to the general ledger.',
  pending: 'Checking the saved comparison for this section before sampling.',
  failed: 'The saved comparison could not be verified. Choose the trial balance again to retry before sampling.',
  resolve: 'Resolve the trial balance differences or missing accounts, then reconcile again before sampling.',
  review: 'Small difference — review required. Document the difference and accept the exception before sampling.',
  acceptanceStale:
    'The documented reconciliation exception no longer applies. Review the difference and accept again, or resolve it, before sampling.',
} as const;

export interface GateFacts {
  saveFlag: boolean;
  recon: SavedReconciliation | null;
  stale: string | null;
  verification: Verification;
  assessment: Assessment | null;
}

/** Why sampling may not go ahead yet; none when it may. */
export function samplingGateMessage(f: GateFacts): string | null {
  if (f.saveFlag) return gateTexts.notSaved;
  if (!f.recon) return gateTexts.missing;
  if (f.stale) return f.stale;
  if (f.verification === 'pending') return gateTexts.pending;
  if (f.verification === 'failed') return gateTexts.failed;
  if (f.recon.report.accounts.length === 0) return gateTexts.resolve;
  if (!f.recon.report.reconciles) {
    const state = f.assessment?.state.state;
    if (state === 'reviewRequired') return gateTexts.review;
    if (state === 'acceptanceStale') return gateTexts.acceptanceStale;
    if (state !== 'accepted' || !f.assessment?.samplingAllowed) return gateTexts.resolve;
  }
  return null;
}

export interface ExpenseScopeFacts {
  selectedCodes: readonly string[];
  recon: SavedReconciliation | null;
  gate: string | null;
  /** The section's purpose and details are saved. */
  sectionSaved: boolean;
  assertionGraded: boolean;
  stale: string | null;
  verification: Verification;
}

/** The complete expense scope's state for the grouped expense panel. */
export function expenseScopeState(f: ExpenseScopeFacts): ExpenseScopeState {
  if (f.selectedCodes.length === 0) return { state: 'no_scope', message: scopeMessages.no_scope };
  if (f.recon && !f.gate) return { state: 'ready', message: scopeMessages.ready };
  if (!f.sectionSaved && !f.assertionGraded) return { state: 'assertions', message: scopeMessages.assertions };
  if (!f.sectionSaved) return { state: 'unsaved', message: scopeMessages.unsaved };
  if (f.recon && f.stale) return { state: 'stale', message: f.stale };
  if (f.recon && f.verification === 'pending') return { state: 'checking', message: f.gate ?? 'Checking the saved comparison.' };
  if (f.recon) return { state: 'blocked', message: f.gate ?? 'Resolve the reconciliation first.' };
  return { state: 'missing', message: scopeMessages.missing };
}
