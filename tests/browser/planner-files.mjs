// Small input files for the planner's browser journeys, written by the
// journey itself: workbooks through python3-openpyxl, CSV as text.

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const workbookScript = `
import json, sys
from openpyxl import Workbook
spec = json.load(sys.stdin)
wb = Workbook()
wb.remove(wb.active)
for sheet in spec["sheets"]:
    ws = wb.create_sheet(sheet["name"])
    for row in sheet["rows"]:
        ws.append(row)
wb.save(spec["path"])
`;

/**
 * Writes an xlsx with the given sheets, each a name and its rows (arrays of
 * cells: a string, a number, a boolean or null for an empty cell).
 */
export function writeWorkbook(path, sheets) {
  execFileSync('/usr/bin/python3', ['-c', workbookScript], { input: JSON.stringify({ path, sheets }) });
  return path;
}

/** Writes rows as CSV, quoting a cell that holds a comma, a quote or a line break. */
export function writeCsv(path, rows) {
  const cell = (v) => {
    const s = v === null || v === undefined ? '' : String(v);
    return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
  };
  writeFileSync(path, rows.map((row) => row.map(cell).join(',')).join('\r\n') + '\r\n');
  return path;
}
