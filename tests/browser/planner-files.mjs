// Small input files for the planner's browser journeys, written by the
// journey itself: workbooks through python3-openpyxl, CSV as text; and a
// sheet of a workbook a program wrote, read back the same way.

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const workbookScript = `
import json, sys
from openpyxl import Workbook
from openpyxl.styles import Font
spec = json.load(sys.stdin)
wb = Workbook()
wb.remove(wb.active)
for sheet in spec["sheets"]:
    ws = wb.create_sheet(sheet["name"])
    for row in sheet["rows"]:
        ws.append(row)
    for r in sheet.get("bold", []):
        ws.cell(row=r, column=1).font = Font(bold=True)
wb.save(spec["path"])
`;

/**
 * Writes an xlsx with the given sheets, each a name and its rows (arrays of
 * cells: a string, a number, a boolean or null for an empty cell), and
 * optionally `bold`, the 1-based rows whose first cell is bold.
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

const sheetScript = `
import json, sys, datetime
from openpyxl import load_workbook
sheet = load_workbook(sys.argv[1], read_only=True, data_only=True)[sys.argv[2]]
def cell(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v
print(json.dumps([[cell(v) for v in row] for row in sheet.iter_rows(values_only=True)]))
`;

/** The rows of one sheet of an xlsx (arrays of cell values: text, number, boolean, an ISO date or null). */
export function readSheet(path, sheetName) {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', sheetScript, path, sheetName], { encoding: 'utf8' }));
}
