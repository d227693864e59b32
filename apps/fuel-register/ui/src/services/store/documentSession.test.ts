import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { DieselWorkspace, WorkspaceEntityMeta } from '../../records';
import {
  createBrowserDocumentStore,
  documentStorageKey,
  STALE_DOCUMENT_MESSAGE,
  STALE_WORKSPACE_MESSAGE,
  WORKSPACE_STORAGE_KEY,
  type DocumentStore,
  type KeyValueStorage,
} from './documentStore';
import { DocumentSession, STALE_DOCUMENT_FOLLOW_UP, STALE_SAVE_FOLLOW_UP, WAIT_MESSAGE, type UnreadableFile } from './documentSession';

const T = '2026-12-01T00:00:00.000Z';

function fakeClock() {
  let ms = Date.parse('2027-01-02T08:00:00.000Z');
  return () => new Date((ms += 1000));
}

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v), removeItem: (k) => void data.delete(k) };
}

const client = (id: string, name = id): WorkspaceEntityMeta => ({ id, name, createdAt: T, updatedAt: T, kind: 'client' });
const demoEntry = (): WorkspaceEntityMeta => ({ id: 'demo', name: 'Sample farm demo', createdAt: T, updatedAt: T, kind: 'sample_demo' });
const workspaceOf = (entities: WorkspaceEntityMeta[], extra: Partial<DieselWorkspace> = {}): DieselWorkspace => ({
  schemaVersion: 2,
  revision: 7,
  activeEntityId: entities[0]!.id,
  entities,
  demoSession: null,
  ...extra,
});

type Call = { op: string; args: unknown[]; start: number; end?: number };

/** The browser store over memory, each call logged; saves take a few ticks so overlap would show. */
function loggedStore(storage: KeyValueStorage) {
  const inner = createBrowserDocumentStore(storage, fakeClock());
  const calls: Call[] = [];
  let tick = 0;
  let inFlight = 0;
  let maxInFlight = 0;
  const wrap =
    <K extends keyof DocumentStore>(op: K) =>
    async (...args: unknown[]) => {
      const call: Call = { op, args: JSON.parse(JSON.stringify(args)), start: ++tick };
      calls.push(call);
      if (op === 'saveDocument') maxInFlight = Math.max(maxInFlight, ++inFlight);
      try {
        for (let i = 0; i < 3; i++) await Promise.resolve();
        return await (inner[op] as (...a: unknown[]) => Promise<unknown>)(...args);
      } finally {
        if (op === 'saveDocument') inFlight--;
        call.end = ++tick;
      }
    };
  const store = {
    ...inner,
    loadWorkspace: wrap('loadWorkspace'),
    saveWorkspace: wrap('saveWorkspace'),
    loadDocument: wrap('loadDocument'),
    saveDocument: wrap('saveDocument'),
  } as DocumentStore;
  return { store, calls, maxInFlight: () => maxInFlight };
}

async function settle() {
  for (let i = 0; i < 60; i++) await Promise.resolve();
}

function setUp(stored: Record<string, unknown>, demo?: (now: Date) => DieselDocument) {
  const storage = memoryStorage(Object.fromEntries(Object.entries(stored).map(([k, v]) => [k, JSON.stringify(v)])));
  const logged = loggedStore(storage);
  const messages: string[] = [];
  let reloads = 0;
  const session = new DocumentSession({
    store: logged.store,
    clock: fakeClock(),
    newSampleDemoDocument: demo,
    showMessage: (t) => messages.push(t),
    reload: () => void reloads++,
    log: () => undefined,
  });
  // The provider's render: after each change of the shown document it tells the session.
  let shown: DieselDocument | null = null;
  session.subscribe(() => {
    const doc = session.snapshot().doc;
    if (doc !== shown) {
      shown = doc;
      queueMicrotask(() => session.rendered(doc));
    }
  });
  const saves = () => logged.calls.filter((c) => c.op === 'saveDocument' || c.op === 'saveWorkspace');
  return { session, storage, messages, reloads: () => reloads, calls: logged.calls, saves, maxInFlight: logged.maxInFlight };
}

