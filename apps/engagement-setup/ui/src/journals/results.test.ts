import { describe, expect, it } from 'vitest';
import type { SetupPaper } from '../records';
import type { ExplanationDecision, JournalReview, Portion } from '../sections/records';
import { buildOpeningBalanceExportModel } from '../export/exportModel';
import {
  arithmeticIssues,
  BRIDGED_STATUS,
  evaluateJournalReview,
  openingBalanceResults,
  openingDate,
  openingPositionFingerprint,
  parseReviewAmount,
  resultIsDraft,
} from './results';
import { c, fixture } from './testJournals';
import { ledger, pair, review as basisReview } from '../closing/testClosing';
import { rowId, type RowSpec } from '../comparison/testSources';
import type { BasisReview } from '../sections/records';

const f = fixture();
const journalOf = (paper: SetupPaper) => openingBalanceResults(paper).journals[0];
const withReview = (change: Partial<JournalReview>) => f.paper({ journalReviews: { d1: f.journalReview(change) } });
const adjustmentWith = (portions: Record<string, Portion>, change = {}) => ({ ...(f.journalReview().adjustment as NonNullable<JournalReview['adjustment']>), portions, ...change });

describe('one journal', () => {
  it('a ready two-line journal gives its lines, balances and exact narrative', () => {
    const results = openingBalanceResults(f.paper());
    const journal = results.journals[0];
    expect(journal.blockers).toEqual([]);
    expect(journal.lines.map((l) => [l.key, l.code, l.debit, l.credit, l.destinationRowId])).toEqual([
      ['retained-income', '3000', '0', '50', c(4)],
      [f.creditorsKey, '2000', '50', '0', c(3)],
    ]);
    expect(journal.explanation).toBe(
      'The prior adjustment PJ1 is supported by Prior journal file. Only the reviewed unprocessed portions are proposed at 01/03/2024. ' +
        'Credit Retained earnings (3000) 50. Debit Trade creditors (2000) 50. ' +
        'Retained earnings: -1000 before, -1050 after. Trade creditors: -250 before, -200 after.',
    );
    expect([results.eligibleEffect, results.clientAfter, results.residual]).toEqual(['-50', '-1300', '0']);
    expect(results.blockers).toEqual([]);
  });

  it.each([
    ['2023-02-28', '2023-03-01'],
    ['2024-02-29', '2024-03-01'],
    ['2023-12-31', '2024-01-01'],
  ])('a prior closing date of %s dates the journal %s', (closingDate, date) => {
    expect(openingDate(closingDate)).toBe(date);
    expect(journalOf(f.paper({ priorClosingDate: closingDate })).date).toBe(date);
  });

  it.each(['', '2023-02-29', '2024-2-28'])('a prior closing date of "%s" leaves the date empty', (closingDate) => {
    const journal = journalOf(f.paper({ priorClosingDate: closingDate }));
    expect([journal.date, journal.readyForReview, journal.blockers]).toEqual(['', false, ['Establish the opening date.']]);
  });

  const currency = 'Confirm the source currency and whole-unit basis; no conversion is inferred.';
  const priorJournal = 'Review the prior journal and evidence of its unprocessed portion.';
  it.each<[string, SetupPaper, string[]]>([
    [
      'an edited note',
      f.paper({ explanation: { ...(f.paper().explanation as object), decisions: [{ ...f.decision, note: 'Edited' }] } }),
      ['Review the journal again after the explanation changed.'],
    ],
    ['no explanation key', withReview({ explanationKey: undefined }), []],
    ['units "thousands"', withReview({ units: 'thousands' }), [currency]],
    ['blank basis evidence', withReview({ basisEvidence: '  ' }), [currency]],
    ['a prior journal id differing by case', withReview({ adjustment: adjustmentWith(f.journalReview().adjustment!.portions, { priorJournalId: 'pj1' }) }), [priorJournal]],
    ['a prior journal id differing by space', withReview({ adjustment: adjustmentWith(f.journalReview().adjustment!.portions, { priorJournalId: ' PJ1' }) }), [priorJournal]],
    ['an invalid review date', withReview({ adjustment: adjustmentWith(f.journalReview().adjustment!.portions, { reviewedOn: '2024-02-30' }) }), [priorJournal]],
    ['no retained destination', withReview({ retainedDestination: null }), ['Choose destination account for opening retained earnings.']],
    [
      'a retained destination outside the retained rows',
      withReview({ retainedDestination: f.destination(c(2)) }),
      ["Review this destination as the client's retained-earnings account."],
    ],
    [
      'a retained destination with a blank reviewer never falls back',
      withReview({ retainedDestination: f.destination(c(4), { reviewedBy: ' ' }) }),
      ['Choose destination account for opening retained earnings.'],
    ],
  ])('%s', (_name, paper, blockers) => {
    expect(journalOf(paper).blockers).toEqual(blockers);
  });

  it('a member with one accepted client row needs no destination; with two it does', () => {
    const second = { ...f.client.rows[1], id: c(9), sourceRowNumber: 9, accountCode: '2001', amount: '0' };
    const client = { ...f.client, rows: [...f.client.rows, second] };
    const members = f.decision.members.map((m) => (m.key === f.creditorsKey ? { ...m, clientRowIds: [c(3), c(9)] } : m));
    const rows = openingBalanceResults(f.paper()).rows;
    const run = (disposition: string, review = f.journalReview()) =>
      evaluateJournalReview({ ...f.decision, members }, rows, { ...client, rows: client.rows.map((r) => (r.id === c(9) ? { ...r, disposition } : r)) }, '2024-02-29', { ...review, explanationKey: undefined }, f.paper().closing ? (f.paper().closing as { clientReview: never }).clientReview : null);
    expect(run('excluded').blockers).toEqual([]);
    expect(run('accepted').blockers).toEqual(['Choose destination account for Trade creditors.']);
    expect(run('accepted', f.journalReview({ destinations: { [f.creditorsKey]: f.destination(c(9)) } })).lines[1].destinationRowId).toBe(c(9));
  });

  it('two lines on one row give one balance with their net effect', () => {
    const journal = journalOf(withReview({ destinations: { [f.creditorsKey]: f.destination(c(4)) } }));
    expect(journal.balances).toEqual([{ rowId: c(4), code: '3000', description: 'Retained earnings', before: '-1000', effect: '0', after: '-1000' }]);
  });
});

