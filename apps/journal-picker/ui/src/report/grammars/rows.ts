// What the heading-led grammars share: the heading normaliser, the texts of a
// row, the preamble dispositions, the helper-error observations and the
// capped helper-error warnings.

import type { ReportIssue } from '../journalValues';
import { is_error_cell } from '../legacyGrammars';
import type { Grid, ReportCell } from '../reportGrid';
import type { RowDisposition } from '../evidence/receipt';

/** Trimmed, lower-cased, white space collapsed, and one trailing mark of `marks` dropped. */
export function normalise_heading(text: string, marks: string): string {
  const collapsed = text.trim().toLowerCase().replace(/\s+/g, ' ');
  const last = collapsed.slice(-1);
  return last !== '' && marks.includes(last) ? collapsed.slice(0, -1).trimEnd() : collapsed;
}

/** The non-empty texts of a row joined with single spaces. */
export const row_text = (row: readonly ReportCell[]): string =>
  row
    .map((cell) => cell.text)
    .filter((text) => text !== '')
    .join(' ');

export const cell_at = (row: readonly ReportCell[] | undefined, column: number | null): ReportCell | undefined =>
  column === null || row === undefined ? undefined : row[column - 1];

export const text_at = (row: readonly ReportCell[] | undefined, column: number | null): string => cell_at(row, column)?.text ?? '';

export const or_none = (text: string): string | null => (text === '' ? null : text);

/** One "blank" disposition per grid row, with the non-blank rows above `firstRow` as preamble. */
export function blank_dispositions(grid: Grid, firstRow: number): RowDisposition[] {
  return grid.map((row, index) => {
    const description = index + 1 < firstRow ? row_text(row) : '';
    return description !== '' ? { row: index + 1, disposition: 'preamble', description } : { row: index + 1, disposition: 'blank' };
  });
}

/** A test of whether a row repeats the heading: every cell, normalised, equals the heading's cell in the same column. */
export function heading_repeat_test(heading: readonly ReportCell[], marks: string): (row: readonly ReportCell[]) => boolean {
  const expected = heading.map((cell) => normalise_heading(cell.text, marks));
  return (row) => {
    const width = Math.max(row.length, expected.length);
    for (let i = 0; i < width; i += 1) {
      if (normalise_heading(row[i]?.text ?? '', marks) !== (expected[i] ?? '')) return false;
    }
    return true;
  };
}

/** The observations of the row's error cells outside `selected` (1-based columns). */
export function helper_observations(row: readonly ReportCell[], selected: ReadonlySet<number>): string[] {
  const notes: string[] = [];
  row.forEach((cell, index) => {
    if (!selected.has(index + 1) && cell.text !== '' && is_error_cell(cell.text)) {
      notes.push(`Optional unselected helper at column ${index + 1} contains ${cell.text}.`);
    }
  });
  return notes;
}

export const HELPER_WARNING_LIMIT = 40;

/** Counts the rows with helper errors: a warning for each of the first 40, then one summary. */
export class HelperWarnings {
  count = 0;

  constructor(private readonly issues: ReportIssue[]) {}

  /** Counts one row and warns for it while under the limit. */
  note(row: number, message: string): void {
    this.count += 1;
    if (this.count <= HELPER_WARNING_LIMIT) this.issues.push({ row, message });
  }

  /** The summary warning, when more rows were counted than were listed. */
  finish(row: number, summary: (count: number) => string): void {
    if (this.count > HELPER_WARNING_LIMIT) this.issues.push({ row, message: summary(this.count) });
  }
}
