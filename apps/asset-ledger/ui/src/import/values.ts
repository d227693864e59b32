// Reading the text of imported cells into dates, amounts, flags, tax
// treatments and useful lives. A value that could mean two things is
// reported, never guessed.

import {
  assetClassDepreciates,
  assetClassFacts,
  isBuiltInClass,
  otherPpeClass,
  taxTreatmentLabels,
  validateResidualAgainstCost,
  validateResidualValue,
  type TaxTreatmentLabel,
} from '../model/assetClasses';
import { normaliseRowText } from './vocabulary';

export { cellText } from './vocabulary';

// ------------------------------------------------------------------- dates

export type DateReading = { ok: true; iso: string } | { ok: false; reason: 'empty' | 'invalid' | 'ambiguous' };

const pad = (n: number, width = 2): string => String(n).padStart(width, '0');

function realDate(year: number, month: number, day: number): string | undefined {
  if (!Number.isInteger(year) || month < 1 || month > 12 || day < 1 || day > 31 || year < 100) return undefined;
  const d = new Date(Date.UTC(year, month - 1, day));
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== day) return undefined;
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

const months = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const monthOf = (name: string): number => months.indexOf(name.slice(0, 3).toLowerCase()) + 1;
const twoDigitYear = (y: number): number => (y >= 50 ? 1900 + y : 2000 + y);

const ok = (iso: string | undefined): DateReading => (iso ? { ok: true, iso } : { ok: false, reason: 'invalid' });
const invalid: DateReading = { ok: false, reason: 'invalid' };
const empty: DateReading = { ok: false, reason: 'empty' };

const digitAt = (text: string, i: number): number => text.charCodeAt(i) - 0x30;
const leapYear = (y: number): boolean => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
const monthDays = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** For a YYYY-MM-DD text: 1 when it is a real day (year 100 on), 0 when not; -1 for a text of another shape. */
function isoDayOf(text: string): 1 | 0 | -1 {
  if (text.length !== 10 || text.charCodeAt(4) !== 0x2d || text.charCodeAt(7) !== 0x2d) return -1;
  for (const i of [0, 1, 2, 3, 5, 6, 8, 9]) {
    const digit = digitAt(text, i);
    if (!(digit >= 0 && digit <= 9)) return -1;
  }
  const year = digitAt(text, 0) * 1000 + digitAt(text, 1) * 100 + digitAt(text, 2) * 10 + digitAt(text, 3);
  const month = digitAt(text, 5) * 10 + digitAt(text, 6);
  const day = digitAt(text, 8) * 10 + digitAt(text, 9);
  if (year < 100 || month < 1 || month > 12 || day < 1) return 0;
  return day <= (month === 2 && leapYear(year) ? 29 : monthDays[month - 1]!) ? 1 : 0;
}

export function readDate(raw: string): DateReading {
  const text = raw.trim();
  if (text === '') return empty;
  const iso = isoDayOf(text);
  if (iso !== -1) return iso === 1 ? { ok: true, iso: text } : invalid;
  let m: RegExpExecArray | null;
  m = /^(\d{4})\/(\d{1,2})\/(\d{1,2})$/.exec(text);
  if (m) return ok(realDate(+m[1]!, +m[2]!, +m[3]!));
  m = /^(\d{1,2})[-/ ]([a-z]{3,9})[-/ ](\d{2}|\d{4})$/i.exec(text);
  if (m) {
    const month = monthOf(m[2]!);
    if (month === 0) return invalid;
    const y = m[3]!.length === 2 ? twoDigitYear(+m[3]!) : +m[3]!;
    return ok(realDate(y, month, +m[1]!));
  }
  if (/^\d/.test(text) && /[/-]/.test(text)) {
    const parts = text.split(/[/-]/);
    if (parts.length !== 3) return invalid;
    const lead = (p: string): number => {
      const d = /^\d+/.exec(p);
      return d ? +d[0] : NaN;
    };
    const f = lead(parts[0]!);
    const s = lead(parts[1]!);
    const year = parts[2]!.length === 2 ? twoDigitYear(lead(parts[2]!)) : lead(parts[2]!);
    const dayFirst = realDate(year, s, f);
    const monthFirst = realDate(year, f, s);
    if (f <= 12 && s <= 12 && f !== s && dayFirst && monthFirst && dayFirst !== monthFirst) {
      return { ok: false, reason: 'ambiguous' };
    }
    if (f > 12) return ok(dayFirst);
    if (s > 12) return invalid;
    return ok(dayFirst ?? monthFirst);
  }
  m = /^(\d{1,2})\s+([a-z]+)\s+(\d{4})$/i.exec(text);
  if (m) return monthOf(m[2]!) ? ok(realDate(+m[3]!, monthOf(m[2]!), +m[1]!)) : invalid;
  m = /^([a-z]+)\s+(\d{1,2})(?:,\s*|\s+)(\d{4})$/i.exec(text);
  if (m) return monthOf(m[1]!) ? ok(realDate(+m[3]!, monthOf(m[1]!), +m[2]!)) : invalid;
  if (/^\d+$/.test(text)) {
    const serial = Math.trunc(Number(text));
    if (!(serial > 10_000 && serial < 100_000)) return invalid;
    const d = new Date(Date.UTC(1899, 11, 30) + serial * 86_400_000);
    return ok(`${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`);
  }
  return invalid;
}

