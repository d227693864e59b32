// How a file paper's window opens: on built-in demonstration data when the
// address asks for it; otherwise the paper's open command and the shared
// state together (a failed shared state counts as none), the stored paper or
// a new one, the trial balance read at once when the client has one and the
// paper holds no accounts yet, and the shared state's note for the
// trial-balance panel.

import { useEffect, useState } from 'react';

import { failureText, type FilePaperAccount, type FilePaperOpening, type FilePaperSharedState, type FilePaperStore, type TrialBalanceRead } from './filePaperApi';

export const noOpeningText = 'Open this paper from the Engagement Setup on a client.';
export const openingBusyText = (label: string): string => `Opening the ${label}`;
export const notOpenedText = (label: string): string => `The ${label} could not be opened.`;

/** Whether the page address carries demo=1. */
export function isDemoAddress(search: string = typeof window === 'undefined' ? '' : window.location.search): boolean {
  return new URLSearchParams(search).get('demo') === '1';
}

export type Opened<P> =
  | { ok: true; opening: FilePaperOpening<P>; shared: FilePaperSharedState | null }
  | { ok: false; message: string };

/** The open and the shared state run together; the open's failure is the answer, the shared state's is none. */
export async function openFilePaper<P>(label: string, store: FilePaperStore<P>, sharedState: () => Promise<FilePaperSharedState>): Promise<Opened<P>> {
  const [opened, shared] = await Promise.all([
    store.open().then(
      (opening) => ({ opening }),
      (failure: unknown) => ({ failure }),
    ),
    sharedState().catch(() => null),
  ]);
  if ('failure' in opened) return { ok: false, message: failureText(opened.failure, notOpenedText(label)) };
  if (opened.opening === null || opened.opening === undefined) return { ok: false, message: noOpeningText };
  return { ok: true, opening: opened.opening, shared };
}

/** The trial balance is read at once only when the client has one and the paper holds no accounts yet. */
export function readsTrialBalanceAtOnce(shared: FilePaperSharedState | null, paperHasAccounts: boolean): boolean {
  return shared?.trialBalanceAvailable === true && !paperHasAccounts;
}

export interface FilePaperWindowSetup<P> {
  label: string;
  store: FilePaperStore<P>;
  sharedState: () => Promise<FilePaperSharedState>;
  /** A new paper for the opening's client, year end and preparer. */
  newPaper: (opening: FilePaperOpening<P>) => P;
  /** What "no accounts" means for this paper. */
  hasAccounts: (paper: P) => boolean;
  readTrialBalance: () => Promise<TrialBalanceRead>;
  /** The paper with the accounts read at once. */
  withAccounts: (paper: P, accounts: FilePaperAccount[]) => P;
  /** The demonstration paper and opening, used instead when the address asks for them. */
  demo?: () => { opening: FilePaperOpening<P>; paper: P };
}

/** How the read at opening went: its answer, or its failure; none when no read ran. */
export type OpeningRead = { ok: true; read: TrialBalanceRead } | { ok: false; failure: unknown };

export interface FilePaperWindow<P> {
  busy: string | null;
  alert: string | null;
  opening: FilePaperOpening<P> | null;
  paper: P | null;
  setPaper: (paper: P) => void;
  shared: FilePaperSharedState | null;
  note: string | null;
  demo: boolean;
  openingRead: OpeningRead | null;
}

/** Opens the paper once when the window starts. */
export function useFilePaperWindow<P>(setup: FilePaperWindowSetup<P>): FilePaperWindow<P> {
  const [demoStart] = useState(() => (isDemoAddress() && setup.demo !== undefined ? setup.demo() : null));
  const demo = demoStart !== null;
  const [busy, setBusy] = useState<string | null>(demo ? null : openingBusyText(setup.label));
  const [alert, setAlert] = useState<string | null>(null);
  const [opening, setOpening] = useState<FilePaperOpening<P> | null>(demoStart?.opening ?? null);
  const [paper, setPaper] = useState<P | null>(demoStart?.paper ?? null);
  const [shared, setShared] = useState<FilePaperSharedState | null>(null);
  const [openingRead, setOpeningRead] = useState<OpeningRead | null>(null);

  useEffect(() => {
    if (demo) return;
    let live = true;
    void (async () => {
      const opened = await openFilePaper(setup.label, setup.store, setup.sharedState);
      if (!live) return;
      if (!opened.ok) {
        setAlert(opened.message);
        setBusy(null);
        return;
      }
      let start = opened.opening.paper ?? setup.newPaper(opened.opening);
      let outcome: OpeningRead | null = null;
      if (readsTrialBalanceAtOnce(opened.shared, setup.hasAccounts(start))) {
        try {
          const read = await setup.readTrialBalance();
          outcome = { ok: true, read };
          if (read.available) start = setup.withAccounts(start, read.accounts);
        } catch (failure) {
          // The paper opens without accounts; the panel offers to read them again.
          outcome = { ok: false, failure };
        }
        if (!live) return;
      }
      setOpeningRead(outcome);
      setOpening(opened.opening);
      setShared(opened.shared);
      setPaper(start);
      setBusy(null);
    })();
    return () => {
      live = false;
    };
    // The window opens its paper once, whatever the setup becomes.
  }, []);

  const note = shared !== null && shared.note.trim() !== '' ? shared.note : null;
  return { busy, alert, opening, paper, setPaper, shared, note, demo, openingRead };
}
