import { describe, expect, it } from 'vitest';
import { accountText, columnLetters, countOf, countText, dateText, datesShownIn, displayTime, exactDifference, moneyText, optionalMoneyText } from './display';

describe('money text', () => {
  it('shows decimal texts as rand with two cut decimals, other texts as they are', () => {
    const cases: Array<[string, string]> = [
      ['1234.5', 'R 1,234.50'],
      ['-0.129', '-R 0.12'],
      ['1,234', 'R 1,234.00'],
      ['(12.00)', '(12.00)'],
      ['-1234567.891', '-R 1,234,567.89'],
      ['0.999', 'R 0.99'],
      ['abc', 'abc'],
      ['  42 ', 'R 42.00'],
      ['0', 'R 0.00'],
      ['123456789012345678901234.5', 'R 123,456,789,012,345,678,901,234.50'],
      ['1.', '1.'],
      ['.5', '.5'],
      ['--1', '--1'],
    ];
    for (const [text, shown] of cases) expect(moneyText(text), text).toBe(shown);
  });

  it('shows a blank optional amount as empty', () => {
    for (const text of ['', '   ', null, undefined]) expect(optionalMoneyText(text)).toBe('');
    expect(optionalMoneyText('5')).toBe('R 5.00');
  });
});

describe('counts', () => {
  it('groups in threes with commas', () => {
    const cases: Array<[number | bigint, string]> = [
      [0, '0'],
      [999, '999'],
      [1000, '1,000'],
      [12345, '12,345'],
      [1234567, '1,234,567'],
      [18446744073709551615n, '18,446,744,073,709,551,615'],
    ];
    for (const [n, text] of cases) expect(countText(n), String(n)).toBe(text);
  });

  it('gives the noun for one or many', () => {
    const cases: Array<[number | bigint, string]> = [
      [0, '0 entries'],
      [1, '1 entry'],
      [1n, '1 entry'],
      [2, '2 entries'],
      [1204, '1,204 entries'],
    ];
    for (const [n, text] of cases) expect(countOf(n, 'entry', 'entries'), String(n)).toBe(text);
    expect(countOf(1, 'line')).toBe('1 line');
    expect(countOf(3, 'line')).toBe('3 lines');
  });
});

describe('exact difference', () => {
  it('subtracts decimal texts exactly', () => {
    const cases: Array<[string, string, string | null]> = [
      ['100.5', '100.25', '0.25'],
      ['10', '12', '-2'],
      ['0.1', '0.2', '-0.1'],
      ['100.01', '100.00', '0.01'],
      ['1,000.00', '999.99', '0.01'],
      ['-5', '-5', '0'],
      ['0.30', '0.1', '0.20'],
      ['99999999999999999999.99', '0.01', '99999999999999999999.98'],
      ['abc', '1', null],
      ['1', '', null],
    ];
    for (const [a, b, diff] of cases) expect(exactDifference(a, b), `${a} - ${b}`).toBe(diff);
  });
});

describe('column letters', () => {
  it('counts base 26 without zero', () => {
    const cases: Array<[number, string]> = [
      [0, 'A'],
      [25, 'Z'],
      [26, 'AA'],
      [27, 'AB'],
      [701, 'ZZ'],
      [702, 'AAA'],
      [16383, 'XFD'],
    ];
    for (const [i, letters] of cases) expect(columnLetters(i), String(i)).toBe(letters);
  });
});

describe('date display', () => {
  it('turns YYYY-MM-DD round and blanks anything else', () => {
    const cases: Array<[string, string]> = [
      ['2025-02-28', '28/02/2025'],
      ['', ''],
      ['28/02/2025', ''],
      ['2025-2-28', ''],
      ['2025-02-28T00:00', ''],
    ];
    for (const [text, shown] of cases) expect(dateText(text), text).toBe(shown);
  });
});

describe('displayTime', () => {
  it.each([
    ['2027-01-03T09:22:59.806818011+00:00', '03/01/2027 09:22 UTC'],
    ['2027-01-03T09:22:59Z', '03/01/2027 09:22 UTC'],
    ['2027-01-03T11:22:59+02:00', '03/01/2027 09:22 UTC'],
    ['2027-01-03T00:30:00+02:00', '02/01/2027 22:30 UTC'],
    ['2027-01-03 09:31:51', '03/01/2027 09:31 UTC'],
    ['2025-02-28', '28/02/2025'],
    ['not a time', 'not a time'],
    ['', ''],
  ])('shows %s as %s', (stamp, shown) => {
    expect(displayTime(stamp)).toBe(shown);
  });

  it('shows nothing for no stamp', () => {
    expect(displayTime(null)).toBe('');
    expect(displayTime(undefined)).toBe('');
  });
});

describe('an account named on a page', () => {
  it.each([
    ['40000', 'Sales', undefined, '40000 · Sales'],
    ['40000', 'Sales', ' ', '40000 Sales'],
    ['40000 · Sales', 'Sales', ' ', '40000 · Sales'],
    ['40000', '40000 · Sales', undefined, '40000 · Sales'],
    ['40000', '40000 · Sales', ' ', '40000 Sales'],
    ['40000 · Sales', 'Sales returns', ' ', '40000 · Sales Sales returns'],
    ['', 'Sales', ' ', 'Sales'],
    ['', null, undefined, ''],
  ])('code %j and name %j joined by %j read %j', (code, name, joiner, shown) => {
    expect(accountText(code, name, joiner)).toBe(shown);
  });
});

describe('dates in a sentence made elsewhere', () => {
  it.each([
    ['The lease runs for 60 months from 2025-03-01 to 2030-02-28.', 'The lease runs for 60 months from 01/03/2025 to 28/02/2030.'],
    ['Reporting date is 2026-02-28', 'Reporting date is 28/02/2026'],
    ['A reference 12025-03-01 or 2025-03-01-7 stays', 'A reference 12025-03-01 or 2025-03-01-7 stays'],
    ['No date here', 'No date here'],
  ])('%s', (text, shown) => {
    expect(datesShownIn(text)).toBe(shown);
  });
});