describe('portions', () => {
  const portionMessage = 'Establish the supported unprocessed portion for Trade creditors.';
  // The creditors member at the given amount, balanced by the sales member.
  function run(amount: string, portion: Portion, precise = false, salesPortion?: Portion) {
    const members = f.decision.members.map((m) => ({ ...m, allocated: m.key === f.creditorsKey ? amount : `-${amount}` }));
    const decision: ExplanationDecision = { ...f.decision, members };
    const review = f.journalReview({ explanationKey: undefined, precisionVersion: precise ? 1 : undefined }, decision);
    review.adjustment!.portions[f.creditorsKey] = portion;
    if (salesPortion) review.adjustment!.portions[f.salesKey] = salesPortion;
    const rows = openingBalanceResults(f.paper()).rows;
    return evaluateJournalReview(decision, rows, f.client, '2024-02-29', review, (f.paper().closing as { clientReview: never }).clientReview).blockers;
  }
  const processed = (id: string, amount: string, evidence = 'Posted') => ({ id, amount, evidence });
  const ok = (remaining: string, entries = [processed('j1', '20'), processed('j2', '30')]) => ({ supported: '150.00', processed: entries, remaining });

  it.each([
    ['100', ok('100'), false, true],
    ['100.0', ok('100'), false, true],
    ['100.00', ok('100'), false, true],
    ['100', ok('100.001'), false, false],
    ['100.001', ok('100.001'), false, false],
    ['100.001', { supported: '150.001', processed: [processed('j1', '20'), processed('j2', '30')], remaining: '100.001' }, true, true],
    ['100', ok('100', [processed(' ', '50')]), false, true],
    ['100', ok('100', [processed('', '50')]), false, false],
    ['100', ok('100', [processed('j1', '50', ' ')]), false, false],
    ['100', { supported: '+150', processed: [processed('j1', '50')], remaining: '100' }, false, false],
    ['100', { supported: '150', processed: [processed('j1', '40')], remaining: '100' }, false, false],
  ] as [string, Portion, boolean, boolean][])('member %s, portion %#, precise %s, passes %s', (amount, portion, precise, passes) => {
    expect(run(amount, portion, precise).includes(portionMessage)).toBe(!passes);
  });

  it('one processed id in two members fails the second', () => {
    const blockers = run('100', ok('100', [processed('j1', '50')]), false, { supported: '-150', processed: [processed('j1', '-50')], remaining: '-100' });
    const [first, second] = f.decision.members;
    const failing = second.key === f.creditorsKey ? portionMessage : 'Establish the supported unprocessed portion for Sales.';
    expect(blockers.filter((b) => b.startsWith('Establish'))).toEqual([failing]);
    expect(first.key).not.toBe(second.key);
  });

  it('an amount of 10.005 gives the rounding message whatever the review says', () => {
    expect(run('10.005', { supported: '10.005', processed: [], remaining: '10.005' }, true)).toContain(
      'Journal rounding review required: an exact proposed amount contains a fraction of a cent. No rounded journal is authorised.',
    );
  });

  it.each([
    ['12.34', false, true],
    ['-12', false, true],
    ['12.345', false, false],
    ['12.345', true, true],
    ['1,000', false, false],
    [' 1', false, false],
    ['.5', false, false],
    ['+1', false, false],
  ])('review amount %s (precise %s) reads: %s', (text, precise, reads) => {
    if (reads) expect(typeof parseReviewAmount(text, precise)).toBe('bigint');
    else expect(() => parseReviewAmount(text, precise)).toThrow('AMOUNT_REQUIRES_WHOLE_CENTS');
  });
});

