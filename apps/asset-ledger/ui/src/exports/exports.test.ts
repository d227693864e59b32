import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';
import {
  buildDepreciationScheduleWorkbook,
  disposedAssetsSheet,
  exportDisposedAssets,
  projectedDisposalsLine,
  exportDeferredTax,
  exportEstimateChanges,
  exportLeasedAssets,
  exportPpeNote,
  exportTaxRundown,
  unconfirmedExplanation,
  exportDepreciationSchedule,
  moneyDisplay,
  plainExportWorkbook,
  registerExportBytes,
  registerExportFileName,
  reportFileName,
  saveExcelExport,
  workbookBytes,
  type DepreciationScheduleRow,
  type DisposedAssetRow,
  type SaveTarget,
} from '.';

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

/** Every row of a sheet as its cell values, from column A. */
function values(sheet: ExcelJS.Worksheet): unknown[][] {
  const out: unknown[][] = [];
  sheet.eachRow({ includeEmpty: true }, (row, n) => {
    out[n - 1] = (row.values as unknown[]).slice(1).map((v) => (v === undefined ? null : v));
  });
  return Array.from(out, (r) => r ?? []);
}

function recordingTarget(chosen: string | null) {
  const writes: { path: string; bytes: Uint8Array }[] = [];
  const asked: { defaultPath: string; title: string }[] = [];
  const target: SaveTarget = {
    async choosePath(defaultPath, title) {
      asked.push({ defaultPath, title });
      return chosen;
    },
    async write(path, bytes) {
      writes.push({ path, bytes });
    },
  };
  return { target, writes, asked };
}

describe('report file names', () => {
  it.each([
    ['Acme (Pty). Ltd', 'Tax_Rundown_Acme_Pty_Ltd_FY2025.xlsx'],
    ['', 'Tax_Rundown_Register_FY2025.xlsx'],
    ['   ', 'Tax_Rundown_Register_FY2025.xlsx'],
    ['(.)', 'Tax_Rundown__FY2025.xlsx'],
    ['Ümit  Bakkerij-Noord ' + 'x'.repeat(40), 'Tax_Rundown_mit_Bakkerij-Noord_xxxxxxxxxxxxxxxxxxxxx_FY2025.xlsx'],
  ])('%j gives %s', (company, name) => {
    expect(reportFileName('Tax_Rundown', company, 2025)).toBe(name);
  });

  it('names the register export after the company, the year-end month and the day', () => {
    const now = new Date(Date.UTC(2025, 2, 4, 23, 30));
    const register = defaultRegisterDocument('  Acme (Pty) Ltd ');
    expect(registerExportFileName(register, 'acme.json', now)).toBe('Acme_Pty_Ltd__export_2025-03-04.xlsx'.replace('__', '_'));
    register.registerSettings.financialYearEnd = 6;
    expect(registerExportFileName(register, 'acme.json', now)).toBe('Acme_Pty_Ltd_Jun_2025-03-04.xlsx');
    const unnamed = defaultRegisterDocument('');
    unnamed.fyEndMonth = 2;
    expect(registerExportFileName(unnamed, 'old  client.JSON', now)).toBe('old_client_Feb_2025-03-04.xlsx');
  });
});

describe('the plain export', () => {
  it('puts a disclaimer in A1 and the headers in row 3', async () => {
    const book = plainExportWorkbook(
      [
        { 'Asset Code': 'A1', 'Asset Name': 'Desk', Cost: 100 },
        { 'Asset Code': 'A2', 'Asset Name': 'Chair', Cost: 50.5 },
      ],
      { sheetName: 'Tax Rundown', disclaimer: 'Projection only: not a closed year.', headers: ['Asset Name', 'Cost'] },
    );
    const read = await readBack(await workbookBytes(book));
    expect(values(read.getWorksheet('Tax Rundown')!)).toEqual([
      ['Projection only: not a closed year.'],
      [],
      ['Asset Name', 'Cost'],
      ['Desk', 100],
      ['Chair', 50.5],
    ]);
  });

  it('takes the columns in the order they first occur and adds the extra sheets in order', async () => {
    const book = plainExportWorkbook([{ a: 1 }, { b: 'x', a: 2 }], {
      extraSheets: [
        { sheetName: 'Only headers', headers: ['H1', 'H2'] },
        { sheetName: 'Rows', rows: [{ c: true }] },
        { sheetName: 'Empty' },
      ],
    });
    const read = await readBack(await workbookBytes(book));
    expect(read.worksheets.map((s) => s.name)).toEqual(['Export', 'Only headers', 'Rows', 'Empty']);
    expect(values(read.getWorksheet('Export')!)).toEqual([
      ['a', 'b'],
      [1],
      [2, 'x'],
    ]);
    expect(values(read.getWorksheet('Only headers')!)).toEqual([['H1', 'H2']]);
    expect(values(read.getWorksheet('Rows')!)).toEqual([['c'], [true]]);
    expect(read.getWorksheet('Empty')!.rowCount).toBe(0);
  });

  it('writes only when a path was chosen', async () => {
    const cancelled = recordingTarget(null);
    expect(await saveExcelExport([{ a: 1 }], 'x.xlsx', {}, cancelled.target)).toBe(false);
    expect(cancelled.asked).toEqual([{ defaultPath: 'x.xlsx', title: 'Save Excel export' }]);
    expect(cancelled.writes).toEqual([]);
    const chosen = recordingTarget('/out/x.xlsx');
    expect(await saveExcelExport([{ a: 1 }], 'x.xlsx', { title: 'Save tax rundown export' }, chosen.target)).toBe(true);
    expect(chosen.asked[0]!.title).toBe('Save tax rundown export');
    expect(chosen.writes.map((w) => w.path)).toEqual(['/out/x.xlsx']);
    expect(values((await readBack(chosen.writes[0]!.bytes)).getWorksheet('Export')!)).toEqual([['a'], [1]]);
  });
});

