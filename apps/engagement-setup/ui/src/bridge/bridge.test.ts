import { describe, expect, it } from 'vitest';
import { comparisonRows } from '../comparison/comparison';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import { rowId, source, type RowSpec } from '../comparison/testSources';
import type { BasisReview, ExplanationDecision } from '../sections/records';
import {
  bridgeSideView,
  classesChangedByConfirmation,
  classificationSummary,
  confirmedClassChangeReason,
  confirmInferredReview,
  defaultBasisReview,
  defaultClosingPaper,
  inferProfitClassification,
  printedProfit,
  profitBridgeView,
  reclassifyAccounts,
  suggestReviewRows,
  type InferenceAnswers,
  type InferenceOptions,
} from './bridge';
import { classifiedClosing } from '../worksheet/classification';

const p = (n: number) => rowId('p', n);

/** A heading row of a recognised report: code and label, no amount. */
const heading = (code: string, label: string): RowSpec => [code, label, 'HEADING'];
const PROFIT_LINE = 'PROFIT';

/** A source whose rows may be headings ('HEADING') or the printed profit line ('PROFIT:<amount>'). */
function report(specs: RowSpec[], extra: Partial<SourceSnapshot> = {}): SourceSnapshot {
  const plain = specs.map(([code, name, amount]): RowSpec => [code, name, amount === 'HEADING' || amount.startsWith(PROFIT_LINE) ? '0' : amount]);
  const base = source('p', plain, extra);
  const rows = base.rows.map((row, i): SourceRow => {
    const amount = specs[i][2];
    if (amount === 'HEADING') return { ...row, amount: null, disposition: 'excluded', issues: ['CASEWARE_GROUP_HEADING'] };
    if (amount.startsWith(PROFIT_LINE)) return { ...row, amount: amount.slice(PROFIT_LINE.length + 1), disposition: 'excluded', issues: ['CASEWARE_PROFIT_CONTROL'] };
    return row;
  });
  return { ...base, rows, ...extra };
}

const classesOf = (s: SourceSnapshot, options: InferenceOptions = {}) => {
  const inference = inferProfitClassification(s, options);
  return s.rows.filter((row) => inference.classes.has(row.id)).map((row) => `${row.description}=${inference.classes.get(row.id)}`);
};

describe('report-structure classes', () => {
  it.each([
    {
      name: 'a code with two labels is unknown',
      rows: [heading('4', 'Revenue'), ['4000', 'Sales', '-500'], heading('4', 'Other'), ['4100', 'Fees', '-20']] as RowSpec[],
      want: ['Sales=unknown', 'Fees=unknown'],
    },
    {
      name: '3 Equity with 3.2 Retained earnings is retained income',
      rows: [heading('3', 'Equity'), heading('3.2', 'Retained earnings'), ['3200', 'Balance', '-100'], heading('3.1', 'Share capital'), ['3100', 'Ordinary shares', '-1']] as RowSpec[],
      want: ['Balance=retainedIncome', 'Ordinary shares=otherEquity'],
    },
    {
      name: '"Equity and liabilities" is other equity',
      rows: [heading('2', 'Equity and liabilities'), ['2000', 'Creditors', '-100']] as RowSpec[],
      want: ['Creditors=otherEquity'],
    },
    {
      name: '5.1 after 4 is unknown until 4 again',
      rows: [
        heading('4', 'Revenue'),
        heading('5.1', 'Cost of sales'),
        ['5100', 'Purchases', '50'],
        heading('4.1', 'Sales'),
        ['4100', 'Local sales', '-50'],
        heading('5', 'Expenses'),
        heading('5.1', 'Cost of sales'),
        ['5110', 'Freight', '5'],
      ] as RowSpec[],
      want: ['Purchases=unknown', 'Local sales=incomeStatement', 'Freight=incomeStatement'],
    },
    {
      name: 'a printed profit row ends its section',
      rows: [heading('4', 'Income'), ['4000', 'Sales', '-500'], [null, 'Net profit', 'PROFIT:500'], ['9000', 'Suspense', '10']] as RowSpec[],
      want: ['Sales=incomeStatement', 'Suspense=unknown'],
    },
    {
      name: 'balance-sheet headings, and retained words in a row name',
      rows: [heading('1', 'Non-current assets'), ['1000', 'Plant', '100'], heading('2', 'Current liabilities'), ['2100', 'Accumulated losses', '5']] as RowSpec[],
      want: ['Plant=balanceSheet', 'Accumulated losses=retainedIncome'],
    },
  ])('$name', ({ rows, want }) => {
    expect(classesOf(report(rows))).toEqual(want);
  });

  it('gives sections with their labels and reasons naming the heading row', () => {
    const s = report([heading('3', 'Equity'), heading('3.2', ''), ['3200', 'Retained earnings', '-100']]);
    const inference = inferProfitClassification(s);
    expect(inference.method).toBe('reportStructure');
    expect(inference.sections).toEqual([{ id: p(3), label: '3.2 Unnamed section - source row 3', rowIds: [p(4)] }]);
    expect(inference.reasons.get(p(4))).toBe('Report section: Equity. Heading row 3.');
  });

  it('reads a heading from the combined column before its code', () => {
    const s = report([heading('x', 'ignored'), ['4000', 'Sales', '-500']], { selection: { balanceDate: '2024-02-29', combinedColumn: 1 } });
    s.rows[0] = { ...s.rows[0], cells: [{ columnNumber: 1, formatted: ' 4  Turnover ' }] };
    expect(classesOf(s)).toEqual(['Sales=incomeStatement']);
    expect(inferProfitClassification(s).sections[0].label).toBe('4 Turnover - source row 2');
  });
});