describe('across journals', () => {
  const second: ExplanationDecision = { ...f.decision, id: 'd2' };
  const splitReview = (partId: string, supported: string, total = '500.00', change: Partial<JournalReview> = {}) => {
    const review = f.journalReview(change);
    // Both journals also share the creditors origin: 50 each of 100.
    review.adjustment!.split = { id: 's1', partId, evidence: 'Split memo', supportedTotals: { [f.salesKey]: total, [f.creditorsKey]: '100' } };
    review.adjustment!.portions[f.salesKey] = { supported, processed: [], remaining: supported };
    return review;
  };
  const two = (a: JournalReview, b: JournalReview) =>
    openingBalanceResults(
      f.paper({
        explanation: { ...(f.paper().explanation as object), decisions: [f.decision, second] },
        journalReviews: { d1: a, d2: { ...b, explanationKey: undefined } },
      }),
    ).journals.map((j) => j.blockers);
  const owned = 'This prior-journal origin is owned by another explanation; review its split provenance.';
  const claimed = 'A processed prior-journal portion is claimed more than once.';

  it.each([
    ['without splits', f.journalReview(), f.journalReview(), true],
    ['splits of 500: 200 and 300', splitReview('a', '200.00'), splitReview('b', '300.00'), false],
    ['splits of 500: 200 and -100', splitReview('a', '200.00'), splitReview('b', '-100.00'), true],
    ['splits of 500: 400 and 300', splitReview('a', '400.00'), splitReview('b', '300.00'), true],
    ['one part identity twice', splitReview('a', '200.00'), splitReview('a', '300.00'), true],
    ['different shared totals', splitReview('a', '200.00'), splitReview('b', '300.00', '600.00'), true],
  ])('an origin shared %s', (_name, a, b, flagged) => {
    const [first, other] = two(a, b);
    expect([first.includes(owned), other.includes(owned)]).toEqual([flagged, flagged]);
  });

  it('one processed id claimed by two journals flags both, unless their bindings differ', () => {
    const claim = (binding?: string) => {
      const review = f.journalReview(binding === undefined ? {} : { priorBinding: binding });
      review.adjustment!.portions[f.salesKey] = { supported: '-50', processed: [{ id: 'j9', amount: '0', evidence: 'Posted' }], remaining: '-50' };
      return review;
    };
    expect(two(claim(), claim()).map((b) => b.includes(claimed))).toEqual([true, true]);
    expect(two(claim(), claim('other:binding')).map((b) => b.includes(claimed))).toEqual([false, false]);
  });

  it('an explanation bound to older sources blocks every journal and is listed', () => {
    const paper = f.paper({ explanation: { ...(f.paper().explanation as object), clientBinding: 'old' } });
    const results = openingBalanceResults(paper);
    expect(results.journals[0].blockers).toEqual(['Confirm this explanation for the current source revisions.']);
    expect(results.blockers).toEqual(['Retained-earnings residual -50.', 'Explanation sources changed.', 'd1: Confirm this explanation for the current source revisions.']);
    expect(results.eligibleEffect).toBe('0');
  });
});

