import { describe, expect, it } from 'vitest';
import { sourceBinding } from '../paper/mapping';
import type { JournalReview, JournalReviews } from '../sections/records';
import { canonicalJsonText, openingBalanceResults } from './results';
import { editCard, emptyReview, reviewsUnsaved, unresolvedItems, unresolvedItemText, type CardEdit } from './reviewEdits';
import { c, fixture } from './testJournals';

const f = fixture();
const bare = f.paper({ journalReviews: undefined });
const edit = (reviews: JournalReviews, change: CardEdit, paper = bare) => editCard(reviews, paper, f.decision, change);

describe('a card edit', () => {
  it('writes the whole review, stamped with the audited binding and the decision as it is now, members in declared order', () => {
    const reviews = edit({}, { kind: 'review', field: 'currency', value: 'R' });
    const review = reviews.d1;
    expect(Object.keys(review)).toEqual(['priorBinding', 'explanationKey', 'retainedDestination', 'adjustment', 'currency', 'units', 'basisEvidence']);
    expect(review).toEqual({ ...emptyReview(), currency: 'R', priorBinding: sourceBinding(f.prior), explanationKey: canonicalJsonText(f.decision) });
    // Typed and deleted again: the review now exists, so the copy differs from the saved one.
    const back = edit(reviews, { kind: 'review', field: 'currency', value: '' });
    expect(back.d1.currency).toBe('');
    expect(reviewsUnsaved(back, {})).toBe(true);
    expect(reviewsUnsaved(back, back)).toBe(false);
  });

  it('re-binds a stale review, which clears its changed-explanation and changed-source messages at once', () => {
    const stale = f.paper({ journalReviews: { d1: f.journalReview({ explanationKey: 'earlier', priorBinding: 'priorAuditedClosing:old:old:1' }) } });
    const messages = (reviews?: JournalReviews) => openingBalanceResults(stale, reviews ? { reviews } : {}).journals[0].blockers;
    expect(messages()).toEqual(['Review the journal again after the explanation changed.', 'Review the prior journal against the current audited source.']);
    const edited = edit(stale.journalReviews as JournalReviews, { kind: 'review', field: 'basisEvidence', value: 'Trial balance in rands' }, stale);
    expect(messages(edited)).toEqual([]);
  });

  it('sets the precision version once either source is precise, and keeps a review\'s own otherwise', () => {
    const precise = f.paper({ priorSource: { ...f.prior, precisionVersion: 1 } });
    expect(edit({}, { kind: 'review', field: 'units', value: 'whole' }, precise).d1.precisionVersion).toBe(1);
    expect(edit({}, { kind: 'review', field: 'units', value: 'whole' }).d1.precisionVersion).toBeUndefined();
    const own: JournalReviews = { d1: { ...emptyReview(), precisionVersion: 1 } };
    expect(edit(own, { kind: 'review', field: 'units', value: 'whole' }).d1.precisionVersion).toBe(1);
  });

  it('starts the adjustment from the decision\'s reference, and a portion, split and processed entry from empty', () => {
    let reviews = edit({}, { kind: 'adjustment', field: 'evidence', value: 'Prior journal file' });
    expect(reviews.d1.adjustment).toEqual({ priorJournalId: 'PJ1', evidence: 'Prior journal file', reviewedBy: '', reviewedOn: '', portions: {} });
    reviews = edit(reviews, { kind: 'portion', member: f.creditorsKey, field: 'supported', value: '50' });
    reviews = edit(reviews, { kind: 'addProcessed', member: f.creditorsKey });
    reviews = edit(reviews, { kind: 'processed', member: f.creditorsKey, index: 0, field: 'amount', value: '10' });
    reviews = edit(reviews, { kind: 'addProcessed', member: f.creditorsKey });
    expect(reviews.d1.adjustment?.portions[f.creditorsKey]).toEqual({
      supported: '50',
      processed: [
        { id: '', amount: '10', evidence: '' },
        { id: '', amount: '', evidence: '' },
      ],
      remaining: '',
    });
    reviews = edit(reviews, { kind: 'removeProcessed', member: f.creditorsKey, index: 0 });
    expect(reviews.d1.adjustment?.portions[f.creditorsKey].processed).toEqual([{ id: '', amount: '', evidence: '' }]);
    reviews = edit(reviews, { kind: 'supportedTotal', member: f.salesKey, value: '-80' });
    expect(reviews.d1.adjustment?.split).toEqual({ id: '', partId: '', evidence: '', supportedTotals: { [f.salesKey]: '-80' } });
  });
});

describe('a destination edit', () => {
  const clientBinding = sourceBinding(f.client);
  const cases: [string, string, (r: JournalReview) => unknown][] = [
    ['the retained line', 'retained-income', (r) => r.retainedDestination],
    ['another line', f.creditorsKey, (r) => r.destinations?.[f.creditorsKey] ?? null],
  ];
  it.each(cases)('on %s keeps nothing typed before the account, both after it, and nothing once the account is taken away', (_, line, destinationOf) => {
    let reviews = edit({}, { kind: 'destination', line, field: 'evidence', value: 'Client TB' });
    expect(destinationOf(reviews.d1)).toBeNull();
    reviews = edit(reviews, { kind: 'destination', line, field: 'rowId', value: c(3) });
    reviews = edit(reviews, { kind: 'destination', line, field: 'evidence', value: 'Client TB' });
    expect(destinationOf(reviews.d1)).toEqual({ sourceBinding: clientBinding, rowId: c(3), evidence: 'Client TB', reviewedBy: '', reviewedOn: '' });
    reviews = edit(reviews, { kind: 'destination', line, field: 'rowId', value: '' });
    expect(destinationOf(reviews.d1)).toBeNull();
    expect('destinations' in reviews.d1).toBe(false);
  });
});

describe('the stage texts', () => {
  it.each([
    ['clientVsAfs: 12.00', 'Client balances compared with the financial statements: R 12.00'],
    ['priorVsAfs unavailable', 'Audited trial balance compared with the financial statements unavailable'],
    ['clientVsPrior: -3', 'Client balances compared with the audited trial balance: -R 3.00'],
    ['Client after proposed journals vs AFS: 5', 'Client after proposed journals vs AFS: R 5.00'],
    ['d1: Establish the opening date.', 'd1: Establish the opening date.'],
    ['Needs explanation: Trade receivables (-10000).', 'Needs explanation: Trade receivables (-R 10,000.00).'],
    ['Review account identity: Loan 2 (unknown).', 'Review account identity: Loan 2 (unknown).'],
    ['Client complete-ledger control: 10000', 'The client trial balance does not balance: the debits exceed the credits by R 10,000.00.'],
    ['Prior complete-ledger control: -270.5', 'The audited trial balance does not balance: the credits exceed the debits by R 270.50.'],
    ['Retained-earnings residual -50.', 'Retained-earnings residual -R 50.00.'],
    ['Unresolved account difference on Sales: R (1 250.00)', 'Unresolved account difference on Sales: R (1 250.00)'],
  ])('shows the unresolved item "%s" as "%s"', (item, shown) => {
    expect(unresolvedItemText(item)).toBe(shown);
  });

  it('lists the blockers, then the arithmetic issues, each once', () => {
    expect(unresolvedItems(['a', 'b'], ['b', 'c', 'a'])).toEqual(['a', 'b', 'c']);
  });
});
