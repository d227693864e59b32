// What the dashboard shows: the position tiles on the chosen basis, the
// year's activity, the deferred-tax tile, the movement lists and the
// cost-by-class ring, as pure texts and shapes from the dashboard figures.

import { formatAmount, longDate, type DeferredTaxSummary } from '../model';
import { sumOf, type ClassAmount, type ClassSlice, type DashboardMetrics, type PositionFigures } from '../reports';
import { displayDate } from '@ledvik/ui-shared/display';

export type PositionBasis = 'year_end' | 'as_of_today';

export type Tone = 'neutral' | 'positive' | 'negative';

export interface Tile {
  label: string;
  value: string;
  hint: string;
  tone?: Tone;
}

/** "1 asset", "3 assets". */
export const assetsText = (n: number) => `${n} asset${n === 1 ? '' : 's'}`;

/** The heading of the position block on its basis. */
export function positionHeading(basis: PositionBasis, yearEnd: string, today: string): string {
  return basis === 'year_end' ? `Position at year-end · ${displayDate(yearEnd)}` : `Position as of today · ${longDate(today)}`;
}

/** The four position tiles from the figures of the chosen basis. */
export function positionTiles(figures: PositionFigures, basis: PositionBasis, today: string): Tile[] {
  return [
    {
      label: 'Active operating assets',
      value: String(figures.totalActiveAssets),
      hint: `${formatAmount(figures.activeNonWipAssetCost)} at cost · excludes WIP`,
    },
    { label: 'Work in progress', value: formatAmount(figures.wipCost), hint: `${assetsText(figures.wipAssetCount)} · not yet available for use` },
    {
      label: 'Active PPE carrying amount',
      value: formatAmount(figures.activeNonWipCarryingAmount),
      hint: basis === 'year_end' ? 'Operating assets at FY end' : `Operating assets as of ${longDate(today)}`,
    },
    { label: 'Total PPE carrying amount', value: formatAmount(figures.totalPpeCarryingAmount), hint: 'Active PPE + work in progress' },
  ];
}

/** The disposal outcome: nil in the neutral colour, a profit in green, a loss in red without its sign. */
export function profitLossValue(amount: number): { value: string; tone: Tone } {
  if (amount === 0) return { value: formatAmount(0), tone: 'neutral' };
  return amount > 0 ? { value: `${formatAmount(amount)} profit`, tone: 'positive' } : { value: `${formatAmount(-amount)} loss`, tone: 'negative' };
}

/** The deferred-tax tile: "Not available" while the gate is blocked, else the net position. */
export function deferredTaxTile(summary: DeferredTaxSummary): Tile {
  if (summary.gate.blocked) {
    const n = summary.gate.offenders.length;
    return {
      label: 'Deferred tax',
      value: 'Not available',
      hint: `${assetsText(n)} need a confirmed tax position — see the Deferred Tax report`,
    };
  }
  const label = summary.netLabel === 'asset' ? 'Net deferred tax asset' : summary.netLabel === 'liability' ? 'Net deferred tax liability' : 'Net deferred tax';
  return { label, value: formatAmount(Math.abs(summary.netPosition)), hint: `IAS 12 closing balance @ ${summary.taxRate}%` };
}

/** The year activity, always from the year-end figures. */
export function activityTiles(metrics: DashboardMetrics, summary: DeferredTaxSummary, yearEnd: string): Tile[] {
  const outcome = profitLossValue(metrics.netProfitLossOnDisposal);
  return [
    { label: 'Current year additions', value: formatAmount(metrics.currentYearAdditions), hint: `Available-for-use purchases in FY ending ${displayDate(yearEnd)}` },
    { label: 'Cash flow from proceeds', value: formatAmount(metrics.cashFlowFromProceeds), hint: `Disposals in FY ending ${displayDate(yearEnd)}` },
    { label: 'Net profit / loss on disposal', value: outcome.value, tone: outcome.tone, hint: 'Accounting profit or loss on FY disposals' },
    deferredTaxTile(summary),
  ];
}

/** A share of a total with one decimal: "33.3%"; nil of a nil total. */
export function shareText(amount: number, total: number): string {
  return `${(total === 0 ? 0 : (amount / total) * 100).toFixed(1)}%`;
}

export interface MovementLine {
  className: string;
  amount: string;
  share: string;
  /** The bar's length against the largest amount, 0 to 1. */
  bar: number;
}

export interface MovementList {
  total: string;
  lines: MovementLine[];
}

/** A movement list: the total and per class its amount, share and bar against the largest amount. */
export function movementList(items: readonly ClassAmount[]): MovementList {
  const total = sumOf(items, (i) => i.amount);
  const largest = Math.max(0, ...items.map((i) => Math.abs(i.amount)));
  return {
    total: `Total · ${formatAmount(total)}`,
    lines: items.map((i) => ({
      className: i.className,
      amount: formatAmount(i.amount),
      share: shareText(i.amount, total),
      bar: largest === 0 ? 0 : Math.abs(i.amount) / largest,
    })),
  };
}

// ---- The cost-by-class ring

export const seriesColours = {
  light: ['#2a78d6', '#eb6834', '#1baf7a', '#eda100', '#e87ba4', '#008300'],
  dark: ['#3987e5', '#d95926', '#199e70', '#c98500', '#d55181', '#008300'],
} as const;

export const movementBarColour = '#2f5d8a';

export const ringInner = 0.58;
export const ringOuter = 0.88;
export const sliceGapDegrees = 1.5;

export interface RingSlice {
  className: string;
  colour: string;
  /** The slice's SVG path in a box from -1 to 1, empty for a nil slice. */
  path: string;
  amount: string;
  share: string;
}

const point = (radius: number, degrees: number) => {
  const r = ((degrees - 90) * Math.PI) / 180;
  return `${(radius * Math.cos(r)).toFixed(4)} ${(radius * Math.sin(r)).toFixed(4)}`;
};

/** One annular sector from one angle to another, clockwise from the top. */
export function sectorPath(from: number, to: number, inner = ringInner, outer = ringOuter): string {
  const large = to - from > 180 ? 1 : 0;
  return [
    `M ${point(outer, from)}`,
    `A ${outer} ${outer} 0 ${large} 1 ${point(outer, to)}`,
    `L ${point(inner, to)}`,
    `A ${inner} ${inner} 0 ${large} 0 ${point(inner, from)}`,
    'Z',
  ].join(' ');
}

/** The ring's slices in order, each in the series colour of its place, with 1.5° between slices. */
export function ringSlices(slices: readonly ClassSlice[], theme: 'light' | 'dark' = 'light'): { total: string; slices: RingSlice[] } {
  const total = sumOf(slices, (s) => s.cost);
  const colours = seriesColours[theme];
  const gap = slices.length > 1 ? sliceGapDegrees : 0;
  let at = 0;
  const out = slices.map((s, i) => {
    const sweep = total > 0 ? (Math.max(0, s.cost) / total) * 360 : 0;
    const from = at + gap / 2;
    // A whole ring as one path would close on itself; it stops short of the top.
    const to = Math.min(at + sweep - gap / 2, from + 359.99);
    at += sweep;
    return {
      className: s.className,
      colour: colours[i % colours.length]!,
      path: to > from ? sectorPath(from, to) : '',
      amount: formatAmount(s.cost),
      share: shareText(s.cost, total),
    };
  });
  return { total: formatAmount(total), slices: out };
}
