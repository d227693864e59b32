// Grids shaped as the native readers answer them, for the import's tests: a
// number's stored text and value, a date as "YYYY-MM-DD" (with its time of
// day) and a serial, a text with no number.

import type { CsvGrid, GridCell, GridSheet } from '../records';
import type { Asset } from '../model/asset';
import { stageWorkbook, type GridSheets, type ImportProgress, type ImportReadResult } from './reading';
import type { ImportMode } from './rows';

export type FixtureValue = string | number | { date: string };

const cellOf = (row: number, column: number, v: FixtureValue): GridCell =>
  typeof v === 'number'
    ? { row, column, text: String(v), number: v }
    : typeof v === 'string'
      ? { row, column, text: v, number: null }
      : { row, column, text: v.date, number: 45000 };

export function sheet(name: string, rows: FixtureValue[][], hidden = false): GridSheet {
  const cells: GridCell[] = [];
  rows.forEach((r, i) => r.forEach((v, c) => v !== '' && cells.push(cellOf(i + 1, c + 1, v))));
  return { name, cells, hidden, merges: [] };
}

export const book = (...sheets: GridSheet[]): GridSheets => ({ sheets });

export function csv(lines: string[][], refusal: CsvGrid['refusal'] = null): CsvGrid {
  return { sheets: [{ name: '', cells: sheet('', lines).cells }], refusal };
}

export const fixtureContext = { fyEndMonth: 2, currentReportingYear: 2025 };

/** Runs a staging generator without waiting, giving its result and every progress value. */
export function runToEnd(gen: Generator<ImportProgress, ImportReadResult, void>): { result: ImportReadResult; progress: ImportProgress[] } {
  const progress: ImportProgress[] = [];
  for (;;) {
    const step = gen.next();
    if (step.done) return { result: step.value, progress };
    progress.push(step.value);
  }
}

export const stageBook = (grid: GridSheets, mode: ImportMode = 'strict', assets: readonly Asset[] = []): ImportReadResult =>
  runToEnd(stageWorkbook(grid, assets, fixtureContext, mode)).result;
