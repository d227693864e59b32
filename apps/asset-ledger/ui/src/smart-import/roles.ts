// Which heading plays which role on a client's register sheet, without being
// fooled by its look-alikes: monthly charges, tax columns, disposal
// proceeds, posting types and balances repeated for several year ends.
// Every pattern is anchored or word-bounded with no nested repetition, so a
// heading costs time in proportion to its length.

import { normaliseRowText } from '../import/vocabulary';
import { aliasRoles, classColumnHeadings, descriptionHeadings, identifierHeadings, roleAliases, weakClassHeadings, wholeHeadingOnly, type AliasRole } from './detection';

export type Role = AliasRole | 'classColumn' | 'weakClassCandidate' | 'description';
export type RoleMap = Partial<Record<Role, string>>;

const norm = (text: unknown): string => normaliseRowText(text);
const normalisedList = (list: readonly string[]): { alias: string; normalised: string }[] =>
  list.map((alias) => ({ alias, normalised: norm(alias) }));
const preparedRoleAliases = new Map(aliasRoles.map((r) => [r, normalisedList(roleAliases[r])]));

/** The heading the aliases name: first any heading equal to an alias, then any containing one. */
export function findHeading(headings: readonly string[], aliases: readonly string[]): string | undefined {
  const normalised = headings.map(norm);
  const list = normalisedList(aliases);
  for (const a of list) {
    const i = normalised.indexOf(a.normalised);
    if (i >= 0) return headings[i];
  }
  for (const a of list) {
    if (a.alias.length <= 2 || wholeHeadingOnly.has(a.alias) || a.normalised === '') continue;
    const i = normalised.findIndex((h) => h.includes(a.normalised));
    if (i >= 0) return headings[i];
  }
  return undefined;
}

const headerWords = new Set([
  ...descriptionHeadings.map(norm),
  ...classColumnHeadings.map(norm),
  ...aliasRoles.flatMap((r) => preparedRoleAliases.get(r)!.map((a) => a.normalised)),
]);
headerWords.delete('');

/** At least two cells that are known headings. */
export function looksLikeHeaderRow(cells: readonly unknown[]): boolean {
  let found = 0;
  for (const c of cells) if (headerWords.has(norm(c)) && ++found >= 2) return true;
  return false;
}

// ------------------------------------------------------------ heading tests

export const word = (list: string): RegExp => new RegExp(`(?:^| )(?:${list})(?= |$)`);
const months = 'jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec';
const monthNames = 'january|february|march|april|may|june|july|august|september|october|november|december|januarie|februarie|maart|mei|junie|julie|augustus|oktober|desember|jan|feb|mar|mrt|apr|jun|jul|aug|sep|sept|oct|okt|nov|dec|des';
const depWord = 'dep|depr|depn|depreciation';

const taxWord = word('tax|income tax');
const taxCompanion = word(
  'cost|value|base|allowance|allowances|accumulated|rate|term|treatment|section|life|depreciation|carrying|nbv|residual|date|reference|code|description|class|category|location',
);
const taxPhrase = word('acc tax|tax wdv|itv');

export function isTaxHeading(heading: string): boolean {
  const h = norm(heading);
  return (taxWord.test(h) && taxCompanion.test(h)) || taxPhrase.test(h);
}

const chargeBefore = new RegExp(`(?:^| )(?:monthly|ytd|cy|current|current year|year to date|accumulated|accum|acc) (?:${depWord})(?= |$)`);
const chargeAfter = new RegExp(
  `(?:^| )(?:${depWord}) (?:expense|exp|charge|amount|amt|movement|p m|pm|for the year|this year|current|current year|ytd)(?= |$)`,
);
const monthAndYear = new RegExp(`(?:^| )(?:${months}) [0-9]{2,4}(?= |$)`);
const depreciationAlone = /^(?:[0-9]{4} )?depreciation(?: [0-9]+)?$/;
const depreciationOnDate = new RegExp(
  `(?:^| )(?:${depWord}) (?:[0-9]{1,2} (?:${monthNames}) (?:19|20)[0-9]{2}|[0-9]{1,2} [0-9]{1,2} (?:19|20)[0-9]{2}|(?:19|20)[0-9]{2} [0-9]{1,2} [0-9]{1,2})(?= |$)`,
);

