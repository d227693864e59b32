import { describe, expect, it } from 'vitest';
import { blockedText, buildColumnGuides, isAcceptedWorkbookName, isLegacyXlsName, preflightWorkbook, type ReadRequest, type WorkbookReading } from './preflight';

interface SheetSpec {
  name: string;
  rows?: string[][];
  bytes?: number;
  hidden?: boolean;
  rowEstimate?: number;
}

const assetHeader = [['Asset code', 'Description', 'Purchase date', 'Cost'], ['FA1', 'Laptop', '2024-01-01', '15000']];

function reading(specs: readonly SheetSpec[], format: 'xlsx' | 'xls' = 'xlsx', sizes: { sharedStringsBytes?: number; xmlBytes?: number } = {}): WorkbookReading {
  return {
    sheets: specs.map((s) => ({
      name: s.name,
      cells: (s.rows ?? []).flatMap((row, r) => row.map((text, c) => ({ row: r + 1, column: c + 1, text, number: null }))).filter((c) => c.text !== ''),
      hidden: s.hidden ?? false,
      merges: [],
    })),
    facts: {
      format,
      sharedStringsBytes: sizes.sharedStringsBytes ?? 0,
      xmlBytes: sizes.xmlBytes ?? 0,
      sheets: specs.map((s, i) => ({
        name: s.name,
        part: format === 'xls' ? '' : `xl/worksheets/sheet${i + 1}.xml`,
        hidden: s.hidden ?? false,
        partBytes: s.bytes ?? 1000,
        rowEstimate: s.rowEstimate ?? (s.rows ?? []).length,
      })),
    },
  };
}

const run = async (specs: readonly SheetSpec[], options: { fileName?: string; format?: 'xlsx' | 'xls'; sharedStringsBytes?: number; xmlBytes?: number } = {}) => {
  const asked: ReadRequest[] = [];
  const result = await preflightWorkbook({ fileName: options.fileName ?? (options.format === 'xls' ? 'Register.xls' : 'Register.xlsx'), byteLength: 4096 }, async (request) => {
    asked.push(request);
    return { ok: true, reading: reading(specs, options.format, options) };
  });
  return { result, asked };
};

const profile = async (spec: SheetSpec) => (await run([spec])).result.sheetProfiles[0]!;

describe('file names', () => {
  it.each<[string, boolean, boolean]>([
    ['Register.xlsx', true, false],
    [' register.XLSM ', true, false],
    ['old.xls', true, true],
    ['Report.docx', false, false],
  ])('%s', (name, accepted, legacy) => {
    expect(isAcceptedWorkbookName(name)).toBe(accepted);
    expect(isLegacyXlsName(name)).toBe(legacy);
  });

  it('refuses another kind of file without reading it', async () => {
    const { result, asked } = await run([], { fileName: 'Report.docx' });
    expect(asked).toEqual([]);
    expect(result).toMatchObject({ blockedBeforeScan: true, blockReason: 'Smart Import accepts Excel workbooks (.xlsx, .xlsm, or .xls).', parseErrors: ['Smart Import accepts Excel workbooks (.xlsx, .xlsm, or .xls).'], sheetCount: 0 });
  });

  it('blocks with the reader’s refusal, or its own sentence when there is none', async () => {
    const refused = (message: string, fileName: string) => preflightWorkbook({ fileName, byteLength: 10, fileSizeBytes: 99 }, async () => ({ ok: false, message }));
    expect(await refused('The workbook holds macros, which cannot be read.', 'a.xlsm')).toMatchObject({ blockedBeforeScan: true, blockReason: 'The workbook holds macros, which cannot be read.', fileSizeBytes: 99 });
    expect((await refused('', 'a.xlsx')).blockReason).toBe('Could not read Excel workbook zip structure.');
    expect((await refused('', 'a.xls')).blockReason).toBe('Could not read the .xls workbook.');
    expect(blockedText({ ...(await refused('', 'a.xls')), blockReason: undefined } as never)).toBe('Workbook blocked by safe preflight.');
  });

  it('asks for the first 25 rows of every sheet', async () => {
    expect((await run([{ name: 'Computers', rows: assetHeader }])).asked).toEqual([{ leaveOut: [], rowLimit: 25 }]);
  });
});

