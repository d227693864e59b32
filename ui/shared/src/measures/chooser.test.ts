import { describe, expect, it } from 'vitest';
import {
  acceptedProposal,
  chooseComparative,
  chooseCurrent,
  choiceFacts,
  conflictAdvice,
  columnLetters,
  evidenceDescription,
  expectedOpeningDate,
  initialChoice,
  measureLabel,
  readingReviewFor,
  readingSummary,
  selectionOf,
  sortedSheets,
  type Inspection,
  type Measure,
  type Selection,
} from './chooser';
import { measure } from './chooserFixture.test-support';


const current = measure('cur', 3, { asOf: '2024-06-30', headings: [{ row: 1, column: 3, text: 'Closing 30 Jun 2024' }] });
const prior = measure('pri', 4, { asOf: '2023-06-30', headings: [{ row: 1, column: 4, text: ' Closing 30 Jun 2023 ' }] });

function inspection(measures: Measure[], over: Partial<Inspection> = {}): Inspection {
  return {
    sourceFingerprint: 'f'.repeat(64),
    sheets: [{ sheetName: 'TB', headerRow: 1, codeColumn: 1, nameColumn: 2, nameColumnInferred: false, measures }],
    ...over,
  };
}

const proposal = (over: Partial<Selection> = {}) => ({
  sourceFingerprint: 'f'.repeat(64),
  sheetName: 'TB',
  currentMeasureId: 'cur',
  currentRole: 'closing',
  currentDate: '2024-06-30',
  periodStart: null,
  priorMeasureId: 'pri',
  priorDate: '2023-06-30',
  ...over,
});

describe('expected opening dates', () => {
  it.each([
    ['2024-06-30', '2023-06-30'],
    ['2024-02-29', '2023-02-28'],
    ['2025-02-28', '2024-02-29'],
    ['2024-12-31', '2023-12-31'],
    ['2024-02-30', null],
    ['30/06/2024', null],
  ])('%s opens on %s', (yearEnd, opening) => {
    expect(expectedOpeningDate(yearEnd)).toBe(opening);
  });
});

describe('reading review', () => {
  it.each([
    ['ppe', 'balance-sheet'],
    ['cash-and-bank', 'balance-sheet'],
    [' ppe ', 'balance-sheet'],
    ['revenue', 'income'],
    ['operating-expenses', 'income'],
  ])('%s reads as %s', (purpose, review) => expect(readingReviewFor(purpose)).toBe(review));
});

describe('the chooser state', () => {
  it('preselects the only eligible measure of the only sheet, a preliminary one as closing, never an unknown one', () => {
    const prelim = measure('p', 3, { role: 'preliminary', asOf: '2024-06-30' });
    expect(initialChoice(inspection([prelim, prior]), '2024-06-30')).toMatchObject({ sheetName: 'TB', currentMeasureId: 'p', meaning: 'closing' });
    const unknown = measure('u', 3, { role: 'unknown', asOf: '2024-06-30' });
    expect(initialChoice(inspection([unknown]), '2024-06-30')).toMatchObject({ sheetName: 'TB', currentMeasureId: '', meaning: '' });
    const relative = measure('r', 3, { asOf: '2024-06-30', relativePrior: true });
    expect(initialChoice(inspection([relative]), '2024-06-30').currentMeasureId).toBe('');
  });

  it('takes the proposal and its comparative; two sheets without one preselect nothing', () => {
    const withProposal = inspection([current, prior], { proposal: proposal() });
    expect(initialChoice(withProposal, '2024-06-30')).toEqual({
      sheetName: 'TB', currentMeasureId: 'cur', meaning: 'closing', periodStart: '', priorMeasureId: 'pri', priorDate: '2023-06-30',
    });
    const two = inspection([current]);
    two.sheets.push({ ...two.sheets[0]!, sheetName: 'Other' });
    expect(initialChoice(two, '2024-06-30').sheetName).toBe('');
  });

  it('sorts sheets with one fixed collation', () => {
    const i = inspection([]);
    i.sheets = ['b', 'B', 'a', 'Ä'].map((n) => ({ ...i.sheets[0]!, sheetName: n }));
    expect(sortedSheets(i).map((s) => s.sheetName)).toEqual(['a', 'Ä', 'b', 'B']);
  });

  it('sets the meaning from the role and drops a comparative that became the current measure', () => {
    const base = { sheetName: 'TB', currentMeasureId: '', meaning: '' as const, periodStart: '', priorMeasureId: 'pri', priorDate: '2023-06-30' };
    expect(chooseCurrent(base, measure('o', 3, { role: 'opening' })).meaning).toBe('');
    expect(chooseCurrent(base, prior)).toMatchObject({ currentMeasureId: 'pri', meaning: 'closing', priorMeasureId: '', priorDate: '' });
    const movement = measure('m', 3, { role: 'movement', interval: ['2023-07-01', '2024-06-30'] });
    expect(chooseCurrent(base, movement)).toMatchObject({ meaning: 'movement', periodStart: '2023-07-01', priorMeasureId: 'pri' });
    expect(chooseComparative(base, current).priorDate).toBe('2024-06-30');
  });
});

