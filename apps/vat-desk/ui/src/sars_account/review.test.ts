import { describe, expect, it } from 'vitest';
import { validateStatementModel, type CheckCode } from '../statements/checks';
import type { Stream, TransactionType } from '../statements/model';
import { fixtureSha } from '../statements/statementFixture.test-support';
import { emptyStatementStore, loadStatementStore, supersedeStatement, type StatementRecord } from '../statements/store';
import { acceptStatement, confirmClassification, reconcileStatementGroups, rejectStatement, reviewMessages, type ClassificationReview } from './review';
import { modelOf, recordOf, twoReturns, twoReturnsAfter, twoReturnsStatement } from './sarsFixture.test-support';

const first = `${fixtureSha}:transaction:1:1`;
const second = `${fixtureSha}:transaction:1:2`;
const vatControl = `${fixtureSha}:control:vat-balance:1:3`;
const statementId = 'vatsa-abababababababab-1';
const at = '2025-04-07T09:30:00.000Z';
const decision = { actionBy: '  Sipho Dlamini ', reason: ' Agreed to the SARS eFiling statement. ', actionAt: at };
const review = (type: TransactionType, stream: Stream, period: string, more: Partial<ClassificationReview> = {}): ClassificationReview => ({
  confirmedType: type,
  confirmedStream: stream,
  confirmedTaxPeriod: period,
  reason: ' Agreed to the return. ',
  actionBy: ' Sipho Dlamini ',
  actionAt: at,
  ...more,
});
const failing = (r: StatementRecord): CheckCode[] => r.validation.checks.filter((c) => c.result === 'fail').map((c) => c.code);
const ready = async () => recordOf(await modelOf(twoReturnsStatement));
const miscAdjustment = async () => recordOf(await modelOf({ rows: [{ ...twoReturns[0]!, description: 'MISC ADJ' }, ...twoReturns.slice(1)], after: twoReturnsAfter }));
const accepted = async () => acceptStatement(await ready(), decision);

describe('the two-page statement', () => {
  it('is ready for user review from an opening of nil, its group reconciling', async () => {
    const record = await ready();
    expect(record.validation.checks.filter((c) => c.result !== 'pass')).toEqual([]);
    expect(record).toMatchObject({ validationOutcome: 'ready_for_user_review', reviewStatus: 'ready_for_user_review', active: true });
    expect(record.validation.derivedOpeningBalanceCents).toBe(0);
    expect(reconcileStatementGroups(record.model)).toEqual([
      { controlId: vatControl, stream: 'vat', taxPeriod: '202502', transactionIds: [first, second], residuals: { taxCents: 0, penaltyCents: 0, interestCents: 0 }, reconciles: true },
    ]);
  });

  it.each<[string, Record<string, string | undefined>, { taxCents: number | null; penaltyCents: number | null; interestCents: number | null }]>([
    ['a balance line one cent over on tax', { tax: '2 000.01' }, { taxCents: 1, penaltyCents: 0, interestCents: 0 }],
    ['a balance line printing interest the movements lack', { interest: '-3.50' }, { taxCents: 0, penaltyCents: 0, interestCents: -350 }],
    ['a balance line without a penalty', { penalty: undefined }, { taxCents: 0, penaltyCents: null, interestCents: 0 }],
  ])('does not reconcile with %s', async (_, change, residuals) => {
    const rows = [twoReturns[0]!, twoReturns[1]!, { ...twoReturns[2]!, ...change }, twoReturns[3]!];
    const [group] = reconcileStatementGroups(await modelOf({ rows, after: twoReturnsAfter }));
    expect(group).toMatchObject({ transactionIds: [first, second], residuals, reconciles: false });
  });

  it('gives a balance line with no movements before it an empty group that does not reconcile', async () => {
    const rows = [{ description: 'VAT BALANCE : TAX PERIOD 202501', tax: '0.00', penalty: '0.00', interest: '0.00', balance: '0.00' }, ...twoReturns];
    const groups = reconcileStatementGroups(await modelOf({ rows, after: twoReturnsAfter }));
    expect(groups.map((g) => [g.taxPeriod, g.transactionIds.length, g.reconciles])).toEqual([
      ['202501', 0, false],
      ['202502', 2, true],
    ]);
  });
});

