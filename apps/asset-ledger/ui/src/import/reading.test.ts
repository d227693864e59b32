import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/asset';
import { book, csv, fixtureContext, runToEnd, sheet, stageBook, type FixtureValue as Value } from './gridFixtures';
import {
  acceptDuplicateRows,
  crossRowStep,
  duplicateMessage,
  HashTally,
  identicalRowsWarning,
  importIssueGroups,
  invalidTakeOnMessage,
  isImportableFileName,
  movementRegisterMessage,
  noAssetRowsMessage,
  possibleBalanceColumns,
  readImportCsv,
  readImportCsvInPieces,
  readImportWorkbook,
  readImportWorkbookInBatches,
  readSheetGrid,
  reviewOnlyNotice,
  stageCsv,
  stageWorkbook,
  totalRowMessage,
  unsupportedFileMessage,
  type ImportProgress,
  type ImportReadResult,
  type SheetPieces,
} from './reading';
import type { ImportMode, StagedImportRow } from './rows';
import type { GridSheet } from '../records';

const context = fixtureContext;
const run = runToEnd;
const readBook = stageBook;

const heads = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)'];

describe('sheet grids', () => {
  it('reads a date-time cell as its date, a number as its stored text and texts trimmed', () => {
    const grid = readSheetGrid({
      name: 'A',
      cells: [
        { row: 1, column: 2, text: '2024-03-31 14:45:00', number: 45382.6 },
        { row: 2, column: 1, text: '1500', number: 1500 },
        { row: 2, column: 3, text: '  Desk ', number: null },
      ],
    });
    expect(grid.rows).toEqual([
      ['', '2024-03-31'],
      ['1500', '', 'Desk'],
    ]);
  });
});

describe('workbook reading', () => {
  it('reads only the class tabs, skipping Instructions and the review sheets', () => {
    const result = readBook(
      book(
        sheet('Instructions', [['Ledvik import template'], ['Cost', 'Description', 'Purchase Date']]),
        sheet('Smart Import Review', [heads, ['R-1', 'Review row', '2024-01-01', 5, 3]]),
        sheet('  Read Me ', [heads, ['X-1', 'Readme row', '2024-01-01', 5, 3]]),
        sheet('Computer', [heads, ['C-1', 'Laptop', { date: '2024-03-31 10:00:00' }, 1500, 3]]),
      ),
    );
    expect(result.rows.map((r) => [r.parsed.name, r.parsed.assetClass, r.parsed.purchaseDate, r.status])).toEqual([
      ['Laptop', 'Computer', '2024-03-31', 'valid'],
    ]);
    expect(result.parseErrors).toEqual([]);
  });

  it('heads a sheet with the review-only notice in A1 on row 2', () => {
    const result = readBook(book(sheet('Machinery', [[reviewOnlyNotice], heads, ['M-1', 'Lathe', '2023-05-01', 900, 10]])));
    expect(result.rows.map((r) => [r.rowNumber, r.parsed.code, r.parsed.assetClass])).toEqual([[1, 'M-1', 'Machinery']]);
  });

  it('stages a Computer tab as Computer whatever its class column says', () => {
    const result = readBook(book(sheet('Computer', [[...heads, 'Class'], ['C-1', 'Laptop', '2024-01-01', 900, 3, 'Furniture']])));
    expect(result.rows[0]!.parsed.assetClass).toBe('Computer');
  });

  it('reports a movement sheet once and reads it no further', () => {
    const result = readBook(
      book(
        sheet('PPE movement', [heads, ['A', 'Opening balance', '2024-01-01', 5, 3], ['B', 'Additions', '2024-01-01', 5, 3]]),
        sheet('Roll summary', [['Class', 'Opening balance', 'Additions', 'Closing balance', 'Cost', 'Description', 'Useful life'], ['Computer', 1, 2, 3, 4, 'x', 3]]),
      ),
    );
    expect(result.rows).toEqual([]);
    expect(result.parseErrors).toEqual([movementRegisterMessage, movementRegisterMessage]);
  });

  it.each([
    ['an empty workbook', book()],
    ['sheets without asset headings', book(sheet('Data', [['Colour', 'Size'], ['red', 2]]))],
    ['a class tab with headings only', book(sheet('Computer', [heads]))],
  ])('with %s gives the no-rows message', (_what, grid) => {
    expect(readBook(grid).parseErrors).toEqual([noAssetRowsMessage]);
  });

  it('reports progress from the sheet count to every 500 rows staged, rising once as the rows are read and staged together', () => {
    const rows: Value[][] = [heads];
    for (let i = 0; i < 1200; i++) rows.push([`C-${i}`, `Laptop ${i}`, '2024-01-01', 1000 + i, 3]);
    const { result, progress } = run(stageWorkbook(book(sheet('Computer', rows)), [], context));
    expect(result.rows).toHaveLength(1200);
    expect(progress).toEqual([
      { checked: 0, total: 0 },
      { checked: 0, total: 1200 },
      { checked: 500, total: 1200 },
      { checked: 1000, total: 1200 },
      { checked: 1200, total: 1200 },
    ]);
  });

  it('stages a row whose code is in the register as a tax update', () => {
    const existing: Asset = { code: 'fa-9', name: 'Server', assetClass: 'Computer', cost: 5000 };
    const result = readBook(book(sheet('Computer', [[...heads, 'Tax Treatment'], ['FA-9', 'Server', '2024-01-01', 5000, 3, 's11(e)']])), 'strict', [existing]);
    expect(result.rows.map((r) => [r.status, r.existingCode, r.parsed.taxTreatment])).toEqual([
      ['tax_update', 'fa-9', 'Section 11(e) wear-and-tear'],
    ]);
  });

  it('gives nothing for an aborted read and the result otherwise', async () => {
    const grid = book(sheet('Computer', [heads, ['C-1', 'Laptop', '2024-01-01', 900, 3]]));
    const aborted = new AbortController();
    aborted.abort();
    expect(await readImportWorkbook(grid, [], context, 'strict', { signal: aborted.signal })).toBeUndefined();
    const seen: ImportProgress[] = [];
    const read = await readImportWorkbook(grid, [], context, 'strict', { onProgress: (p) => seen.push(p) });
    expect(read?.rows).toHaveLength(1);
    expect(seen.at(-1)).toEqual({ checked: 1, total: 1 });
  });
});

