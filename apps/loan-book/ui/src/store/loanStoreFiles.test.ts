import { describe, expect, it } from 'vitest';
import {
  encodeLoanStore,
  newLoanStore,
  putCounterparty,
  putEntity,
  putLoan,
  referenceIssues,
  selectEntity,
  type Entity,
  type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import type { CommandBridge } from '../bridge';
import { browserStoreAdapter, decodeStoredLoanStore, nativeStoreAdapter, noWebLocksMessage, openLoanStore, storeKey, type WebLocks } from './loanStoreFiles';

const stamp = '2026-01-01T00:00:00.000Z';

const entity: Entity = {
  id: 'entity-1', name: 'Acme (Pty) Ltd', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: ['1 Main Road'], entityType: 'company', archived: null,
};

function storeAt(revision: number): LoanStore {
  const put = putEntity(newLoanStore(stamp), entity, stamp);
  if (put.kind !== 'changed') throw new Error('entity refused');
  const selected = selectEntity(put.store, 'entity-1', stamp);
  if (selected.kind !== 'changed') throw new Error('select refused');
  let store = putCounterparty(selected.store, {
    id: 'counterparty-1', name: 'A Shareholder', classification: 'shareholder', registrationNumber: null, linkedEntityId: null,
    contactName: null, contactEmail: null, connectedPerson: true, naturalPersonInstigated: null,
  }, stamp);
  store = putLoan(store, {
    id: 'loan-1', entityId: 'entity-1', counterpartyId: 'counterparty-1', direction: 'receivable', name: 'Shareholder loan',
    inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 12_000_000n, asAtDate: '2025-12-31', evidence: null, recordedAt: stamp },
    termVersions: [], movements: [], archived: null, createdAt: stamp, updatedAt: stamp,
  }, stamp);
  return { ...store, revision };
}

const text = (revision: number) => encodeLoanStore(storeAt(revision));

/** A money amount as a JSON number: valid JSON with a revision, refused by the decoder. */
function damaged(revision: number): string {
  const doc = JSON.parse(text(revision));
  doc.loans[0].verifiedBalance.amountCents = 120000;
  return JSON.stringify(doc);
}

/**
 * The native store commands in memory, as the program keeps them on disk:
 * the revision-checked write refuses a stored text it cannot check unless
 * a byte-identical copy was preserved.
 */
class FakeNative {
  active: string | null = null;
  backup: string | null = null;
  corrupt = new Map<string, string>();
  calls: string[] = [];
  bridge: CommandBridge = {
    call: async (name: string, args: any): Promise<any> => {
      this.calls.push(name);
      switch (name) {
        case 'read_loan_store':
          return { active: this.active, backup: this.backup };
        case 'write_loan_store_backup':
          this.backup = args.raw;
          return null;
        case 'preserve_corrupt_loan_store': {
          // As the native core keeps them: the same text is the copy kept
          // before; another goes under the first free name, none replaced.
          const same = [...this.corrupt].find(([, kept]) => kept === args.raw);
          if (same) return same[0];
          let n = 1;
          while (this.corrupt.has(n === 1 ? 'loans.json.corrupt' : `loans.json.corrupt-${n}`)) n += 1;
          const chosen = n === 1 ? 'loans.json.corrupt' : `loans.json.corrupt-${n}`;
          this.corrupt.set(chosen, args.raw);
          return chosen;
        }
        case 'write_loan_store_if_revision': {
          if (this.active !== null) {
            let revision: unknown;
            try {
              revision = JSON.parse(this.active).revision;
            } catch {
              revision = undefined;
            }
            const preserved = [...this.corrupt.values()].includes(this.active);
            const counted = typeof revision === 'number' && Number.isInteger(revision) && revision >= 1;
            if (!counted && !preserved) throw new Error('The stored Loan Book document has no revision.');
            if (counted && revision !== args.expectedRevision) throw new Error('LOAN_STORE_REVISION_CONFLICT');
            // As the native store does: the stored text is kept as the backup in
            // the same step, and only a text that reads.
            if (counted && decodeStoredLoanStore(this.active).kind === 'decoded') this.backup = this.active;
          } else if (args.expectedRevision !== 0) {
            throw new Error('LOAN_STORE_REVISION_CONFLICT');
          }
          this.active = args.raw;
          return null;
        }
        default:
          throw new Error(`unexpected ${name}`);
      }
    },
  } as CommandBridge;
  files() {
    return openLoanStore(nativeStoreAdapter(this.bridge));
  }
}

