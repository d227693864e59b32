// The summary's warnings gathered for reading: the warnings of one kind in
// one column of one sheet stand together under a line that names the kind,
// the column and how many there are; every other warning stands alone.

import { countOf } from '@ledvik/ui-shared/display';
import type { WorkbookWarning } from '../project';
import type { ExportReplacer } from './replacer';
import type { WarningGroup, WorkbookExportResult } from './records';

/** What the warnings of each kind that name a cell are, counted: the singular and the plural. */
const KIND_WORDS: Readonly<Record<string, [string, string]>> = {
  'numeric-cell-replaced': ['numeric cell replaced with its placeholder', 'numeric cells replaced with their placeholders'],
  'formula-flattened': ['formula flattened to a plain value', 'formulas flattened to plain values'],
  'formula-string-literal': ['formula holding text', 'formulas holding text'],
  'shared-formula-broken': ['broken shared formula', 'broken shared formulas'],
  'invalid-date': ['cell holding a date or number that is not a real value', 'cells holding dates or numbers that are not real values'],
  'invalid-formula-result': ['formula whose cached result is not a real value', 'formulas whose cached results are not real values'],
};

const kindWords = (code: string, count: number): string => {
  const words = KIND_WORDS[code];
  if (words) return `${count.toLocaleString('en-US')} ${count === 1 ? words[0] : words[1]}`;
  return countOf(count, `"${code}" warning`);
};

/** The column letters of an A1 address. */
const columnOf = (cell: string) => /^[A-Za-z]+/u.exec(cell)?.[0]?.toUpperCase() ?? '';

interface Gathering {
  code: string;
  /** The workbook's safe copy's name. */
  file: string;
  sheet: string;
  column: string;
  lines: number[];
}

/**
 * Every workbook warning's line for the summary (its message with approved
 * values replaced) and the groups they are shown in; `first` is the index
 * in the summary's warnings that the first line takes.
 */
export function summary_warning_lines(
  results: readonly WorkbookExportResult[],
  replacer: Pick<ExportReplacer, 'apply'>,
  first: number,
): { lines: string[]; groups: WarningGroup[] } {
  const lines: string[] = [];
  // Groups in the order of their first warning; a warning alone has no key.
  const order: (Gathering | number)[] = [];
  const byKey = new Map<string, Gathering>();
  for (const [workbook, result] of results.entries()) {
    for (const warning of result.warnings as readonly WorkbookWarning[]) {
      const index = first + lines.length;
      lines.push(replacer.apply(warning.message).text);
      const column = warning.cell === undefined ? '' : columnOf(warning.cell);
      if (warning.sheet === undefined || column === '') {
        order.push(index);
        continue;
      }
      const key = `${workbook}\u0000${warning.code}\u0000${warning.sheet}\u0000${column}`;
      let gathering = byKey.get(key);
      if (!gathering) {
        gathering = { code: warning.code, file: result.sanitizedFileName, sheet: warning.sheet, column, lines: [] };
        byKey.set(key, gathering);
        order.push(gathering);
      }
      gathering.lines.push(index);
    }
  }
  const groups = order.map((item): WarningGroup => {
    if (typeof item === 'number') return { title: null, lines: [item] };
    if (item.lines.length === 1) return { title: null, lines: item.lines };
    const sheet = replacer.apply(item.sheet).text;
    return { title: `${kindWords(item.code, item.lines.length)} in column ${item.column} of ${sheet} (${item.file})`, lines: item.lines };
  });
  return { lines, groups };
}

/** Each of `count` warnings from `first` on, shown alone. */
export function single_warnings(first: number, count: number): WarningGroup[] {
  return Array.from({ length: count }, (_, at) => ({ title: null, lines: [first + at] }));
}