function marked(types: (string | null)[], header: string, names?: string[]): SourceSnapshot {
  const specs: RowSpec[] = types.map((_, i) => [String(1000 + i), names?.[i] ?? `Account ${i}`, String(i + 1)]);
  const s = source('p', specs, { headerCells: [{ rowNumber: 1, columnNumber: 1, formatted: 'Code' }, { rowNumber: 1, columnNumber: 4, formatted: ` ${header} ` }] });
  s.rows = s.rows.map((row, i) => (types[i] === null ? row : { ...row, cells: [{ columnNumber: 4, formatted: types[i] as string }] }));
  return s;
}

describe('column classes', () => {
  it('a BS column with no mark is unused; one mark makes blanks income', () => {
    expect(inferProfitClassification(marked(['', '', null], 'BS')).method).toBe('none');
    const one = marked(['bs', '', null, 'x'], 'BS', ['Bank', 'Sales', 'Costs', 'Odd']);
    expect(inferProfitClassification(one).method).toBe('balanceSheetMark');
    expect(classesOf(one)).toEqual(['Bank=balanceSheet', 'Sales=incomeStatement', 'Costs=incomeStatement', 'Odd=unknown']);
  });

  it('reads account types, equity by its retained words', () => {
    const s = marked(['Cost of  Sales', "Owner's equity", 'Retained', 'equity', 'Term liabilities', 'Goodwill'], 'Account type', [
      'Purchases',
      'Capital',
      'Reserve',
      'Retained income',
      'Loan',
      'Goodwill',
    ]);
    expect(classesOf(s)).toEqual([
      'Purchases=incomeStatement',
      'Capital=otherEquity',
      'Reserve=unknown',
      'Retained income=retainedIncome',
      'Loan=balanceSheet',
      'Goodwill=unknown',
    ]);
    expect(inferProfitClassification(s).reasons.get(p(2))).toBe('Account type stated in this file.');
  });
});

// A typed ledger: bank, retained earnings, sales and costs.
function typed(amounts: [string, string, string, string], extra: Partial<SourceSnapshot> = {}, printed?: string): SourceSnapshot {
  const names = ['Bank', 'Retained earnings', 'Sales', 'Cost of sales'];
  const types = ['bank', 'equity', 'sales', 'cost of sales'];
  const s = source('p', names.map((n, i): RowSpec => [String(1000 * (i + 1)), n, amounts[i]]), {
    headerCells: [{ rowNumber: 1, columnNumber: 4, formatted: 'Type' }],
    ...extra,
  });
  s.rows = s.rows.map((row, i) => ({ ...row, cells: [{ columnNumber: 4, formatted: types[i] }] }));
  if (printed !== undefined) {
    s.rows.push({ id: p(9), sourceRowNumber: 9, accountCode: null, description: 'Profit', amount: printed, disposition: 'excluded', issues: ['CASEWARE_PROFIT_CONTROL'] });
  }
  return s;
}

