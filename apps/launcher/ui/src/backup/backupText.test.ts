import { describe, expect, it } from 'vitest';
import { asksForPassphrase, backupLine, displayName, failureText, outcomeRows, sizeText } from './backupText';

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
      backupLine({ format: '', version: 1, createdAtUtc: '2025-02-28T23:59:59Z', machine: 'desk', launcherVersion: '1.1.1', tools: [] }),
    ).toBe('Backed up 2025-02-28 on desk · Ledvik Tools v1.1.1');
    expect(
      outcomeRows({
        tools: [
          { identifier: 'com.ledvik.vatdesk', filesRestored: 3, error: null },
          { identifier: 'com.ledvik.loanbook', filesRestored: 0, error: null },
          { identifier: 'x.y', filesRestored: 5, error: 'Unknown tool in backup; skipped.' },
        ],
        snapshotPath: null,
      }),
    ).toEqual({
      restored: ['VAT Desk — 3 files restored'],
      empty: ['Loans — nothing to restore'],
      failed: ['x.y: Unknown tool in backup; skipped.'],
    });
  });
});