export function isDepreciationChargeHeading(heading: string): boolean {
  const h = norm(heading);
  return chargeBefore.test(h) || chargeAfter.test(h) || monthAndYear.test(h) || depreciationAlone.test(h) || depreciationOnDate.test(h);
}

const afrikaansMonths = word('jul|aug|sep|okt|nov|dec|jan|feb|mrt|apr|mei|jun');
export function isPeriodChargeHeading(heading: string): boolean {
  const h = norm(heading);
  return /huidige jaar|vir die jaar|maande vir/.test(h) || (afrikaansMonths.test(h) && word('maande|month').test(h));
}

export const isBookCodeHeading = (heading: string): boolean => /book code|depreciation book|posting code/.test(norm(heading));

const disposalWords = word('disposal|disposed|sold|sale|scrap|scrapped|written off|write off|writeoff|retirement|derecognition');
export function isDisposalDateHeading(heading: string): boolean {
  const h = norm(heading);
  return word('date').test(h) && disposalWords.test(h);
}

export const isFullyDepreciatedHeading = (heading: string): boolean => /volledig afgeskryf|fully depreciated|fully written off/.test(norm(heading));

const periodColumn = /^([A-Za-z]{3})_([0-9]{2})_(.+)$/;
const shortPeriod = /^[A-Za-z]{3}_[0-9]{2}(?:_|$)/;
const monthPeriod = /^(?:jan|feb|mar|mrt|apr|may|mei|jun|jul|aug|sep|oct|okt|nov|dec)(?:[-/ ]?[0-9]{2})?$/;
const isoDate = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;

export function isPeriodHeading(heading: string): boolean {
  const t = heading.trim();
  return periodColumn.test(t) || shortPeriod.test(t.replace(/ /g, '_')) || monthPeriod.test(t.toLowerCase()) || isoDate.test(t);
}

export function isPostingTypeHeading(heading: string): boolean {
  const h = norm(heading);
  return h === 'tipe' || h === 'type' || h === 'tiepe' || h === 'posting type' || h.includes('fa posting type');
}

/** A general-ledger extract of asset postings rather than an asset master. */
export function isPostingLedger(headings: readonly string[]): boolean {
  const joined = headings.map(norm).join(' ');
  const amount = word('amount').test(joined);
  const shape =
    joined.includes('posting type') ||
    (joined.includes('fa posting date') && (joined.includes('fa no') || joined.includes('fa number'))) ||
    ((joined.includes('book code') || joined.includes('depreciation book')) && amount);
  return shape && amount && !/kosprys|cost price|useful life|nbv|book value|drawaarde/.test(joined);
}

// -------------------------------------------------------------- role map

export function matchRoles(headings: readonly string[]): RoleMap {
  const map: RoleMap = {};
  const set = (role: Role, heading: string | undefined) => {
    if (heading !== undefined) map[role] = heading;
  };
  set('assetId', findHeading(headings, roleAliases.assetId));
  set('classColumn', findHeading(headings.filter((h) => !isPostingTypeHeading(h)), classColumnHeadings));
  set('weakClassCandidate', findHeading(headings, weakClassHeadings));
  const description = findHeading(headings, descriptionHeadings);
  if (description !== undefined && !identifierHeadings.includes(norm(description))) map.description = description;
  const nonTax = headings.filter((h) => !isTaxHeading(h));
  for (const role of aliasRoles) {
    if (map[role] !== undefined) continue;
    let candidates = role === 'taxTreatment' || role === 'accTaxAllowanceAtTakeOn' ? [...headings] : nonTax;
    if (role === 'usefulLife' || role === 'depreciationRate') {
      const taken = new Set([map.accumulatedDepreciation, map.carryingAmount, role === 'depreciationRate' ? map.usefulLife : undefined]);
      candidates = candidates.filter((h) => !taken.has(h) && !isDepreciationChargeHeading(h) && !isPeriodChargeHeading(h) && !isBookCodeHeading(h));
    } else if (role === 'purchaseDate') {
      candidates = candidates.filter((h) => !isDisposalDateHeading(h) && !isFullyDepreciatedHeading(h) && !isPeriodHeading(h));
    }
    set(role, findHeading(candidates, roleAliases[role]));
  }
  return map;
}

