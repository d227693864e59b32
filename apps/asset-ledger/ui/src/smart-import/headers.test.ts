import { describe, expect, it } from 'vitest';
import {
  applyUserColumnGuides,
  buildColumnGuide,
  buildSheetMapping,
  buildSheetReview,
  costCandidates,
  costHeaderStrength,
  findHeaderRow,
  gridOfSheet,
  headerTexts,
  inferColumns,
  readChargeBand,
  type Grid,
} from './headers';
import { matchRoles } from './roles';

const mappingOf = (sheetName: string, grid: Grid) => {
  const index = findHeaderRow(grid);
  const headers = headerTexts(grid, index);
  const fields = inferColumns(headers, grid, index, matchRoles(headers));
  return buildSheetMapping(sheetName, index + 1, headers, fields, grid.slice(index + 1), false);
};

describe('header row', () => {
  it('keeps the earlier of two rows that score the same, and takes a later row that scores more', () => {
    const title = ['Asset description', 'Cost price'];
    expect(findHeaderRow([title, ['Description', 'Cost'], ['Laptop', '1000']])).toBe(0);
    expect(findHeaderRow([title, ['Description', 'Cost', 'Purchase date'], ['Laptop', '1000', '2024-01-01']])).toBe(1);
    expect(findHeaderRow([['ACME (Pty) Ltd'], ['Fixed asset register'], ['Laptop', '1000']])).toBe(-1);
  });

  it('makes empty and repeated headings unique', () => {
    expect(headerTexts([['Description', '', 'Cost', 'Cost', 'Cost']], 0)).toEqual(['Description', '__column_2', 'Cost', 'Cost 2', 'Cost 3']);
  });
});

describe('cost column', () => {
  it.each<[string, number]>([
    ['Disposals', -200],
    ['Cost disposals', -200],
    ['Cost price', 100],
    ['Cost (excl. VAT)', 100],
    ['Original cost', 90],
    ['Cost 2024-02-29', 95],
    ['Opening cost 2023-02-28', 70],
    ['Closing cost', 90],
    ['Cost end of year', 92],
    ['Opening cost', 40],
    ['Cost', 65],
    ['Amount', 35],
    ['Description', -60],
  ])('%s has strength %i', (header, strength) => {
    expect(costHeaderStrength(header)).toBe(strength);
  });

  it('never takes a column headed Disposals, however numeric', () => {
    const grid = [['Description', 'Disposals', 'Purchase date'], ...['1', '2', '3'].map((n) => [`Laptop ${n}`, `${n}000`, '2024-01-01'])];
    expect(costCandidates(grid[0]!, grid.slice(1), [0])).toEqual([]);
    expect(inferColumns(grid[0]!, grid, 0, matchRoles(grid[0]!)).cost).toBeUndefined();
  });

  it('scores "Cost price" beside the description over five positive values', () => {
    const rows = ['5000', '8000', '10000', '12000', '15000'].map((v, i) => [`Asset ${i}`, v]);
    const [best] = costCandidates(['Description', 'Cost price'], rows, [0]);
    expect(best!.header).toBe('Cost price');
    expect(best!.score).toBeCloseTo(320.0001, 4);
    expect(best!.reason).toBe('strong cost header; near description/date/life fields; mostly numeric values');
  });

  it('takes no cost from two undated cost columns of equal strength and data', () => {
    const grid = [['Description', 'Cost', 'Cost'], ['Laptop', '1000', '1000'], ['Desk', '2500', '2500']];
    const mapping = mappingOf('Computers', grid);
    expect(mapping.columns.cost).toBeUndefined();
    expect(mapping.costAmbiguity?.candidates.map((c) => c.header)).toEqual(['Cost', 'Cost 2']);
    expect(mapping.warnings).toContain(
      'Multiple cost columns look plausible (Cost and Cost 2). Ledvik will not guess — choose the master-register cost column in guided mapping or the review fix.',
    );
  });

  it('warns when a detected cost is challenged within 18 points, unless the user chose it', () => {
    const headers = ['Description', 'Asset cost', 'Cost price'];
    const rows = [['Laptop', '1000', '1000'], ['Desk', '2500', '2500']];
    const fields = { description: 'Description', cost: 'Asset cost' };
    const warning = 'Cost mapped to Asset cost, but Cost price also looks plausible. Review the mapping if values look wrong.';
    const detected = buildSheetMapping('Computers', 1, headers, fields, rows, false);
    expect(detected.columns.cost).toBe(1);
    expect(detected.warnings).toContain(warning);
    expect(detected.costAmbiguity?.warning).toBe(warning);
    expect(buildSheetMapping('Computers', 1, headers, fields, rows, true).warnings).not.toContain(warning);
  });
});