describe('results and arithmetic issues', () => {
  it('without a bridge lists that retained earnings cannot be compared', () => {
    const results = openingBalanceResults(f.paper({ priorSource: null }));
    expect([results.bridge, results.clientAfter, results.residual]).toEqual([null, null, null]);
    expect(results.blockers.slice(0, 2)).toEqual(['Confirm both source bases.', 'Retained earnings cannot yet be compared.']);
  });

  it('lists a residual, stale decisions and drafts', () => {
    const stale = { ...f.decision, id: 'd3', members: f.decision.members.map((m) => ({ ...m, difference: '7' })) };
    const draft = { ...f.decision, id: 'd4', status: 'draft' };
    const results = openingBalanceResults(
      f.paper({ journalReviews: {}, explanation: { ...(f.paper().explanation as object), decisions: [f.decision, stale, draft] } }),
    );
    expect(results.decisions.stale.map((d) => d.id)).toEqual(['d3']);
    expect(results.blockers.slice(0, 3)).toEqual([
      'Retained-earnings residual -50.',
      '1 explanation requires review against current evidence.',
      'Incomplete explanation draft remains.',
    ]);
  });

  it('a schema 1 paper gives no results, and its checks come from the closing state', () => {
    const two = arithmeticIssues(f.paper({ journalReviews: {} }));
    const one = arithmeticIssues(f.paper({ schemaVersion: 1, journalReviews: undefined }));
    expect(two.arithmeticIssues).toContain('Client after proposed journals vs AFS: 50');
    expect(two.arithmeticIssues.some((t) => t.startsWith('clientVsPrior') || t.startsWith('Comparable nominal difference'))).toBe(false);
    expect(one.arithmeticIssues).toEqual([
      'Closing-basis review requires confirmation for current sources',
      'clientVsAfs: 50',
      'clientVsPrior: 50',
      `Comparable nominal difference ${f.salesKey}: 50`,
    ]);
    expect(one.unmatchedCount).toBe(0);
  });

  it('a failing evaluation becomes one finding', () => {
    const rows = f.client.rows.map((r, i) => (i === 0 ? { ...r, amount: 'twelve' } : r));
    expect(arithmeticIssues(f.paper({ schemaVersion: 1, clientSource: { ...f.client, rows } })).arithmeticIssues).toEqual([
      'Reconciliation could not be evaluated for current sources',
    ]);
  });

  it('an unaudited paper gives no finding; an audited one without closing exactly one', () => {
    expect(arithmeticIssues(f.paper({ schemaVersion: 1, priorAuditStatus: 'unaudited' }))).toEqual({ arithmeticIssues: [], unmatchedCount: 0, auditedRoute: false });
    expect(arithmeticIssues(f.paper({ schemaVersion: 1, closing: null })).arithmeticIssues).toEqual(['Audited source, mapping or closing-basis review is incomplete']);
  });
});

describe('result key', () => {
  it('a paper with no sources or sections gives positions 8 to 14 null', () => {
    const key = JSON.parse(openingPositionFingerprint({ clientName: 'Acme', yearEnd: '2025-02-28' }));
    expect(key).toHaveLength(14);
    expect(key.slice(0, 3)).toEqual(['Acme', '2025-02-28', null]);
    expect(key.slice(7)).toEqual([null, null, null, null, null, null, null]);
  });

  it('a mapping revision or a journal review changes the key; a source row does not', () => {
    const paper = f.paper();
    const key = openingPositionFingerprint(paper);
    expect(openingPositionFingerprint({ ...paper, mapping: { ...f.mapping, revision: f.mapping.revision + 1 } })).not.toBe(key);
    expect(openingPositionFingerprint(withReview({ basisEvidence: 'Other' }))).not.toBe(key);
    const rows = f.client.rows.map((r, i) => (i === 0 ? { ...r, description: 'Cash at bank' } : r));
    expect(openingPositionFingerprint({ ...paper, clientSource: { ...f.client, rows } })).toBe(key);
    expect(JSON.parse(key)[13]).toBe(JSON.stringify(JSON.parse(JSON.parse(key)[13])));
  });
});

