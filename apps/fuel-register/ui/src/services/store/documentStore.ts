// Where the fuel register's workspace and claim documents live: inside the
// desktop program the native commands keep them in the data folder; in a
// plain browser (development and preview) the page's local storage does,
// and retention and removal are refused.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import type {
  DieselWorkspace,
  DocumentLoadResult,
  DocumentSaveResult,
  EntityRemovalResult,
  RetainedFile,
  StoredEvidenceRemoval,
  WorkspaceLoadResult,
} from '../../records';
import { documentChanges, documentUndo, type DocumentUndo } from './documentChanges';
import { storedDocumentTextInSteps } from './storedText';
import { createEmptyWorkspace, errorText, MAX_WORKSPACE_REVISION, normaliseWorkspace } from './workspace';

export const WORKSPACE_STORAGE_KEY = 'ledvik-diesel-workspace:v1';
export const DOCUMENT_STORAGE_KEY = 'ledvik-diesel-document:v3';
export const documentStorageKey = (entityId: string): string => `${DOCUMENT_STORAGE_KEY}:${entityId}`;
export const FILE_LAYOUT = { entitiesDir: 'entities', evidenceDir: 'evidence' } as const;

export const LIST_DIESEL_RETENTION_FILES_COMMAND = 'list_diesel_retention_files';
export const READ_DIESEL_RETENTION_FILE_COMMAND = 'read_diesel_retention_file';
export const DELETE_DIESEL_ENTITY_STORED_EVIDENCE_COMMAND = 'delete_diesel_entity_stored_evidence';
export const DELETE_DIESEL_ENTITY_WITHOUT_BACKUP_COMMAND = 'delete_diesel_entity_without_backup';

export const SAVE_DIESEL_DOCUMENT_CHANGES_COMMAND = 'save_diesel_document_changes';
/** The native refusal of changes that do not fit the stored file; the whole document is sent instead. */
export const CHANGES_DO_NOT_FIT_MESSAGE =
  "The changes this window sent do not fit the company's stored file, so nothing was saved.";
/** The recovery copy the native save keeps beside a company's document. */
export const DOCUMENT_BACKUP_FILE = 'document.json.bak';

export const STALE_WORKSPACE_MESSAGE =
  'The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before continuing.';
/** A company's file that another window saved after this one last read it. */
export const STALE_DOCUMENT_MESSAGE =
  "Another Ledvik window saved this company's file after this window last read it, so this window saved nothing over it.";
export const isStaleDocumentError = (error: unknown): boolean => (errorText(error) ?? '').includes(STALE_DOCUMENT_MESSAGE);
export const BROWSER_REFUSAL =
  'Complete company retention and removal are available only in the native desktop app. No company data was changed.';

export interface StoredWorkspace {
  workspace: DieselWorkspace;
  recoveryNotice: string | null;
  dataDir: string;
  migratedLegacy: boolean;
}

export interface StoredDocument {
  document: unknown;
  recoveryNotice: string | null;
  dataDir: string;
}

export interface RetentionBackup {
  path: string;
  expectedByteLength: number;
  expectedSha256: string;
}

export interface DocumentStore {
  readonly isNative: boolean;
  loadWorkspace(): Promise<StoredWorkspace>;
  saveWorkspace(workspace: DieselWorkspace): Promise<DieselWorkspace>;
  loadDocument(entityId: string): Promise<StoredDocument>;
  saveDocument(
    entityId: string,
    document: unknown,
    expectedWorkspaceRevision: number,
    allowUnregisteredEntity?: boolean,
  ): Promise<void>;
  listEntityRetentionFiles(entityId: string): Promise<RetainedFile[]>;
  readEntityRetentionFile(entityId: string, relativePath: string): Promise<Uint8Array>;
  /**
   * The bytes this window expects a retained file to hold, where it holds
   * them itself (the document's recovery copy after its own save); none
   * otherwise. They stand for the file only once its size and SHA-256 match.
   */
  heldRetentionFile?(entityId: string, relativePath: string): Promise<Uint8Array | null>;
  /**
   * The steps that take `document` back to what a retained file holds, where
   * this window saved `document` itself and the file is the recovery copy
   * that save left; none otherwise. The file is made from them in the
   * backup's worker, and stands only once its size and SHA-256 match.
   */
  heldRetentionSteps?(entityId: string, relativePath: string, document: unknown): DocumentUndo[] | null;
  deleteEntityStorage(entityId: string, backup: RetentionBackup, nextWorkspace: DieselWorkspace): Promise<EntityRemovalResult>;
  stripEntityStoredFiles(entityId: string): Promise<StoredEvidenceRemoval>;
  deleteEntityStorageWithoutBackup(entityId: string, nextWorkspace: DieselWorkspace): Promise<EntityRemovalResult>;
  evidenceRootHint(entityId?: string): string;
}

