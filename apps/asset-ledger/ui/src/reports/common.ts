// What every report shares: cents rounding at each addition, the one code
// ordering, the year's period tests and the engine's accumulated
// depreciation read the way the reports read it (nil for a class that does
// not depreciate or an asset with no depreciation start date).

import {
  assetAccumulatedDepreciationAt,
  assetAccumulatedDepreciationAtYearEnd,
  assetClassDepreciates,
  cents,
  depreciationStartDate,
  financialYearBounds,
  previousYearEndIso,
  type Asset,
  type BookPolicy,
  type DepreciationPolicy,
} from '../model';

/** Rounds to the cent, half a cent up (also below zero). */
export const round2 = cents;

/** The sum of a figure over items, rounded to the cent at each addition. */
export function sumOf<T>(items: readonly T[], pick: (item: T) => number): number {
  let total = 0;
  for (const item of items) total = round2(total + pick(item));
  return total;
}

const collator = new Intl.Collator('en');
export const compareText = (a: string, b: string) => collator.compare(a, b);
export const byCode = <T extends { code: string }>(a: T, b: T) => compareText(a.code, b.code);

export const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';

/** The reporting context of one financial year. */
export interface YearContext {
  fy: number;
  fyEndMonth: number;
  start: string;
  end: string;
  previousEnd: string;
  convention: string;
  engine: DepreciationPolicy;
}

export function yearContext(fy: number, fyEndMonth: number, convention: string | undefined, policy: BookPolicy | null | undefined): YearContext {
  const [start, end] = financialYearBounds(fy, fyEndMonth);
  const used = convention === 'Daily' ? 'Daily' : 'Monthly';
  return {
    fy,
    fyEndMonth,
    start,
    end,
    previousEnd: previousYearEndIso(fy, fyEndMonth),
    convention: used,
    engine: { ...(policy ?? {}), convention: used, fyEndMonth },
  };
}

export const withinYear = (ctx: YearContext, iso: unknown): iso is string => filled(iso) && iso >= ctx.start && iso <= ctx.end;

export const isDisposedInYear = (asset: Asset, ctx: YearContext) => asset.disposed === true && withinYear(ctx, asset.disposalDate);

/** Whether the engine depreciates the asset at all. */
export const isDepreciating = (asset: Asset) => assetClassDepreciates(asset.assetClass) && depreciationStartDate(asset) !== '';

/** The engine's accumulated depreciation at a year end; nil for an asset it does not depreciate. */
export function accumAtYearEnd(asset: Asset, fy: number, ctx: YearContext): number {
  return isDepreciating(asset) ? assetAccumulatedDepreciationAtYearEnd(asset, ctx.fyEndMonth, fy, ctx.engine) : 0;
}

/** The engine's accumulated depreciation at a date; nil for an asset it does not depreciate. */
export function accumAtDate(asset: Asset, iso: string, ctx: Pick<YearContext, 'engine'>): number {
  return isDepreciating(asset) ? assetAccumulatedDepreciationAt(asset, iso, ctx.engine) : 0;
}
