import { describe, expect, it } from 'vitest';
import { chosenSharingOutcome, sharingNotice } from './sharing';

const outcome = (readingId: string, status: string, message = '') => ({ readingId, status, message });

describe('the trial-balance sharing outcome of a save', () => {
  const published = outcome('r-1', 'published');
  const blocked = outcome('r-2', 'blocked', 'The working paper is open elsewhere.');
  const staged = outcome('r-3', 'staged');
  it.each([
    ['the open project’s reading first', [blocked, published], 'r-1', published],
    ['else the first that did not share', [published, blocked, staged], 'r-9', blocked],
    ['else the first', [published, outcome('r-4', 'alreadyPublished')], null, published],
    ['none when nothing was handed off', [], 'r-1', null],
    ['none for a save result without the list', undefined, 'r-1', null],
  ] as const)('%s', (_, list, readingId, chosen) => {
    expect(chosenSharingOutcome(list === undefined ? { path: '/e.json' } : { path: '/e.json', trialBalanceHandoff: list }, readingId)).toEqual(chosen);
  });

  it.each([
    [outcome('r', 'published'), { text: 'Trial balance saved and shared with the working paper.', detail: null, retry: false }],
    [outcome('r', 'alreadyPublished'), { text: 'Trial balance saved and shared with the working paper.', detail: null, retry: false }],
    [outcome('r', 'staged', 'ignored'), { text: 'Engagement saved. Trial balance not shared.', detail: 'This saved reading is waiting to be shared.', retry: true }],
    [outcome('r', 'savedUnpublished', 'Disk full.'), { text: 'Engagement saved. Trial balance not shared.', detail: 'Disk full.', retry: true }],
    [
      outcome('r', 'blocked', 'Saved, but its native reconciliation does not authorize sharing.'),
      { text: 'Engagement saved. Trial balance not shared.', detail: 'Saved, but its native reconciliation does not authorize sharing.', retry: false },
    ],
    [null, null],
  ])('%j reads %j', (o, notice) => {
    expect(sharingNotice(o)).toEqual(notice);
  });
});
