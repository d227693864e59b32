import { describe, expect, it } from 'vitest';
import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { createCommandClient, openingUnavailable, savingUnavailable, type CommandClient } from './commands';

const unexpected = {
  code: 'UNEXPECTED_FAILURE',
  message: 'Something went wrong that this app did not expect. Your saved work is untouched.',
};

const opening = (c: CommandClient) => [
  c.importJournals('/a.json', 'Acme', '2025-02-28', true),
  c.importEngagementJournalSample('Acme', '2025-02-28', false),
  c.adoptJournalPickerFolder('/picker'),
];

const saving = (c: CommandClient) => [
  c.launcherClientChanged(),
  c.loadPreparer(),
  c.savePreparer({ initials: 'AB', fullName: 'Ann Bee' }),
  c.loadPaper('Acme', '2025-02-28'),
  c.loadPaperText('Acme', '2025-02-28'),
  c.paperRecoveryStatus('Acme', '2025-02-28'),
  c.restorePaperFromBackup('Acme', '2025-02-28'),
  c.startNewPaperAfterDamage('Acme', '2025-02-28'),
  c.backupWorkingPaper('{}', 'a.json'),
  c.exportRecordsReviewPaper(new Uint8Array([1]), 'a.xlsx'),
  c.papersRootStatus(),
  c.openEngagementByClient('Acme', '2025-02-28'),
];

describe('outside the desktop shell', () => {
  it('refuses every command at once with the runtime texts, and the pickers choose nothing', async () => {
    const client = createCommandClient(undefined);
    expect(client.available).toBe(false);
    expect(savingUnavailable.message).toBe(
      'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save.',
    );
    expect(openingUnavailable.message).toBe(
      'This page is running in a browser, so nothing can be opened from disk. Open the desktop app to open or import a file.',
    );
    for (const call of saving(client)) await expect(call).rejects.toEqual(savingUnavailable);
    for (const call of opening(client)) await expect(call).rejects.toEqual(openingUnavailable);
    expect(await client.pickWorkbook()).toBeNull();
    expect(await client.pickPickerFile()).toBeNull();
    expect(await client.pickPapersFolder()).toBeNull();
  });
});

describe('inside the desktop shell', () => {
  const recording = (answer: (name: string) => Promise<unknown>) => {
    const calls: Array<[string, unknown]> = [];
    const bridge: LedvikBridge = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return answer(name);
      },
    };
    return { calls, client: createCommandClient(bridge) };
  };

  it('sends exactly the argument objects', async () => {
    const { calls, client } = recording(async () => null);
    await client.savePaper('Acme', '2025-02-28', { revision: 2 } as never);
    const workbook = new Uint8Array([0, 255]);
    await client.exportRecordsReviewPaper(workbook, 'Acme.xlsx');
    await client.adoptLauncherClient({ clientName: 'Beta', yearEnd: '2025-06-30', extra: 1 } as never);
    await client.pickPickerFile();
    expect(calls).toEqual([
      ['save_paper', { clientName: 'Acme', yearEnd: '2025-02-28', paper: { revision: 2 } }],
      ['export_records_review_paper', bytesArguments('bytes', workbook, { suggestedName: 'Acme.xlsx' })],
      ['adopt_launcher_client', { clientName: 'Beta', yearEnd: '2025-06-30' }],
      [
        'plugin:dialog|open',
        { title: 'Open the Journal Picker JSON', filters: [{ name: 'Journal Picker JSON', extensions: ['json'] }], multiple: false },
      ],
    ]);
    // The workbook goes as the bridge's raw bytes, never as a list of numbers.
    expect(markedBytesArgument(calls[1]![1])).toBe('bytes');
    expect((calls[1]![1] as { bytes: unknown }).bytes).toBe(workbook);
  });

  it('takes the stored paper as its text only as raw bytes, or none', async () => {
    const text = new TextEncoder().encode('{"revision":3}');
    const answers: unknown[] = [text, null, [123, 125], '{"revision":3}', { revision: 3 }];
    const { calls, client } = recording(async () => answers.shift());
    expect(await client.loadPaperText('Acme', '2025-02-28')).toBe(text);
    expect(await client.loadPaperText('Acme', '2025-02-28')).toBeNull();
    // A list of numbers, a string or a parsed paper is not the text the export hands on.
    for (let i = 0; i < 3; i++) await expect(client.loadPaperText('Acme', '2025-02-28')).rejects.toEqual(unexpected);
    expect(calls).toEqual(Array(5).fill(['load_paper_text', { clientName: 'Acme', yearEnd: '2025-02-28' }]));
  });

  it.each([
    [{ code: 'PAPER_UNREADABLE', message: 'unreadable', issues: [], extra: 1 }, { code: 'PAPER_UNREADABLE', message: 'unreadable' }],
    ['command not found', unexpected],
    [{ code: 7, message: 'x' }, unexpected],
    [{ code: 'X' }, unexpected],
  ])('turns the rejection %j into %j', async (rejection, error) => {
    const { client } = recording(() => Promise.reject(rejection));
    await expect(client.loadPaper('Acme', '2025-02-28')).rejects.toEqual(error);
    await expect(client.loadPaperText('Acme', '2025-02-28')).rejects.toEqual(error);
  });
});
