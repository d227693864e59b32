import { describe, expect, it } from 'vitest';
import { closingState, evaluateClosingBasis } from '../closing/closingBasis';
import { pair, review } from '../closing/testClosing';
import { proposeExactMapping } from '../paper/mapping';
import { rowId, source, type RowSpec } from '../comparison/testSources';
import {
  buildMovementGroups,
  findMovementCandidates,
  movementFamily,
  movementCategoryText,
  movementGroupCategory,
  movementGroupName,
  movementGroupsOfState,
  movementJournal,
  selectObservedGroups,
  type MovementGroup,
} from './candidates';

/** A residual group as the search reads it. */
const g = (id: string, difference: string, family: string | null = 'cash', category: MovementGroup['category'] = 'other') => ({
  id,
  difference,
  family,
  category,
});
const ids = (search: ReturnType<typeof findMovementCandidates>) => search.candidates.map((c) => c.id);

describe('families and classes', () => {
  it.each([
    ['Cost of sales', 'revenue'],
    ['VAT payable', 'payable'],
    ['Fixed assets', null],
    ['Fixed asset register', 'fixedAsset'],
    ['Bank loan', 'cash'],
    ['Debtors', null],
    ['Trade debtors', 'receivable'],
    ['Trade  debtors', null],
    ['Operating costs', null],
    ['Finance lease liability', 'lease'],
    ['BTW-rekening', 'tax'],
    ['Stock_take', null],
    ['PPE at cost', 'fixedAsset'],
    ['Salaries', null],
  ])('%j is family %j', (description, family) => {
    expect(movementFamily(description)).toBe(family);
  });

  it('classes a group by the ownership of all its rows', () => {
    const prior = new Map([
      ['r', 'retained'],
      ['p', 'profit'],
    ] as const);
    const client = new Map([['e', 'directEquity']] as const);
    expect([
      movementGroupCategory(['x'], ['y'], prior, client),
      movementGroupCategory(['r'], [], prior, client),
      movementGroupCategory(['p'], [], prior, client),
      movementGroupCategory([], ['e'], prior, client),
      movementGroupCategory(['r'], ['y'], prior, client),
    ]).toEqual(['other', 'retained', 'profit', 'directEquity', 'mixed']);
  });
});

describe('suggested candidates', () => {
  it('finds a pair once from both anchors, ids in locale order', () => {
    const search = findMovementCandidates([g('g2', '100'), g('g1', '-100')]);
    expect(ids(search)).toEqual(['g1|g2']);
    expect(search.limitsHit).toBe(false);
    expect(search.candidates[0]).toMatchObject({
      groupIds: ['g1', 'g2'],
      family: 'cash',
      origin: 'suggested',
      reason: 'Exact equal/opposite differences in related cash accounts; confirm the accounting relationship.',
      journal: [
        { groupId: 'g1', debit: '0', credit: '100' },
        { groupId: 'g2', debit: '100', credit: '0' },
      ],
    });
  });

  it.each([
    ['one anchor of 300 against three of -100', [g('a', '300'), g('n1', '-100'), g('n2', '-100'), g('n3', '-100')], ['a|n1|n2|n3']],
    ['300 against -100, -200, -100', [g('a', '300'), g('n1', '-100'), g('n2', '-200'), g('n3', '-100')], ['a|n1|n2', 'a|n2|n3']],
    ['two anchors of 100 and one of -100', [g('a1', '100'), g('a2', '100'), g('n', '-100')], ['a1|n', 'a2|n']],
    ['another family, a zero, a retained group and no family', [g('a', '100'), g('b', '-100', 'loan'), g('c', '0'), g('d', '-100', 'cash', 'retained'), g('e', '-100', null)], []],
    ['locale order of ids', [g('b-1', '5'), g('B2', '-5'), g('a10', '7'), g('a9', '-7')], ['a10|a9', 'b-1|B2']],
  ])('%s', (_name, groups, expected) => {
    expect(ids(findMovementCandidates(groups))).toEqual(expected);
  });

  it('keeps only 20 neighbours of an anchor: the 21st is never tried with it', () => {
    // 21 positive and 21 negative cash groups; the pair +2/-2 stands last on both sides.
    const positives = Array.from({ length: 20 }, (_, i) => g(`p${String(i + 1).padStart(2, '0')}`, '5'));
    const negatives = Array.from({ length: 20 }, (_, i) => g(`q${String(i + 1).padStart(2, '0')}`, '-11'));
    const search = findMovementCandidates([...positives, g('pz', '2'), ...negatives, g('qz', '-2')]);
    expect(search.limitsHit).toBe(true);
    expect(ids(search)).toEqual([]);
    const within = findMovementCandidates([...positives.slice(1), g('pz', '2'), ...negatives.slice(1), g('qz', '-2')]);
    expect([within.limitsHit, ids(within)]).toEqual([false, ['pz|qz']]);
  });

  it('stops at 100 candidates, and past 200 anchors the limits are hit', () => {
    const many = [
      ...Array.from({ length: 150 }, (_, i) => g(`a${String(i).padStart(3, '0')}`, '1')),
      ...Array.from({ length: 15 }, (_, i) => g(`n${String(i).padStart(2, '0')}`, '-1')),
    ];
    const search = findMovementCandidates(many);
    expect(search.candidates).toHaveLength(100);
    expect(search.limitsHit).toBe(true);
    const sorted = [...ids(search)].sort(new Intl.Collator('en-ZA').compare);
    expect(ids(search)).toEqual(sorted);
    const anchors = Array.from({ length: 201 }, (_, i) => g(`x${String(i).padStart(3, '0')}`, '1', `f${i}` as string));
    expect(findMovementCandidates(anchors).limitsHit).toBe(true);
  });
});

