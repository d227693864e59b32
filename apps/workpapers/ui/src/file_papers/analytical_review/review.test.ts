import { describe, expect, it } from 'vitest';

import type { FilePaperAccount } from '../shared/filePaperApi';
import {
  groupedRows,
  groupingOffered,
  newAnalyticalReview,
  placeAccount,
  printedTotal,
  sectionGroup,
  sectionIdOf,
  sectionSuggestions,
  takeTrialBalance,
  typeGroupOf,
  ungroupedRows,
  withPrintedTotal,
  type AnalyticalReviewPaper,
  type ReviewAccount,
} from './document';
import { needsAttention, reviewLines, reviewPaper, sectionLineId, signOffPoints } from './review';

const opening = { clientName: 'Acme', yearEnd: '2025-02-28', preparerName: 'P. Preparer' };

function account(id: string, code: string, current: string | null, prior: string | null, section = '', type?: string): ReviewAccount {
  const a: ReviewAccount = {
    id,
    code,
    name: `Account ${code}`,
    sectionId: section === '' ? 'unsectioned' : sectionIdOf(section),
    sectionName: section === '' ? 'Not yet in a section' : section,
    current,
    prior,
  };
  if (type !== undefined) a.accountType = type;
  return a;
}

function paperWith(accounts: ReviewAccount[], change: Partial<AnalyticalReviewPaper> = {}): AnalyticalReviewPaper {
  return { ...newAnalyticalReview(opening), accounts, ...change };
}

const line = (paper: AnalyticalReviewPaper, id: string, phase: 'planning' | 'final' = 'planning') =>
  reviewLines(paper, phase, '10000').find((l) => l.id === id)!;

describe('section roll-up and attention', () => {
  it('a missing current makes the section incomplete and asks for an explanation', () => {
    const paper = paperWith([account('a', '1000', '100', '90', 'Cash'), account('b', '1001', null, '10', 'Cash')]);
    const cash = line(paper, 'section:cash');
    expect(cash).toMatchObject({ kind: 'section', current: null, prior: '100', incomplete: true, movement: null, percentText: null });
    expect(needsAttention(cash)).toBe(true);
    expect(reviewPaper(paper, '10000').blockers).toContain('Starting analytical review: Section Cash needs an explanation and an evidence reference.');
  });

  it.each([
    ['equal printed total', { current: '100', prior: '90' }, '0', false],
    ['printed prior differs, current agrees', { current: '100', prior: '95' }, '-5', true],
    ['printed current differs', { current: '99', prior: '95' }, '1', true],
    ['only a printed current', { current: '100', prior: null }, '0', false],
  ])('%s', (_, printed, difference, attention) => {
    const paper = paperWith([account('a', '1000', '100', '90', 'Cash')], { sectionControls: [{ sectionId: 'cash', ...printed }] });
    const cash = line(paper, 'section:cash');
    expect(cash.controlDifference).toBe(difference);
    expect(needsAttention(cash)).toBe(attention);
  });

  it('a line over both thresholds in the final review only needs attention there', () => {
    const base = paperWith([account('a', '4000', '150000', '100000', 'Revenue')]);
    const paper = { ...base, planning: { ...base.planning, thresholds: { percentOfPerformance: 100, percentMovement: 60 } } };
    expect(needsAttention(line(paper, 'a', 'planning'))).toBe(false);
    expect(needsAttention(line(paper, 'a', 'final'))).toBe(true);
    const blockers = reviewPaper(paper, '10000').blockers;
    expect(blockers).toContain('Final analytical review: 4000 Account 4000 needs an explanation and an evidence reference.');
    expect(blockers.filter((b) => b.includes('4000 Account 4000 needs'))).toHaveLength(1);
  });
});

