// The lease-register store: the active entity's register from `get_leases`
// at start and on every refresh, and the operations that change it. Each
// changing operation needs an active entity, marks the register as saving,
// keeps the failure's text as the save error and passes the failure on. A
// save or a modification answers only its lease's row, which the store puts
// into the register it holds, and a deleted lease is taken out of it, so
// that each costs what its lease costs. A change of a saved lease names the
// lease's revision as the store holds it, so that a change of a lease
// another window saved since is refused instead of written over it.
// The listing carries each lease without its result's rows; a screen that
// needs them fetches the lease whole (`get_lease_schedule`) and the store
// keeps it while the listing's revision of it stands.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import type { LeaseInput, LeaseModificationPayload, LeaseRegisterEntry, LeaseRegisterListing, LeaseRegisterView } from '../records';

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
  /** Keeps a lease whole, as a save or a modification answered it. */
  keepWhole?(entry: LeaseRegisterEntry): void;
  /** The revision this window last read of a lease fetched or saved whole, listed or not. */
  readRevisionOf?(leaseId: string): string | undefined;
}

/** A whole lease as the listing carries it: its result summarised, without rows. */
export function listedLease(entry: LeaseRegisterEntry): LeaseRegisterListing {
  const { result, ...rest } = entry;
  return { ...rest, resultSummary: result ? { treatment: result.classification.treatment, scheduleRowCount: result.amortization.length } : null };
}

/**
 * The register with a saved lease's row put in: in its place, or last when
 * the lease is new (the register keeps leases in the order they were added),
 * and the blocking leases and the summaries' standing read again from the rows.
 */
export function withSavedLease(view: LeaseRegisterView, saved: LeaseRegisterEntry | LeaseRegisterListing): LeaseRegisterView {
  const row = 'result' in saved ? listedLease(saved) : saved;
  const at = view.leases.findIndex((lease) => lease.id === row.id);
  return withLeases(view, at < 0 ? [...view.leases, row] : view.leases.map((lease, i) => (i === at ? row : lease)));
}

/** The register without a deleted lease, the blocking leases read again from the rows left. */
export function withoutLease(view: LeaseRegisterView, leaseId: string): LeaseRegisterView {
  return withLeases(view, view.leases.filter((lease) => lease.id !== leaseId));
}

function withLeases(view: LeaseRegisterView, leases: LeaseRegisterListing[]): LeaseRegisterView {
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
  // The held register changed by one lease; read afresh before the first
  // reading, when there is no register to change.
  const change = async (changed: (held: LeaseRegisterView) => LeaseRegisterView): Promise<LeaseRegisterView> => {
    const held = store.held();
    if (!held) return store.reload();
    const view = changed(held);
    store.keep(view);
    return view;
  };
  // The revision of a saved lease as this window read it (its `updatedAt`):
  // the program refuses a change of a lease another window saved since, and
  // one that names none. A lease the held register lacks is named by the
  // revision this window read it whole at, else by the register read now.
  const readRevision = async (leaseId: string | null): Promise<string | null> => {
    if (leaseId === null) return null;
    const listed = store.held()?.leases.find((lease) => lease.id === leaseId)?.updatedAt;
    if (listed !== undefined) return listed;
    const whole = store.readRevisionOf?.(leaseId);
    if (whole !== undefined) return whole;
    const fresh = await store.reload();
    return fresh.leases.find((lease) => lease.id === leaseId)?.updatedAt ?? null;
  };
  return {
    saveLease: (input, activeCompanyId, leaseId, prime) =>
      run(activeCompanyId, selectCompanyToSaveText, async (companyId) => {
        const row = (await commands.call('save_lease', {
          request: { id: leaseId, activeCompanyId: companyId, input, followEntityPrime: prime.followEntityPrime, primeSpreadPercent: prime.primeSpreadPercent },
          readRevision: await readRevision(leaseId),
        })) as LeaseRegisterEntry;
        store.keepWhole?.(row);
        return change((held) => withSavedLease(held, row));
      }),
    deleteLease: (leaseId, activeCompanyId) =>
      run(activeCompanyId, selectCompanyToDeleteText, async (companyId) => {
        await commands.call('delete_lease', { request: { id: leaseId, activeCompanyId: companyId } });
        await change((held) => withoutLease(held, leaseId));
      }),
    deleteLeaseWithArchive: (leaseId, activeCompanyId) =>
      run(activeCompanyId, selectCompanyToDeleteText, async (companyId) => {
        await commands.call('delete_lease_with_archive', { leaseId, activeCompanyId: companyId });
        await change((held) => withoutLease(held, leaseId));
      }),
    modifyLease: (leaseId, activeCompanyId, modification) =>
      run(activeCompanyId, selectCompanyToModifyText, async (companyId) => {
        const row = (await commands.call('modify_lease', {
          request: { leaseId, activeCompanyId: companyId, modification },
          readRevision: await readRevision(leaseId),
        })) as LeaseRegisterEntry;
        store.keepWhole?.(row);
        return change((held) => withSavedLease(held, row));
      }),
  };
}