describe('a workbook read a few sheets at a time', () => {
  // The decision sheets come last, after the class tab they name, so that a
  // read taking them before every batch is in would stage Moulds without its
  // custom class; a duplicate spans two tabs, and the movement sheet's
  // warning stands between them.
  const whole = () =>
    book(
      sheet('Instructions', [['Ledvik import template']]),
      sheet('Computer', [heads, ['C-1', 'Laptop', '2024-01-01', 900, 3], ['C-2', 'Monitor', '2024-02-01', 300, 5]]),
      sheet('Empty', []),
      sheet('Movements', [['Opening balance', 'Additions', 'Closing balance'], [100, 20, 120]]),
      sheet('Moulds', [heads, ['T-1', 'Mould', '2024-01-01', 400, 3], ['C-1', 'Laptop', '2024-01-01', 900, 3]]),
      sheet('Smart Import Decisions', [['Action'], ['Created custom asset class (Tools & Moulds)']]),
      sheet('Smart Import Custom Classes', [['Sheet Name', 'Custom Asset Class'], ['Moulds', 'Tools & Moulds']]),
    ).sheets;
  const outline = (sheets: readonly GridSheet[]) =>
    sheets.map((s) => ({
      name: s.name,
      firstRow: s.cells.length === 0 ? 0 : Math.min(...s.cells.map((c) => c.row)),
      lastRow: s.cells.length === 0 ? 0 : Math.max(...s.cells.map((c) => c.row)),
    }));
  const inBatches = (size: number) => {
    const sheets = whole();
    let at = 0;
    const next = async () => sheets.slice(at, (at += size));
    return { outline: outline(sheets), next };
  };
  const verdicts = (rows: ReturnType<typeof stageBook>['rows']) =>
    rows.map((r) => [r.id, r.rowNumber, r.parsed.code, r.parsed.assetClass, r.status, r.errors.map((e) => e.message)]);

  it.each([1, 2, 3, 7])('gives the rows, warnings and progress of one read in batches of %i sheets', async (size) => {
    const seen: ImportProgress[] = [];
    const one = run(stageWorkbook(book(...whole()), [], context));
    const read = await readImportWorkbookInBatches(inBatches(size), [], context, 'strict', { onProgress: (p) => seen.push(p) });
    expect(verdicts(read!.rows)).toEqual(verdicts(one.result.rows));
    expect([read!.parseErrors, read!.unmappedHeaders, read!.customClasses]).toEqual([
      one.result.parseErrors,
      one.result.unmappedHeaders,
      one.result.customClasses,
    ]);
    expect(seen).toEqual(one.progress);
    // The fixture shows what it is meant to: the custom class, the duplicate across tabs and the movement warning.
    expect(verdicts(read!.rows).map((v) => [v[2], v[3], v[4]])).toEqual([
      ['C-1', 'Computer', 'error'],
      ['C-2', 'Computer', 'valid'],
      ['T-1', 'Tools & Moulds', 'valid'],
      ['C-1', 'Tools & Moulds', 'error'],
    ]);
    expect(read!.parseErrors).toEqual([movementRegisterMessage]);
  });

  it('fails with the batch that could not be had, and gives nothing once abandoned', async () => {
    const failing = { outline: outline(whole()), next: () => Promise.reject(new Error('That workbook is no longer open.')) };
    await expect(readImportWorkbookInBatches(failing, [], context)).rejects.toThrow('That workbook is no longer open.');
    const aborted = new AbortController();
    aborted.abort();
    expect(await readImportWorkbookInBatches(inBatches(1), [], context, 'strict', { signal: aborted.signal })).toBeUndefined();
  });
});

