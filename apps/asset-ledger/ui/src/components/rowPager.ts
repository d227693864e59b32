// Rows shown a page at a time: the asset list and the report screens page
// their rows through this.

import { useEffect, useState } from 'react';

export const rowPageSize = 100;

export interface RowPage<T> {
  visible: T[];
  page: number;
  pageCount: number;
  /** One-based positions of the first and last visible rows; 0 when there are none. */
  first: number;
  last: number;
  total: number;
  pageSize: number;
}

/** The page of rows shown for a wanted page, clamped to the pages there are. */
export function rowPage<T>(rows: readonly T[], wanted: number, pageSize = rowPageSize): RowPage<T> {
  const total = rows.length;
  const pageCount = Math.max(1, Math.ceil(total / pageSize));
  const page = Math.min(Math.max(0, wanted), pageCount - 1);
  const start = page * pageSize;
  const visible = rows.slice(start, start + pageSize);
  return { visible, page, pageCount, first: total === 0 ? 0 : start + 1, last: start + visible.length, total, pageSize };
}

const grouped = (n: number) => new Intl.NumberFormat('en-ZA', { useGrouping: true, maximumFractionDigits: 0 }).format(n);

/** "Showing 1–100 of 250 assets"; null when every row fits on one page. */
export function pagerLine(page: RowPage<unknown>, noun: string): string | null {
  if (page.total <= page.pageSize) return null;
  return `Showing ${grouped(page.first)}–${grouped(page.last)} of ${grouped(page.total)} ${noun}`;
}

/** Pages the rows; the page returns to the first whenever the reset key changes. */
export function useRowPager<T>(rows: readonly T[], resetKey: unknown, pageSize = rowPageSize): RowPage<T> & { setPage: (page: number) => void } {
  const [wanted, setPage] = useState(0);
  useEffect(() => setPage(0), [resetKey]);
  return { ...rowPage(rows, wanted, pageSize), setPage };
}