const asset = (fields: Partial<Asset>): Asset => ({ code: 'A', name: 'N', assetClass: 'Office equipment', ...fields });

describe('the register export', () => {
  const now = new Date(Date.UTC(2025, 4, 6, 7, 8, 9));

  it('holds four sheets with notes when the register is empty', async () => {
    const register = defaultRegisterDocument('Acme');
    const read = await readBack(await registerExportBytes(register, { now }));
    expect(read.worksheets.map((s) => s.name)).toEqual(['Register Settings', 'Assets', 'Register Audit Log', 'Asset Audit Log']);
    expect(values(read.getWorksheet('Register Settings')!)).toEqual([
      ['Field', 'Value'],
      ['Schema Version', 1],
      ['Company Name', 'Acme'],
      ['Responsible Person', ''],
      ['Financial Year End Month', ''],
      ['Tax Rate (%)', ''],
      ['Farming Entity', false],
      ['Depreciation Convention', 'Monthly'],
      ['Default Depreciation Method', 'Straight-line'],
      ['Diminishing Balance Rate (%)', ''],
      ['Book Depreciation Version', 'Legacy straight-line'],
      ['Take-on Tax Deferral Elected On', ''],
      ['Export Timestamp', '2025-05-06T07:08:09.000Z'],
    ]);
    expect(values(read.getWorksheet('Assets')!)).toEqual([['note'], ['No assets']]);
    expect(values(read.getWorksheet('Register Audit Log')!)).toEqual([['note'], ['No register audit entries']]);
    expect(values(read.getWorksheet('Asset Audit Log')!)).toEqual([['note'], ['No asset history']]);
  });

  it('writes every asset field, the audit log as text and each history entry', async () => {
    const register: RegisterDocument = {
      ...defaultRegisterDocument('Acme'),
      taxRate: 27,
      registerSettings: {
        ...defaultRegisterDocument('Acme').registerSettings,
        bookDepreciationVersion: 1,
        defaultDepreciationMethod: 'DiminishingBalance',
        diminishingBalanceRate: 20,
        financialYearEnd: 6,
      },
      assets: [
        asset({
          code: 'OE-001',
          name: '=HYPERLINK("x")',
          cost: 1200.5,
          purchaseDate: '2024-01-31',
          wipNotInUse: true,
          changeHistory: [
            { timestamp: '2025-01-01T00:00:00.000Z', field: 'assetClass', oldValue: 'Computers', newValue: 'Office equipment', reason: 'Wrong class', classification: { mode: 'transfer', effectiveDate: '2024-07-01' } },
            { timestamp: '2025-01-02T00:00:00.000Z', field: 'cost', oldValue: { a: 1 }, newValue: null, reason: 'Fix' },
          ],
        }),
      ],
      registerAuditLog: [{ timestamp: 't', field: 'taxRate', oldValue: 28, newValue: [27], reason: 'Rate', category: 'settings' }],
    };
    const read = await readBack(await registerExportBytes(register, { now, methodText: () => 'Diminishing balance at 20%' }));
    const assets = values(read.getWorksheet('Assets')!);
    const header = assets[0] as string[];
    const field = (name: string) => assets[1]![header.indexOf(name)];
    expect(header.slice(0, 6)).toEqual(['code', 'name', 'location', 'supplier', 'assetClass', 'classPresentation']);
    expect(header.at(-1)).toBe('taxState');
    expect(header).toHaveLength(43);
    expect(field('name')).toBe('=HYPERLINK("x")');
    expect(field('classPresentation')).toBe('Computers → Office equipment, effective 01/07/2024');
    expect(field('cost')).toBe(1200.5);
    expect(field('depreciationMethod')).toBe('Diminishing balance at 20%');
    expect(field('diminishingBalanceRate')).toBe(20);
    expect(field('status')).toBe('WIP');
    expect(field('disposed')).toBe(false);
    expect(field('origin')).toBe('manual');
    expect(field('location')).toBe('');
    expect(field('taxState')).toBe('Not yet applicable');
    expect(values(read.getWorksheet('Register Audit Log')!)).toEqual([
      ['timestamp', 'field', 'oldValue', 'newValue', 'reason', 'category'],
      ['t', 'taxRate', '28', '[27]', 'Rate', 'settings'],
    ]);
    expect(values(read.getWorksheet('Asset Audit Log')!)).toEqual([
      ['assetCode', 'assetName', 'timestamp', 'field', 'oldValue', 'newValue', 'reason', 'classificationMode', 'effectiveDate'],
      ['OE-001', '=HYPERLINK("x")', '2025-01-01T00:00:00.000Z', 'assetClass', 'Computers', 'Office equipment', 'Wrong class', 'transfer', '2024-07-01'],
      ['OE-001', '=HYPERLINK("x")', '2025-01-02T00:00:00.000Z', 'cost', '{"a":1}', '', 'Fix'],
    ]);
    const settings = values(read.getWorksheet('Register Settings')!);
    expect(settings.slice(4, 11)).toEqual([
      ['Financial Year End Month', 6],
      ['Tax Rate (%)', 27],
      ['Farming Entity', false],
      ['Depreciation Convention', 'Monthly'],
      ['Default Depreciation Method', 'Diminishing balance'],
      ['Diminishing Balance Rate (%)', 20],
      ['Book Depreciation Version', 1],
    ]);
  });

  it("writes the register schedule's method text with every estimate change, not the stored method", async () => {
    const changed = asset({
      code: 'M1',
      purchaseDate: '2023-03-01',
      cost: 10000,
      usefulLife: 5,
      depreciationMethod: 'StraightLine',
      estimateChangeDate: '2025-09-01',
      estimateChangeCarryingAmount: 5000,
      estimateChangeUsefulLifeRemaining: 4,
      estimateChangeMethod: 'DiminishingBalance',
      estimateChangeDiminishingBalanceRate: 30,
    });
    const land = asset({ code: 'L1', assetClass: 'Land', cost: 500000, purchaseDate: '2020-01-01' });
    const read = await readBack(await registerExportBytes({ ...defaultRegisterDocument('Acme'), assets: [changed, land] }, { now }));
    const assets = values(read.getWorksheet('Assets')!);
    const column = (assets[0] as string[]).indexOf('depreciationMethod');
    expect(assets.slice(1).map((r) => r[column])).toEqual([
      'Straight-line; from 2025-09-01: Diminishing balance (30%) with planned straight-line tail over the remaining useful life (prospective estimate change)',
      'Land — not depreciated',
    ]);
  });
});

