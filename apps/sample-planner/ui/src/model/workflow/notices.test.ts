import { describe, expect, it } from 'vitest';
import { contextKey, lateResultGuard, scopeKey, type ScopeFacts, type WorkflowKeys } from './currency';
import {
  accountRemovedNotice,
  bothSidesNotice,
  draftSaveOutcome,
  engagementUpdatedNotice,
  finalisedNotice,
  headerState,
  importedNotice,
  sampleClock,
  sampleNotSaved,
  savedToFolderNotice,
  validationHeading,
  validationMessage,
} from './notices';

const scope: ScopeFacts = {
  reconciliationCodes: ['4000', '4010'],
  samplingCodes: ['4000'],
  ppePlan: { treatment: 'x', accounts: [{ accountCode: '1', confirmed: true }] },
  projectId: 'p',
  engagementId: 'e',
  accountId: 'a',
  yearEnd: '2025-02-28',
  purpose: 'revenue',
  ledgerFingerprint: 'f1',
};

describe('late results', () => {
  it('keys the scope on every fact, and on values rather than the order of their members', () => {
    const same: ScopeFacts = { ...scope, ppePlan: { accounts: [{ confirmed: true, accountCode: '1' }], treatment: 'x' } };
    expect(scopeKey(same)).toBe(scopeKey(scope));
    const moves: Partial<ScopeFacts>[] = [
      { reconciliationCodes: ['4000'] },
      { samplingCodes: ['4000', '4010'] },
      { ppePlan: null },
      { projectId: 'q' },
      { engagementId: 'f' },
      { accountId: 'b' },
      { yearEnd: '2026-02-28' },
      { purpose: 'ppe' },
      { ledgerFingerprint: 'f2' },
    ];
    for (const move of moves) expect(scopeKey({ ...scope, ...move }), JSON.stringify(move)).not.toBe(scopeKey(scope));
    const context = { engagementPath: '/e.json', projectId: 'p', engagementId: 'e', accountId: 'a' };
    expect(contextKey({ ...context, engagementPath: '/other.json' })).not.toBe(contextKey(context));
  });

  it('drops a result once a watched key moved, and only then', () => {
    let now: WorkflowKeys = { context: 'c1', scope: 's1', inputs: 'i1' };
    const build = lateResultGuard(() => now, ['context', 'scope', 'inputs']);
    const reconcile = lateResultGuard(() => now, ['scope']);
    expect([build.current(), reconcile.current()]).toEqual([true, true]);
    now = { ...now, inputs: 'i2' };
    expect([build.current(), reconcile.current()]).toEqual([false, true]);
    now = { ...now, scope: 's2' };
    expect(reconcile.current()).toBe(false);
    // Moving back does not revive what was recorded before.
    expect(build.recorded).toEqual({ context: 'c1', scope: 's1', inputs: 'i1' });
  });
});

describe('saving the method draft', () => {
  const at = { context: 'c', scope: 's', inputs: 'i' };
  it.each([
    ['nothing changed', at, { apply: true, notice: 'Draft method saved. Build the populations to validate both sides.', stage: 'population' }],
    ['the method was edited meanwhile', { ...at, inputs: 'i2' }, { apply: true, notice: 'Submitted Method draft saved. Newer changes remain unsaved.', stage: null }],
    ['the scope moved meanwhile', { ...at, scope: 's2' }, { apply: true, notice: 'Submitted Method draft saved. Newer changes remain unsaved.', stage: null }],
    ['another section was opened', { ...at, context: 'c2', inputs: 'i2' }, { apply: false, notice: null, stage: null }],
  ] as const)('%s', (_, now, outcome) => {
    expect(draftSaveOutcome(at, now)).toEqual(outcome);
  });
});

describe('action notices', () => {
  it.each([
    [bothSidesNotice([]), 'Both sides computed: debits and credits each carry their own interval and size.'],
    [
      bothSidesNotice([{ side: 'Credits', reason: 'No Credits population: No eligible row carries a movement on the credit side.' }]),
      'Both sides computed. No Credits population: No eligible row carries a movement on the credit side.',
    ],
    [finalisedNotice([]), null],
    [finalisedNotice([{ side: 'Debits', reason: 'No Debits population: none.' }, { side: 'Credits', reason: ' ' }]), 'Run finalised. No Debits population: none.'],
    [importedNotice('gl.xlsx', 100000, 12), 'Imported gl.xlsx: 100,000 rows across 12 accounts.'],
    [importedNotice('gl.json', 999, 1), 'Imported gl.json: 999 rows across 1 account.'],
    [engagementUpdatedNotice(0), 'Engagement updated.'],
    [engagementUpdatedNotice(1), 'Engagement updated. 1 inheriting account now sample against the revised performance materiality.'],
    [engagementUpdatedNotice(3), 'Engagement updated. 3 inheriting accounts now sample against the revised performance materiality.'],
    [accountRemovedNotice(''), 'This section was removed. A working paper file already in the folder, if there is one, was left as it is.'],
    [accountRemovedNotice('Revenue'), 'Revenue was removed. A working paper file already in the folder, if there is one, was left as it is.'],
    [validationHeading(1), '1 current project validation check'],
    [validationHeading(2), '2 current project validation checks'],
    [validationMessage('undefined'), 'This check did not include a message. Reopen the section and try again.'],
    [validationMessage('  '), 'This check did not include a message. Reopen the section and try again.'],
    [validationMessage(' Seed missing. '), 'Seed missing.'],
    [headerState({ status: 'in_progress', revision: 3 }, true), 'In progress · revision 3'],
    [headerState(null, true), 'Engagement open · no account selected'],
    [headerState(null, false), 'No engagement'],
  ])('%j', (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe('the sample save panel', () => {
  it.each([
    [0, true, 'Elapsed: 0.0 s. Please wait for confirmation before opening the working paper.'],
    [1549, true, 'Elapsed: 1.5 s. Please wait for confirmation before opening the working paper.'],
    [12_999, false, 'Duration: 12.9 s.'],
    [-20, false, 'Duration: 0.0 s.'],
  ] as const)('%i ms, running %s: %s', (ms, running, text) => {
    expect(sampleClock(ms, running)).toBe(text);
  });

  it('joins the failure lines before the retry advice', () => {
    expect(sampleNotSaved(['The saved Planner context is busy.', 'Close the working paper.'])).toEqual({
      heading: 'Sample not saved',
      text: 'The saved Planner context is busy. Close the working paper. Retry Save to Ledvik Folder after resolving the reported problem. Your finalised selection remains available.',
    });
    expect(savedToFolderNotice('Revenue')).toBe(
      "Saved to this client's Ledvik folder for the Revenue working paper. The Excel working paper sits beside the JSON. That working paper will pick up the sample and the trial balance when it is opened.",
    );
  });
});
