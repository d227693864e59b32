import { describe, expect, it } from 'vitest';
import {
  candidateLabel,
  columnCandidates,
  copyGuidesToSheets,
  rejectAsDepreciationTerm,
  selectColumnField,
  selectForSheets,
  sharedSelections,
  type CandidateRow,
  type ColumnSelections,
} from './columns';

describe('recording a column choice', () => {
  it.each<[string, ColumnSelections, number, string, ColumnSelections, string | undefined]>([
    [
      'a field moved to another column',
      { 'Assets:5': 'cost', 'Assets:1': 'description' },
      3,
      'cost',
      { 'Assets:5': 'ignore', 'Assets:1': 'description', 'Assets:3': 'cost' },
      'Moved Cost from Column 6 (F) to Column 4 (D).',
    ],
    ['a rate clears the life column', { 'Assets:7': 'usefulLife' }, 8, 'depreciationRate', { 'Assets:7': 'ignore', 'Assets:8': 'depreciationRate' }, undefined],
    ['another sheet keeps its column', { 'Other:5': 'cost' }, 3, 'cost', { 'Other:5': 'cost', 'Assets:3': 'cost' }, undefined],
    ['a field for many columns', { 'Assets:2': 'location' }, 3, 'location', { 'Assets:2': 'location', 'Assets:3': 'location' }, undefined],
    ['ignore is stored', { 'Assets:3': 'cost' }, 3, 'ignore', { 'Assets:3': 'ignore' }, undefined],
  ])('%s', (_name, before, column, field, after, message) => {
    const choice = selectColumnField(before, 'Assets', column, field);
    expect(choice.selections).toEqual(after);
    expect(choice.helperMessage).toBe(message);
  });

  it('reports the column a field left', () => {
    expect(selectColumnField({ 'Assets:5': 'cost' }, 'Assets', 3, 'cost')).toMatchObject({ movedFromColumn: 5, movedFieldLabel: 'Cost' });
  });

  it.each<[string, string, ColumnSelections]>([
    ['a class column on the first sheet only', 'assetClass', { 'Cars:2': 'assetClass' }],
    ['any other field on every sheet', 'cost', { 'Cars:2': 'cost', 'Laptops:2': 'cost' }],
  ])('%s', (_name, field, want) => {
    expect(selectForSheets({}, ['Cars', 'Laptops'], 2, field).selections).toEqual(want);
  });

  const guides = [
    { sheetName: 'Cars', columnGuides: [{ sheetName: 'Cars', columnIndex: 0, field: 'description', userAssigned: true }, { sheetName: 'Cars', columnIndex: 4, field: 'assetClass', userAssigned: true }] },
    { sheetName: 'Laptops', columnGuides: [{ sheetName: 'Laptops', columnIndex: 1, field: 'description', userAssigned: false }, { sheetName: 'Laptops', columnIndex: 6, field: 'assetClass', userAssigned: false }] },
  ];
  it('shares the first sheet choices and keeps each class column', () => {
    expect(sharedSelections(guides)).toEqual({ 'Cars:0': 'description', 'Cars:4': 'assetClass', 'Laptops:0': 'description', 'Laptops:6': 'assetClass' });
    expect(copyGuidesToSheets(guides, 'Cars', ['Laptops'])).toEqual([{ sheetName: 'Laptops', columnIndex: 0, field: 'description', userAssigned: true }]);
  });
});

const rows = (records: Record<string, string>[]): CandidateRow[] => records.map((rawRow) => ({ rawRow, rowType: 'asset' }));