/** The native commands the store calls; the program's command module provides them. */
export interface StoreCommands {
  call<T>(name: string, args?: Record<string, unknown>): Promise<T>;
}

const isNonNegativeInteger = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;

export function createNativeDocumentStore(commands: StoreCommands, clock: () => Date = () => new Date()): DocumentStore {
  let dataDir: string | null = null;
  // Each company file's revision as this window last read or saved it: a
  // save names it, so a file another window saved since is not replaced.
  const revisions = new Map<string, string>();
  // The document each company file holds at that revision (as read, or as
  // this window saved it): a save sends only what changed since.
  const stored = new Map<string, { document: unknown }>();
  // The document the file held before this window's last save of it, which
  // the native save keeps as the recovery copy.
  // With the steps back from the document saved to it, where the save sent
  // only what changed.
  const kept = new Map<string, { document: unknown; saved?: unknown; undo?: DocumentUndo[] }>();
  return {
    isNative: true,
    async loadWorkspace() {
      const reply = await commands.call<WorkspaceLoadResult>('load_diesel_workspace');
      dataDir = reply.dataDir;
      const workspace = normaliseWorkspace(reply.workspace, clock());
      if (!workspace) throw new Error('The saved Diesel workspace is invalid.');
      return { workspace, recoveryNotice: reply.recoveryNotice ?? null, dataDir: reply.dataDir, migratedLegacy: reply.migratedLegacy };
    },
    saveWorkspace(workspace) {
      return commands.call<DieselWorkspace>('save_diesel_workspace', { expectedRevision: workspace.revision, workspace });
    },
    async loadDocument(entityId) {
      const reply = await commands.call<DocumentLoadResult>('load_diesel_document', { entityId });
      dataDir = reply.dataDir;
      const revision = typeof reply.revision === 'string' ? reply.revision : '';
      revisions.set(entityId, revision);
      kept.delete(entityId);
      if (revision !== '' && reply.document != null) stored.set(entityId, { document: reply.document });
      else stored.delete(entityId);
      return { document: reply.document ?? null, recoveryNotice: reply.recoveryNotice ?? null, dataDir: reply.dataDir };
    },
    async saveDocument(entityId, document, expectedWorkspaceRevision, allowUnregisteredEntity = false) {
      const expectedDocumentRevision = revisions.get(entityId) ?? '';
      const base = expectedDocumentRevision === '' ? undefined : stored.get(entityId);
      let reply: DocumentSaveResult | null = null;
      let undo: DocumentUndo[] | undefined;
      if (base) {
        try {
          const changes = documentChanges(base.document, document);
          reply = await commands.call<DocumentSaveResult>(SAVE_DIESEL_DOCUMENT_CHANGES_COMMAND, {
            entityId,
            expectedWorkspaceRevision,
            allowUnregisteredEntity,
            changes,
            expectedDocumentRevision,
          });
          undo = documentUndo(base.document, changes);
        } catch (error) {
          if (!(errorText(error) ?? '').includes(CHANGES_DO_NOT_FIT_MESSAGE)) throw error;
        }
      }
      reply ??= await commands.call<DocumentSaveResult>('save_diesel_document', {
        entityId,
        expectedWorkspaceRevision,
        allowUnregisteredEntity,
        document,
        expectedDocumentRevision,
      });
      if (typeof reply?.revision !== 'string') throw new Error('The native document save returned no revision.');
      revisions.set(entityId, reply.revision);
      if (base) kept.set(entityId, undo ? { document: base.document, saved: document, undo } : base);
      else kept.delete(entityId);
      stored.set(entityId, { document });
    },
    listEntityRetentionFiles(entityId) {
      return commands.call<RetainedFile[]>(LIST_DIESEL_RETENTION_FILES_COMMAND, { entityId });
    },
    async readEntityRetentionFile(entityId, relativePath) {
      const reply = await commands.call<unknown>(READ_DIESEL_RETENTION_FILE_COMMAND, { entityId, relativePath });
      if (reply instanceof Uint8Array) return new Uint8Array(reply);
      if (reply instanceof ArrayBuffer) return new Uint8Array(reply.slice(0));
      if (ArrayBuffer.isView(reply)) {
        return new Uint8Array(reply.buffer.slice(reply.byteOffset, reply.byteOffset + reply.byteLength) as ArrayBuffer);
      }
      if (Array.isArray(reply) && reply.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
        return Uint8Array.from(reply as number[]);
      }
      throw new Error('The native retention-file reader returned an invalid binary response.');
    },
    async heldRetentionFile(entityId, relativePath) {
      const before = relativePath === DOCUMENT_BACKUP_FILE ? kept.get(entityId) : undefined;
      return before ? new TextEncoder().encode(await storedDocumentTextInSteps(before.document)) : null;
    },
    heldRetentionSteps(entityId, relativePath, document) {
      const before = relativePath === DOCUMENT_BACKUP_FILE ? kept.get(entityId) : undefined;
      return before?.undo && before.saved === document ? before.undo : null;
    },
    deleteEntityStorage(entityId, backup, nextWorkspace) {
      return commands.call<EntityRemovalResult>('delete_diesel_entity', {
        entityId,
        backupPath: backup.path,
        expectedBackupBytes: backup.expectedByteLength,
        expectedBackupSha256: backup.expectedSha256,
        nextWorkspace,
      });
    },
    async stripEntityStoredFiles(entityId) {
      const reply = await commands.call<Partial<StoredEvidenceRemoval> | null>(DELETE_DIESEL_ENTITY_STORED_EVIDENCE_COMMAND, {
        entityId,
      });
      if (!reply || !isNonNegativeInteger(reply.removedFiles) || !isNonNegativeInteger(reply.removedBytes)) {
        throw new Error('The native stored-file cleanup returned an invalid summary.');
      }
      return { removedFiles: reply.removedFiles, removedBytes: reply.removedBytes };
    },
    deleteEntityStorageWithoutBackup(entityId, nextWorkspace) {
      return commands.call<EntityRemovalResult>(DELETE_DIESEL_ENTITY_WITHOUT_BACKUP_COMMAND, { entityId, nextWorkspace });
    },
    evidenceRootHint(entityId) {
      return `${dataDir ?? 'app data directory'}/${FILE_LAYOUT.entitiesDir}/${entityId ?? 'active'}/${FILE_LAYOUT.evidenceDir}/`;
    },
  };
}