describe('roles from samples and the user', () => {
  it('finds description, date and reference from the sample values when no heading names them', () => {
    const grid = [
      ['Code', 'Item text', 'Bought', 'Cost'],
      ['FA-001', 'Dell laptop', '2023-04-01', '15000'],
      ['FA-002', 'Office desk', '2022-07-15', '4200'],
    ];
    const fields = inferColumns(grid[0]!, grid, 0, matchRoles(grid[0]!));
    expect(fields).toMatchObject({ assetId: 'Code', description: 'Item text', purchaseDate: 'Bought', cost: 'Cost' });
  });

  it.each<[string, string[][], Record<string, string | undefined>]>([
    [
      'headings no description or location heading names',
      [
        ['Reg No', 'Make & Model', 'Colour', 'Purchase Date', 'Cost'],
        ['MV-01', 'Ford Ranger 2.0 XLT', 'White', '2021-03-01', '450000'],
        ['MV-02', 'Toyota Hilux 2.4 GD-6', 'Silver', '2022-06-15', '520000'],
      ],
      { description: undefined, location: undefined },
    ],
    [
      'a column without a heading',
      [
        ['', 'Odometer', 'Purchase Date', 'Cost'],
        ['Ford Ranger 2.0 XLT', '120000', '2021-03-01', '450000'],
        ['Toyota Hilux 2.4 GD-6', '80000', '2022-06-15', '520000'],
      ],
      { description: '__column_1' },
    ],
  ])('reads the description from sample values only in a column without a heading: %s', (_what, grid, expected) => {
    const headers = headerTexts(grid, 0);
    const fields = inferColumns(headers, grid, 0, matchRoles(headers));
    for (const [field, heading] of Object.entries(expected)) expect(fields[field]).toBe(heading);
    expect(mappingOf('Motor Vehicles', grid).warnings.includes('Description column was not detected.')).toBe(expected.description === undefined);
  });

  it('keeps a cost heading only the balance reading knows', () => {
    const grid = [['Beskrywing', 'Kosprys', 'Aankoopdatum'], ['Trekker', '250000', '2020-03-01'], ['Ploeg', '45000', '2021-07-15']];
    expect(inferColumns(grid[0]!, grid, 0, matchRoles(grid[0]!)).cost).toBe('Kosprys');
  });

  it('drops the detected class column once the user maps only the description', () => {
    const headers = ['Class', 'Name', 'Cost'];
    const fields = { assetClass: 'Class', description: 'Class', cost: 'Cost' };
    const guides = [{ sheetName: 'Assets', columnIndex: 1, field: 'description', userAssigned: true }];
    expect(applyUserColumnGuides('Assets', headers, fields, guides)).toEqual({ description: 'Name', cost: 'Cost' });
    expect(applyUserColumnGuides('Other', headers, fields, guides)).toEqual(fields);
    const withClass = [...guides, { sheetName: 'Assets', columnIndex: 0, field: 'assetClass', userAssigned: true }];
    expect(applyUserColumnGuides('Assets', headers, fields, withClass)).toEqual({ assetClass: 'Class', description: 'Name', cost: 'Cost' });
  });
});

describe('depreciation charge band', () => {
  const grid = (dates: string[], labels: string[]): Grid => [['Description', 'Cost', ...dates], ['', '', ...labels]];
  it('needs two labelled dated columns whose dates increase', () => {
    expect(readChargeBand(grid(['2024-03-31', '2024-03-31'], ['Depreciation charge', 'Depreciation charge']), 0)).toBeUndefined();
    expect(readChargeBand(grid(['2024-03-31'], ['Depreciation charge']), 0)).toBeUndefined();
    expect(readChargeBand(grid(['2024-02-29', '2025-02-28'], ['Depreciation charge', 'Depreciation charge']), 0)).toEqual({
      columnIndices: [2, 3],
      sourceHeaders: ['2024-02-29', '2025-02-28'],
      sourcePeriodStart: '2024-02-29',
      sourcePeriodEnd: '2025-02-28',
      companionHeaderRow: 2,
      sourceLabel: 'Depreciation charge',
    });
    expect(readChargeBand(grid(['2024-02-29', '2025-02-28'], ['Dep. charge', 'Depr charge']), 0)?.sourceLabel).toBe('Depreciation Charge');
  });
});

