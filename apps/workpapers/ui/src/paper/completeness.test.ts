import { describe, expect, it } from 'vitest';

import { comparisonRows } from './amounts';
import {
  comparisonSummary,
  completenessStatement,
  confirmationState,
  evidenceText,
  fnv1a64Utf8,
  readingDescription,
  setConfirmation,
} from './completeness';
import { emptyPaper, procedure, tbLine } from './paperFixture.test-support';
import type { Paper, TrialBalanceReading } from './records';

const plannerEntry = (extra: Record<string, unknown> = {}) => ({
  sourceFile: 'C:\\Clients\\Acme\\tb.xlsx', sheetName: 'TB', actor: 'AB', reconciledAt: '2025-03-01', reconciles: true, ...extra,
});

/** A planner paper with accounts 4000 and 4100 whose ledger moved the given figures against a trial balance of 100 and 200. */
function planner(ledger4000: string, ledger4100: string, extra: Partial<Paper> = {}): Paper {
  return emptyPaper({
    trialBalance: [tbLine('4000', '100'), tbLine('4100', '200')],
    ledgerSource: 'planner',
    ledgerMoved: [{ accountCode: '4000', ledgerMoved: ledger4000 }, { accountCode: '4100', ledgerMoved: ledger4100 }],
    plannerReconciliation: [plannerEntry()],
    ...extra,
  });
}

const statementOf = (paper: Paper) => completenessStatement(paper, comparisonRows({ paper, basis: 'movement' }));

describe('the completeness statement', () => {
  it('agreeing accounts read by the planner are exact', () => {
    const s = statementOf(planner('100', '200'));
    expect([s.state, s.label, s.net, s.absolute]).toEqual(['exact', 'System checked', 0n, 0n]);
    expect(s.text).toContain('All compared accounts agree. The residual difference is R0.');
    expect(s.references).toEqual([
      'Ledger movement frozen in the Sample Planner reconciliation',
      'Trial balance tb.xlsx (sheet TB), reconciled by AB on 01/03/2025',
      'Accounts compared: 4000, 4100',
    ]);
    expect(comparisonSummary(s)).toBe('Compared 2 accounts. Signed net difference 0; absolute differences 0.');
  });

  it('agreeing accounts with an empty ledger source are limited', () => {
    const s = statementOf(planner('100', '200', { ledgerSource: '' }));
    expect(s.state).toBe('limited');
    expect(s.label).toBe('Not system-checked');
    expect(s.text).toBe(
      'The system could not state a reconciliation result for procedure 6: Ledger movement on this paper was not read from a ledger by Ledvik (it may restate the trial balance), so no system comparison was made.',
    );
    expect(comparisonSummary(s)).toBeNull();
  });

  it('+5 and -5 offset to nil but stay limited for two accounts', () => {
    const s = statementOf(planner('95', '205'));
    expect([s.state, s.net, s.absolute]).toEqual(['limited', 0n, 1000n]);
    expect(s.limitations).toEqual(['The account differences offset to R0 net, but 2 accounts do not agree; offsetting differences are not agreement.']);
  });

  it('one differing account without an exception names its absolute difference', () => {
    const s = statementOf(planner('98.50', '200'));
    expect(s.limitations).toEqual(['1 account do not agree (absolute differences R1.50), and no documented exception covers them.']);
  });

  const exception = (residuals: { accountCode: string; difference: string }[]) => ({
    exception: { clearlyTrivial: '5000', acceptedBy: 'CD', acceptedAt: '2025-03-02', residuals },
  });

  it('an exception covering the differing rows exactly gives its text', () => {
    const s = statementOf(planner('98.50', '200', { plannerReconciliation: [plannerEntry(exception([{ accountCode: ' 40-00 ', difference: '1.5' }]))] }));
    expect(s.state).toBe('exception');
    expect(s.text).toBe(
      'The accepted general ledger population was compared with the selected trial-balance measure for the recorded accounts and period. ' +
        'The sources did not agree exactly: the signed net difference is R1.50 and the absolute unresolved differences total R1.50, ' +
        'below the clearly-trivial threshold of R5,000 recorded when CD accepted a documented exception on 02/03/2025. ' +
        'Sampling proceeded under that user-documented exception; see the reconciliation exception record.',
    );
    expect(s.exception?.acceptedBy).toBe('CD');
  });

  it.each([
    ['one residual too many', [{ accountCode: '4000', difference: '1.50' }, { accountCode: '4100', difference: '0' }]],
    ['a residual a cent off', [{ accountCode: '4000', difference: '1.49' }]],
    ['another account', [{ accountCode: '4100', difference: '1.50' }]],
  ])('%s stays limited', (_case, residuals) => {
    const s = statementOf(planner('98.50', '200', { plannerReconciliation: [plannerEntry(exception(residuals))] }));
    expect(s.state).toBe('limited');
    expect(s.exception).toBeNull();
  });

  it('lists every limitation in order', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('4000', '')],
      ledgerSource: 'pending',
      reconReviewRequired: true,
      plannerReplacementPending: true,
    });
    expect(statementOf(paper).limitations).toEqual([
      'Account 4000 has no trial-balance figure to compare.',
      'The current cleaned general ledger is being checked; saved figures are historical only.',
      'Ledger movement on this paper was not read from a ledger by Ledvik (it may restate the trial balance), so no system comparison was made.',
      "The trial-balance figures' original import could not be confirmed; they are marked for review.",
      'A different Sample Planner sample is waiting; the saved comparison may be replaced.',
    ]);
    const empty = emptyPaper({ ledgerSource: 'planner', trialBalanceUnavailableReason: 'The trial balance was not handed over.' });
    expect(statementOf(empty).limitations).toEqual([
      'No trial-balance or account evidence is on this paper yet.',
      'The trial balance was not handed over.',
      'The Sample Planner reconciliation source is not recorded on this paper.',
    ]);
  });

  it('describes the shared trial-balance reading first', () => {
    const reading: TrialBalanceReading = {
      version: 1,
      context: { version: 1, projectId: 'p', accountId: 'a', snapshotId: 's', snapshotFingerprint: 'f' },
      readingReference: { readingId: 'abcdef0123456789', basis: 'opening_plus_movement', scopeAccountCodes: ['1000', '1010'] },
      measureEvidence: { selection: { currentRole: 'closing', currentDate: '2025-02-28', periodStart: '2024-03-01', priorDate: '2024-02-29', sourceFingerprint: '0123456789abcdef' } },
      sourceFile: '/home/a/tb.xlsx', sheetName: 'TB', actor: 'AB', reconciledAt: '2025-03-01',
    };
    expect(readingDescription(reading)).toBe(
      'Accepted reading abcdef012345: closing at 28/02/2025 for 01/03/2024 to 28/02/2025; opening (prior closing) at 29/02/2024; ' +
        'used as closing compared with opening plus ledger movement. tb.xlsx, sheet TB; accepted by AB on 01/03/2025; ' +
        'selected source 0123456789ab; confirmed account scope 1000, 1010.',
    );
    const derived = { ...reading, readingReference: { ...reading.readingReference, basis: 'movement' }, sourceFile: '', measureEvidence: { selection: { currentRole: 'movementFromBalances', currentDate: '2025-02-28', priorDate: '2024-02-29', sourceFingerprint: 'x' } } };
    expect(readingDescription(derived)).toBe(
      'Accepted reading abcdef012345: movement derived from closing at 28/02/2025 less opening at 29/02/2024; opening is source evidence, not a prior-year income result; ' +
        'used as the Planner movement comparison. Source file not recorded, sheet TB; accepted by AB on 01/03/2025; selected source x; confirmed account scope 1000, 1010.',
    );
  });
});