describe('the auditor selection and journals', () => {
  const groups = [g('b', '100', null), g('a', '-60', 'loan'), g('c', '-40'), g('r', '-100', 'cash', 'retained'), g('z', '0')];

  it('orders the ids by code units and balances them exactly', () => {
    const candidate = selectObservedGroups(groups, ['c', 'b', 'a']);
    expect(candidate).toMatchObject({
      id: 'auditor-selected:a|b|c',
      groupIds: ['a', 'b', 'c'],
      family: 'auditor-selected',
      origin: 'auditorSelected',
      reason: 'Auditor-selected observed differences balance exactly; accounting relationship requires independent evidence.',
    });
    expect(selectObservedGroups([g('B', '1'), g('a', '-1')], ['a', 'B']).id).toBe('auditor-selected:B|a');
    const reverse = movementJournal(candidate, 'client-to-prior');
    expect(reverse).toEqual({
      debitTotal: '100',
      creditTotal: '100',
      lines: [
        { groupId: 'a', debit: '60', credit: '0' },
        { groupId: 'b', debit: '0', credit: '100' },
        { groupId: 'c', debit: '40', credit: '0' },
      ],
    });
    expect(movementJournal(candidate, 'prior-to-client').lines).toEqual(candidate.journal);
    expect(() => movementJournal({ journal: [{ groupId: 'x', debit: '1', credit: '0' }] }, 'client-to-prior')).toThrow('MOVEMENT_JOURNAL_UNBALANCED');
  });

  it.each([
    ['one id twice', ['a', 'a', 'b', 'c'], 'MOVEMENT_SELECTION_SIZE'],
    ['one group', ['a'], 'MOVEMENT_SELECTION_SIZE'],
    ['five groups', ['a', 'b', 'c', 'r', 'z'], 'MOVEMENT_SELECTION_SIZE'],
    ['a retained group', ['b', 'r'], 'MOVEMENT_SELECTION_NOT_OBSERVED'],
    ['a zero difference', ['a', 'b', 'c', 'z'], 'MOVEMENT_SELECTION_NOT_OBSERVED'],
    ['an unknown id', ['a', 'nope'], 'MOVEMENT_SELECTION_NOT_OBSERVED'],
    ['differences that do not cancel', ['a', 'b'], 'MOVEMENT_SELECTION_NOT_BALANCED'],
  ])('refuses %s', (_name, selection, code) => {
    expect(() => selectObservedGroups(groups, selection)).toThrow(code);
  });
});