describe('transfer state and question', () => {
  const balancedOpen = typed(['1500', '-1200', '-500', '200'], {}, '999');
  const unbalancedClosed = typed(['1500', '-1200', '0', '0']);
  it.each([
    { name: 'balanced, open, printed agrees', s: typed(['1500', '-1200', '-500', '200'], {}, '300'), answer: undefined, transferred: 'notYet', question: null },
    { name: 'balanced, open, printed differs', s: balancedOpen, answer: undefined, transferred: 'unknown', question: 'transfer' },
    { name: 'printed differs, "notYet" taken', s: balancedOpen, answer: 'notYet', transferred: 'notYet', question: null },
    { name: 'printed differs, "partly" taken', s: balancedOpen, answer: 'partly', transferred: 'partly', question: null },
    { name: 'printed differs, "already" refused', s: balancedOpen, answer: 'already', transferred: 'unknown', question: 'transfer' },
    { name: 'unbalanced, nothing open', s: unbalancedClosed, answer: undefined, transferred: 'unknown', question: 'transfer' },
    { name: 'unbalanced, nothing open, "already" closes', s: unbalancedClosed, answer: 'already', transferred: 'already', question: null },
    { name: 'unbalanced, nothing open, "notYet" ignored', s: unbalancedClosed, answer: 'notYet', transferred: 'unknown', question: 'transfer' },
    { name: 'balanced with nothing open is already closed', s: typed(['1200', '-1200', '0', '0']), answer: undefined, transferred: 'already', question: null },
  ] as const)('$name', ({ s, answer, transferred, question }) => {
    const inference = inferProfitClassification(s, { transfer: answer });
    expect([inference.transferred, inference.question]).toEqual([transferred, question]);
  });

  it('"partly" proposes partlyClosed with every profit row and no portions', () => {
    const review = inferProfitClassification(balancedOpen, { transfer: 'partly' }).review;
    expect(review).toMatchObject({ basis: 'partlyClosed', representation: 'detail', scope: 'completeLedger', profitRowIds: [p(4), p(5)], retainedRowIds: [p(3)] });
    expect(review.profitPortions).toBeUndefined();
  });

  it('writes the evidence lines in order, amounts unsigned and grouped', () => {
    const s = typed(['1234567.5', '-1200', '-1234567.5', '1200'], {}, '1234567.5');
    expect(inferProfitClassification(s).evidence).toEqual([
      'Accounts are grouped by the account type column in the file.',
      'Retained income: 2000.',
      'The accepted balances add up to nil.',
      'Income and expense balances are still in the ledger: a profit of 1,233,367.50.',
      "The report's profit line shows 1,234,567.50, which differs from the income and expense balances.",
    ]);
    const answered = inferProfitClassification(unbalancedClosed, { transfer: 'already' });
    expect(answered.evidence.slice(2)).toEqual([
      'The accepted balances do not add up to nil (they total 300).',
      "The auditor answered how much of the year's profit was already transferred.",
      "No income or expense balances remain, so the year's profit is already inside retained income.",
    ]);
    expect(answered.review).toMatchObject({ basis: 'closed', representation: 'none', scope: 'subset', profitRowIds: [] });
  });

  it('asks "classification" while rows are unplaced, and the unplaced answer places them', () => {
    const s = typed(['1500', '-1200', '-500', '200']);
    s.rows[3] = { ...s.rows[3], cells: [] };
    const open = inferProfitClassification(s);
    expect(open.question).toBe('classification');
    expect(open.review.scope).toBe('unknown');
    expect(open.unplaced).toMatchObject({ total: '200', agreesIfIncome: null });
    const answered = inferProfitClassification(s, { unplaced: 'incomeStatement' });
    expect(answered.question).toBeNull();
    expect(answered.evidence).toContain("The auditor confirmed that 1 account outside the file's sections are income or expense accounts.");
  });

  it('finds the printed profit only when one clear line exists', () => {
    const s = typed(['1', '-1', '0', '0'], {}, '300');
    expect(printedProfit(s)).toBe('300');
    expect(printedProfit({ ...s, rows: [...s.rows, { ...s.rows[4], id: 'x', issues: ['CASEWARE_PROFIT_CONTROL_AMBIGUOUS'] }] })).toBeNull();
  });
});

