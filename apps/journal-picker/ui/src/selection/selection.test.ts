import { describe, expect, it } from 'vitest';
import type { BackupJournal, BackupLine, TotalledJournal } from '../report/journalValues';
import { line, totalled } from '../export/exportFixtures';
import {
  addKeyword,
  choicesAtImport,
  computeJournalFlags,
  defaultSettings,
  initialKeptSet,
  initialUnusualTicks,
  journalSelection,
  reasonsText,
  withTick,
  type BackupSettings,
  type NoDateReasons,
} from './selection';
import { formatRands, materialityFieldText, materialityProblem, parseMaterialityText, settingsForImport } from './materiality';

/** A balanced journal of R 100 each side, dated Wednesday 2024-02-14, unless told otherwise. */
const journal = (journalId: string, extra: Partial<BackupJournal> = {}, lines?: BackupLine[]): TotalledJournal => {
  const raw: BackupJournal = {
    journalId,
    date: '2024-02-14',
    postedOn: null,
    postedBy: null,
    source: 'Journal listing',
    description: null,
    lines: lines ?? [line(100_00, 0), line(0, 100_00, { accountCode: '6100', accountName: 'Rent' })],
    ...extra,
  };
  return totalled([raw])[0]!;
};

const settings = (extra: Partial<BackupSettings> = {}): BackupSettings => ({
  ...defaultSettings(),
  entityName: 'Acme',
  yearEnd: '2024-02-29',
  performanceMaterialityCents: 500_000_00,
  ...extra,
});

interface Case {
  name: string;
  journals: TotalledJournal[];
  settings?: Partial<BackupSettings>;
  /** Ticks changed by the clerk after the pre-ticks: [journal ID, ticked]. */
  keep?: Array<[string, boolean]>;
  unusual?: Array<[string, boolean]>;
  reasons?: NoDateReasons;
  /** Journal ID to the flags expected (a part of them). */
  flags?: Record<string, Partial<ReturnType<typeof computeJournalFlags>[number]['flags']>>;
  /** Bucket to the journal IDs and their reasons, every bucket listed. */
  buckets: Record<'material' | 'yearEnd' | 'unusual' | 'keptRoutine', Array<[string, string[]]>>;
  sample?: string[];
  excluded?: string[];
}

const none = { material: [], yearEnd: [], unusual: [], keptRoutine: [] };