function scheduleRow(fields: Partial<DepreciationScheduleRow>): DepreciationScheduleRow {
  return {
    code: 'A', name: 'Asset', assetClass: 'Computers', originalCost: 1000, openingAccumDep: 100, openingCarryingValue: 900,
    additions: 0, disposedInFy: false, currentYearDepreciation: 200, closingAccumDep: 300, closingCarryingValue: 700,
    method: 'Straight-line over 5 years', purchaseDate: '2023-03-01', takeOnDate: '', residualValue: 0, depreciableAmount: 1000,
    usefulLife: 5, rate: 20, monthsInPeriod: 12, calculation: 'R1 000.00 ÷ 5 years × 12/12', calculationNotes: 'Full year',
    disposalDate: '', disposalProceeds: null, carryingAmountDisposed: 0, profitLossOnDisposal: null, ...fields,
  };
}

describe('the depreciation schedule workbook', () => {
  const schedule = {
    groups: [
      {
        className: 'Computers',
        rows: [
          scheduleRow({ code: 'C-1', name: '+cmd', originalCost: 1234567.89, depreciableAmount: 1234567.89 }),
          scheduleRow({ code: 'C-2', additions: 1000, openingAccumDep: 0, openingCarryingValue: 0 }),
        ],
      },
      {
        className: 'Vehicles',
        rows: [
          scheduleRow({
            code: 'V-1', assetClass: 'Vehicles', disposedInFy: true, closingAccumDep: 0, closingCarryingValue: 0,
            disposalDate: '2025-01-15', disposalProceeds: 500, carryingAmountDisposed: 700, profitLossOnDisposal: -200,
            monthsInPeriod: 10.5, calculation: 'x'.repeat(150), calculationNotes: 'n'.repeat(20),
          }),
        ],
      },
    ],
  };
  const options = { fyEndMonth: 2, preparedOn: new Date(2025, 2, 5), disclaimer: 'Projection: figures may change.' };

  it('totals each class with SUM formulas over its rows and the grand total over the subtotals', async () => {
    const read = await readBack(await workbookBytes(buildDepreciationScheduleWorkbook(schedule, ' Acme ', 2025, options)));
    const sheet = read.getWorksheet('Depreciation Schedule')!;
    const lines = [1, 2, 3, 4, 5, 6].map((r) => sheet.getCell(r, 1).value);
    expect(lines).toEqual([
      'Acme — Depreciation schedule for the year ended 28 February 2025',
      'Period start: 1 March 2024',
      'Reporting framework: IFRS for SMEs, Section 17',
      'Prepared on: 5 March 2025',
      'Currency: South African Rand (R)',
      'Projection: figures may change.',
    ]);
    expect(sheet.getCell(6, 1).font?.italic).toBe(true);
    expect(sheet.getCell(1, 1).font).toMatchObject({ bold: true, size: 14 });
    expect(sheet.getRow(1).height).toBe(24);
    expect(sheet.getRow(7).values).toEqual([, 'Asset code', 'Description', 'Class', 'Opening cost', 'Additions (cost)', 'Disposals (cost)', 'Closing cost', 'Opening accumulated depreciation', 'Depreciation', 'Accumulated depreciation on disposals', 'Closing accumulated depreciation', 'Opening carrying amount', 'Carrying amount disposed', 'Closing carrying amount', 'Disposal proceeds', 'Profit/(loss) on disposal', 'Residual value', 'Depreciable amount']);
    expect(sheet.getCell(8, 1).value).toBe('Computers');
    expect(sheet.getCell(9, 2).value).toBe("+cmd");
    expect(sheet.getCell(9, 4).value).toBe(1234567.89);
    expect(sheet.getCell(9, 4).numFmt).toBe('"R"#,##0.00;"R"(#,##0.00);"R"0.00');
    expect(sheet.getCell(11, 2).value).toBe('Computers total');
    expect(sheet.getCell(11, 4).value).toEqual({ formula: 'SUM(D9:D10)', result: 1234567.89 });
    expect(sheet.getCell(11, 5).value).toEqual({ formula: 'SUM(E9:E10)', result: 1000 });
    // A class of one asset still sums its single row.
    expect(sheet.getCell(12, 1).value).toBe('Vehicles');
    expect(sheet.getCell(14, 2).value).toBe('Vehicles total');
    expect(sheet.getCell(14, 6).value).toEqual({ formula: 'SUM(F13:F13)', result: 1000 });
    expect(sheet.getCell(14, 16).value).toEqual({ formula: 'SUM(P13:P13)', result: -200 });
    expect(sheet.getCell(15, 2).value).toBe('Grand total');
    expect(sheet.getCell(15, 4).value).toEqual({ formula: 'SUM(D11,D14)', result: 1235567.89 });
    expect(sheet.getCell(15, 9).value).toEqual({ formula: 'SUM(I11,I14)', result: 600 });
    expect(sheet.pageSetup.printArea).toBe('A7:R15');
    expect(sheet.pageSetup.paperSize).toBe(8);
    expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 7, showGridLines: false });
    const widths = sheet.columns.map((c) => c.width);
    expect(widths.slice(0, 3)).toEqual([14, 28, 18]);
    // "R1,234,567.89" is 13 characters; headers longer than the set width widen it; 28 at most.
    expect(widths[3]).toBe(16);
    expect(widths[7]).toBe(28);
    expect(widths[9]).toBe(28);
    expect(widths[8]).toBe(14);
    expect(widths[15]).toBe(27);
    expect(sheet.headerFooter.oddFooter).toBe('&L&9Ledvik Asset Ledger&C&9Page &P of &N&R&9Year ended 28 February 2025');
  });

  it('lists each row working with dates, formats and fitted heights', async () => {
    const read = await readBack(await workbookBytes(buildDepreciationScheduleWorkbook(schedule, '', 2025, options)));
    expect(read.getWorksheet('Depreciation Schedule')!.getCell(1, 1).value).toBe(
      'Register — Depreciation schedule for the year ended 28 February 2025',
    );
    const notes = read.getWorksheet('Calculation notes')!;
    expect(notes.getCell(2, 11).value).toBe('R1,000.00 ÷ 5 years × 12/12');
    expect(notes.getCell(2, 4).value).toEqual(new Date(Date.UTC(2023, 2, 1)));
    expect(notes.getCell(2, 4).numFmt).toBe('dd/mm/yyyy');
    expect(notes.getCell(2, 10).numFmt).toBe('0');
    expect(notes.getCell(4, 10).numFmt).toBe('0.00');
    expect(notes.getRow(2).height).toBe(29);
    expect(notes.getRow(4).height).toBe(57);
    expect(notes.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
  });

  it('saves under its report name only when a path is chosen', async () => {
    const chosen = recordingTarget(null);
    expect(await exportDepreciationSchedule(schedule, 'Acme (Pty). Ltd', 2025, options, chosen.target)).toBe(false);
    expect(chosen.asked).toEqual([{ defaultPath: 'Depreciation_Schedule_Acme_Pty_Ltd_FY2025.xlsx', title: 'Save depreciation schedule export' }]);
  });
});

