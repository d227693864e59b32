// The register store: the one register open in the page, with its file
// path, and the only place that changes it. Every change is computed from
// the register held when the action is called, the whole document is saved
// with `save_register`, and only a successful save is shown. The store also
// opens, creates, sets up, restores and closes registers and backs the open
// register up on its own timers.

import type { LedgerCall } from '../ledgerCall';
import { failureText } from '../ledgerCall';
import type { LoadResponse } from '../records';
import {
  applyPatch,
  assertDatesUnchanged,
  assertNotDisposed,
  assertWipEditAllowed,
  cancelWipAsset,
  captureWindow,
  checkAcquisitionDates,
  checkReadyForUseDate,
  checkTransferInWorkingYear,
  confirmClassChange,
  createAssetCodeAllocator,
  electTakeOnTaxDeferral as electDeferral,
  financialYearInProgress,
  firstAcquisitionProblem,
  leaseholdClass,
  markAllYearsRestated,
  markRestatedYears,
  nextAssetCode,
  normaliseRegister,
  recordDisposal,
  recordStamp,
  reclassifyAsset,
  registerFyEndMonth,
  rejectWipClassForCapture,
  retiredCodes,
  reverseAssetAcquisition as reverseAcquisition,
  reverseDepreciationComplete,
  reverseRecordedDisposal,
  reverseTransfer,
  setupRegisterDocument,
  setWorkingYear as moveWorkingYear,
  taxAttestationEntry,
  transferFromWip,
  validateInitialWorkingYear,
  applyAssetEstimateChange as changeEstimate,
  applyRegisterSettingsChanges as changeSettings,
  type Asset,
  type AssetEstimateChange,
  type AssetPatch,
  type BookMethod,
  type ChangeEntry,
  type DisposalDetails,
  type DisposalImpact,
  type Outcome,
  type RegisterDocument,
  type RegisterSettingsChange,
} from '../model';
import { todayIso } from '../reports/schedule';

// ---- State ------------------------------------------------------------------------

export interface RegisterStoreState {
  register: RegisterDocument | null;
  activeRegisterPath: string | null;
  isLoading: boolean;
  isSaving: boolean;
  error: string | null;
  lastBackupAt: Date | null;
}

export const initialStoreState: RegisterStoreState = {
  register: null,
  activeRegisterPath: null,
  isLoading: false,
  isSaving: false,
  error: null,
  lastBackupAt: null,
};

export type StoreChange =
  | { type: 'SET_LOADING'; value: boolean }
  | { type: 'SET_SAVING'; value: boolean }
  | { type: 'SET_ERROR'; value: string | null }
  | { type: 'SET_LAST_BACKUP'; value: Date }
  | { type: 'REGISTER_LOADED'; register: RegisterDocument; path: string }
  | { type: 'REGISTER_UPDATED'; register: RegisterDocument }
  | { type: 'REGISTER_CLEARED' };

export function storeReducer(state: RegisterStoreState, change: StoreChange): RegisterStoreState {
  switch (change.type) {
    case 'SET_LOADING':
      return { ...state, isLoading: change.value };
    case 'SET_SAVING':
      return { ...state, isSaving: change.value };
    case 'SET_ERROR':
      return { ...state, error: change.value, isLoading: false, isSaving: false };
    case 'SET_LAST_BACKUP':
      return { ...state, lastBackupAt: change.value };
    case 'REGISTER_LOADED':
      return { ...state, register: change.register, activeRegisterPath: change.path, isLoading: false, error: null, lastBackupAt: null };
    case 'REGISTER_UPDATED':
      return { ...state, register: change.register, isSaving: false };
    case 'REGISTER_CLEARED':
      return initialStoreState;
  }
}

// ---- Errors, constants, markers --------------------------------------------------------

export class RegisterCorruptedError extends Error {
  readonly registerPath: string;
  readonly backupAvailable: boolean;
  readonly backupPath: string | null;
  /** What is wrong with the file, in words after "it"; null when not known. */
  readonly reason: string | null;
  constructor(registerPath: string, backupAvailable: boolean, backupPath: string | null, reason: string | null = null) {
    super(
      backupAvailable
        ? 'Register file is corrupted. A backup is available.'
        : 'Register file is corrupted and no valid backup was found.',
    );
    this.name = 'RegisterCorruptedError';
    this.registerPath = registerPath;
    this.backupAvailable = backupAvailable;
    this.backupPath = backupPath;
    this.reason = reason;
  }
}

