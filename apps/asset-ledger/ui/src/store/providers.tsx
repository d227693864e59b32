// The configuration provider and the register store as React providers,
// each over its store; screens read them through the hooks below.

import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { LedgerCall } from '../ledgerCall';
import { applyTheme, createAppConfigStore, type AppConfigActions, type AppConfigState, type AppConfigStore } from './appConfig';
import { createRegisterStore, type RegisterActions, type RegisterStore, type RegisterStoreState, type StoreClock } from './registerStore';

const AppConfigContext = createContext<AppConfigStore | null>(null);
const AssetContext = createContext<RegisterStore | null>(null);

function browserThemeEnvironment() {
  const query = typeof window !== 'undefined' && window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;
  let storage: Storage | null = null;
  try {
    storage = window.localStorage;
  } catch {
    storage = null;
  }
  return {
    root: document.documentElement,
    storage,
    prefersDark: () => query?.matches ?? false,
    onPreferenceChange: (listener: () => void) => {
      query?.addEventListener('change', listener);
      return () => query?.removeEventListener('change', listener);
    },
  };
}

export function AppConfigProvider({ call, children }: { call: LedgerCall; children: ReactNode }) {
  const [store] = useState(() => createAppConfigStore(call));
  const theme = useSyncExternalStore(store.subscribe, () => store.getState().config.theme);
  useEffect(() => {
    void store.actions.refresh();
  }, [store]);
  useEffect(() => applyTheme(theme, browserThemeEnvironment()), [theme]);
  return <AppConfigContext.Provider value={store}>{children}</AppConfigContext.Provider>;
}

export function useAppConfigState(): AppConfigState {
  const store = useContext(AppConfigContext);
  if (store === null) throw new Error('useAppConfigState must be used inside <AppConfigProvider>');
  return useSyncExternalStore(store.subscribe, store.getState);
}

export function useAppConfigActions(): AppConfigActions {
  const store = useContext(AppConfigContext);
  if (store === null) throw new Error('useAppConfigActions must be used inside <AppConfigProvider>');
  return store.actions;
}

function sessionStore() {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function AssetProvider({ call, clock, children }: { call: LedgerCall; clock?: StoreClock; children: ReactNode }) {
  const [store] = useState(() => createRegisterStore({ call, session: sessionStore(), ...(clock ? { clock } : {}) }));
  useEffect(() => {
    store.reportLeftMarker();
    return store.dispose;
  }, [store]);
  return <AssetContext.Provider value={store}>{children}</AssetContext.Provider>;
}

export function useAssetState(): RegisterStoreState {
  const store = useContext(AssetContext);
  if (store === null) throw new Error('useAssetState must be used inside <AssetProvider>');
  return useSyncExternalStore(store.subscribe, store.getState);
}

export function useAssetActions(): RegisterActions {
  const store = useContext(AssetContext);
  if (store === null) throw new Error('useAssetActions must be used inside <AssetProvider>');
  return store.actions;
}
