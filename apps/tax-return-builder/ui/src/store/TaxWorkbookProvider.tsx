// The store's scope: one store for the screens under it, read through
// `useTaxWorkbook`. While the document holds unsaved changes, leaving or
// reloading the page asks the web view's leave-page question.

import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { installCloseGuard } from '@ledvik/ui-shared/close';
import { TaxWorkbookStore, type TaxCall, type TaxWorkbookState } from './workbookStore';

type TaxWorkbookOperations = Pick<
  TaxWorkbookStore,
  | 'getState'
  | 'updateWorkbook'
  | 'compileWorkbook'
  | 'saveWorkbook'
  | 'loadWorkbook'
  | 'openBackupOf'
  | 'deleteWorkbook'
  | 'refreshWorkbookList'
  | 'startNewWorkbook'
  | 'resetWorkbook'
  | 'rollToNextYear'
  | 'acceptReviewItem'
  | 'reopenReviewItem'
>;

export type TaxWorkbookContext = TaxWorkbookState & TaxWorkbookOperations;

const StoreContext = createContext<TaxWorkbookStore | null>(null);

export const outsideProviderMessage = 'useTaxWorkbook must be used within TaxWorkbookProvider.';

export function TaxWorkbookProvider({ call, store: given, children }: { call: TaxCall; store?: TaxWorkbookStore; children: ReactNode }) {
  const [store] = useState(() => given ?? new TaxWorkbookStore({ call }));
  const unsavedNow = () => store.getState().unsavedChanges;
  const unsaved = useSyncExternalStore(store.subscribe, unsavedNow, unsavedNow);
  useEffect(() => {
    void store.start();
  }, [store]);
  useEffect(() => {
    if (!unsaved) return undefined;
    const guard = installCloseGuard({ holdsWork: () => store.getState().unsavedChanges, onCloseRequested: () => undefined });
    return () => guard.dispose();
  }, [store, unsaved]);
  return <StoreContext.Provider value={store}>{children}</StoreContext.Provider>;
}

export function useTaxWorkbook(): TaxWorkbookContext {
  const store = useContext(StoreContext);
  if (!store) throw new Error(outsideProviderMessage);
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  return {
    ...state,
    getState: store.getState,
    updateWorkbook: store.updateWorkbook,
    compileWorkbook: store.compileWorkbook,
    saveWorkbook: store.saveWorkbook,
    loadWorkbook: store.loadWorkbook,
    openBackupOf: store.openBackupOf,
    deleteWorkbook: store.deleteWorkbook,
    refreshWorkbookList: store.refreshWorkbookList,
    startNewWorkbook: store.startNewWorkbook,
    resetWorkbook: store.resetWorkbook,
    rollToNextYear: store.rollToNextYear,
    acceptReviewItem: store.acceptReviewItem,
    reopenReviewItem: store.reopenReviewItem,
  };
}
