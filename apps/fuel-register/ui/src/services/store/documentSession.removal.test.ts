import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { DieselWorkspace, WorkspaceEntityMeta } from '../../records';
import { createBrowserDocumentStore, documentStorageKey, WORKSPACE_STORAGE_KEY, type DocumentStore, type KeyValueStorage } from './documentStore';
import { DocumentSession, WAIT_MESSAGE } from './documentSession';

const T = '2026-12-01T00:00:00.000Z';
const client = (id: string, name = id): WorkspaceEntityMeta => ({ id, name, createdAt: T, updatedAt: T, kind: 'client' });
const workspaceOf = (entities: WorkspaceEntityMeta[], active = entities[0]!.id): DieselWorkspace => ({
  schemaVersion: 2,
  revision: 4,
  activeEntityId: active,
  entities,
  demoSession: null,
});

function fakeClock() {
  let ms = Date.parse('2027-01-02T08:00:00.000Z');
  return () => new Date((ms += 1000));
}

function memoryStorage(initial: Record<string, unknown>): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial).map(([k, v]) => [k, JSON.stringify(v)]));
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v), removeItem: (k) => void data.delete(k) };
}

const documentOf = (name: string): DieselDocument => {
  const doc = newClaimDocument(new Date(T));
  return { ...doc, business: { ...doc.business, name } };
};

/**
 * The desktop store as the session sees it, over memory: no retained files,
 * and a removal that writes the next workspace one revision up, as the
 * native core does after its checks.
 */
function nativeLikeStore(storage: ReturnType<typeof memoryStorage>) {
  const inner = createBrowserDocumentStore(storage, fakeClock());
  const removals: Array<{ entityId: string; backup: unknown; next: DieselWorkspace }> = [];
  let removalGate: Promise<void> = Promise.resolve();
  const store: DocumentStore = {
    ...inner,
    isNative: true,
    listEntityRetentionFiles: async () => [],
    readEntityRetentionFile: () => Promise.reject(new Error('no files')),
    stripEntityStoredFiles: async () => ({ removedFiles: 0, removedBytes: 0 }),
    async deleteEntityStorage(entityId, backup, next) {
      await removalGate;
      removals.push({ entityId, backup, next });
      const written = { ...next, revision: next.revision + 1 };
      storage.setItem(WORKSPACE_STORAGE_KEY, JSON.stringify(written));
      storage.removeItem(documentStorageKey(entityId));
      return { cleanupPending: false, workspace: written };
    },
    deleteEntityStorageWithoutBackup: () => Promise.reject(new Error('not expected')),
  };
  return { store, removals, hold: (gate: Promise<void>) => void (removalGate = gate) };
}

function setUp(workspace: DieselWorkspace, documents: Record<string, DieselDocument>, confirmAnswer = true) {
  const storage = memoryStorage({
    [WORKSPACE_STORAGE_KEY]: workspace,
    ...Object.fromEntries(Object.entries(documents).map(([id, doc]) => [documentStorageKey(id), doc])),
  });
  const native = nativeLikeStore(storage);
  const saved: Array<{ filename: string; bytes: Uint8Array }> = [];
  const questions: string[] = [];
  const session = new DocumentSession({
    store: native.store,
    clock: fakeClock(),
    showMessage: () => undefined,
    reload: () => undefined,
    log: () => undefined,
    confirm: async (text) => {
      questions.push(text);
      return confirmAnswer;
    },
    saveWorkbook: async (bytes, filename) => {
      saved.push({ filename, bytes });
      return `/home/user/Backups/${filename}`;
    },
  });
  return { session, storage, saved, questions, ...native };
}

describe('DocumentSession.deleteCompany', () => {
  it('backs up the active company, removes it and opens the next one', async () => {
    const t = setUp(workspaceOf([client('a', 'Karoo Farms'), client('b', 'Overberg Grain')]), {
      a: documentOf('Karoo Farms'),
      b: documentOf('Overberg Grain'),
    });
    await t.session.start();
    const notices: string[] = [];
    const result = await t.session.deleteCompany('a', (n) => notices.push(n));

    expect(t.questions[0]).toContain('Remove "Karoo Farms" from this computer?');
    expect(t.saved.map((s) => s.filename)).toEqual([expect.stringMatching(/^Diesel-Company-Retention-Karoo-Farms-\d{4}-\d{2}-\d{2}\.xlsx$/)]);
    const [removal] = t.removals;
    expect(removal.entityId).toBe('a');
    expect(removal.backup).toEqual({
      path: `/home/user/Backups/${t.saved[0].filename}`,
      expectedByteLength: t.saved[0].bytes.length,
      expectedSha256: expect.stringMatching(/^[0-9a-f]{64}$/),
    });
    expect(removal.next.entities.map((e) => e.id)).toEqual(['b']);
    expect(result).toEqual({ ok: true, backupFilename: t.saved[0].filename, backupPath: `/home/user/Backups/${t.saved[0].filename}` });
    const state = t.session.snapshot();
    expect(state.workspace.activeEntityId).toBe('b');
    expect(state.workspace.revision).toBe(5);
    expect(state.doc.business.name).toBe('Overberg Grain');
    expect(t.session.isBusy).toBe(false);
  });

  it('refuses another company whose document was never saved, without a backup or a removal', async () => {
    const t = setUp(workspaceOf([client('a', 'Karoo Farms'), client('b', 'Never Saved')]), { a: documentOf('Karoo Farms') });
    await t.session.start();
    const result = await t.session.deleteCompany('b', () => undefined);
    expect(result).toEqual({
      ok: false,
      error: 'This company data could not be loaded, so a complete Excel backup could not be created. The company was not removed.',
    });
    expect(t.saved).toEqual([]);
    expect(t.removals).toEqual([]);
    expect(t.storage.data.has(documentStorageKey('b'))).toBe(false);
    expect(t.session.isBusy).toBe(false);
  });

  it('holds the busy flag while it runs: edits are ignored and other company actions wait', async () => {
    const t = setUp(workspaceOf([client('a', 'Karoo Farms'), client('b', 'Overberg Grain')]), {
      a: documentOf('Karoo Farms'),
      b: documentOf('Overberg Grain'),
    });
    await t.session.start();
    let release = () => undefined as void;
    t.hold(new Promise<void>((r) => (release = r)));
    const running = t.session.deleteCompany('b', () => undefined);
    while (t.saved.length === 0) await new Promise((r) => setTimeout(r, 5));
    expect(t.session.isBusy).toBe(true);
    const before = t.session.snapshot().doc;
    t.session.updateDoc((d) => ({ ...d, business: { ...d.business, name: 'Edited meanwhile' } }));
    expect(t.session.snapshot().doc).toBe(before);
    expect(await t.session.createCompany('Third')).toEqual({ ok: false, error: WAIT_MESSAGE });
    expect(await t.session.deleteCompany('a', () => undefined)).toEqual({ ok: false, error: WAIT_MESSAGE });
    release();
    expect((await running).ok).toBe(true);
    expect(t.session.isBusy).toBe(false);
    expect(t.session.snapshot().workspace.entities.map((e) => e.id)).toEqual(['a']);
    expect(t.session.snapshot().doc.business.name).toBe('Karoo Farms');
  });

  it('keeps the company when the user declines', async () => {
    const t = setUp(workspaceOf([client('a', 'Karoo Farms')]), { a: documentOf('Karoo Farms') }, false);
    await t.session.start();
    expect(await t.session.deleteCompany('a', () => undefined)).toEqual({ ok: false, error: 'Company was not removed.', cancelled: true });
    expect(t.saved).toEqual([]);
    expect(t.removals).toEqual([]);
  });
});
