import { describe, expect, it } from 'vitest';
import { book, sheet, stageBook } from './gridFixtures';
import { emptyImportState, importReducer, type ImportState } from './importState';

const heads = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)'];
const context = { fyEndMonth: 2, currentReportingYear: 2025 };

function staged(): ImportState {
  const { rows } = stageBook(
    book(
      sheet('Computer', [
        heads,
        ['C-1', 'Laptop', '2024-01-01', 900, 3],
        ['C-2', 'Tablet', '', 400, 3],
        ['C-3', '', '2024-01-01', 300, 3],
      ]),
    ),
    'strict',
  );
  return importReducer(emptyImportState, { type: 'SET_ROWS', rows, filename: 'a.xlsx', unmappedHeaders: [], parseErrors: [], validationContext: context });
}

describe('the staging area', () => {
  it('starts and clears empty, in legacy mode', () => {
    expect(emptyImportState).toEqual({ pendingImports: [], filename: null, unmappedHeaders: [], parseErrors: [], validationContext: undefined, importMode: 'legacy' });
    expect(importReducer(staged(), { type: 'CLEAR' })).toEqual(emptyImportState);
  });

  it('revalidates every row when the mode changes', () => {
    const strict = importReducer(staged(), { type: 'SET_MODE', mode: 'strict' });
    expect(strict.pendingImports.map((r) => r.status)).toEqual(['valid', 'error', 'error']);
    const legacy = importReducer(strict, { type: 'SET_MODE', mode: 'legacy' });
    expect(legacy.pendingImports.map((r) => r.status)).toEqual(['valid', 'review', 'error']);
  });

  it('revalidates an edited row in place, and discards rows', () => {
    const state = importReducer(staged(), { type: 'SET_MODE', mode: 'strict' });
    const fixed = { ...state.pendingImports[2]!, parsed: { ...state.pendingImports[2]!.parsed, name: 'Phone' }, userEdited: true };
    const edited = importReducer(state, { type: 'UPDATE_ROW', row: fixed });
    expect(edited.pendingImports.map((r) => [r.parsed.code, r.status])).toEqual([
      ['C-1', 'valid'],
      ['C-2', 'error'],
      ['C-3', 'valid'],
    ]);
    expect(importReducer(edited, { type: 'DISCARD_ERRORS' }).pendingImports.map((r) => r.parsed.code)).toEqual(['C-1', 'C-3']);
    expect(importReducer(edited, { type: 'DISCARD_ROW', id: edited.pendingImports[0]!.id }).pendingImports).toHaveLength(2);
  });
});
