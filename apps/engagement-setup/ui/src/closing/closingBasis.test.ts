import { describe, expect, it } from 'vitest';
import { rowId, source } from '../comparison/testSources';
import type { BasisReview } from '../sections/records';
import {
  basisReviewKey,
  canonicalAfsAmount,
  closingIssueMessage,
  closingState,
  compareRetainedEarnings,
  evaluateClosingBasis,
} from './closingBasis';
import { afs, ledger, pair, review } from './testClosing';

const prior = source('p', ledger);
const p = (n: number) => rowId('p', n);
const issuesOf = (change: Partial<BasisReview>, on = prior) => evaluateClosingBasis(on, review(on, change)).issues;

describe('closing-basis checks and bridge', () => {
  it('bridges a ready detail review to its equivalent with a reversible movement per row', () => {
    const bridge = evaluateClosingBasis(prior, review(prior, { equityRowIds: [p(3)], equityEvidence: { [p(3)]: 'Dividend minute' } }));
    expect(bridge).toMatchObject({
      status: 'ready',
      issues: [],
      rawTotal: '0',
      retainedRaw: '-1000',
      remainingProfit: '-300',
      remainingEquity: '-200',
      transferMovement: '-500',
      equivalent: '-1500',
      derivedTotal: '0',
      movements: [
        { rowId: p(5), offset: '500' },
        { rowId: p(6), offset: '-200' },
        { rowId: p(3), offset: '200' },
      ],
    });
    expect(bridge.rawEquityRows.map((r) => r.description)).toEqual(['Trade creditors']);
  });

  it('computes figures in preview only when evidence and coverage are all that is missing', () => {
    const unfinished = review(prior, { confirmed: false, coverageConfirmed: false });
    const preview = evaluateClosingBasis(prior, unfinished, true);
    expect(preview).toMatchObject({
      status: 'unresolved',
      issues: ['BASIS_EVIDENCE_REQUIRED', 'ROW_COVERAGE_UNCONFIRMED'],
      equivalent: '-1300',
      derivedTotal: '0',
    });
    expect(evaluateClosingBasis(prior, unfinished)).toMatchObject({ status: 'unresolved', equivalent: null, transferMovement: null, movements: [], derivedTotal: null });
    const another = review(prior, { confirmed: false, retainedRowIds: [] });
    expect(evaluateClosingBasis(prior, another, true)).toMatchObject({ equivalent: null, issues: ['BASIS_EVIDENCE_REQUIRED', 'RE_SELECTION_REQUIRED'] });
  });

  it.each([
    // [row amount, portion, precise source, passes]
    ['3', '-5', false, false],
    ['5', '5.00', false, true],
    ['5', '0', false, true],
    ['-5', '0', false, true],
    ['5', '5.01', false, false],
    ['-5', '-2.50', false, true],
    ['-5', '2', false, false],
    ['2000', '1,000', false, false],
    ['2000', '+1000', false, false],
    ['2000', '(1000)', false, false],
    ['5', '1.234', false, false],
    ['5', '1.234', true, true],
    ['5', '1.2345678901234', true, false],
  ])('a portion on a row of %s: %s (precise %s) passes: %s', (amount, portion, precise, passes) => {
    const on = source('p', [['3000', 'Retained earnings', '-10'], ['4000', 'Sales', amount]], precise ? { precisionVersion: 1 } : {});
    const issues = issuesOf(
      { retainedRowIds: [rowId('p', 2)], profitRowIds: [rowId('p', 3)], profitPortions: { [rowId('p', 3)]: { amount: portion, evidence: 'Board minute' } } },
      on,
    );
    expect(issues.includes('PROFIT_PORTION_EVIDENCE_REQUIRED')).toBe(!passes);
  });

  it('lists each failing portion, and the screen shows the message once per listing', () => {
    const issues = issuesOf({
      profitPortions: {
        [p(5)]: { amount: '-600', evidence: 'Too large' },
        [p(6)]: { amount: '100', evidence: ' ' },
        [p(2)]: { amount: '1', evidence: 'Not a profit row' },
      },
    });
    expect(issues).toEqual(Array(3).fill('PROFIT_PORTION_EVIDENCE_REQUIRED'));
    expect(issues.map(closingIssueMessage).join(' ')).toBe(
      Array(3).fill('Check the selected profit portion, its sign and its evidence.').join(' '),
    );
  });

  it.each([
    ['one id retained and profit', { retainedRowIds: [p(4)], profitRowIds: [p(4), p(6)] }, ['ROW_OWNERSHIP_OVERLAP']],
    ['one id twice in the retained list', { retainedRowIds: [p(4), p(4)] }, ['ROW_OWNERSHIP_OVERLAP']],
    ['a row not accepted', { equityRowIds: ['nope'], equityEvidence: { nope: 'x' } }, ['ROW_NOT_IN_ACCEPTED_SOURCE']],
    ['equity without evidence', { equityRowIds: [p(3)], equityEvidence: { [p(3)]: '  ' } }, ['DIRECT_EQUITY_EVIDENCE_REQUIRED']],
    ['ledger control with two rows', { representation: 'ledgerControl' }, ['LEDGER_CONTROL_SELECTION_REQUIRED']],
    ['nothing transferred yet rows chosen', { representation: 'none' }, ['PROFIT_REPRESENTATION_CONFLICT']],
    ['detail without rows', { profitRowIds: [] }, ['PROFIT_DETAIL_SELECTION_REQUIRED']],
    ['uncertain basis', { basis: 'uncertain' }, ['BASIS_OR_SCOPE_UNRESOLVED']],
    ['another period', { period: '2024-03-31' }, ['PERIOD_MISMATCH']],
    ['another source', { sourceBinding: 'priorAuditedClosing:x:y:1' }, ['SOURCE_CHANGED']],
    [
      'detail with a left-over report-only record',
      { reportOnly: { amount: '-300', period: '2024-02-29', reference: 'R', rationale: 'R', assuranceStatus: 'audited', approved: true } },
      ['REPORT_ONLY_DOUBLE_COUNT'],
    ],
    ['closed with nominal rows', { basis: 'closed' }, ['CLOSED_SOURCE_HAS_REMAINING_PROFIT']],
  ])('%s', (_name, change, expected) => {
    const bridge = evaluateClosingBasis(prior, review(prior, change as Partial<BasisReview>));
    expect(bridge.issues).toEqual(expected);
    expect(bridge).toMatchObject({ status: 'unresolved', equivalent: null, movements: [] });
  });

  it('checks profit ownership entry by entry with the running summary and detail sets', () => {
    const issues = issuesOf({
      profitOwnership: [
        { summaryRowId: p(5), detailRowIds: [p(6)], evidence: 'Report' },
        { summaryRowId: p(5), detailRowIds: [p(2)], evidence: 'Again' },
        { summaryRowId: p(3), detailRowIds: [p(6)], evidence: 'Detail reused' },
        { summaryRowId: p(2), detailRowIds: [], evidence: 'Nothing' },
      ],
    });
    expect(issues).toEqual([
      'SUMMARY_DETAIL_DOUBLE_COUNT',
      'PROFIT_OWNERSHIP_EVIDENCE_REQUIRED',
      'PROFIT_OWNERSHIP_EVIDENCE_REQUIRED',
      'PROFIT_OWNERSHIP_EVIDENCE_REQUIRED',
    ]);
  });

  it('marks a changed source total and puts the period checks of the selection first', () => {
    const moved = { ...prior, acceptedTotal: '1' };
    expect(evaluateClosingBasis(moved, review(moved)).issues).toEqual(['SOURCE_CONTROL_CHANGED']);
    const ytd = {
      ...prior,
      headerCells: [{ rowNumber: 1, columnNumber: 3, formatted: 'YTD movement' }],
      selection: { ...prior.selection, headerRow: 1 },
    };
    expect(evaluateClosingBasis(ytd, review(ytd, { period: '2024-01-31' })).issues).toEqual(['MOVEMENT_COLUMN_SELECTED', 'PERIOD_MISMATCH']);
  });

  it('takes a closed report-only profit of 0.00 as closed, and flags one without a record', () => {
    const record = { amount: '0.00', period: '2024-02-29', reference: 'Mgmt report', rationale: 'Summary', assuranceStatus: 'reviewed', approved: true };
    const closed = { basis: 'closed', representation: 'reportOnly', profitRowIds: [], reportOnly: record };
    const bridge = evaluateClosingBasis(prior, review(prior, closed));
    expect(bridge).toMatchObject({ status: 'limited', issues: [], remainingProfit: '0', movements: [], derivedTotal: null });
    expect(issuesOf({ ...closed, reportOnly: null })).toEqual(['REPORT_ONLY_EVIDENCE_REQUIRED', 'CLOSED_SOURCE_HAS_REMAINING_PROFIT']);
    expect(issuesOf({ ...closed, reportOnly: { ...record, amount: '1 234.5x' } })).toEqual([
      'REPORT_ONLY_EVIDENCE_REQUIRED',
      'CLOSED_SOURCE_HAS_REMAINING_PROFIT',
    ]);
  });

  it('gives a report-only bridge no movements while its equity rows still count', () => {
    const record = { amount: '(300)', period: '2024-02-29', reference: 'Mgmt report', rationale: 'Summary', assuranceStatus: 'reviewed', approved: true };
    const bridge = evaluateClosingBasis(
      prior,
      review(prior, { representation: 'reportOnly', profitRowIds: [], reportOnly: record, equityRowIds: [p(3)], equityEvidence: { [p(3)]: 'Minute' } }),
    );
    expect(bridge).toMatchObject({ status: 'limited', remainingProfit: '-300', remainingEquity: '-200', equivalent: '-1500', movements: [] });
  });

  it('limits a balance-sheet-only scope: figures, no derived total, and movements stay closed even when confirmed', () => {
    const { prior: a, client: b, mapping, closing } = pair();
    closing.clientReview = review(b, { scope: 'balanceSheetOnly' });
    const limited = evaluateClosingBasis(b, closing.clientReview);
    expect(limited).toMatchObject({ status: 'limited', derivedTotal: null, equivalent: '-1300' });
    closing.confirmationKey = closingState(a, b, mapping, closing).key;
    expect(closingState(a, b, mapping, closing)).toMatchObject({ confirmed: true, canSuggestMovements: false });
  });

  it('writes the review key with portions as element 23 when there are no classes, and classes before them', () => {
    const portions = { [p(6)]: { amount: '100', evidence: 'e' }, [p(5)]: { amount: '-500', evidence: 'e' } };
    const key = JSON.parse(basisReviewKey(prior, review(prior, { profitPortions: portions })));
    expect(key).toHaveLength(23);
    expect(key[0]).toBe('opening-balance-closing-basis-v1');
    expect(Object.keys(key[22])).toEqual([p(5), p(6)]);
    const both = JSON.parse(basisReviewKey(prior, review(prior, { profitPortions: portions, accountClasses: { [p(4)]: 'retainedIncome' } })));
    expect(both).toHaveLength(24);
    expect(both[22]).toEqual({ [p(4)]: 'retainedIncome' });
    const precise = JSON.parse(basisReviewKey({ ...prior, precisionVersion: 1 }, review(prior)));
    expect([precise.length, precise[0]]).toEqual([22, 'opening-balance-closing-basis-v2']);
    const evidence = basisReviewKey(prior, review(prior, { equityEvidence: { b: '2', '10': '1', a: '3' } }));
    expect(evidence).toContain('{"10":"1","a":"3","b":"2"}');
  });
});

