import { describe, expect, it } from 'vitest';
import {
  ambiguousDateMessage,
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