describe('the chooser conditions', () => {
  const choose = (over: object) => ({ sheetName: 'TB', currentMeasureId: 'cur', meaning: 'closing' as const, periodStart: '', priorMeasureId: '', priorDate: '', ...over });
  const cases: [string, Measure[], object, 'balance-sheet' | 'income', Partial<ReturnType<typeof choiceFacts>>][] = [
    ['a comparative at the expected opening', [current, prior], { priorMeasureId: 'pri', priorDate: '2023-06-30' }, 'balance-sheet', { wrongOpening: false, conflict: false, ready: true }],
    ['a comparative a day late in a PPE section', [current, measure('late', 4, { asOf: '2023-07-01', asOfBasis: 'heading' })], { priorMeasureId: 'late', priorDate: '2023-07-01' }, 'balance-sheet', { wrongOpening: true, ready: false }],
    ['the same comparative in an income section', [current, measure('late', 4, { asOf: '2023-07-01', asOfBasis: 'heading' })], { priorMeasureId: 'late', priorDate: '2023-07-01' }, 'income', { wrongOpening: false, ready: true }],
    ['a comparative date other than its undated-basis heading', [current, prior], { priorMeasureId: 'pri', priorDate: '2023-05-31' }, 'income', { conflict: true, ready: false }],
    ['a comparative on the year end', [current, measure('x', 4)], { priorMeasureId: 'x', priorDate: '2024-06-30' }, 'income', { wrongOpening: false, conflict: false, ready: false }],
    ['a prior-year heading dated at the year end', [measure('cur', 3, { asOf: '2024-06-30', relativePrior: true })], {}, 'income', { conflict: true, ready: false }],
    ['a closing measure with an interval', [measure('cur', 3, { interval: ['2023-07-01', '2024-06-30'] })], {}, 'income', { conflict: true }],
    ['a current measure dated elsewhere', [measure('cur', 3, { asOf: '2024-05-31' })], {}, 'income', { conflict: true }],
    ['a measure with conflicting headings', [measure('cur', 3, { conflicts: ['two dates'] })], {}, 'income', { conflict: true }],
    ['a movement from the wrong start', [measure('cur', 3, { role: 'movement', interval: ['2023-07-01', '2024-06-30'] })], { meaning: 'movement', periodStart: '2023-08-01' }, 'income', { conflict: true }],
    ['a movement from its start', [measure('cur', 3, { role: 'movement', interval: ['2023-07-01', '2024-06-30'] })], { meaning: 'movement', periodStart: '2023-07-01' }, 'income', { conflict: false, ready: true }],
    ['an opening measure as current', [measure('cur', 3, { role: 'opening' })], { meaning: '' }, 'income', { ready: false }],
  ];
  it.each(cases)('%s', (_name, measures, over, review, expected) => {
    expect(choiceFacts(inspection(measures), choose(over), '2024-06-30', review)).toMatchObject(expected);
  });

  it('advises choosing the other column when the wrong one is the current measure', () => {
    const advice = (measures: Measure[], over: object = {}) =>
      conflictAdvice(choiceFacts(inspection(measures), choose(over), '2024-06-30', 'income'), '2024-06-30');
    expect(advice([current, prior], { currentMeasureId: 'pri' })).toBe(
      `The current measure is dated 30/06/2023, not the reporting date 30/06/2024. Choose ${measureLabel(current)} as the current measure instead; this column can be the comparative.`,
    );
    expect(advice([measure('cur', 3, { asOf: '2024-05-31' })])).toBe(
      'The current measure is dated 31/05/2024, not the reporting date 30/06/2024. Choose the column for 30/06/2024 as the current measure instead.',
    );
    expect(advice([measure('cur', 3, { asOf: '2024-06-30', relativePrior: true }), prior])).toBe(
      'The current measure is the prior period’s figure, not the reporting period’s. Choose the column for 30/06/2024 as the current measure instead.',
    );
    expect(advice([measure('cur', 3, { conflicts: ['two dates'] })])).toBe(
      'The selected source headings conflict with these periods or amounts. Correct or re-export the source before importing.',
    );
  });

  it('emits the nine members in order, never movementFromBalances', () => {
    const selection = selectionOf(inspection([current, prior]), choose({ priorMeasureId: 'pri', priorDate: '2023-06-30', periodStart: 'x' }), '2024-06-30');
    expect(Object.keys(selection)).toEqual([
      'sourceFingerprint', 'sheetName', 'currentMeasureId', 'currentRole', 'currentDate', 'periodStart', 'priorMeasureId', 'priorDate', 'scopeConfirmed',
    ]);
    expect(selection).toMatchObject({ currentRole: 'closing', periodStart: null, priorDate: '2023-06-30', scopeConfirmed: true });
    expect(selectionOf(inspection([current]), choose({}), '2024-06-30')).toMatchObject({ priorMeasureId: null, priorDate: null });
  });
});