describe('confirming a classification', () => {
  it('rejects an unknown movement of value, and confirming it as a journal correction of its group lets every check pass', async () => {
    const imported = await miscAdjustment();
    const misc = imported.model.transactions[0]!;
    expect([misc.proposedType, misc.proposedStream, misc.proposedTaxPeriod, misc.classificationStatus]).toEqual(['unknown', 'vat', '202502', 'unresolved']);
    expect(imported.validationOutcome).toBe('rejected');
    expect(failing(imported)).toEqual(['unknown_balance_movement', 'classification_types']);

    // Rejected by its checks only on classification, so still in active use.
    expect(imported.active).toBe(true);
    const open: StatementRecord = imported;
    const before = structuredClone(open);
    const once = confirmClassification(open, first, review('journal_correction', 'vat', '202502'));
    expect(open).toEqual(before);
    expect(once.validation.checks.filter((c) => c.result !== 'pass')).toEqual([]);
    expect(once).toMatchObject({ validationOutcome: 'ready_for_user_review', reviewStatus: 'ready_for_user_review', active: true });
    const corrected = once.model.transactions[0]!;
    expect(corrected).toMatchObject({ confirmedType: 'journal_correction', confirmedStream: 'vat', confirmedTaxPeriod: '202502', classificationStatus: 'corrected' });
    expect(corrected.corrections).toEqual([
      {
        id: `${statementId}:classification-correction:1:1`,
        field: 'type',
        previousValue: 'unknown',
        correctedValue: 'journal_correction',
        reason: 'Agreed to the return.',
        actionBy: 'Sipho Dlamini',
        actionAt: at,
      },
    ]);
    expect(corrected.classificationEvidence.at(-1)).toEqual({ rule: 'manual_correction', detail: 'Agreed to the return.', sourcePage: 1, sourceRow: 1, sourceControlId: vatControl });
    expect(once.reviewEvents).toEqual([
      { id: `${statementId}:review-event:1`, action: 'classification_corrected', statementId, transactionId: first, actionBy: 'Sipho Dlamini', actionAt: at, reason: 'Agreed to the return.' },
    ]);

    const twice = confirmClassification(once, first, review('journal_correction', 'vat', '202502', { reason: 'Second look.' }));
    expect(twice.model.transactions[0]!.corrections.map((c) => [c.id, c.field, c.previousValue, c.correctedValue, c.reason])).toEqual([
      [`${statementId}:classification-correction:1:1`, 'type', 'unknown', 'journal_correction', 'Agreed to the return.'],
      [`${statementId}:classification-correction:2:1`, 'type', 'unknown', 'journal_correction', 'Second look.'],
    ]);
    expect(twice.reviewEvents.map((e) => [e.id, e.action])).toEqual([
      [`${statementId}:review-event:1`, 'classification_corrected'],
      [`${statementId}:review-event:2`, 'classification_corrected'],
    ]);
  });

  it.each<[string, ClassificationReview, string[], 'confirmed' | 'corrected']>([
    ['the proposal', review('return', 'vat', ' 202502 '), [], 'confirmed'],
    ['another type', review('assessment', 'vat', '202502'), ['type:return→assessment'], 'corrected'],
    ['every field', review('payment', 'diesel', '202503'), ['type:return→payment', 'stream:vat→diesel', 'tax_period:202502→202503'], 'corrected'],
  ])('records one correction per field that differs from %s', async (_, input, fields, status) => {
    const out = confirmClassification(await ready(), first, input);
    const t = out.model.transactions[0]!;
    expect(t.corrections.map((c) => `${c.field}:${c.previousValue}→${c.correctedValue}`)).toEqual(fields);
    expect(t.corrections.map((c) => c.id)).toEqual(fields.map((_, k) => `${statementId}:classification-correction:1:${k + 1}`));
    expect(t.classificationStatus).toBe(status);
    expect(t.confirmedTaxPeriod).toBe(input.confirmedTaxPeriod.trim());
    expect(t.classificationEvidence.at(-1)!.rule).toBe(status === 'confirmed' ? 'manual_confirmation' : 'manual_correction');
    expect(out.reviewEvents.map((e) => e.action)).toEqual([status === 'confirmed' ? 'classification_confirmed' : 'classification_corrected']);
  });

  it('leaves a grouped movement corrected away from its control rejected in status, still active and open to classification', async () => {
    const away = confirmClassification(await ready(), first, review('return', 'diesel', '202502'));
    expect(away).toMatchObject({ reviewStatus: 'rejected', validationOutcome: 'rejected', active: true, rejectedAt: null });
    expect(failing(away)).toEqual(['classification_streams']);
    const offPeriod = confirmClassification(await ready(), first, review('return', 'vat', '202503'));
    expect(failing(offPeriod)).toEqual(['classification_periods']);
    const back = confirmClassification(away, first, review('return', 'vat', '202502'));
    expect(back).toMatchObject({ reviewStatus: 'ready_for_user_review', active: true });
    expect(back.reviewEvents.map((e) => e.id)).toEqual([`${statementId}:review-event:1`, `${statementId}:review-event:2`]);
  });
});

