import { describe, expect, it } from 'vitest';
import {
  ambiguousDateMessage,
  cutLongText,
  depreciationTermDescription,
  depreciationTermSeverity,
  depreciationTermTitle,
  lengthyTextNotice,
  residualAdvice,
  residualError,
  residualOutsideNorms,
  unusualLifeNotice,
  usefulLifeAdvice,
  usefulLifeError,
  type TermUnit,
  declaresNoAllowance,
  isBlankTreatment,
  isRepealedLeaseholdSection,
  isUnrecognisedTreatment,
  lifeBand,
  movableLifeBand,
  near,
  newOrUsedMessage,
  readAmount,
  readDate,
  readFlag,
  readNewOrUsed,
  readTaxTreatment,
  readUsefulLife,
  termUnitOfHeading,
  unreadableDateMessage,
  unrecognisedTreatmentMessage,
  type DateReading,
} from './values';
import { normaliseRowText } from './vocabulary';

describe('dates', () => {
  it.each([
    ['', { ok: false, reason: 'empty' }],
    ['2024-02-30', { ok: false, reason: 'invalid' }],
    ['2024/3/5', { ok: true, iso: '2024-03-05' }],
    ['05/03/2024', { ok: false, reason: 'ambiguous' }],
    ['13/03/2024', { ok: true, iso: '2024-03-13' }],
    ['03/13/2024', { ok: false, reason: 'invalid' }],
    ['05/05/2024', { ok: true, iso: '2024-05-05' }],
    ['1/1/49', { ok: true, iso: '2049-01-01' }],
    ['1/1/50', { ok: true, iso: '1950-01-01' }],
    ['10000', { ok: false, reason: 'invalid' }],
    ['100000', { ok: false, reason: 'invalid' }],
    ['10001', { ok: true, iso: '1927-05-19' }],
    ['45382', { ok: true, iso: '2024-03-31' }],
    ['5-Mrt-19', { ok: false, reason: 'invalid' }],
    ['5-Mar-19', { ok: true, iso: '2019-03-05' }],
    ['5 March 2024', { ok: true, iso: '2024-03-05' }],
    ['March 5, 2024', { ok: true, iso: '2024-03-05' }],
  ])('%s', (text, expected) => {
    expect(readDate(text)).toEqual(expected);
  });
  it('words its messages', () => {
    expect(ambiguousDateMessage('05/03/2024')).toBe('Ambiguous date "05/03/2024" — could be DD/MM or MM/DD; use YYYY-MM-DD.');
    expect(unreadableDateMessage('2024-02-30', 'purchase date')).toBe(
      'Could not parse purchase date "2024-02-30". Use YYYY-MM-DD or an unambiguous DD/MM/YYYY.',
    );
  });
});

describe('amounts', () => {
  it.each([
    ['R 12 500,00', 12500],
    ['1.234,56', 1234.56],
    ['1,234.56', 1234.56],
    ['12,5', 12.5],
    ['1,2345', 1.2345],
    ['1,234', 1234],
    ['(500)', undefined],
    ['-500', -500],
    ['1,234,567', 1234567],
    ['1.234.567', undefined],
    ['12.5', 12.5],
    ['12abc', 12],
    ['', undefined],
  ])('%s', (text, expected) => {
    expect(readAmount(text)).toBe(expected);
  });
});