describe('the money text a schedule column is widened to', () => {
  // What en-US formatting with two decimals writes, the way the widths were first measured.
  const formatted = (value: number) => {
    const grouped = Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    return value < 0 ? `R(${grouped})` : `R${grouped}`;
  };

  it.each([
    [0, 'R0.00'],
    [-0, 'R0.00'],
    [0.005, 'R0.01'],
    [1.005, 'R1.01'],
    [2.675, 'R2.68'],
    [0.125, 'R0.13'],
    [-0.001, 'R(0.00)'],
    [999.995, 'R1,000.00'],
    [999999.995, 'R1,000,000.00'],
    [-1234567.891, 'R(1,234,567.89)'],
    [12345678901234.56, 'R12,345,678,901,234.56'],
  ])('%s shows as %s', (value, text) => {
    expect(moneyDisplay(value)).toBe(text);
    expect(formatted(value)).toBe(text);
  });

  it('agrees with en-US formatting on magnitudes up to and past 1e21, halves, and values that are not numbers', () => {
    const values = [1e20, 99999999999999999999, 1e21, 1.5e22, -1e21, NaN, Infinity, -Infinity, Number.MAX_VALUE, Number.MIN_VALUE];
    let seed = 7;
    const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
    for (let k = 0; k < 20000; k++) {
      const scale = 10 ** Math.floor(next() * 16);
      values.push((next() - 0.5) * scale, Math.round(next() * scale * 200) / 200, Math.round(next() * 1e6) / 1000);
    }
    const differing = values.filter((v) => moneyDisplay(v) !== formatted(v));
    expect(differing).toEqual([]);
  });
});