const cases: Case[] = [
  {
    name: 'a line equal to materiality is material, one cent below is not',
    journals: [
      journal('EQ', {}, [line(500_000_00, 0), line(0, 500_000_00)]),
      journal('BELOW', {}, [line(499_999_99, 0), line(0, 499_999_99)]),
    ],
    flags: { EQ: { material: true, materialLineIndexes: [0, 1] }, BELOW: { material: false, materialLineIndexes: [] } },
    buckets: { ...none, material: [['EQ', ['material']]] },
  },
  {
    name: 'a total over materiality with every line below is not material',
    journals: [journal('TOTAL', {}, [line(300_000_00, 0), line(300_000_00, 0), line(0, 400_000_00), line(0, 200_000_00)])],
    flags: { TOTAL: { material: false } },
    buckets: none,
  },
  {
    name: 'R 500,000.00 on both sides at a materiality of R 500,000.00',
    journals: [journal('BOTH', {}, [line(500_000_00, 0), line(0, 500_000_00)])],
    flags: { BOTH: { materialLineIndexes: [0, 1] } },
    buckets: { ...none, material: [['BOTH', ['material']]] },
  },
  {
    name: 'dated on the year end and posted the day after',
    journals: [journal('YE', { date: '2024-02-29', postedOn: '2024-03-01' })],
    flags: { YE: { yearEnd: true, postedAfterYearEnd: true } },
    buckets: { ...none, yearEnd: [['YE', ['year-end', 'posted-after-year-end']]] },
  },
  {
    name: 'material and posted after year end lands in material only',
    journals: [journal('MP', { postedOn: '2024-03-05' }, [line(600_000_00, 0), line(0, 600_000_00)])],
    flags: { MP: { material: true, postedAfterYearEnd: true, yearEnd: false } },
    buckets: { ...none, material: [['MP', ['material', 'unusual', 'posted-after-year-end']]] },
  },
  {
    name: 'a material routine candidate is pre-ticked Keep and stays material',
    journals: [journal('MW', { description: 'Wages March' }, [line(600_000_00, 0), line(0, 600_000_00)])],
    flags: { MW: { routineCandidate: true, routineKeywordHits: ['wages'] } },
    buckets: { ...none, material: [['MW', ['material', 'kept-from-routine']]] },
    excluded: [],
  },
  {
    name: 'the same journal unticked is excluded and stands in no bucket',
    journals: [journal('MW', { description: 'Wages March' }, [line(600_000_00, 0), line(0, 600_000_00)])],
    keep: [['MW', false]],
    buckets: none,
    excluded: ['MW'],
  },
  {
    name: 'an undated routine journal without a reason stays and is unusual',
    journals: [journal('ND', { date: null, description: 'Depreciation' })],
    flags: { ND: { noDate: true, weekend: false, routineCandidate: true } },
    buckets: { ...none, unusual: [['ND', ['unusual', 'no-date']]] },
    excluded: [],
  },
  {
    name: 'the undated routine journal with a reason is excluded as routine',
    journals: [journal('ND', { date: null, description: 'Depreciation' })],
    reasons: { ND: ' monthly run ' },
    buckets: none,
    excluded: ['ND'],
  },
  {
    name: 'a blank reason counts as none',
    journals: [journal('ND', { date: null })],
    reasons: { ND: '   ' },
    buckets: { ...none, unusual: [['ND', ['unusual', 'no-date']]] },
  },
  {
    name: '"director phone" hits both watch-words, in list order',
    journals: [journal('DP', {}, [line(10_00, 0, { description: 'Director phone bill' }), line(0, 10_00)])],
    flags: { DP: { unusualKeywordHits: ['director phone', 'director'] } },
    buckets: none,
  },
  {
    name: 'a keyword never matches across two fields',
    journals: [journal('X', { description: 'director' }, [line(10_00, 0, { description: 'phone' }), line(0, 10_00)])],
    flags: { X: { unusualKeywordHits: ['director'] } },
    buckets: none,
  },
  {
    name: 'a routine keyword in the source label matches every journal of the report',
    journals: [journal('S1', { source: 'Payroll listing' }), journal('S2', { source: 'Payroll listing' })],
    settings: { routineKeywords: ['  Payroll '] },
    flags: { S1: { routineKeywordHits: ['Payroll'] }, S2: { routineKeywordHits: ['Payroll'] } },
    buckets: none,
    excluded: ['S1', 'S2'],
  },
  {
    name: 'dates in 1899 and after 2100 are never weekends',
    // 1899-12-30 and 2101-01-01 are a Saturday; 2024-02-10 is one too.
    journals: [journal('OLD', { date: '1899-12-30' }), journal('LATE', { date: '2101-01-01' }), journal('SAT', { date: '2024-02-10' })],
    settings: { yearEnd: '2200-12-31' },
    flags: { OLD: { weekend: false }, LATE: { weekend: false }, SAT: { weekend: true } },
    buckets: none,
  },
  {
    name: 'kept and ticked unusual, neither material nor year-end: kept from routine only',
    journals: [journal('KU', { description: 'wages' })],
    keep: [['KU', true]],
    unusual: [['KU', true]],
    buckets: { ...none, keptRoutine: [['KU', ['unusual', 'kept-from-routine']]] },
  },
  {
    name: 'unticking a forced-unusual journal keeps it in the sample',
    journals: [journal('PA', { postedOn: '2024-03-02' })],
    unusual: [['PA', false]],
    buckets: { ...none, unusual: [['PA', ['unusual', 'posted-after-year-end']]] },
  },
  {
    name: 'material and year-end: two buckets, once in the sample, at its material place',
    journals: [
      journal('YE', { date: '2024-02-29' }),
      journal('MY', { date: '2024-02-29' }, [line(900_000_00, 0), line(0, 900_000_00)]),
      journal('M2', {}, [line(900_000_00, 0), line(0, 900_000_00)]),
    ],
    buckets: {
      ...none,
      material: [
        ['MY', ['material', 'year-end']],
        ['M2', ['material']],
      ],
      yearEnd: [
        ['YE', ['year-end']],
        ['MY', ['material', 'year-end']],
      ],
    },
    sample: ['MY', 'M2', 'YE'],
  },
];