/** Whether a save's refusal says that another window saved the register first. */
export const isStaleSaveRefusal = (message: string | null): boolean =>
  message !== null && message.startsWith('Another window saved this register');

export const firstBackupDelayMs = 300_000;
export const backupIntervalMs = 7_200_000;
export const sessionMarkerKey = 'ledvik.ldg.session.openRegisterPath.v1';

/** The file name of a path: its last part after splitting at both separators. */
export function registerFileName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? path;
}

/** The reason of an imported record's first history entry. */
export function importProvenanceText(record: { takeOnSource?: unknown; takeOnDate?: unknown }): string {
  if (record.takeOnSource !== 'imported_opening_balance') return 'Asset imported from historical CSV';
  return typeof record.takeOnDate === 'string' && record.takeOnDate !== ''
    ? `Asset imported as a take-on opening balance at ${record.takeOnDate}` // stored form
    : 'Asset imported as a take-on opening balance';
}

// ---- What the store is given ------------------------------------------------------------

/** The store's clock: the time, and timers that return their own cancel. */
export interface StoreClock {
  now(): Date;
  after(ms: number, run: () => void): () => void;
  every(ms: number, run: () => void): () => void;
}

export const systemClock: StoreClock = {
  now: () => new Date(),
  after(ms, run) {
    const id = setTimeout(run, ms);
    return () => clearTimeout(id);
  },
  every(ms, run) {
    const id = setInterval(run, ms);
    return () => clearInterval(id);
  },
};

export interface MarkerStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface StoreDeps {
  call: LedgerCall;
  clock?: StoreClock;
  /** The web view's session storage; none in tests that do not look. */
  session?: MarkerStorage | null;
  log?: (line: string) => void;
}

// ---- Action inputs -------------------------------------------------------------------------

export interface SetupInput {
  companyName: string;
  fyEndMonth: number;
  workingFyYear?: number | null;
  taxRate: number | null;
  isFarmingEntity: boolean;
  depreciationConvention: string;
  depreciationMethod?: BookMethod;
  diminishingBalanceRate?: number;
  depreciationPatternConfirmed?: boolean;
}

export const diminishingSetupMessage = 'An explicit valid diminishing-balance rate and consumption-pattern confirmation are required.';

export interface AttestationOption {
  recordLeaseholdTaxAttestation?: boolean;
}

export interface UpdateOptions extends AttestationOption {
  reverseDepreciationCompleteAtTakeOn?: boolean;
}

export interface EstimateOptions {
  reverseDepreciationComplete?: boolean;
  recordTaxAttestation?: boolean;
}

export type ImportRecord = Partial<Asset> & { code?: string; changeHistory?: ChangeEntry[] };

export interface TaxUpdate {
  code: string;
  fields: Record<string, unknown>;
}

/** A change computed from the register, to be saved with an optional effective date. */
interface Computed {
  register: RegisterDocument;
  effectiveDate?: string | undefined;
  /** Save only when the register changed. */
  onlyWhenChanged?: boolean;
}

const fail = (message: string): never => {
  throw new Error(message);
};
const must = <T>(outcome: Outcome<T>): T => (outcome.ok ? outcome.value : fail(outcome.message));
const attests = (options: AttestationOption | undefined, assetClass: unknown) =>
  options?.recordLeaseholdTaxAttestation === true && assetClass === leaseholdClass;

// ---- The store ------------------------------------------------------------------------------

export type RegisterStore = ReturnType<typeof createRegisterStore>;