describe('placing accounts on sections', () => {
  it.each([
    ['Trade & Other Receivables!', 'trade-other-receivables'],
    ['  Cash  ', 'cash'],
    ['&!?', 'section'],
  ])('%j gets the id %s', (name, id) => {
    expect(placeAccount([account('a', '1', '1', '1')], 'a', name)[0]).toMatchObject({ sectionId: id, sectionName: name.trim() });
  });

  it('renames a section its account holds alone, splits off one of two, joins by name and clears to unsectioned', () => {
    const alone = placeAccount([account('a', '1', '1', '1', 'Cash')], 'a', 'Bank balances');
    expect(alone[0]).toMatchObject({ sectionId: 'cash', sectionName: 'Bank balances' });

    const two = placeAccount([account('a', '1', '1', '1', 'Cash'), account('b', '2', '1', '1', 'Cash')], 'a', 'Bank balances');
    expect(two.map((a) => a.sectionId)).toEqual(['bank-balances', 'cash']);

    const joined = placeAccount([account('a', '1', '1', '1', 'Revenue'), account('b', '2', '1', '1')], 'b', 'REVENUE');
    expect(joined[1]).toMatchObject({ sectionId: 'revenue', sectionName: 'Revenue' });

    expect(placeAccount(joined, 'b', '  ')[1]).toMatchObject({ sectionId: 'unsectioned', sectionName: 'Not yet in a section' });
  });

  it('a different name of the same letters gets its own section', () => {
    const placed = placeAccount([account('a', '1', '1', '1', 'Cash'), account('b', '2', '1', '1')], 'b', 'Cash!');
    expect(placed[1]).toMatchObject({ sectionId: 'cash-2', sectionName: 'Cash!' });
  });

  it('offers the sections in use, then the usual names, each once', () => {
    const names = sectionSuggestions([account('a', '1', '1', '1', 'revenue'), account('b', '2', '1', '1', 'Bank')]);
    expect(names.slice(0, 3)).toEqual(['revenue', 'Bank', 'Property, plant and equipment']);
    expect(names.filter((n) => n.toLowerCase() === 'revenue')).toHaveLength(1);
  });
});

describe('printed totals', () => {
  it.each([
    [' (1,250) ', '-1250'],
    ['R500', '500'],
    ['r 1 000.50', '1000.50'],
    ['(R75)', '-75'],
    ['', null],
    ['   ', null],
  ])('%j reads as %j', (typed, expected) => {
    expect(printedTotal(typed)).toBe(expected);
  });

  it('keeps an entry only while a figure is present, and flags one that is not an amount', () => {
    let controls = withPrintedTotal([], 'cash', 'current', '100');
    expect(controls).toEqual([{ sectionId: 'cash', current: '100', prior: null }]);
    controls = withPrintedTotal(controls, 'cash', 'current', '');
    expect(controls).toEqual([]);
    const paper = paperWith([account('a', '1', '1', '1', 'Cash')], { sectionControls: withPrintedTotal([], 'cash', 'prior', 'abc') });
    expect(reviewPaper(paper, '10000').blockers).toContain('Starting analytical review: Section cash has a printed total that is not an amount.');
  });
});

describe('account types and the table order', () => {
  it.each([
    ['Cost of sales', 'expenses'],
    ['Sales', 'income'],
    [' Depreciation ', 'expenses'],
    ['Other income', 'income'],
    ['Share capital', 'equity'],
    ['Credit card', 'liabilities'],
    ['Bank', 'assets'],
    ['Suspense', null],
    ['', null],
  ])('%j is %s', (type, group) => {
    expect(typeGroupOf(type)).toBe(group);
  });

  it('"Cost of sales" and "Sales" in one section tie, and income comes first', () => {
    expect(sectionGroup([account('a', '1', '1', '1', 'Gross', 'Cost of sales'), account('b', '2', '1', '1', 'Gross', 'Sales')])).toBe('income');
    expect(sectionGroup([account('a', '1', '1', '1', 'X')])).toBe('untyped');
  });

  it('offers grouping only with a typed account', () => {
    expect(groupingOffered([account('a', '1', '1', '1')])).toBe(false);
    expect(groupingOffered([account('a', '1', '1', '1', '', 'Suspense')])).toBe(false);
    expect(groupingOffered([account('a', '1', '1', '1', '', 'Revenue')])).toBe(true);
  });

  it('without grouping lists unsectioned revenue before unsectioned expenses, after every section', () => {
    const accounts = [
      account('x', '9', '1', '1', '', 'Expense'),
      account('s', '1', '1', '1', 'Cash'),
      account('o', '8', '1', '1', '', 'Suspense'),
      account('r', '7', '1', '1', '', 'Revenue'),
      account('t', '2', '1', '1', 'Equity'),
    ];
    expect(ungroupedRows(accounts).map((r) => (r.kind === 'account' ? r.accountId : r.kind === 'section' ? r.sectionId : r.label))).toEqual([
      'cash',
      's',
      'equity',
      't',
      'unsectioned',
      'r',
      'x',
      'o',
    ]);
  });

  it('with grouping, group rows in order with their totals, then the unsectioned accounts', () => {
    const accounts = [
      account('e', '5000', '40', '30', 'Costs', 'Expense'),
      account('c', '1000', '100', '90', 'Cash', 'Bank'),
      account('u', '9000', '5', null, 'Other'),
      account('n', '7000', '1', '1'),
    ];
    const rows = groupedRows(accounts);
    expect(rows.map((r) => (r.kind === 'account' ? r.accountId : r.kind === 'section' ? r.sectionId : r.label))).toEqual([
      'Assets',
      'cash',
      'c',
      'Expenses',
      'costs',
      'e',
      'Type not stated',
      'other',
      'u',
      'unsectioned',
      'n',
    ]);
    expect(rows[0]).toMatchObject({ current: '100', prior: '90', movement: '10' });
    expect(rows[6]).toMatchObject({ current: '5', prior: null, movement: null });
  });
});

