// Test fixtures: grids written as rows of field texts, read the way a CSV
// report's fields are.
import { csv_cell, type Grid } from './reportGrid';

export const gridOf = (rows: string[][]): Grid => rows.map((row) => row.map(csv_cell));

/** The CSV text of rows of fields, one record a line. */
export const csvOf = (rows: string[][]): string => rows.map((row) => row.join(',')).join('\n');