class FakeStorage implements Storage {
  map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  key(index: number) {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    this.map.set(key, value);
  }
}

/** Web Locks that run one task at a time per name and record the names asked for. */
function fakeLocks(): WebLocks & { names: string[] } {
  let chain: Promise<unknown> = Promise.resolve();
  const names: string[] = [];
  return {
    names,
    request<T>(name: string, callback: () => Promise<T>): Promise<T> {
      names.push(name);
      const run = chain.then(callback);
      chain = run.catch(() => undefined);
      return run;
    },
  };
}

describe('saves on the native back end', () => {
  it('a first save writes revision 1 without a backup, the second writes 2 with 1 as the backup', async () => {
    const native = new FakeNative();
    const files = native.files();
    expect(await files.load()).toEqual({ kind: 'absent' });
    const first = await files.saveIfRevision(storeAt(0), 0);
    expect(first.kind).toBe('saved');
    expect(native.active).toBe(text(1));
    expect(native.backup).toBeNull();
    const second = await files.saveIfRevision(storeAt(1), 1);
    expect(second).toEqual({ kind: 'saved', store: storeAt(2) });
    expect([native.active, native.backup]).toEqual([text(2), text(1)]);
    // The backup is the native save's own step, never a write of the page's.
    expect(native.calls).not.toContain('write_loan_store_backup');
  });

  it('two windows on revision 5: the first saves 6, the second is refused and writes nothing', async () => {
    const native = new FakeNative();
    native.active = text(5);
    const one = native.files();
    const two = native.files();
    expect((await one.load()).kind).toBe('loaded');
    expect((await two.load()).kind).toBe('loaded');
    expect((await one.saveIfRevision(storeAt(5), 5)).kind).toBe('saved');
    // The second names revision 5, which the native store refuses in the step of its write.
    expect(await two.saveIfRevision(storeAt(5), 5)).toEqual({
      kind: 'refused', code: 'LOAN_STORE_REVISION_CONFLICT',
      message: 'The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.',
    });
    expect(native.calls).not.toContain('write_loan_store_backup');
    expect([native.active, native.backup]).toEqual([text(6), text(5)]);
  });

  it('a conflict the native write finds (another process saved between the read and the write) is refused in words', async () => {
    const native = new FakeNative();
    native.active = text(5);
    const files = native.files();
    await files.load();
    // Another process saves between this page's read and its write.
    const call = native.bridge.call.bind(native.bridge);
    native.bridge.call = (async (name: string, args: any) => {
      if (name === 'write_loan_store_if_revision') native.active = text(6);
      return call(name as never, args as never);
    }) as CommandBridge['call'];
    expect(await files.saveIfRevision(storeAt(5), 5)).toEqual({
      kind: 'refused', code: 'LOAN_STORE_REVISION_CONFLICT',
      message: 'The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.',
    });
    expect(native.active).toBe(text(6));
  });

  it('refuses saves in order, each with its code and text', async () => {
    const issueStore = putLoan(storeAt(3), {
      id: 'loan-9', entityId: 'entity-gone', counterpartyId: 'counterparty-gone', direction: 'receivable', name: 'Orphan',
      inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null, verifiedBalance: null,
      termVersions: [], movements: [], archived: null, createdAt: stamp, updatedAt: stamp,
    } as never, stamp);
    const issues = referenceIssues(issueStore);
    expect(issues.length).toBeGreaterThan(0);
    const cases: { name: string; store: LoanStore; expected: number; active: string | null; backup: string | null; code: string; message: string }[] = [
      { name: 'schema 2', store: { ...storeAt(3), schemaVersion: 2 as 1 }, expected: 3, active: text(3), backup: null,
        code: 'LOAN_STORE_SCHEMA_VERSION_UNSUPPORTED', message: 'This document is version 2; this build writes version 1. No data was changed.' },
      { name: 'a reference issue', store: issueStore, expected: 3, active: text(3), backup: null, code: 'LOAN_STORE_REFERENCES_INVALID',
        message: `The loan store was not saved because ${issues.length} of its records point at something that is not in it. ${issues[0]!.message} No data was changed.` },
      { name: 'the revision limit', store: storeAt(3), expected: Number.MAX_SAFE_INTEGER, active: text(3), backup: null,
        code: 'LOAN_STORE_REVISION_LIMIT', message: 'The loan store revision limit was reached. No data was changed.' },
      { name: 'an unreadable active', store: storeAt(3), expected: 3, active: damaged(3), backup: text(2), code: 'LOAN_STORE_ACTIVE_UNREADABLE',
        message: 'Ledvik could not read the existing loan store, so it did not overwrite it. The damaged copy has been preserved as "loans.json.corrupt". Open Loan Book again to restore from the backup. No data was changed.' },
      { name: 'an absent active with a backup', store: storeAt(3), expected: 3, active: null, backup: text(2), code: 'LOAN_STORE_ACTIVE_UNREADABLE',
        message: 'The active loan store is missing but a backup exists. Reload Loan Book to recover it before saving. No data was changed.' },
      { name: 'a stale revision', store: storeAt(3), expected: 3, active: text(4), backup: null, code: 'LOAN_STORE_REVISION_CONFLICT',
        message: 'The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.' },
    ];
    for (const c of cases) {
      const native = new FakeNative();
      native.active = c.active;
      native.backup = c.backup;
      const result = await native.files().saveIfRevision(c.store, c.expected);
      expect(result, c.name).toEqual({ kind: 'refused', code: c.code, message: c.message });
      expect([native.active, native.backup], c.name).toEqual([c.active, c.backup]);
      if (c.name === 'an unreadable active') expect(native.corrupt.get('loans.json.corrupt')).toBe(c.active);
      else expect(native.corrupt.size, c.name).toBe(0);
    }
  });
});

