// The program root: opens the loan store once, shows the opening page until
// the load ends, the refusal page when it is refused, and the workspace with
// a dismissible recovery notice when it loaded. In a plain browser it also
// offers the store as a file to carry over to the desktop program.

import { useEffect, useMemo, useState } from 'react';
import { encodeLoanStore, newLoanStore, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { commandBridge, saveExport, saveExportStatus } from '../commands/commandBridge';
import {
  browserLocks,
  browserStoreAdapter,
  nativeStoreAdapter,
  openLoanStore,
  type LoanStoreFiles,
} from '../store/loanStoreFiles';

type Opening =
  | { kind: 'opening' }
  | { kind: 'refused'; message: string }
  | { kind: 'open'; store: LoanStore; notice: string | null };

export const carryOverNotice =
  'Work saved here stays in this browser. To open it in the Loan Book desktop app, download it first.';

/** The carry-over file's name: the current UTC date. */
export function storeFileName(now: Date): string {
  return `ledvik-loans-${now.toISOString().slice(0, 10)}.json`;
}

export function LoanBookRoot() {
  const bridge = useMemo(() => commandBridge(), []);
  const files: LoanStoreFiles = useMemo(
    () => openLoanStore(bridge ? nativeStoreAdapter(bridge) : browserStoreAdapter(window.localStorage, browserLocks())),
    [bridge],
  );
  const [state, setState] = useState<Opening>({ kind: 'opening' });
  const [status, setStatus] = useState<string | null>(null);

  const downloadStore = async (store: LoanStore) => {
    const fileName = storeFileName(new Date());
    const result = await saveExport(new TextEncoder().encode(encodeLoanStore(store)), fileName, 'application/json', null);
    setStatus(saveExportStatus(result, fileName));
  };

  useEffect(() => {
    let live = true;
    files.load().then(
      (result) => {
        if (!live) return;
        if (result.kind === 'loaded') setState({ kind: 'open', store: result.store, notice: result.recoveryNotice });
        else if (result.kind === 'absent') setState({ kind: 'open', store: newLoanStore(new Date().toISOString()), notice: null });
        else setState({ kind: 'refused', message: result.message });
      },
      (error: unknown) => {
        if (live) setState({ kind: 'refused', message: error instanceof Error ? error.message : '' });
      },
    );
    return () => {
      live = false;
    };
  }, [files]);

  if (state.kind === 'opening') {
    return (
      <main className="loan-book-page" aria-busy="true">
        <h1>Opening Loan Book</h1>
        <p>Reading the loan workspace on this device…</p>
      </main>
    );
  }
  if (state.kind === 'refused') {
    return (
      <main className="loan-book-page" role="alert">
        <h1>Ledvik could not open this loan workspace</h1>
        <p>{state.message || 'The stored data could not be read. No data was changed.'}</p>
      </main>
    );
  }
  const store = state.store;
  return (
    <div className="loan-book-window">
      <header className="loan-book-window__header">
        <h1>Loan Book</h1>
      </header>
      {state.notice !== null && (
        <div className="loan-book-notice" role="status">
          <p>{state.notice}</p>
          <button type="button" onClick={() => setState({ ...state, notice: null })}>
            Dismiss
          </button>
        </div>
      )}
      {!bridge && store.entities.length > 0 && (
        <div className="loan-book-notice" role="note">
          <p>{carryOverNotice}</p>
          <button type="button" onClick={() => void downloadStore(store)}>
            Download store file
          </button>
        </div>
      )}
      {status !== null && (
        <p className="loan-book-status" role="status">
          {status}
        </p>
      )}
      <main className="loan-book-window__main" aria-label="Loan Book" />
    </div>
  );
}