// ------------------------------------------------------ multi-year columns

export interface ColumnRef {
  header: string;
  columnIndex: number;
}

export interface PeriodGroup {
  year: number;
  yearSuffix: string;
  cost?: ColumnRef;
  accDepreciation?: ColumnRef;
  netBookValue?: ColumnRef;
}

type PeriodField = 'cost' | 'accDepreciation' | 'netBookValue';

function periodField(text: string): PeriodField | undefined {
  const f = text.replace(/[\s_-]/g, '').toLowerCase();
  if (/sales|purchase|disposal|profit|loss/.test(f)) return undefined;
  if (f === 'cost') return 'cost';
  if (f === 'accdepr' || f === 'accumulateddepreciation') return 'accDepreciation';
  if (f === 'netbookvalue' || f === 'nbv') return 'netBookValue';
  return undefined;
}

/** Period columns (Feb_24_Cost) grouped by year, newest first. */
export function periodGroups(headings: readonly string[]): PeriodGroup[] {
  const byYear = new Map<number, PeriodGroup>();
  headings.forEach((header, columnIndex) => {
    const m = periodColumn.exec(header.trim());
    if (!m) return;
    const field = periodField(m[3]!);
    if (!field) return;
    const year = 2000 + Number(m[2]);
    const group = byYear.get(year) ?? { year, yearSuffix: m[2]! };
    byYear.set(year, group);
    group[field] ??= { header, columnIndex };
  });
  return [...byYear.values()].sort((a, b) => b.year - a.year);
}

export const latestPeriodGroup = (headings: readonly string[]): PeriodGroup | undefined => periodGroups(headings).find((g) => g.cost);

export interface YearEndPair {
  year: number;
  accumulatedDepreciation: ColumnRef;
  carryingAmount: ColumnRef;
}

const accPhrase = /accumulated depreciation|acc depreciation|acc dep|accum dep/;
const carryingPhrase = /book value|net book value|nbv|carrying amount|carrying value/;
const leadingYear = /^(19[0-9]{2}|20[0-9]{2}|2100)(?![0-9])/;

/** Accumulated-depreciation and carrying-amount headings paired under a year that leads one of them. */
export function yearEndPairs(headings: readonly string[]): YearEndPair[] {
  const kinds = headings.map((h) => {
    const n = norm(h);
    if (n.includes('tax')) return undefined;
    return accPhrase.test(n) ? 'acc' : carryingPhrase.test(n) ? 'carrying' : undefined;
  });
  const pairs: YearEndPair[] = [];
  let previousEnd = -1;
  let i = 0;
  while (i < headings.length) {
    if (kinds[i] !== 'acc') {
      i++;
      continue;
    }
    let j = i + 1;
    while (j < headings.length && kinds[j] !== 'carrying' && kinds[j] !== 'acc') j++;
    if (j >= headings.length || kinds[j] !== 'carrying') {
      i++;
      continue;
    }
    let year: number | undefined;
    for (let k = Math.max(i - 2, previousEnd + 1); k <= j && year === undefined; k++) {
      const m = leadingYear.exec(headings[k]!.trim());
      if (m) year = Number(m[1]);
    }
    if (year !== undefined) {
      pairs.push({
        year,
        accumulatedDepreciation: { header: headings[i]!, columnIndex: i },
        carryingAmount: { header: headings[j]!, columnIndex: j },
      });
    }
    previousEnd = j;
    i = j + 1;
  }
  return pairs;
}

export function latestYearEndPair(headings: readonly string[]): YearEndPair | undefined {
  const pairs = yearEndPairs(headings);
  if (pairs.length < 2) return undefined;
  return pairs.reduce((best, p) => (p.year > best.year ? p : best));
}

export function hasMultiYearColumns(headings: readonly string[]): boolean {
  return periodGroups(headings).filter((g) => g.cost).length >= 2 || latestYearEndPair(headings) !== undefined;
}

// -------------------------------------------------------- balance choice

type BalanceRole = 'cost' | 'accumulatedDepreciation' | 'carryingAmount';

