// A plain list table: a caption, a header row from the columns (a width
// and a numeric flag each may carry) and one row per entry, in a box that
// scrolls sideways when the table is wider than the page.

import type { ReactNode } from 'react';
import './list-table.css';

export interface ListColumn {
  id: string;
  label: string;
  /** A CSS width, for example "28%". */
  width?: string;
  numeric?: boolean;
}

export interface ListRow {
  key: string;
  cells: Readonly<Record<string, ReactNode>>;
}

interface Props {
  caption: string;
  columns: readonly ListColumn[];
  rows: readonly ListRow[];
}

export function ListTable({ caption, columns, rows }: Props) {
  return (
    <div className="list-table">
      <table>
        <caption>{caption}</caption>
        <thead>
          <tr>
            {columns.map((column) => (
              <th key={column.id} scope="col" style={column.width ? { width: column.width } : undefined} className={column.numeric ? 'num' : undefined}>
                {column.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key}>
              {columns.map((column) => (
                <td key={column.id} className={column.numeric ? 'num' : undefined}>
                  {row.cells[column.id]}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