describe('AFS comparison and closing state', () => {
  it.each([
    [{ magnitude: '1 234', units: 'thousands', polarity: 'credit' }, '-1234000'],
    [{ magnitude: '12.50', units: 'thousands', polarity: 'debit' }, '12500'],
    [{ magnitude: 'R 1,300.25', polarity: 'credit' }, '-1300.25'],
    [{ magnitude: '12.50', precision: 'whole' }, null],
    [{ magnitude: '12.00', precision: 'whole', polarity: 'debit' }, '12'],
    [{ magnitude: '-5' }, null],
    [{ magnitude: '(5)' }, null],
    [{ reference: ' ' }, null],
    [{ magnitude: '1.234' }, null],
  ])('reads the AFS inputs %j as %j', (change, expected) => {
    expect(canonicalAfsAmount({ ...afs, ...change })).toBe(expected);
  });

  it('agrees both equivalents with the AFS, and leaves the AFS checks out for another period', () => {
    const { prior: a, client: b, mapping, closing } = pair(ledger, [...ledger.slice(0, 4), ['5000', 'Cost of sales', '210'], ['6000', 'Suspense', '-10']]);
    const bridges = [evaluateClosingBasis(a, closing.priorReview), evaluateClosingBasis(b, closing.clientReview)] as const;
    const agreed = compareRetainedEarnings(bridges[0], bridges[1], afs, mapping);
    expect(agreed).toMatchObject({
      checks: { priorVsAfs: '0', clientVsAfs: '10', clientVsPrior: '10' },
      afsAmount: '-1300',
      versionReady: true,
      arithmeticStatus: 'differences',
      comparableNominal: true,
      nominalObservation: 'Historical nominal rows require raw line comparison',
      sourceStatus: ['ready', 'ready'],
    });
    expect(Object.keys(agreed.checks)).toEqual(['priorVsAfs', 'clientVsAfs', 'clientVsPrior']);
    expect(agreed.nominalLines.map((l) => [l.id, l.difference])).toEqual([
      ['exact:4000', '0'],
      ['exact:5000', '10'],
    ]);
    const other = compareRetainedEarnings(bridges[0], bridges[1], { ...afs, period: '2023-02-28' }, mapping);
    expect(other).toMatchObject({
      afsAmount: null,
      versionReady: false,
      arithmeticStatus: 'unavailable',
      checks: { priorVsAfs: null, clientVsAfs: null, clientVsPrior: '10' },
    });
  });

  it('keeps a confirmation through a note change and withdraws it on an AFS reference change', () => {
    const { prior: a, client: b, mapping, closing } = pair();
    const before = closingState(a, b, mapping, closing);
    expect(before).toMatchObject({ confirmed: false, mappingCurrent: true, manualReady: true });
    closing.confirmationKey = before.key;
    expect(closingState(a, b, mapping, closing)).toMatchObject({ confirmed: true, canSuggestMovements: true });
    expect(closingState(a, b, mapping, { ...closing, note: 'Reviewed again', revision: 7, confirmedBy: 'B' }).confirmed).toBe(true);
    expect(closingState(a, b, mapping, { ...closing, afs: { ...afs, reference: 'AFS p. 5' } }).confirmed).toBe(false);
    expect(closingState(a, b, mapping, { ...closing, manualProfit: { amount: '-300', period: '2024-02-28', reference: 'MA' } }).manualReady).toBe(false);
    const regrouped = { ...mapping, revision: 1, groups: mapping.groups.slice(1), events: [{ revision: 1, action: 'unmap', group: mapping.groups[0] }] };
    expect(closingState(a, b, regrouped, closing).confirmed).toBe(false);
    const stale = { ...mapping, priorBinding: 'old' };
    expect(closingState(a, b, stale, closing)).toMatchObject({ mappingCurrent: false, comparison: null, confirmed: false });
  });

  it('starts the closing key with the first method name also on a second-method paper', () => {
    const { prior: a, client: b, mapping, closing } = pair();
    const key = JSON.parse(closingState(a, b, mapping, { ...closing, methodVersion: 'opening-balance-closing-basis-v2' }).key);
    expect(key[0]).toBe('opening-balance-closing-basis-v1');
    expect(key).toHaveLength(9);
    expect(key[3]).toEqual(afs);
    expect([key[4], key[7], key[8]]).toEqual([null, 0, mapping.groups]);
  });
});
