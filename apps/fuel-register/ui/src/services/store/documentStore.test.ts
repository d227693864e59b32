import { describe, expect, it } from 'vitest';
import type { DieselWorkspace } from '../../records';
import {
  BROWSER_REFUSAL,
  CHANGES_DO_NOT_FIT_MESSAGE,
  createBrowserDocumentStore,
  createNativeDocumentStore,
  DOCUMENT_STORAGE_KEY,
  documentStorageKey,
  STALE_DOCUMENT_MESSAGE,
  STALE_WORKSPACE_MESSAGE,
  WORKSPACE_STORAGE_KEY,
  type KeyValueStorage,
} from './documentStore';
import { storedDocumentText } from './storedText';
import { undoneDocument } from './documentChanges';

const NOW = new Date('2027-01-02T08:00:00.000Z');
const clock = () => NOW;

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

const workspace: DieselWorkspace = {
  schemaVersion: 2,
  revision: 4,
  activeEntityId: 'a',
  entities: [{ id: 'a', name: 'Karoo', createdAt: 'x', updatedAt: 'x', kind: 'client' }],
  demoSession: null,
};

describe('browser store', () => {
  it('refuses a stored workspace with a key twice, and changes nothing', async () => {
    const text = '{"schemaVersion":2,"activeEntityId":"a","activeEntityId":"a","entities":[{"id":"a"}]}';
    const storage = memoryStorage({ [WORKSPACE_STORAGE_KEY]: text, [documentStorageKey('a')]: '{}' });
    await expect(createBrowserDocumentStore(storage, clock).loadWorkspace()).rejects.toThrow(
      'The saved Diesel workspace is unreadable. Its client documents were not changed.',
    );
    expect(storage.data.get(WORKSPACE_STORAGE_KEY)).toBe(text);
  });

  it.each([
    ['listEntityRetentionFiles', ['a']],
    ['readEntityRetentionFile', ['a', 'x.pdf']],
    ['deleteEntityStorage', ['a', { path: 'p', expectedByteLength: 1, expectedSha256: 's' }, workspace]],
    ['stripEntityStoredFiles', ['a']],
    ['deleteEntityStorageWithoutBackup', ['a', workspace]],
  ] as const)('refuses %s', async (operation, args) => {
    const store = createBrowserDocumentStore(memoryStorage(), clock) as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
    await expect(store[operation]!(...args)).rejects.toThrow(BROWSER_REFUSAL);
  });

  it('moves the legacy single document under the new company key', async () => {
    const legacy = JSON.stringify({ business: { name: ' Karoo Farms ' }, updatedAt: '2026-05-05T00:00:00.000Z', movements: [] });
    const storage = memoryStorage({ [DOCUMENT_STORAGE_KEY]: legacy });
    const loaded = await createBrowserDocumentStore(storage, clock).loadWorkspace();
    const entry = loaded.workspace.entities[0]!;
    expect(loaded.migratedLegacy).toBe(true);
    expect(entry).toMatchObject({ name: 'Karoo Farms', createdAt: '2026-05-05T00:00:00.000Z', updatedAt: '2026-05-05T00:00:00.000Z' });
    expect(storage.data.get(documentStorageKey(entry.id))).toBe(legacy);
    expect(storage.data.has(DOCUMENT_STORAGE_KEY)).toBe(false);
    expect(JSON.parse(storage.data.get(WORKSPACE_STORAGE_KEY)!)).toEqual(loaded.workspace);
  });

  it('saves the workspace with revision + 1 and refuses a stale revision for workspace and document', async () => {
    const storage = memoryStorage({ [WORKSPACE_STORAGE_KEY]: JSON.stringify(workspace) });
    const store = createBrowserDocumentStore(storage, clock);
    expect((await store.saveWorkspace(workspace)).revision).toBe(5);
    await expect(store.saveWorkspace(workspace)).rejects.toThrow(STALE_WORKSPACE_MESSAGE);
    await expect(store.saveDocument('a', {}, 4)).rejects.toThrow(STALE_WORKSPACE_MESSAGE);
    await expect(store.saveDocument('b', {}, 5)).rejects.toThrow(
      'That company is no longer in the durable workspace. No stale company data was saved.',
    );
    await store.saveDocument('b', { x: 1 }, 5, true);
    expect((await store.loadDocument('b')).document).toEqual({ x: 1 });
  });

  it('reads a stored document with a key twice as missing', async () => {
    const storage = memoryStorage({ [documentStorageKey('a')]: '{"a":1,"a":2}' });
    expect((await createBrowserDocumentStore(storage, clock).loadDocument('a')).document).toBeNull();
  });
});