describe('accepting and rejecting', () => {
  it('accepts a ready statement with the named preparer, its checks rerun', async () => {
    const record = await ready();
    const before = structuredClone(record);
    const out = acceptStatement(record, decision);
    expect(record).toEqual(before);
    expect(out).toMatchObject({ reviewStatus: 'accepted', validationOutcome: 'ready_for_user_review', active: true, acceptedBy: 'Sipho Dlamini', acceptedAt: at });
    expect(out.validation).toEqual(validateStatementModel(record.model));
    expect(out.reviewEvents).toEqual([
      { id: `${statementId}:review-event:1`, action: 'statement_accepted', statementId, transactionId: null, actionBy: 'Sipho Dlamini', actionAt: at, reason: 'Agreed to the SARS eFiling statement.' },
    ]);
  });

  it('accepts on the checks rerun, not on the outcome stored with the record', async () => {
    const record = await ready();
    const stale: StatementRecord = structuredClone(record);
    stale.model.transactions[0]!.classificationStatus = 'unresolved';
    expect(validateStatementModel(stale.model).outcome).toBe('full_manual_review_required');
    expect(() => acceptStatement(stale, decision)).toThrow(reviewMessages.notReconciled);
    const staleOutcome: StatementRecord = { ...structuredClone(record), validation: { ...record.validation, outcome: 'rejected' } };
    expect(acceptStatement(staleOutcome, decision).validation.outcome).toBe('ready_for_user_review');
  });

  it('rejects a statement out of active use, keeping its history', async () => {
    const confirmed = confirmClassification(await ready(), first, review('return', 'vat', '202502'));
    const out = rejectStatement(confirmed, decision);
    expect(out).toMatchObject({ reviewStatus: 'rejected', active: false, rejectedBy: 'Sipho Dlamini', rejectedAt: at, rejectionReason: 'Agreed to the SARS eFiling statement.' });
    expect(out.model).toEqual(confirmed.model);
    expect(out.reviewEvents.map((e) => [e.id, e.action, e.transactionId])).toEqual([
      [`${statementId}:review-event:1`, 'classification_confirmed', first],
      [`${statementId}:review-event:2`, 'statement_rejected', null],
    ]);
  });

  it('supersedes an accepted statement', async () => {
    const out = supersedeStatement(await accepted(), { supersededByStatementId: ' vatsa-cdcdcdcdcdcdcdcd-2 ', ...decision });
    expect(out).toMatchObject({ reviewStatus: 'superseded', active: false, supersededByStatementId: 'vatsa-cdcdcdcdcdcdcdcd-2', acceptedBy: 'Sipho Dlamini' });
    expect(out.reviewEvents.map((e) => e.action)).toEqual(['statement_accepted', 'statement_superseded']);
  });
});