describe('tax treatments', () => {
  const e = 'Section 11(e) wear-and-tear';
  it.each([
    ['s11(e)', e],
    ['11e', e],
    ['W&T', e],
    ['Wear and tear', e],
    ['12B', undefined],
    ['s11(f)', 'Section 11(g) leasehold improvements'],
    ['12C', 'Section 12C manufacturing plant'],
    ['12B solar', 'Section 12B solar PV under 1MW (100%)'],
    ['12B farming', 'Section 12B farming (50/30/20)'],
    ['13quin', 'Section 13quin commercial buildings (5% p.a.)'],
    ['Para 12', 'Para 12 First Schedule farming (100%)'],
    ['n/a', undefined],
  ])('%s', (text, expected) => {
    expect(readTaxTreatment(text)).toBe(expected);
  });
  it('tells blank, no-allowance, repealed and unrecognised texts apart', () => {
    expect(isUnrecognisedTreatment('12B')).toBe(true);
    expect(isBlankTreatment('n/a')).toBe(true);
    expect(isUnrecognisedTreatment('n/a')).toBe(false);
    expect(declaresNoAllowance('Geen toelaes')).toBe(true);
    expect(isUnrecognisedTreatment('Geen toelaes')).toBe(false);
    expect(isRepealedLeaseholdSection('s11(f)')).toBe(true);
    expect(isRepealedLeaseholdSection('s11(g)')).toBe(false);
    expect(unrecognisedTreatmentMessage('12B')).toBe(
      'Tax treatment "12B" was not recognised. Enter one of: Section 11(e) wear-and-tear · Section 12B farming (50/30/20) · Section 12B solar PV under 1MW (100%) · Section 13quin commercial buildings (5% p.a.) · Para 12 First Schedule farming (100%) · Section 11(g) leasehold improvements · Section 12C manufacturing plant — or "No allowance" if no allowance applies, or leave the cell blank to confirm the tax position later. Short forms such as "11(e)" and "12C" are accepted.',
    );
  });
  it.each([
    ['nuut', true],
    ['New / unused', true],
    ['tweedehands', false],
    ['maybe', 'invalid'],
    ['', undefined],
  ])('condition %s', (text, expected) => {
    expect(readNewOrUsed(text)).toBe(expected);
  });
  it('words the condition message', () => {
    expect(newOrUsedMessage(' maybe ')).toBe(
      '"maybe" was not recognised as a Section 12C condition. Enter "new/unused" (nuut/ongebruik) or "used" (gebruik/tweedehands), or leave the cell blank to answer later — the allowance then defaults to used 20% × 5 and Register Health names the asset.',
    );
  });
  it.each([
    ['✓', true],
    ['n', false],
    ['YES', true],
    ['maybe', undefined],
  ])('flag %s', (text, expected) => {
    expect(readFlag(text)).toBe(expected);
  });
});

describe('useful lives', () => {
  it.each([
    ['Useful life (months)', '60', { unit: 'months', months: 60, usefulLifeYears: 5 }],
    ['Dep rate', '20', { unit: 'annual_rate', months: 60, usefulLifeYears: 5 }],
    ['Life', '0.2', { unit: 'unknown', months: 60, usefulLifeYears: 5 }],
    ['Life', '48', { unit: 'unknown', months: 48, usefulLifeYears: 4 }],
    ['Life', '40', { unit: 'unknown', months: 480, usefulLifeYears: 40 }],
    ['Useful life (years)', '', undefined],
  ])('%s %s', (heading, text, expected) => {
    expect(readUsefulLife(heading, text)).toEqual(expected);
  });
  it('reads Dep % as an unknown unit', () => {
    expect(normaliseRowText('Dep %')).toBe('dep');
    expect(termUnitOfHeading('Dep %')).toBe('unknown');
  });
  it.each([
    [4.96, 5],
    [4.94, 4.94],
  ])('near %s', (x, expected) => {
    expect(near(x)).toBe(expected);
  });
  it.each([
    ['Computer', 8, 'advisory'],
    ['Computer', 61, 'blocking'],
    ['Computer', 5, 'ok'],
    ['Buildings', 90, 'advisory'],
    ['Land', 30, 'advisory'],
  ] as const)('lifeBand %s %s', (c, y, band) => {
    expect(lifeBand(c, y)).toBe(band);
  });
  it.each([
    ['Computer', 11, 'high_risk'],
    ['Computer', 6, 'warning'],
    ['Buildings', 90, 'ok'],
  ] as const)('movableLifeBand %s %s', (c, y, band) => {
    expect(movableLifeBand(c, y)).toBe(band);
  });
});

