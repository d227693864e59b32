import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { readDateEntry } from '@ledvik/ui-shared/dates';
import { popupPlace } from '@ledvik/ui-shared/dates/field';
import { line, settings, totalled } from '../export/exportFixtures';
import { journalCompleteness, type BackupJournal, type CompletenessSummary } from '../report/journalValues';
import { addKeyword, computeJournalFlags, DEFAULT_UNUSUAL_KEYWORDS } from '../selection/selection';
import { CompletenessStrip } from './CompletenessStrip';
import { JournalCard, cardWash } from './JournalCard';
import { glCountFromEntry, headlineFor, startHeadlineClock } from './messages';

const journal = (extra: Partial<BackupJournal>): BackupJournal => ({
  journalId: '1',
  date: '2024-02-10',
  postedOn: null,
  postedBy: null,
  source: 'Account Transactions',
  description: 'Rent',
  lines: [line(5_000, 0, { sourceRow: 2 }), line(0, 5_000, { sourceRow: 3, accountCode: '6000', accountName: null })],
  ...extra,
});
const flagged = (j: BackupJournal) =>
  computeJournalFlags(totalled([j]), settings({ yearEnd: '2024-02-29', performanceMaterialityCents: 1_000_000, unusualKeywords: ['gift'] }))[0]!;
const card = (j: BackupJournal) => renderToStaticMarkup(<JournalCard item={flagged(j)} />);

describe('the journal card', () => {
  it.each([
    ['a weekday journal', journal({ date: '2024-02-12' }), undefined],
    ['a weekend journal posted after year end', journal({ date: '2024-02-10', postedOn: '2024-03-04' }), 'posted-after'],
    ['a weekend journal with a keyword hit', journal({ date: '2024-02-11', description: 'Client gift' }), 'weekend'],
    ['a weekday journal with a keyword hit', journal({ date: '2024-02-12', description: 'Client gift' }), 'unusual'],
  ])('washes %s', (_name, j, wash) => {
    expect(cardWash(flagged(j))).toBe(wash);
    if (wash) expect(card(j)).toContain(`data-tone="${wash}"`);
    else expect(card(j)).not.toContain('data-tone=');
  });

  it('leaves zero amounts empty and names the account, code or nothing', () => {
    const html = card(journal({ lines: [line(5_000, 0, { accountName: null, accountCode: null })] }));
    expect(html).toContain('<tr><td title=""></td><td title=""></td><td class="money">50.00</td><td class="money"></td></tr>');
  });

  it('shows a journal without lines with totals of 0.00 that do not balance', () => {
    const html = card(journal({ lines: [], description: null, date: null }));
    expect(html).toContain('<tfoot><tr><td colSpan="2">Does not balance</td><td class="money">0.00</td><td class="money">0.00</td></tr></tfoot>');
    expect(html).toContain('No description');
    expect(html).toContain('<p class="card-meta">No date</p>');
  });
});

const summary = (extra: Partial<CompletenessSummary>): CompletenessSummary => ({
  ...journalCompleteness([]),
  journalCount: 3,
  numericIdMin: '1',
  numericIdMax: '30',
  ...extra,
});
const strip = (s: CompletenessSummary, glCount: number | null = null) =>
  renderToStaticMarkup(<CompletenessStrip summary={s} formatLabel="Account Transactions" glCount={glCount} onGlCount={() => {}} />);

