import { describe, expect, it } from 'vitest';
import {
  parseAbsaPrimePage,
  parseFnbCurrentPrime,
  parseFnbPrimePage,
  parsePastedPrimeHistory,
  PrimeHistoryLineError,
  incompleteDateText,
  invalidDateText,
  parsePrimeQuoteCell,
  plausiblePrimePercent,
  roundPrimePercent,
} from './readers';
import { absaPage, fnbPage, monthlyRows } from './fixtures.test-support';

const outside = (q: string) =>
  `The bank page reported a prime of ${q}%, which is outside the plausible 5–30% range. The page has probably changed — open it in your browser and enter the current prime from there.`;
const lineMessage = (n: number) => `Line ${n}: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.`;

describe('the first bank page', () => {
  it('reads the quote, its publication date and the history oldest first', () => {
    const page = parseFnbPrimePage(fnbPage());
    expect(page.current).toEqual({ percent: '11.75', publishedAt: '2025-05-30' });
    expect(page.history).toEqual([
      { date: '2023-05-26', percent: '11.75' },
      { date: '2023-11-24', percent: '11.75' },
      { date: '2024-03-28', percent: '11.75' },
    ]);
  });

  it.each([
    [['11,75 %'], '11.75'],
    [['11.75', 'Prime', '11.50%'], '11.50'],
    [['5%'], '5'],
    [['30%'], '30'],
  ])('quote cells %j give %s', (cells, percent) => {
    expect(parseFnbCurrentPrime(fnbPage({ quoteCells: cells })).percent).toBe(percent);
  });

  it.each([['4.99%'], ['30.01%'], ['30.004%']])('refuses an implausible quote %s naming it as read', (cell) => {
    expect(() => parseFnbCurrentPrime(fnbPage({ quoteCells: [cell] }))).toThrow(outside(cell.replace('%', '')));
  });

  it.each([
    [fnbPage({ quoteCells: ['11.75', 'n/a'] }), 'The published prime quote could not be read as a percentage.'],
    [fnbPage({ published: 'Published on 30 May 2025' }), 'The bank page does not identify its publication date.'],
    [fnbPage({ historyHeading: 'Prime history' }), 'The bank rate page has changed. Paste its dated history or enter the changes below.'],
    [fnbPage({ historyRows: [['28 March 2024', '11.75%', 'x']] }), 'A published prime history row could not be read.'],
    [fnbPage({ historyRows: monthlyRows(201) }), 'Enter between 1 and 200 rates.'],
    ['<h2>Lending</h2><table><tr><td>11%</td></tr></table>', 'The bank rate page has changed. Open it in your browser and enter the current prime from there.'],
    ['<h2>Prime Lending Rate</h2><h3>Other</h3><table><tr><td>11%</td></tr></table>', 'The published prime table could not be read.'],
    [fnbPage({ extra: '<p>Protected by Bot Manager</p>' }), 'The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the current prime from there.'],
  ])('refuses a page that has changed (%#)', (page, message) => {
    expect(() => parseFnbPrimePage(page)).toThrow(message);
  });

  it('reads 200 history rows', () => {
    expect(parseFnbPrimePage(fnbPage({ historyRows: monthlyRows(200) })).history).toHaveLength(200);
  });
});

describe('the second bank page', () => {
  it('reads the current quote with a day-first effective date', () => {
    expect(parseAbsaPrimePage(absaPage('11,00 %', '1/3/2025'))).toEqual({ percent: '11.00', publishedAt: '2025-03-01' });
  });

  it.each([
    [absaPage('11.00%', '2025-03-01'), 'The Absa page does not identify its effective date.'],
    [absaPage('11.00%', '31/02/2025'), 'The Absa page does not identify its effective date.'],
    [absaPage('11.00', '1/3/2025'), 'The published prime quote could not be read as a percentage.'],
    [absaPage('31%', '1/3/2025'), outside('31')],
    ['<table><tr><td>Prime</td></tr></table>', 'The Absa prime page has changed. Open it in your browser and enter the current prime from there.'],
    ['<table><tr><th>Current Prime Rate</th><th>Effective Date</th></tr></table>', 'The Absa prime table could not be read.'],
  ])('refuses %#', (page, message) => {
    expect(() => parseAbsaPrimePage(page)).toThrow(message);
  });
});

