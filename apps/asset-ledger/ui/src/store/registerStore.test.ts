import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LedgerCall } from '../ledgerCall';
import type { Asset, RegisterDocument } from '../model';
import { systemClock, createRegisterStore, RegisterCorruptedError, type StoreDeps } from './registerStore';

// A fake bridge: a folder of register files in memory, every call noted,
// and an answer that can be made to refuse with a native text.
function fakeBridge(files: Record<string, unknown> = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const refusals: Record<string, string> = {};
  const backups: Array<{ filename: string; data: RegisterDocument }> = [];
  const call = (async (name: string, args: Record<string, unknown> = {}) => {
    calls.push([name, args]);
    if (refusals[name]) throw { code: 'ASSET_LEDGER_COMMAND_FAILED', message: refusals[name] };
    switch (name) {
      case 'load_register': {
        const data = files[args.path as string];
        return data === undefined ? { status: 'corrupted', backupAvailable: false } : { status: 'ok', data, backupAvailable: false };
      }
      case 'save_register':
        files[args.path as string] = args.data;
        return null;
      case 'create_register':
        files['/c/new.json'] = { schemaVersion: 1, assets: [] };
        return '/c/new.json';
      case 'backup_active_register':
        backups.push({ filename: args.filename as string, data: args.data as RegisterDocument });
        return null;
      default:
        throw `no answer for ${name}`;
    }
  }) as LedgerCall;
  const saves = () => calls.filter(([n]) => n === 'save_register').length;
  return { call, calls, refusals, backups, files, saves };
}

const asset = (over: Partial<Asset>): Asset =>
  ({ code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', cost: 1000, usefulLife: 3, purchaseDate: '2025-04-01', ...over }) as Asset;

const registerFile = (over: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  fyEndMonth: 2,
  taxRate: 27,
  registerSettings: { companyName: 'Acme', financialYearEnd: 2 },
  assets: [asset({})],
  ...over,
});

// 10 June 2025, inside FY2026 for a February year end.
const june = new Date('2025-06-10T09:00:00Z');

function storeOver(bridge: ReturnType<typeof fakeBridge>, extra: Partial<StoreDeps> = {}) {
  return createRegisterStore({ call: bridge.call, clock: { ...systemClock, now: () => new Date() }, log: () => undefined, ...extra });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(june);
});
afterEach(() => vi.useRealTimers());

// Two windows over one file: each save names the revision its window read,
// as the program checks it.
function sharedFile(initial: Record<string, unknown>) {
  const file = { data: { ...initial, revision: 3 } as Record<string, unknown> };
  const stale =
    "Another window saved this register after this window read it, so this change was not saved over that window's work. This window now shows what it saved; your changes are kept here: save them again to add them.";
  const window = () =>
    (async (name: string, args: Record<string, unknown> = {}) => {
      if (name === 'load_register') return { status: 'ok', data: file.data, backupAvailable: false };
      if (name === 'save_register') {
        if (args.revision !== file.data.revision) throw { code: 'ASSET_LEDGER_COMMAND_FAILED', message: stale };
        file.data = { ...(args.data as Record<string, unknown>), revision: (args.revision as number) + 1 };
        return file.data.revision;
      }
      throw `no answer for ${name}`;
    }) as LedgerCall;
  return { file, window, stale };
}

describe('two windows on one register', () => {
  it.each([
    ['A saves first', true],
    ['B saves first', false],
  ])('%s: the later save is refused in words, the earlier asset kept and shown, and saving again adds the later one', async (_, aFirst) => {
    const shared = sharedFile(registerFile());
    const a = createRegisterStore({ call: shared.window(), clock: systemClock, log: () => undefined });
    const b = createRegisterStore({ call: shared.window(), clock: systemClock, log: () => undefined });
    await a.actions.loadRegister('/c/acme.json');
    await b.actions.loadRegister('/c/acme.json');
    const [first, second] = aFirst ? [a, b] : [b, a];
    const later = asset({ code: '', name: 'Second window', purchaseDate: '2025-05-02' });
    await first.actions.addAsset(asset({ code: '', name: 'First window', purchaseDate: '2025-05-01' }));
    await expect(second.actions.addAsset(later)).rejects.toMatchObject({ message: shared.stale });
    const names = () => (shared.file.data.assets as Asset[]).map((x) => x.name);
    expect(names()).toEqual(['Laptop', 'First window']);
    expect(shared.file.data.revision).toBe(4);
    expect(second.getState().error).toBe(shared.stale);
    // The refused window now shows the first window's asset; its own is saved on the next try.
    expect(second.getState().register!.assets.map((x) => x.name)).toEqual(['Laptop', 'First window']);
    await second.actions.addAsset(later);
    expect(names()).toEqual(['Laptop', 'First window', 'Second window']);
    expect(new Set((shared.file.data.assets as Asset[]).map((x) => x.code)).size).toBe(3);
    expect(shared.file.data.revision).toBe(5);
    // The first window, now behind, is refused in its turn and nothing is lost.
    await expect(first.actions.updateAsset('COMP0001', { name: 'Renamed' }, 'r')).rejects.toMatchObject({ message: shared.stale });
    expect(names()).toEqual(['Laptop', 'First window', 'Second window']);
  });
});

