import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { failureText, messageOf, problemOf } from '../failure/problem';
import { bridgeGlobal, pageSources } from '../rules/boundaries';
import { commandCaller, textKeepingBridge } from './call';
import { currentBridge, invokeCommand, UnexpectedFailure, type LedvikBridge } from './invoke';
import { labelArgumentFields, plainRejection, unreadValueMessage, unreadValueSentence, type FieldLabels } from './refusedArguments';

// Every argument refusal the bridge sends, as it sends it: bare texts, and
// the same text as a record's message or issue; then what a program that
// shows the failure's text as it stands shows.
const refusals: Array<[string, unknown, string]> = [
  [
    'a refused value',
    'invalid args `details` for command `update_audit_engagement_details`: invalid value: string "abc", expected a Decimal type',
    'The value “abc” could not be read, so nothing was changed. Check what was typed in this form and try again.',
  ],
  ['a missing key', 'command save_paper missing required key paper', unreadValueMessage],
  ['a key sent as bytes', 'command save_paper expected a value for key paper but the IPC call used a bytes payload', unreadValueMessage],
  ['a wrapped missing key', 'invalid args `id` for command `load_tax_workbook`: command load_tax_workbook missing required key id', unreadValueMessage],
  ['a record carrying one', { code: 'INVALID_ARGS', message: 'invalid args `input` for command `preview_schedule`: missing field `leaseId`' }, unreadValueMessage],
  ['an issue carrying one', { code: 'REFUSED', message: 'Not saved.', issues: [{ code: 'X', message: 'invalid args `paper` for command `save_paper`: expected u32', field: 'revision' }] }, 'Not saved.'],
  ['an error carrying one', new Error('invalid args `offset` for command `review_source_rows`: expected integer'), unreadValueMessage],
];

const raw = /invalid args|missing required key|expected a value for key/;

// The decoder's refusals as the bridge sends them, and the sentence each
// becomes with the form's labels given or not: the field in the form's words,
// else the value typed, else the general sentence; never the command, the
// member's code name or the decoder's words.
const labels: FieldLabels = {
  'details.overallMateriality': 'Overall materiality',
  'details.clearlyTrivial': 'Clearly trivial',
  'plan.lines[].amount': 'Line amount',
  details: 'Engagement details',
};
const tail = 'could not be read, so nothing was changed.';
const there = 'Check what was typed there and try again.';
const inForm = 'Check what was typed in this form and try again.';
const decoded: Array<[string, string, FieldLabels | undefined, string]> = [
  [
    'a typed letter in a labelled field',
    'invalid args `details.overallMateriality` for command `update_audit_engagement_details`: invalid value: string "abc", expected a Decimal type representing a fixed-point number at line 1 column 98',
    labels,
    `Overall materiality: “abc” ${tail} ${there}`,
  ],
  [
    'the same without labels',
    'invalid args `details.overallMateriality` for command `update_audit_engagement_details`: invalid value: string "abc", expected a Decimal type representing a fixed-point number at line 1 column 98',
    undefined,
    `The value “abc” ${tail} ${inForm}`,
  ],
  [
    'a list element under its list label',
    'invalid args `plan.lines[3].amount` for command `save_plan`: invalid value: string "12,5,0", expected a Decimal type at line 4 column 7',
    labels,
    `Line amount: “12,5,0” ${tail} ${there}`,
  ],
  [
    'a member below a labelled one',
    'invalid args `details.materiality.performance` for command `x`: invalid type: string "7 5", expected a Decimal type at line 1 column 40',
    labels,
    `Engagement details: “7 5” ${tail} ${there}`,
  ],
  // A number is never quoted: the page may have sent another than the one typed.
  [
    'a number sent for a labelled field',
    'invalid args `manual.headerRow` for command `import_engagement_ledger`: invalid value: integer `4294967296`, expected u32 at line 1 column 33',
    { 'manual.headerRow': 'Heading row' },
    `Heading row ${tail} ${there}`,
  ],
  [
    'a number sent for a field no label names',
    'invalid args `selection.headerRow` for command `preview_import`: invalid type: floating point `2.5`, expected u32 at line 1 column 33',
    undefined,
    unreadValueMessage,
  ],
  [
    'a quote and a backslash typed',
    'invalid args `details.overallMateriality` for command `x`: ' + String.raw`invalid value: string "5\"0\\0", expected a Decimal type`,
    labels,
    String.raw`Overall materiality: “5"0\0” ` + `${tail} ${there}`,
  ],
  [
    'a long text cut short',
    `invalid args \`note\` for command \`x\`: invalid type: string "${'a'.repeat(60)}", expected u32`,
    undefined,
    `The value “${'a'.repeat(40)}…” ${tail} ${inForm}`,
  ],
  [
    'a blank text',
    'invalid args `details.clearlyTrivial` for command `x`: invalid value: string "  ", expected a Decimal type at line 1 column 9',
    labels,
    `Clearly trivial ${tail} ${there}`,
  ],
  [
    'a missing member under a labelled object',
    'invalid args `details` for command `update_audit_engagement_details`: missing field `yearEnd` at line 1 column 120',
    labels,
    `Engagement details ${tail} ${there}`,
  ],
  ['a member no label names and no value', 'invalid args `paper.revision` for command `save_paper`: invalid type: null, expected u32', labels, unreadValueMessage],
  ['a missing key', 'command save_paper missing required key paper', labels, unreadValueMessage],
  ['a missing key that is labelled', 'command update_audit_engagement_details missing required key details', labels, `Engagement details ${tail} ${there}`],
  ['a name in brackets', 'invalid args `risk["Approver name"]` for command `x`: invalid type: boolean `true`, expected a string', { 'risk["Approver name"]': 'Approver' }, `Approver ${tail} ${there}`],
];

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

  it.each(decoded)('names what could not be read: %s', (_name, refusal, given, sentence) => {
    const said = unreadValueSentence(refusal, given);
    expect(said).toBe(sentence);
    expect(said).not.toMatch(/`|invalid|expected|command|details\.|overallMateriality|headerRow|\bu32\b|Decimal/);
  });

  it('names the field in the words its page gave for the command, through every wrapper', async () => {
    labelArgumentFields('update_audit_engagement_details', { 'details.performanceMateriality': 'Performance materiality' });
    host.window = {
      [bridgeGlobal]: rejecting(
        'invalid args `details.performanceMateriality` for command `update_audit_engagement_details`: invalid value: string "7 5", expected a Decimal type at line 1 column 60',
      ),
    };
    const sentence = `Performance materiality: “7 5” ${tail} ${there}`;
    const bridge = currentBridge()!;
    for (const failure of [
      await bridge.invoke('update_audit_engagement_details', {}).catch((e: unknown) => e),
      await invokeCommand('update_audit_engagement_details', {}).catch((e: unknown) => e),
    ]) {
      expect(shown(failure)).not.toMatch(raw);
      expect(shown(failure)).toContain(sentence);
    }
    // Another command's refusal of a member of the same name is not named so.
    const other = await bridge.invoke('another_command', {}).catch((e: unknown) => e);
    expect(failureText(other)).toBe(`The value “7 5” ${tail} ${inForm}`);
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