/** Local storage as the browser store uses it. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

type ReadResult = { kind: 'missing' } | { kind: 'unreadable' } | { kind: 'value'; value: unknown };

function readJson(storage: KeyValueStorage, key: string): ReadResult {
  const text = storage.getItem(key);
  if (text === null) return { kind: 'missing' };
  try {
    return { kind: 'value', value: parseStrictJson(text) };
  } catch {
    return { kind: 'unreadable' };
  }
}

const refuse = (): Promise<never> => Promise.reject(new Error(BROWSER_REFUSAL));

export function createBrowserDocumentStore(
  storage: KeyValueStorage = globalThis.localStorage,
  clock: () => Date = () => new Date(),
): DocumentStore {
  const writeJson = (key: string, value: unknown) => storage.setItem(key, JSON.stringify(value));
  // Each company document's text as this page last read or saved it.
  const seen = new Map<string, string | null>();

  function durableWorkspace(): DieselWorkspace {
    const read = readJson(storage, WORKSPACE_STORAGE_KEY);
    if (read.kind === 'missing') throw new Error('The saved Diesel workspace is unavailable. No company data was changed.');
    if (read.kind === 'unreadable') throw new Error('The saved Diesel workspace is unreadable. No company data was changed.');
    const workspace = normaliseWorkspace(read.value, clock());
    if (!workspace) throw new Error('The saved Diesel workspace is invalid. No company data was changed.');
    return workspace;
  }

  function migrateLegacyBrowserDocument(): { workspace: DieselWorkspace; migrated: boolean } {
    const legacy = readJson(storage, DOCUMENT_STORAGE_KEY);
    const now = clock();
    const workspace = createEmptyWorkspace(now);
    if (legacy.kind !== 'value') return { workspace, migrated: false };
    const doc = legacy.value as { business?: { name?: unknown }; updatedAt?: unknown } | null;
    const name = typeof doc?.business?.name === 'string' ? doc.business.name.trim() : '';
    const stamp = typeof doc?.updatedAt === 'string' ? doc.updatedAt : now.toISOString();
    const entry = { ...workspace.entities[0]!, name, createdAt: stamp, updatedAt: stamp };
    writeJson(documentStorageKey(entry.id), legacy.value);
    storage.removeItem(DOCUMENT_STORAGE_KEY);
    return { workspace: { ...workspace, entities: [entry] }, migrated: true };
  }

  return {
    isNative: false,
    async loadWorkspace() {
      const read = readJson(storage, WORKSPACE_STORAGE_KEY);
      if (read.kind === 'unreadable') {
        throw new Error('The saved Diesel workspace is unreadable. Its client documents were not changed.');
      }
      if (read.kind === 'value') {
        const workspace = normaliseWorkspace(read.value, clock());
        if (!workspace) throw new Error('The saved Diesel workspace is invalid. Its client documents were not changed.');
        writeJson(WORKSPACE_STORAGE_KEY, workspace);
        return { workspace, recoveryNotice: null, dataDir: '', migratedLegacy: false };
      }
      const { workspace, migrated } = migrateLegacyBrowserDocument();
      writeJson(WORKSPACE_STORAGE_KEY, workspace);
      return { workspace, recoveryNotice: null, dataDir: '', migratedLegacy: migrated };
    },
    async saveWorkspace(workspace) {
      const durable = durableWorkspace();
      if (durable.revision !== workspace.revision) throw new Error(STALE_WORKSPACE_MESSAGE);
      if (durable.revision >= MAX_WORKSPACE_REVISION) {
        throw new Error('The Diesel workspace revision limit was reached. No data was changed.');
      }
      const stored = { ...workspace, revision: durable.revision + 1 };
      writeJson(WORKSPACE_STORAGE_KEY, stored);
      return stored;
    },
    async loadDocument(entityId) {
      const read = readJson(storage, documentStorageKey(entityId));
      seen.set(entityId, storage.getItem(documentStorageKey(entityId)));
      return { document: read.kind === 'value' ? read.value : null, recoveryNotice: null, dataDir: '' };
    },
    async saveDocument(entityId, document, expectedWorkspaceRevision, allowUnregisteredEntity = false) {
      const durable = durableWorkspace();
      if (durable.revision !== expectedWorkspaceRevision) throw new Error(STALE_WORKSPACE_MESSAGE);
      if (!allowUnregisteredEntity && !durable.entities.some((e) => e.id === entityId)) {
        throw new Error('That company is no longer in the durable workspace. No stale company data was saved.');
      }
      const key = documentStorageKey(entityId);
      if ((seen.get(entityId) ?? null) !== storage.getItem(key)) throw new Error(STALE_DOCUMENT_MESSAGE);
      writeJson(key, document);
      seen.set(entityId, storage.getItem(key));
    },
    listEntityRetentionFiles: refuse,
    readEntityRetentionFile: refuse,
    deleteEntityStorage: refuse,
    stripEntityStoredFiles: refuse,
    deleteEntityStorageWithoutBackup: refuse,
    evidenceRootHint(entityId) {
      return `browser-localStorage / diesel/${FILE_LAYOUT.entitiesDir}/${entityId ?? 'active'}/${FILE_LAYOUT.evidenceDir}/`;
    },
  };
}

/** How the page reaches the desktop program; the program's command module gives it. */
export interface StoreRuntime {
  /** Whether the page runs inside the desktop program (its command bridge is present). */
  isNativeRuntime: () => boolean;
  /** The native commands, asked for only inside the desktop program. */
  commands: () => StoreCommands;
}

export interface StoreOptions extends StoreRuntime {
  storage?: KeyValueStorage;
  clock?: () => Date;
}

export function createDocumentStore(options: StoreOptions): DocumentStore {
  return options.isNativeRuntime()
    ? createNativeDocumentStore(options.commands(), options.clock)
    : createBrowserDocumentStore(options.storage, options.clock);
}
