// The lease-register store: the active entity's register from `get_leases`
// at start and on every refresh, and the operations that change it. Each
// changing operation needs an active entity, marks the register as saving,
// keeps the failure's text as the save error and passes the failure on. A
// save answers only its lease's row, which the store puts into the register
// it holds, so that a save costs what its lease costs.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import type { LeaseInput, LeaseModificationPayload, LeaseRegisterEntry, LeaseRegisterView } from '../records';

/** The register as the page holds it. */
export type LeaseRegisterPortfolio = LeaseRegisterView;

export interface PrimeSettings {
  followEntityPrime: boolean;
  primeSpreadPercent: number;
}

export const selectCompanyToSaveText = 'Select an active company before saving a lease.';
export const selectCompanyToDeleteText = 'Select an active company before deleting a lease.';
export const selectCompanyToModifyText = 'Select an active company before modifying a lease.';

export interface LeaseRegisterActions {
  saveLease(input: LeaseInput, activeCompanyId: string | null, leaseId: string | null, prime: PrimeSettings): Promise<LeaseRegisterView>;
  deleteLease(leaseId: string, activeCompanyId: string | null): Promise<void>;
  deleteLeaseWithArchive(leaseId: string, activeCompanyId: string | null): Promise<void>;
  modifyLease(leaseId: string, activeCompanyId: string | null, modification: LeaseModificationPayload): Promise<LeaseRegisterView>;
}

export interface RegisterKeepers {
  keep(view: LeaseRegisterView): void;
  /** The register as the store holds it now (null before the first reading). */
  held(): LeaseRegisterView | null;
  /** Reads the register afresh and keeps it. */
  reload(): Promise<LeaseRegisterView>;
  setSaving(saving: boolean): void;
  setSaveError(error: string | null): void;
  refresh(): Promise<void>;
}

/**
 * The register with a saved lease's row put in: in its place, or last when
 * the lease is new (the register keeps leases in the order they were added),
 * and the blocking leases and the summaries' standing read again from the rows.
 */
export function withSavedLease(view: LeaseRegisterView, row: LeaseRegisterEntry): LeaseRegisterView {
  const at = view.leases.findIndex((lease) => lease.id === row.id);
  const leases = at < 0 ? [...view.leases, row] : view.leases.map((lease, i) => (i === at ? row : lease));
  const blockingLeaseIds = leases.filter((lease) => lease.resultReadiness.blocking).map((lease) => lease.id);
  return { ...view, leases, blockingLeaseIds, authoritativeSummariesAvailable: blockingLeaseIds.length === 0 };
}

/** The changing operations over the commands and the store's setters. */
export function leaseRegisterActions(commands: LeaseCommands, store: RegisterKeepers): LeaseRegisterActions {
  const run = async <T,>(activeCompanyId: string | null, missing: string, body: (companyId: string) => Promise<T>): Promise<T> => {
    if (!activeCompanyId) throw new Error(missing);
    store.setSaving(true);
    store.setSaveError(null);
    try {
      return await body(activeCompanyId);
    } catch (failure) {
      store.setSaveError(failureText(failure));
      throw failure;
    } finally {
      store.setSaving(false);
    }
  };
  return {
    saveLease: (input, activeCompanyId, leaseId, prime) =>
      run(activeCompanyId, selectCompanyToSaveText, async (companyId) => {
        const row = (await commands.call('save_lease', {
          request: { id: leaseId, activeCompanyId: companyId, input, followEntityPrime: prime.followEntityPrime, primeSpreadPercent: prime.primeSpreadPercent },
        })) as LeaseRegisterEntry;
        // Before the first reading there is no register to put the row into.
        const held = store.held();
        if (!held) return store.reload();
        const view = withSavedLease(held, row);
        store.keep(view);
        return view;
      }),
    deleteLease: (leaseId, activeCompanyId) =>
      run(activeCompanyId, selectCompanyToDeleteText, async (companyId) => {
        store.keep((await commands.call('delete_lease', { request: { id: leaseId, activeCompanyId: companyId } })) as LeaseRegisterView);
      }),
    deleteLeaseWithArchive: (leaseId, activeCompanyId) =>
      run(activeCompanyId, selectCompanyToDeleteText, async (companyId) => {
        await commands.call('delete_lease_with_archive', { leaseId, activeCompanyId: companyId });
        await store.refresh();
      }),
    modifyLease: (leaseId, activeCompanyId, modification) =>
      run(activeCompanyId, selectCompanyToModifyText, async (companyId) => {
        const view = (await commands.call('modify_lease', { request: { leaseId, activeCompanyId: companyId, modification } })) as LeaseRegisterView;
        store.keep(view);
        return view;
      }),
  };
}

interface LeaseRegisterValue extends LeaseRegisterActions {
  portfolio: LeaseRegisterView | null;
  isLoading: boolean;
  isSaving: boolean;
  saveError: string | null;
  refreshLeases(): Promise<void>;
  getLease(id: string): LeaseRegisterEntry | undefined;
}

const LeaseRegisterContext = createContext<LeaseRegisterValue | null>(null);

export function LeaseRegisterProvider({ commands, children }: { commands: LeaseCommands; children: ReactNode }) {
  const [portfolio, setPortfolio] = useState<LeaseRegisterView | null>(null);
  const [isLoading, setLoading] = useState(true);
  const [isSaving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  // The register as last kept, for a save's row to go into before React has drawn it.
  const heldRef = useRef<LeaseRegisterView | null>(null);
  const keep = useCallback((view: LeaseRegisterView) => {
    heldRef.current = view;
    setPortfolio(view);
  }, []);
  const reload = useCallback(async () => {
    const view = (await commands.call('get_leases')) as LeaseRegisterView;
    keep(view);
    return view;
  }, [commands, keep]);
  const refreshLeases = useCallback(async () => {
    await reload();
  }, [reload]);
  useEffect(() => {
    let live = true;
    refreshLeases()
      .catch(() => undefined)
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [refreshLeases]);
  const actions = useMemo(
    () => leaseRegisterActions(commands, { keep, held: () => heldRef.current, reload, setSaving, setSaveError, refresh: refreshLeases }),
    [commands, keep, reload, refreshLeases],
  );
  const value = useMemo<LeaseRegisterValue>(
    () => ({
      ...actions,
      portfolio,
      isLoading,
      isSaving,
      saveError,
      refreshLeases,
      getLease: (id) => portfolio?.leases.find((lease) => lease.id === id),
    }),
    [actions, portfolio, isLoading, isSaving, saveError, refreshLeases],
  );
  return <LeaseRegisterContext.Provider value={value}>{children}</LeaseRegisterContext.Provider>;
}

export function useLeaseRegister(): LeaseRegisterValue {
  const value = useContext(LeaseRegisterContext);
  if (!value) throw new Error('useLeaseRegister must be used within LeaseRegisterProvider');
  return value;
}
