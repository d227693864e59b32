import { describe, expect, it } from 'vitest';
import { addMonths, boundsProblem, calendarDay, dayWithinBounds, monthGrid, monthTitle, readBoundedDateEntry, readDateEntry } from './dateEntry';

describe('reading a typed date', () => {
  it('accepts the four forms and names the first problem', () => {
    const shape = { kind: 'problem', message: 'Please enter the date as dd/mm/yyyy.' };
    const cases: Array<[string, unknown]> = [
      ['29/02/2024', { kind: 'date', iso: '2024-02-29' }],
      ['29/02/2023', { kind: 'problem', message: 'There is no 29/02 in 2023.' }],
      ['13/13/2025', { kind: 'problem', message: 'There is no month 13.' }],
      ['31122025', { kind: 'date', iso: '2025-12-31' }],
      ['1/7/2025', shape],
      ['  ', { kind: 'empty' }],
      ['2025-07-31', { kind: 'date', iso: '2025-07-31' }],
      ['2025/07/31', { kind: 'date', iso: '2025-07-31' }],
      ['2025-07/31', { kind: 'date', iso: '2025-07-31' }],
      [' 28/02/2025 ', { kind: 'date', iso: '2025-02-28' }],
      ['31-12-2025', shape],
      ['31122125', shape],
      ['00/01/2025', { kind: 'problem', message: 'There is no 00/01 in 2025.' }],
      ['31/04/2025', { kind: 'problem', message: 'There is no 31/04 in 2025.' }],
      ['29/02/1900', { kind: 'problem', message: 'There is no 29/02 in 1900.' }],
      ['29/02/2000', { kind: 'date', iso: '2000-02-29' }],
      ['15/00/2025', { kind: 'problem', message: 'There is no month 00.' }],
      ['2025-13-01', { kind: 'problem', message: 'There is no month 13.' }],
    ];
    for (const [typed, entry] of cases) expect(readDateEntry(typed), typed).toEqual(entry);
  });
});

describe('the forms the date field keeps', () => {
  // Each form the field reads, and the date it gives.
  const forms: Array<[string, string]> = [
    ['2025-04-15', '2025-04-15'],
    ['2025/04/15', '2025-04-15'],
    ['15/04/2025', '2025-04-15'],
    ['15042025', '2025-04-15'],
  ];
  it.each(forms)('reads %s as %s', (typed, iso) => {
    expect(readDateEntry(typed)).toEqual({ kind: 'date', iso });
  });
  it('refuses every form but dd/mm/yyyy where only that form is read, saying which it wants', () => {
    for (const [typed] of forms) {
      const expected = typed === '15/04/2025' ? { kind: 'date', iso: '2025-04-15' } : { kind: 'problem', message: 'Please enter the date as dd/mm/yyyy.' };
      expect(readDateEntry(typed, { dayMonthYearOnly: true }), typed).toEqual(expected);
    }
  });
});

describe('calendar days', () => {
  it('counts a date outside 1900 to 2100 or one that does not exist as no date', () => {
    expect(calendarDay('1899-12-31')).toBeNull();
    expect(calendarDay('2101-01-01')).toBeNull();
    expect(calendarDay('2023-02-29')).toBeNull();
    expect(calendarDay('2100-12-31')).toEqual({ year: 2100, month: 12, day: 31 });
  });

  it('lays out six weeks from the Monday on or before the first', () => {
    const grid = monthGrid(2025, 7); // 1 July 2025 is a Tuesday
    expect(grid).toHaveLength(42);
    expect(grid[0]).toEqual({ year: 2025, month: 6, day: 30 });
    expect(grid[1]).toEqual({ year: 2025, month: 7, day: 1 });
    expect(grid[41]).toEqual({ year: 2025, month: 8, day: 10 });
    const february = monthGrid(2025, 2); // 1 February 2025 is a Saturday
    expect(february[0]).toEqual({ year: 2025, month: 1, day: 27 });
    expect(february.filter((d) => d.month === 2)).toHaveLength(28);
    expect(february[41]).toEqual({ year: 2025, month: 3, day: 9 });
    const september = monthGrid(2025, 9); // a Monday
    expect(september[0]).toEqual({ year: 2025, month: 9, day: 1 });
  });

  it('keeps the day of the month when moving months, cut to a shorter month', () => {
    expect(addMonths({ year: 2025, month: 1, day: 31 }, 1)).toEqual({ year: 2025, month: 2, day: 28 });
    expect(addMonths({ year: 2024, month: 1, day: 31 }, 1)).toEqual({ year: 2024, month: 2, day: 29 });
    expect(addMonths({ year: 2025, month: 1, day: 15 }, -1)).toEqual({ year: 2024, month: 12, day: 15 });
    expect(addMonths({ year: 2024, month: 2, day: 29 }, 12)).toEqual({ year: 2025, month: 2, day: 28 });
  });

  it('names the month in South African English', () => {
    expect(monthTitle(2025, 7)).toBe('July 2025');
  });
});

describe('earliest and latest dates', () => {
  it.each([
    ['2024-02-29', {}, null],
    ['2024-02-29', { earliest: '2024-03-01' }, 'The date cannot be before 01/03/2024.'],
    ['2024-03-01', { earliest: '2024-03-01' }, null],
    ['2029-03-01', { earliest: '2024-03-01', latest: '2029-02-28' }, 'The date cannot be after 28/02/2029.'],
    ['2029-02-28', { earliest: '2024-03-01', latest: '2029-02-28' }, null],
    ['2020-01-01', { earliest: '', latest: '' }, null],
  ])('%s within %j: %j', (iso, bounds, problem) => {
    expect(boundsProblem(iso, bounds)).toBe(problem);
  });

  it('a typed date outside the bounds is a problem, other readings are kept', () => {
    expect(readBoundedDateEntry('29/02/2024', { earliest: '2024-03-01' })).toEqual({ kind: 'problem', message: 'The date cannot be before 01/03/2024.' });
    expect(readBoundedDateEntry('01/03/2024', { earliest: '2024-03-01' })).toEqual({ kind: 'date', iso: '2024-03-01' });
    expect(readBoundedDateEntry('', { earliest: '2024-03-01' })).toEqual({ kind: 'empty' });
    expect(readBoundedDateEntry('31/02/2024', { earliest: '2024-03-01' })).toEqual({ kind: 'problem', message: 'There is no 31/02 in 2024.' });
  });
});

describe('the calendar highlight inside the bounds', () => {
  const bounds = { earliest: '2026-03-15', latest: '2026-09-30' };
  it.each([
    { day: '2026-10-05', bounds, kept: '2026-09-30' },
    { day: '2026-03-08', bounds, kept: '2026-03-15' },
    { day: '2026-06-01', bounds, kept: '2026-06-01' },
    { day: '2027-01-02', bounds: { latest: 'soon' }, kept: '2027-01-02' },
    { day: '2027-01-02', bounds: {}, kept: '2027-01-02' },
  ])('$day within $bounds.earliest..$bounds.latest is $kept', ({ day, bounds: b, kept }) => {
    expect(dayWithinBounds(calendarDay(day)!, b)).toEqual(calendarDay(kept));
  });
});
