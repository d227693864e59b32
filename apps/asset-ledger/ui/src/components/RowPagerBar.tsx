// The row pager's bar: "Showing 1–100 of 250 assets" with the previous and
// next buttons, shown only when there are more rows than one page.

import type { ReactNode } from 'react';
import { pagerLine, type RowPage } from './rowPager';

export function RowPagerBar({ pager, noun }: { pager: RowPage<unknown> & { setPage: (page: number) => void }; noun: string }) {
  const line = pagerLine(pager, noun);
  if (line === null) return null;
  return (
    <div className="row-pager no-print" role="group" aria-label="Rows">
      <span className="row-pager-line">{line}</span>
      <button type="button" disabled={pager.page === 0} onClick={() => pager.setPage(pager.page - 1)}>
        Previous rows
      </button>
      <button type="button" disabled={pager.page >= pager.pageCount - 1} onClick={() => pager.setPage(pager.page + 1)}>
        Next rows
      </button>
    </div>
  );
}

/** The visible rows of a table body and, when paged, a last row spanning the columns that holds the bar. */
export function PagedBody<T>({
  pager,
  noun,
  columns,
  render,
}: {
  pager: RowPage<T> & { setPage: (page: number) => void };
  noun: string;
  columns: number;
  render: (row: T) => ReactNode;
}) {
  const paged = pagerLine(pager, noun) !== null;
  return (
    <tbody>
      {pager.visible.map(render)}
      {paged && (
        <tr className="row-pager-row no-print">
          <td colSpan={columns}>
            <RowPagerBar pager={pager} noun={noun} />
          </td>
        </tr>
      )}
    </tbody>
  );
}
