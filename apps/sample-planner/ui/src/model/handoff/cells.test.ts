import { describe, expect, it } from 'vitest';
import { amountCellValue, canonicalFigure, dateCellValue, escapeCellText, readableWord, sumDecimals } from './cells';
import { destinationLabel } from './destinations';

describe('cell texts', () => {
  it.each([
    ['=x', "'=x"],
    ['  +1', "'  +1"],
    ['-5 credit', "'-5 credit"],
    ['@sum', "'@sum"],
    ['plain = text', 'plain = text'],
    ['', null],
    // The characters beside a formula's starts and the blanks, and blanks past ASCII before one.
    ['+1', "'+1"],
    [' =x', "' =x"],
    ['\t+1', "'\t+1"],
    ['\u00a0=x', "'\u00a0=x"],
    ['\u3000-1', "'\u3000-1"],
    ['\ufeff@x', "'\ufeff@x"],
    ['!=x', '!=x'],
    [',-1', ',-1'],
    ['*+1', '*+1'],
    ['<=x', '<=x'],
    ['>=x', '>=x'],
    ['?=x', '?=x'],
    ['A=x', 'A=x'],
    ['~=x', '~=x'],
    ['\u007f=x', '\u007f=x'],
    ['é=x', 'é=x'],
  ])('%j is written as %j', (text, written) => {
    expect(escapeCellText(text)).toBe(written);
  });
});

describe('amount cells', () => {
  it.each([
    ['1234.567', '1234.567'],
    ['1234.5', 1234.5],
    ['-0.01', -0.01],
    ['90071992547409.91', 90071992547409.91],
    ['90071992547409.92', '90071992547409.92'],
    ['12', 12],
  ])('%s is written as %j', (text, value) => {
    expect(amountCellValue(text)).toBe(value);
  });
});

describe('decimal sums and comparison', () => {
  it.each([
    [['0.1', '0.2'], 0, '0.3'],
    [['10', '-10.00'], 0, '0.00'],
    [[], 2, '0.00'],
    [['1.005', '2'], 2, '3.005'],
  ])('%j sums to %s', (terms, scale, total) => {
    expect(sumDecimals(terms, scale)).toBe(total);
  });

  it('keeps a term that is not a decimal from giving a sum', () => {
    expect(sumDecimals(['1', '1e3'])).toBeNull();
  });

  it.each([
    ['10.50', '10.5'],
    ['-0.00', '0'],
    ['0010', null],
  ])('%s compares as %j', (text, form) => {
    expect(canonicalFigure(text)).toBe(form);
  });
});

describe('dates', () => {
  it.each([
    ['2025-2-28', 'Financial year end must be an ISO date (yyyy-mm-dd): 2025-2-28'],
    ['2025-02-30', 'Financial year end is not a valid date: 2025-02-30'],
  ])('%s stops the build', (text, message) => {
    expect(() => dateCellValue('Financial year end', text)).toThrow(message);
  });
});

describe('readable words', () => {
  it.each([
    ['risk_targeted', 'Risk targeted'],
    ['agrees', 'Agrees'],
  ])('%s reads %s', (key, words) => expect(readableWord(key)).toBe(words));

  it.each([
    ['fixed_assets-review', 'Fixed assets review'],
    ['ppe', 'Property, plant and equipment'],
    ['operating-expenses', 'Operating Expenses'],
    ['--_', 'Selected'],
  ])('destination %s reads %s', (id, label) => expect(destinationLabel(id)).toBe(label));
});