describe('saved reviews, hints and reclassification', () => {
  const s = typed(['1500', '-1200', '-500', '200']);

  it('lets a confirmed usable review govern every class, and a saved class override the file', () => {
    const confirmed = confirmInferredReview(inferProfitClassification(s), ' A. Auditor ', '2024-05-01');
    const withEvidence: BasisReview = { ...confirmed, evidence: 'Signed TB' };
    const governed = inferProfitClassification(s, { review: withEvidence });
    expect(governed.evidence[1]).toBe("The auditor's confirmed account selections govern this file.");
    expect(governed.review.accountClasses).toEqual({ [p(2)]: 'balanceSheet', [p(3)]: 'retainedIncome', [p(4)]: 'incomeStatement', [p(5)]: 'incomeStatement' });
    const saved = inferProfitClassification(s, { review: { ...withEvidence, confirmed: false, accountClasses: { [p(5)]: 'balanceSheet' } } });
    expect(saved.classes.get(p(5))).toBe('balanceSheet');
    expect(saved.reasons.get(p(5))).toBe('Saved auditor classification.');
    const otherPeriod = inferProfitClassification(s, { review: { ...withEvidence, period: '2023-02-28', accountClasses: { [p(5)]: 'balanceSheet' } } });
    expect(otherPeriod.classes.get(p(5))).toBe('incomeStatement');
  });

  it('takes a hint only for a row still unknown', () => {
    const none = source('p', [['1', 'Bank', '10'], ['2', 'Sales', '-10']]);
    const inference = inferProfitClassification(none, { hints: { [p(2)]: 'balanceSheet', [p(3)]: 'unknown' } });
    expect(inference.classes.get(p(2))).toBe('balanceSheet');
    expect(inference.classes.get(p(3))).toBe('unknown');
    expect(inference.evidence[0]).toBe('1 account is placed by how the other file classifies the same account.');
  });

  it('"automatic" restores one row only', () => {
    const first = inferProfitClassification(s);
    const moved = reclassifyAccounts(s, first, [p(4), p(5)], 'balanceSheet', null);
    expect(moved.accountClasses).toEqual({ [p(4)]: 'balanceSheet', [p(5)]: 'balanceSheet' });
    const again = inferProfitClassification(s, { review: moved });
    const back = reclassifyAccounts(s, again, [p(4)], 'automatic', null);
    expect(back.accountClasses).toEqual({ [p(5)]: 'balanceSheet' });
    expect(inferProfitClassification(s, { review: back }).classes.get(p(4))).toBe('incomeStatement');
    expect(() => reclassifyAccounts(s, again, [], 'balanceSheet', null)).toThrow('CLASSIFICATION_ROW_MISSING');
    expect(() => reclassifyAccounts(s, again, ['nope'], 'balanceSheet', null)).toThrow('CLASSIFICATION_ROW_MISSING');
  });

  it('an equity row reclassed to balanceSheet loses its evidence; to otherEquity keeps it', () => {
    const saved: BasisReview = { ...inferProfitClassification(s).review, equityRowIds: [p(2)], equityEvidence: { [p(2)]: 'Minute' }, confirmed: true, basis: 'unclosed' };
    const inference = inferProfitClassification(s, { review: saved });
    const toBalance = reclassifyAccounts(s, inference, [p(2)], 'balanceSheet', saved);
    expect(toBalance).toMatchObject({ equityRowIds: [], equityEvidence: {}, confirmed: false, coverageConfirmed: false, basis: 'unclosed' });
    const toEquity = reclassifyAccounts(s, inference, [p(2)], 'otherEquity', saved);
    expect(toEquity).toMatchObject({ equityRowIds: [p(2)], equityEvidence: { [p(2)]: 'Minute' } });
  });

  it('suggests retained rows by phrase and profit rows by class', () => {
    const suggestion = suggestReviewRows(s);
    expect([suggestion.retained, suggestion.profit]).toEqual([[p(3)], [p(4), p(5)]]);
  });
});

describe('defaults', () => {
  const plain = source('p', [['1', 'Bank', '10'], ['2', 'Sales', '-10']]);
  it.each([
    ['nominalAccounts', 'detail'],
    ['ledgerProfitControl', 'ledgerControl'],
    ['reportOnlySummary', 'reportOnly'],
    ['repeatedSubtotal', 'none'],
    ['transferredToRetainedEarnings', 'none'],
    ['mixed', 'none'],
    ['unknown', 'none'],
  ])('default review for %s is %s', (profitRepresentation, representation) => {
    expect(defaultBasisReview({ ...plain, profitRepresentation })).toMatchObject({ representation, basis: 'unclosed', scope: 'completeLedger', retainedRowIds: [] });
  });

  it('takes the proposal when the file has structure and its representation is unknown', () => {
    const s = typed(['1500', '-1200', '-500', '200'], { profitRepresentation: 'unknown' });
    expect(defaultBasisReview(s)).toEqual(inferProfitClassification(s).review);
    const paper = defaultClosingPaper(s, { ...plain, precisionVersion: 1 });
    expect(paper).toMatchObject({ methodVersion: 'opening-balance-closing-basis-v2', revision: 0, afs: { polarity: 'credit', period: '2024-02-29', versionConfirmed: false } });
  });
});

