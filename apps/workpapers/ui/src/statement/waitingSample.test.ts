import { describe, expect, it } from 'vitest';

import { emptyPaper, line } from '../paper/paperFixture.test-support';
import type { SampleAdoption } from './opening';
import { offersReview, replacementCount, reviewWaitingSample, waitingGoneText, waitingUnreadText } from './waitingSample';

const engagement = { clientName: 'Acme', yearEnd: '2025-02-28' };
const answer = { credits: [line('c1'), line('c2')], debits: [line('d1')] } as SampleAdoption;

describe('the waiting sample', () => {
  it('is offered only while a notice is shown and a replacement waits', () => {
    const cases: [string, boolean, boolean][] = [
      ['Waiting', true, true],
      ['Waiting', false, false],
      ['', true, false],
    ];
    for (const [plannerUpdateNotice, plannerReplacementPending, offered] of cases) {
      expect(offersReview({ plannerUpdateNotice, plannerReplacementPending })).toBe(offered);
    }
  });

  it('counts credits and debits on both sides', () => {
    expect(replacementCount(answer, emptyPaper({ credits: [line('c1')] }))).toBe('3 incoming sample entries replace 1 saved entries.');
  });

  it('answers the hand-off, or the sentence for a missing or unreadable one', async () => {
    const asking = (reply: () => Promise<unknown>) => reviewWaitingSample({ adoptAuditSampleIfPresent: reply }, engagement);
    expect(await asking(async () => answer)).toEqual({ kind: 'waiting', handoff: answer });
    expect(await asking(async () => null)).toEqual({ kind: 'problem', message: waitingGoneText });
    expect(await asking(() => Promise.reject({ code: 'WORKBOOK_READ_FAILED', message: 'That sample is damaged.' }))).toEqual({
      kind: 'problem',
      message: 'That sample is damaged.',
    });
    const grouped = {
      ...answer,
      expenseGroups: [{ groupId: 'g1', name: 'G', accountCodes: ['6000'], procedureTemplate: { templateId: 'legal', templateVersion: 2 }, handoff: answer }],
    } as SampleAdoption;
    expect(await asking(async () => grouped)).toEqual({ kind: 'problem', message: 'Choose a supported expense template.' });
    for (const failure of [new Error(''), 'boom', { code: 'X' }]) {
      expect(await asking(() => Promise.reject(failure))).toEqual({ kind: 'problem', message: waitingUnreadText });
    }
  });
});
