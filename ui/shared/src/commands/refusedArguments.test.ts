import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { failureText, messageOf, problemOf } from '../failure/problem';
import { bridgeGlobal, pageSources } from '../rules/boundaries';
import { commandCaller, textKeepingBridge } from './call';
import { currentBridge, invokeCommand, UnexpectedFailure, type LedvikBridge } from './invoke';
import { plainRejection, unreadValueMessage } from './refusedArguments';

// Every argument refusal the bridge sends, as it sends it: bare texts, and
// the same text as a record's message or issue; then what a program that
// shows the failure's text as it stands shows.
const refusals: Array<[string, unknown, string]> = [
  ['a refused value', 'invalid args `details` for command `update_audit_engagement_details`: invalid value: string "abc", expected a Decimal type', unreadValueMessage],
  ['a missing key', 'command save_paper missing required key paper', unreadValueMessage],
  ['a key sent as bytes', 'command save_paper expected a value for key paper but the IPC call used a bytes payload', unreadValueMessage],
  ['a wrapped missing key', 'invalid args `id` for command `load_tax_workbook`: command load_tax_workbook missing required key id', unreadValueMessage],
  ['a record carrying one', { code: 'INVALID_ARGS', message: 'invalid args `input` for command `preview_schedule`: missing field `leaseId`' }, unreadValueMessage],
  ['an issue carrying one', { code: 'REFUSED', message: 'Not saved.', issues: [{ code: 'X', message: 'invalid args `paper` for command `save_paper`: expected u32', field: 'revision' }] }, 'Not saved.'],
  ['an error carrying one', new Error('invalid args `offset` for command `review_source_rows`: expected integer'), unreadValueMessage],
];

const raw = /invalid args|missing required key|expected a value for key/;

// Everything a screen may show of a failure, whatever it reads of it.
function shown(failure: unknown): string {
  const parts = [failureText(failure), messageOf(failure, ''), JSON.stringify(problemOf(failure))];
  if (failure instanceof UnexpectedFailure) parts.push(failureText(failure.detail));
  if (typeof failure === 'object' && failure !== null) parts.push(JSON.stringify(failure));
  return parts.join('\n');
}

const rejecting = (rejection: unknown): LedvikBridge => ({
  invoke: async () => {
    throw rejection;
  },
});

const host = globalThis as { window?: unknown };
afterEach(() => {
  delete host.window;
});

describe('an argument refusal on its way to the screen', () => {
  it.each(refusals)('reaches every program wrapper as plain words: %s', async (_name, rejection, text) => {
    host.window = { [bridgeGlobal]: rejecting(rejection) };
    const bridge = currentBridge();
    const failures = await Promise.all([
      invokeCommand('a_command', {}).catch((e: unknown) => e),
      commandCaller(bridge)('a_command', {}).catch((e: unknown) => e),
      commandCaller(textKeepingBridge(bridge!, 'REFUSED'))('a_command', {}).catch((e: unknown) => e),
      bridge!.invoke('a_command', {}).catch((e: unknown) => e),
    ]);
    for (const failure of failures) {
      expect(shown(failure)).not.toMatch(raw);
    }
    // A program that shows the bridge's text as it stands shows the sentence.
    expect(failureText(failures[3])).toBe(text);
  });

  it('passes every other rejection on untouched', () => {
    const own = { code: 'STALE', message: 'The paper changed on disk.', issues: [{ code: 'A', message: 'Reload it.' }] };
    const error = new Error('Disk full');
    for (const rejection of [own, error, 'Command nope not found', 'Export produced no data.', null, 7]) {
      expect(plainRejection(rejection)).toBe(rejection);
    }
  });

  it('keeps the bridge the page found: the same object on every call, answers untouched', async () => {
    const answering: LedvikBridge = { invoke: async (name, args) => ({ name, args }) };
    host.window = { [bridgeGlobal]: answering };
    expect(currentBridge()).toBe(currentBridge());
    await expect(currentBridge()!.invoke('load', { a: 1 })).resolves.toEqual({ name: 'load', args: { a: 1 } });
  });
});

describe('the pages of every program', () => {
  const root = fileURLToPath(new URL('../../../../', import.meta.url));
  const sources = pageSources(root).filter((f) => !/\.test\.tsx?$|test-support/.test(f.path));

  it('reach the bridge only through the one function that gives it plain words', () => {
    const reaching = sources.filter((f) => f.text.includes(`window.${bridgeGlobal}`)).map((f) => f.path);
    expect(reaching).toEqual(['ui/shared/src/commands/invoke.ts']);
    const invoke = sources.find((f) => f.path === 'ui/shared/src/commands/invoke.ts')!.text;
    const code = invoke.split('\n').filter((line) => !line.trim().startsWith('//'));
    expect(code.filter((line) => line.includes(`window.${bridgeGlobal}`)).length).toBe(1);
    expect(invoke).toMatch(new RegExp(`window\\.${bridgeGlobal};\\n  return raw && typeof raw\\.invoke === 'function' \\? plainWordsBridge\\(raw\\) : raw;`));
    // The scan sees every program's page.
    expect(new Set(sources.map((f) => f.path.split('/')[1])).size).toBeGreaterThan(10);
  });

  it('never write an argument refusal of their own', () => {
    const writing = sources.filter((f) => f.path !== 'ui/shared/src/commands/refusedArguments.ts' && /invalid args|missing required key/.test(f.text));
    expect(writing.map((f) => f.path)).toEqual([]);
  });
});
