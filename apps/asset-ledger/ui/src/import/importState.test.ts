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
    expect(emptyImportState).toEqual({
      pendingImports: [],
      filename: null,
      unmappedHeaders: [],
      parseErrors: [],
      validationContext: undefined,
      customClasses: [],
      importMode: 'legacy',
    });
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

describe('a workbook with custom classes', () => {
  // The class column names the workbook's own classes: "Computer" was kept
  // as a custom class under the standard class's name, so it needs no
  // residual value, and "Tools & Moulds" is no standard class at all.
  const classHeads = ['Reference/Code', 'Description', 'Asset Class', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)', 'Residual Value'];
  const grid = book(
    sheet('Register', [
      classHeads,
      ['T-1', 'Laptop', 'Computer', '2024-01-01', 900, 3, ''],
      ['T-2', 'Mould', 'Tools & Moulds', '2024-01-01', 400, 3, 0],
      ['T-3', 'Drill', 'Tools & Moulds', '2024-01-01', 300, 3, ''],
    ]),
    sheet('Smart Import Decisions', [['Action'], ['Created custom asset class (Computer)'], ['Created custom asset class (Tools & Moulds)']]),
    sheet('Smart Import Custom Classes', [['Sheet Name', 'Custom Asset Class'], ['Computers', 'Computer'], ['Tools', 'Tools & Moulds']]),
  );
  const read = stageBook(grid, 'strict');
  const verdicts = (s: ImportState) => s.pendingImports.map((r) => [r.parsed.code, r.parsed.assetClass, r.status, r.errors.map((e) => e.message)]);
  const stagedVerdicts = [
    ['T-1', 'Computer', 'valid', []],
    ['T-2', 'Tools & Moulds', 'valid', []],
    ['T-3', 'Tools & Moulds', 'valid', []],
  ];
  const start = () =>
    importReducer(emptyImportState, {
      type: 'SET_ROWS',
      rows: read.rows,
      filename: 'register.xlsx',
      unmappedHeaders: read.unmappedHeaders,
      parseErrors: read.parseErrors,
      validationContext: context,
      customClasses: read.customClasses,
    });

  it('stages its rows in their classes and keeps the classes', () => {
    expect(read.customClasses).toEqual(['Computer', 'Tools & Moulds']);
    expect(verdicts(start())).toEqual(stagedVerdicts);
    expect(start().customClasses).toEqual(['Computer', 'Tools & Moulds']);
  });

  it.each<[string, (s: ImportState) => ImportState]>([
    ['a change to strict mode', (s) => importReducer(s, { type: 'SET_MODE', mode: 'strict' })],
    ['a change to legacy mode and back', (s) => importReducer(importReducer(s, { type: 'SET_MODE', mode: 'legacy' }), { type: 'SET_MODE', mode: 'strict' })],
    [
      'an edit of each row',
      (s) =>
        s.pendingImports.reduce(
          (state, row) => importReducer(state, { type: 'UPDATE_ROW', row: { ...row, parsed: { ...row.parsed, name: `${row.parsed.name} (checked)` }, userEdited: true } }),
          s,
        ),
    ],
    [
      // The row editor's "Choose a class" saves the row without a category;
      // its class column then names its class again, as when it was staged.
      'an edit that leaves the category unchosen',
      (s) =>
        s.pendingImports.reduce((state, row) => {
          const parsed = { ...row.parsed };
          delete parsed.assetClass;
          return importReducer(state, { type: 'UPDATE_ROW', row: { ...row, parsed, userEdited: true } });
        }, s),
    ],
  ])('checks every row with them again after %s', (_name, act) => {
    expect(verdicts(act(start()))).toEqual(stagedVerdicts);
  });
});