describe('a file read in pieces of whole rows', () => {
  // A sheet's cells cut into pieces of `rows` rows each (rows holding no cell
  // count), `more` on all but its last, as the program answers a large sheet.
  const inPieces = (s: Pick<GridSheet, 'name' | 'cells'>, rows: number): SheetPieces => {
    const last = s.cells.reduce((n, c) => Math.max(n, c.row), 0);
    const pieces: (Pick<GridSheet, 'name' | 'cells'> & { more: boolean })[] = [];
    for (let from = 1; from <= Math.max(last, 1); from += rows) {
      const cells = s.cells.filter((c) => c.row >= from && c.row < from + rows);
      pieces.push({ name: s.name, cells, more: from + rows <= last });
    }
    return pieces;
  };
  const outlineOf = (sheets: readonly Pick<GridSheet, 'name' | 'cells'>[]) =>
    sheets.map((s) => ({
      name: s.name,
      firstRow: s.cells.length === 0 ? 0 : Math.min(...s.cells.map((c) => c.row)),
      lastRow: s.cells.length === 0 ? 0 : Math.max(...s.cells.map((c) => c.row)),
    }));
  // The pieces handed over `perCall` at a time; asking after the last is refused, as the program refuses a reading let go.
  const served = (pieces: SheetPieces, perCall: number) => {
    let at = 0;
    const asked: number[] = [];
    const next = async () => {
      if (at >= pieces.length) throw new Error('That workbook is no longer open for reading. Choose the file again.');
      asked.push(at);
      return pieces.slice(at, (at += perCall));
    };
    return { next, asked };
  };
  const verdicts = (rows: readonly StagedImportRow[]) =>
    rows.map((r) => [r.id, r.rowNumber, r.parsed.code, r.parsed.name, r.parsed.assetClass, r.status, r.errors.map((e) => e.message), r.warnings]);
  const summary = (read: ImportReadResult) => [verdicts(read.rows), read.parseErrors, read.unmappedHeaders, read.customClasses];

  const assetRows = (prefix: string, count: number): Value[][] =>
    Array.from({ length: count }, (_, i) => (i % 9 === 4 ? [] : [`${prefix}-${i % 13}`, `Item ${i % 13}`, '2024-01-01', 100 + (i % 13), 3]));
  // Decisions first and last, a review-only notice over its headings, blank
  // rows, a movement register told apart only by its 3rd record, duplicates
  // within and across tabs, and a tab of headings only.
  const workbooks: [string, GridSheet[]][] = [
    [
      'decisions after the tabs they name',
      [
        sheet('Computer', [heads, ...assetRows('C', 45)]),
        sheet('Moulds', [[reviewOnlyNotice], heads, ...assetRows('C', 30)]),
        sheet('Roll', [['Class', 'Cost', 'Description', 'Useful life'], ['Computer', 1, 'x', 3], ['Computer', 1, 'y', 3], ['Opening balance', 'Additions', 'Closing balance', 3]]),
        sheet('Smart Import Decisions', [['Action'], ['Created custom asset class (Tools & Moulds)']]),
        sheet('Smart Import Custom Classes', [['Sheet Name', 'Custom Asset Class'], ['Moulds', 'Tools & Moulds']]),
        sheet('Machinery', [heads, ...assetRows('M', 25)]),
      ],
    ],
    [
      'decisions before the tabs',
      [
        sheet('Smart Import Decisions', [['Action'], ['Created custom asset class (Tools & Moulds)']]),
        sheet('Smart Import Custom Classes', [['Sheet Name', 'Custom Asset Class'], ['Moulds', 'Tools & Moulds']]),
        sheet('Empty', []),
        sheet('Moulds', [[reviewOnlyNotice], heads, ...assetRows('T', 41)]),
        sheet('Computer', [heads]),
        sheet('Furniture', [heads, ...assetRows('T', 3)]),
      ],
    ],
  ];

  it.each(workbooks.flatMap(([what, sheets]) => [1, 2, 7, 1000].flatMap((rows) => [1, 3].map((perCall) => [what, rows, perCall, sheets] as const))))(
    'stages a workbook with %s in pieces of %i rows, %i pieces a call, as it stages the whole',
    async (_what, rows, perCall, sheets) => {
      const whole = run(stageWorkbook(book(...structuredClone(sheets)), [], context)).result;
      const pieces = structuredClone(sheets).flatMap((s) => inPieces(s, rows));
      const { next } = served(pieces, perCall);
      const read = await readImportWorkbookInBatches({ outline: outlineOf(sheets), next }, [], context);
      expect(summary(read!)).toEqual(summary(whole));
      // The fixtures hold what they are meant to: rows, a custom class, duplicates.
      expect(whole.rows.length).toBeGreaterThan(30);
      expect(whole.rows.some((r) => r.parsed.assetClass === 'Tools & Moulds')).toBe(true);
      expect(whole.rows.some((r) => r.errors.some((e) => e.message === duplicateMessage))).toBe(true);
    },
  );

  it('reports the movement register told by a record past the first piece once', async () => {
    const [, sheets] = workbooks[0]!;
    const { next } = served(structuredClone(sheets).flatMap((s) => inPieces(s, 1)), 1);
    const read = await readImportWorkbookInBatches({ outline: outlineOf(sheets), next }, [], context);
    expect(read!.parseErrors).toEqual([movementRegisterMessage]);
  });

  const csvLines = [
    ['', ''],
    ['Code', 'Name', 'Class', 'Purchase date', 'Cost', 'Useful life', ''],
    ...Array.from({ length: 60 }, (_, i) => (i % 7 === 3 ? [' ', ' '] : [` A-${i % 17} `, 'Desk', 'Furniture', '2024-01-01', String(500 + (i % 17)), '5'])),
  ];
  it.each([1, 2, 5, 1000])('stages a CSV in pieces of %i rows as it stages the whole', async (rows) => {
    for (const refusal of [null, { record: 64, message: 'CSV quoting is malformed at record 64.' }]) {
      const grid = csv(csvLines, refusal);
      const whole = run(stageCsv(grid, [], context)).result;
      const { next } = served(inPieces(grid.sheets[0]!, rows), 2);
      const read = await readImportCsvInPieces({ outline: outlineOf(grid.sheets), refusal, next }, [], context);
      expect(summary(read!)).toEqual(summary(whole));
      expect(whole.rows.length).toBeGreaterThan(40);
    }
  });

  it('asks for the next pieces before it stages the ones it has, and never past the last', async () => {
    const rows: Value[][] = [heads, ...Array.from({ length: 3000 }, (_, i) => [`C-${i}`, `Laptop ${i}`, '2024-01-01', 1000 + i, 3])];
    const s = sheet('Computer', rows);
    const pieces = inPieces(s, 1000);
    const { next, asked } = served(pieces, 1);
    const askedWhenStaged: number[] = [];
    const read = await readImportWorkbookInBatches({ outline: outlineOf([s]), next }, [], context, 'strict', {
      onProgress: (p) => {
        if (p.checked > 0 && askedWhenStaged.length === 0) askedWhenStaged.push(asked.length);
      },
    });
    expect(read!.rows).toHaveLength(3000);
    // The first 500 rows were staged with the second piece already asked for.
    expect(askedWhenStaged).toEqual([2]);
    expect(asked).toEqual([0, 1, 2, 3]);
  });
});