const movement = word(
  'purchase|purchases|addition|additions|disposal|disposals|sale|sales|proceeds|profit|loss|for the year|vir die jaar|movement|monthly|maandelikse|transfer|reclass|remove cost|disposal cost|written off cost|write off cost|recalc',
);
const removalWords = word('remove|disposal|written off|write off');
const residualWords = word('residual|scrap value|reswaarde');
const carryingWords = word('carrying amount|carrying value|net book value|book value|wdv|nbv|drawaarde|dra waarde');
const accWords = word('accumulated depreciation|acc dep|acc depr|accum dep|closing balance acc depr|total acc depr');
const afrikaansAcc = /(?:^| )(?:opgelope|opgehoopte|akkum|akkumulatiewe|akk) waardevermind/;
const accCompanions = word('accumulated|closing|total|acc');
const costWord = word('cost');
const afrikaansCost = word('kosprys|koste|kostprys|aankoopprys');

export function balanceKind(heading: string): BalanceRole | undefined {
  const h = norm(heading);
  if (h === '' || isTaxHeading(heading)) return undefined;
  if (movement.test(h)) return undefined;
  const hasCost = costWord.test(h);
  if (hasCost && (word('depreciation').test(h) || removalWords.test(h))) return undefined;
  if (residualWords.test(h)) return undefined;
  if (carryingWords.test(h) || (word('value').test(h) && !word('residual|scrap|sale|sales|purchase').test(h))) return 'carryingAmount';
  if (accWords.test(h) || afrikaansAcc.test(h) || (word('depreciation').test(h) && accCompanions.test(h))) return 'accumulatedDepreciation';
  if ((hasCost && !/(?:^| )(?:tax|purchase) cost(?= |$)/.test(h)) || afrikaansCost.test(h)) return 'cost';
  return undefined;
}

const isoInText = /(?:^|[^0-9])([0-9]{4})-([0-9]{2})-([0-9]{2})(?![0-9])/;
const dayFirstYear = /(?:^|[^0-9])[0-9]{1,2}[/.-][0-9]{1,2}[/.-]((?:19|20)[0-9]{2})(?![0-9])/;
const dayMonthYear = new RegExp(`(?:^|[^a-z0-9])[0-9]{1,2} (?:${monthNames}) ((?:19|20)[0-9]{2})(?![0-9])`);
const closingWords = word('closing|end of|year end|final|take on');
const openingWords = /(?:^| )(?:opening|begin|b f|brought forward|start of)(?= |$)/;

/** How strongly a heading reads as the year-end figure of a balance role. */
export function balanceScore(heading: string, role: BalanceRole, takeOnDate?: string): number {
  const h = norm(heading);
  const raw = heading.toLowerCase();
  let score = 10;
  if (preparedRoleAliases.get(role)!.some((a) => a.normalised === h)) score += 25;
  if (h.includes('cost price')) score += 30;
  const iso = isoInText.exec(raw);
  const yearText = iso?.[1] ?? dayFirstYear.exec(raw)?.[1] ?? dayMonthYear.exec(raw.replace(/\s+/g, ' '))?.[1];
  if (yearText !== undefined) {
    const year = Number(yearText);
    score += 10_000 + 100 * year;
    const takeOnYear = takeOnDate ? Number(takeOnDate.slice(0, 4)) : NaN;
    if (takeOnYear >= 1900 && takeOnYear <= 2100 && takeOnYear === year) score += 5_000;
  }
  if (iso) score += Number(`${iso[1]}${iso[2]}${iso[3]}`) / 1_000_000;
  if (closingWords.test(h)) score += 40;
  if (openingWords.test(h)) score -= 50;
  if (costWord.test(h)) score += 8;
  if (word('value|nbv|carrying|book|drawaarde').test(h)) score += 6;
  if (word('accumulated|acc dep|acc depr|opgelope|opgehoopte').test(h)) score += 6;
  if (yearText === undefined && /^cost(?: [0-9]+)?$/.test(h)) score -= 20;
  return score;
}

