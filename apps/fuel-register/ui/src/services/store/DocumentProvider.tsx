// The provider every screen reads and changes the claim document through.
// It starts the session over the store it is given, shows its state and,
// after each render, tells the session which document the screens show so
// that each fresh commit is saved once.

import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { setupComplete } from '../../document/setup';
import type { DieselWorkspace, WorkspaceEntityMeta } from '../../records';
import type { DeleteCompanyResult } from '../removal/companyRemoval';
import type { RetentionSave } from '../retention/retentionWorkbook';
import type { DocumentStore } from './documentStore';
import { DocumentSession, type ActionResult, type SessionState, type UnreadableFile } from './documentSession';
import { MAX_COMPANIES } from './workspace';

export interface DocumentContextValue {
  doc: DieselDocument;
  setDoc: (doc: DieselDocument) => void;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  commitDocIfCurrent: (entityId: string, expected: DieselDocument, next: DieselDocument) => boolean;
  openSampleDemo: () => Promise<ActionResult>;
  resetSampleDemo: () => Promise<ActionResult>;
  returnToClientData: () => Promise<ActionResult>;
  isSampleDemo: boolean;
  setupComplete: boolean;
  evidenceRootHint: string;
  recoveryNotice: string | null;
  dismissRecoveryNotice: () => void;
  ready: boolean;
  isNative: boolean;
  workspace: DieselWorkspace;
  activeEntityId: string;
  entities: WorkspaceEntityMeta[];
  maxEntities: number;
  canAddCompany: boolean;
  switchCompany: (entityId: string) => Promise<void>;
  createCompany: (name: string) => Promise<ActionResult>;
  /** Removes a client company after its verified Excel backup; `confirm` asks the user first, `progress` hears how far the backup has come. */
  deleteCompany: (
    entityId: string,
    notice: (text: string) => void,
    confirm?: (text: string) => Promise<boolean>,
    progress?: (text: string) => void,
  ) => Promise<DeleteCompanyResult>;
}

const DocumentContext = createContext<DocumentContextValue | null>(null);

export function useDocument(): DocumentContextValue {
  const value = useContext(DocumentContext);
  if (!value) throw new Error('useDocument must be used within DocumentProvider');
  return value;
}

export interface DocumentProviderProps {
  /** Loads the store module and builds the store (inside the desktop program, the native one). */
  createStore: () => Promise<DocumentStore>;
  newSampleDemoDocument?: (now: Date) => DieselDocument;
  /** Saves a company backup workbook (inside the desktop program, the native workbook save). */
  saveWorkbook?: RetentionSave;
  children: ReactNode;
}

const OPENING = 'Opening Ledvik Fuel Register…';
const STORE_FAILED = 'Ledvik could not initialise local document storage. No client data was changed.';

function Centred({ children }: { children: ReactNode }) {
  return <div className="fuel-opening">{children}</div>;
}

export function DocumentProvider({ createStore, newSampleDemoDocument, saveWorkbook, children }: DocumentProviderProps) {
  const [opened, setOpened] = useState<{ store: DocumentStore; session: DocumentSession } | 'failed' | null>(null);

  useEffect(() => {
    let live = true;
    let session: DocumentSession | null = null;
    createStore().then(
      (store) => {
        if (!live) return;
        session = new DocumentSession({
          store,
          newSampleDemoDocument,
          saveWorkbook,
          showMessage: (text) => window.alert(text),
          reload: () => window.location.reload(),
        });
        setOpened({ store, session });
        void session.start();
      },
      (error: unknown) => {
        console.error(error);
        if (live) setOpened('failed');
      },
    );
    return () => {
      live = false;
      session?.dispose();
    };
    // The store is created once for the life of the page.
  }, []);

  if (opened === 'failed') {
    return (
      <Centred>
        <div role="alert">{STORE_FAILED}</div>
      </Centred>
    );
  }
  if (opened === null) return <Centred>{OPENING}</Centred>;
  return (
    <OpenSession store={opened.store} session={opened.session}>
      {children}
    </OpenSession>
  );
}

export const KEPT_AS_IT_IS = 'The file was kept exactly as it is: nothing was saved over it, and no new company was started in its place.';
export const WHAT_TO_DO = 'Put a good copy of the file in its place (for example from your backup), then try again.';

/** The start could not read a stored file: what it is, where it is, and that it was kept. */
export function UnreadableFileNotice({ unreadable, onRetry = () => window.location.reload() }: { unreadable: UnreadableFile; onRetry?: () => void }) {
  return (
    <div className="fuel-opening">
      <section className="fuel-unreadable" role="alert" aria-labelledby="fuel-unreadable-title">
        <h1 id="fuel-unreadable-title">{unreadable.heading}</h1>
        <p>
          File: <code className="fuel-unreadable-file">{unreadable.file}</code>
        </p>
        <p>{KEPT_AS_IT_IS}</p>
        <p>{WHAT_TO_DO}</p>
        <p className="fuel-unreadable-reason">{`Reason: ${unreadable.reason}`}</p>
        <button type="button" onClick={onRetry}>
          Try again
        </button>
      </section>
    </div>
  );
}

function contextValue(state: SessionState, store: DocumentStore, session: DocumentSession): DocumentContextValue {
  const entities = state.workspace.entities.filter((e) => e.kind === 'client');
  const active = state.workspace.activeEntityId;
  return {
    doc: state.doc,
    setDoc: session.setDoc,
    updateDoc: session.updateDoc,
    commitDocIfCurrent: session.commitDocIfCurrent,
    openSampleDemo: session.openSampleDemo,
    resetSampleDemo: session.resetSampleDemo,
    returnToClientData: session.returnToClientData,
    isSampleDemo: state.workspace.entities.find((e) => e.id === active)?.kind === 'sample_demo',
    setupComplete: setupComplete(state.doc),
    evidenceRootHint: store.evidenceRootHint(active),
    recoveryNotice: state.recoveryNotice,
    dismissRecoveryNotice: session.dismissRecoveryNotice,
    ready: state.ready,
    isNative: store.isNative,
    workspace: state.workspace,
    activeEntityId: active,
    entities,
    maxEntities: MAX_COMPANIES,
    canAddCompany: entities.length < MAX_COMPANIES,
    switchCompany: session.switchCompany,
    createCompany: session.createCompany,
    deleteCompany: session.deleteCompany,
  };
}

function OpenSession({ store, session, children }: { store: DocumentStore; session: DocumentSession; children: ReactNode }) {
  const state = useSyncExternalStore(session.subscribe, session.snapshot);
  useEffect(() => {
    session.rendered(state.doc);
  }, [session, state.doc]);
  if (!state.ready) return <Centred>{OPENING}</Centred>;
  if (state.unreadable) return <UnreadableFileNotice unreadable={state.unreadable} />;
  return <DocumentContext.Provider value={contextValue(state, store, session)}>{children}</DocumentContext.Provider>;
}