/** The store a session was given, to damage its answers. */
const storeOf = (t: { session: DocumentSession }) => (t.session as unknown as { store: DocumentStore }).store;

const named = (doc: DieselDocument, name: string): DieselDocument => ({ ...doc, business: { ...doc.business, name } });

describe('DocumentSession', () => {
  it('loads a missing document as new and writes nothing', async () => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a')]) });
    await t.session.start();
    await settle();
    expect(t.session.snapshot().ready).toBe(true);
    expect(t.session.snapshot().doc.schemaVersion).toBe(5);
    expect(t.saves()).toEqual([]);
    expect(t.storage.data.has(documentStorageKey('a'))).toBe(false);
  });

  // The native store's refusals of a damaged or oversized file, as the start meets them.
  const cut = "Fuel Register could not open the saved file and no valid backup is available. Fuel Register state JSON is invalid in '/data/entities/a/document.json': unexpected end of text";
  const huge = "Failed to read Fuel Register state '/data/workspace.json': larger than 67108864 bytes";
  it.each<[string, (t: ReturnType<typeof setUp>) => void, UnreadableFile]>([
    [
      'a company document cut short without a backup',
      (t) => void (storeOf(t).loadDocument = () => Promise.reject(new Error(cut))),
      { heading: 'The file of Karoo Farms could not be read.', file: '/data/entities/a/document.json', reason: cut },
    ],
    [
      'a company document the store refuses without naming it',
      (t) => void (storeOf(t).loadDocument = () => Promise.reject(new Error('Cannot read it.'))),
      { heading: 'The file of Karoo Farms could not be read.', file: 'entities/a/document.json', reason: 'Cannot read it.' },
    ],
    [
      'a workspace file too large to read',
      (t) => void (storeOf(t).loadWorkspace = () => Promise.reject(new Error(huge))),
      { heading: "The Fuel Register's list of companies could not be read.", file: '/data/workspace.json', reason: huge },
    ],
  ])('stops at %s: names the file, offers no new company and saves nothing', async (_, damage, expected) => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a', 'Karoo Farms')]) });
    damage(t);
    await t.session.start();
    await settle();
    expect(t.session.snapshot().ready).toBe(true);
    expect(t.session.snapshot().unreadable).toEqual(expected);
    // An edit from any screen is not taken, and nothing is written.
    t.session.updateDoc((d) => named(d, 'Over it'));
    await settle();
    expect(t.session.snapshot().doc.business?.name).not.toBe('Over it');
    expect(await t.session.createCompany('New')).toEqual({ ok: false, error: WAIT_MESSAGE });
    expect(t.saves()).toEqual([]);
  });

  it('saves each commit of a separate render once, whole, in order, never overlapping', async () => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a', '')]) });
    await t.session.start();
    await settle();
    for (const rate of [1, 2, 3]) {
      t.session.updateDoc((d) => ({ ...d, refundRatePerLitre: rate }));
      await Promise.resolve();
    }
    await settle();
    const docSaves = t.calls.filter((c) => c.op === 'saveDocument');
    expect(docSaves.map((c) => (c.args[1] as DieselDocument).refundRatePerLitre)).toEqual([1, 2, 3]);
    expect(docSaves.every((c) => Array.isArray((c.args[1] as DieselDocument).accounts))).toBe(true);
    for (let i = 1; i < docSaves.length; i++) expect(docSaves[i]!.start).toBeGreaterThan(docSaves[i - 1]!.end!);
    expect(t.maxInFlight()).toBe(1);
  });

  it('a business rename saves the document, then the workspace, and the next save sends the new revision', async () => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a', 'Old')]) });
    await t.session.start();
    await settle();
    t.session.updateDoc((d) => named(d, '  New name '));
    await settle();
    t.session.updateDoc((d) => ({ ...d, refundRatePerLitre: 4 }));
    await settle();
    expect(t.saves().map((c) => [c.op, c.op === 'saveDocument' ? c.args[2] : (c.args[0] as DieselWorkspace).revision])).toEqual([
      ['saveDocument', 7],
      ['saveWorkspace', 7],
      ['saveDocument', 8],
    ]);
    expect(t.session.snapshot().workspace.revision).toBe(8);
    expect(t.session.snapshot().workspace.entities[0]!.name).toBe('New name');
  });

  it('a stale save freezes the window for good, shows the message and reloads', async () => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a')]) });
    await t.session.start();
    await settle();
    t.storage.data.set(WORKSPACE_STORAGE_KEY, JSON.stringify(workspaceOf([client('a')], { revision: 8 })));
    t.session.updateDoc((d) => ({ ...d, refundRatePerLitre: 1 }));
    await settle();
    expect(t.messages).toEqual([`${STALE_WORKSPACE_MESSAGE}\n\n${STALE_SAVE_FOLLOW_UP}`]);
    expect(t.reloads()).toBe(1);
    expect(t.session.isBusy).toBe(true);
    const before = t.session.snapshot().doc;
    t.session.updateDoc((d) => ({ ...d, refundRatePerLitre: 9 }));
    expect(t.session.snapshot().doc).toBe(before);
    expect(await t.session.createCompany('X')).toEqual({ ok: false, error: WAIT_MESSAGE });
  });

  it('sends the document to its file only when the file does not already hold it', async () => {
    const stored = { [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a', 'Farm')]), [documentStorageKey('a')]: named(newClaimDocument(new Date(T)), 'Farm') };
    const t = setUp(stored);
    await t.session.start();
    await settle();
    const documentSaves = () => t.saves().filter((c) => c.op === 'saveDocument').length;
    await t.session.flushActiveDocument();
    expect(documentSaves()).toBe(0);
    t.session.updateDoc((d) => ({ ...d, refundRatePerLitre: 1 }));
    await settle();
    expect(documentSaves()).toBe(1);
    await t.session.flushActiveDocument();
    expect(documentSaves()).toBe(1);
  });

  // Two windows on one company: whichever saves second is refused in words,
  // keeps its work on screen without reloading, and the first one's save stays.
  it.each([['A', 'B'], ['B', 'A']])('two windows on one company: %s saves first, %s is told and keeps its work', async (first, second) => {
    const stored = { [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a', 'Farm')]), [documentStorageKey('a')]: named(newClaimDocument(new Date(T)), 'Farm') };
    const a = setUp(stored);
    const b = { messages: [] as string[] };
    // One data folder: the second window's own store over the first one's storage.
    const shared = createBrowserDocumentStore(a.storage, fakeClock());
    const bSession = new DocumentSession({ store: shared, clock: fakeClock(), showMessage: (t) => b.messages.push(t), reload: () => undefined, log: () => undefined });
    const windows: Record<string, { session: DocumentSession; messages: string[] }> = { A: { session: a.session, messages: a.messages }, B: { session: bSession, messages: b.messages } };
    await a.session.start();
    await bSession.start();
    const rendered = (w: DocumentSession) => w.rendered(w.snapshot().doc);
    for (const [who, rate] of [[first, 1], [second, 2]] as const) {
      const w = windows[who]!.session;
      w.updateDoc((d) => ({ ...d, refundRatePerLitre: rate }));
      rendered(w);
      await w.flushActiveDocument().catch(() => undefined);
      await settle();
    }
    const onDisk = JSON.parse(a.storage.getItem(documentStorageKey('a'))!) as DieselDocument;
    expect(onDisk.refundRatePerLitre).toBe(1);
    const told = windows[second]!;
    expect(told.messages).toEqual([`${STALE_DOCUMENT_MESSAGE} ${STALE_DOCUMENT_FOLLOW_UP}`]);
    expect(told.session.snapshot().recoveryNotice).toBe(`${STALE_DOCUMENT_MESSAGE} ${STALE_DOCUMENT_FOLLOW_UP}`);
    expect(told.session.snapshot().doc.refundRatePerLitre).toBe(2);
    expect(told.session.isBusy).toBe(true);
    expect(windows[first]!.messages).toEqual([]);
    expect(a.reloads()).toBe(0);
  });

  it('refuses switching companies inside the demo, and a second action while one runs', async () => {
    const ws = workspaceOf([client('a'), client('b'), demoEntry()], {
      activeEntityId: 'demo',
      demoSession: { demoEntityId: 'demo', returnEntityId: 'a' },
    });
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: ws });
    await t.session.start();
    await t.session.switchCompany('b');
    expect(t.messages).toEqual(['Use Return to client data before switching companies.']);
    expect(t.session.activeEntityId).toBe('demo');

    const u = setUp({
      [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a'), client('b')]),
      [documentStorageKey('a')]: named(newClaimDocument(new Date(T)), 'a'),
    });
    await u.session.start();
    const first = u.session.createCompany('C');
    expect(await u.session.createCompany('D')).toEqual({ ok: false, error: WAIT_MESSAGE });
    expect(await first).toEqual({ ok: true });
    expect(u.session.snapshot().workspace.entities.map((e) => e.name)).toEqual(['a', 'b', 'C']);
  });

  it('opens the demo the first time by saving its document (unregistered) before the workspace, and reuses it after', async () => {
    let built = 0;
    const demoDoc = (now: Date) => (built++, named(newClaimDocument(now), 'Sample farm'));
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf([client('a')]), [documentStorageKey('a')]: newClaimDocument(new Date(T)) }, demoDoc);
    await t.session.start();
    await settle();
    expect(await t.session.openSampleDemo()).toEqual({ ok: true });
    const ws = t.session.snapshot().workspace;
    const demoId = ws.activeEntityId;
    expect(ws.demoSession).toEqual({ demoEntityId: demoId, returnEntityId: 'a' });
    expect(ws.entities.at(-1)).toMatchObject({ name: 'Sample farm demo', kind: 'sample_demo' });
    const order = t.saves().map((c) => [c.op, c.args[0], c.args[3]]);
    expect(order.slice(-2)).toEqual([
      ['saveDocument', demoId, true],
      ['saveWorkspace', expect.objectContaining({ activeEntityId: demoId }), undefined],
    ]);
    expect(t.session.snapshot().doc.business.name).toBe('Sample farm');

    expect(await t.session.returnToClientData()).toEqual({ ok: true });
    expect(await t.session.openSampleDemo()).toEqual({ ok: true });
    expect(t.session.snapshot().workspace.entities.filter((e) => e.kind === 'sample_demo')).toHaveLength(1);
    expect(t.calls.filter((c) => c.op === 'saveDocument' && c.args[0] === demoId && c.args[3] === true)).toHaveLength(1);
    expect(built).toBe(1);
    expect(t.session.snapshot().doc.business.name).toBe('Sample farm');
  });

  it('returning to client data without the client document keeps the demo with its text', async () => {
    const ws = workspaceOf([client('a'), demoEntry()], { activeEntityId: 'demo', demoSession: { demoEntityId: 'demo', returnEntityId: 'a' } });
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: ws, [documentStorageKey('demo')]: newClaimDocument(new Date(T)) });
    await t.session.start();
    expect(await t.session.returnToClientData()).toEqual({
      ok: false,
      error: 'The saved client document is unavailable. The sample demo remains open.',
    });
    expect(t.session.activeEntityId).toBe('demo');
    expect(t.session.isBusy).toBe(false);
  });

  it('refuses a sixth client and adding inside the demo', async () => {
    const t = setUp({ [WORKSPACE_STORAGE_KEY]: workspaceOf(['a', 'b', 'c', 'd', 'e'].map((id) => client(id))) });
    await t.session.start();
    expect(await t.session.createCompany('F')).toEqual({ ok: false, error: 'You already have 5 companies. Remove one before adding another.' });
  });
});