describe('lines the confirmed bridge accounts for', () => {
  // The audited year closed its profit into retained earnings; the client's is still open.
  const closedLedger: RowSpec[] = [
    ['1000', 'Bank', '1500'],
    ['2000', 'Trade creditors', '-200'],
    ['3000', 'Retained earnings', '-1300'],
    ['4000', 'Sales', '0'],
    ['5000', 'Cost of sales', '0'],
  ];
  function closedPaper(clientSpecs: RowSpec[] = ledger, clientChange: Partial<BasisReview> = {}, confirmed = true): SetupPaper {
    const { prior, client, mapping, closing } = pair(closedLedger, clientSpecs);
    return {
      ...f.paper(),
      priorSource: prior,
      clientSource: client,
      mapping,
      explanation: undefined,
      journalReviews: {},
      closing: {
        ...closing,
        priorReview: basisReview(prior, { representation: 'none', basis: 'closed', profitRowIds: [], confirmed }),
        clientReview: basisReview(client, clientChange),
      },
    };
  }
  const closedPair = (...args: Parameters<typeof closedPaper>) => openingBalanceResults(closedPaper(...args));
  const listed = (results: ReturnType<typeof openingBalanceResults>) => results.unresolved.map((a) => `${a.row.code} ${a.status} ${a.remaining}`);

  it('leave the unresolved items once the bridge is confirmed; the others stay', () => {
    const agreed = closedPair();
    expect([agreed.residual, listed(agreed), agreed.bridged.map((a) => a.row.code)]).toEqual(['0', [], ['3000', '4000', '5000']]);
    expect(agreed.blockers).toEqual([]);
    // Creditors 50 higher in the client file is no bridge line: it still needs an explanation.
    const moved = closedPair(ledger.map((r) => (r[0] === '1000' ? ['1000', 'Bank', '1450'] : r[0] === '2000' ? ['2000', 'Trade creditors', '-150'] : r)));
    expect(listed(moved)).toEqual(['1000 Needs explanation 50', '2000 Needs explanation -50']);
    expect(moved.bridged.map((a) => a.row.code)).toEqual(['3000', '4000', '5000']);
  });

  it("are counted in the paper's summary as its lines show them, apart from the differences still to explain", () => {
    const moved = ledger.map((r): RowSpec => (r[0] === '1000' ? ['1000', 'Bank', '1450'] : r[0] === '2000' ? ['2000', 'Trade creditors', '-150'] : r));
    const cases: [string, SetupPaper, { differ: number; bridged: number; toExplain: number }][] = [
      ['bridged lines and two to explain', closedPaper(moved), { differ: 2, bridged: 3, toExplain: 2 }],
      ['bridged lines only', closedPaper(), { differ: 0, bridged: 3, toExplain: 0 }],
      ['an unconfirmed bridge carries nothing', closedPaper(moved, {}, false), { differ: 5, bridged: 0, toExplain: 5 }],
    ];
    for (const [name, paper, expected] of cases) {
      const { rows, summary, explanationSummary } = buildOpeningBalanceExportModel({ ...paper, revision: 3 }).comparison;
      const shown = (status: (s: string) => boolean) => rows.filter((r) => r.difference !== null && r.difference !== '0' && status(r.status)).length;
      expect([summary.differences, summary.bridged, explanationSummary.stillToExplain], name).toEqual([expected.differ, expected.bridged, expected.toExplain]);
      expect([shown((s) => s !== BRIDGED_STATUS), shown((s) => s === BRIDGED_STATUS)], name).toEqual([summary.differences, summary.bridged]);
    }
  });

  it('stay listed while the bridge is unconfirmed or takes only part of a profit balance', () => {
    expect(listed(closedPair(ledger, {}, false))).toEqual(['3000 Needs explanation -300', '4000 Needs explanation 500', '5000 Needs explanation -200']);
    const part = closedPair(ledger, { basis: 'partlyClosed', profitPortions: { [rowId('c', 5)]: { amount: '-400', evidence: 'Minute' } } });
    expect(part.bridged.map((a) => a.row.code)).toEqual(['3000', '5000']);
    expect(listed(part)).toEqual(['4000 Needs explanation 500']);
  });
});

describe('whether the result is final', () => {
  it('ends a draft only once the conclusion is confirmed for this result, carrying what stays unresolved as exceptions', () => {
    const done = { complete: true, conclusionCurrent: true };
    const cases: [string, number, { complete: boolean; conclusionCurrent: boolean; concluded: string }, boolean, boolean][] = [
      ['nothing open, concluded clean', 0, { ...done, concluded: 'confirmedNoExceptions' }, false, false],
      ['open items carried in a conclusion with exceptions', 2, { ...done, concluded: 'confirmedWithExceptions' }, false, false],
      ['open items, but unsaved journal reviews the conclusion never saw', 2, { ...done, concluded: 'confirmedWithExceptions' }, true, true],
      ['open items under a clean conclusion', 1, { ...done, concluded: 'confirmedNoExceptions' }, false, true],
      ['a stale conclusion', 1, { complete: true, conclusionCurrent: false, concluded: 'confirmedWithExceptions' }, false, true],
      ['a procedure left', 0, { complete: false, conclusionCurrent: false, concluded: 'draft' }, false, true],
    ];
    for (const [name, open, procedures, unsaved, draft] of cases) expect(resultIsDraft(open, procedures, unsaved), name).toBe(draft);
  });
});