describe('native store', () => {
  it('sends the commands with their arguments and checks the replies', async () => {
    const calls: [string, unknown][] = [];
    const replies: Record<string, unknown> = {
      load_diesel_workspace: { workspace, recoveryNotice: null, dataDir: '/data', migratedLegacy: false },
      read_diesel_retention_file: [1, 2, 300],
      delete_diesel_entity_stored_evidence: { removedFiles: 2, removedBytes: 10, extra: 1 },
      load_diesel_document: { document: null, recoveryNotice: null, recoveredFromBackup: false, dataDir: '/data', revision: 'r1' },
      save_diesel_document: { revision: 'r2' },
      save_diesel_document_changes: { revision: 'r3' },
    };
    const store = createNativeDocumentStore(
      { call: async <T,>(name: string, args?: Record<string, unknown>) => (calls.push([name, args]), replies[name] as T) },
      clock,
    );
    expect(store.evidenceRootHint('a')).toBe('app data directory/entities/a/evidence/');
    await store.loadWorkspace();
    expect(store.evidenceRootHint()).toBe('/data/entities/active/evidence/');
    // Each save names the file's revision as this window last read or saved it.
    await store.saveDocument('a', { d: 1 }, 4);
    expect(calls.at(-1)).toEqual(['save_diesel_document', { entityId: 'a', expectedWorkspaceRevision: 4, allowUnregisteredEntity: false, document: { d: 1 }, expectedDocumentRevision: '' }]);
    await store.loadDocument('b');
    await store.saveDocument('b', { d: 2 }, 4);
    expect(calls.at(-1)?.[1]).toMatchObject({ entityId: 'b', expectedDocumentRevision: 'r1' });
    await store.saveDocument('b', { d: 3 }, 4);
    expect(calls.at(-1)).toEqual([
      'save_diesel_document_changes',
      { entityId: 'b', expectedWorkspaceRevision: 4, allowUnregisteredEntity: false, changes: [{ path: ['d'], value: 3 }], expectedDocumentRevision: 'r2' },
    ]);
    await expect(store.readEntityRetentionFile('a', 'x')).rejects.toThrow(
      'The native retention-file reader returned an invalid binary response.',
    );
    expect(await store.stripEntityStoredFiles('a')).toEqual({ removedFiles: 2, removedBytes: 10 });
  });

  // A company document a window read (or saved) is saved as what changed
  // since; the whole document goes only where there is nothing stored to
  // change or the native side finds the changes do not fit; any other
  // refusal stands.
  describe('saving only what changed', () => {
    const stored = { business: { name: 'Karoo' }, events: [{ id: 'e1' }], note: 'x' };
    const next = { business: { name: 'Karoo' }, events: [{ id: 'e1' }, { id: 'e2' }] };
    const setUp = (changes: (args: Record<string, unknown>) => unknown) => {
      const calls: [string, Record<string, unknown>][] = [];
      const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
        load_diesel_document: () => ({ document: stored, recoveryNotice: null, recoveredFromBackup: false, dataDir: '/d', revision: 'r1' }),
        save_diesel_document: () => ({ revision: 'whole' }),
        save_diesel_document_changes: changes,
      };
      const store = createNativeDocumentStore(
        { call: async <T,>(name: string, args: Record<string, unknown> = {}) => (calls.push([name, args]), replies[name]!(args) as T) },
        clock,
      );
      return { store, calls, names: () => calls.map(([name]) => name) };
    };

    it.each([
      ['the changes fit', () => ({ revision: 'changed' }), ['load_diesel_document', 'save_diesel_document_changes'], null],
      [
        'the changes do not fit',
        () => Promise.reject(new Error(CHANGES_DO_NOT_FIT_MESSAGE)),
        ['load_diesel_document', 'save_diesel_document_changes', 'save_diesel_document'],
        null,
      ],
      ['another window saved first', () => Promise.reject(new Error(STALE_DOCUMENT_MESSAGE)), ['load_diesel_document', 'save_diesel_document_changes'], STALE_DOCUMENT_MESSAGE],
    ] as const)('%s', async (_, changes, names, refusal) => {
      const t = setUp(changes);
      await t.store.loadDocument('a');
      const outcome = await t.store.saveDocument('a', next, 4).then(
        () => null,
        (error: Error) => error.message,
      );
      expect(outcome).toBe(refusal);
      expect(t.names()).toEqual(names);
      expect(t.calls[1]![1]).toEqual({
        entityId: 'a',
        expectedWorkspaceRevision: 4,
        allowUnregisteredEntity: false,
        changes: [{ path: ['note'] }, { path: ['events', 1], value: { id: 'e2' } }],
        expectedDocumentRevision: 'r1',
      });
      // The whole document, where it is sent, over the same revision.
      expect(t.calls.slice(2).map(([, args]) => [args.document, args.expectedDocumentRevision])).toEqual(names.length === 3 ? [[next, 'r1']] : []);
    });

    it('holds the recovery copy its own save left, and nothing it did not see written', async () => {
      const t = setUp(() => ({ revision: 'r2' }));
      await t.store.loadDocument('a');
      expect(await t.store.heldRetentionFile!('a', 'document.json.bak')).toBeNull();
      await t.store.saveDocument('a', next, 4);
      // The recovery copy is the file before the save: the document as read.
      expect(new TextDecoder().decode((await t.store.heldRetentionFile!('a', 'document.json.bak'))!)).toBe(storedDocumentText(stored));
      expect(await t.store.heldRetentionFile!('a', 'evidence/w1.pdf')).toBeNull();
      expect(await t.store.heldRetentionFile!('b', 'document.json.bak')).toBeNull();
      await t.store.saveDocument('a', { ...next, note: 'y' }, 4);
      expect(t.calls.at(-1)![1]).toMatchObject({ changes: [{ path: ['note'], value: 'y' }], expectedDocumentRevision: 'r2' });
      expect(new TextDecoder().decode((await t.store.heldRetentionFile!('a', 'document.json.bak'))!)).toBe(storedDocumentText(next));
      // Read again, the window no longer knows what the recovery copy holds.
      await t.store.loadDocument('a');
      expect(await t.store.heldRetentionFile!('a', 'document.json.bak')).toBeNull();
    });

    it('holds the steps back from the document it saved to the recovery copy, for that document only', async () => {
      const t = setUp(() => ({ revision: 'r2' }));
      await t.store.loadDocument('a');
      expect(t.store.heldRetentionSteps!('a', 'document.json.bak', stored)).toBeNull();
      await t.store.saveDocument('a', next, 4);
      const undo = t.store.heldRetentionSteps!('a', 'document.json.bak', next);
      expect(storedDocumentText(undoneDocument(next, undo!))).toBe(storedDocumentText(stored));
      expect(t.store.heldRetentionSteps!('a', 'document.json.bak', { ...next })).toBeNull();
      expect(t.store.heldRetentionSteps!('a', 'evidence/w1.pdf', next)).toBeNull();
      expect(t.store.heldRetentionSteps!('b', 'document.json.bak', next)).toBeNull();
      await t.store.loadDocument('a');
      expect(t.store.heldRetentionSteps!('a', 'document.json.bak', next)).toBeNull();
    });
  });
});
