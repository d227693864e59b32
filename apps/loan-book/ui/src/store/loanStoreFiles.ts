// The loan store's protocol over either back end: the native store commands
// (loans.json with its backup and preserved damaged copies) or, in a plain
// browser, local storage under a Web Lock. Loads recover from the backup;
// every save stores the next revision with the previous valid document as
// the backup, and is refused rather than overwrite what it cannot read.

import {
  decodeLoanStore,
  encodeLoanStore,
  nextRevision,
  referenceIssues,
  type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import type { CommandBridge } from '../bridge';

export const storeKey = 'ledvik-loans-store:v1';

export interface StoreAdapter {
  withExclusive<T>(task: () => Promise<T>): Promise<T>;
  readActive(): Promise<string | null>;
  readBackup(): Promise<string | null>;
  /**
   * Writes the store text. `expectedRevision`: the revision the window read
   * (0: none), which the native store checks in the same step as its write.
   */
  writeActiveAtomic(text: string, expectedRevision?: number): Promise<void>;
  writeBackupAtomic(text: string): Promise<void>;
  preserveCorruptActive(text: string): Promise<string>;
  readonly isNative: boolean;
}

export type LoadResult =
  | { kind: 'loaded'; store: LoanStore; recoveryNotice: string | null }
  | { kind: 'absent' }
  | { kind: 'refused'; code: string; message: string };

export type SaveResult = { kind: 'saved'; store: LoanStore } | { kind: 'refused'; code: string; message: string };

function revisionOf(text: string): number | null {
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
      const revision = (value as { revision?: unknown }).revision;
      if (typeof revision === 'number') return revision;
    }
  } catch {
    // Not JSON: no revision to remember.
  }
  return null;
}

export function nativeStoreAdapter(bridge: CommandBridge): StoreAdapter {
  let chain: Promise<unknown> = Promise.resolve();
  let expectedRevision = 0;
  const texts = async () => {
    const reply = await bridge.call('read_loan_store', {});
    return reply ?? { active: null, backup: null };
  };
  return {
    isNative: true,
    withExclusive<T>(task: () => Promise<T>): Promise<T> {
      const run = chain.then(task, task);
      chain = run.catch(() => undefined);
      return run;
    },
    async readActive() {
      const { active } = await texts();
      if (active !== null) {
        // Only a revision a save wrote: a damaged text's is no revision to name.
        const revision = revisionOf(active);
        if (revision !== null && Number.isInteger(revision) && revision >= 1) expectedRevision = revision;
      }
      return active;
    },
    async readBackup() {
      return (await texts()).backup;
    },
    async writeActiveAtomic(text, read) {
      await bridge.call('write_loan_store_if_revision', { expectedRevision: read ?? expectedRevision, raw: text });
      const revision = revisionOf(text);
      if (revision !== null) expectedRevision = revision;
    },
    async writeBackupAtomic(text) {
      await bridge.call('write_loan_store_backup', { raw: text });
    },
    async preserveCorruptActive(text) {
      return bridge.call('preserve_corrupt_loan_store', { raw: text });
    },
  };
}

export const noWebLocksMessage =
  'This browser cannot safely coordinate loan saves across windows. Open Loan Book in a current browser that ' +
  'supports Web Locks, on this computer or over HTTPS. No data was changed.';