describe('sheet classification', () => {
  it.each<[string, SheetSpec, string, string, string, boolean, boolean]>([
    ['bloated', { name: 'Computers', rows: assetHeader, bytes: 2_000_000 }, 'bloated', 'high', 'exclude', true, true],
    ['just under the bloat size', { name: 'Computers', rows: assetHeader, bytes: 1_999_999 }, 'asset_register', 'high', 'include', false, false],
    ['posting extract', { name: 'Data', rows: [['FA No', 'Description', 'FA Posting Date', 'FA Posting Type', 'Amount'], ['FA1', 'Laptop', '2024-01-01', 'Acquisition', '1000']] }, 'movement_register', 'high', 'exclude', true, true],
    ['notes name', { name: 'Read me', rows: assetHeader }, 'notes_metadata', 'high', 'exclude', false, true],
    ['notes word', { name: 'PPE note 3', rows: [['x']] }, 'notes_metadata', 'high', 'exclude', false, true],
    ['movement word', { name: 'Roll-forward', rows: [['x']] }, 'movement_register', 'high', 'exclude', true, true],
    ['old', { name: 'Old register', rows: assetHeader }, 'movement_register', 'high', 'exclude', true, true],
    ['depreciation', { name: 'Depr schedule', rows: [['x']] }, 'depreciation_summary', 'high', 'exclude', false, true],
    ['tax', { name: 'Tax recon 2024', rows: [['x']] }, 'tax_reconciliation', 'medium', 'exclude', false, true],
    ['summary', { name: 'Pivot', rows: [['x']] }, 'summary', 'medium', 'exclude', false, true],
    ['class-named with a header', { name: 'Motor Vehicles', rows: assetHeader }, 'asset_register', 'high', 'include', false, false],
    ['generic name with a header', { name: 'Sheet1', rows: assetHeader }, 'asset_register', 'medium', 'review', false, false],
    ['any name with a header', { name: 'Register', rows: assetHeader }, 'asset_register', 'medium', 'include', false, false],
    ['class-named without a header', { name: 'Computers', rows: [['Laptop', '1000']] }, 'asset_register', 'low', 'review', false, false],
    ['class-named and empty', { name: 'Computers', rows: [] }, 'unknown', 'low', 'review', false, false],
    ['unknown', { name: 'Stuff', rows: [['x']] }, 'unknown', 'low', 'review', false, false],
    ['unknown and very large', { name: 'Stuff', rows: [['x']], rowEstimate: 10_001 }, 'unknown', 'low', 'review', true, false],
  ])('%s', async (_, spec, classification, classificationConfidence, defaultAction, isUnsafe, suggestedExclude) => {
    expect(await profile(spec)).toMatchObject({ classification, classificationConfidence, defaultAction, isUnsafe, suggestedExclude });
  });

  it('words the unsafe reasons', async () => {
    expect((await profile({ name: 'Computers', bytes: 3_500_000 })).unsafeReason).toBe('Sheet XML is unusually large (3 MB) and may crash or hang the Smart Import.');
    expect((await profile({ name: 'Data', rows: [['FA No', 'Description', 'FA Posting Date', 'FA Posting Type', 'Amount']] })).unsafeReason).toBe(
      'FA posting / movement ledger — one posting per row, not an asset master. Ledvik keeps it out of the clean asset import.',
    );
    expect((await profile({ name: 'Stuff', rowEstimate: 10_001 })).unsafeReason).toBe('Very large sheet with no asset headers detected.');
  });

  it('suggests excluding a hidden sheet with a perfect asset header', async () => {
    const p = await profile({ name: 'Computers', rows: assetHeader, hidden: true });
    expect(p).toMatchObject({ classification: 'asset_register', hasHeaderCandidate: true, isHidden: true, defaultAction: 'exclude', suggestedExclude: true });
  });

  it('keeps the latest year sheet and makes the other year sheets excluded summaries', async () => {
    const { result } = await run([
      { name: '2022', rows: assetHeader },
      { name: '2023 (restated)', rows: assetHeader },
      { name: '2024', rows: assetHeader },
    ]);
    expect(result.sheetProfiles.map((p) => [p.sheetName, p.classification, p.defaultAction, p.suggestedExclude])).toEqual([
      ['2022', 'summary', 'exclude', true],
      ['2023 (restated)', 'summary', 'exclude', true],
      ['2024', 'asset_register', 'include', false],
    ]);
    expect((await run([{ name: '2024', rows: assetHeader }])).result.sheetProfiles[0]!.classification).toBe('asset_register');
  });

  it('gives each sheet its path, size and row estimate', async () => {
    const { result } = await run([{ name: 'Computers', rows: assetHeader, bytes: 5120, rowEstimate: 40 }]);
    expect(result.sheetProfiles[0]).toMatchObject({ sheetPath: 'xl/worksheets/sheet1.xml', xmlUncompressedBytes: 5120, rowCount: 40, estimatedDataRows: 39 });
    const xls = await run([{ name: 'Computers', rows: assetHeader, rowEstimate: 25 }], { format: 'xls' });
    expect(xls.result.sheetProfiles[0]).toMatchObject({ sheetPath: 'Computers', xmlUncompressedBytes: 0, isBloated: false, isHidden: false });
  });
});

