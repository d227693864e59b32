import { describe, expect, it } from 'vitest';
import { asksForPassphrase, backupLine, displayName, failureText, outcomeRows, passedOverLines, removedLines, replacesLine, sizeText } from './backupText';

describe('the backup dialogs words', () => {
  it('writes sizes in KB and MB at their thresholds', () => {
    const cases: Array<[number, string]> = [
      [0, '0.0 KB'],
      [512, '0.5 KB'],
      [10239, '10.0 KB'],
      [10240, '10 KB'],
      [1048575, '1024 KB'],
      [1048576, '1.0 MB'],
      [1572864, '1.5 MB'],
    ];
    for (const [bytes, text] of cases) expect(sizeText(bytes), String(bytes)).toBe(text);
  });

  it('names the tools and keeps an unknown identifier as it is', () => {
    expect(displayName('com.ledvik.loanbook')).toBe('Loans');
    expect(displayName('ledvik.audit-papers')).toBe('Ledvik Audit papers');
    expect(displayName('com.other.tool')).toBe('com.other.tool');
    expect(displayName('constructor')).toBe('constructor');
  });

  it('reads failures and the passphrase request', () => {
    expect(failureText('Wrong passphrase, or the backup file is damaged.', 'x')).toBe(
      'Wrong passphrase, or the backup file is damaged.',
    );
    expect(failureText(new Error('boom'), 'x')).toBe('boom');
    expect(failureText({ code: 1 }, 'Restore failed.')).toBe('Restore failed.');
    expect(asksForPassphrase('This backup is encrypted — a passphrase is needed.')).toBe(true);
    expect(asksForPassphrase('PASSPHRASE')).toBe(true);
    expect(asksForPassphrase('This file is not a Ledvik backup.')).toBe(false);
  });

  it('shows the UTC date of the backup and splits a result by outcome', () => {
    expect(
      backupLine({ format: '', version: 1, createdAtUtc: '2025-02-28T23:59:59Z', machine: 'desk', launcherVersion: '1.1.1', tools: [], skipped: [], left: [], removed: [] }),
    ).toBe('Backed up 2025-02-28 on desk · Ledvik Tools v1.1.1');
    expect(
      outcomeRows({
        tools: [
          { identifier: 'com.ledvik.vatdesk', filesRestored: 3, error: null },
          { identifier: 'com.ledvik.loanbook', filesRestored: 0, error: null },
          { identifier: 'x.y', filesRestored: 5, error: 'Unknown tool in backup; skipped.' },
        ],
        snapshotPath: null,
        skipped: [],
        left: [],
        removed: [],
      }),
    ).toEqual({
      restored: ['VAT Desk — 3 files restored'],
      empty: ['Loans — nothing to restore'],
      failed: ['x.y: Unknown tool in backup; skipped.'],
    });
  });

  it('names what a restore passes over, and says the warning of the tools it replaces', () => {
    const notes = {
      skipped: [{ entry: 'notes/outside.txt', reason: "It lies outside the tools' folders of the backup." }],
      left: [{ identifier: 'com.ledvik.vatdesk', reason: 'The backup holds no data for this tool.' }],
    };
    expect(passedOverLines(notes)).toEqual({
      skipped: ["Skipped “notes/outside.txt”: It lies outside the tools' folders of the backup."],
      left: ['VAT Desk left as it is: The backup holds no data for this tool.'],
    });
    expect(replacesLine(notes)).toBe("Restoring replaces this computer's data of the tools the backup holds; the tools named below keep their data as it is.");
    expect(replacesLine({ left: [] })).toBe("Restoring replaces this computer's Ledvik data with the backup.");
  });

  it('names each file a restore sets aside, before and after', () => {
    const removed = [
      { identifier: 'ledvik.audit-papers', path: 'engagements/Beta-2025-06-30/engagement.json' },
      { identifier: 'com.ledvik.leaseschedules', path: 'new-after.json' },
    ];
    const lines = ['Ledvik Audit papers: engagements/Beta-2025-06-30/engagement.json', 'Lease Schedules: new-after.json'];
    expect(removedLines(removed, false)?.lines).toEqual(lines);
    expect(removedLines(removed, true)?.lines).toEqual(lines);
    expect(removedLines(removed, false)?.heading).toMatch(/^These files are on this computer but not in the backup\. Restoring takes them out/);
    expect(removedLines(removed, true)?.heading).toMatch(/^These files were on this computer but not in the backup\. They were taken out/);
    expect(removedLines([], false)).toBeNull();
  });
});