describe('column candidates', () => {
  it.each<[string, string[], string | undefined]>([
    ['Purchase date', ['2024-03-01', '2023-01-05'], 'This column contains dates. Dates can never be used as a useful life or depreciation rate.'],
    ['Value', ['R 1 200', 'R 3 400'], 'This column looks like a cost/book-value amount, not a useful life or rate.'],
    ['Depreciation Mar 2024', ['12', '40'], 'This column looks like a depreciation amount, not a useful life or rate.'],
    ['Acc dep', ['4', '5'], 'This column looks like a depreciation amount, not a useful life or rate.'],
    ['Amount', ['1 200', '3 400'], 'This column looks like a cost/book-value amount, not a useful life or rate.'],
    ['Figures', ['450', '900', '1200'], 'This column looks like a cost/book-value amount, not a useful life or rate.'],
    ['Rate %', ['20', '10'], undefined],
    ['Life', ['5', '10'], undefined],
  ])('useful life from %s', (heading, values, reason) => {
    const r = rejectAsDepreciationTerm(heading, values);
    expect(r.rejected ? r.reason : undefined).toBe(reason);
  });

  it('ranks the useful-life columns and rejects dates and rand amounts', () => {
    const candidates = columnCandidates({
      rows: rows([
        { Description: 'Laptop', 'Purchase date': '2024-03-01', Cost: 'R 1 200', 'Rate %': '20' },
        { Description: 'Desk', 'Purchase date': '2023-01-05', Cost: 'R 3 400', 'Rate %': '10' },
      ]),
      selectedField: 'usefulLife',
      sheetMapping: { usefulLife: 3 },
    });
    expect(candidates[0]).toMatchObject({ header: 'Rate %', inferredField: 'depreciationRate', isRecommended: true, isCurrentMapping: true, excelColumn: 'D', columnNumber: 4 });
    expect(candidateLabel(candidates[0]!)).toBe('Depreciation rate / %');
    const rejected = Object.fromEntries(candidates.filter((c) => c.hardRejectedForDepreciationTerms).map((c) => [c.header, c.depreciationTermRejectReason]));
    expect(rejected).toEqual({
      'Purchase date': 'This column contains dates. Dates can never be used as a useful life or depreciation rate.',
      Cost: 'This column looks like a cost/book-value amount, not a useful life or rate.',
    });
  });

  it('ranks disposals far below the cost price and recommends equal best scores', () => {
    const candidates = columnCandidates({
      rows: rows([
        { Description: 'Laptop', Disposals: '500', 'Cost price': '1200', 'Cost price ': '1200' },
        { Description: 'Desk', Disposals: '0', 'Cost price': '3400', 'Cost price ': '3400' },
      ]),
      selectedField: 'cost',
    });
    const score = Object.fromEntries(candidates.map((c) => [c.header, c.recommendationScore]));
    expect(score['Cost price']! - score.Disposals!).toBeGreaterThan(300);
    expect(candidates.filter((c) => c.isRecommended).map((c) => c.header)).toEqual(['Cost price', 'Cost price ']);
    expect(candidateLabel(candidates[0]!)).toBe('Likely Cost');
  });

  it('takes the columns from the asset rows, not from a title band above the headings', () => {
    const candidates = columnCandidates({
      rows: [
        { rawRow: { value: 'Fixed asset register as at 28 February 2025' }, rowType: 'metadata' },
        { rawRow: { Code: 'CE-1', Cost: '', 'Original amount': '24000' }, rowType: 'asset' },
        { rawRow: { Code: 'CE-2', Cost: '', 'Original amount': '8000' }, rowType: 'asset' },
      ],
      selectedField: 'cost',
    });
    expect(candidates.map((c) => [c.columnIndex, c.header]).sort()).toEqual([
      [0, 'Code'],
      [1, 'Cost'],
      [2, 'Original amount'],
    ]);
    expect(candidates.find((c) => c.columnIndex === 2)!.sampleValues).toEqual(['24000', '8000']);
  });

  it('leaves out a generated column without samples and names an unnamed one', () => {
    const candidates = columnCandidates({
      rows: [{ rawRow: { Description: 'Laptop', __column_2: '', '': 'x' } }, { rawRow: { Description: 'Desk', __column_2: '', '': 'y' } }],
      selectedField: 'description',
    });
    expect(candidates.map((c) => c.header)).toEqual(['Description', 'Column 3']);
    expect(candidates[0]).toMatchObject({ inferredField: 'description', dataShape: 'mostly_text', isRecommended: true });
  });

  it.each<[string, string]>([
    ['Useful life (months)', 'Useful life (months)'],
    ['Useful life (years)', 'Useful life (years)'],
    ['Dep rate', 'Depreciation rate / %'],
    ['RUL', 'Depreciation term'],
  ])('labels %s', (header, label) => {
    const [c] = columnCandidates({ rows: rows([{ [header]: '5' }]), selectedField: 'usefulLife' });
    expect(candidateLabel(c!)).toBe(label);
  });
});
