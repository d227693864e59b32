import { describe, expect, it } from 'vitest';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { createCommands } from './commands';
import type { LayoutMapping } from './records';

const mapping: LayoutMapping = {
  sheetName: 'GL',
  headerRow: 1,
  kind: 'flat',
  columns: [],
  dateOrder: 'source',
  wraps: false,
  yearEnd: '',
  clientName: '',
};

describe('ledger-tidy command wrapper', () => {
  it('sends nothing without the bridge', async () => {
    const commands = createCommands(undefined);
    expect(commands.available).toBe(false);
    await expect(commands.loadSession()).rejects.toMatchObject({ code: 'RUNTIME_UNAVAILABLE' });
  });

  it('sends the argument keys of each command', async () => {
    const calls: Array<[string, unknown]> = [];
    const bridge: LedvikBridge = {
      invoke: async (name, args) => {
        calls.push([name, args]);
        return null;
      },
    };
    const c = createCommands(bridge);
    await c.applyLayout('/l.xlsx', mapping, [], null);
    await c.reviewSourceRows('/l.xlsx', mapping, [{ originalRowNumber: 4, fate: 'keep' }], 'ab', 'excluded', 40);
    await c.previewSourceWindow('/l.xlsx', 'ab', 'GL', 3);
    await c.adoptLauncherClient('Acme', '2025-02-28');
    expect(calls).toEqual([
      ['apply_layout', { path: '/l.xlsx', mapping, fateOverrides: [], sourceDigest: null }],
      [
        'review_source_rows',
        { path: '/l.xlsx', mapping, fateOverrides: [{ originalRowNumber: 4, fate: 'keep' }], sourceDigest: 'ab', kind: 'excluded', offset: 40 },
      ],
      ['preview_source_window', { path: '/l.xlsx', sourceDigest: 'ab', sheetName: 'GL', anchor: 3 }],
      ['adopt_launcher_client', { clientName: 'Acme', yearEnd: '2025-02-28' }],
    ]);
  });
});