export function readDateOrNothing(text: string): string | undefined {
  const r = readDate(text);
  return r.ok ? r.iso : undefined;
}

export const ambiguousDateMessage = (text: string): string =>
  `Ambiguous date "${text}" — could be DD/MM or MM/DD; use YYYY-MM-DD.`;

export const unreadableDateMessage = (text: string, what: string): string =>
  `Could not parse ${what} "${text}". Use YYYY-MM-DD or an unambiguous DD/MM/YYYY.`;

// ----------------------------------------------------------------- amounts

/** A plain number with no separators, currency or spaces ("-1234.50", ".5", "7."): the common cell. */
function isPlainNumber(raw: string): boolean {
  let digits = false;
  let dot = false;
  for (let i = 0; i < raw.length; i++) {
    const unit = raw.charCodeAt(i);
    if (unit >= 0x30 && unit <= 0x39) digits = true;
    else if (unit === 0x2e && !dot) dot = true;
    else if (!(unit === 0x2d && i === 0)) return false;
  }
  return digits;
}

export function readAmount(raw: string): number | undefined {
  // Most of a row's amount columns are absent or empty.
  if (raw === '') return undefined;
  if (isPlainNumber(raw)) return Number(raw);
  let text = raw.trim().replace(/[R$€£\u00a0\s]/g, '');
  if (text === '') return undefined;
  const lastDot = text.lastIndexOf('.');
  const lastComma = text.lastIndexOf(',');
  if (lastDot >= 0 && lastComma >= 0) {
    text = lastComma > lastDot ? text.replace(/\./g, '').replace(',', '.') : text.replace(/,/g, '');
  } else if (lastComma >= 0) {
    const parts = text.split(',');
    text = parts.length === 2 && parts[1]!.length !== 3 ? text.replace(',', '.') : text.replace(/,/g, '');
  } else if (text.split('.').length > 2) {
    // Dots used as thousands separators with no decimal comma cannot be read safely.
    return undefined;
  }
  const m = /^-?(?:\d+(?:\.\d*)?|\.\d+)/.exec(text);
  return m ? Number(m[0]) : undefined;
}

// ------------------------------------------------------------------- flags

const trueFlags = new Set(['true', 'yes', 'y', '1', 'x', '✓', 'checked']);
const falseFlags = new Set(['false', 'no', 'n', '0']);

export function readFlag(text: string): boolean | undefined {
  if (text === '') return undefined;
  const t = text.trim().toLowerCase();
  if (trueFlags.has(t)) return true;
  if (falseFlags.has(t)) return false;
  return undefined;
}

// ---------------------------------------------------------- tax treatments

const blankTreatments = new Set(['', 'none', 'n/a', '-', '0', 'no tax']);

export function isBlankTreatment(text: string): boolean {
  return blankTreatments.has(text.trim().toLowerCase());
}

const section = (letter: string): RegExp => new RegExp(`(?:11\\s*\\(?\\s*${letter}\\b|\\bsec(?:tion)?\\s*11\\s*\\(?\\s*${letter}\\b)`);
const s11e = section('e');
const s11g = section('g');
const s11f = section('f');