export function createRegisterStore(deps: StoreDeps) {
  const clock = deps.clock ?? systemClock;
  const log = deps.log ?? ((line: string) => console.info(line));
  let state = initialStoreState;
  const listeners = new Set<() => void>();
  let cancelBackups: Array<() => void> = [];

  const dispatch = (change: StoreChange) => {
    state = storeReducer(state, change);
    for (const l of listeners) l();
  };
  const today = () => todayIso(clock.now());
  const stamp = () => recordStamp(clock.now());

  const setMarker = (path: string) => {
    try {
      deps.session?.setItem(sessionMarkerKey, path);
    } catch {
      // The marker is for support only.
    }
  };
  const removeMarker = () => {
    try {
      deps.session?.removeItem(sessionMarkerKey);
    } catch {
      // As above.
    }
  };

  const stopBackups = () => {
    for (const cancel of cancelBackups) cancel();
    cancelBackups = [];
  };
  const backUp = async (path: string) => {
    const held = state.register;
    if (held === null || state.activeRegisterPath !== path) return;
    try {
      await deps.call('backup_active_register', { filename: registerFileName(path), data: held });
      if (state.activeRegisterPath === path) dispatch({ type: 'SET_LAST_BACKUP', value: clock.now() });
    } catch {
      // A failed backup is not shown; the next one tries again.
    }
  };
  const startBackups = (path: string) => {
    stopBackups();
    cancelBackups = [clock.after(firstBackupDelayMs, () => void backUp(path)), clock.every(backupIntervalMs, () => void backUp(path))];
  };

  const opened = (register: RegisterDocument, path: string) => {
    dispatch({ type: 'REGISTER_LOADED', register, path });
    setMarker(path);
    startBackups(path);
  };

  /** Runs a lifecycle step: loading on, the error cleared; a failure goes to `error` and on to the caller. */
  const lifecycle = async <T>(work: () => Promise<T>): Promise<T> => {
    // The error is cleared first: clearing it also clears the loading flag.
    dispatch({ type: 'SET_ERROR', value: null });
    dispatch({ type: 'SET_LOADING', value: true });
    try {
      return await work();
    } catch (error) {
      dispatch({ type: 'SET_ERROR', value: failureText(error) });
      throw error;
    }
  };

  // The revision of the open register's file as this page last read or
  // wrote it: a save names it, and is refused when another window has saved
  // the file since.
  let readAt = 0;
  const revisionOf = (raw: unknown): number => {
    const revision = typeof raw === 'object' && raw !== null ? (raw as { revision?: unknown }).revision : undefined;
    return typeof revision === 'number' && Number.isSafeInteger(revision) && revision >= 0 ? revision : 0;
  };

  const readLoaded = async (path: string): Promise<{ register: RegisterDocument; revision: number }> => {
    const response: LoadResponse = await deps.call('load_register', { path });
    if (response.status === 'ok' && response.data !== undefined && response.data !== null) {
      return { register: normaliseRegister(response.data), revision: revisionOf(response.data) };
    }
    throw new RegisterCorruptedError(path, response.backupAvailable === true, response.backupPath ?? null, response.reason ?? null);
  };
  const openRead = (read: { register: RegisterDocument; revision: number }, path: string) => {
    readAt = read.revision;
    opened(read.register, path);
  };

  /** Reads the open register's file again after another window saved it; a failure leaves what is shown. */
  const catchUp = async (path: string) => {
    try {
      const read = await readLoaded(path);
      if (state.activeRegisterPath !== path) return;
      readAt = read.revision;
      dispatch({ type: 'REGISTER_UPDATED', register: read.register });
    } catch {
      // The refusal is still told; the next save tries again.
    }
  };

  /** The save cycle every change action ends with. */
  const save = async (computed: Computed, from: RegisterDocument) => {
    const path = state.activeRegisterPath;
    if (path === null) return;
    if (computed.onlyWhenChanged && computed.register === from) return;
    dispatch({ type: 'SET_SAVING', value: true });
    const register =
      computed.effectiveDate !== undefined && computed.effectiveDate !== ''
        ? markRestatedYears(computed.register, computed.effectiveDate, today())
        : computed.register;
    try {
      const written: unknown = await deps.call('save_register', { path, data: register, revision: readAt });
      readAt = typeof written === 'number' ? written : readAt + 1;
    } catch (error) {
      const message = failureText(error);
      // Another window saved first: this window now shows what it saved, and
      // the change, still held by the form that asked for it, can be saved
      // again over it.
      if (isStaleSaveRefusal(message)) await catchUp(path);
      dispatch({ type: 'SET_ERROR', value: message });
      throw error;
    }
    dispatch({ type: 'REGISTER_UPDATED', register });
  };

  /** A change action: nothing without a register; a refusal raises its message and saves nothing. */
  const change = async (compute: (register: RegisterDocument) => Computed): Promise<void> => {
    const register = state.register;
    if (register === null) return;
    await save(compute(register), register);
  };

  const windowOf = (register: RegisterDocument) => captureWindow(registerFyEndMonth(register), today(), register.workingFyYear);
  const withAssets = (register: RegisterDocument, assets: Asset[]): RegisterDocument => ({ ...register, assets });
  const findAsset = (register: RegisterDocument, code: string) => register.assets.find((a) => a.code === code) ?? fail('Asset not found.');

  /** The patch applied to an asset with one history entry per key, then the attestation when asked. */
  const patched = (asset: Asset, patch: AssetPatch, reason: string, options: UpdateOptions | undefined): Asset => {
    must(assertWipEditAllowed(asset, patch));
    must(assertNotDisposed(asset, patch));
    const time = stamp();
    const entries: ChangeEntry[] = Object.entries(patch).map(([field, value]) => ({
      timestamp: time,
      field,
      oldValue: (asset as unknown as Record<string, unknown>)[field] ?? null,
      newValue: value ?? null,
      reason,
    }));
    let next: Asset = { ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), ...entries] };
    if (attests(options, next.assetClass)) next = { ...next, changeHistory: [...next.changeHistory!, taxAttestationEntry(clock.now())] };
    if (options?.reverseDepreciationCompleteAtTakeOn) next = must(reverseDepreciationComplete(next, reason, clock.now()));
    return next;
  };

  const actions = {
    async loadRegister(path: string): Promise<void> {
      await lifecycle(async () => openRead(await readLoaded(path), path));
    },



    async restoreRegisterFromBackup(path: string): Promise<void> {
      await lifecycle(async () => {
        const restored = await deps.call('restore_register_from_backup', { registerPath: path });
        openRead({ register: normaliseRegister(restored), revision: revisionOf(restored) }, path);
      });
    },

    async createRegister(companyName: string): Promise<string> {
      return lifecycle(async () => {
        const path = await deps.call('create_register', { companyName });
        openRead(await readLoaded(path), path);
        return path;
      });
    },

    async setupRegister(input: SetupInput): Promise<string> {
      const year = input.workingFyYear ?? financialYearInProgress(input.fyEndMonth, today());
      const initial = validateInitialWorkingYear(year, input.fyEndMonth, today());
      if (!initial.ok) throw new Error(initial.message);
      const method = input.depreciationMethod ?? 'StraightLine';
      if (method === 'DiminishingBalance') {
        const rate = input.diminishingBalanceRate;
        const valid = typeof rate === 'number' && Number.isFinite(rate) && rate > 0 && rate <= 100;
        if (!valid || input.depreciationPatternConfirmed !== true) throw new Error(diminishingSetupMessage);
      }
      return lifecycle(async () => {
        const path = await deps.call('create_register', { companyName: input.companyName });
        const document = setupRegisterDocument(
          {
            companyName: input.companyName,
            fyEndMonth: input.fyEndMonth,
            workingFyYear: year,
            taxRate: input.taxRate,
            isFarmingEntity: input.isFarmingEntity,
            depreciationConvention: input.depreciationConvention,
            defaultDepreciationMethod: method,
            ...(method === 'DiminishingBalance' ? { diminishingBalanceRate: input.diminishingBalanceRate! } : {}),
          },
          clock.now(),
        );
        const written: unknown = await deps.call('save_register', { path, data: document, revision: 0 });
        openRead({ register: document, revision: typeof written === 'number' ? written : 1 }, path);
        return path;
      });
    },

    closeRegister(callers = 'closeRegister'): void {
      const path = state.activeRegisterPath;
      stopBackups();
      removeMarker();
      log(`[LDG][register-close] closed ${path ?? '(none)'}; called from ${callers}`);
      dispatch({ type: 'REGISTER_CLEARED' });
    },

    addAsset(asset: Asset, options?: AttestationOption): Promise<void> {
      return change((register) => {
        must(rejectWipClassForCapture(asset.assetClass));
        const problem = firstAcquisitionProblem(checkAcquisitionDates(asset, windowOf(register)));
        if (problem !== undefined) fail(problem);
        const code = nextAssetCode(register.assets, asset.assetClass, retiredCodes(register));
        const origin = typeof asset.origin === 'string' && asset.origin !== '' ? asset.origin : 'manual';
        const history: ChangeEntry[] = [
          { timestamp: stamp(), field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' },
        ];
        if (attests(options, asset.assetClass)) history.push(taxAttestationEntry(clock.now()));
        const added: Asset = { ...asset, code, origin, isImported: asset.isImported ?? false, changeHistory: history };
        return { register: withAssets(register, [...register.assets, added]), effectiveDate: asset.purchaseDate };
      });
    },

    updateAsset(code: string, patch: AssetPatch, reason: string, options?: UpdateOptions): Promise<void> {
      return change((register) => {
        must(assertDatesUnchanged(patch));
        const position = register.assets.findIndex((a) => a.code === code);
        if (position < 0) return { register };
        const next = patched(register.assets[position]!, patch, reason, options);
        return { register: withAssets(register, register.assets.map((a, i) => (i === position ? next : a))) };
      });
    },

    updateAssetsBulk(codes: readonly string[], patch: AssetPatch, reason: string): Promise<void> {
      if (codes.length === 0) return Promise.resolve();
      return change((register) => {
        must(assertDatesUnchanged(patch));
        const wanted = new Set(codes);
        const assets = register.assets.map((a) => (typeof a.code === 'string' && wanted.has(a.code) ? patched(a, patch, reason, undefined) : a));
        return { register: withAssets(register, assets) };
      });
    },

    electTakeOnTaxDeferral(electedOn: string): Promise<void> {
      return change((register) => ({ register: electDeferral(register, electedOn, stamp()) }));
    },

    transferWipAsset(code: string, readyDate: string, destinationClass?: string): Promise<void> {
      return change((register) => {
        const asset = findAsset(register, code);
        must(checkReadyForUseDate(asset, readyDate, windowOf(register)));
        const moved = must(
          transferFromWip(asset, readyDate, {
            ...(destinationClass !== undefined ? { destinationAssetClass: destinationClass } : {}),
            isFarmingEntity: register.registerSettings.isFarmingEntity,
            todayIso: today(),
            now: clock.now(),
          }),
        );
        return { register: withAssets(register, register.assets.map((a) => (a === asset ? moved : a))), effectiveDate: readyDate };
      });
    },

    reverseWipTransfer(code: string, reason: string): Promise<void> {
      return change((register) => {
        const asset = findAsset(register, code);
        const back = must(reverseTransfer(asset, reason, clock.now()));
        return { register: withAssets(register, register.assets.map((a) => (a === asset ? back : a))) };
      });
    },

    applyAssetEstimateChange(code: string, params: AssetEstimateChange, reason: string, options: EstimateOptions = {}): Promise<void> {
      return change((register) => {
        const next = must(changeEstimate(register, code, params, reason, { ...options, now: clock.now(), today: today() }));
        const wanted = code.toLowerCase();
        const asset = next.assets.find((a) => typeof a.code === 'string' && a.code.toLowerCase() === wanted);
        return { register: next, effectiveDate: asset?.estimateChangeDate };
      });
    },

    applyAssetReclassification(
      code: string,
      newClass: string,
      reason: string,
      presentation: { mode?: unknown; effectiveDate?: unknown } | null | undefined,
      historyIndex?: number,
    ): Promise<void> {
      return change((register) => {
        const wanted = code.toLowerCase();
        const position = register.assets.findIndex((a) => typeof a.code === 'string' && a.code.toLowerCase() === wanted);
        if (position < 0) fail('Asset not found.');
        must(checkTransferInWorkingYear(presentation, windowOf(register)));
        let next: RegisterDocument;
        if (historyIndex !== undefined) {
          if (presentation === null || presentation === undefined) fail('Confirm the classification mode.');
          const confirmed = must(confirmClassChange(register.assets[position]!, historyIndex, presentation, reason, clock.now()));
          next = withAssets(register, register.assets.map((a, i) => (i === position ? confirmed : a)));
        } else {
          next = withAssets(register, must(reclassifyAsset(register.assets, code, { newAssetClass: newClass, reason, presentation }, clock.now())).assets);
        }
        if (presentation?.mode === 'correction') return { register: markAllYearsRestated(next, today()) };
        const dated = presentation?.mode === 'transfer' && typeof presentation.effectiveDate === 'string';
        return { register: next, effectiveDate: dated ? (presentation.effectiveDate as string) : undefined };
      });
    },

    setWorkingYear(year: number, reason: string): Promise<void> {
      return change((register) => ({
        register: must(moveWorkingYear(register, year, reason, { today: today(), timestamp: stamp() })),
        onlyWhenChanged: true,
      }));
    },

    applyRegisterSettingsChanges(settingsChange: RegisterSettingsChange, reason = ''): Promise<void> {
      return change((register) => ({ register: must(changeSettings(register, settingsChange, reason, stamp())), onlyWhenChanged: true }));
    },

    reverseAssetAcquisition(code: string, declaredBy: string, reason: string): Promise<void> {
      return change((register) => ({ register: must(reverseAcquisition(register, code, declaredBy, reason, clock.now())) }));
    },

    removeAsset(code: string): Promise<void> {
      return change((register) => ({ register: withAssets(register, must(cancelWipAsset(register.assets, code))) }));
    },

    disposeAsset(
      code: string,
      proceeds: number,
      disposalDate: string,
      profitLoss: number,
      impact?: DisposalImpact,
      details?: DisposalDetails,
    ): Promise<void> {
      return change((register) => {
        findAsset(register, code);
        const entry = { proceeds, disposalDate, profitLoss, ...(impact ? { impact } : {}), ...(details ? { details } : {}) };
        return { register: withAssets(register, must(recordDisposal(register.assets, code, entry, windowOf(register), clock.now()))), effectiveDate: disposalDate };
      });
    },

    reverseDisposal(code: string, reason: string): Promise<void> {
      return change((register) => {
        const former = register.assets.find((a) => a.code === code)?.disposalDate;
        return { register: withAssets(register, must(reverseRecordedDisposal(register.assets, code, reason, clock.now()))), effectiveDate: former };
      });
    },

    bulkImportAssets(records: readonly ImportRecord[], taxUpdates: readonly TaxUpdate[] = [], options?: AttestationOption): Promise<void> {
      return change((register) => {
        const time = stamp();
        const retired = retiredCodes(register);
        const used = new Set([...register.assets.map((a) => a.code), ...retired].filter((c): c is string => typeof c === 'string').map((c) => c.toUpperCase()));
        const allocator = createAssetCodeAllocator(register.assets, retired);
        const assets = [...register.assets];
        for (const record of records) {
          const className = String(record.assetClass ?? '');
          let code = typeof record.code === 'string' ? record.code.trim().toUpperCase() : '';
          if (code === '' || used.has(code)) code = allocator.next(className);
          used.add(code);
          allocator.add(code);
          const origin = typeof record.origin === 'string' && record.origin !== '' ? record.origin : 'imported';
          const history: ChangeEntry[] = [
            { timestamp: time, field: 'created', oldValue: null, newValue: 'created', reason: importProvenanceText(record) },
            ...(record.changeHistory ?? []),
          ];
          if (attests(options, className)) history.push(taxAttestationEntry(clock.now()));
          assets.push({ ...(record as Asset), code, origin, isImported: record.isImported ?? origin !== 'manual', changeHistory: history });
        }
        for (const update of taxUpdates) {
          const wanted = update.code.toLowerCase();
          for (let i = 0; i < assets.length; i++) {
            const asset = assets[i]!;
            if (typeof asset.code !== 'string' || asset.code.toLowerCase() !== wanted) continue;
            const entries: ChangeEntry[] = Object.entries(update.fields).map(([field, value]) => ({
              timestamp: time,
              field,
              oldValue: (asset as unknown as Record<string, unknown>)[field] ?? null,
              newValue: value ?? null,
              reason: 'Tax data merged from historical CSV import',
            }));
            if (attests(options, asset.assetClass)) entries.push(taxAttestationEntry(clock.now()));
            assets[i] = { ...applyPatch(asset, update.fields as AssetPatch), changeHistory: [...(asset.changeHistory ?? []), ...entries] };
          }
        }
        return { register: withAssets(register, assets) };
      });
    },
  };

  /** At start-up: a marker left by an earlier page of this session is reported, never reopened. */
  const reportLeftMarker = () => {
    try {
      const left = deps.session?.getItem(sessionMarkerKey);
      if (left) log(`[LDG][register-open] a register was open before this page loaded (${left}); starting at the register picker`);
    } catch {
      // Nothing to report.
    }
  };

  return {
    getState: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    actions,
    reportLeftMarker,
    dispose: stopBackups,
  };
}

export type RegisterActions = RegisterStore['actions'];
