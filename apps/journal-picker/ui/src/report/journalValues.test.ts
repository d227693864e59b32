import { describe, expect, it } from 'vitest';
import {
  AMOUNT_OUT_OF_RANGE,
  TOTAL_OUT_OF_RANGE,
  cellText,
  formatCents,
  isWeekendDate,
  journalCompleteness,
  journalCountText,
  journalDisplayId,
  journalIdSeries,
  journalsWithoutUser,
  normaliseCellDate,
  parseCellAmount,
  randsToCents,
  resolveDuplicateJournals,
  sumCents,
  withJournalTotals,
  type BackupJournal,
  type BackupLine,
  type ReportIssue,
  type TotalledJournal,
} from './journalValues';

const line = (debit: number, credit: number, sourceRow = 1, extra: Partial<BackupLine> = {}): BackupLine => ({
  date: null,
  accountCode: '1000',
  accountName: 'Bank',
  description: null,
  reference: null,
  debitCents: debit,
  creditCents: credit,
  sourceRow,
  ...extra,
});

const journal = (journalId: string, lines: BackupLine[], extra: Partial<BackupJournal> = {}): BackupJournal => ({
  journalId,
  date: null,
  postedOn: null,
  postedBy: null,
  source: 'Manual Journal',
  description: null,
  lines,
  ...extra,
});

function totalled(journals: BackupJournal[]): TotalledJournal[] {
  const result = withJournalTotals(journals);
  if (!result.ok) throw new Error(result.message);
  return result.journals;
}

const balanced = (id: string, row = 1) => journal(id, [line(100, 0, row), line(0, 100, row + 1)]);

describe('cellText', () => {
  it.each<[unknown, string]>([
    [null, ''],
    [undefined, ''],
    ['abc', 'abc'],
    [12.5, '12.5'],
    [true, 'true'],
    [new Date(2024, 2, 15, 9), '2024-03-15'],
    [{ text: 'link', hyperlink: 'x' }, 'link'],
    [{ hyperlink: 'x', text: undefined }, ''],
    [{ richText: [{ text: 'a' }, { text: 'b' }] }, 'ab'],
    [{ formula: 'A1', result: 7 }, '7'],
    [{ other: 1 }, ''],
  ])('%o gives %j', (value, expected) => expect(cellText(value)).toBe(expected));
});

describe('parseCellAmount', () => {
  it.each<[unknown, number | null]>([
    ['R 1 234.50', 123450],
    ['(1,234.56)', -123456],
    ['1,234.5', 123450],
    ['1.500', 150],
    ['-(5)', null],
    ['(-5)', -500],
    ['r(12)', -1200],
    ['1,23', null],
    ['1234,56', null],
    ['1.505', null],
    ['R-5', null],
    ['\u2013', null],
    ['-', null],
    ['\u2014', null],
    ['', null],
    ['abc', null],
    ['1'.repeat(129), null],
    ['90071992547409.91', 9_007_199_254_740_991],
    ['90071992547409.92', null],
    [12.34, 1234],
    [12.345, null],
    [0.1 + 0.2, 30],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [1e17, null],
    [5n, 500],
    [90_071_992_547_409_92n, null],
    [new Date(2024, 0, 1), null],
    [{ formula: 'A1', result: 5 }, null],
    [{ richText: [{ text: '1,0' }, { text: '00.00' }] }, 100000],
  ])('%o gives %o', (value, expected) => expect(parseCellAmount(value)).toBe(expected));
});

describe('normaliseCellDate', () => {
  it.each<[unknown, string | null]>([
    ['15/03/24', '2024-03-15'],
    ['15-3-2024', '2024-03-15'],
    ['15 March 2024', '2024-03-15'],
    ['15 Sept 2024', '2024-09-15'],
    ['15 MAR 24', '2024-03-15'],
    ['15.03.70', '1970-03-15'],
    ['15.03.69', '2069-03-15'],
    ['15/03-2024', '2024-03-15'],
    ['31/02/2024', null],
    ['03/15/2024', null],
    ['2024-02-30', null],
    ['2024-03-15', '2024-03-15'],
    ['15/03/2024 10:00', null],
    ['15-Mar-2024', null],
    ['15 Marc 2024', null],
    ['15/03/1899', null],
    ['29/02/2023', null],
    [0, null],
    [45366, '2024-03-15'],
    [45366.75, '2024-03-15'],
    [2958465, '9999-12-31'],
    [2958466, null],
    [Number.NaN, null],
    [new Date(2024, 2, 15, 23, 30), '2024-03-15'],
    [new Date(Number.NaN), null],
    ['', null],
    [null, null],
  ])('%o gives %o', (value, expected) => expect(normaliseCellDate(value)).toBe(expected));
});