describe('movement groups', () => {
  it('takes the transfer rows out: an unmatched prior profit row of 500 differs raw by -500 and derived by 0', () => {
    const extra: RowSpec[] = [['1000', 'Bank', '1500'], ['2000', 'Trade creditors', '-200'], ['3000', 'Retained earnings', '-1000'], ['4000', 'Sales', '-500'], ['5000', 'Cost of sales', '200'], ['4900', 'Interest received', '500']];
    const { client, closing } = pair();
    const prior = source('p', extra);
    const priorBridge = evaluateClosingBasis(prior, review(prior, { profitRowIds: [rowId('p', 5), rowId('p', 6), rowId('p', 7)] }));
    const clientBridge = evaluateClosingBasis(client, closing.clientReview);
    const set = buildMovementGroups(priorBridge, clientBridge, proposeExactMapping(prior, client));
    expect(set.groups.map((x) => [x.id, x.rawDifference, x.difference, x.category, x.family])).toEqual([
      ['exact:1000', '0', '0', 'other', 'cash'],
      ['exact:2000', '0', '0', 'other', 'payable'],
      ['exact:3000', '0', '0', 'retained', null],
      ['exact:4000', '0', '0', 'profit', 'revenue'],
      ['exact:5000', '0', '0', 'profit', 'revenue'],
      [`unmatched-prior:${rowId('p', 7)}`, '-500', '0', 'profit', null],
    ]);
    expect(set.groups[5]).toMatchObject({ priorDerived: '0', clientDerived: '0', descriptions: ['Interest received'] });
    expect(set).toMatchObject({ retainedDifference: '-500', presentationMovementDifference: '-500', rawDifferenceControl: '-500' });
  });

  it('finds the reclassification between two balance-sheet groups', () => {
    const moved: RowSpec[] = [['1000', 'Bank', '1400'], ['2000', 'Trade creditors', '-100'], ['3000', 'Retained earnings', '-1000'], ['4000', 'Sales', '-500'], ['5000', 'Cost of sales', '200']];
    const { prior, closing } = pair();
    const client = source('c', moved);
    const set = buildMovementGroups(
      evaluateClosingBasis(prior, closing.priorReview),
      evaluateClosingBasis(client, review(client)),
      proposeExactMapping(prior, client),
    );
    expect(set.groups.slice(0, 2).map((x) => x.difference)).toEqual(['-100', '100']);
    expect(findMovementCandidates(set.groups).candidates).toEqual([]);
    expect(selectObservedGroups(set.groups, ['exact:2000', 'exact:1000']).id).toBe('auditor-selected:exact:1000|exact:2000');
  });

  it('builds the same groups from a closing state, reusing its evaluation', () => {
    const { prior, client, mapping, closing } = pair();
    const state = closingState(prior, client, mapping, closing);
    expect(movementGroupsOfState(state)).toEqual(buildMovementGroups(state.priorBridge, state.clientBridge, mapping));
    expect(() => movementGroupsOfState(closingState(prior, client, { ...mapping, clientBinding: 'old' }, closing))).toThrow('MAPPING_STALE');
    const limited = closingState(prior, client, mapping, { ...closing, priorReview: review(prior, { scope: 'subset' }) });
    expect(() => movementGroupsOfState(limited)).toThrow('CLOSING_BASIS_NOT_READY');
  });

  it('refuses a bridge that is not ready, and a partial profit portion fails conservation', () => {
    const { prior, client, closing } = pair();
    const mapping = proposeExactMapping(prior, client);
    const ready = evaluateClosingBasis(client, closing.clientReview);
    const limited = evaluateClosingBasis(prior, review(prior, { scope: 'subset' }));
    expect(() => buildMovementGroups(limited, ready, mapping)).toThrow('CLOSING_BASIS_NOT_READY');
    const partial = evaluateClosingBasis(
      prior,
      review(prior, { profitPortions: { [rowId('p', 5)]: { amount: '-400', evidence: 'Part transferred' } } }),
    );
    expect(partial.status).toBe('ready');
    expect(() => buildMovementGroups(partial, ready, mapping)).toThrow('MOVEMENT_CONSERVATION');
    expect(() => buildMovementGroups(evaluateClosingBasis(prior, closing.priorReview), ready, { ...mapping, priorBinding: 'x' })).toThrow('MAPPING_STALE');
  });
});

describe('a group as a person names it', () => {
  it.each([
    ['exact:1400', '1400'],
    ['exact:10%2F20', '10/20'],
    ['unmatched-prior:aa:TB:2', 'Prior row only'],
    ['unmatched-client:cc:TB:9', 'Client row only'],
    ['manual:3', 'Matched by hand'],
  ])('%s reads %s', (id, name) => {
    expect(movementGroupName(id)).toBe(name);
  });

  it.each([
    ['other', 'Other accounts'],
    ['retained', 'Retained earnings'],
    ['profit', 'Profit for the year'],
    ['directEquity', 'Direct equity'],
    ['mixed', 'Mixed'],
  ])('the review class %s reads %s', (category, words) => {
    expect(movementCategoryText(category)).toBe(words);
  });
});