describe('review points', () => {
  it('prefixes each phase and lists the sign-off points', () => {
    const empty = paperWith([]);
    expect(signOffPoints({ ...empty, preparerName: ' ' })).toEqual(['Import the trial balance before sign-off.', "Enter the preparer's name before sign-off."]);
    const paper = paperWith([
      account('a', '6/42/10/000/000/00/5100', '12.345', '1'),
      account('b', '6/42/10/000/000/00/5100', '1', '1', 'Cash'),
    ]);
    expect(signOffPoints(paper)).toEqual([
      'Assign every account to a financial statement section.',
      'Account 5100 is on the trial balance more than once.',
      '5100 Account 6/42/10/000/000/00/5100 has an amount that is not in cents.',
    ]);
    const review = reviewPaper(paper, '10000');
    expect(review.groups.map((g) => g.id)).toEqual(['sign-off', 'starting', 'final']);
    expect(review.groups[1]!.items.every((p) => p.startsWith('Starting analytical review: '))).toBe(true);
    expect(review.groups[2]!.items.every((p) => p.startsWith('Final analytical review: '))).toBe(true);
    expect(review.groups[1]!.items).toContain(
      'Starting analytical review: ISA 500.9 needs an answer: record how the trial balance was read, and whether the population used for this review is complete and accurate.',
    );
    expect(review.groups[2]!.items.slice(-2)).toEqual([
      "Final analytical review: Record whether the financial statements are consistent with the auditor's understanding.",
      'Final analytical review: Record the basis for the overall conclusion.',
    ]);
    expect(review.blockers).toEqual(review.groups.flatMap((g) => g.items));
  });

  it('explanations, answers and the conclusions clear every point', () => {
    const base = paperWith([account('a', '1000', '100', null, 'Cash')]);
    const note = { explanation: 'New account', evidenceRef: 'C1' };
    const answered = (phase: 'planning' | 'final') => ({
      ...base[phase],
      notes: { a: note, [sectionLineId('cash')]: note },
      procedures: base[phase].procedures.map((p) => ({ ...p, status: 'done' as const, evidenceRef: 'WP 1' })),
      planningRisks: 'None raised.',
      afsConsistent: 'consistent' as const,
      consistencyBasis: 'Agrees with our understanding.',
    });
    const paper = { ...base, planning: answered('planning'), final: answered('final') };
    expect(reviewPaper(paper, '10000').blockers).toEqual([]);
    const invalid = { ...paper, final: { ...paper.final, thresholds: { percentOfPerformance: 0, percentMovement: 10 } } };
    expect(reviewPaper(invalid, '10000').blockers).toEqual(['Final analytical review: Set both thresholds to a whole percent from 1 to 100.']);
  });
});