describe('small values', () => {
  it.each<[string, boolean]>([
    ['2024-03-16', true],
    ['2024-03-17', true],
    ['2024-03-15', false],
    ['2023-02-29', false],
    ['nonsense', false],
  ])('isWeekendDate(%s) is %s', (iso, expected) => expect(isWeekendDate(iso)).toBe(expected));

  it.each<[number, number]>([
    [0.005, 1],
    // The product is taken in binary: 1.005 × 100 is just under 100.5.
    [1.005, 100],
    [12.34, 1234],
    [-0.5, -50],
    [0.125, 13],
  ])('randsToCents(%d) is %d', (rands, cents) => expect(randsToCents(rands)).toBe(cents));

  it.each<[number, string]>([
    [0, '0.00'],
    [5, '0.05'],
    [123456789, '1,234,567.89'],
    [-100, '-1.00'],
    [9_007_199_254_740_991, '90,071,992,547,409.91'],
  ])('formatCents(%d) is %s', (cents, text) => expect(formatCents(cents)).toBe(text));

  it.each<[number, string]>([
    [1, '1 journal'],
    [0, '0 journals'],
    [2, '2 journals'],
  ])('journalCountText(%d) is %s', (n, text) => expect(journalCountText(n)).toBe(text));
});

describe('sumCents', () => {
  it.each<[number[], ReturnType<typeof sumCents>]>([
    [[1, 2, -3], { ok: true, cents: 0 }],
    [[], { ok: true, cents: 0 }],
    [[1.5], { ok: false, message: AMOUNT_OUT_OF_RANGE }],
    [[9_007_199_254_740_992], { ok: false, message: AMOUNT_OUT_OF_RANGE }],
    [[9_007_199_254_740_991, 1], { ok: false, message: TOTAL_OUT_OF_RANGE }],
    // The absolute values are summed, so opposite signs that would cancel still fail.
    [[9_007_199_254_740_991, -1], { ok: false, message: TOTAL_OUT_OF_RANGE }],
    [[9_007_199_254_740_990, 1], { ok: true, cents: 9_007_199_254_740_991 }],
    // Magnitudes that reach the range only on the last small value.
    [[4_503_599_627_370_496, 4_503_599_627_370_495, -1], { ok: false, message: TOTAL_OUT_OF_RANGE }],
    [[4_503_599_627_370_496, -4_503_599_627_370_494, -1], { ok: true, cents: 1 }],
  ])('%o', (values, expected) => expect(sumCents(values)).toEqual(expected));

  it('passes its failure through withJournalTotals', () => {
    expect(withJournalTotals([journal('J1', [line(9_007_199_254_740_991, 0), line(1, 0)])])).toEqual({
      ok: false,
      message: TOTAL_OUT_OF_RANGE,
    });
  });
});

describe('withJournalTotals', () => {
  it('totals, balances and settles the date', () => {
    const [a, b, c] = totalled([
      journal('A', [line(10000, 0, 1), line(0, 10000, 2, { date: '2024-01-02' })]),
      journal('B', []),
      journal('C', [line(5, 0, 3, { date: '2024-01-09' })], { date: '2024-01-01' }),
    ]);
    expect([a.debitTotalCents, a.creditTotalCents, a.balances, a.date]).toEqual([10000, 10000, true, '2024-01-02']);
    expect([b.debitTotalCents, b.creditTotalCents, b.balances, b.date]).toEqual([0, 0, false, null]);
    expect([c.balances, c.date]).toEqual([false, '2024-01-01']);
  });
});

describe('journalIdSeries', () => {
  it.each<[string, { key: string; number: number } | null]>([
    ['J001', { key: 'J|3', number: 1 }],
    ['J0001', { key: 'J|4', number: 1 }],
    ['J 99x', { key: 'J|2', number: 99 }],
    ['GJ10-A', { key: 'GJ|2', number: 10 }],
    ['["a",1]', null],
    ['none', null],
    ['J99999999999999999', null],
  ])('%s', (id, expected) => expect(journalIdSeries(id)).toEqual(expected));
});