describe('loads and recovery', () => {
  it('a damaged active with a valid backup: preserved unchanged, backup restored, notice; the next recovery uses .corrupt-2', async () => {
    for (const [name, bad] of [['money as a JSON number', damaged(4)], ['unreadable JSON', '{"revision": 4,']] as const) {
      const native = new FakeNative();
      native.active = bad;
      native.backup = text(3);
      const loaded = await native.files().load();
      expect(loaded, name).toEqual({
        kind: 'loaded', store: storeAt(3),
        recoveryNotice: 'The loan store was damaged. Ledvik restored the last valid backup and preserved the damaged copy as "loans.json.corrupt".',
      });
      expect(native.corrupt.get('loans.json.corrupt'), name).toBe(bad);
      expect(native.active, name).toBe(text(3));
      // The restored store saves on as usual.
      expect((await native.files().saveIfRevision(storeAt(3), 3)).kind, name).toBe('saved');

      native.active = `${bad} `;
      const again = await native.files().load();
      expect(again.kind === 'loaded' && again.recoveryNotice, name).toContain('"loans.json.corrupt-2"');
      expect(native.corrupt.get('loans.json.corrupt-2'), name).toBe(`${bad} `);
      expect(native.corrupt.get('loans.json.corrupt'), name).toBe(bad);
    }
  });

  /** The store at revision 4 reshaped: valid JSON (or cut) that is not a loan store. */
  const reshaped = (change: (doc: any) => unknown) => JSON.stringify(change(JSON.parse(text(4))));
  it.each([
    ['a member renamed', reshaped((d) => ({ ...d, loanz: d.loans, loans: undefined }))],
    ['a member missing', reshaped((d) => ({ ...d, loans: undefined }))],
    ['an object for a list', reshaped((d) => ({ ...d, loans: {} }))],
    ['a list for an object', reshaped((d) => ({ ...d, loans: [{ ...d.loans[0], verifiedBalance: [] }] }))],
    ['a text for a number', reshaped((d) => ({ ...d, schemaVersion: '1' }))],
    ['null', 'null'],
    ['an empty list', '[]'],
    ['the store in a list', `[${text(4)}]`],
    ["another program's file", '{"schemaVersion":3,"revision":4,"clientName":"Acme","yearEnd":"2025-02-28"}'],
    ['cut', text(4).slice(0, 20)],
    ['a revision of -1', reshaped((d) => ({ ...d, revision: -1 }))],
    ['no revision', reshaped((d) => ({ ...d, revision: undefined }))],
    ['a revision of 0', reshaped((d) => ({ ...d, revision: 0 }))],
  ])('%s: the damaged store is kept byte for byte and the last valid backup restored', async (_name, bad) => {
    const native = new FakeNative();
    native.active = bad;
    native.backup = text(3);
    const loaded = await native.files().load();
    expect(loaded).toEqual({
      kind: 'loaded', store: storeAt(3),
      recoveryNotice: 'The loan store was damaged. Ledvik restored the last valid backup and preserved the damaged copy as "loans.json.corrupt".',
    });
    expect(native.corrupt.get('loans.json.corrupt')).toBe(bad);
    expect(native.active).toBe(text(3));
    expect(native.backup).toBe(text(3));

    // A save over the damaged store, by a window that read it before, is refused and keeps it.
    native.active = bad;
    native.corrupt.clear();
    const refused = await native.files().saveIfRevision(storeAt(4), 4);
    expect(refused.kind).toBe('refused');
    expect(native.active).toBe(bad);
    expect(native.backup).toBe(text(3));
  });

  it('without the preserved copy the native write refuses the unreadable text, and the load rejects with it', async () => {
    const native = new FakeNative();
    native.active = '{"revision": 4,';
    native.backup = text(3);
    native.bridge.call = ((call) => async (name: string, args: any) => {
      if (name === 'preserve_corrupt_loan_store') return 'loans.json.corrupt';  // claims, but keeps nothing
      return call(name as never, args as never);
    })(native.bridge.call.bind(native.bridge)) as CommandBridge['call'];
    await expect(native.files().load()).rejects.toThrow('The stored Loan Book document has no revision.');
    expect(native.active).toBe('{"revision": 4,');
  });

  it('no active: a valid backup is restored with the missing notice; an invalid one is refused and nothing changes', async () => {
    const native = new FakeNative();
    native.backup = text(3);
    expect(await native.files().load()).toEqual({
      kind: 'loaded', store: storeAt(3), recoveryNotice: 'The loan store was missing. Ledvik restored the last valid backup.',
    });
    expect(native.active).toBe(text(3));

    const broken = new FakeNative();
    broken.backup = damaged(3);
    expect(await broken.files().load()).toEqual({
      kind: 'refused', code: 'LOAN_STORE_ACTIVE_AND_BACKUP_INVALID',
      message: 'The active loan store is missing and its backup cannot be read. Ledvik did not start an empty workspace or overwrite the backup. No data was changed.',
    });
    expect([broken.active, broken.backup, broken.corrupt.size]).toEqual([null, damaged(3), 0]);
  });

  it('a damaged active without a valid backup is refused with both reasons', async () => {
    const native = new FakeNative();
    native.active = '[]';
    const none = await native.files().load();
    expect(none.kind === 'refused' && none.message).toMatch(
      /^Neither the loan store nor its backup is valid, so Ledvik has not guessed at either\. Active: .+ There is no backup\.$/,
    );
    native.backup = 'not json';
    const both = await native.files().load();
    expect(both.kind === 'refused' && both.message).toMatch(/ Backup: .+$/);
    expect([native.active, native.backup, native.corrupt.size]).toEqual(['[]', 'not json', 0]);
  });

  it.each([
    ['a backup of revision -1', JSON.stringify({ ...JSON.parse(text(3)), revision: -1 })],
    ['a backup with an object for its loans', JSON.stringify({ ...JSON.parse(text(3)), loans: {} })],
  ])('%s beside a damaged store: both named, neither restored nor saved over', async (_name, backup) => {
    const native = new FakeNative();
    native.active = JSON.stringify({ ...JSON.parse(text(4)), revision: -1 });
    native.backup = backup;
    const before = [native.active, native.backup];
    const loaded = await native.files().load();
    expect(loaded.kind).toBe('refused');
    expect(loaded.kind === 'refused' && loaded.message).toMatch(
      /^Neither the loan store nor its backup is valid, so Ledvik has not guessed at either\. Active: .+ Backup: .+$/,
    );
    expect([native.active, native.backup, native.corrupt.size]).toEqual([...before, 0]);
    const saved = await native.files().saveIfRevision(storeAt(4), 4);
    expect(saved.kind).toBe('refused');
    expect([native.active, native.backup]).toEqual(before);
    expect(native.calls).not.toContain('write_loan_store_if_revision');
  });

  it('one load or save of a page runs at a time, and a failed one does not block the next', async () => {
    const native = new FakeNative();
    const order: string[] = [];
    const adapter = nativeStoreAdapter(native.bridge);
    const slow = adapter.withExclusive(async () => {
      await new Promise((r) => setTimeout(r, 20));
      order.push('first');
      throw new Error('failed');
    });
    const next = adapter.withExclusive(async () => order.push('second'));
    await expect(slow).rejects.toThrow('failed');
    await next;
    expect(order).toEqual(['first', 'second']);
  });
});

