import { describe, expect, it } from 'vitest';
import { commandCaller } from './call';
import type { LedvikBridge } from './invoke';

describe('commandCaller', () => {
  it('fails at once with the runtime-unavailable record, sending nothing, without a bridge', async () => {
    await expect(commandCaller(undefined)('load_session')).rejects.toStrictEqual({
      code: 'RUNTIME_UNAVAILABLE',
      message: 'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save.',
    });
  });

  it('fails without a bridge with the record the call names instead, when it names one', async () => {
    const own = { code: 'RUNTIME_UNAVAILABLE', message: 'Open the desktop app to read this file.' };
    await expect(commandCaller(undefined)('read_grid', {}, own)).rejects.toStrictEqual(own);
    // The record is the call's own copy each time.
    const rejection = await commandCaller(undefined)('read_grid', {}, own).catch((e: unknown) => e);
    expect(rejection).not.toBe(own);
  });

  it('sends the name and arguments, and rejects with one Problem for each kind of rejection', async () => {
    const unexpected = {
      code: 'UNEXPECTED_FAILURE',
      message: 'Something went wrong that this app did not expect. Your saved work is untouched.',
    };
    const cases: Array<[string, unknown, unknown]> = [
      ['record', { code: 'REVIEW_CHANGED', message: 'Changed.' }, { code: 'REVIEW_CHANGED', message: 'Changed.' }],
      [
        'record with issues',
        { code: 'A', message: 'm', issues: [{ code: 'A', message: 'm', field: null }] },
        { code: 'A', message: 'm', issues: [{ code: 'A', message: 'm', field: null }] },
      ],
      ['shell text', 'command save_session missing required key session', unexpected],
      ['code without message', { code: 'X' }, unexpected],
      ['null', null, unexpected],
      ['undefined', undefined, unexpected],
    ];
    for (const [label, rejection, expected] of cases) {
      const sent: Array<[string, unknown]> = [];
      const bridge: LedvikBridge = {
        invoke: (name, args) => {
          sent.push([name, args]);
          return Promise.reject(rejection);
        },
      };
      await expect(commandCaller(bridge)('save_session', { session: 1 }), label).rejects.toStrictEqual(expected);
      expect(sent, label).toEqual([['save_session', { session: 1 }]]);
    }
  });

  it('resolves with the answer, an empty argument object when none is given', async () => {
    const bridge: LedvikBridge = { invoke: async (name, args) => ({ name, args }) };
    await expect(commandCaller(bridge)('launch_target')).resolves.toEqual({ name: 'launch_target', args: {} });
  });
});
