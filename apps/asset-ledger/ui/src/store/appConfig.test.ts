import { describe, expect, it } from 'vitest';
import type { LedgerCall } from '../ledgerCall';
import { applyTheme, createAppConfigStore, readAppConfig, type ThemeRoot } from './appConfig';

const answering = (answers: Record<string, unknown>, calls: Array<[string, unknown]> = []) =>
  (async (name: string, args?: unknown) => {
    calls.push([name, args]);
    const answer = answers[name];
    if (answer instanceof Error) throw { code: 'ASSET_LEDGER_COMMAND_FAILED', message: answer.message };
    return answer;
  }) as LedgerCall;

const root = (): ThemeRoot & { classes: Set<string> } => {
  const classes = new Set<string>();
  return { classes, classList: { toggle: (n: string, on: boolean) => (on ? classes.add(n) : classes.delete(n)) }, dataset: {} };
};

describe('the configuration provider', () => {
  it('saves a first configuration back in the light theme, then lists the registers and the clients folder', async () => {
    const calls: Array<[string, unknown]> = [];
    const store = createAppConfigStore(
      answering(
        {
          get_app_config: { theme: 'system', defaultCurrency: 'ZAR', totalRegistersCreated: 0, eulaAccepted: false, eulaVersionAccepted: null, storageDirectory: null },
          save_app_config: null,
          list_register_folder: {
            registers: [{ path: '/c/a.json', filename: 'a.json', companyName: ' Acme ', displayName: ' ', assetCount: 0, fyEndMonth: null, lastModified: '' }],
            unreadable: ['cut.json'],
          },
          get_clients_dir: '/c',
        },
        calls,
      ),
    );
    await store.actions.refresh();
    expect(calls.map(([n]) => n)).toEqual(['get_app_config', 'save_app_config', 'list_register_folder', 'get_clients_dir']);
    expect(calls[1]![1]).toEqual({ config: { theme: 'light', totalRegistersCreated: 0, eulaAccepted: false, eulaVersionAccepted: null, storageDirectory: null } });
    expect(store.getState()).toMatchObject({ isLoading: false, clientsDir: '/c', registersError: null, error: null });
    expect(store.getState().registers[0]!.displayName).toBe('Acme');
    expect(store.getState().unreadableRegisters).toEqual(['cut.json']);
  });

  it('stops at a configuration that cannot be read, with its native text', async () => {
    const calls: Array<[string, unknown]> = [];
    const store = createAppConfigStore(answering({ get_app_config: new Error('App config contains invalid JSON: x') }, calls));
    await store.actions.refresh();
    expect(calls.map(([n]) => n)).toEqual(['get_app_config']);
    expect(store.getState()).toMatchObject({ isLoading: false, error: 'App config contains invalid JSON: x' });
  });

  it('keeps the last list when the list cannot be refreshed', async () => {
    const answers: Record<string, unknown> = { get_app_config: { theme: 'light' }, list_register_folder: { registers: [], unreadable: [] }, get_clients_dir: '/c' };
    const store = createAppConfigStore(answering(answers));
    await store.actions.refresh();
    answers.list_register_folder = new Error('Cannot read clients directory: gone');
    await store.actions.refresh();
    expect(store.getState()).toMatchObject({ registers: [], registersError: 'Cannot read clients directory: gone' });
    expect(store.getState().registersLoadedAt).not.toBeNull();
  });

  it('reads a configuration leniently', () => {
    expect(readAppConfig({ storage_directory: '/d', eula_accepted: true, total_registers_created: 3 })).toEqual({
      storageDirectory: '/d',
      theme: 'light',
      totalRegistersCreated: 3,
      eulaAccepted: true,
      eulaVersionAccepted: null,
    });
  });
});

describe('the theme', () => {
  it.each([
    ['dark', false, true],
    ['light', true, false],
    ['system', true, true],
    ['system', false, false],
  ])('%s with the system preferring dark %s paints dark %s', (theme, prefersDark, dark) => {
    const r = root();
    const stored: Record<string, string> = {};
    applyTheme(theme, { root: r, storage: { setItem: (k, v) => void (stored[k] = v) }, prefersDark: () => prefersDark });
    expect(r.classes.has('dark')).toBe(dark);
    expect(r.dataset.theme).toBe(theme);
    expect(stored['ledvik-theme']).toBe(theme);
  });

  it('follows a change of the system preference only for "system"', () => {
    const r = root();
    let dark = false;
    let listener: (() => void) | null = null;
    const env = { root: r, prefersDark: () => dark, onPreferenceChange: (l: () => void) => ((listener = l), () => (listener = null)) };
    const stop = applyTheme('system', env);
    dark = true;
    listener!();
    expect(r.classes.has('dark')).toBe(true);
    stop();
    expect(listener).toBeNull();
    applyTheme('light', env);
    expect(listener).toBeNull();
  });
});