const treatmentRules: readonly [RegExp[], TaxTreatmentLabel][] = [
  [[s11e, /wear\s*(?:-|&|and)\s*tear/, /\bw\s*&\s*t\b/], taxTreatmentLabels[0]],
  [[s11g, s11f, /leasehold improv/], taxTreatmentLabels[5]],
  [[/\b(?:s?12\s?c)\b/, /manufactur(?:ing)? plant/], taxTreatmentLabels[6]],
  [[/12b.*\bsol|\bsol.*12b/, /12b.*photovolt|photovolt.*12b/, /12b.*renew|renew.*12b/, /s12b.*100|100.*s12b/], taxTreatmentLabels[2]],
  [[/12b.*farm|farm.*12b/, /12b.*\b50\b/, /\b50\s*[/,-]\s*30\b/, /farming.*12/], taxTreatmentLabels[1]],
  [[/\bs?13\s?quin/, /commercial build/], taxTreatmentLabels[3]],
  [[/\bpara(?:graph)?\s*12\b/, /first sched/], taxTreatmentLabels[4]],
];

export function readTaxTreatment(text: string): TaxTreatmentLabel | undefined {
  const t = text.trim().toLowerCase();
  if (isBlankTreatment(t)) return undefined;
  for (const [patterns, label] of treatmentRules) if (patterns.some((p) => p.test(t))) return label;
  return undefined;
}

const noAllowance = new Set(['no allowance', 'no allowance applies', 'geen toelae', 'geen toelaes']);
export const declaresNoAllowance = (text: string): boolean => noAllowance.has(text.trim().toLowerCase());
export const isRepealedLeaseholdSection = (text: string): boolean => s11f.test(text.trim().toLowerCase());

export function isUnrecognisedTreatment(text: string): boolean {
  return !isBlankTreatment(text) && !declaresNoAllowance(text) && readTaxTreatment(text) === undefined;
}

export const unrecognisedTreatmentMessage = (text: string): string =>
  `Tax treatment "${text}" was not recognised. Enter one of: ${taxTreatmentLabels.join(' · ')} — or "No allowance" if no allowance applies, or leave the cell blank to confirm the tax position later. Short forms such as "11(e)" and "12C" are accepted.`;

const newWords = new Set(['new', 'unused', 'new unused', 'new or unused', 'nuut', 'ongebruik']);
const usedWords = new Set(['used', 'second hand', 'second-hand', 'secondhand', 'tweedehands', 'gebruik']);

export function readNewOrUsed(text: string): boolean | 'invalid' | undefined {
  if (text === '') return undefined;
  const t = text.trim().toLowerCase().replace(/\s*\/\s*/g, '/');
  if (t === '') return undefined;
  if (newWords.has(t) || t === 'new/unused') return true;
  if (usedWords.has(t)) return false;
  return 'invalid';
}

export const newOrUsedMessage = (text: string): string =>
  `"${text.trim()}" was not recognised as a Section 12C condition. Enter "new/unused" (nuut/ongebruik) or "used" (gebruik/tweedehands), or leave the cell blank to answer later — the allowance then defaults to used 20% × 5 and Register Health names the asset.`;

// ------------------------------------------------------------ useful lives

export type TermUnit = 'months' | 'years' | 'annual_rate' | 'unknown';

export interface LifeReading {
  unit: TermUnit;
  months: number;
  usefulLifeYears: number;
}

const hasWord = (text: string, list: string): boolean => new RegExp(`(?:^| )(?:${list})(?= |$)`).test(text);
const monthWords = 'month|months|maand|maande';
const yearWords = 'year|years|jar|jare|jaar';

export function termUnitOfHeading(heading: string): TermUnit {
  const t = normaliseRowText(heading);
  if (hasWord(t, monthWords)) return 'months';
  if (hasWord(t, yearWords) || /depreciation period|dep period/.test(t)) return 'years';
  if (hasWord(t, 'rate|koers|persentasie|waardeverminderingskoers|depresiasiekoers')) return 'annual_rate';
  return 'unknown';
}

export function termUnitOfValue(text: string): TermUnit | undefined {
  const t = text.toLowerCase();
  if (t.includes('%')) return 'annual_rate';
  const w = normaliseRowText(t);
  if (hasWord(w, monthWords)) return 'months';
  if (hasWord(w, yearWords)) return 'years';
  return undefined;
}