describe('the completeness strip', () => {
  it('lists the first 8 of 9 gaps', () => {
    const gaps = Array.from({ length: 9 }, (_, i) => ({ afterId: String(i * 3 + 1), beforeId: String(i * 3 + 3), missingCount: 1 }));
    const html = strip(summary({ gaps }));
    expect(html.match(/<tbody>.*<\/tbody>/)![0].match(/<tr>/g)).toHaveLength(8);
    expect(html).toContain('First 8 of 9 gaps.');
    expect(html).toContain('Journal numbers do not follow on each other. 9 gaps, 9 missing IDs, between 1 and 30.');
  });

  it('writes one gap of one missing number in the singular', () => {
    const html = strip(summary({ gaps: [{ afterId: '1', beforeId: '3', missingCount: 1 }] }));
    expect(html).toContain('Journal numbers do not follow on each other. 1 gap, 1 missing ID, between 1 and 30.');
    expect(html).not.toContain('First ');
  });

  it.each([
    [null, [], ['The report and the general ledger', 'You entered']],
    [3, ['The report and the general ledger both have 3 journals.'], ['You entered']],
    [5, ['This report has 3 journals. You entered 5. Difference of 2.'], ['both have']],
  ])('compares a general-ledger count of %s', (count, shown, absent) => {
    const html = strip(summary({}), count);
    for (const text of shown) expect(html).toContain(text);
    for (const text of absent) expect(html).not.toContain(text);
  });

  it.each([
    ['', 4, null],
    ['7', null, 7],
    [' 0 ', 4, 0],
    ['-1', 4, 4],
    ['1.5', 4, 4],
    ['1e3', 4, 4],
    ['abc', null, null],
  ])('takes the field entry %j over the count %s as %s', (text, current, expected) => {
    expect(glCountFromEntry(text, current)).toBe(expected);
  });
});

describe('the year-end date field', () => {
  it.each([
    ['31/04/2024', 'There is no 31/04 in 2024.'],
    ['29/02/2100', 'There is no 29/02 in 2100.'],
    ['29/02/2000', null],
    ['1/2/2024', 'Please enter the date as dd/mm/yyyy.'],
    ['2024-02-01', 'Please enter the date as dd/mm/yyyy.'],
    ['01022024', 'Please enter the date as dd/mm/yyyy.'],
    ['01/13/2024', 'There is no month 13.'],
  ])('reads %s', (typed, problem) => {
    const entry = readDateEntry(typed, { dayMonthYearOnly: true });
    if (problem === null) expect(entry).toEqual({ kind: 'date', iso: '2000-02-29' });
    else expect(entry).toEqual({ kind: 'problem', message: problem });
  });

  it('lays the calendar below the field, above it near the bottom edge, and inside the side edges', () => {
    const window = { width: 880, height: 640 };
    expect(popupPlace({ top: 100, bottom: 130, left: 40 }, { width: 280, height: 320 }, window)).toEqual({ top: 136, left: 40 });
    expect(popupPlace({ top: 400, bottom: 430, left: 700 }, { width: 280, height: 320 }, window)).toEqual({ top: 74, left: 592 });
    expect(popupPlace({ top: 200, bottom: 330, left: 0 }, { width: 280, height: 320 }, window)).toEqual({ top: 336, left: 8 });
  });
});

describe('the keyword list', () => {
  it('leaves the default unusual list unchanged when Director is added', () => {
    expect(addKeyword(DEFAULT_UNUSUAL_KEYWORDS, ' Director ')).toEqual([...DEFAULT_UNUSUAL_KEYWORDS]);
    expect(addKeyword(['wages'], ' Bonus ')).toEqual(['wages', 'Bonus']);
  });
});

describe('the daily headline', () => {
  afterEach(() => vi.useRealTimers());

  it('follows the day of the year', () => {
    expect(headlineFor(new Date(2025, 0, 1, 9))).toBe('Another day, another journal.');
    expect(headlineFor(new Date(2025, 0, 8, 23, 59))).toBe('Easy does it.');
    expect(headlineFor(new Date(2024, 11, 31, 12))).toBe('Quiet work, clear file.'); // day 366
  });

  it('changes at the first minute boundary after midnight', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 0, 7, 23, 59, 30, 500));
    const shown: string[] = [];
    const clock = startHeadlineClock((text) => shown.push(text));
    expect(shown).toEqual(['Leave the panic for tomorrow.']);
    vi.advanceTimersByTime(29_499);
    expect(shown).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual(['Leave the panic for tomorrow.', 'Easy does it.']);
    vi.advanceTimersByTime(60_000);
    expect(shown).toHaveLength(3);
    clock.stop();
    vi.advanceTimersByTime(600_000);
    expect(shown).toHaveLength(3);
  });
});
