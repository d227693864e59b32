// The lease-register store: the active entity's register from `get_leases`
// at start and on every refresh, and the operations that change it. Each
// changing operation needs an active entity, marks the register as saving,
// keeps the failure's text as the save error and passes the failure on.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../../commands';
import { failureText } from '../../failure';
import type { LeaseInput, LeaseModificationPayload, LeaseRegisterEntry, LeaseRegisterView } from '../../records';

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
  setSaving(saving: boolean): void;
  setSaveError(error: string | null): void;
  refresh(): Promise<void>;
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
        const view = (await commands.call('save_lease', {
          request: { id: leaseId, activeCompanyId: companyId, input, followEntityPrime: prime.followEntityPrime, primeSpreadPercent: prime.primeSpreadPercent },
        })) as LeaseRegisterView;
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
  const refreshLeases = useCallback(async () => {
    setPortfolio((await commands.call('get_leases')) as LeaseRegisterView);
  }, [commands]);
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
    () => leaseRegisterActions(commands, { keep: setPortfolio, setSaving, setSaveError, refresh: refreshLeases }),
    [commands, refreshLeases],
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