/** The nearest whole number when within 0.05 of it, else two decimals. */
export function near(x: number): number {
  const whole = Math.round(x);
  return Math.abs(x - whole) <= 0.05 + 1e-12 ? whole : Math.round(x * 100) / 100;
}

function rateOf(v: number, percent: boolean): number | undefined {
  if (percent) return v > 0 && v <= 100 ? v : undefined;
  if (v > 0 && v <= 1) return v * 100;
  if (v > 1 && v <= 100) return v;
  return undefined;
}

function fromRate(unit: TermUnit, rate: number | undefined): LifeReading | undefined {
  if (rate === undefined) return undefined;
  const m = Math.round(1200 / rate);
  return { unit, months: m, usefulLifeYears: near(m / 12) };
}

export function readLifeWithUnit(unit: TermUnit, text: string): LifeReading | undefined {
  if (text.trim() === '') return undefined;
  const percent = text.includes('%');
  const v = readAmount(text.replace(/%/g, ''));
  if (v === undefined || !Number.isFinite(v) || !(v > 0)) return undefined;
  switch (unit) {
    case 'months':
      return { unit, months: v, usefulLifeYears: near(v / 12) };
    case 'years':
      return { unit, months: v * 12, usefulLifeYears: v };
    case 'annual_rate':
      return fromRate(unit, rateOf(v, percent));
    default:
      if (percent || v <= 1) return fromRate(unit, rateOf(v, percent));
      if (v > 40) return { unit, months: v, usefulLifeYears: near(v / 12) };
      return { unit, months: v * 12, usefulLifeYears: v };
  }
}

export function readUsefulLife(heading: string, text: string): LifeReading | undefined {
  return readLifeWithUnit(termUnitOfHeading(heading), text);
}

export function usefulLifeYears(
  heading: string | undefined,
  text: string,
  options: { unitOverride?: TermUnit | 'mixed' } = {},
): number | undefined {
  const own = termUnitOfValue(text);
  if (own) return readLifeWithUnit(own, text)?.usefulLifeYears;
  if (heading !== undefined) {
    const headingUnit = termUnitOfHeading(heading);
    const override = options.unitOverride;
    if (headingUnit !== 'annual_rate' && override && override !== 'unknown' && override !== 'mixed') {
      return readLifeWithUnit(override, text)?.usefulLifeYears;
    }
    return readLifeWithUnit(headingUnit, text)?.usefulLifeYears;
  }
  const percent = text.includes('%');
  const v = readAmount(text.replace(/%/g, ''));
  if (v === undefined) return undefined;
  const pct = percent || v > 1 ? v : v * 100;
  return pct > 0 && pct <= 100 ? near(100 / pct) : undefined;
}

// ------------------------------------------------------------ life bands

export type LifeBand = 'blocking' | 'advisory' | 'ok';
export type MovableLifeBand = 'high_risk' | 'warning' | 'ok';

export function lifeBand(className: string, years: number): LifeBand {
  if (!Number.isFinite(years) || !(years > 0)) return 'blocking';
  const max = assetClassFacts(className)?.life?.max;
  if (max === undefined) return years > 60 ? 'blocking' : years > 20 ? 'advisory' : 'ok';
  const limit = max >= 30 || className === otherPpeClass ? 100 : 60;
  return years > limit ? 'blocking' : years > max ? 'advisory' : 'ok';
}

const movableClasses = new Set(['Computer', 'Motor vehicles', 'Furniture & fittings', 'Office equipment', 'Machinery', 'Farming equipment', 'Irrigation & water infrastructure', 'Small tools & loose equipment', 'Security systems', 'Shopfitting & signage', 'Kitchen & catering equipment', 'Medical & laboratory equipment', 'Solar & renewable energy plant', 'Manufacturing plant']);

export function movableLifeBand(className: string, years: number): MovableLifeBand {
  if (!movableClasses.has(className) || !(years > 0)) return 'ok';
  const max = assetClassFacts(className)?.life?.max;
  if (max === undefined) return years > 20 ? 'high_risk' : years > 15 ? 'warning' : 'ok';
  return years > max + 5 ? 'high_risk' : years > max ? 'warning' : 'ok';
}