describe('field advice', () => {
  const norms = 'This value deviates from industry norms derived from SARS interpretations.';
  it.each<[string, unknown, boolean, string | undefined]>([
    ['Computer', undefined, false, 'Useful life is required for this asset class.'],
    ['Computer', Number.NaN, true, 'Useful life is required for this asset class.'],
    ['Computer', 0, true, 'Useful life must be a positive whole number of years.'],
    ['Computer', -2, true, 'Useful life must be a positive whole number of years.'],
    ['Land', 10, true, 'Land does not depreciate and has no useful life.'],
    ['Spaceships', 10, true, 'Unknown asset class: Spaceships'],
    ['Computer', 40, true, undefined],
    ['Computer', 4, true, undefined],
  ])('usefulLifeError %s %s', (c, years, present, want) => {
    expect(usefulLifeError(c, years, present)).toBe(want);
  });

  it.each<[string, number, boolean, string | undefined]>([
    ['Computer', 8, true, norms],
    ['Computer', 4, true, undefined],
    ['Computer', 1, true, undefined],
    ['Computer', 101, true, undefined],
    ['Computer', 0, true, undefined],
    ['Land', 8, true, undefined],
    ['Buildings', 100, true, norms],
  ])('usefulLifeAdvice %s %s', (c, years, present, want) => {
    expect(usefulLifeAdvice(c, years, present)).toBe(want);
  });

  it.each<[number, boolean, string | undefined]>([
    [1, true, 'A useful life of 1 year or over 100 years is unusual. Confirm before relying on depreciation figures.'],
    [101, true, 'A useful life of 1 year or over 100 years is unusual. Confirm before relying on depreciation figures.'],
    [100, true, undefined],
    [2, true, undefined],
    [1, false, undefined],
  ])('unusualLifeNotice %s', (years, present, want) => {
    expect(unusualLifeNotice(years, present)).toBe(want);
  });

  it.each<[string, unknown, number, boolean, string | undefined]>([
    ['Computer', undefined, 1000, false, 'Enter a valid residual value (use 0 if none).'],
    ['Computer', -1, 1000, true, 'Residual value cannot be negative.'],
    ['Computer', 1000, 1000, true, 'Residual value (R1000.00) cannot equal or exceed cost (R1000.00).'],
    ['Computer', 1200.5, 1000, true, 'Residual value (R1200.50) cannot equal or exceed cost (R1000.00).'],
    ['Computer', 1200, 0, true, undefined],
    ['Spaceships', 10, 1000, true, 'Unknown asset class: Spaceships'],
    ['Motor vehicles', 0, 1000, true, undefined],
  ])('residualError %s %s on %s', (c, r, cost, present, want) => {
    expect(residualError(c, r, cost, present)).toBe(want);
  });

  it.each<[string, number, string, string | undefined, boolean]>([
    ['Motor vehicles', 0, '0', norms, true],
    ['Motor vehicles', 0, '', 'Blank residual is treated as R0.00.', true],
    ['Motor vehicles', 50, '50', undefined, false],
    ['Other PPE', 0, '0', undefined, false],
    ['Computer', 0, '0', undefined, false],
    ['Computer', 1000, '1000', undefined, false],
  ])('residualAdvice %s %s "%s"', (c, r, text, want, outside) => {
    expect(residualAdvice(c, r, 1000, true, text)).toBe(want);
    expect(residualOutsideNorms(c, r)).toBe(outside);
  });

  it.each<[string, string | undefined, number]>([
    ['x'.repeat(50), undefined, 50],
    ['x'.repeat(51), 'Lengthy text may negatively impact the visual layout of the app.', 51],
    ['x'.repeat(301), 'Lengthy text may negatively impact the visual layout of the app.', 300],
  ])('long text of %#', (text, notice, kept) => {
    expect(lengthyTextNotice(text)).toBe(notice);
    expect(cutLongText(text)).toHaveLength(kept);
  });

  it.each<[TermUnit | 'mixed', string, 'high' | 'medium', string]>([
    ['months', 'Plant - Useful life months found', 'medium', 'Ledvik found a useful life column in months. Some active assets still have a blank useful life after conversion.'],
    ['years', 'Plant - Useful life years found', 'medium', 'Useful life is blank for assets that still appear to have depreciable value at take-on.'],
    ['annual_rate', 'Plant - Depreciation rate found', 'high', 'Ledvik found a depreciation rate column. The clean import template uses useful life. Choose how Ledvik should handle this sheet.'],
    ['unknown', 'Plant - Depreciation terms need review', 'medium', 'Depreciation terms on this sheet need accountant confirmation.'],
    ['mixed', 'Plant - Depreciation terms need review', 'medium', 'Depreciation terms on this sheet need accountant confirmation.'],
  ])('depreciation-term texts for %s', (unit, title, severity, description) => {
    expect(depreciationTermTitle('Plant', unit)).toBe(title);
    expect(depreciationTermSeverity(unit)).toBe(severity);
    expect(depreciationTermDescription(unit)).toBe(description);
  });
});

