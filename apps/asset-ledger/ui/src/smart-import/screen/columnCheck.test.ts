import { describe, expect, it } from 'vitest';
import type { ColumnGuide } from '../headers';
import { choose, differentHeadingsWarnings, headerRowText, initialSelections, noHeaderText, offeredColumns, sampleText, scanGuides, selectedField } from './columnCheck';

const guide = (sheetName: string, over: Partial<ColumnGuide> = {}): ColumnGuide => ({
  sheetName,
  headerRow: 3,
  headerValues: ['Code', 'Description', 'Class', 'Cost', '__column_5', '__column_6'],
  titleBandValues: [],
  originCol: 0,
  columnGuides: [
    { sheetName, columnIndex: 0, field: 'assetId', userAssigned: false },
    { sheetName, columnIndex: 1, field: 'description', userAssigned: false },
    { sheetName, columnIndex: 2, field: 'assetClass', userAssigned: false },
    { sheetName, columnIndex: 3, field: 'cost', userAssigned: false },
  ],
  sampleRows: [
    ['V1', 'Hilux', 'Vehicles', '100', '', 'note'],
    ['V2', 'Polo', 'Vehicles', '200', '', ''],
  ],
  ...over,
});

describe('the column check', () => {
  it('leaves out an empty-headed column without samples and offers one with a sample under its placeholder', () => {
    const offered = offeredColumns(guide('Vehicles'));
    expect(offered.map((c) => c.header)).toEqual(['Code', 'Description', 'Class', 'Cost', '__column_6']);
    expect(offered.map((c) => c.label)).toEqual(['Column 1 (A)', 'Column 2 (B)', 'Column 3 (C)', 'Column 4 (D)', 'Column 6 (F)']);
    expect(sampleText(offered[1]!)).toBe('Hilux · Polo');
    expect(sampleText({ index: 9, label: '', header: 'x', samples: [] })).toBe('-');
  });

  it('says "not found" for a sheet without a header row, and offers nothing of a sheet without header texts', () => {
    const headless = guide('Notes', { headerRow: null, headerValues: [], columnGuides: [] });
    expect(headerRowText(headless)).toBe('Header row: not found. ');
    expect(headerRowText(guide('Vehicles'))).toBe('Header row: 3. ');
    expect(offeredColumns(headless)).toEqual([]);
    expect(noHeaderText).toBe('Ledvik could not find a reliable header row on this sheet. It will be reviewed/excluded by the normal sheet review step.');
  });

  it('passes every header column of every sheet with its pick, reading ignore where nothing is picked', () => {
    const guides = [guide('Vehicles')];
    const selections = choose(initialSelections(guides, 'per_sheet'), 'per_sheet', ['Vehicles'], 'Vehicles', 4, 'location').selections;
    expect(scanGuides(guides, selections, 'per_sheet').map((g) => [g.columnIndex, g.field, g.userAssigned])).toEqual([
      [0, 'assetId', true],
      [1, 'description', true],
      [2, 'assetClass', true],
      [3, 'cost', true],
      [4, 'location', true],
      [5, 'ignore', true],
    ]);
  });

  it('in shared mode copies the first sheet picks but not its class column, and passes no class-column guide', () => {
    const guides = [guide('Vehicles'), guide('Computers', { columnGuides: [{ sheetName: 'Computers', columnIndex: 2, field: 'assetClass', userAssigned: false }] })];
    let selections = initialSelections(guides, 'shared');
    selections = choose(selections, 'shared', ['Vehicles', 'Computers'], 'Vehicles', 5, 'location').selections;
    expect(selectedField(selections, 'Computers', 5)).toBe('location');
    selections = choose(selections, 'shared', ['Vehicles', 'Computers'], 'Vehicles', 0, 'assetClass').selections;
    expect(selectedField(selections, 'Vehicles', 0)).toBe('assetClass');
    expect(selectedField(selections, 'Computers', 0)).toBe('assetId');
    const passed = scanGuides(guides, selections, 'shared');
    expect(passed.filter((g) => g.field === 'assetClass')).toEqual([]);
    expect(passed.filter((g) => g.sheetName === 'Computers').map((g) => [g.columnIndex, g.field])).toEqual([
      [1, 'description'],
      [2, 'ignore'],
      [3, 'cost'],
      [4, 'ignore'],
      [5, 'location'],
    ]);
  });
});

describe('sheets that take the first sheet\'s columns', () => {
  const swapped = guide('Furniture', { headerValues: ['Description', 'Code', 'Class', 'cost ', '__column_5'] });
  it.each<[string, ColumnGuide[], 'shared' | 'per_sheet', string[]]>([
    ['the same headings, spaced and cased apart', [guide('Vehicles'), guide('Computers', { headerValues: [' code', 'DESCRIPTION', 'Class', 'Cost', '__column_5', '__column_6'] })], 'shared', []],
    [
      'code and description swapped, a heading missing',
      [guide('Vehicles'), swapped],
      'shared',
      [
        'The headings of "Furniture" differ from those of "Vehicles", whose columns are used for it: Column 1 (A) is "Description" there but "Code" on "Vehicles"; Column 2 (B) is "Code" there but "Description" on "Vehicles". Check the columns of "Furniture", or answer "No, some sheets use different columns" to map each sheet separately.',
      ],
    ],
    ['each sheet mapped on its own', [guide('Vehicles'), swapped], 'per_sheet', []],
  ])('%s', (_what, guides, mode, warnings) => {
    expect(differentHeadingsWarnings(guides, mode)).toEqual(warnings);
  });
});
