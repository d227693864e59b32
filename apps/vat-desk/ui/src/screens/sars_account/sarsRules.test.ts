import { describe, expect, it } from 'vitest';
import { modelOf, recordOf, twoReturns, twoReturnsAfter, twoReturnsStatement } from '../../sars_account/sarsFixture.test-support';
import { fixtureSha } from '../../statements/statementFixture.test-support';
import { emptyStatementStore, type StatementRecord, type StatementStore } from '../../statements/store';
import {
  acceptHint,
  acceptInStore,
  checkCounts,
  checkSource,
  classifyInStore,
  controlCountText,
  filterPeriods,
  filterTransactions,
  allFilters,
  rejectInStore,
  reviewLocked,
  supersedeInStore,
  supersessionLocked,
} from './sarsRules';

const at = '2025-04-07T09:30:00.000Z';
const decision = { actionBy: 'Sipho Dlamini', reason: 'Agreed to eFiling.', actionAt: at };
const ready = async (id = 'vatsa-abababababababab-1') => recordOf(await modelOf(twoReturnsStatement), id);
/** A statement whose checks fail while it is still in active use. */
const failingActive = async () => ({
  ...recordOf(await modelOf({ rows: [{ ...twoReturns[0]!, description: 'MISC ADJ' }, ...twoReturns.slice(1)], after: twoReturnsAfter })),
  active: true,
  reviewStatus: 'full_manual_review_required' as const,
});
const storeOf = (records: StatementRecord[], activeStatementId: string | null): StatementStore => ({ ...emptyStatementStore(), statements: records, activeStatementId });

describe('the review actions on the evidence', () => {
  it('rejecting the active statement leaves none active', async () => {
    const record = await ready();
    const outcome = rejectInStore(storeOf([record], record.id), record, decision);
    if (outcome.kind !== 'changed') throw new Error(outcome.message);
    expect(outcome.message).toBe('Statement rejected. Its source and review history were retained.');
    expect(outcome.store.activeStatementId).toBeNull();
    expect(outcome.store.statements[0]).toMatchObject({ reviewStatus: 'rejected', active: false, rejectionReason: 'Agreed to eFiling.' });
  });

  it('keeps accept open on failing checks, with the hint, and refuses it in the review words', async () => {
    const record = await failingActive();
    expect(reviewLocked(record)).toBe(false);
    expect(acceptHint(record)).toBe('Resolve the validation findings in Evidence detail before accepting this evidence set.');
    const store = storeOf([record], record.id);
    expect(acceptInStore(store, record, decision)).toEqual({ kind: 'refused', message: 'Only a fully reconciled VATSA evidence set can be accepted.' });
  });

  it('keeps a statement rejected only by its classification checks open to review, and locks one a reviewer rejected', async () => {
    const imported = recordOf(await modelOf({ rows: [{ ...twoReturns[0]!, description: 'MISC ADJ' }, ...twoReturns.slice(1)], after: twoReturnsAfter }));
    expect([imported.reviewStatus, imported.active, reviewLocked(imported)]).toEqual(['rejected', true, false]);
    const outcome = rejectInStore(storeOf([imported], imported.id), imported, decision);
    if (outcome.kind !== 'changed') throw new Error(outcome.message);
    expect(reviewLocked({ ...outcome.store.statements[0]!, active: true })).toBe(true);
  });

  it('accepts a ready statement, after which review is locked with its own hint', async () => {
    const record = await ready();
    expect(acceptHint(record)).toBeNull();
    const outcome = acceptInStore(storeOf([record], record.id), record, decision);
    if (outcome.kind !== 'changed') throw new Error(outcome.message);
    expect(outcome.message).toBe('Evidence set accepted with named preparer evidence.');
    const accepted = outcome.store.statements[0]!;
    expect([accepted.reviewStatus, accepted.acceptedBy, outcome.store.activeStatementId]).toEqual(['accepted', 'Sipho Dlamini', record.id]);
    expect([reviewLocked(accepted), supersessionLocked(accepted), acceptHint(accepted)]).toEqual([true, false, 'This evidence set has already been accepted.']);
  });

  it.each([
    ['a stored replacement, which becomes active', 'vatsa-cdcdcdcdcdcdcdcd-2', 'vatsa-cdcdcdcdcdcdcdcd-2'],
    ['an id no statement has, leaving none active', 'vatsa-elsewhere', null],
  ])('supersedes with %s', async (_, replacement, active) => {
    const first = await ready();
    const second = { ...(await ready('vatsa-cdcdcdcdcdcdcdcd-2')), active: false };
    const outcome = supersedeInStore(storeOf([first, second], first.id), first, replacement, decision);
    if (outcome.kind !== 'changed') throw new Error(outcome.message);
    expect(outcome.message).toBe('Statement marked as superseded. The original statement remains in history.');
    expect(outcome.store.activeStatementId).toBe(active);
    expect(outcome.store.statements[0]).toMatchObject({ reviewStatus: 'superseded', supersededByStatementId: replacement });
  });

  it('refuses a supersession without a replacement, and a classification without a row, changing nothing', async () => {
    const record = await ready();
    const store = storeOf([record], record.id);
    expect(supersedeInStore(store, record, ' ', decision)).toEqual({ kind: 'refused', message: 'Replacement statement ID is required.' });
    const review = { confirmedType: 'return' as const, confirmedStream: 'vat' as const, confirmedTaxPeriod: '202502', reason: 'x', actionBy: 'y', actionAt: at };
    expect(classifyInStore(store, record, null, review)).toEqual({ kind: 'refused', message: 'Select a transaction before recording a classification review.' });
    const outcome = classifyInStore(store, record, `${fixtureSha}:transaction:1:1`, review);
    expect(outcome).toMatchObject({ kind: 'changed', message: 'Classification review recorded separately from the printed source evidence.' });
  });
});

