// The settings provider: the stored theme at once, then the settings the
// core answers (the defaults when it fails), the theme applied each time.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../leaseCall';
import type { AppConfig } from '../records';
import { readStored, writeStored, type PageStorage } from './storage';

export const themeStorageKey = 'ledvik-theme';

export const defaultAppConfig: AppConfig = {
  theme: 'light',
  defaultCurrency: 'ZAR',
  eulaAccepted: false,
  eulaVersionAccepted: null,
};

export type ThemeWord = 'dark' | 'light';

/** Only the exact word "dark" is dark. */
export const themeWord = (theme: string | null | undefined): ThemeWord => (theme === 'dark' ? 'dark' : 'light');

export interface ThemeRoot {
  classList: { toggle(name: string, force: boolean): unknown };
  dataset: Record<string, string | undefined>;
}

/** The class `dark` exactly for "dark", the theme attribute, and the word stored. */
export function applyTheme(theme: string, root: ThemeRoot, storage?: PageStorage): ThemeWord {
  const word = themeWord(theme);
  root.classList.toggle('dark', word === 'dark');
  root.dataset.theme = word;
  writeStored(themeStorageKey, word, storage);
  return word;
}

/** The start-up: the stored theme, then the core's settings (or the defaults). */
export async function startAppConfig(
  commands: LeaseCommands,
  root: ThemeRoot,
  storage: PageStorage | undefined,
  keep: (config: AppConfig) => void,
): Promise<void> {
  applyTheme(readStored(themeStorageKey, storage) ?? 'light', root, storage);
  try {
    const config = await commands.call('get_app_config');
    keep(config);
    applyTheme(config.theme, root, storage);
  } catch {
    // The defaults stay in force.
  }
}

interface AppConfigValue {
  config: AppConfig;
  defaultCurrency: string;
  isLoading: boolean;
  saveConfig(config: AppConfig): Promise<void>;
}

const AppConfigContext = createContext<AppConfigValue | null>(null);

export function AppConfigProvider({ commands, children }: { commands: LeaseCommands; children: ReactNode }) {
  const [config, setConfig] = useState<AppConfig>(defaultAppConfig);
  const [isLoading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    void startAppConfig(commands, document.documentElement, undefined, (c) => live && setConfig(c)).finally(
      () => live && setLoading(false),
    );
    return () => {
      live = false;
    };
  }, [commands]);
  const saveConfig = useCallback(
    async (next: AppConfig) => {
      await commands.call('save_app_config', { config: next });
      setConfig(next);
      applyTheme(next.theme, document.documentElement);
    },
    [commands],
  );
  const value = useMemo(
    () => ({ config, defaultCurrency: config.defaultCurrency, isLoading, saveConfig }),
    [config, isLoading, saveConfig],
  );
  return <AppConfigContext.Provider value={value}>{children}</AppConfigContext.Provider>;
}

export function useAppConfig(): AppConfigValue {
  const value = useContext(AppConfigContext);
  if (!value) throw new Error('useAppConfig must be used within AppConfigProvider');
  return value;
}
