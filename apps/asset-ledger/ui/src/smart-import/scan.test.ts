import { describe, expect, it } from 'vitest';
import type { AnswerSheet } from './headers';
import type { ReadRequest, ReadWorkbook, WorkbookReading } from './preflight';
import { randText } from './money';
import {
  analyseSheet,
  assessImportSafety,
  markReadyReviewed,
  noteUnderTotalsPass,
  noteUnderTotalsReason,
  scanProgressText,
  scanWorkbook,
  leftOutSheetAmounts,
  sheetGrid,
  slashDatePass,
  type ClassRowMode,
  type ScanRow,
} from './scan';

const header = ['Asset ID', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Book value'];

function analyse(grid: string[][], mode: ClassRowMode = 'auto', sheetName = 'Register') {
  return analyseSheet({ fileName: 'client.xlsx', sheetName, grid, classRowMode: mode });
}
const byRow = (rows: readonly ScanRow[], n: number): ScanRow => {
  const r = rows.find((x) => x.sourceRow === n);
  if (!r) throw new Error(`no row ${n}`);
  return r;
};

/** The reading command's cells of a grid, rows and columns from 1, starting at a given sheet row. */
function answerSheet(name: string, grid: readonly (readonly string[])[], firstRow = 1): AnswerSheet {
  const cells: AnswerSheet['cells'][number][] = [];
  grid.forEach((row, r) => row.forEach((text, c) => text !== '' && cells.push({ row: r + firstRow, column: c + 1, text, number: null })));
  return { name, cells, hidden: false, merges: [] };
}

function reader(sheets: AnswerSheet[], requests: ReadRequest[] = []): ReadWorkbook {
  return async (request) => {
    requests.push(request);
    const reading: WorkbookReading = {
      sheets: sheets.filter((s) => !request.leaveOut.includes(s.name)),
      facts: { format: 'xlsx', sharedStringsBytes: 0, xmlBytes: 0, sheets: sheets.map((s) => ({ name: s.name, part: '', hidden: false, partBytes: 0, rowEstimate: 0 })) },
    };
    return { ok: true, reading };
  };
}

describe('slash dates', () => {
  const grid = (other: string[]) => [header, ['FA1', 'Drill press', '05/04/2024', '1000', '0', '1000'], ...other.map((d, i) => [`FA${i + 2}`, `Lathe ${i}`, d, '2000', '0', '2000'])];
  it.each([
    ['day-first when another is 13/04/2024', ['13/04/2024'], '2024-04-05'],
    ['month-first when another is 04/13/2024', ['04/13/2024'], '2024-05-04'],
    ['unread with no telling date', ['06/07/2024'], '05/04/2024'],
    ['unread when both orders occur', ['13/04/2024', '04/13/2024'], '05/04/2024'],
  ])('%s', (_, other, expected) => {
    const rows = slashDatePass(analyse(grid(other)).rows);
    expect(byRow(rows, 2).values.purchaseDate).toBe(expected);
  });
});

describe('class context', () => {
  const asset = (id: string, d: string) => [id, d, '2024-03-01', '1000', '100', '900'];
  it('a MOTOR VEHICLES heading classes the three assets below it until a total row', () => {
    const rows = analyse([header, ['MOTOR VEHICLES'], asset('A1', 'Unit one'), asset('A2', 'Unit two'), asset('A3', 'Unit three'), ['', 'Total', '', '3000'], asset('A4', 'Unit four')]).rows;
    expect(byRow(rows, 2).rowType).toBe('class_heading');
    expect([3, 4, 5].map((n) => [byRow(rows, n).rowType, byRow(rows, n).detectedClass, byRow(rows, n).detectionSource])).toEqual([
      ['asset', 'Motor vehicles', 'section_heading'],
      ['asset', 'Motor vehicles', 'section_heading'],
      ['asset', 'Motor vehicles', 'section_heading'],
    ]);
    expect(byRow(rows, 6).rowType).toBe('total');
    expect(byRow(rows, 7).detectedClass).toBeUndefined();
    expect(byRow(rows, 7).status).toBe('unclassified');
  });

  it('in section-heading mode Equipment is an ambiguous subheading and the rows below carry the note', () => {
    const rows = analyse([header, ['Equipment'], asset('A1', 'Unit one')], 'section_heading').rows;
    expect(byRow(rows, 2)).toMatchObject({
      rowType: 'subheading',
      status: 'excluded',
      reviewReason: 'Ambiguous section heading "Equipment" — assign a Ledvik class to rows below (not auto-mapped).',
    });
    expect(byRow(rows, 3).status).toBe('unclassified');
    expect(byRow(rows, 3).reviewReason).toContain('Under ambiguous heading "Equipment" — assign a Ledvik asset class (not auto-mapped).');
  });

  it('a register class label gets its reason and the rows under it a source class', () => {
    const rows = analyse([header, ['Sundry items'], asset('A1', 'Unit one')], 'section_heading').rows;
    expect(byRow(rows, 2).reviewReason).toBe('Register class label "Sundry items" is not a Ledvik class — map it to a predefined class or keep it as a custom class.');
    expect(byRow(rows, 3)).toMatchObject({
      status: 'unclassified',
      sourceClassLabel: 'Sundry items',
      detectionSource: 'section_heading',
      reviewReason: 'Source class "Sundry items" needs an explicit class decision — map it to a Ledvik class or keep it as a custom class.',
    });
  });

  it('in column-class mode a class heading is recorded but not carried down', () => {
    const rows = analyse([header, ['MOTOR VEHICLES'], asset('A1', 'Unit one')], 'column_class').rows;
    expect(byRow(rows, 2).rowType).toBe('class_heading');
    expect(byRow(rows, 3).detectedClass).toBeUndefined();
  });
});

describe('row outcomes', () => {
  it('an office chair marked sold with zero cost and book value is a zero-value non-asset', () => {
    const grid = [[...header, 'Status'], ['FA1', 'Office chair', '2020-01-01', '0', '0', '0', 'sold'], ['FA2', 'Desk', '2020-01-01', '500', '100', '400', '']];
    const row = byRow(analyse(grid).rows, 2);
    expect(row).toMatchObject({ rowType: 'zero_value_non_asset', status: 'excluded', reviewReason: 'Excluded fully disposed asset with no remaining take-on cost.' });
    expect(row.disposalEvidence?.band).toBe('high');
  });

  const listing = [
    ['Description', 'Purchase date', 'Cost'],
    ['Dell laptop', '2024-01-01', '15000'],
    ['Office desk', '2024-02-01', '4000'],
    ['Total', '', '19000'],
    ['', '', ''],
  ];
  it.each([
    ['a lone description and amount below the totals is a note', ['Deposit paid on new bakkie', '', '5000'], 'excluded'],
    ['the same line with a purchase date stays an asset', ['Deposit paid on new bakkie', '2024-03-01', '5000'], 'needs_review'],
  ])('%s', (_, line, status) => {
    const rows = noteUnderTotalsPass(analyse([...listing, line], 'auto', 'Computers').rows);
    const last = byRow(rows, 6);
    expect(last.status).toBe(status);
    if (status === 'excluded') expect(last.reviewReason.startsWith(noteUnderTotalsReason)).toBe(true);
    else expect(last.reviewReason).not.toContain(noteUnderTotalsReason);
  });

  it('a header repeated every 40 rows gives repeated-header rows and keeps the columns', () => {
    const grid: string[][] = [];
    for (let page = 0; page < 3; page++) {
      grid.push(header);
      for (let i = 0; i < 39; i++) grid.push([`FA${page}-${i}`, `Lathe ${page} ${i}`, '2024-03-01', String(1000 + i), '100', String(900 + i)]);
    }
    const { rows, mapping } = analyse(grid, 'auto', 'Machinery');
    expect(rows.filter((r) => r.rowType === 'repeated_header').map((r) => r.sourceRow)).toEqual([41, 81]);
    expect(rows.filter((r) => r.rowType === 'asset')).toHaveLength(117);
    expect(byRow(rows, 82).values.cost).toBe(1000);
    expect(mapping.columns.cost).toBe(3);
  });
});

describe('numbering rows', () => {
  it('a row of column numbers under the header is a repeated header, not skipped', () => {
    const rows = analyse([header, ['1', '2', '3', '4', '5', '6'], ['FA1', 'Drill press', '2024-03-01', '1000', '0', '1000']], 'auto', 'Machinery').rows;
    expect(rows.map((r) => [r.sourceRow, r.rowType])).toEqual([
      [2, 'repeated_header'],
      [3, 'asset'],
    ]);
  });

  it('a title line above the header is recorded as metadata; the header row itself is not a row', () => {
    const rows = analyse([['Prepared by J Smith'], header, ['FA1', 'Drill press', '2024-03-01', '1000', '0', '1000']], 'auto', 'Machinery').rows;
    expect(rows.map((r) => [r.sourceRow, r.rowType, r.reviewReason])).toEqual([
      [1, 'metadata', 'Excluded metadata row.'],
      [3, 'asset', ''],
    ]);
  });
});

describe('reading the sheet grid', () => {
  it('starts at the used range, shifts to column A and cuts at a gap of more than 2,000 rows', () => {
    const cells: AnswerSheet['cells'][number][] = [
      { row: 3, column: 2, text: 'Description', number: null },
      { row: 4, column: 2, text: 'Lathe', number: null },
      { row: 2005, column: 2, text: 'kept', number: null },
      { row: 4008, column: 2, text: 'cut', number: null },
    ];
    const cut = sheetGrid({ name: 'S', cells, hidden: false, merges: [] })!;
    expect(cut.firstRow).toBe(3);
    expect(cut.grid).toHaveLength(2003);
    expect(cut.grid[0]).toEqual(['', 'Description']);
    expect(cut.grid[2002]).toEqual(['', 'kept']);
  });

  it('a merged range bridges a gap', () => {
    const cells = [
      { row: 1, column: 1, text: 'a', number: null },
      { row: 4000, column: 1, text: 'b', number: null },
    ];
    expect(sheetGrid({ name: 'S', cells, hidden: false, merges: [] })!.grid).toHaveLength(1);
    expect(sheetGrid({ name: 'S', cells, hidden: false, merges: [{ firstRow: 1500, firstColumn: 1, lastRow: 2500, lastColumn: 2 }] })!.grid).toHaveLength(4000);
  });
});

describe('the scan', () => {
  const computers = answerSheet('Computers', [header, ['C1', 'Dell laptop', '2024-01-01', '15000', '1000', '14000'], ['C2', 'HP printer', '2024-02-01', '3000', '500', '2500']]);
  const notes = answerSheet('Notes', [['Read me first']]);

  it('reads once without the excluded sheets and without a row limit, reporting progress per sheet', async () => {
    const requests: ReadRequest[] = [];
    const progress: string[] = [];
    const result = await scanWorkbook('client.xlsx', reader([computers, notes], requests), {
      excludedSheets: ['Notes'],
      onProgress: (p) => progress.push(scanProgressText(p.sheetName, p.sheetIndex, p.sheetCount)),
    });
    expect(requests).toEqual([{ leaveOut: ['Notes'], rowLimit: null }]);
    expect(progress).toEqual(['Scanning Computers (1 of 2)…', 'Scanning Notes (2 of 2)…']);
    expect(result.rows.map((r) => r.id)).toEqual(['Computers_2', 'Computers_3']);
    const excluded = result.sheetReviews.find((s) => s.sheetName === 'Notes')!;
    expect(excluded).toMatchObject({ rowCount: 0, sheetType: 'notes_metadata', defaultAction: 'exclude', action: 'exclude', reason: 'Sheet excluded before scan by preflight/manual selection.' });
    expect(excluded.mapping).toMatchObject({ headerRow: null, columns: {}, confidence: 'low', warnings: ['Sheet excluded before scan by preflight/manual selection.'] });
    expect(result.rowsBySheet.Notes).toEqual([]);
  });

  it('reads a left-out sheet only to total its amounts, and names no sheet without amounts', async () => {
    // A tab of seven vehicles with no header row: only numbers, dates and years under a title.
    const vehicles: AnswerSheet = {
      name: 'Motor Vehicles',
      hidden: false,
      merges: [],
      cells: [
        { row: 1, column: 1, text: 'Fleet 2024', number: null },
        ...[180000, 220000, 195000.5, 210000, 240000, 205000, 209999.5].flatMap((cost, i) => [
          { row: i + 2, column: 1, text: `Bakkie ${i + 1}`, number: null },
          { row: i + 2, column: 2, text: '2021-03-01', number: 44256 },
          { row: i + 2, column: 3, text: '2021', number: 2021 },
          { row: i + 2, column: 4, text: String(cost), number: cost },
          { row: i + 2, column: 5, text: '5', number: 5 },
        ]),
      ],
    };
    const requests: ReadRequest[] = [];
    const result = await scanWorkbook('client.xlsx', reader([computers, notes, vehicles], requests), {
      excludedSheets: ['Notes', 'Motor Vehicles'],
      amountSheets: ['Notes', 'Motor Vehicles'],
    });
    expect(requests).toEqual([{ leaveOut: [], rowLimit: null }]);
    expect(result.rows.every((r) => r.sourceSheet === 'Computers')).toBe(true);
    expect(result.leftOutAmounts.map((a) => [a.sheetName, a.amountRows, randText(a.total)])).toEqual([['Motor Vehicles', 7, 'R1 460 000.00']]);
    expect(leftOutSheetAmounts(notes)).toBeUndefined();
    // Without the request the left-out sheets stay unread and unnamed.
    expect((await scanWorkbook('client.xlsx', reader([computers, vehicles]), { excludedSheets: ['Motor Vehicles'] })).leftOutAmounts).toEqual([]);
  });

  it('runs the workbook passes: disposal pairs and completion evidence reach the rows of every list', async () => {
    const vehicles = answerSheet('Motor vehicles', [
      header,
      ['MV1', 'Generator', '2019-01-01', '25000', '10000', '15000'],
      ['', 'Generator scrapped', '', '-25000', '-10000', '-15000'],
      ['MV2', 'Tata truck', '2015-01-01', '300000', '300000', '0'],
    ]);
    const result = await scanWorkbook('client.xlsx', reader([vehicles]));
    expect(result.disposalPairs).toEqual([expect.objectContaining({ id: 'disposal_pair_1', positiveRowId: 'Motor vehicles_2', negativeRowId: 'Motor vehicles_3' })]);
    const truck = result.rowsBySheet['Motor vehicles']!.find((r) => r.id === 'Motor vehicles_4')!;
    expect(truck.depreciationCompletionEvidence).toMatchObject({ outcome: 'automatic', mode: 'accumulated_depreciation_equals_cost', sourceHeader: 'Accumulated depreciation', sourceValue: '300000' });
    expect(truck.values.depreciationCompleteAtTakeOn).toBe(true);
    expect(result.rows.find((r) => r.id === 'Motor vehicles_2')!.status).toBe('needs_review');
  });

  it('an aborted scan gives only "Scan cancelled."', async () => {
    const controller = new AbortController();
    const result = await scanWorkbook('client.xlsx', reader([computers, notes]), { signal: controller.signal, onProgress: () => controller.abort() });
    expect(result.parseErrors).toEqual(['Scan cancelled.']);
    expect(result.rows).toEqual([]);
  });

  it('a rejected file name gives the preflight message', async () => {
    const result = await scanWorkbook('client.csv', reader([computers]));
    expect(result.parseErrors).toEqual(['Smart Import accepts Excel workbooks (.xlsx, .xlsm, or .xls).']);
  });

  it('a reader failure gives its text or the fallback', async () => {
    expect((await scanWorkbook('c.xlsx', async () => ({ ok: false, message: 'Broken zip.' }))).parseErrors).toEqual(['Broken zip.']);
    expect((await scanWorkbook('c.xlsx', async () => ({ ok: false, message: '' }))).parseErrors).toEqual(['Could not read Excel workbook.']);
  });

  it('only ready rows are marked reviewed for export', async () => {
    const sheet = answerSheet('Computers', [header, ['C1', 'Dell laptop', '2024-01-01', '15000', '1000', '14000'], ['C2', 'Site bakkie', '2024-02-01', '500', '', '500']]);
    const rows = markReadyReviewed((await scanWorkbook('client.xlsx', reader([sheet]))).rows);
    expect(rows.map((r) => [r.id, r.status, r.reviewedForExport])).toEqual([
      ['Computers_2', 'ready', true],
      ['Computers_3', 'needs_review', false],
    ]);
  });
});

describe('import safety', () => {
  const row = (id: string, status: ScanRow['status']): ScanRow =>
    ({ id, sourceSheet: 'Register', rowType: 'asset', status, values: {}, rawRow: {}, mappingWarnings: [] }) as unknown as ScanRow;
  const review = { sheetName: 'Register', action: 'include' } as never;
  const mapping = (multi: boolean) => ({ sheetName: 'Register', periodColumnMeta: { hasMultiYearPeriodHeaders: multi } }) as never;

  it('no ready row with half the rows unclassified blocks auto-import', () => {
    const safety = assessImportSafety([row('a', 'unclassified'), row('b', 'needs_review')], [review], [mapping(false)], {});
    expect(safety).toEqual({
      blockAutoImport: true,
      requireGuidedImport: true,
      title: 'Cannot safely auto-import',
      message:
        'This register needs guided/manual import. Smart Import could not prepare any ready rows with confident current-year mappings. Select your take-on year and confirm cost, accumulated depreciation, and book value columns before continuing.',
      reasons: ['No asset rows are ready for import.', '1 of 2 asset rows are unclassified.'],
    });
  });

  it('multi-year headers recommend guided import', () => {
    const safety = assessImportSafety([row('a', 'ready')], [review], [mapping(true)], {});
    expect(safety).toEqual({
      blockAutoImport: false,
      requireGuidedImport: true,
      title: 'Guided import recommended',
      message: 'This register contains multiple year-end column families. Confirm your take-on year and mapped balance columns before download.',
      reasons: ['Multi-year movement-style headers detected on: Register.'],
    });
  });
});