export interface WebLocks {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

export function browserStoreAdapter(storage: Storage, locks: WebLocks | undefined): StoreAdapter {
  const corruptKeys = [`${storeKey}.corrupt`, ...Array.from({ length: 19 }, (_, i) => `${storeKey}.corrupt.${i + 1}`)];
  return {
    isNative: false,
    withExclusive<T>(task: () => Promise<T>): Promise<T> {
      if (!locks) return Promise.reject(new Error(noWebLocksMessage));
      return locks.request(storeKey, task);
    },
    readActive: async () => storage.getItem(storeKey),
    readBackup: async () => storage.getItem(`${storeKey}.bak`),
    writeActiveAtomic: async (text) => storage.setItem(storeKey, text),
    writeBackupAtomic: async (text) => storage.setItem(`${storeKey}.bak`, text),
    async preserveCorruptActive(text) {
      const key = corruptKeys.find((k) => storage.getItem(k) === null) ?? corruptKeys[corruptKeys.length - 1]!;
      storage.setItem(key, text);
      return key;
    },
  };
}

/** The browser's Web Locks, when it has them. */
export function browserLocks(): WebLocks | undefined {
  const locks = (globalThis.navigator as { locks?: { request?: unknown } } | undefined)?.locks;
  if (!locks || typeof locks.request !== 'function') return undefined;
  return { request: (name, callback) => (locks as unknown as WebLocks).request(name, callback) };
}

export interface LoanStoreFiles {
  load(): Promise<LoadResult>;
  saveIfRevision(store: LoanStore, expectedRevision: number): Promise<SaveResult>;
}

/**
 * A stored loan store as a save left it: decoded, and with the revision a
 * save writes (a whole number from 1). A text whose revision is missing or
 * below 1 was not written by a save: it is damaged, not full.
 */
export function decodeStoredLoanStore(text: string): ReturnType<typeof decodeLoanStore> {
  const decoded = decodeLoanStore(text);
  if (decoded.kind !== 'decoded' || decoded.store.revision >= 1) return decoded;
  const stored = revisionOf(text);
  const found = stored === null ? 'none' : String(stored);
  return {
    kind: 'refused',
    code: 'LOAN_STORE_SHAPE_INVALID',
    message: `The loan store cannot be read. store.revision: expected a whole number from 1, found ${found}.`,
  };
}

const invalid = 'LOAN_STORE_ACTIVE_AND_BACKUP_INVALID';
/** The native store's refusal of a write whose revision is not the stored one. */
const nativeRevisionConflict = 'LOAN_STORE_REVISION_CONFLICT';
const revisionConflict: SaveResult = {
  kind: 'refused',
  code: 'LOAN_STORE_REVISION_CONFLICT',
  message: 'The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.',
};
const unreadable = 'LOAN_STORE_ACTIVE_UNREADABLE';

export function openLoanStore(adapter: StoreAdapter): LoanStoreFiles {
  const load = async (): Promise<LoadResult> => {
    const active = await adapter.readActive();
    if (active !== null) {
      const decoded = decodeStoredLoanStore(active);
      if (decoded.kind === 'decoded') return { kind: 'loaded', store: decoded.store, recoveryNotice: null };
      const backup = await adapter.readBackup();
      const restored = backup === null ? null : decodeStoredLoanStore(backup);
      if (backup !== null && restored?.kind === 'decoded') {
        const name = await adapter.preserveCorruptActive(active);
        await adapter.writeActiveAtomic(backup);
        return {
          kind: 'loaded',
          store: restored.store,
          recoveryNotice: `The loan store was damaged. Ledvik restored the last valid backup and preserved the damaged copy as "${name}".`,
        };
      }
      const backupPart = restored?.kind === 'refused' ? `Backup: ${restored.message}` : 'There is no backup.';
      return {
        kind: 'refused',
        code: invalid,
        message: `Neither the loan store nor its backup is valid, so Ledvik has not guessed at either. Active: ${decoded.message} ${backupPart}`,
      };
    }
    const backup = await adapter.readBackup();
    if (backup === null) return { kind: 'absent' };
    const restored = decodeStoredLoanStore(backup);
    if (restored.kind !== 'decoded') {
      return {
        kind: 'refused',
        code: invalid,
        message:
          'The active loan store is missing and its backup cannot be read. Ledvik did not start an empty workspace or overwrite the backup. No data was changed.',
      };
    }
    await adapter.writeActiveAtomic(backup, 0);
    return { kind: 'loaded', store: restored.store, recoveryNotice: 'The loan store was missing. Ledvik restored the last valid backup.' };
  };

  const save = async (store: LoanStore, expectedRevision: number): Promise<SaveResult> => {
    if (store.schemaVersion !== 1) {
      return {
        kind: 'refused',
        code: 'LOAN_STORE_SCHEMA_VERSION_UNSUPPORTED',
        message: `This document is version ${String(store.schemaVersion)}; this build writes version 1. No data was changed.`,
      };
    }
    const issues = referenceIssues(store);
    if (issues.length > 0) {
      return {
        kind: 'refused',
        code: 'LOAN_STORE_REFERENCES_INVALID',
        message: `The loan store was not saved because ${issues.length} of its records point at something that is not in it. ${issues[0]!.message} No data was changed.`,
      };
    }
    const revision = nextRevision(expectedRevision);
    if (revision === null) {
      return { kind: 'refused', code: 'LOAN_STORE_REVISION_LIMIT', message: 'The loan store revision limit was reached. No data was changed.' };
    }
    const active = await adapter.readActive();
    let storedRevision = 0;
    if (active !== null) {
      const decoded = decodeStoredLoanStore(active);
      if (decoded.kind !== 'decoded') {
        const name = await adapter.preserveCorruptActive(active);
        return {
          kind: 'refused',
          code: unreadable,
          message: `Ledvik could not read the existing loan store, so it did not overwrite it. The damaged copy has been preserved as "${name}". Open Loan Book again to restore from the backup. No data was changed.`,
        };
      }
      storedRevision = decoded.store.revision;
    } else if ((await adapter.readBackup()) !== null) {
      return {
        kind: 'refused',
        code: unreadable,
        message: 'The active loan store is missing but a backup exists. Reload Loan Book to recover it before saving. No data was changed.',
      };
    }
    // The native store checks the revision in the same step as its write,
    // across processes; local storage is checked here, under its Web Lock.
    if (!adapter.isNative && storedRevision !== expectedRevision) return revisionConflict;
    const next: LoanStore = { ...store, revision };
    let encoded: string;
    try {
      encoded = encodeLoanStore(next);
    } catch (error) {
      return { kind: 'refused', code: 'LOAN_STORE_SHAPE_INVALID', message: `${(error as Error).message} No data was changed.` };
    }
    // The native store keeps the stored text as the backup in the same step
    // as its revision check and write, and only a text that reads; local
    // storage, under its Web Lock, is kept here.
    if (active !== null && !adapter.isNative) await adapter.writeBackupAtomic(active);
    try {
      await adapter.writeActiveAtomic(encoded, expectedRevision);
    } catch (error) {
      if (adapter.isNative && error instanceof Error && error.message === nativeRevisionConflict) return revisionConflict;
      throw error;
    }
    return { kind: 'saved', store: next };
  };

  return {
    load: () => adapter.withExclusive(load),
    saveIfRevision: (store, expectedRevision) => adapter.withExclusive(() => save(store, expectedRevision)),
  };
}
