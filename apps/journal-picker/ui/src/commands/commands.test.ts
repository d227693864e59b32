import { describe, expect, it } from 'vitest';
import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { JournalPickerCommandTableNames } from '../generated/commandTable';
import { createCommands, papersFolderUnavailable, readerUnavailable, type JournalPickerCommands } from './commands';

const unexpected = {
  code: 'UNEXPECTED_FAILURE',
  message: 'Something went wrong that this app did not expect. Your saved work is untouched.',
};

const bytes = new Uint8Array([0, 1, 255]);
/** A packet's text as UTF-8: more bytes than characters. */
const packet = new TextEncoder().encode('{"entity":"Café — Acme"}');

/** Every operation that calls a command, with the command and arguments it sends. */
const operations: Array<[string, (c: JournalPickerCommands) => Promise<unknown>, string, unknown]> = [
  ['papersRootStatus', (c) => c.papersRootStatus(), 'papers_root_status', {}],
  ['setPapersRoot', (c) => c.setPapersRoot('/papers'), 'set_papers_root', { path: '/papers' }],
  ['launcherClientChanged', (c) => c.launcherClientChanged(), 'launcher_client_changed', {}],
  [
    'adoptLauncherClient',
    (c) => c.adoptLauncherClient({ clientName: 'Beta', yearEnd: '2025-06-30' }),
    'adopt_launcher_client',
    { clientName: 'Beta', yearEnd: '2025-06-30' },
  ],
  ['readJournalReportGrid', (c) => c.readJournalReportGrid(bytes), 'read_journal_report_grid', { bytes: [0, 1, 255] }],
  [
    'saveSampleToEngagement',
    (c) => c.saveSampleToEngagement(bytes, packet, 'Acme', '2025-02-28'),
    'save_sample_to_engagement',
    bytesArguments('xlsxBytes', [bytes, packet], { packetLength: 27, clientName: 'Acme', yearEnd: '2025-02-28' }),
  ],
  [
    'saveSampleToEngagement replacing a damaged sample',
    (c) => c.saveSampleToEngagement(bytes, packet, 'Acme', '2025-02-28', true),
    'save_sample_to_engagement',
    bytesArguments('xlsxBytes', [bytes, packet], { packetLength: 27, clientName: 'Acme', yearEnd: '2025-02-28', replaceDamaged: true }),
  ],
  [
    'readEngagementSample',
    (c) => c.readEngagementSample('Acme', '2025-02-28'),
    'read_engagement_sample',
    { clientName: 'Acme', yearEnd: '2025-02-28' },
  ],
  [
    'saveSampleCopy',
    (c) => c.saveSampleCopy(bytes, packet, 'Acme.xlsx'),
    'save_sample_copy',
    bytesArguments('xlsxBytes', [bytes, packet], { packetLength: 27, suggestedName: 'Acme.xlsx' }),
  ],
  [
    'saveEngagementBackup',
    (c) => c.saveEngagementBackup('{}', 'Acme.journal-picker.json'),
    'save_engagement_backup',
    { json: '{}', suggestedName: 'Acme.journal-picker.json' },
  ],
];

describe('the journal-picker command layer', () => {
  it("reaches each of the nine commands with its arguments, a report's bytes as a list of numbers and a workbook's and packet's as raw bytes", async () => {
    const sent: Array<[string, unknown]> = [];
    const commands = createCommands({
      invoke: async (name, args) => {
        sent.push([name, args]);
        return null;
      },
    });
    expect(commands.available).toBe(true);
    for (const [label, run, name, args] of operations) {
      sent.length = 0;
      await run(commands);
      expect(sent, label).toEqual([[name, args]]);
      // The workbook goes as the bridge's raw bytes, never as a list of numbers.
      expect(markedBytesArgument(sent[0]![1]), label).toBe(markedBytesArgument(args));
      // The workbook's bytes and then the packet's go as they are, not copied into one.
      if (markedBytesArgument(args) !== null) {
        const pieces = (sent[0]![1] as { xlsxBytes: unknown }).xlsxBytes as unknown[];
        expect(pieces[0], label).toBe(bytes);
        expect(pieces[1], label).toBe(packet);
      }
    }
    expect(new Set(operations.map(([, , name]) => name))).toEqual(new Set(JournalPickerCommandTableNames));
  });

  it('without the desktop shell fails at once with its two texts, and picks no folder', async () => {
    const commands = createCommands(undefined);
    expect(commands.available).toBe(false);
    for (const [label, run, name] of operations) {
      const expected =
        name === 'save_sample_to_engagement' || name === 'save_sample_copy' ? papersFolderUnavailable : readerUnavailable;
      await expect(run(commands), label).rejects.toStrictEqual(expected);
    }
    expect(readerUnavailable.message).toBe(
      'This page is running in a browser, so older .xls files cannot be read. Open the desktop app, or save the report as .xlsx.',
    );
    expect(papersFolderUnavailable.message).toBe(
      'This page is running in a browser, so nothing can be saved to the Ledvik papers folder. Open the desktop app to save the sample where Records Review will find it.',
    );
    await expect(commands.pickPapersFolder()).resolves.toBeNull();
  });

  it('turns every failure into exactly {code, message}, or the unexpected failure', async () => {
    const cases: Array<[string, unknown, unknown]> = [
      [
        'command record',
        { code: 'ENGAGEMENT_CHANGED', message: 'Reopen the client.' },
        { code: 'ENGAGEMENT_CHANGED', message: 'Reopen the client.' },
      ],
      [
        'record with more members',
        { code: 'EXPORT_FAILED', message: 'Choose a folder.', issues: [{ code: 'A', message: 'b', field: null }] },
        { code: 'EXPORT_FAILED', message: 'Choose a folder.' },
      ],
      ['numeric code', { code: 7, message: 'Seven.' }, unexpected],
      ['shell refusal', 'command set_papers_root missing required key path', unexpected],
      ['unknown command', 'Command set_papers_roots not found', unexpected],
      ['code without message', { code: 'EXPORT_FAILED' }, unexpected],
      ['thrown error', new Error('network'), unexpected],
      ['null', null, unexpected],
    ];
    for (const [label, rejection, expected] of cases) {
      const bridge: LedvikBridge = { invoke: () => Promise.reject(rejection) };
      await expect(createCommands(bridge).setPapersRoot('/papers'), label).rejects.toStrictEqual(expected);
    }
  });

  it('picks one folder through the dialog, and answers null when the reply is not a path', async () => {
    const cases: Array<[unknown, string | null]> = [
      ['/home/auditor/Ledvik', '/home/auditor/Ledvik'],
      [null, null],
      [['/a', '/b'], null],
    ];
    for (const [reply, expected] of cases) {
      const sent: Array<[string, unknown]> = [];
      const commands = createCommands({
        invoke: async (name, args) => {
          sent.push([name, args]);
          return reply;
        },
      });
      await expect(commands.pickPapersFolder()).resolves.toBe(expected);
      expect(sent).toEqual([['plugin:dialog|open', { directory: true, multiple: false }]]);
    }
  });
});