function disposedRow(fields: Partial<DisposedAssetRow>): DisposedAssetRow {
  return {
    assetReference: 'V-1', description: 'Bakkie', assetClass: 'Vehicles', purchaseDate: '2021-03-01', availableForUseDate: null,
    disposalDate: '2025-01-15', disposalType: 'Sold', disposalReason: null, buyerReference: null, originalCost: 250000,
    priorAccumulatedDepreciation: 100000, currentYearDepreciation: 20000, accumulatedDepreciationBeforeDisposal: 120000,
    carryingAmountBeforeDisposal: 130000, proceeds: 120000, bookGain: 0, bookLoss: 10000, taxTreatment: 'Section 11(e)',
    taxCost: 250000, priorAccumulatedAllowances: 150000, currentYearAllowance: 50000, totalAccumulatedAllowances: 200000,
    taxValueBeforeDisposal: 50000, recoupment: 70000, scrappingAllowance: 0, taxStatus: 'confirmed', journalReference: null,
    ...fields,
  };
}

describe('the Disposed Assets sheet', () => {
  const schedule = {
    rows: [
      disposedRow({}),
      disposedRow({ assetReference: 'C-9', description: '@sum', disposalReason: ' -stolen', taxStatus: 'unconfirmed', proceeds: null, bookLoss: -5 }),
    ],
    totals: {
      originalCostDisposed: 500000, carryingAmountDisposed: 260000, proceeds: 120000, grossGains: 0, grossLosses: 19995,
      recoupments: 140000, scrappingAllowances: 0, unresolvedTaxCases: 1,
    },
  };

  it('lays out its titles, 27 headers, guarded texts and the totals row', async () => {
    const book = new ExcelJS.Workbook();
    disposedAssetsSheet(book, schedule, { companyName: 'Acme', periodLabel: 'Financial year ended 28 February 2025', today: '2025-03-01' });
    const sheet = (await readBack(await workbookBytes(book))).getWorksheet('Disposed Assets')!;
    expect([1, 2, 3, 4].map((r) => sheet.getCell(r, 1).value)).toEqual(['Disposed Assets', 'Acme', 'Financial year ended 28 February 2025', null]);
    expect([1, 2, 3, 4, 5].map((r) => sheet.getRow(r).height)).toEqual([24, 20, 20, 10, 54]);
    const header = (sheet.getRow(5).values as unknown[]).slice(1);
    expect(header).toHaveLength(27);
    expect(header[25]).toBe('Tax Status');
    expect(sheet.getCell(5, 1).font).toMatchObject({ bold: true, color: { argb: 'FFFFFFFF' } });
    expect(sheet.getCell(5, 1).fill).toMatchObject({ fgColor: { argb: 'FF1E3A5F' } });
    expect(sheet.getCell(5, 1).alignment).toEqual({ wrapText: true, vertical: 'middle' });
    expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 5 });
    const widths = sheet.columns.map((c) => c.width);
    // "Asset Reference" 15+2; "Class" at least 16; dates at least 14, "Available-for-use Date" 24;
    // amounts at least 18, "Accumulated Depreciation Before Disposal" 42.
    expect([widths[0], widths[2], widths[3], widths[4], widths[9], widths[12], widths[15]]).toEqual([17, 16, 15, 24, 18, 42, 18]);
    expect(sheet.getCell(7, 2).value).toBe("@sum");
    expect(sheet.getCell(7, 8).value).toBe(" -stolen");
    expect(sheet.getCell(7, 15).value).toBe(null);
    expect(sheet.getCell(7, 26).value).toBe('Unconfirmed');
    expect(sheet.getCell(6, 26).value).toBe('Confirmed');
    expect(sheet.getCell(7, 17).numFmt).toBe('#,##0.00;[Red]-#,##0.00;0.00');
    expect(sheet.getCell(6, 1).numFmt).toBeUndefined();
    const totals = (sheet.getRow(8).values as unknown[]).slice(1);
    expect(totals[0]).toBe('Totals');
    expect([totals[9], totals[13], totals[14], totals[15], totals[16], totals[23], totals[24], totals[25]]).toEqual([
      500000, 260000, 120000, 0, 19995, 140000, 0, '1 unresolved',
    ]);
    expect(totals[10]).toBeUndefined();
  });

  it.each<[string, string, string | null]>([
    ['every disposal on or before today', '2025-01-15', null],
    ['a disposal dated after today', '2025-01-14', 'DRAFT: PROJECTION — dated after 14/01/2025, estimates only: V-1 (15/01/2025), C-9 (15/01/2025)'],
  ])('with %s marks row 4 as a projection or leaves it empty', async (_, today, line) => {
    expect(projectedDisposalsLine(schedule.rows, today)).toBe(line);
    const book = new ExcelJS.Workbook();
    disposedAssetsSheet(book, schedule, { companyName: 'Acme', periodLabel: 'Financial year ended 28 February 2025', today });
    const sheet = (await readBack(await workbookBytes(book))).getWorksheet('Disposed Assets')!;
    expect(sheet.getCell(4, 1).value).toBe(line);
    expect(sheet.getRow(4).height).toBe(line === null ? 10 : 20);
    expect(sheet.getCell(6, 6).value).toBe('2025-01-15');
  });

  it('asks for the path before it builds the sheet', async () => {
    const cancelled = recordingTarget(null);
    const options = { companyName: 'Acme', periodLabel: 'x', defaultFilename: 'Disposed_Assets_Acme_FY2025.xlsx' };
    expect(await exportDisposedAssets(schedule, options, cancelled.target)).toBe(false);
    expect(cancelled.asked).toEqual([{ defaultPath: 'Disposed_Assets_Acme_FY2025.xlsx', title: 'Save Disposed Assets schedule' }]);
    const chosen = recordingTarget('/out/d.xlsx');
    expect(await exportDisposedAssets(schedule, options, chosen.target)).toBe(true);
    expect((await readBack(chosen.writes[0]!.bytes)).getWorksheet('Disposed Assets')!.getCell(8, 1).value).toBe('Totals');
  });
});

