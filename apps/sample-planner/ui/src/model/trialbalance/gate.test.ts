import { describe, expect, it } from 'vitest';
import type { SavedReconciliation } from './comparison';
import { assessmentOf, expenseScopeState, gateTexts, samplingGateMessage, staleness, type Assessment, type StalenessFacts } from './gate';

const recon = (over: Partial<SavedReconciliation> = {}, reconciles = true): SavedReconciliation => ({
  sourceFile: 'tb.xlsx',
  sheetName: 'TB',
  actor: 'Ana',
  reconciledAt: '2025-03-10T10:00:00Z',
  acceptedImportFingerprint: 'fp',
  scopeAccountCodes: ['4000'],
  readingReference: { version: 3 },
  report: { reconciles, accounts: [{ accountCode: '4000', outcome: reconciles ? 'agrees' : 'differs' }] },
  ...over,
});

const assessment = (state: string, over: Partial<Assessment> = {}): Assessment => ({
  state: { state, reasons: [] },
  samplingAllowed: state === 'exact' || state === 'accepted',
  mayAccept: state === 'reviewRequired',
  residuals: [],
  ...over,
});

const facts = (over: Partial<StalenessFacts> = {}): StalenessFacts => ({
  recon: recon(),
  assessment: assessment('exact'),
  ledgerImportedAt: '2025-03-01T08:00:00Z',
  importAcceptedAt: '2025-03-01T09:00:00Z',
  fullImportFingerprint: 'fp',
  codes: ['4000'],
  ...over,
});

describe('staleness of the saved comparison', () => {
  const cases: [string, Partial<StalenessFacts>, string | null][] = [
    ['a current comparison', {}, null],
    ['no comparison', { recon: null }, null],
    ['integrity blocked with reasons', { assessment: assessment('integrityBlocked', { state: { state: 'integrityBlocked', reasons: ['One.', ' ', 'Two.'] } }) }, 'One. Two.'],
    ['integrity blocked without reasons', { assessment: assessment('integrityBlocked') }, 'The saved comparison needs verification. Reconcile and save again before sampling.'],
    ['a ledger imported later the same day', { ledgerImportedAt: '2025-03-01T09:30:00Z' }, 'The engagement ledger has been replaced. Reconcile the trial balance against this ledger before sampling.'],
    ['other ledger evidence', { fullImportFingerprint: 'other' }, 'The ledger evidence has changed or needs verification. Reconcile the trial balance again before sampling.'],
    ['no saved fingerprint', { recon: recon({ acceptedImportFingerprint: '' }) }, 'The ledger evidence has changed or needs verification. Reconcile the trial balance again before sampling.'],
    ['other accounts', { codes: ['4000', '5000'] }, 'The selected accounts have changed. Reconcile this account selection before sampling.'],
    ['no saved scope', { recon: recon({ scopeAccountCodes: null }) }, 'The selected accounts have changed. Reconcile this account selection before sampling.'],
    ['the same account in another case', { codes: [' 4000'] }, null],
  ];
  it.each(cases)('%s', (_name, over, message) => expect(staleness(facts(over))).toBe(message));
});

describe('sampling gate message', () => {
  const cases: [string, Parameters<typeof samplingGateMessage>[0], string | null][] = [
    ['a save still pending beats everything', { saveFlag: true, recon: recon(), stale: null, verification: 'done', assessment: assessment('exact') }, gateTexts.notSaved],
    ['no comparison', { saveFlag: false, recon: null, stale: null, verification: 'pending', assessment: null }, gateTexts.missing],
    ['stale', { saveFlag: false, recon: recon(), stale: 'Stale.', verification: 'pending', assessment: null }, 'Stale.'],
    ['pending', { saveFlag: false, recon: recon(), stale: null, verification: 'pending', assessment: null }, gateTexts.pending],
    ['failed', { saveFlag: false, recon: recon(), stale: null, verification: 'failed', assessment: null }, gateTexts.failed],
    ['no accounts', { saveFlag: false, recon: { ...recon(), report: { reconciles: true, accounts: [] } }, stale: null, verification: 'done', assessment: assessment('exact') }, gateTexts.resolve],
    ['review required', { saveFlag: false, recon: recon({}, false), stale: null, verification: 'done', assessment: assessment('reviewRequired') }, gateTexts.review],
    ['acceptance stale', { saveFlag: false, recon: recon({}, false), stale: null, verification: 'done', assessment: assessment('acceptanceStale') }, gateTexts.acceptanceStale],
    ['at or above clearly trivial', { saveFlag: false, recon: recon({}, false), stale: null, verification: 'done', assessment: assessment('atOrAboveClearlyTrivial') }, gateTexts.resolve],
    ['accepted but not allowed', { saveFlag: false, recon: recon({}, false), stale: null, verification: 'done', assessment: assessment('accepted', { samplingAllowed: false }) }, gateTexts.resolve],
    ['accepted', { saveFlag: false, recon: recon({}, false), stale: null, verification: 'done', assessment: assessment('accepted') }, null],
    ['reconciled', { saveFlag: false, recon: recon(), stale: null, verification: 'done', assessment: assessment('exact') }, null],
  ];
  it.each(cases)('%s', (_name, f, message) => expect(samplingGateMessage(f)).toBe(message));

  it('reads an assessment answer and refuses an empty one', () => {
    expect(assessmentOf(null)).toBeNull();
    expect(assessmentOf({ state: 3 })).toBeNull();
    expect(assessmentOf({ state: 'acceptanceStale', reasons: ['Changed.'], samplingAllowed: false })).toMatchObject({
      state: { state: 'acceptanceStale', reasons: ['Changed.'] },
    });
    expect(assessmentOf({ state: { state: 'reviewRequired', reasons: ['x', 3] }, mayAccept: true, residuals: [{ accountCode: '1' }], absoluteGuard: '0.5' })).toMatchObject({
      state: { state: 'reviewRequired', reasons: ['x'] },
      mayAccept: true,
      samplingAllowed: false,
      absoluteGuard: '0.5',
      clearlyTrivial: null,
    });
  });
});

describe('expense-scope state', () => {
  const base = { selectedCodes: ['6100'], recon: recon(), gate: null, sectionSaved: true, assertionGraded: true, stale: null, verification: 'done' as const };
  it.each([
    ['no_scope', { selectedCodes: [] }],
    ['ready', {}],
    ['assertions', { gate: 'x', sectionSaved: false, assertionGraded: false }],
    ['unsaved', { gate: 'x', sectionSaved: false }],
    ['stale', { gate: 'Stale.', stale: 'Stale.' }],
    ['checking', { gate: gateTexts.pending, verification: 'pending' as const }],
    ['blocked', { gate: gateTexts.review }],
    ['missing', { recon: null, gate: gateTexts.missing }],
  ])('%s', (state, over) => {
    const got = expenseScopeState({ ...base, ...over });
    expect(got.state).toBe(state);
    if (state === 'stale') expect(got.message).toBe('Stale.');
    if (state === 'blocked') expect(got.message).toBe(gateTexts.review);
    if (state === 'missing') expect(got.message).toBe('The complete expense scope is not reconciled to the trial balance yet.');
  });
});