describe('the save cycle', () => {
  it('keeps the register shown when the save is refused, with the native text as the error', async () => {
    const bridge = fakeBridge({ '/c/acme.json': registerFile() });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    const before = store.getState().register;
    bridge.refusals.save_register = 'Asset #1 (COMP0001): cost cannot be negative.';
    await expect(store.actions.updateAsset('COMP0001', { cost: -5 }, 'typo')).rejects.toMatchObject({
      message: 'Asset #1 (COMP0001): cost cannot be negative.',
    });
    const after = store.getState();
    expect(after.register).toBe(before);
    expect(after.isSaving).toBe(false);
    expect(after.error).toBe('Asset #1 (COMP0001): cost cannot be negative.');
  });

  it('shows a change only after the whole document is saved', async () => {
    const bridge = fakeBridge({ '/c/acme.json': registerFile() });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    await store.actions.updateAsset('COMP0001', { name: 'Desk laptop' }, 'Renamed');
    const saved = bridge.calls.find(([n]) => n === 'save_register')![1];
    expect(saved.path).toBe('/c/acme.json');
    expect((saved.data as RegisterDocument).assets[0]!.name).toBe('Desk laptop');
    expect(store.getState().register).toBe(saved.data);
    const entry = store.getState().register!.assets[0]!.changeHistory!.at(-1)!;
    expect(entry).toEqual({ timestamp: '2025-06-10 09:00:00', field: 'name', oldValue: 'Laptop', newValue: 'Desk laptop', reason: 'Renamed' });
  });

  it('refuses a disposal dated in the previous financial year with the capture-window text and saves nothing', async () => {
    const bridge = fakeBridge({ '/c/acme.json': registerFile({ assets: [asset({ purchaseDate: '2024-04-01' })] }) });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    await expect(store.actions.disposeAsset('COMP0001', 100, '2025-01-15', -200)).rejects.toThrow(
      'Disposal date must fall in FY2026 (01/03/2025 to 28/02/2026), the financial year this register is open for capture in. Change the working year in Register settings to capture a different year.',
    );
    expect(bridge.saves()).toBe(0);
    expect(store.getState().register!.assets[0]!.disposed).toBeUndefined();
  });

  it('takes the tax position of a disposed asset and refuses every other change to it', async () => {
    const sold = asset({ purchaseDate: '2024-04-01', taxUnconfirmed: true, disposed: true, disposalDate: '2025-05-01', proceeds: 100, status: 'Disposed' });
    const bridge = fakeBridge({ '/c/acme.json': registerFile({ assets: [sold] }) });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    const locked = 'Disposed assets are locked. Use Reverse Disposal to make a correction.';
    await expect(store.actions.updateAssetsBulk(['COMP0001'], { cost: 900 }, 'typo')).rejects.toThrow(locked);
    await expect(store.actions.updateAssetsBulk(['COMP0001'], { taxTreatment: 'Section 11(e) wear-and-tear', proceeds: 0 }, 'mixed')).rejects.toThrow(locked);
    expect(bridge.saves()).toBe(0);
    await store.actions.updateAssetsBulk(['COMP0001'], { noAllowanceDeclared: true, taxUnconfirmed: undefined }, 'No allowance declared');
    const saved = store.getState().register!.assets[0]!;
    expect([saved.noAllowanceDeclared, saved.taxUnconfirmed, saved.disposed, saved.proceeds]).toEqual([true, undefined, true, 100]);
    expect(saved.changeHistory!.map((e) => e.field)).toEqual(['noAllowanceDeclared', 'taxUnconfirmed']);
  });

  it('marks every year-history entry restated by a correction of misclassification', async () => {
    const history = [
      { fyYear: 2024, closedOn: '2024-03-10' },
      { fyYear: 2025, closedOn: '2025-03-10' },
    ];
    const bridge = fakeBridge({ '/c/acme.json': registerFile({ yearHistory: history, workingFyYear: 2026 }) });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    await store.actions.applyAssetReclassification('comp0001', 'Office equipment', 'Wrong class at capture', { mode: 'correction' });
    const saved = store.getState().register!;
    expect(saved.assets[0]!.assetClass).toBe('Office equipment');
    expect(saved.yearHistory).toEqual(history.map((h) => ({ ...h, restatedOn: '2025-06-10' })));
  });
});