describe('journal selection', () => {
  it.each(cases)('$name', (c) => {
    const s = settings(c.settings);
    const flagged = computeJournalFlags(c.journals, s);
    let { kept, unusualTicks } = choicesAtImport(flagged, {});
    for (const [id, on] of c.keep ?? []) kept = withTick(kept, id, on);
    for (const [id, on] of c.unusual ?? []) unusualTicks = withTick(unusualTicks, id, on);
    const selection = journalSelection(flagged, kept, unusualTicks, c.reasons ?? {});
    for (const [id, expected] of Object.entries(c.flags ?? {})) {
      expect(flagged.find((f) => f.journal.journalId === id)!.flags, id).toMatchObject(expected);
    }
    const shown = (bucket: typeof selection.material) => bucket.map((j) => [j.journal.journalId, j.reasons]);
    expect({
      material: shown(selection.material),
      yearEnd: shown(selection.yearEnd),
      unusual: shown(selection.unusual),
      keptRoutine: shown(selection.keptRoutine),
    }).toEqual(c.buckets);
    if (c.sample) expect(selection.sample.map((j) => j.journal.journalId)).toEqual(c.sample);
    if (c.excluded) expect(selection.excludedRoutine.map((j) => j.journal.journalId)).toEqual(c.excluded);
    expect(selection.remaining.length + selection.excludedRoutine.length).toBe(c.journals.length);
  });

  it('pre-ticks routine candidates that are material or year-end, and journals posted after year end', () => {
    const flagged = computeJournalFlags(
      [
        journal('W1', { description: 'wages' }),
        journal('W2', { description: 'wages', date: '2024-02-29' }),
        journal('PA', { postedOn: '2024-03-01' }),
        journal('YP', { date: '2024-02-29', postedOn: '2024-03-01' }),
        journal('DA', { date: '2024-03-01' }),
      ],
      settings(),
    );
    expect(initialKeptSet(flagged)).toEqual(['W2']);
    expect(initialUnusualTicks(flagged)).toEqual(['PA', 'DA']);
  });

  it('a second import resets both tick sets and keeps the reasons by journal ID', () => {
    const first = computeJournalFlags([journal('A', { description: 'wages', date: '2024-02-29' }), journal('N', { date: null })], settings());
    let choices = choicesAtImport(first, {});
    choices = { ...choices, kept: withTick(choices.kept, 'A', false), unusualTicks: ['N'], reasons: { N: 'opening entry' } };
    const second = computeJournalFlags([journal('N', { date: null }), journal('B', { postedOn: '2024-04-01' })], settings());
    const again = choicesAtImport(second, choices.reasons);
    expect(again).toEqual({ kept: [], unusualTicks: ['B'], reasons: { N: 'opening entry' } });
    const selection = journalSelection(second, again.kept, again.unusualTicks, again.reasons);
    expect(selection.sample.map((j) => [j.journal.journalId, j.reasons])).toEqual([['B', ['unusual', 'posted-after-year-end']]]);
  });

  it('ticking again moves an ID to the end; reasons read as people read them', () => {
    expect(withTick(withTick(['a', 'b'], 'a', true), 'c', true)).toEqual(['b', 'a', 'c']);
    expect(reasonsText(['unusual', 'no-date'])).toBe('unusual, no date, cannot test cut-off');
  });

  it('keyword lists trim, ignore blanks and case-insensitive repeats, and start from fresh copies', () => {
    expect(addKeyword(['wages'], '  Fuel ')).toEqual(['wages', 'Fuel']);
    expect(addKeyword(['wages'], 'WAGES')).toEqual(['wages']);
    expect(addKeyword(['wages'], '   ')).toEqual(['wages']);
    const one = defaultSettings();
    one.unusualKeywords.push('x');
    expect(defaultSettings().unusualKeywords).not.toContain('x');
  });
});

describe('performance materiality text', () => {
  it.each([
    ['R 1,000,000', 100_000_000],
    ['1234.5', 1234_50],
    ['r1000000', 1_000_000_00],
    ["1'000'000.00", 1_000_000_00],
    ['1\u00a0000', 1000_00],
    ['1,00.5', 100_50],
    ['1.234', null],
    ['0', null],
    ['0.00', null],
    ['-5', null],
    ['abc', null],
    ['', null],
    ['R', null],
    ['12.', null],
    ['R 1 000 000,00', null],
    ['125000,5', null],
    ['99999999999999999', null],
  ] as const)('%j reads as %s cents', (typed, cents) => {
    expect(parseMaterialityText(typed)).toBe(cents);
  });

  // Why a text gives no materiality, said at the field.
  it.each([
    ['R 1,000,000', null],
    ['', 'Enter performance materiality, for example R 1,000,000.00.'],
    ['R 1 000 000,00', '"R 1 000 000,00" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.'],
    ['75000,50', '"75000,50" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.'],
    ['12k', '"12k" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.'],
    ['1.234', '"1.234" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.'],
    ['-5', '"-5" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.'],
    ['0.00', 'Performance materiality must be above zero.'],
    ['99999999999999999', '"99999999999999999" is more than the largest amount this program holds exactly, R 90,071,992,547,409.91.'],
  ] as const)('%j is refused with %j', (typed, problem) => {
    expect(materialityProblem(typed)).toBe(problem);
  });

  it('shows the rand text, the plain number while focused, unreadable text as typed', () => {
    expect(formatRands(1_000_000_00)).toBe('R 1,000,000.00');
    expect(materialityFieldText('1234.5', false)).toBe('R 1,234.50');
    expect(materialityFieldText('1234.5', true)).toBe('1234.5');
    expect(materialityFieldText('R 1,000,000.00', true)).toBe('1000000');
    expect(materialityFieldText('abc', false)).toBe('abc');
  });

  it('an import with materiality still at 0 takes it from the text as typed', () => {
    expect(settingsForImport(settings({ performanceMaterialityCents: 0 }), 'R 2,000').performanceMaterialityCents).toBe(2000_00);
    expect(settingsForImport(settings({ performanceMaterialityCents: 0 }), 'abc').performanceMaterialityCents).toBe(0);
    expect(settingsForImport(settings({ performanceMaterialityCents: 5_00 }), 'R 2,000').performanceMaterialityCents).toBe(5_00);
  });
});