describe('the browser back end', () => {
  it('keeps the same protocol in local storage under the Web Lock of the store key', async () => {
    const storage = new FakeStorage();
    const locks = fakeLocks();
    const files = openLoanStore(browserStoreAdapter(storage, locks));
    expect(await files.load()).toEqual({ kind: 'absent' });
    await files.saveIfRevision(storeAt(0), 0);
    await files.saveIfRevision(storeAt(1), 1);
    expect([storage.getItem(storeKey), storage.getItem(`${storeKey}.bak`)]).toEqual([text(2), text(1)]);
    for (let i = 0; i < 21; i++) {
      storage.setItem(storeKey, `damaged ${i}`);
      const loaded = await files.load();
      const key = i === 0 ? `${storeKey}.corrupt` : `${storeKey}.corrupt.${Math.min(i, 19)}`;
      expect(loaded.kind === 'loaded' && loaded.recoveryNotice).toContain(`"${key}"`);
      expect(storage.getItem(key)).toBe(`damaged ${i}`);
    }
    expect(locks.names.every((n) => n === storeKey)).toBe(true);
  });

  it('without Web Locks it can neither load nor save', async () => {
    const storage = new FakeStorage();
    storage.setItem(storeKey, text(1));
    const files = openLoanStore(browserStoreAdapter(storage, undefined));
    await expect(files.load()).rejects.toThrow(noWebLocksMessage);
    await expect(files.saveIfRevision(storeAt(1), 1)).rejects.toThrow(noWebLocksMessage);
    expect(noWebLocksMessage.startsWith('This browser cannot safely coordinate loan saves across windows.')).toBe(true);
    expect(noWebLocksMessage.endsWith('No data was changed.')).toBe(true);
    expect(storage.getItem(storeKey)).toBe(text(1));
  });
});
