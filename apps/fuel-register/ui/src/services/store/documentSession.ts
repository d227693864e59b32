// The open workspace and the active company's claim document, and every
// change to them: commits pass the normaliser and are saved strictly one
// after another, each whole, in commit order; company actions run one at a
// time behind the busy flag. The page's provider shows this session's state
// and tells it after each render which document the screens show.

import {
  migrateClaimDocument,
  newClaimDocument,
  syncSelectedPeriod,
  type DieselDocument,
} from '../../document/claimDocument';
import type { DieselWorkspace } from '../../records';
import { deleteCompanyFlow, retentionExporter, type CompanyRemovalPorts, type DeleteCompanyResult } from '../removal/companyRemoval';
import type { RetentionSave } from '../retention/retentionWorkbook';
import { isStaleDocumentError, type DocumentStore, type StoredWorkspace } from './documentStore';
import {
  addCompanyToWorkspace,
  clientCompanies,
  createEmptyWorkspace,
  enterSampleDemo,
  errorText,
  isStaleWorkspaceError,
  leaveSampleDemo,
  MAX_COMPANIES,
  newEntityId,
  renameCompany,
  setActiveCompany,
  tooManyCompaniesMessage,
} from './workspace';

export type ActionResult = { ok: true } | { ok: false; error: string };

export const WAIT_MESSAGE = 'Please wait for the current company action to finish.';
export const STALE_SAVE_FOLLOW_UP =
  'Your latest edit was not saved in this window. Ledvik will now reload the current durable company.';
const STALE_FALLBACK = 'The Diesel workspace changed in another open Ledvik window.';
/** After a company's file was refused as saved by another window: this window's work stays on screen. */
export const STALE_DOCUMENT_FOLLOW_UP =
  "This window's changes are kept here on screen and were not saved. Nothing more is saved from this window: note what you changed, then reload (close and open the Fuel Register again) to see the other window's work and add your changes to it.";

export interface SessionState {
  workspace: DieselWorkspace;
  doc: DieselDocument;
  recoveryNotice: string | null;
  ready: boolean;
  /** The stored file that could not be read at the start; nothing is edited or saved while it is set. */
  unreadable: UnreadableFile | null;
}

/** A stored file the start could not read, kept as it is. */
export interface UnreadableFile {
  /** "The company's file could not be read." or the workspace's own sentence. */
  heading: string;
  /** The file's full path where it is known, else its name in the data folder. */
  file: string;
  /** The store's own reason. */
  reason: string;
}

const QUOTED_PATH = /'([^']*\.json)'/;

/** The file a store message names in quotes, else the fallback. */
function fileNamedIn(reason: string, fallback: string): string {
  return QUOTED_PATH.exec(reason)?.[1] ?? fallback;
}

/** The company's document: its full path under the data folder when the folder is known. */
export function companyDocumentFile(dataDir: string, entityId: string): string {
  const inFolder = `entities/${entityId}/document.json`;
  return dataDir === '' ? inFolder : `${dataDir.replace(/[\\/]+$/, '')}/${inFolder}`;
}

export interface SessionOptions {
  store: DocumentStore;
  clock?: () => Date;
  /** The first content of the sample farm demo. */
  newSampleDemoDocument?: (now: Date) => DieselDocument;
  /** A modal message to the user. */
  showMessage: (text: string) => void;
  /** Reloads the page, which starts again from the durable files. */
  reload: () => void;
  /**
   * Saves a finished company backup workbook where the user chooses: the
   * saved path, null when the user cancelled. Inside the desktop program
   * the native workbook save.
   */
  saveWorkbook?: RetentionSave;
  /** Asks the user a yes-or-no question (the removal's confirmation). */
  confirm?: (text: string) => Promise<boolean>;
  log?: (message: string, error: unknown) => void;
}

interface LoadedDocument {
  document: DieselDocument;
  recoveryNotice: string | null;
}

const failed = (error: string): ActionResult => ({ ok: false, error });

