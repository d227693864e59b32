// Small registers scanned for real, and the review state a scan starts with.

import type { AnswerSheet } from '../headers';
import type { ReadWorkbook, WorkbookReading } from '../preflight';
import { scanWorkbook } from '../scan';
import { reviewStateOf, type ReviewState } from './state';

export type Grid = readonly (readonly string[])[];

export function answerSheet(name: string, grid: Grid): AnswerSheet {
  const cells: AnswerSheet['cells'][number][] = [];
  grid.forEach((row, r) => row.forEach((text, c) => text !== '' && cells.push({ row: r + 1, column: c + 1, text, number: null })));
  return { name, cells, hidden: false, merges: [] };
}

export function reader(sheets: readonly AnswerSheet[]): ReadWorkbook {
  return async (request) => {
    const reading: WorkbookReading = {
      sheets: sheets.filter((s) => !request.leaveOut.includes(s.name)),
      facts: { format: 'xlsx', sharedStringsBytes: 0, xmlBytes: 0, sheets: sheets.map((s) => ({ name: s.name, part: '', hidden: false, partBytes: 0, rowEstimate: 0 })) },
    };
    return { ok: true, reading };
  };
}

/** The review state of a workbook of the given sheets, take-on date confirmed. */
export async function stateOf(sheets: Readonly<Record<string, Grid>>, takeOn = '2024-02-29'): Promise<ReviewState> {
  const scan = await scanWorkbook('register.xlsx', reader(Object.entries(sheets).map(([name, grid]) => answerSheet(name, grid))), { takeOnDate: takeOn });
  return reviewStateOf({ scan, scanDate: '2024-03-10', confirmedTakeOnDate: takeOn });
}

export const rowAt = (state: ReviewState, sheet: string, sourceRow: number) => {
  const r = state.rows.find((x) => x.sourceSheet === sheet && x.sourceRow === sourceRow);
  if (!r) throw new Error(`no row ${sheet}!${sourceRow}`);
  return r;
};