// ----------------------------------------------------------- field advice
// Shared by the row editor and the row checks; the class facts are the
// asset record's.

export const industryNormsAdvice = 'This value deviates from industry norms derived from SARS interpretations.';

/** Why a useful life cannot stand for the class; a life outside the class range is advice, not an error. */
export function usefulLifeError(className: string, years: unknown, present: boolean): string | undefined {
  if (!present || typeof years !== 'number' || Number.isNaN(years)) return 'Useful life is required for this asset class.';
  if (years <= 0) return 'Useful life must be a positive whole number of years.';
  if (!isBuiltInClass(className)) return `Unknown asset class: ${className}`;
  if (!assetClassDepreciates(className)) return `${className} does not depreciate and has no useful life.`;
  return undefined;
}

export function usefulLifeOutsideClassRange(className: string, years: number): boolean {
  const life = assetClassFacts(className)?.life;
  return !!life && years > 0 && (years < life.min || years > life.max);
}

export function unusualLifeNotice(years: number, present: boolean): string | undefined {
  return present && (years === 1 || years > 100)
    ? 'A useful life of 1 year or over 100 years is unusual. Confirm before relying on depreciation figures.'
    : undefined;
}

export function residualError(className: string, residual: unknown, cost: number, present: boolean): string | undefined {
  if (!present || typeof residual !== 'number' || Number.isNaN(residual)) return 'Enter a valid residual value (use 0 if none).';
  if (residual < 0) return 'Residual value cannot be negative.';
  if (cost > 0) {
    const against = validateResidualAgainstCost(residual, cost);
    if (!against.ok) return against.message;
  }
  if (!isBuiltInClass(className)) return `Unknown asset class: ${className}`;
  return undefined;
}

/** A class that expects a residual above R0.00 (other than Other PPE) carrying none. */
export function residualOutsideNorms(className: string, residual: number): boolean {
  if (!(residual >= 0) || className === otherPpeClass || !isBuiltInClass(className)) return false;
  return residual === 0 && !validateResidualValue(className, residual).ok;
}

export function usefulLifeAdvice(className: string, years: number, present: boolean): string | undefined {
  if (usefulLifeError(className, years, present) || unusualLifeNotice(years, present)) return undefined;
  if (years < 2 || years > 100) return undefined;
  return usefulLifeOutsideClassRange(className, years) ? industryNormsAdvice : undefined;
}

export function residualAdvice(
  className: string,
  residual: number,
  cost: number,
  present: boolean,
  rawText: string,
): string | undefined {
  if (residualError(className, residual, cost, present)) return undefined;
  if (rawText.trim() === '') return 'Blank residual is treated as R0.00.';
  return residualOutsideNorms(className, residual) ? industryNormsAdvice : undefined;
}

export const lengthyTextNotice = (text: string): string | undefined =>
  text.length > 50 ? 'Lengthy text may negatively impact the visual layout of the app.' : undefined;

export const cutLongText = (text: string): string => text.slice(0, 300);

// ------------------------------------------------ depreciation-term issues

export function depreciationTermTitle(sheet: string, unit: TermUnit | 'mixed'): string {
  switch (unit) {
    case 'months':
      return `${sheet} - Useful life months found`;
    case 'years':
      return `${sheet} - Useful life years found`;
    case 'annual_rate':
      return `${sheet} - Depreciation rate found`;
    default:
      return `${sheet} - Depreciation terms need review`;
  }
}

export const depreciationTermSeverity = (unit: TermUnit | 'mixed'): 'high' | 'medium' => (unit === 'annual_rate' ? 'high' : 'medium');

export function depreciationTermDescription(unit: TermUnit | 'mixed'): string {
  switch (unit) {
    case 'annual_rate':
      return 'Ledvik found a depreciation rate column. The clean import template uses useful life. Choose how Ledvik should handle this sheet.';
    case 'months':
      return 'Ledvik found a useful life column in months. Some active assets still have a blank useful life after conversion.';
    case 'years':
      return 'Useful life is blank for assets that still appear to have depreciable value at take-on.';
    default:
      return 'Depreciation terms on this sheet need accountant confirmation.';
  }
}