describe('opening a register', () => {
  it('raises the corrupted-register error for a blank file without a backup', async () => {
    const bridge = fakeBridge();
    const store = storeOver(bridge);
    const opening = store.actions.loadRegister('/c/blank.json');
    await expect(opening).rejects.toBeInstanceOf(RegisterCorruptedError);
    await expect(opening).rejects.toThrow('Register file is corrupted and no valid backup was found.');
    expect(store.getState()).toMatchObject({ register: null, isLoading: false, error: 'Register file is corrupted and no valid backup was found.' });
  });

  it('sets up a diminishing-balance register only with a rate and the confirmation', async () => {
    const bridge = fakeBridge();
    const store = storeOver(bridge);
    const setup = { companyName: 'Acme', fyEndMonth: 2, taxRate: 27, isFarmingEntity: false, depreciationConvention: 'Monthly' } as const;
    for (const bad of [{ diminishingBalanceRate: 20 }, { diminishingBalanceRate: 0, depreciationPatternConfirmed: true }]) {
      await expect(store.actions.setupRegister({ ...setup, depreciationMethod: 'DiminishingBalance', ...bad })).rejects.toThrow(
        'An explicit valid diminishing-balance rate and consumption-pattern confirmation are required.',
      );
    }
    expect(bridge.calls).toEqual([]);
    const path = await store.actions.setupRegister({
      ...setup,
      depreciationMethod: 'DiminishingBalance',
      diminishingBalanceRate: 20,
      depreciationPatternConfirmed: true,
    });
    const saved = bridge.files[path] as RegisterDocument;
    expect(saved.workingFyYear).toBe(2026);
    expect(saved.registerSettings).toMatchObject({ defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 20, bookDepreciationVersion: 1 });
    expect(saved.registerAuditLog![0]!.field).toBe('original_book_depreciation_policy');
    expect(store.getState().activeRegisterPath).toBe(path);
  });
});

describe('the bulk import', () => {
  it('keeps A001 for the first of " a001 " and "A001" and gives the second a fresh code of its class', async () => {
    const bridge = fakeBridge({ '/c/acme.json': registerFile({ assets: [] }) });
    const store = storeOver(bridge);
    await store.actions.loadRegister('/c/acme.json');
    await store.actions.bulkImportAssets([
      { code: ' a001 ', name: 'One', assetClass: 'Computer', cost: 10 },
      { code: 'A001', name: 'Two', assetClass: 'Computer', cost: 20 },
    ]);
    const assets = store.getState().register!.assets;
    expect(assets.map((a) => a.code)).toEqual(['A001', 'COMP0001']);
    expect(assets.map((a) => [a.origin, a.isImported])).toEqual([
      ['imported', true],
      ['imported', true],
    ]);
    expect(assets[0]!.changeHistory![0]).toMatchObject({ field: 'created', reason: 'Asset imported from historical CSV' });
    expect(bridge.saves()).toBe(1);
  });
});

describe('the automatic backup', () => {
  it('backs up at 5 minutes and at 2 hours under the file name', async () => {
    const bridge = fakeBridge({ 'C:\\data\\clients\\acme.json': registerFile() });
    const store = storeOver(bridge, { clock: systemClock });
    await store.actions.loadRegister('C:\\data\\clients\\acme.json');
    await vi.advanceTimersByTimeAsync(299_999);
    expect(bridge.backups).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.backups.map((b) => b.filename)).toEqual(['acme.json']);
    expect(store.getState().lastBackupAt).toEqual(new Date(june.getTime() + 300_000));
    await vi.advanceTimersByTimeAsync(7_200_000 - 300_000 + 300_000);
    expect(bridge.backups.length).toBe(2);
    expect(bridge.backups[1]!.data).toBe(store.getState().register);
  });

  it('never backs up a register closed within five minutes, nor after it is closed', async () => {
    const bridge = fakeBridge({ '/c/acme.json': registerFile() });
    const store = storeOver(bridge, { clock: systemClock });
    await store.actions.loadRegister('/c/acme.json');
    await vi.advanceTimersByTimeAsync(299_000);
    store.actions.closeRegister();
    await vi.advanceTimersByTimeAsync(3 * 7_200_000);
    expect(bridge.backups).toEqual([]);
    expect(store.getState().register).toBeNull();
  });
});
