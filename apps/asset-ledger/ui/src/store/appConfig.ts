// The configuration provider's state and actions: the configuration read
// leniently, the register list of the clients folder and the clients folder
// itself, loaded together by `refresh`. Every load forces the light theme.

import type { LedgerCall } from '../ledgerCall';
import { failureText } from '../ledgerCall';
import type { AppConfig, RegisterSummary } from '../records';

export const themeStorageKey = 'ledvik-theme';

export const defaultAppConfig: AppConfig = {
  storageDirectory: null,
  theme: 'light',
  totalRegistersCreated: 0,
  eulaAccepted: false,
  eulaVersionAccepted: null,
};

type Json = Record<string, unknown>;
const either = (source: Json, a: string, b: string) => (source[a] !== undefined ? source[a] : source[b]);

/** The configuration as the page reads it: lenient, without the currency (the native default fills it). */
export function readAppConfig(raw: unknown): AppConfig {
  const source: Json = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Json) : {};
  const directory = either(source, 'storageDirectory', 'storage_directory');
  const total = either(source, 'totalRegistersCreated', 'total_registers_created');
  const accepted = either(source, 'eulaAccepted', 'eula_accepted');
  const version = either(source, 'eulaVersionAccepted', 'eula_version_accepted');
  return {
    storageDirectory: typeof directory === 'string' ? directory : null,
    theme: typeof source.theme === 'string' ? source.theme : 'light',
    totalRegistersCreated: typeof total === 'number' && Number.isFinite(total) ? total : 0,
    eulaAccepted: typeof accepted === 'boolean' ? accepted : false,
    eulaVersionAccepted: typeof version === 'string' ? version : null,
  };
}

/** Each entry's display name: the first non-empty of its trimmed display name, company name and file name. */
export function readRegisterList(list: readonly RegisterSummary[]): RegisterSummary[] {
  return list.map((r) => ({ ...r, displayName: r.displayName?.trim() || r.companyName?.trim() || r.filename }));
}

// ---- The theme ---------------------------------------------------------------------------

export interface ThemeRoot {
  classList: { toggle(name: string, force: boolean): unknown };
  dataset: Record<string, string | undefined>;
}

export interface ThemeEnvironment {
  root: ThemeRoot;
  storage?: { setItem(key: string, value: string): void } | null;
  /** Whether the operating system prefers dark colours, and a way to hear it change. */
  prefersDark?: () => boolean;
  onPreferenceChange?: (listener: () => void) => () => void;
}

/**
 * "dark" adds the class, "light" removes it, "system" follows the operating
 * system's preference and again whenever it changes; the root's theme
 * attribute and the stored value are the choice. Returns the stop of the
 * preference listener ("system" only).
 */
export function applyTheme(theme: string, env: ThemeEnvironment): () => void {
  const paint = () => {
    const dark = theme === 'dark' || (theme === 'system' && (env.prefersDark?.() ?? false));
    env.root.classList.toggle('dark', dark);
  };
  paint();
  env.root.dataset.theme = theme;
  try {
    env.storage?.setItem(themeStorageKey, theme);
  } catch {
    // The choice is simply not kept.
  }
  return theme === 'system' && env.onPreferenceChange ? env.onPreferenceChange(paint) : () => undefined;
}

// ---- The provider's state --------------------------------------------------------------------

export interface AppConfigState {
  config: AppConfig;
  registers: RegisterSummary[];
  clientsDir: string | null;
  isLoading: boolean;
  error: string | null;
  registersLoadedAt: Date | null;
  registerOpenedSinceLoad: boolean;
  registersError: string | null;
  /** The register files of the clients folder that could not be read, which the list leaves out. */
  unreadableRegisters: string[];
  /** Those of them that have a valid backup, which the picker offers to restore. */
  restorableRegisters: string[];
}

export const initialAppConfigState: AppConfigState = {
  config: defaultAppConfig,
  registers: [],
  clientsDir: null,
  isLoading: true,
  error: null,
  registersLoadedAt: null,
  registerOpenedSinceLoad: false,
  registersError: null,
  unreadableRegisters: [],
  restorableRegisters: [],
};

export function createAppConfigStore(call: LedgerCall, now: () => Date = () => new Date()) {
  let state = initialAppConfigState;
  const listeners = new Set<() => void>();
  const set = (patch: Partial<AppConfigState>) => {
    state = { ...state, ...patch };
    for (const l of listeners) l();
  };

  const actions = {
    async refresh(): Promise<void> {
      set({ isLoading: true, error: null });
      try {
        let config: AppConfig;
        try {
          config = readAppConfig(await call('get_app_config'));
        } catch (error) {
          set({ error: failureText(error) });
          return;
        }
        if (config.theme !== 'light') {
          config = { ...config, theme: 'light' };
          await call('save_app_config', { config }).catch(() => undefined);
        }
        set({ config });
        try {
          const folder = await call('list_register_folder');
          set({
            registers: readRegisterList(folder.registers),
            unreadableRegisters: folder.unreadable,
            restorableRegisters: folder.restorable ?? [],
            registersLoadedAt: now(),
            registerOpenedSinceLoad: false,
            registersError: null,
          });
        } catch (error) {
          set({ registersError: failureText(error) });
        }
        try {
          set({ clientsDir: await call('get_clients_dir') });
        } catch {
          // The clients folder stays as last known.
        }
      } finally {
        set({ isLoading: false });
      }
    },
    noteRegisterOpened(): void {
      set({ registerOpenedSinceLoad: true });
    },
    async saveConfig(config: AppConfig): Promise<void> {
      try {
        await call('save_app_config', { config });
      } catch (error) {
        set({ error: failureText(error) });
        throw error;
      }
      set({ config });
    },
    async setStorageDirectory(path: string): Promise<void> {
      try {
        await call('set_storage_directory', { path });
      } catch (error) {
        set({ error: failureText(error) });
        throw error;
      }
      await actions.refresh();
    },
  };

  return {
    getState: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    actions,
  };
}

export type AppConfigStore = ReturnType<typeof createAppConfigStore>;
export type AppConfigActions = AppConfigStore['actions'];
