// The read-only inspection of a legacy workbook whose amount columns were not
// confirmed: physical rows and cells as they stand, in windows of rows.

import { useRef, useState } from 'react';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import { columnLetters, localCountText } from '@ledvik/ui-shared/display';
import type { OpenedWorkbook, PreviewRow } from '../records';
import type { ScreenContext } from '../stages/windowState';

interface Props {
  context: ScreenContext;
  opened: OpenedWorkbook;
}

export function LegacyInspection({ context, opened }: Props) {
  const inspection = opened.legacyInspection!;
  const [rows, setRows] = useState<PreviewRow[]>(opened.preview.rows);
  const [columnCount, setColumnCount] = useState(opened.preview.columnCount);
  const [field, setField] = useState(String(opened.preview.rows[0]?.number ?? 1));
  const [reading, setReading] = useState(false);
  const request = useRef(0);
  const digest = opened.sourceDigest ?? null;
  const sheet = opened.preview.name;

  const first = rows[0]?.number ?? 0;
  const last = rows[rows.length - 1]?.number ?? 0;
  const off = reading || !digest;

  const show = (anchor: number) => {
    if (!digest) return;
    const id = ++request.current;
    setReading(true);
    context.commands.previewSourceWindow(opened.path, digest, sheet, anchor).then(
      (reply) => {
        if (id !== request.current) return;
        setReading(false);
        if (reply.sourceDigest !== digest || reply.preview.name !== sheet) {
          context.reportProblem('The opened source changed. Open it again before inspecting more rows.', 'REVIEW_CHANGED');
          return;
        }
        setRows(reply.preview.rows);
        setColumnCount(reply.preview.columnCount);
        setField(String(reply.preview.rows[0]?.number ?? anchor));
      },
      (error) => {
        if (id !== request.current) return;
        setReading(false);
        context.reportProblem(messageOf(error, 'The source rows could not be shown.'), codeOf(error));
      },
    );
  };

  const typed = field.trim();
  const typedOk = /^\d+$/.test(typed) && Number(typed) >= 1 && Number(typed) <= inspection.physicalRows;
  const width = Math.max(columnCount, ...rows.map((r) => r.cells.length), 1);
  const columns = Array.from({ length: width }, (_, i) => i);

  return (
    <section className="screen legacy-screen" aria-labelledby="legacy-heading">
      <p className="eyebrow">Source inspection</p>
      <h1 id="legacy-heading">Inspect legacy workbook</h1>
      <p className="message info">{inspection.question}</p>
      <p>
        {opened.fileName}: {localCountText(inspection.physicalRows)} physical rows, {inspection.physicalColumns} columns,{' '}
        {localCountText(inspection.explicitCells)} explicit cells.
      </p>
      <p className="hint">
        Column letters and row numbers are physical source coordinates. Printed headings are shown literally. Number cells are
        shown as raw values, without date or money interpretation.
      </p>
      <div className="window-controls">
        <div className="field inline">
          <label htmlFor="legacy-row">Show source row</label>
          <input id="legacy-row" type="text" inputMode="numeric" value={field} disabled={off} onChange={(e) => setField(e.target.value)} />
        </div>
        <button type="button" disabled={off || !typedOk} onClick={() => show(Number(typed))}>
          Show rows
        </button>
        <button type="button" disabled={off || first <= 1} onClick={() => show(Math.max(1, first - rows.length))}>
          Previous rows
        </button>
        <button type="button" disabled={off || last >= inspection.physicalRows} onClick={() => show(last + 1)}>
          Next rows
        </button>
      </div>
      <p className="status" role="status">
        {reading ? 'Reading source rows.' : `Showing source rows ${first}–${last} of ${localCountText(inspection.physicalRows)}.`}
      </p>
      <div className="sheet-scroll">
        <table className="sheet-table wrap">
          <caption className="visually-hidden">Legacy source sheet</caption>
          <thead>
            <tr>
              <th scope="col" className="row-head">
                Source row
              </th>
              {columns.map((i) => (
                <th key={i} scope="col">
                  <span className="column-letter">{columnLetters(i)}</span>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.number}>
                <th scope="row" className="row-head">
                  {r.number}
                </th>
                {columns.map((i) => (
                  <td key={i}>{r.cells[i]?.text ?? ''}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