describe('workbook flags and texts', () => {
  const nine = Array.from({ length: 9 }, (_, i) => ({ name: `Notes ${i + 1}`, rows: [['x']] }));
  it('lists eight suggested exclusions and "…" for xlsx, eight and no "…" for xls', async () => {
    const names = 'Notes 1, Notes 2, Notes 3, Notes 4, Notes 5, Notes 6, Notes 7, Notes 8';
    const xlsx = (await run(nine)).result;
    expect(xlsx.warnings).toContain(`Ledvik suggests excluding 9 non-asset or noisy sheets before scanning: ${names}….`);
    expect(xlsx.suggestedExcludedSheets).toHaveLength(9);
    const xls = (await run(nine, { format: 'xls' })).result;
    expect(xls.warnings).toEqual([`Ledvik suggests excluding 9 non-asset or noisy sheets before scanning: ${names}.`]);
    expect(xls.requiresManualSelection).toBe(true);
    expect((await run([{ name: 'Notes', rows: [['x']] }])).result.warnings).toContain('Ledvik suggests excluding 1 non-asset or noisy sheet before scanning: Notes.');
  });

  it('blocks on shared strings of 10,000,000 bytes even when the sheets are small', async () => {
    const { result } = await run([{ name: 'Computers', rows: assetHeader }], { sharedStringsBytes: 10_000_000 });
    expect(result).toMatchObject({ blockedBeforeScan: true, blockReason: 'Workbook XML payload is too large for safe automatic scanning. Exclude noisy sheets or split the register before continuing.' });
    expect(result.warnings).toEqual([
      'Workbook XML payload is too large for safe automatic scanning. Exclude noisy sheets or split the register before continuing.',
      'Shared strings XML is very large (10 MB). The register may be bloated or contain heavy text history.',
    ]);
    expect((await run([{ name: 'Computers', rows: assetHeader }], { sharedStringsBytes: 9_999_999 })).result.blockedBeforeScan).toBe(false);
    const xml = (await run([{ name: 'Computers', rows: assetHeader }], { xmlBytes: 80_000_000 })).result;
    expect(xml.blockedBeforeScan).toBe(true);
    expect(xml.warnings).toContain('Workbook XML payload is very large (~76 MB). Review sheet inclusion before scanning.');
    expect((await run([{ name: 'Computers', rows: assetHeader }], { format: 'xls', sharedStringsBytes: 20_000_000 })).result.blockedBeforeScan).toBe(false);
  });

  it('warns of a large register at 16 sheets or 501 rows', async () => {
    const sheets = (n: number, rows: number) => Array.from({ length: n }, (_, i) => ({ name: `Register ${i + 1}`, rows: assetHeader, rowEstimate: rows }));
    const large = (await run(sheets(16, 2))).result;
    expect(large.requiresLargeWorkbookMode).toBe(true);
    expect(large.warnings).toContain('This register is large (16 sheets, ~32 rows). Processing may take a moment; review generic sheets before including them.');
    expect((await run(sheets(15, 2))).result.requiresLargeWorkbookMode).toBe(false);
    const rows = (await run([{ name: 'Register', rows: assetHeader, rowEstimate: 501 }])).result;
    expect(rows.warnings).toEqual(['This register is large (1 sheets, ~501 rows). Processing may take a moment; review generic sheets before including them.']);
    expect(rows.requiresManualSelection).toBe(true);
    const small = (await run([{ name: 'Register', rows: assetHeader, rowEstimate: 500 }])).result;
    expect(small).toMatchObject({ requiresLargeWorkbookMode: false, requiresManualSelection: false, warnings: [], estimatedRowCount: 500, sheetCount: 1, blockedBeforeScan: false });
    expect((await run([{ name: 'Register', rows: assetHeader, rowEstimate: 501 }], { format: 'xls' })).result.requiresLargeWorkbookMode).toBe(true);
  });

  it('counts unsafe sheets and asks for a choice of sheets', async () => {
    const { result } = await run([{ name: 'Computers', rows: assetHeader }, { name: 'Journals', rows: [['x']] }]);
    expect(result.warnings).toContain('1 sheet flagged as unsafe/bloated and should be reviewed before scan.');
    expect(result.requiresManualSelection).toBe(true);
  });
});

