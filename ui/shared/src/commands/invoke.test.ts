import { describe, expect, it } from 'vitest';
import {
  CommandFailure,
  UnexpectedFailure,
  answerBytes,
  bytesArguments,
  invokeCommand,
  markedBytesArgument,
  toCommandError,
  type LedvikBridge,
} from './invoke';

const answering = (answer: (name: string, args: unknown) => Promise<unknown>): LedvikBridge => ({
  invoke: answer,
});

describe('invokeCommand', () => {
  it('passes the name and arguments and resolves with the answer', async () => {
    const calls: Array<[string, unknown]> = [];
    const bridge = answering(async (name, args) => {
      calls.push([name, args]);
      return { clientName: 'Acme', yearEnd: null };
    });
    await expect(invokeCommand('launch_target', {}, bridge)).resolves.toEqual({
      clientName: 'Acme',
      yearEnd: null,
    });
    expect(calls).toEqual([['launch_target', {}]]);
  });

  it('hands raw bytes to the bridge as the same Uint8Array, not a copy or a number list', async () => {
    const bytes = new Uint8Array([0, 255, 7, 128]);
    let seen: unknown;
    const bridge = answering(async (_name, args) => {
      seen = args;
      return 'ok';
    });
    await expect(invokeCommand('planner_seed', bytes, bridge)).resolves.toBe('ok');
    expect(seen).toBe(bytes);
  });

  it('sorts rejections into command errors and unexpected failures', async () => {
    const cases: Array<{ label: string; rejection: unknown; kind: 'command' | 'unexpected' }> = [
      { label: 'command error', rejection: { code: 'NOT_AVAILABLE', message: 'Not yet.' }, kind: 'command' },
      { label: 'shell refusal text', rejection: 'Command nope not found', kind: 'unexpected' },
      { label: 'code without message', rejection: { code: 'X' }, kind: 'unexpected' },
      { label: 'non-text code', rejection: { code: 7, message: 'm' }, kind: 'unexpected' },
      { label: 'array', rejection: ['NOT_AVAILABLE', 'Not yet.'], kind: 'unexpected' },
      { label: 'null', rejection: null, kind: 'unexpected' },
    ];
    for (const c of cases) {
      const bridge = answering(async () => {
        throw c.rejection;
      });
      const error = await invokeCommand('load_session', {}, bridge).catch((e: unknown) => e);
      if (c.kind === 'command') {
        expect(error, c.label).toBeInstanceOf(CommandFailure);
        expect((error as CommandFailure).code, c.label).toBe('NOT_AVAILABLE');
        expect((error as CommandFailure).message, c.label).toBe('Not yet.');
      } else {
        expect(error, c.label).toBeInstanceOf(UnexpectedFailure);
        expect((error as UnexpectedFailure).detail, c.label).toEqual(c.rejection);
      }
    }
  });

  it('fails unexpectedly when the page has no bridge', async () => {
    await expect(invokeCommand('launch_target', {}, undefined)).rejects.toBeInstanceOf(UnexpectedFailure);
  });

  it('keeps the command name on both kinds of error', () => {
    expect(toCommandError('save_session', { code: 'A', message: 'b' }).command).toBe('save_session');
    expect(toCommandError('save_session', 'text').command).toBe('save_session');
  });
});

describe('bytes beside named arguments', () => {
  it('marks the one argument that goes as raw bytes and keeps the others as they are', async () => {
    const bytes = new Uint8Array([1, 2, 250]);
    let seen: unknown;
    const bridge = answering(async (_name, args) => {
      seen = args;
      return null;
    });
    await invokeCommand('read_import_workbook', bytesArguments('bytes', bytes, { rowLimit: 5, leaveOut: ['A'] }), bridge);
    expect(markedBytesArgument(seen)).toBe('bytes');
    const args = seen as Record<string, unknown>;
    expect(args.bytes).toBe(bytes);
    // What goes as JSON: the other arguments only, the mark never written.
    const { bytes: _omitted, ...rest } = args;
    expect(JSON.stringify(rest)).toBe('{"rowLimit":5,"leaveOut":["A"]}');
    expect(markedBytesArgument({ bytes: [1, 2] })).toBeNull();
    expect(() => bytesArguments('', bytes)).toThrow();
  });

  it('takes an answer\'s bytes only as bytes', () => {
    const bytes = new Uint8Array([9]);
    expect(answerBytes('pick_import_file', bytes)).toBe(bytes);
    for (const value of [[9], { 0: 9 }, '9', null]) {
      expect(() => answerBytes('pick_import_file', value)).toThrow(UnexpectedFailure);
    }
  });
});