interface LeaseRegisterValue extends LeaseRegisterActions {
  portfolio: LeaseRegisterView | null;
  /** Why the register could not be read, when it could not: never shown as an empty one. */
  loadError: string | null;
  isLoading: boolean;
  isSaving: boolean;
  saveError: string | null;
  refreshLeases(): Promise<void>;
  /** The lease as the listing carries it. */
  getListedLease(id: string): LeaseRegisterListing | undefined;
  /** The lease whole, once fetched (loadLease) or saved here, while the listing's revision of it stands. */
  getLease(id: string): LeaseRegisterEntry | undefined;
  /** Fetches the active entity's lease whole, with its result's rows, and keeps it. */
  loadLease(id: string, activeCompanyId: string): Promise<LeaseRegisterEntry>;
}

const LeaseRegisterContext = createContext<LeaseRegisterValue | null>(null);

export function LeaseRegisterProvider({ commands, children }: { commands: LeaseCommands; children: ReactNode }) {
  const [portfolio, setPortfolio] = useState<LeaseRegisterView | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(true);
  const [isSaving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  // The register as last kept, for a save's row to go into before React has drawn it.
  const heldRef = useRef<LeaseRegisterView | null>(null);
  // The leases fetched or saved whole, by id; one stands while the listing
  // holds the lease at its revision (another window's save shows afresh).
  const wholeRef = useRef(new Map<string, LeaseRegisterEntry>());
  const [wholeCount, setWholeCount] = useState(0);
  // The revision of each lease as this window last read it whole.
  const readRef = useRef(new Map<string, string>());
  const keepWhole = useCallback((entry: LeaseRegisterEntry) => {
    wholeRef.current.set(entry.id, entry);
    readRef.current.set(entry.id, entry.updatedAt);
    setWholeCount((n) => n + 1);
  }, []);
  const keep = useCallback((view: LeaseRegisterView) => {
    heldRef.current = view;
    const listed = new Map(view.leases.map((lease) => [lease.id, lease.updatedAt]));
    for (const [id, entry] of wholeRef.current) if (listed.get(id) !== entry.updatedAt) wholeRef.current.delete(id);
    setPortfolio(view);
  }, []);
  const reload = useCallback(async () => {
    let view: LeaseRegisterView;
    try {
      view = (await commands.call('get_leases')) as LeaseRegisterView;
    } catch (failure) {
      setLoadError(failureText(failure));
      throw failure;
    }
    setLoadError(null);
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
    () => leaseRegisterActions(commands, {
        keep,
        held: () => heldRef.current,
        reload,
        setSaving,
        setSaveError,
        keepWhole,
        readRevisionOf: (id) => readRef.current.get(id),
      }),
    [commands, keep, reload, keepWhole],
  );
  const loadLease = useCallback(
    async (id: string, activeCompanyId: string) => {
      const entry = (await commands.call('get_lease_schedule', { activeCompanyId, leaseId: id })) as LeaseRegisterEntry;
      keepWhole(entry);
      return entry;
    },
    [commands, keepWhole],
  );
  const value = useMemo<LeaseRegisterValue>(
    () => ({
      ...actions,
      portfolio,
      loadError,
      isLoading,
      isSaving,
      saveError,
      refreshLeases,
      getListedLease: (id) => portfolio?.leases.find((lease) => lease.id === id),
      getLease: (id) => {
        const whole = wholeRef.current.get(id);
        const listed = heldRef.current?.leases.find((lease) => lease.id === id);
        return whole && listed && listed.updatedAt === whole.updatedAt ? whole : undefined;
      },
      loadLease,
    }),
    // wholeCount: a lease kept whole draws its readers again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [actions, portfolio, loadError, isLoading, isSaving, saveError, refreshLeases, loadLease, wholeCount],
  );
  return <LeaseRegisterContext.Provider value={value}>{children}</LeaseRegisterContext.Provider>;
}

export function useLeaseRegister(): LeaseRegisterValue {
  const value = useContext(LeaseRegisterContext);
  if (!value) throw new Error('useLeaseRegister must be used within LeaseRegisterProvider');
  return value;
}