describe('CSV reading', () => {
  const lines = [
    ['Code', 'Name', 'Class', 'Purchase date', 'Cost', 'Useful life'],
    ['A-1', 'Desk', 'Furniture', '2024-01-01', '500', '5'],
    [' ', ' '],
    ['A-2', 'Chair', 'Furniture', '2024-01-01', '200', '5'],
  ];
  it('stages the records, skipping blank lines, with classes from the class column', async () => {
    const result = await readImportCsv(csv(lines), [], context);
    expect(result?.rows.map((r) => [r.rowNumber, r.parsed.code, r.parsed.assetClass])).toEqual([
      [1, 'A-1', 'Furniture & fittings'],
      [2, 'A-2', 'Furniture & fittings'],
    ]);
  });
  it.each([
    [{ record: 4, message: 'CSV quoting is malformed at record 4.' }, 'Row 4: CSV quoting is malformed at record 4.'],
    [{ record: null, message: 'This stage supports comma-separated CSV.' }, 'This stage supports comma-separated CSV.'],
  ])('keeps the rows read before a refusal and gives it as a parse error', (refusal, error) => {
    const { result } = run(stageCsv(csv(lines.slice(0, 2), refusal), [], context));
    expect(result.parseErrors).toEqual([error]);
    expect(result.rows).toHaveLength(1);
  });
  it('refuses names that are not xlsx, csv or txt', () => {
    expect(['a.xlsx', 'B.CSV', 'c.Txt', 'old.xls', 'x.xlsm'].map(isImportableFileName)).toEqual([true, true, true, false, false]);
    expect(unsupportedFileMessage('old.xls')).toBe('Unsupported file type "old.xls". Please upload a .xlsx, .csv, or .txt file.');
  });
});