describe('bridge view', () => {
  const specs: RowSpec[] = [
    ['1000', 'Bank', '1500'],
    ['3000', 'Retained earnings', '-1000'],
    ['4000', 'Sales', '-500'],
  ];
  function typedSide(side: 'p' | 'c', rows: RowSpec[], types: string[]) {
    const s = source(side, rows, { headerCells: [{ rowNumber: 1, columnNumber: 4, formatted: 'Type' }] });
    s.rows = s.rows.map((row, i) => ({ ...row, cells: [{ columnNumber: 4, formatted: types[i] }] }));
    return s;
  }

  it('hints the other side, flags conflicts and bridges both sides to comparable figures', () => {
    const prior = typedSide('p', specs, ['bank', 'equity', 'sales']);
    const client = typedSide('c', [...specs.slice(0, 2), ['4000', 'Sales', '-400']], ['bank', 'bank', '']);
    client.acceptedTotal = '100';
    const lines = comparisonRows(prior, client, null).rows;
    const decision = { id: 'd1', kind: 'priorYearAdjustment', members: [{ key: lines[2].key, auditedRowIds: [], clientRowIds: [], difference: '-100', incomeStatement: true }] } as unknown as ExplanationDecision;
    const view = profitBridgeView(prior, client, lines, null, [decision], { client: { transfer: 'notYet' } });
    expect(view.client.inference.classes.get(rowId('c', 4))).toBe('incomeStatement');
    expect(view.audited.inference.conflicts).toEqual([p(3)]);
    expect(view.client.inference.reasons.get(rowId('c', 3))).toMatch(/ Classification differs from the matched account in the other file; review the source evidence\.$/);
    expect(classificationSummary(prior, view.audited.inference).status).toBe('1 matched accounts have different classifications between files; review required.');
    expect([view.audited.comparable, view.client.comparable]).toEqual(['-1500', null]);
    expect(view.difference).toBeNull();
    expect([...view.incomeKeys]).toEqual([lines[2].key]);
    expect(view.incomeLines).toEqual([{ key: lines[2].key, code: '4000', description: 'Sales', difference: '-100' }]);
    expect([view.explained, view.remainder, view.confirmed]).toEqual(['-100', null, false]);
  });

  it('a confirmed saved review whose source changed turns stale', () => {
    const prior = typedSide('p', specs, ['bank', 'equity', 'sales']);
    const review = { ...confirmInferredReview(inferProfitClassification(prior), 'A', '2024-05-01'), evidence: 'TB' };
    expect(bridgeSideView(prior, review).saved).toBe(review);
    const changed = { ...prior, sourceRevision: 2 };
    const side = bridgeSideView(changed, review);
    expect([side.saved, side.savedStale, side.bridge === null]).toEqual([null, true, false]);
  });
});

