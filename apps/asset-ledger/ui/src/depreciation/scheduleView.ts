// What the depreciation schedule screen shows for each row: pure texts from
// the register schedule's rows.

import type { ScheduleRow } from '../reports/schedule';
import { formatAmount } from '../model';

/** An amount in the money text the report screens share ("R1 234.50", "-R12.00"); absent amounts read "—". */
export function amountCell(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? '—' : formatAmount(value);
}

/** An amount that reads "—" when zero as well (residual, additions, disposals). */
export function amountOrDash(value: number | null | undefined): string {
  return value === 0 ? '—' : amountCell(value);
}

/** YYYY-MM-DD as DD/MM/YYYY; "—" when absent. */
export function dayMonthYear(iso: string | null | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso ?? '');
  return m ? `${m[3]}/${m[2]}/${m[1]}` : '—';
}

/** The method text up to its first ";", then the life when the row has one. */
export function methodLifeCell(row: Pick<ScheduleRow, 'method' | 'usefulLife'>): string {
  const head = row.method.split(';')[0]!.trim();
  return row.usefulLife !== null && row.usefulLife !== undefined && row.usefulLife > 0 ? `${head} · ${row.usefulLife} yrs` : head;
}

/** The distinct method texts of all rows, joined by ". ". */
export function methodsLine(groups: readonly { rows: readonly Pick<ScheduleRow, 'method'>[] }[]): string {
  const seen: string[] = [];
  for (const g of groups) for (const r of g.rows) if (r.method && !seen.includes(r.method)) seen.push(r.method);
  return seen.join('. ');
}

/** The working of one row under "Show calculation". */
export function calculationFields(row: ScheduleRow): [string, string][] {
  return [
    ['Take-on date', dayMonthYear(row.takeOnDate)],
    ['Depreciable amount', amountCell(row.depreciableAmount)],
    ['Rate', row.rate === null || row.rate === undefined ? '—' : `${row.rate}%`],
    ['Opening accum. dep.', amountCell(row.openingAccumDep)],
    ['Closing accum. dep.', amountCell(row.closingAccumDep)],
    ['Carrying amount disposed', amountCell(row.carryingAmountDisposed)],
    ['Disposal date', dayMonthYear(row.disposalDate)],
    ['Disposal proceeds', amountCell(row.disposalProceeds)],
    ['Profit/(loss) on disposal', amountCell(row.profitLossOnDisposal)],
    ['Months in the period', row.monthsInPeriod === 0 ? '—' : String(row.monthsInPeriod)],
    ['Method', row.method || '—'],
  ];
}