describe('the fingerprint', () => {
  it.each([
    ['', 'cbf29ce484222325'],
    ['a', 'af63dc4c8601ec8c'],
    ['foobar', '85944171f73967e8'],
    ['é', '0ac21707b7181e01'], // its two UTF-8 bytes; over the one UTF-16 unit it would be af64644c8602d3a4
  ])('FNV-1a of %j is %s', (text, hash) => {
    expect(fnv1a64Utf8(text)).toBe(hash);
  });

  it('keeps the members and key orders the commands answered', () => {
    const paper = planner('100', '200', {
      reconSource: 'manual',
      manualTrialBalanceEvidence: { selection: { sourceFingerprint: 'f', currentRole: 'movement', currentDate: '2025-02-28' } },
    });
    const rows = comparisonRows({ paper, basis: 'movement' });
    expect(evidenceText(paper, 'exact', rows, [])).toBe(
      '{"state":"exact","accounts":[["4000","100","100","0","agrees"],["4100","200","200","0","agrees"]],"ledgerSource":"planner",' +
        '"sources":[["C:\\\\Clients\\\\Acme\\\\tb.xlsx","TB","2025-03-01","AB",true,null]],' +
        '"measure":{"sourceFingerprint":"f","currentRole":"movement","currentDate":"2025-02-28"},"limitations":[]}',
    );
  });
});

describe('confirming the procedure', () => {
  it('stays confirmed when a reconciling amount changes and goes stale when a trial-balance figure does', () => {
    const paper = planner('100', '200');
    const first = statementOf(paper);
    const answered = procedure('population-complete', { answerMode: 'checkbox', destination: 'recon', response: 'Agreed the ledger to the TB.' });
    const confirmed = setConfirmation(answered, first.fingerprint, true)!;
    expect(confirmed).toMatchObject({ ticked: true, confirmedEvidence: first.fingerprint });
    const newItem = { ...paper, recon: { ...paper.recon, items: [{ id: 'r1', description: 'Accrual', amount: '12.34' }] } };
    expect(confirmationState(confirmed, statementOf(newItem).fingerprint)).toBe('confirmed');
    const newFigure = { ...paper, trialBalance: [tbLine('4000', '100.01'), tbLine('4100', '200')] };
    expect(confirmationState(confirmed, statementOf(newFigure).fingerprint)).toBe('stale');
    const cleared = setConfirmation(confirmed, first.fingerprint, false)!;
    expect(cleared.ticked).toBe(false);
    expect('confirmedEvidence' in cleared).toBe(false);
    expect(confirmationState(cleared, first.fingerprint)).toBe('notConfirmed');
  });

  it('needs a response before it can be ticked', () => {
    const blank = procedure('population-complete', { answerMode: 'checkbox', response: '  ' });
    expect(setConfirmation(blank, 'f', true)).toBeNull();
    expect(setConfirmation({ ...blank, ticked: true, confirmedEvidence: 'f' }, 'f', true)).toMatchObject({ ticked: true });
  });
});