describe('column guides', () => {
  it('reads the sheets not excluded, the first 25 rows of each in large-workbook mode', async () => {
    const asked: ReadRequest[] = [];
    const read = async (request: ReadRequest) => {
      asked.push(request);
      return { ok: true as const, reading: reading([{ name: 'Computers', rows: assetHeader }, { name: 'Empty' }]) };
    };
    const large = await buildColumnGuides({ fileName: 'Register.xlsx', excludedSheets: ['Notes'], largeWorkbook: true }, read);
    expect(large.guides.map((g) => [g.sheetName, g.headerRow])).toEqual([['Computers', 1]]);
    expect(large.parseErrors).toEqual([]);
    await buildColumnGuides({ fileName: 'Register.xlsx', excludedSheets: [], largeWorkbook: false }, read);
    expect(asked).toEqual([
      { leaveOut: ['Notes'], rowLimit: 25 },
      { leaveOut: [], rowLimit: null },
    ]);
  });

  it('gives the reader’s refusal, its own sentence, or the file-name message', async () => {
    const refuse = (message: string) => async () => ({ ok: false as const, message });
    const request = { fileName: 'Register.xlsx', excludedSheets: [], largeWorkbook: false };
    expect((await buildColumnGuides(request, refuse('Bad zip.'))).parseErrors).toEqual(['Bad zip.']);
    expect((await buildColumnGuides(request, refuse(''))).parseErrors).toEqual(['Could not read Excel workbook.']);
    expect(await buildColumnGuides({ ...request, fileName: 'Report.docx' }, refuse(''))).toEqual({ guides: [], parseErrors: ['Smart Import accepts Excel workbooks (.xlsx, .xlsm, or .xls).'], fileName: 'Report.docx' });
  });
});