describe('the transaction table', () => {
  it('filters by period, stream and type, and to the unresolved', async () => {
    const misc = await failingActive();
    const all = misc.model.transactions;
    expect(filterPeriods(all)).toEqual(['202502']);
    expect(filterTransactions(all, allFilters)).toHaveLength(2);
    expect(filterTransactions(all, { ...allFilters, type: 'unknown' }).map((t) => t.rawRow.rawDescription)).toEqual(['MISC ADJ']);
    expect(filterTransactions(all, { ...allFilters, stream: 'diesel' })).toEqual([]);
    expect(filterTransactions(all, { ...allFilters, period: '202503' })).toEqual([]);
    // Both rows are only proposed until someone confirms them.
    expect(filterTransactions(all, { ...allFilters, unresolvedOnly: true })).toHaveLength(2);
    const confirmed = { ...all[1]!, classificationStatus: 'confirmed' as const, confirmedType: 'return' as const };
    expect(filterTransactions([all[0]!, confirmed], { ...allFilters, unresolvedOnly: true }).map((t) => t.rawRow.rawDescription)).toEqual(['MISC ADJ']);
  });

  it('counts the checks by result', async () => {
    const misc = await failingActive();
    const counts = checkCounts(misc);
    expect(counts.fail).toBe(2);
    expect(counts.pass + counts.manual + counts.fail).toBe(misc.validation.checks.length);
    expect(checkCounts(await ready())).toMatchObject({ manual: 0, fail: 0 });
  });

  it.each([
    [1, 'null', null, 'Document', '1 printed or derived control'],
    [3, 2, null, 'Page 2', '3 printed or derived controls'],
    [0, 2, 7, 'Page 2 / row 7', '0 printed or derived controls'],
  ] as const)('words %i controls and a check at page %s row %s', (n, page, row, source, controls) => {
    expect(checkSource(page === 'null' ? null : page, row)).toBe(source);
    expect(controlCountText(n)).toBe(controls);
  });
});
