import { describe, expect, it } from 'vitest';

import { backupSavedWhen, backupSummaryText, damagedFileName, singleAction, type PaperBackupSummary } from './recovery';

const backup: PaperBackupSummary = {
  file: 'revenue-paper.json.bak',
  revision: 4,
  savedAt: '2025-03-01T14:05:09Z',
  credits: 1,
  debits: 0,
  cutoff: 2,
  notes: 1,
  tickedProcedures: 3,
};

describe('recovery texts', () => {
  it('summarises the last good save', () => {
    expect(backupSummaryText(backup)).toBe(
      'Saved 01/03/2025 14:05 UTC, with 1 credit, 0 debits, 2 cut-off items, 1 note and 3 ticked procedures.',
    );
  });

  it.each([
    [null, 'at an unknown time'],
    ['', 'at an unknown time'],
    ['2025-03-01', 'at an unknown time'],
    ['yesterday', 'at an unknown time'],
    ['1969-12-31T00:00:00Z', '31/12/1969 00:00 UTC'],
  ])('savedAt %s reads %s', (savedAt, when) => {
    expect(backupSavedWhen(savedAt)).toBe(when);
  });

  it('names the damaged file, or the damaged-paper name when none is known', () => {
    const status = { folder: '/f', paperFile: 'revenue-paper.json', damagedFile: null, backup: null };
    expect(damagedFileName(status)).toBe('revenue-paper.json.corrupt');
    expect(damagedFileName({ ...status, damagedFile: 'revenue-paper.json' })).toBe('revenue-paper.json');
  });
});

describe('one action at a time', () => {
  it('sends one request for two clicks, and takes the next once the first ended', async () => {
    const actions = singleAction();
    let requests = 0;
    let finish: () => void = () => {};
    const request = () =>
      new Promise<string>((resolve) => {
        requests += 1;
        finish = () => resolve('done');
      });
    const first = actions.run(request);
    const second = actions.run(request);
    expect(actions.busy).toBe(true);
    expect(await second).toBeUndefined();
    finish();
    expect(await first).toBe('done');
    expect(requests).toBe(1);
    expect(actions.busy).toBe(false);
    await expect(actions.run(() => Promise.reject(new Error('failed')))).rejects.toThrow('failed');
    expect(actions.busy).toBe(false);
  });
});