describe('the single-report workbooks', () => {
  const projection = 'Projection year: figures are not final.';

  it('exports a rundown of only unconfirmed assets with headers on the main sheet', async () => {
    const chosen = recordingTarget('/out/t.xlsx');
    const saved = await exportTaxRundown(
      { groups: [], unconfirmedRows: [{ code: 'C-1', name: 'Laptop', assetClass: 'Computers', cost: 15000, reason: 'No tax treatment recorded.' }] },
      'Acme (Pty). Ltd',
      2025,
      {},
      chosen.target,
    );
    expect(saved).toBe(true);
    expect(chosen.asked).toEqual([{ defaultPath: 'Tax_Rundown_Acme_Pty_Ltd_FY2025.xlsx', title: 'Save tax rundown export' }]);
    const book = await readBack(chosen.writes[0]!.bytes);
    expect(book.worksheets.map((w) => w.name)).toEqual(['Tax Rundown', 'Unconfirmed Tax Positions']);
    expect(values(book.getWorksheet('Tax Rundown')!)).toEqual([
      ['Tax Section', 'Asset Code', 'Asset Name', 'Original Cost', 'Opening Accumulated Tax Allowance', 'Current Year Tax Allowance', 'Closing Tax Value', 'S8(4)(a) Recoupment', 'S11(o) Scrapping Allowance', 'Disposed in FY'],
    ]);
    expect(values(book.getWorksheet('Unconfirmed Tax Positions')!)).toEqual([
      ['Asset Code', 'Asset Name', 'Asset Class', 'Original Cost', 'Reason'],
      [unconfirmedExplanation],
      ['C-1', 'Laptop', 'Computers', 15000, 'No tax treatment recorded.'],
    ]);
  });

  it('puts a projection disclaimer in A1 and the rundown headers in row 3', async () => {
    const chosen = recordingTarget('/out/t.xlsx');
    const row = { code: 'A', name: 'Desk', cost: 100, openingAccumTax: 10, currentYearAllowance: 20, closingTaxValue: 70, taxSection: 'Section 11(e)', disposedInFy: true, recoupment: 0, scrappingAllowance: 0 };
    await exportTaxRundown({ groups: [{ rows: [row] }], unconfirmedRows: [] }, 'Acme', 2026, { disclaimer: projection }, chosen.target);
    const book = await readBack(chosen.writes[0]!.bytes);
    expect(book.worksheets.map((w) => w.name)).toEqual(['Tax Rundown']);
    const sheet = values(book.getWorksheet('Tax Rundown')!);
    expect(sheet[0]).toEqual([projection]);
    expect(sheet[1]).toEqual([]);
    expect(sheet[2]![0]).toBe('Tax Section');
    expect(sheet[3]).toEqual(['Section 11(e)', 'A', 'Desk', 100, 10, 20, 70, 0, 0, 'Yes']);
  });

  it('refuses the deferred tax export while the gate is blocked, and writes nothing', async () => {
    const chosen = recordingTarget('/out/d.xlsx');
    const schedule = { taxRate: 27, rows: [], noAllowanceRows: [], excludedAtTakeOnRows: [], gate: { blocked: true } };
    await expect(exportDeferredTax(schedule, 'Acme', 2025, {}, chosen.target)).rejects.toThrow(
      'Deferred tax cannot be exported while assets have no confirmed tax position.',
    );
    expect(chosen.asked).toEqual([]);
    expect(chosen.writes).toEqual([]);
  });

  it('lists the class columns last under a disclaimer and adds the extra deferred tax sheets', async () => {
    const chosen = recordingTarget('/out/d.xlsx');
    const schedule = {
      taxRate: 27,
      rows: [
        { code: 'A', name: 'Desk', accountingNbv: 100, taxBase: 80, temporaryDifference: 20, deferredTaxBalance: 5.4 },
        { code: 'B', name: 'Van', assetClass: 'Vehicles', classification: 'Computers → Vehicles, effective 2024-07-01', accountingNbv: 10, taxBase: 10, temporaryDifference: 0, deferredTaxBalance: 0 },
      ],
      noAllowanceRows: [{ code: 'L', name: 'Land', assetClass: 'Land', accountingNbv: 500 }],
      excludedAtTakeOnRows: [],
      gate: { blocked: false },
    };
    expect(await exportDeferredTax(schedule, 'Acme', 2025, { disclaimer: projection }, chosen.target)).toBe(true);
    const book = await readBack(chosen.writes[0]!.bytes);
    expect(book.worksheets.map((w) => w.name)).toEqual(['Deferred Tax', 'No Allowance Applies']);
    const sheet = values(book.getWorksheet('Deferred Tax')!);
    expect(sheet[2]).toEqual(['Asset Code', 'Asset Name', 'Accounting NBV', 'Tax Base', 'Temporary Difference', 'Deferred Tax Balance', 'Tax Rate (%)', 'Asset Class', 'Class presentation']);
    expect(sheet[3]).toEqual(['A', 'Desk', 100, 80, 20, 5.4, 27]);
    expect(sheet[4]).toEqual(['B', 'Van', 10, 10, 0, 0, 27, 'Vehicles', 'Computers → Vehicles, effective 2024-07-01']);
    expect(values(book.getWorksheet('No Allowance Applies')!)[2]).toEqual(['L', 'Land', 'Land', 500]);
  });

  it('lays out the leased assets and the IAS 8 disclosure under their own names', async () => {
    const leased = recordingTarget('/out/l.xlsx');
    await exportLeasedAssets({ rows: [{ code: 'A', name: 'Car', cost: 9, accumDepreciation: 3, carryingValue: 6 }] }, '', 2025, {}, leased.target);
    expect(leased.asked[0]).toEqual({ defaultPath: 'Leased_Assets_Register_FY2025.xlsx', title: 'Save leased assets export' });
    expect(values((await readBack(leased.writes[0]!.bytes)).getWorksheet('Leased Assets')!)).toEqual([
      ['Asset Code', 'Asset Name', 'Original Cost', 'Accumulated Depreciation', 'Carrying Value'],
      ['A', 'Car', 9, 3, 6],
    ]);
    const ias8 = recordingTarget('/out/i.xlsx');
    await exportEstimateChanges({ rows: [] }, 'Acme', 2025, {}, ias8.target);
    expect(ias8.asked[0]).toEqual({ defaultPath: 'IAS8_Disclosure_Acme_FY2025.xlsx', title: 'Save IAS 8 disclosure export' });
    expect((await readBack(ias8.writes[0]!.bytes)).getWorksheet('IAS 8 Disclosure')!.rowCount).toBe(0);
  });
});

