// A source row's original worksheet cells, as the workbook showed them.

import type { SourceRow } from '../paper/sourceRecords';

export function SourceRowCells({ row }: { row: SourceRow }) {
  const cells = row.cells ?? [];
  if (cells.length === 0) return null;
  return (
    <div className="source-cells">
      <span>Original cells · row {row.sourceRowNumber}</span>
      <ul>
        {cells.map((cell) => (
          <li key={cell.columnNumber}>{cell.formatted}</li>
        ))}
      </ul>
    </div>
  );
}
