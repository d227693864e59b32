// The entity store: the workspace from `get_companies` at start, and the
// operations that change it. Each clears the last error, keeps the
// failure's text as the error and passes the failure on; a change that
// succeeds calls the active-entity-change callback, telling it whether the
// active entity is another one than before (choosing the entity already
// active is not).

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import type { AccountingFramework, CompanyProfile, WorkspaceState } from '../records';

export const companyLimit = 5;
export const desktopRequiredText = 'Open the desktop Lease Schedules to manage reporting entities.';

export interface CompanyActions {
  refreshCompanies(): Promise<void>;
  setActiveCompany(id: string): Promise<void>;
  createCompany(name: string, framework: AccountingFramework, financialYearEndMonth: number): Promise<void>;
  deleteCompany(id: string): Promise<void>;
  deleteCompanyWithArchive(entityId: string): Promise<void>;
}

/** The operations over the commands, the store's setters and the change callback. */
export function companyActions(
  commands: LeaseCommands,
  keep: (store: WorkspaceState) => void,
  setError: (error: string | null) => void,
  changed: (entityChanged: boolean) => void,
  activeId: () => string | null = () => null,
): CompanyActions {
  const run = async <T,>(body: () => Promise<T>): Promise<T> => {
    setError(null);
    try {
      return await body();
    } catch (failure) {
      setError(failureText(failure));
      throw failure;
    }
  };
  const outsideDesktop = () => {
    if (!commands.available) throw new Error(desktopRequiredText);
  };
  const refreshCompanies = () => run(async () => keep(await commands.call('get_companies')));
  return {
    refreshCompanies,
    setActiveCompany: (id) =>
      run(async () => {
        const before = activeId();
        const workspace = await commands.call('set_active_company', { id });
        keep(workspace);
        changed(before === null || before !== workspace.activeCompanyId);
      }),
    createCompany: (name, framework, financialYearEndMonth) =>
      run(async () => {
        outsideDesktop();
        await commands.call('create_company', { name, framework, financialYearEndMonth });
        keep(await commands.call('get_companies'));
        changed(true);
      }),
    deleteCompany: (id) =>
      run(async () => {
        keep(await commands.call('delete_company', { id }));
        changed(true);
      }),
    deleteCompanyWithArchive: (entityId) =>
      run(async () => {
        outsideDesktop();
        keep(await commands.call('delete_entity_with_archive', { entityId }));
        changed(true);
      }),
  };
}

export interface CompanyValue extends CompanyActions {
  store: WorkspaceState | null;
  activeCompany: CompanyProfile | null;
  isLoading: boolean;
  isDesktop: boolean;
  error: string | null;
  canCreateCompany: boolean;
}

const CompanyContext = createContext<CompanyValue | null>(null);

/** The store's value as given: for a page drawn over a store it did not load itself. */
export const CompanyValueProvider = CompanyContext.Provider;

export function activeCompanyOf(store: WorkspaceState | null): CompanyProfile | null {
  return store?.companies.find((c) => c.id === store.activeCompanyId) ?? null;
}

export function CompanyProvider({
  commands,
  onActiveCompanyChanged,
  children,
}: {
  commands: LeaseCommands;
  onActiveCompanyChanged: (entityChanged: boolean) => void;
  children: ReactNode;
}) {
  const [store, setStore] = useState<WorkspaceState | null>(null);
  // The workspace as last kept, for a change to compare the active entity with.
  const storeRef = useRef<WorkspaceState | null>(null);
  const keepStore = useCallback((next: WorkspaceState) => {
    storeRef.current = next;
    setStore(next);
  }, []);
  const [isLoading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const changedRef = useRef(onActiveCompanyChanged);
  changedRef.current = onActiveCompanyChanged;
  const actions = useMemo(
    () =>
      companyActions(
        commands,
        keepStore,
        setError,
        (entityChanged) => changedRef.current(entityChanged),
        () => storeRef.current?.activeCompanyId ?? null,
      ),
    [commands, keepStore],
  );
  useEffect(() => {
    let live = true;
    if (!commands.available) {
      setError(desktopRequiredText);
      setLoading(false);
      return undefined;
    }
    actions
      .refreshCompanies()
      .catch(() => undefined)
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [actions, commands]);
  const canCreate = useCallback(() => (store?.companies.length ?? 0) < companyLimit, [store]);
  const value = useMemo<CompanyValue>(
    () => ({
      ...actions,
      store,
      activeCompany: activeCompanyOf(store),
      isLoading,
      isDesktop: commands.available,
      error,
      canCreateCompany: canCreate(),
    }),
    [actions, store, isLoading, commands, error, canCreate],
  );
  return <CompanyContext.Provider value={value}>{children}</CompanyContext.Provider>;
}

export function useCompany(): CompanyValue {
  const value = useContext(CompanyContext);
  if (!value) throw new Error('useCompany must be used within CompanyProvider');
  return value;
}