describe('the PPE note workbook', () => {
  const base = { openGross: 1000, openAccum: 200, openNBV: 800, adds: 100, transfers: 0, dispNBV: 0, depCharge: 50, closeGross: 1100, closeAccum: 250, closeNBV: 850 };
  const disposals = {
    rows: [],
    totals: { originalCostDisposed: 0, carryingAmountDisposed: 0, proceeds: 0, grossGains: 0, grossLosses: 0, recoupments: 0, scrappingAllowances: 0, unresolvedTaxCases: 0 },
  };
  const bookBasis = [{ code: 'A', name: 'Desk', method: 'Straight-line over 5 years' }];

  it('has only the plain columns without transfers or reviews, and a total row', async () => {
    const chosen = recordingTarget('/out/p.xlsx');
    const rows = [{ className: 'Computers', ...base }, { className: 'Vehicles', ...base, adds: 0.1 }];
    await exportPpeNote(rows, 'Acme', 2025, { priorLabel: '29 February 2024', closingLabel: '28 February 2025', bookBasis, disposals }, chosen.target);
    expect(chosen.asked[0]).toEqual({ defaultPath: 'PPE_Note_Acme_FY2025.xlsx', title: 'Save PPE note export' });
    const book = await readBack(chosen.writes[0]!.bytes);
    expect(book.worksheets.map((w) => w.name)).toEqual(['PPE Note', 'Book Depreciation Basis', 'Disposed Assets']);
    expect(values(book.getWorksheet('PPE Note')!)).toEqual([
      ['Asset Class', 'Gross Carrying Amount (29 February 2024)', 'Accumulated Depreciation (Opening)', 'Net Book Value (Opening)', 'Additions at Cost', 'Disposals at Net Book Value', 'Depreciation Charge for the Year', 'Gross Carrying Amount (28 February 2025)', 'Accumulated Depreciation (Closing)', 'Net Book Value (Closing)'],
      ['Computers', 1000, 200, 800, 100, 0, 50, 1100, 250, 850],
      ['Vehicles', 1000, 200, 800, 0.1, 0, 50, 1100, 250, 850],
      ['Total', 2000, 400, 1600, 100.1, 0, 100, 2200, 500, 1700],
    ]);
    expect(values(book.getWorksheet('Book Depreciation Basis')!)).toEqual([['Asset Code', 'Asset Name', 'Method'], ['A', 'Desk', 'Straight-line over 5 years']]);
    const disposed = book.getWorksheet('Disposed Assets')!;
    expect(disposed.getCell(3, 1).value).toBe('Financial year ended 28 February 2025');
    expect(disposed.getCell(6, 26).value).toBe('0 unresolved');
  });

  it('adds the transfer, class-transfer and review columns when a row needs them', async () => {
    const chosen = recordingTarget('/out/p.xlsx');
    const rows = [
      { className: 'Computers', ...base, transfers: -300, classTransferGross: -400, classTransferAccum: -100, classificationNote: 'needs confirmation' },
      { className: 'Vehicles', ...base, transfers: 300 },
    ];
    await exportPpeNote(rows, 'Acme', 2025, { bookBasis, disposals }, chosen.target);
    const sheet = values((await readBack(chosen.writes[0]!.bytes)).getWorksheet('PPE Note')!);
    expect(sheet[0]).toEqual([
      'Asset Class', 'Gross Carrying Amount (Opening)', 'Accumulated Depreciation (Opening)', 'Net Book Value (Opening)', 'Additions at Cost',
      'Transfers between Classes and Work in Progress (NBV)', 'Class Transfers - Gross Cost', 'Class Transfers - Accumulated Depreciation',
      'Disposals at Net Book Value', 'Depreciation Charge for the Year', 'Gross Carrying Amount (Closing)', 'Accumulated Depreciation (Closing)',
      'Net Book Value (Closing)', 'Classification review',
    ]);
    expect(sheet[1]).toEqual(['Computers', 1000, 200, 800, 100, -300, -400, -100, 0, 50, 1100, 250, 850, 'needs confirmation']);
    expect(sheet[3]!.slice(0, 8)).toEqual(['Total', 2000, 400, 1600, 200, 0, -400, -100]);
    const wipOnly = recordingTarget('/out/w.xlsx');
    await exportPpeNote([{ className: 'Computers', ...base, transfers: 50 }], 'Acme', 2025, { bookBasis, disposals }, wipOnly.target);
    expect(values((await readBack(wipOnly.writes[0]!.bytes)).getWorksheet('PPE Note')!)[0]![5]).toBe('Transfers from Work in Progress');
  });
});
