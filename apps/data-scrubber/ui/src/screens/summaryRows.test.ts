import { describe, expect, it } from 'vitest';
import { warning_rows } from './SummaryScreen';

describe('warning_rows', () => {
  const groups = [
    { title: null, lines: [0] },
    { title: '3 numeric cells…', lines: [1, 2, 3] },
    { title: '2 formulas…', lines: [4, 5] },
  ];
  it.each<[string, number[], string[]]>([
    ['closed groups show their titles only', [], ['line 0', 'title 1', 'title 2']],
    ['an opened group shows each of its warnings after its title', [1], ['line 0', 'title 1', 'line 1 of 1', 'line 2 of 1', 'line 3 of 1', 'title 2']],
    ['both opened', [1, 2], ['line 0', 'title 1', 'line 1 of 1', 'line 2 of 1', 'line 3 of 1', 'title 2', 'line 4 of 2', 'line 5 of 2']],
  ])('%s', (_name, opened, expected) => {
    const rows = warning_rows(groups, new Set(opened)).map((row) =>
      row.kind === 'title' ? `title ${row.group}` : row.group === null ? `line ${row.line}` : `line ${row.line} of ${row.group}`,
    );
    expect(rows).toEqual(expected);
  });
});