const imported = (n: number, code: string, name: string, current: string | null, prior: string | null, accountType?: string): FilePaperAccount => ({
  id: `imported:${n}:${code}`,
  code,
  name,
  sectionId: 'unsectioned',
  sectionName: 'Not yet in a section',
  current,
  prior,
  ...(accountType === undefined ? {} : { accountType }),
});

describe('taking a replacement trial balance', () => {
  it('a paper without accounts takes the import as it is', () => {
    const accounts = [imported(1, '1000', 'Bank', '1', '2')];
    expect(takeTrialBalance([], accounts)).toEqual({ accounts, warnings: [] });
  });

  it('keeps a missing account, matches repeated codes one each, warns a changed name and adds the rest unsectioned', () => {
    const saved = [
      { ...account('s1', '10-00', '5', '5', 'Cash', 'Bank'), name: 'Bank' },
      account('s2', '2000', '7', '7', 'Debtors'),
      account('s3', '3000', '1', '1', 'Equity'),
      account('s4', '3000', '2', '2', 'Equity'),
    ];
    const taken = takeTrialBalance(saved, [
      imported(1, '3000', 'Account 3000', '10', '11'),
      imported(2, '1000', 'Bank current', '50', '40'),
      imported(3, '3000', 'Account 3000', '20', null, 'Equity'),
      imported(4, '4000', 'Sales', '99', '88'),
    ]);
    expect(taken.accounts).toEqual([
      { ...saved[0], code: '1000', name: 'Bank current', current: '50', prior: '40' },
      saved[1],
      { ...saved[2], current: '10', prior: '11' },
      { ...saved[3], current: '20', prior: null, accountType: 'Equity' },
      imported(4, '4000', 'Sales', '99', '88'),
    ]);
    expect(taken.warnings).toEqual([
      '1000 is still the same account, but the name changed from Bank to Bank current.',
      '2000 Account 2000 is not on the replacement trial balance. Its section and answers were kept. The amounts were left as saved.',
    ]);
  });

  it('an added account never takes the id of a saved one', () => {
    const saved = [{ ...account('imported:1:9', '9', '1', '1', 'Cash') }];
    const taken = takeTrialBalance(saved, [imported(1, '9', 'x', '1', '1'), { ...imported(1, '9', 'y', '2', '2'), code: '9b' }]);
    expect(taken.accounts.map((a) => a.id)).toEqual(['imported:1:9', 'imported:1:9:2']);
  });
});

describe('a saved paper read back', () => {
  it('keeps what it holds and fills what is missing or malformed', async () => {
    const { storedAnalyticalReview } = await import('./document');
    const fresh = newAnalyticalReview(opening);
    expect(storedAnalyticalReview(null, opening)).toEqual(fresh);
    const read = storedAnalyticalReview(
      {
        accounts: [{ id: 'a', code: '1', name: 'Bank', sectionId: 'cash', sectionName: 'Cash', current: '5', prior: 7, accountType: 'Bank' }, 'x', { code: '2' }],
        sectionControls: [{ sectionId: 'cash', current: '5' }, { current: '1' }],
        planning: { thresholds: { percentMovement: 20 }, notes: { a: { explanation: 'ok' } }, procedures: [{ id: 'planning-population', status: 'done', evidenceRef: 'E' }, { id: 'x', status: 'done' }] },
        final: 'broken',
        preparerSignedAt: '2025-03-01',
      },
      opening,
    );
    expect(read.accounts).toEqual([
      { id: 'a', code: '1', name: 'Bank', sectionId: 'cash', sectionName: 'Cash', current: '5', prior: null, accountType: 'Bank' },
      { id: 'saved:2', code: '2', name: '', sectionId: 'unsectioned', sectionName: 'Not yet in a section', current: null, prior: null },
    ]);
    expect(read.sectionControls).toEqual([{ sectionId: 'cash', current: '5', prior: null }]);
    expect(read.planning.thresholds).toEqual({ percentOfPerformance: 10, percentMovement: 20 });
    expect(read.planning.notes).toEqual({ a: { explanation: 'ok', evidenceRef: '' } });
    expect(read.planning.procedures.map((p) => p.status)).toEqual(['unset', 'done', 'unset', 'unset', 'unset']);
    expect(read.final).toEqual(fresh.final);
    expect(read.preparerSignedAt).toBe('2025-03-01');
  });
});