describe('refusals', () => {
  const manual = async () => {
    const record = await ready();
    const model = structuredClone(record.model);
    model.transactions[1]!.classificationStatus = 'unresolved';
    return recordOf(model);
  };
  const rejectedByReviewer = async () => rejectStatement(await ready(), decision);
  const superseded = async () => supersedeStatement(await ready(), { supersededByStatementId: 'vatsa-next', ...decision });
  const confirm = (input: Partial<ClassificationReview> = {}, id = first) => (r: StatementRecord) => confirmClassification(r, id, review('return', 'vat', '202502', input));
  const accept = (input: Partial<typeof decision> = {}) => (r: StatementRecord) => acceptStatement(r, { ...decision, ...input });
  const reject = (input: Partial<typeof decision> = {}) => (r: StatementRecord) => rejectStatement(r, { ...decision, ...input });
  const supersede = (replacement: string) => (r: StatementRecord) => supersedeStatement(r, { supersededByStatementId: replacement, ...decision });

  it.each<[string, () => Promise<StatementRecord>, (r: StatementRecord) => StatementRecord, string]>([
    ['a hyphenated tax period', ready, confirm({ confirmedTaxPeriod: '2025-03' }), 'Confirmed tax period must use SARS CCYYMM format.'],
    ['a five-digit tax period', ready, confirm({ confirmedTaxPeriod: '20253' }), 'Confirmed tax period must use SARS CCYYMM format.'],
    ['a blank reviewer on a confirmation', ready, confirm({ actionBy: '   ' }), 'Reviewer name is required.'],
    ['a blank classification reason', ready, confirm({ reason: '' }), 'Classification reason is required.'],
    ['an unknown transaction', ready, confirm({}, `${fixtureSha}:transaction:9:9`), 'The selected VATSA transaction is unavailable.'],
    ['a blank preparer on acceptance', ready, accept({ actionBy: ' ' }), 'Named preparer is required.'],
    ['a blank acceptance reason', ready, accept({ reason: '\t' }), 'Acceptance reason is required.'],
    ['acceptance while a check is manual', manual, accept(), 'Only a fully reconciled VATSA evidence set can be accepted.'],
    ['acceptance of a statement its checks reject', async () => confirmClassification(await ready(), first, review('return', 'diesel', '202502')), accept(), 'Only a fully reconciled VATSA evidence set can be accepted.'],
    ['a blank reviewer on a rejection', ready, reject({ actionBy: '' }), 'Reviewer name is required.'],
    ['a blank rejection reason', ready, reject({ reason: ' ' }), 'Rejection reason is required.'],
    ['a classification of an accepted statement', accepted, confirm(), 'Only an active statement awaiting review can be changed.'],
    ['a second acceptance', accepted, accept(), 'Only an active statement awaiting review can be changed.'],
    ['a rejection of an accepted statement', accepted, reject(), 'Only an active statement awaiting review can be changed.'],
    ['a statement superseding itself', accepted, supersede(` ${statementId} `), 'A statement cannot supersede itself.'],
    ['a classification of a statement its import took out of use', async () => ({ ...(await miscAdjustment()), active: false }), confirm({ confirmedType: 'journal_correction' }), 'Only the active statement can be changed.'],
    ['a classification of a rejected statement', rejectedByReviewer, confirm(), 'Only the active statement can be changed.'],
    ['an acceptance of a rejected statement', rejectedByReviewer, accept(), 'Only the active statement can be changed.'],
    ['a second rejection', rejectedByReviewer, reject(), 'Only the active statement can be changed.'],
    ['a supersession of a rejected statement', rejectedByReviewer, supersede('vatsa-next'), 'Only the active statement can be changed.'],
    ['a classification of a superseded statement', superseded, confirm(), 'Only the active statement can be changed.'],
    ['an acceptance of a superseded statement', superseded, accept(), 'Only the active statement can be changed.'],
  ])('refuses %s', async (_, make, act, message) => {
    const record = await make();
    const before = structuredClone(record);
    expect(() => act(record)).toThrow(new Error(message));
    expect(record).toEqual(before);
  });

  it('accepts the formerly manual statement once its movement is confirmed', async () => {
    const confirmed = confirmClassification(await manual(), second, review('return', 'vat', '202502'));
    expect(confirmed.reviewStatus).toBe('ready_for_user_review');
    expect(acceptStatement(confirmed, decision).reviewStatus).toBe('accepted');
  });
});

describe('reviewed statements on load', () => {
  it('keeps every record the review actions made, unchanged', async () => {
    const corrected = confirmClassification(await ready(), first, review('payment', 'diesel', '202503'));
    const confirmed = confirmClassification(await recordOf((await ready()).model, 'vatsa-2'), second, review('return', 'vat', '202502'));
    const acceptedOne = acceptStatement(await recordOf((await ready()).model, 'vatsa-3'), decision);
    const rejectedOne = rejectStatement(await recordOf((await ready()).model, 'vatsa-4'), decision);
    const statements = [corrected, confirmed, acceptedOne, rejectedOne];
    const stored = JSON.parse(JSON.stringify({ ...emptyStatementStore(), activeStatementId: 'vatsa-3', statements }));
    expect(loadStatementStore(stored)).toEqual({ ...emptyStatementStore(), activeStatementId: 'vatsa-3', statements });
  });
});