describe('a pasted history', () => {
  it.each([['31/01/2025 11.00%'], ['2025-01-31 | 11'], ['31 Jan 2025; 11,0 %'], ['31 January 2025, 11.0000']])(
    '%s is 2025-01-31 at 11',
    (line) => {
      const [row] = parsePastedPrimeHistory(line);
      expect(row!.date).toBe('2025-01-31');
      expect(roundPrimePercent(row!.percent)).toBe(11);
    },
  );

  it('skips blank and header lines, counts every line and sorts by date', () => {
    expect(parsePastedPrimeHistory('Date | Rate\r\n\n21/11/2025 10.75%\n31.01.2026 10.50%')).toEqual([
      { date: '2025-11-21', percent: '10.75' },
      { date: '2026-01-31', percent: '10.50' },
    ]);
    expect(() => parsePastedPrimeHistory('Date | Rate\n\n31 Sept 2025 11%')).toThrow(lineMessage(3));
  });

  it.each([
    ['31 Sept 2025 11%', 1, incompleteDateText],
    ['Date | Rate\n31/02/2025 11%', 2, invalidDateText],
    ['2025-02-30 11', 1, invalidDateText],
    ['29 Feb 2025 11', 1, invalidDateText],
    ['21/11/2025 10.75%\nsometime 11', 2, null],
    ['2025-01-31 11.12345', 1, null],
  ])('refuses the line of %j and says why its date was refused', (text, line, reason) => {
    let refused: unknown = null;
    try {
      parsePastedPrimeHistory(text);
    } catch (failure) {
      refused = failure;
    }
    expect(refused).toBeInstanceOf(PrimeHistoryLineError);
    expect((refused as PrimeHistoryLineError).message).toBe(lineMessage(line));
    expect((refused as PrimeHistoryLineError).reason).toBe(reason);
  });

  it.each([
    ['31 Sept 2025 11%', lineMessage(1)],
    ['31/02/2025 11%', lineMessage(1)],
    ['2025-01-31 11.12345', lineMessage(1)],
    ['2025-01-31', lineMessage(1)],
    ['', 'Enter between 1 and 200 rates.'],
    ['2025-01-31 100.01', 'Row 1: prime must be between 0% and 100%.'],
    ['2025-01-31 11\n31/01/2025 11', 'Two rates have the same date (31/01/2025). Keep one rate for that day.'],
    ['x'.repeat(30_001), 'Paste up to 200 rate changes at a time.'],
  ])('refuses %j', (text, message) => {
    expect(() => parsePastedPrimeHistory(text)).toThrow(message);
  });
});

describe('percentages', () => {
  it.each([
    ['11.755', 11.76],
    ['11.745', 11.75],
    ['11.7449', 11.74],
    ['1.005', 1.01],
    ['0.125', 0.13],
    ['100', 100],
  ])('%s rounds halves upward on its text to %d', (text, rounded) => {
    expect(roundPrimePercent(text)).toBe(rounded);
  });

  it('refuses what is not a percent from 0 to 100, and implausible quotes', () => {
    for (const text of ['100.001', 'abc', '']) expect(() => roundPrimePercent(text)).toThrow('The published prime quote could not be read as a percentage.');
    expect(() => plausiblePrimePercent('4.994')).toThrow('The published prime quote could not be read as a percentage.');
    expect(plausiblePrimePercent('4.995')).toBe(5);
    expect(parsePrimeQuoteCell(' 11,75 % ')).toBe('11.75');
    expect(parsePrimeQuoteCell('11.75')).toBeNull();
    expect(parsePrimeQuoteCell('11.12345%')).toBeNull();
  });
});