describe('cross-row checks', () => {
  const legacyHeads = ['Code', 'Description', 'Class', 'Purchase date', 'Cost', 'Useful life'];
  const stageLines = (rows: Value[][], mode: ImportMode = 'strict', name = 'Register') =>
    readBook(book(sheet(name, [legacyHeads, ...rows])), mode).rows;

  it.each([
    ['a total by name', ['', 'Total', 'Computer', '', 5000, '']],
    ['a grand total of fixed assets', ['', 'Grand Total - Fixed Assets', '', '', 9000, '']],
    ['a heading', ['', 'Headings', '', '', '', '']],
    ['a note in the first cell', ['Note', '', '', '', '', '']],
    ['a subtotal in the first cell', ['Subtotal', 'Computers', 'Computer', '', 700, '']],
  ])('marks %s', (_what, cells) => {
    const [row] = stageLines([cells]);
    expect(row!.errors).toContainEqual({ field: 'row', message: totalRowMessage });
    expect(row!.status).toBe('error');
  });

  it.each([
    ['Total', 'Furniture', 500, true],
    ['TOTAL FIXED ASSETS', '', 500, true],
    ['Grand   total: assets', '', 900, true],
    ['Sub-total', 'Furniture', 500, true],
    ['Sub- total', '', 500, true],
    ['Tot-al', '', 500, false],
    ['Con- trol account', '', 500, true],
    ['Notes', '', '', true],
    ['heading', '', '', true],
    ['Fixtures & fittings total', 'Furniture', 500, false],
    ['Total & control', '', 500, true],
    ['Totaal', '', 500, true],
    ['Total (see note)', 'Furniture', 500, true],
    ['Deferred tax', '', 500, true],
    ['DEFERRED TAX', '', 500, true],
    ['MV residual  value', '', 500, true],
    ['mv residual value', '', 500, true],
    ['Office desk', 'Furniture', 500, false],
    ['Notebook stand', 'Furniture', 500, false],
    ['Tea trolley', 'Furniture', 500, false],
    ['Desk: oak, 2 drawers (grey)', 'Furniture', 500, false],
    ['Café table', 'Furniture', 500, false],
    ['Totalstation', 'Machinery', 500, false],
  ])('takes the name %s (class %s, cost %s) as a total or heading: %s', (name, className, cost, total) => {
    const [byName] = stageLines([['', name, className, '2024-01-01', cost, 5]]);
    const [byFirstCell] = stageLines([[name, 'Office chair', className, '2024-01-01', cost, 5]]);
    const marked = (row: typeof byName) => row!.errors.some((e) => e.message === totalRowMessage);
    expect([marked(byName), marked(byFirstCell)]).toEqual([total, total]);
  });

  it('leaves an asset whose name merely mentions a total alone', () => {
    const [row] = stageLines([['T-1', 'Totalstation survey instrument', 'Machinery', '2024-01-01', 9000, 5]]);
    expect(row!.errors).toEqual([]);
  });

  it.each([
    ['negative carrying amount', 1000, 1200, -200],
    ['carrying amount above cost', 1000, 0, 1200],
    ['figures that do not add up', 1000, 300, 500],
  ])('refuses impossible take-on figures: %s', (_what, cost, acc, carrying) => {
    const heads2 = [...legacyHeads, 'Take-on date', 'Accumulated depreciation', 'Carrying amount'];
    const rows = readBook(book(sheet('Register', [heads2, ['A-1', 'Desk', 'Furniture', '2020-01-01', cost, 5, '2024-02-29', acc, carrying]]))).rows;
    expect(rows[0]!.errors).toContainEqual({ field: 'takeOnCarryingAmount', message: invalidTakeOnMessage });
  });

  it('pauses two rows with one code and cost, and accepting them makes both review rows with the warning', () => {
    const rows = stageLines([
      ['A-1', 'Desk', 'Furniture', '2024-01-01', 500, 5],
      ['A-1', 'Desk, oak', 'Furniture', '2024-02-01', 500, 5],
      ['A-2', 'Chair', 'Furniture', '2024-01-01', 200, 5],
    ]);
    expect(rows.map((r) => [r.status, r.errors.map((e) => e.message)])).toEqual([
      ['error', [duplicateMessage]],
      ['error', [duplicateMessage]],
      ['valid', []],
    ]);
    const accepted = acceptDuplicateRows(rows, [rows[0]!.id, rows[1]!.id]);
    expect(accepted.map((r) => [r.status, r.errors, r.warnings.filter((w) => w === identicalRowsWarning).length])).toEqual([
      ['review', [], 1],
      ['review', [], 1],
      ['valid', [], 0],
    ]);
    expect(acceptDuplicateRows(accepted, [rows[0]!.id])[0]!.warnings.filter((w) => w === identicalRowsWarning)).toHaveLength(1);
  });

  it('pauses identical rows without codes in legacy mode, but only warns in the cleaned take-on layout', () => {
    const twin: Value[] = ['', 'Office chair', 'Furniture', '2024-01-01', 200, 5];
    expect(stageLines([twin, twin], 'legacy').map((r) => r.errors.map((e) => e.field))).toEqual([['duplicate'], ['duplicate']]);
    const cleaned = [...heads, 'Class', 'Take-on Date (YYYY-MM-DD)', 'Acc Depreciation at Take-on'];
    const row: Value[] = ['', 'Office chair', '2024-01-01', 200, 5, 'Furniture', '', ''];
    const rows = readBook(book(sheet('Furniture & fittings', [cleaned, row, row])), 'legacy').rows;
    expect(rows.map((r) => [r.status, r.warnings.includes(identicalRowsWarning)])).toEqual([
      ['valid', true],
      ['valid', true],
    ]);
  });

  it('finds duplicates across sheets in the workbook pass', () => {
    const rows = readBook(
      book(sheet('Computer', [heads, ['C-1', 'Laptop', '2024-01-01', 900, 3]]), sheet('Machinery', [heads, ['C-1', 'Lathe', '2024-01-01', 900, 3]])),
    ).rows;
    expect(rows.map((r) => r.status)).toEqual(['error', 'error']);
  });

  const laptop: Value[] = ['C-1', 'Laptop', '2024-01-01', 900, 3];
  it.each([
    ['a pair on the first tab and a third copy on the second', [[laptop, laptop], [laptop]]],
    ['one copy on the first tab and a pair on the second', [[laptop], [laptop, laptop]]],
    ['a pair on each of two tabs', [[laptop, laptop], [laptop, laptop]]],
    ['one copy on each of three tabs', [[laptop], [laptop], [laptop]]],
    ['a pair on the first tab and a copy on each of two more', [[laptop, laptop], [laptop], [laptop]]],
    ['a copy blocked for an ambiguous date on the first tab and a clean one on the second', [[['C-1', 'Laptop', '03/04/2024', 900, 3]], [laptop]]],
  ])('pauses every copy of an asset across the tabs: %s', (_what, tabs) => {
    const names = ['Computer', 'Machinery', 'Vehicles'];
    const rows = readBook(book(...(tabs as Value[][][]).map((lines, i) => sheet(names[i]!, [heads, ...lines])))).rows;
    expect(rows.map((r) => [r.status, r.errors.some((e) => e.field === 'duplicate' && e.message === duplicateMessage)])).toEqual(
      rows.map(() => ['error', true]),
    );
    expect(rows).toHaveLength((tabs as Value[][][]).flat().length);
  });

  it('groups one fixture into the issue cards in order, with counts and actions', () => {
    const rows = stageLines([
      ['A-1', 'Desk', 'Furniture', '', 500, 5],
      ['A-2', 'Chair', 'Furniture', '', 200, 5],
      ['A-3', 'Lamp', 'Furniture', '03/04/2024', 100, 5],
      ['A-4', 'Safe', 'Furniture', '2024-01-01', -50, 5],
      ['A-5', 'Rocket', 'Spaceships', '2024-01-01', 80, 5],
      ['A-6', 'Fan', 'Furniture', '2024-01-01', 90, 5],
      ['A-6', 'Fan', 'Furniture', '2024-01-01', 90, 5],
      ['A-7', '', 'Furniture', '2024-01-01', 90, 5],
      ['A-8', 'Printer', 'Office equipment', '2024-01-01', 300, ''],
    ]);
    const groups = importIssueGroups(rows, 'strict').map((g) => [g.id, g.count, g.actions.map((a) => a.id)]);
    expect(groups).toEqual([
      ['missing-purchase-dates', 2, ['enable-legacy-mode', 'exclude-rows']],
      ['negative-amounts', 1, ['exclude-rows', 'clear-import']],
      ['ambiguous-dates', 1, ['exclude-rows']],
      ['duplicate-like-rows', 2, ['accept-duplicate-rows', 'exclude-rows']],
      ['unknown-category', 1, ['exclude-rows']],
      ['other-errors', 1, ['exclude-rows']],
      ['missing-useful-life', 1, []],
      ['missing-tax-info', 1, []],
    ]);
    expect(importIssueGroups(rows, 'legacy')[0]!.actions.map((a) => a.label)).toEqual(['Exclude these rows from import']);
  });

  it.each([
    ['case, punctuation and spacing', 'Office Chair – Mesh (black)', '  office chair mesh   black ', true],
    ['letters beyond plain ASCII alike', 'Café Table Ø90', 'CAFÉ table ø90', true],
    ['an accent', 'Café table', 'Cafe table', false],
    ['an underscore', 'Desk_1', 'Desk 2', false],
    ['digits run together', 'Desk 1 2', 'Desk 12', false],
  ])('takes names differing only in %s as alike: %s / %s', (_what, first, second, alike) => {
    const rows = stageLines([
      ['A-1', first, 'Furniture', '2024-01-01', 500, 5],
      ['A-2', second, 'Furniture', '2024-02-01', 500, 5],
    ]);
    expect(rows.map((r) => r.warnings.includes(identicalRowsWarning))).toEqual([alike, alike]);
  });

  it.each([
    ['the same cells in another column order', ['Oak desk', '2024-01-01', 500, 5], true],
    ['a cell differing only in case and punctuation', ['OAK-DESK', '2024-01-01', 500, 5], true],
    ['one cell differing', ['Oak desk', '2024-01-02', 500, 5], false],
    ['a cell blank that the other leaves out', ['Oak desk', '2024-01-01', 500, 5, ''], true],
  ])('takes rows of two class tabs as alike by their source cells: %s', (_what, second, alike) => {
    // The tabs give the classes, so only the rows' source cells can make them alike.
    const rows = readBook(
      book(
        sheet('Computer', [['Description', 'Purchase Date', 'Cost', 'Useful Life'], ['Oak desk', '2024-01-01', 500, 5]]),
        sheet('Machinery', [['Purchase Date', 'Description', 'Useful Life', 'Cost', 'Serial'], [second[1]!, second[0]!, second[3]!, second[2]!, second[4] ?? '']]),
      ),
    ).rows;
    expect(rows.map((r) => [r.parsed.assetClass, r.status, r.warnings.includes(identicalRowsWarning)])).toEqual([
      ['Computer', 'valid', alike],
      ['Machinery', 'valid', alike],
    ]);
  });

  it.each([
    ['1000', '1,000.00', true],
    ['1000', '1000.001', true],
    ['1000', '1000.01', false],
    ['0.1', '0.10', true],
    ['12345678901234.5', '12 345 678 901 234.50', true],
    ['12345678901234.5', '12345678901234.6', false],
    ['1' + '0'.repeat(21), '1' + '0'.repeat(21), true],
  ])('takes one code at costs %s and %s as the same asset: %s', (first, second, same) => {
    const rows = stageLines([
      ['A-1', 'Desk', 'Furniture', '2024-01-01', first, 5],
      ['A-1', 'Chair', 'Furniture', '2024-01-01', second, 5],
    ]);
    expect(rows.map((r) => r.errors.some((e) => e.field === 'duplicate'))).toEqual([same, same]);
  });

  it('takes a class cell as the tab names it and one in other letters as alike', () => {
    const heads = ['Description', 'Class', 'Purchase Date', 'Cost', 'Useful Life'];
    const rows = readBook(
      book(sheet('Computer', [heads, ['Oak desk', 'Computer', '2024-01-01', 500, 5]]), sheet('Machinery', [heads, ['Oak desk', 'COMPUTER', '2024-01-01', 500, 5]])),
    ).rows;
    expect(rows.map((r) => [r.parsed.assetClass, r.warnings.includes(identicalRowsWarning)])).toEqual([
      ['Computer', true],
      ['Machinery', true],
    ]);
  });

  // Told of every owner, or of fewer than come (a file's rows are tallied as they are read, before their count is known).
  it.each([6000, 10, 0])('names the owners of every hash added more than once, however full its table grows (told of %i owners)', (told) => {
    const owners = 6000;
    const tally = new HashTally(told, 2);
    // Hashes alike in their low bits land on one slot of every size of table.
    const hashOf = (i: number) => (i << 16) | 7;
    for (let i = 0; i < 5000; i++) tally.add(hashOf(i), i);
    // Owners 5000 on add a hash of an owner below 5000 divisible by 3, or one of their own twice, or -1 once.
    for (let i = 0; i < 5000; i += 3) tally.add(hashOf(i), 5000 + (i % 600));
    tally.add(hashOf(9000), 5900);
    tally.add(hashOf(9000), 5900);
    tally.add(-1, 5950);
    const shares = Array.from({ length: owners }, (_, i) => tally.shares(i));
    const expected = Array.from({ length: owners }, (_, i) => (i < 5000 ? i % 3 === 0 : i < 5600 ? i % 3 === 5000 % 3 : i === 5900));
    expect(shares).toEqual(expected);
  });

  it('names the owners anew when hashes are added after it was asked', () => {
    const tally = new HashTally(4);
    tally.add(0x7fffffff, 0);
    tally.add(-0x80000000, 1);
    expect([0, 1, 2].map((i) => tally.shares(i))).toEqual([false, false, false]);
    tally.add(-0x80000000, 2);
    tally.add(0x7fffffff | 0, 3);
    expect([0, 1, 2, 3].map((i) => tally.shares(i))).toEqual([true, true, true, true]);
  });

  it('hands the window back while it counts the keys of many rows alike, not after all of them', () => {
    // 12,000 rows that share their weak keys: every row's keys are counted against the others.
    const rows: Value[][] = [legacyHeads];
    for (let i = 0; i < 12_000; i++) rows.push([`A-${i}`, 'Office chair', 'Furniture', '2024-01-01', 500, 5]);
    const reader = stageWorkbook(book(sheet('Register', rows)), [], context, 'strict');
    // The keys counted between two pauses, seen as the map entries written (a few per row of a step).
    const set = Map.prototype.set;
    let written = 0;
    let most = 0;
    Map.prototype.set = function (this: Map<unknown, unknown>, key: unknown, value: unknown) {
      written++;
      return set.call(this, key, value);
    };
    let last;
    try {
      for (let step = reader.next(); ; step = reader.next()) {
        most = Math.max(most, written);
        written = 0;
        if (step.done) {
          last = step.value;
          break;
        }
      }
    } finally {
      Map.prototype.set = set;
    }
    expect(last.rows).toHaveLength(12_000);
    expect(last.rows.every((r) => r.warnings.includes(identicalRowsWarning))).toBe(true);
    expect(most).toBeLessThanOrEqual(6 * crossRowStep);
  });

  it('names possible balance columns but not the two template reference columns', () => {
    expect(
      possibleBalanceColumns([
        'NBV 2023',
        'Wear & tear rate',
        'Colour',
        'Depr. to date',
        'Legacy terms / notes (never read by Ledvik)',
        'Tax Cost (reference only - not imported)',
      ]),
    ).toEqual(['NBV 2023', 'Wear & tear rate', 'Depr. to date']);
  });
});

describe('a register larger than a call takes arguments', () => {
  it('stages every one of 150,000 rows of a class tab', () => {
    const count = 150_000;
    const rows: Value[][] = [heads];
    for (let i = 0; i < count; i++) rows.push([`C-${i}`, `Laptop ${i}`, '2020-01-01', 900 + (i % 500), 3]);
    const read = readBook(book(sheet('Computer', rows)));
    expect(read.parseErrors).toEqual([]);
    expect(read.rows).toHaveLength(count);
    expect(read.rows.at(-1)!.parsed.name).toBe(`Laptop ${count - 1}`);
    // Its own bound: about 3 s alone, more on a loaded machine, and what it checks is the rows, not the time.
  }, 120_000);
});