describe('automatic acceptance of a proposal', () => {
  it.each([
    ['a consistent proposal', proposal(), 'balance-sheet', true],
    ['a PPE comparative off the opening', proposal({ priorDate: '2023-07-01' }), 'balance-sheet', false],
    ['the same in an income section', proposal({ priorDate: '2023-07-01' }), 'income', true],
    ['a proposal without a comparative date', proposal({ priorDate: null }), 'income', false],
    ['a derived movement', proposal({ currentRole: 'movementFromBalances' }), 'income', false],
    ['another current date', proposal({ currentDate: '2024-05-31' }), 'income', false],
    ['a missing measure', proposal({ currentMeasureId: 'gone' }), 'income', false],
  ])('%s', (_name, p, review, accepted) => {
    const got = acceptedProposal(inspection([current, prior], { proposal: p }), '2024-06-30', review as 'income');
    expect(got !== null).toBe(accepted);
    if (got) expect(got).toEqual({ ...p, scopeConfirmed: true });
  });

  it('needs a code column', () => {
    const i = inspection([current, prior], { proposal: proposal() });
    i.sheets[0]!.codeColumn = null;
    expect(acceptedProposal(i, '2024-06-30', 'income')).toBeNull();
  });
});

describe('texts of a reading', () => {
  it('writes columns in bijective base 26', () => {
    expect([1, 26, 27, 52, 703].map(columnLetters)).toEqual(['A', 'Z', 'AA', 'AZ', 'AAA']);
  });

  it('labels measures with their columns, interpretation and headings', () => {
    const pair = measure('dc', 3, {
      columns: [3, 4],
      interpretation: 'signedDebit',
      headings: [
        { row: 1, column: 3, text: 'Year' },
        { row: 2, column: 3, text: '45473', nativeDate: '2024-06-30' },
      ],
    });
    expect(measureLabel(pair)).toBe('C / D — Use debit as signed balance; exclude credit echo — Year → 30 June 2024');
    expect(measureLabel({ ...pair, interpretation: 'originalSides' })).toBe(
      'C / D — Keep original debit/credit sides including reversals — Year → 30 June 2024',
    );
  });

  it('summarises a reading and describes its evidence', () => {
    const dated = measure('cur', 3, {
      asOf: '2024-06-30',
      asOfBasis: 'report period Year ended 30 June 2024',
      headings: [
        { row: 1, column: 3, text: ' 45473 ', nativeDate: '2024-06-30' },
        { row: 2, column: 3, text: 'Closing' },
      ],
    });
    const one = inspection([dated, prior]);
    const s = acceptedProposal({ ...one, proposal: proposal() }, '2024-06-30', 'income')!;
    expect(readingSummary(one, s)).toBe(
      'Current year "2024-06-30" at 30/06/2024 (from report period Year ended 30 June 2024); comparative "Closing 30 Jun 2023" at 30/06/2023.',
    );
    const two = { ...one, sheets: [...one.sheets, { ...one.sheets[0]!, sheetName: 'Other' }] };
    expect(readingSummary(two, { ...s, priorMeasureId: null, priorDate: null })).toBe(
      'Current year "2024-06-30" at 30/06/2024 (from report period Year ended 30 June 2024); no comparative column on sheet "TB".',
    );
    expect(readingSummary(one, { ...s, currentMeasureId: 'gone', priorMeasureId: null })).toBe('Current year 2024-06-30; no comparative column.');
    expect(evidenceDescription(s, dated, prior, 1)).toBe(
      `closing 30/06/2024: 2024-06-30; comparative 30/06/2023: Closing 30 Jun 2023; meaning, periods and scope confirmed; source ${'f'.repeat(64)}`,
    );
    expect(evidenceDescription({ ...s, currentRole: 'movement', periodStart: '2023-07-01', priorMeasureId: null }, { ...dated, interpretation: 'originalSides' }, null, 1)).toBe(
      `movement (original sides including reversals) 01/07/2023 to 30/06/2024: 2024-06-30; meaning, periods and scope confirmed; source ${'f'.repeat(64)}`,
    );
    expect(evidenceDescription({ ...s, currentRole: 'movementFromBalances', periodStart: '01/07/2023' }, dated, prior, 1)).toBe(
      `Ledger movement 01/07/2023 to 30/06/2024 = closing balance 30/06/2024 (2024-06-30) minus opening balance 30/06/2023 (Closing 30 Jun 2023); both source balances retained; meaning, periods and scope confirmed; source ${'f'.repeat(64)}`,
    );
  });
});