/** The year-end cost, accumulated depreciation and carrying amount columns. */
export function chooseBalanceColumns(headings: readonly string[], roleMap: RoleMap, takeOnDate?: string): RoleMap {
  const chosen: RoleMap = { ...roleMap };
  const group = latestPeriodGroup(headings);
  if (group) {
    if (group.cost) chosen.cost = group.cost.header;
    if (group.accDepreciation) chosen.accumulatedDepreciation = group.accDepreciation.header;
    if (group.netBookValue) chosen.carryingAmount = group.netBookValue.header;
    return chosen;
  }
  const pair = latestYearEndPair(headings);
  if (pair) {
    chosen.accumulatedDepreciation = pair.accumulatedDepreciation.header;
    chosen.carryingAmount = pair.carryingAmount.header;
    return chosen;
  }
  for (const role of ['cost', 'accumulatedDepreciation', 'carryingAmount'] as const) {
    let best: { heading: string; score: number } | undefined;
    for (const heading of headings) {
      if (balanceKind(heading) !== role) continue;
      const score = balanceScore(heading, role, takeOnDate);
      if (!best || score >= best.score) best = { heading, score };
    }
    if (best) chosen[role] = best.heading;
  }
  return chosen;
}

// ------------------------------------------------------- two-row headings

const balanceWord = word('cost|value|depreciation|accumulated|nbv|book value|carrying|acc dep|acc depr');
const bandExact = new Set(['cost', 'value', 'depreciation', 'accumulated', 'accumulated depreciation', 'acc dep', 'acc depr', 'nbv', 'book value', 'carrying', 'purchases', 'residual']);
const strictExtra = new Set(['purchases', 'total', 'life', 'residual']);

const filled = (cells: readonly unknown[]): string[] => cells.map((c) => String(c ?? '').trim()).filter((c) => c !== '');

export function isBalanceBandRow(cells: readonly unknown[]): boolean {
  const texts = filled(cells);
  if (texts.length === 0 || texts.some((t) => t.length > 48)) return false;
  return texts.some((t) => balanceWord.test(norm(t)) || bandExact.has(norm(t)));
}

export function isStrictBalanceBandRow(cells: readonly unknown[]): boolean {
  const texts = filled(cells);
  if (texts.length === 0 || texts.some((t) => t.length > 48)) return false;
  const every = texts.every((t) => {
    const n = norm(t);
    return balanceWord.test(n) || bandExact.has(n) || strictExtra.has(n);
  });
  return every && texts.some((t) => balanceWord.test(norm(t)));
}

const descriptionCell = new Set(['description', 'beskrywing']);
const statusCell = new Set(['status', 'code', 'purchased', 'purchase date', 'supplier', 'month', 'months', 'value', 'values']);
const detailCell = new Set(['depreciation', 'value', 'values', 'month', 'months', 'purchase', 'purchases', 'year', 'cost']);

export function looksLikeDetailHeaderRow(cells: readonly unknown[]): boolean {
  const texts = filled(cells);
  if (texts.length === 0) return false;
  const lower = texts.map((t) => t.toLowerCase());
  const anchor = lower.some((t) => descriptionCell.has(t) || statusCell.has(t));
  return anchor && (texts.some((t) => isoDate.test(t)) || lower.some((t) => detailCell.has(t)));
}

/** The headings of a two-row heading: an upper balance band over a detail row names the columns beneath it. */
export function mergeTwoRowHeading(upperCells: readonly unknown[], headingCells: readonly unknown[]): string[] {
  const text = (cells: readonly unknown[], i: number) => String(cells[i] ?? '').trim();
  if (!(isBalanceBandRow(upperCells) && looksLikeDetailHeaderRow(headingCells))) {
    return headingCells.map((_, i) => text(headingCells, i));
  }
  const width = Math.max(upperCells.length, headingCells.length);
  const out: string[] = [];
  let carried = '';
  for (let i = 0; i < width; i++) {
    const upper = text(upperCells, i);
    const heading = text(headingCells, i);
    if (upper) carried = upper;
    if (upper && heading) out.push(`${upper} ${heading}`.replace(/\s+/g, ' '));
    else if (heading && isoDate.test(heading)) {
      const over = upper || carried;
      out.push(over && balanceWord.test(norm(over)) ? `${over} ${heading}` : heading);
    } else out.push(heading || upper);
  }
  return out;
}
