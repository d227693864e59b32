// One source row's original cells as the workbook held them, and the
// review history of its corrections.

import type { SourceRow } from '../paper/sourceRecords';

interface Cell {
  address?: string;
  formatted: string;
  raw?: unknown;
  formula?: string | null;
  hasCachedValue?: boolean;
}

interface Props {
  row: SourceRow;
}

const rawText = (raw: unknown) => (raw === undefined || raw === null ? '' : typeof raw === 'string' ? raw : JSON.stringify(raw));

export function SourceRowDetails({ row }: Props) {
  // The stored row carries more of each cell and correction than the checks read.
  const cells = (row.cells ?? []) as readonly Cell[];
  const corrections = (row.corrections ?? []) as readonly { revision?: number; reason?: string }[];
  return (
    <section aria-label="Source row details" className="source-row-details">
      <table>
        <caption>Original cells · row {row.sourceRowNumber}</caption>
        <thead>
          <tr>
            <th scope="col">Cell</th>
            <th scope="col">Shown</th>
            <th scope="col">Raw</th>
            <th scope="col">Formula / cache</th>
          </tr>
        </thead>
        <tbody>
          {cells.map((cell, i) => (
            <tr key={cell.address ?? i}>
              <td>{cell.address ?? ''}</td>
              <td>{cell.formatted}</td>
              <td>{rawText(cell.raw)}</td>
              <td>{cell.formula ? `${cell.formula} ${cell.hasCachedValue ? 'cached' : 'no cache'}` : '—'}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {corrections.length > 0 ? (
        <p>{`Review history: ${corrections.map((c) => `revision ${c.revision ?? ''}: ${c.reason ?? ''}`).join(' · ')}`}</p>
      ) : null}
    </section>
  );
}