describe('sheet review', () => {
  const master = [['Asset code', 'Description', 'Purchase date', 'Cost'], ['FA1', 'Laptop', '2024-01-01', '1000']];
  const bare = [['Total', '1000']];
  it.each<[string, Grid, string, string, string]>([
    ['Computers', master, 'asset_listing', 'include', 'Sheet contains asset-master headers and the sheet name matches a Ledvik asset class.'],
    ['Sheet1', master, 'asset_listing', 'review', 'Sheet contains asset-like headers but has a generic/noisy sheet name, so Ledvik asks before including it.'],
    ['Register', master, 'asset_listing', 'include', 'Sheet contains credible asset-master headers and was included for review/import.'],
    ['Journals', master, 'movement_register', 'exclude', 'Ledvik detected a movement or roll-forward register.'],
    ['Old register', master, 'notes_metadata', 'exclude', 'Sheet looks like an old roll-forward copy and was excluded by default.'],
    ['Read me', bare, 'notes_metadata', 'exclude', 'Sheet appears to contain notes, instructions, expected results, or test metadata and was excluded by default.'],
    ['Depreciation 2024', bare, 'depreciation_summary', 'exclude', 'Sheet appears to be a depreciation summary and was excluded by default.'],
    ['Tax recon', bare, 'tax_reconciliation', 'exclude', 'Sheet appears to be a tax or reconciliation sheet and was excluded by default.'],
    ['Pivot', bare, 'summary', 'exclude', 'Sheet appears to be a summary/reporting sheet and was excluded by default.'],
    ['Motor Vehicles', bare, 'asset_listing', 'include', 'Sheet name matches a Ledvik asset class.'],
    ['Stuff', bare, 'unknown', 'review', 'Sheet needs review before rows are included.'],
  ])('sheet %s', (name, grid, sheetType, action, reason) => {
    const review = buildSheetReview(name, grid, mappingOf(name, grid));
    expect(review).toMatchObject({ sheetType, action, defaultAction: action });
    expect(review.reason.startsWith(reason)).toBe(true);
    expect(review.warnings[0] === review.reason).toBe(action !== 'include');
  });

  it('excludes a posting extract and a roll-forward found in its first rows', () => {
    const posting = [['FA No', 'Description', 'FA Posting Date', 'FA Posting Type', 'Amount'], ['FA1', 'Laptop', '2024-01-01', 'Acquisition', '1000']];
    expect(buildSheetReview('Data', posting, mappingOf('Data', posting)).reason).toBe(
      'This sheet is a posting extract (posting type and amount per row), not an asset master. It was excluded by default.',
    );
    const rollForward = [['Class', 'Opening balance', 'Additions', 'Closing balance'], ['Computers', '10', '5', '15']];
    expect(buildSheetReview('Assets', rollForward, mappingOf('Assets', rollForward)).sheetType).toBe('movement_register');
  });

  it('names the class of a class-named sheet', () => {
    expect(buildSheetReview('Computers', master, mappingOf('Computers', master)).detectedClass).toBe('Computer');
    expect(buildSheetReview('Register', master, mappingOf('Register', master)).detectedClass).toBeUndefined();
  });
});

describe('column guides', () => {
  it('gives the grid of an answer sheet and its guide', () => {
    const grid = gridOfSheet({
      name: 'Computers',
      cells: [
        { row: 1, column: 2, text: 'ACME (Pty) Ltd', number: null },
        { row: 3, column: 2, text: 'Description', number: null },
        { row: 3, column: 3, text: 'Purchase date', number: null },
        { row: 3, column: 4, text: 'Cost', number: null },
        { row: 4, column: 2, text: 'Laptop', number: null },
        { row: 4, column: 3, text: '2024-01-01 10:30:00', number: 45292.4375 },
        { row: 4, column: 4, text: '1000', number: 1000 },
      ],
    });
    expect(grid[3]).toEqual(['', 'Laptop', '2024-01-01', '1000']);
    const guide = buildColumnGuide('Computers', grid)!;
    expect(guide).toMatchObject({ headerRow: 3, titleBandValues: ['ACME (Pty) Ltd'], originCol: 1, sampleRows: [['', 'Laptop', '2024-01-01', '1000']] });
    expect(guide.columnGuides.map((g) => [g.field, g.columnIndex])).toEqual([
      ['description', 1],
      ['purchaseDate', 2],
      ['cost', 3],
    ]);
    expect(buildColumnGuide('Empty', [])).toBeUndefined();
  });
});