describe('the bridge after an account classification', () => {
  const typedSide = (side: 'p' | 'c', rows: [string, string, string, string][]) => {
    const s = source(
      side,
      rows.map(([code, name, amount]): RowSpec => [code, name, amount]),
      { headerCells: [{ rowNumber: 1, columnNumber: 4, formatted: 'Type' }] },
    );
    s.rows = s.rows.map((row, i) => ({ ...row, cells: [{ columnNumber: 4, formatted: rows[i][3] }] }));
    return s;
  };
  const prior = typedSide('p', [
    ['1000', 'Bank', '90', 'Bank'],
    ['2000', 'Creditors', '-40', 'Current liabilities'],
    ['3000', 'Retained earnings', '-50', 'Retained earnings'],
    ['4000', 'Sales', '-30', 'Sales'],
    ['5000', 'Expenses', '20', 'Expenses'],
    ['9000', 'Suspense', '10', 'Misc'],
  ]);
  // The client ledger does not balance and its income is open: how much was transferred is asked.
  const client = typedSide('c', [
    ['1000', 'Bank', '100', 'Bank'],
    ['3000', 'Retained earnings', '-50', 'Retained earnings'],
    ['4000', 'Sales', '-30', 'Sales'],
    ['5000', 'Expenses', '20', 'Expenses'],
  ]);
  const lines = comparisonRows(prior, client, null).rows;

  /** The closing paper a classification of the audited 9000 saves, from the view the compare screen showed. */
  function classified(answers: { client?: InferenceAnswers } = {}) {
    const before = profitBridgeView(prior, client, lines, null, [], answers);
    return classifiedClosing(prior, client, before, null, 'prior', [p(7)], 'incomeStatement');
  }

  it('keeps the question of a side the classification left unanswered, and its answer gives the bridge', () => {
    const closing = classified();
    expect(closing.priorReview.accountClasses).toMatchObject({ [p(7)]: 'incomeStatement' });
    const unanswered = profitBridgeView(prior, client, lines, closing, []);
    expect(unanswered.client.inference.question).toBe('transfer');
    expect(unanswered.client.bridge).toBeNull();
    const answered = profitBridgeView(prior, client, lines, closing, [], { client: { transfer: 'notYet' } });
    expect(answered.client.inference.question).toBeNull();
    expect([answered.client.comparable, answered.client.inference.review.basis]).toEqual(['-60', 'unclosed']);
    // The audited side bridges with the saved class: 9000 is counted as income.
    expect([answered.audited.inference.question, answered.audited.comparable, answered.audited.openProfit]).toEqual([null, '-50', '0']);
  });

  it('confirms both sides from what the screen shows, the saved class kept', () => {
    const closing = classified({ client: { transfer: 'notYet' } });
    const view = profitBridgeView(prior, client, lines, closing, [], { client: { transfer: 'notYet' } });
    for (const side of [view.audited, view.client]) expect(side.bridge).not.toBeNull();
    const reviews = [view.audited, view.client].map((side) => confirmInferredReview(side.inference, 'T. Mokoena', '2024-05-01'));
    expect(reviews[0].accountClasses).toMatchObject({ [p(7)]: 'incomeStatement' });
    const after = profitBridgeView(prior, client, lines, { ...closing, priorReview: reviews[0], clientReview: reviews[1] }, []);
    expect([after.confirmed, after.audited.comparable, after.client.comparable]).toEqual([true, '-50', '-60']);
  });

  it('still shows an unconfirmed saved review that reaches a bridge of its own', () => {
    const own: BasisReview = { ...inferProfitClassification(prior).review, retainedRowIds: [p(4)], profitRowIds: [p(5), p(6)], basis: 'unclosed', scope: 'completeLedger' };
    const side = bridgeSideView(prior, own);
    expect([side.inference.review, side.inference.question, side.comparable]).toEqual([own, null, '-60']);
  });
});

describe('what a confirmation changes', () => {
  // Bank, retained earnings, sales and costs, the year's profit still open.
  const open = () => typed(['1500', '-1200', '-500', '200']);
  const changes = (s: SourceSnapshot, chosen: [number, 'balanceSheet' | 'incomeStatement' | 'otherEquity' | 'retainedIncome'][]) => {
    let inference = inferProfitClassification(s);
    for (const [n, cls] of chosen) inference = inferProfitClassification(s, { review: reclassifyAccounts(s, inference, [p(n)], cls, null) });
    const confirmed = confirmInferredReview(inference, 'AB', '2025-03-01');
    return classesChangedByConfirmation(s, confirmed).map((c) => `${c.code} ${c.from}>${c.to}`);
  };
  it.each([
    ['classes as the file gives them', [], []],
    ['a line chosen as income statement while the profit is open stays', [[2, 'incomeStatement']], []],
    ['a line chosen as balance sheet stays', [[2, 'balanceSheet']], []],
    ['a line chosen as other equity becomes balance sheet', [[2, 'otherEquity']], ['1000 otherEquity>balanceSheet']],
    ['an income line chosen as other equity', [[4, 'otherEquity']], ['3000 otherEquity>balanceSheet']],
    ['two lines chosen as other equity both', [[2, 'otherEquity'], [3, 'otherEquity']], ['1000 otherEquity>balanceSheet', '2000 otherEquity>balanceSheet']],
  ] as const)('%s', (_name, chosen, expected) => {
    expect(changes(open(), chosen as never)).toEqual(expected);
  });

});

describe('why a line changes class on confirmation', () => {
  it.each([
    ['otherEquity', 'a confirmed bridge keeps a line as other equity only with its evidence, given in the detailed bridge'],
    ['incomeStatement', "a confirmed bridge keeps income-statement lines only while the year's profit is still open"],
    ['unknown', 'a line left to review is taken as balance sheet'],
  ] as const)('from %s', (from, words) => {
    expect(confirmedClassChangeReason({ rowId: 'r', code: '3000', description: 'Share capital', from, to: 'balanceSheet' })).toBe(words);
  });
});