export class DocumentSession {
  private readonly store: DocumentStore;
  private readonly clock: () => Date;
  private readonly options: SessionOptions;
  private state: SessionState;
  private readonly listeners = new Set<() => void>();
  private latestWorkspace: DieselWorkspace;
  private latestDoc: DieselDocument;
  private doNotSave: DieselDocument | null;
  /** The active company's document as its file holds it (last loaded or saved); none before the start. */
  private stored: DieselDocument | null = null;
  private busy = false;
  private frozen = false;
  private disposed = false;
  private queue: Promise<void> = Promise.resolve();

  constructor(options: SessionOptions) {
    this.options = options;
    this.store = options.store;
    this.clock = options.clock ?? (() => new Date());
    const now = this.clock();
    const doc = newClaimDocument(now);
    const workspace = createEmptyWorkspace(now);
    this.latestWorkspace = workspace;
    this.latestDoc = doc;
    this.doNotSave = doc;
    this.state = { workspace, doc, recoveryNotice: null, ready: false, unreadable: null };
  }

  // ---- what the provider reads ----

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): SessionState => this.state;

  get isBusy(): boolean {
    return this.busy;
  }

  get activeEntityId(): string {
    return this.latestWorkspace.activeEntityId;
  }

  get isSampleDemo(): boolean {
    return this.latestWorkspace.entities.find((e) => e.id === this.activeEntityId)?.kind === 'sample_demo';
  }

  dispose(): void {
    this.disposed = true;
    this.listeners.clear();
  }

  private update(next: Partial<SessionState>): void {
    this.state = { ...this.state, ...next };
    for (const listener of [...this.listeners]) listener();
  }

  private log(message: string, error: unknown): void {
    (this.options.log ?? ((m, e) => console.error(m, e)))(message, error);
  }

  // ---- start ----

  async start(): Promise<void> {
    let stored: StoredWorkspace;
    try {
      stored = await this.store.loadWorkspace();
    } catch (error) {
      this.log('Failed to load diesel workspace', error);
      const reason = errorText(error) ?? 'The saved Diesel workspace could not be read.';
      this.cannotOpen({ heading: "The Fuel Register's list of companies could not be read.", file: fileNamedIn(reason, 'workspace.json'), reason });
      return;
    }
    const workspace = stored.workspace;
    this.latestWorkspace = workspace;
    const id = workspace.activeEntityId;
    let loaded: LoadedDocument;
    try {
      loaded = await this.loadCompanyDocument(id);
    } catch (error) {
      this.log('Failed to load diesel document', error);
      const reason = errorText(error) ?? 'The saved company document could not be read.';
      const name = workspace.entities.find((e) => e.id === id)?.name.trim() ?? '';
      const heading = name === '' ? "The company's file could not be read." : `The file of ${name} could not be read.`;
      this.cannotOpen({ heading, file: fileNamedIn(reason, companyDocumentFile(stored.dataDir, id)), reason }, workspace);
      return;
    }
    if (this.disposed) return;
    const notices = [stored.recoveryNotice, loaded.recoveryNotice].filter((n): n is string => !!n);
    this.latestWorkspace = workspace;
    this.latestDoc = loaded.document;
    this.doNotSave = loaded.document;
    this.stored = loaded.document;
    this.update({ workspace, doc: loaded.document, recoveryNotice: notices.length > 0 ? notices.join(' ') : null, ready: true });
  }

  /**
   * The start stops at a stored file it cannot read: the file stays as it
   * is, nothing is edited or saved in this window, and no new company is
   * offered in place of the one that exists.
   */
  private cannotOpen(unreadable: UnreadableFile, workspace: DieselWorkspace = this.latestWorkspace): void {
    this.frozen = true;
    this.busy = true;
    if (this.disposed) return;
    this.latestWorkspace = workspace;
    this.doNotSave = this.latestDoc;
    this.update({ workspace, unreadable, ready: true });
  }

  // ---- provider helpers ----

  applyWorkspace(workspace: DieselWorkspace): void {
    this.latestWorkspace = workspace;
    this.update({ workspace });
  }

  /** Shows a document that is already stored (just loaded or saved). */
  replaceDocument(doc: DieselDocument): void {
    this.latestDoc = doc;
    this.doNotSave = doc;
    this.stored = doc;
    this.update({ doc });
  }

  setRecoveryNotice(notice: string | null): void {
    this.update({ recoveryNotice: notice });
  }

  dismissRecoveryNotice = (): void => this.setRecoveryNotice(null);

  async saveWorkspaceAndApply(workspace: DieselWorkspace): Promise<DieselWorkspace> {
    const stored = await this.store.saveWorkspace(workspace);
    this.applyWorkspace(stored);
    return stored;
  }

  async loadCompanyDocument(entityId: string): Promise<LoadedDocument> {
    const reply = await this.store.loadDocument(entityId);
    const now = this.clock();
    const document = reply.document === null ? newClaimDocument(now) : migrateClaimDocument(reply.document, now);
    return { document, recoveryNotice: reply.recoveryNotice };
  }

  // ---- commits ----

  private commit(doc: DieselDocument): void {
    const next: DieselDocument = { ...syncSelectedPeriod(doc), updatedAt: this.clock().toISOString() };
    this.latestDoc = next;
    this.update({ doc: next });
  }

  setDoc = (doc: DieselDocument): void => {
    if (!this.busy) this.commit(doc);
  };

  updateDoc = (change: (doc: DieselDocument) => DieselDocument): void => {
    if (!this.busy) this.commit(change(this.latestDoc));
  };

  commitDocIfCurrent = (entityId: string, expected: DieselDocument, next: DieselDocument): boolean => {
    if (this.busy || this.activeEntityId !== entityId || this.latestDoc !== expected) return false;
    this.commit(next);
    return true;
  };

  // ---- saving ----

  /** After a render: the document the screens show is saved once when it is a fresh commit. */
  rendered(screenDoc: DieselDocument): void {
    if (!this.state.ready || screenDoc !== this.latestDoc) return;
    if (screenDoc === this.doNotSave) {
      this.doNotSave = null;
      return;
    }
    if (this.busy) return;
    this.saveDocumentQueued(this.activeEntityId, screenDoc).catch((error: unknown) => this.saveFailed(error));
  }

  private saveFailed(error: unknown): void {
    this.log('Failed to save diesel document', error);
    if (this.frozen) return;
    if (isStaleDocumentError(error)) {
      // Reloading would drop this window's work: it stays on screen, read-only.
      this.frozen = true;
      this.busy = true;
      const text = `${errorText(error) ?? ''} ${STALE_DOCUMENT_FOLLOW_UP}`.trim();
      this.setRecoveryNotice(text);
      this.options.showMessage(text);
      return;
    }
    if (!isStaleWorkspaceError(error)) return;
    this.frozen = true;
    this.busy = true;
    this.options.showMessage(`${errorText(error) ?? STALE_FALLBACK}\n\n${STALE_SAVE_FOLLOW_UP}`);
    this.options.reload();
  }

  /**
   * Saves the document after the saves before it; with `onlyIfChanged`, a
   * document its file already holds is not sent again.
   */
  saveDocumentQueued(entityId: string, doc: DieselDocument, onlyIfChanged = false): Promise<void> {
    const run = async () => {
      if (onlyIfChanged && entityId === this.activeEntityId && doc === this.stored) return;
      await this.store.saveDocument(entityId, doc, this.latestWorkspace.revision);
      if (entityId === this.activeEntityId) this.stored = doc;
      const entry = this.latestWorkspace.entities.find((e) => e.id === entityId);
      const name = typeof doc.business?.name === 'string' ? doc.business.name.trim() : '';
      if (entry && entry.kind === 'client' && entry.name !== name) {
        await this.saveWorkspaceAndApply(renameCompany(this.latestWorkspace, entityId, name, this.clock()));
      }
    };
    const turn = this.queue.then(run);
    this.queue = turn.catch(() => undefined);
    return turn;
  }

  /** Saves the active document unless its file already holds it. */
  flushActiveDocument(): Promise<void> {
    return this.saveDocumentQueued(this.activeEntityId, this.latestDoc, true);
  }

  private drained(): Promise<void> {
    return this.queue;
  }

  // ---- company actions ----

  private async exclusive<R extends { ok: boolean }>(run: () => Promise<R>): Promise<R | ActionResult> {
    if (this.busy) return failed(WAIT_MESSAGE);
    this.busy = true;
    try {
      return await run();
    } finally {
      if (!this.frozen) this.busy = false;
    }
  }

  switchCompany = async (entityId: string): Promise<void> => {
    if (this.busy || entityId === this.activeEntityId) return;
    if (this.isSampleDemo) {
      this.options.showMessage('Use Return to client data before switching companies.');
      return;
    }
    const target = this.latestWorkspace.entities.find((e) => e.id === entityId);
    if (target && target.kind !== 'client') {
      this.options.showMessage('The sample demo is opened through its dedicated action.');
      return;
    }
    await this.exclusive(async () => {
      try {
        await this.flushActiveDocument();
        const switched = setActiveCompany(this.latestWorkspace, entityId);
        if (!switched.ok) {
          this.options.showMessage(switched.error);
          return failed(switched.error);
        }
        const loaded = await this.loadCompanyDocument(entityId);
        if (loaded.recoveryNotice) this.setRecoveryNotice(loaded.recoveryNotice);
        await this.saveWorkspaceAndApply(switched.workspace);
        this.replaceDocument(loaded.document);
        return { ok: true };
      } catch (error) {
        this.log('Failed to switch company', error);
        this.options.showMessage('Could not switch company. Your current company was kept open.');
        return failed('Could not switch company. Your current company was kept open.');
      }
    });
  };

  createCompany = (name: string): Promise<ActionResult> => {
    if (this.busy) return Promise.resolve(failed(WAIT_MESSAGE));
    if (this.isSampleDemo) return Promise.resolve(failed('Return to client data before adding a company.'));
    if (clientCompanies(this.latestWorkspace).length >= MAX_COMPANIES) {
      return Promise.resolve(failed(tooManyCompaniesMessage()));
    }
    return this.exclusive(async () => {
      try {
        await this.flushActiveDocument();
        const now = this.clock();
        const added = addCompanyToWorkspace(this.latestWorkspace, name, now);
        if (!added.ok) return failed(added.error);
        const fresh = newClaimDocument(now);
        const trimmed = name.trim();
        const doc = trimmed === '' ? fresh : { ...fresh, business: { ...fresh.business, name: trimmed } };
        await this.store.saveDocument(added.workspace.activeEntityId, doc, this.latestWorkspace.revision, true);
        await this.saveWorkspaceAndApply(added.workspace);
        this.replaceDocument(doc);
        return { ok: true };
      } catch (error) {
        this.log('Failed to create company', error);
        return failed('Could not create the new company.');
      }
    });
  };

  openSampleDemo = (): Promise<ActionResult> => {
    if (this.isSampleDemo) return Promise.resolve({ ok: true });
    return this.exclusive(async () => {
      try {
        await this.flushActiveDocument();
        const before = this.latestWorkspace;
        const entered = enterSampleDemo(before, this.clock());
        if (!entered.ok) throw new Error(entered.error);
        const demoId = entered.workspace.activeEntityId;
        const reply = await this.store.loadDocument(demoId);
        let doc: DieselDocument;
        if (reply.document !== null) {
          doc = migrateClaimDocument(reply.document, this.clock());
        } else {
          doc = this.sampleDemoDocument();
          const registered = before.entities.some((e) => e.id === demoId);
          await this.store.saveDocument(demoId, doc, before.revision, !registered);
        }
        const stored = await this.store.saveWorkspace(entered.workspace);
        this.applyWorkspace(stored);
        if (reply.recoveryNotice) this.setRecoveryNotice(reply.recoveryNotice);
        this.replaceDocument(doc);
        return { ok: true };
      } catch (error) {
        this.log('Failed to open sample demo', error);
        return failed(errorText(error) ?? 'Could not open the sample demo. Your client data was kept open.');
      }
    });
  };

  resetSampleDemo = (): Promise<ActionResult> => {
    if (!this.isSampleDemo) return Promise.resolve(failed('Only the sample demo can be reset from this action.'));
    return this.exclusive(async () => {
      try {
        const demoId = this.activeEntityId;
        await this.drained();
        const doc = this.sampleDemoDocument();
        await this.store.saveDocument(demoId, doc, this.latestWorkspace.revision);
        if (this.activeEntityId !== demoId) throw new Error('The active company changed before the demo reset finished.');
        this.replaceDocument(doc);
        return { ok: true };
      } catch (error) {
        this.log('Failed to reset sample demo', error);
        return failed(errorText(error) ?? 'Could not reset the sample demo.');
      }
    });
  };

  returnToClientData = (): Promise<ActionResult> =>
    this.exclusive(async () => {
      try {
        await this.flushActiveDocument();
        const left = leaveSampleDemo(this.latestWorkspace);
        if (!left.ok) throw new Error(left.error);
        const reply = await this.store.loadDocument(left.workspace.activeEntityId);
        if (reply.document === null) {
          throw new Error('The saved client document is unavailable. The sample demo remains open.');
        }
        const doc = migrateClaimDocument(reply.document, this.clock());
        const stored = await this.store.saveWorkspace(left.workspace);
        this.applyWorkspace(stored);
        if (reply.recoveryNotice) this.setRecoveryNotice(reply.recoveryNotice);
        this.replaceDocument(doc);
        return { ok: true };
      } catch (error) {
        this.log('Failed to return to client data', error);
        return failed(errorText(error) ?? 'Could not return to client data. The sample demo remains open.');
      }
    });

  /**
   * Removes a client company after its verified backup: the flow of the
   * removal module over this session's busy flag, store and helpers.
   * `confirm` asks the removal's question; the session's own by default.
   */
  deleteCompany = (
    entityId: string,
    notice: (text: string) => void,
    confirm?: (text: string) => Promise<boolean>,
    progress?: (text: string) => void,
  ): Promise<DeleteCompanyResult> => deleteCompanyFlow(this.removalPorts(confirm, progress), entityId, notice);

  private removalPorts(confirm?: (text: string) => Promise<boolean>, progress?: (text: string) => void): CompanyRemovalPorts {
    const store = this.store;
    const save = this.options.saveWorkbook;
    const ask = confirm ?? this.options.confirm ?? (() => Promise.resolve(false));
    return {
      now: () => this.clock(),
      newEntityId: () => newEntityId(this.clock()),
      isBusy: () => this.busy,
      exclusive: (work) => this.exclusive(work),
      workspace: () => this.latestWorkspace,
      activeDocument: () => this.latestDoc,
      flushActiveDocument: () => this.flushActiveDocument(),
      loadDocument: async (entityId) => {
        const reply = await store.loadDocument(entityId);
        const document = reply.document === null ? null : migrateClaimDocument(reply.document, this.clock());
        return { document, recoveryNotice: reply.recoveryNotice };
      },
      saveDocument: (entityId, document, revision, allowUnregistered) =>
        store.saveDocument(entityId, document, revision, allowUnregistered),
      newEmptyDocument: (now) => newClaimDocument(now),
      confirm: ask,
      showNotice: (text) => this.setRecoveryNotice(text),
      exportRetention: retentionExporter(
        store,
        save ?? (async () => undefined),
        progress,
      ),
      stripEntityStoredFiles: (entityId) => store.stripEntityStoredFiles(entityId),
      deleteEntityStorage: (entityId, backup, next) => store.deleteEntityStorage(entityId, backup, next),
      deleteEntityStorageWithoutBackup: (entityId, next) => store.deleteEntityStorageWithoutBackup(entityId, next),
      loadDurableWorkspace: async () => (await store.loadWorkspace()).workspace,
      applyWorkspace: (workspace) => this.applyWorkspace(workspace),
      replaceDocument: (document) => this.replaceDocument(document),
      showMessage: (text) => this.options.showMessage(text),
      reload: () => this.options.reload(),
    };
  }

  private sampleDemoDocument(): DieselDocument {
    const build = this.options.newSampleDemoDocument;
    // Without the demo's content the action answers its general sentence.
    if (!build) throw new Error('');
    return build(this.clock());
  }
}