describe('journalCompleteness', () => {
  it('finds a gap of two in J001, J002, J005', () => {
    const summary = journalCompleteness(totalled([balanced('J001'), balanced('J002'), balanced('J005')]));
    expect(summary).toEqual({
      journalCount: 3,
      numericIdMin: '1',
      numericIdMax: '5',
      gaps: [{ afterId: 'J002', beforeId: 'J005', missingCount: 2 }],
      unbalancedJournalIds: [],
      appearanceOutOfOrder: false,
      mixedIdSeries: false,
      duplicateJournalIds: [],
    });
  });

  it('keeps JV1, JV2 and GJ10 in two series without a gap between them', () => {
    const summary = journalCompleteness(totalled([balanced('JV1'), balanced('JV2'), balanced('GJ10')]));
    expect([summary.mixedIdSeries, summary.gaps, summary.numericIdMin, summary.numericIdMax]).toEqual([
      true,
      [],
      '1',
      '10',
    ]);
  });

  it('marks J3 before J2 as out of order, equal numbers not', () => {
    expect(journalCompleteness(totalled([balanced('J3'), balanced('J2')])).appearanceOutOfOrder).toBe(true);
    expect(journalCompleteness(totalled([balanced('J2'), balanced('J2'), balanced('J3')])).appearanceOutOfOrder).toBe(
      false,
    );
  });

  it('counts unnumbered journals and lists unbalanced ones in report order', () => {
    const summary = journalCompleteness(totalled([journal('misc', [line(1, 0)]), balanced('x'), journal('J1', [])]));
    expect(summary.journalCount).toBe(3);
    expect(summary.unbalancedJournalIds).toEqual(['misc', 'J1']);
    expect([summary.numericIdMin, summary.numericIdMax, summary.gaps]).toEqual(['1', '1', []]);
    expect(journalCompleteness([]).numericIdMin).toBeNull();
  });
});

describe('resolveDuplicateJournals', () => {
  it('reads a journal printed twice with the same lines once', () => {
    const issues: ReportIssue[] = [];
    const result = resolveDuplicateJournals(totalled([balanced('45', 12), balanced('46', 14), balanced('45', 30)]), issues, false);
    expect(result.ok && result.journals.map((j) => j.journalId)).toEqual(['45', '46']);
    expect(issues).toEqual([{ row: 30, message: 'Journal 45 is printed again with the same lines; it is read once.' }]);
  });

  it('relabels two different journals 45 by their first rows', () => {
    const issues: ReportIssue[] = [];
    const other = journal('45', [line(200, 0, 30), line(0, 200, 31)]);
    const result = resolveDuplicateJournals(totalled([balanced('45', 12), balanced('50', 20), other]), issues, false);
    if (!result.ok) throw new Error(result.message);
    expect(result.journals.map((j) => j.journalId)).toEqual(['45@row12', '50', '45@row30']);
    expect(result.journals.map(journalDisplayId)).toEqual(['45 (row 12)', '50', '45 (row 30)']);
    expect(issues).toEqual([
      {
        row: 12,
        message:
          'Duplicate journal number 45: 2 different journals use it (rows 12, 30). Each is kept as a separate journal.',
      },
    ]);
    expect(journalCompleteness(result.journals).duplicateJournalIds).toEqual(['45']);
  });

  it('joins unbalanced namesakes only when asked', () => {
    const halves = totalled([journal('7', [line(100, 0, 3)]), journal('8', []), journal('7', [line(0, 100, 9)])]);
    const issues: ReportIssue[] = [];
    const joined = resolveDuplicateJournals(halves, issues, true);
    if (!joined.ok) throw new Error(joined.message);
    expect(joined.journals.map((j) => [j.journalId, j.lines.length, j.balances])).toEqual([
      ['7', 2, true],
      ['8', 0, false],
    ]);
    expect(issues).toEqual([]);
    const apart = resolveDuplicateJournals(halves, [], false);
    expect(apart.ok && apart.journals.map((j) => j.journalId)).toEqual(['7@row3', '8', '7@row9']);
  });
});

describe('journalsWithoutUser and journalDisplayId', () => {
  it('lists nothing when no journal names a user, every other one when one does', () => {
    expect(journalsWithoutUser([balanced('A'), balanced('B')])).toEqual([]);
    expect(journalsWithoutUser([balanced('A'), { ...balanced('B'), postedBy: 'kim' }, balanced('C')])).toEqual([
      'A',
      'C',
    ]);
  });

  it('shows the source number when the relabel carries no row', () => {
    expect(journalDisplayId({ ...balanced('45-x'), sourceJournalId: '45' })).toBe('45');
  });
});