describe('dates read quickly where they are YYYY-MM-DD', () => {
  // The date as the general reading of the shape makes it, for comparison.
  function generalReading(raw: string): DateReading | undefined {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(raw.trim());
    if (!m) return undefined;
    const [year, month, day] = [+m[1]!, +m[2]!, +m[3]!];
    const d = new Date(Date.UTC(year, month - 1, day));
    const real = year >= 100 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day;
    return real ? { ok: true, iso: raw.trim() } : { ok: false, reason: 'invalid' };
  }
  it.each([
    '2024-02-29', '2023-02-29', '2100-02-29', '2000-02-29', '1900-02-28', '1900-02-29', '2024-04-30', '2024-04-31', '2024-12-31',
    '2024-13-01', '2024-00-10', '2024-01-00', '2024-01-32', '0099-12-31', '0100-01-01', '9999-12-31', '0000-01-01', ' 2024-03-15 ',
  ])('%j', (text) => {
    expect(readDate(text)).toEqual(generalReading(text));
  });
  const invalid = { ok: false, reason: 'invalid' };
  it.each([
    ['2024-3-15', invalid],
    ['2024-03-5', invalid],
    ['20240-3-15', invalid],
    ['2024/03/15', { ok: true, iso: '2024-03-15' }],
    ['2024-03-1a', invalid],
    ['2024-0a-15', invalid],
    ['２０２４-03-15', invalid],
    ['2024-03-15x', invalid],
    ['12-03-2024', { ok: false, reason: 'ambiguous' }],
    ['2024-03-15 10:00', invalid],
  ])('reads %j, near the shape, the general way', (text, expected) => {
    expect(generalReading(text)).toBeUndefined();
    expect(readDate(text)).toEqual(expected);
  });
});

describe('amounts read quickly where they are plain numbers', () => {
  // The amount as the general reading makes it, for comparison.
  function generalReading(raw: string): number | undefined {
    let text = raw.trim().replace(/[R$€£\u00a0\s]/g, '');
    if (text === '') return undefined;
    const lastDot = text.lastIndexOf('.');
    const lastComma = text.lastIndexOf(',');
    if (lastDot >= 0 && lastComma >= 0) {
      text = lastComma > lastDot ? text.replace(/\./g, '').replace(',', '.') : text.replace(/,/g, '');
    } else if (lastComma >= 0) {
      const parts = text.split(',');
      text = parts.length === 2 && parts[1]!.length !== 3 ? text.replace(',', '.') : text.replace(/,/g, '');
    } else if (text.split('.').length > 2) return undefined;
    const m = /^-?(?:\d+(?:\.\d*)?|\.\d+)/.exec(text);
    return m ? Number(m[0]) : undefined;
  }
  it.each([
    '0', '-0', '7', '007', '10013.37', '-10013.37', '7.', '-7.', '.5', '-.5', '.', '-', '-.', '', ' ',
    '1.2.3', '--5', '5-', '-5-', '+5', '1e3', '0x10', 'Infinity', 'NaN', ' 12.50 ', 'R 1 234,50', '(500)', '1,234', '12,5',
    '1.234,56', '1,234.56', '12abc', '٣', '99999999999999999999.99', '0.1000000000000000055511151231257827',
  ])('%j', (text) => {
    expect(Object.is(readAmount(text), generalReading(text))).toBe(true);
  });
});
