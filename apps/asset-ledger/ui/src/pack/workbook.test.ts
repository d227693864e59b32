import ExcelJS from 'exceljs';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { libreOfficeSheets } from '@ledvik/ui-shared/workbook/libreoffice';
import type { Asset, RegisterDocument } from '../model';
import { buildAuditPack, buildTieOuts, type AuditPack } from './model';
import { auditPackBytes, buildAuditPackWorkbook, classSheetNames, packTag } from './workbook';
import { consistentRegister, fixtureYear } from './packFixture.test-support';

const at = '2026-03-01T10:00:00.000Z';
const packOf = (register: RegisterDocument, options = {}): AuditPack => buildAuditPack(register, fixtureYear, { generatedAt: at, ...options });
const plus = (...more: Asset[]): RegisterDocument => {
  const register = consistentRegister();
  return { ...register, assets: [...register.assets, ...more] };
};
const undated: Asset = { code: 'FURN0001', name: 'Chairs', assetClass: 'Furniture & fittings', cost: 2500.5 };

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const readPack = async (pack: AuditPack) => readBack(await auditPackBytes(pack));
const sheetNames = (book: ExcelJS.Workbook) => book.worksheets.map((s) => s.name);

/** The texts of column A, row by row (empty rows as null). */
function columnA(sheet: ExcelJS.Worksheet): (string | null)[] {
  const out: (string | null)[] = [];
  for (let r = 1; r <= sheet.rowCount; r += 1) {
    const v = sheet.getCell(r, 1).value;
    out.push(typeof v === 'string' ? v : v === null || v === undefined ? null : String(v));
  }
  return out;
}

/** The row whose column A holds the text. */
function rowWith(sheet: ExcelJS.Worksheet, text: string): number {
  const r = columnA(sheet).indexOf(text);
  if (r < 0) throw new Error(`no row "${text}" on ${sheet.name}`);
  return r + 1;
}

const values = (sheet: ExcelJS.Worksheet, row: number, count: number) => Array.from({ length: count }, (_, k) => sheet.getCell(row, k + 1).value ?? null);

const fixedAfter = [
  'Depreciation Calculations',
  'PPE Note',
  'AFS PPE Note',
  'Disposals',
  'Tax Rundown',
  'Deferred Tax',
  'Leased Assets',
  'IAS 8 Disclosure',
  'Reversed Acquisitions',
  'Register Audit Log',
  'Asset Change Log',
];
const classes = ['Land', 'Computer', 'Machinery', 'Motor vehicles', 'Office equipment'];

describe('the sheets and their order', () => {
  it('without held assets: no pending-review sheet, contents row or captured-scope table', async () => {
    const book = await readPack(packOf(consistentRegister()));
    expect(sheetNames(book)).toEqual(['Cover', 'Register Summary', ...classes, ...fixedAfter]);
    const cover = book.getWorksheet('Cover')!;
    const contents = rowWith(cover, 'Sheet');
    const listed = columnA(cover).slice(contents).filter((t): t is string => t !== null);
    expect(listed).toEqual(['Register Summary', ...classes, ...fixedAfter]);
    expect(cover.getCell(contents + 2, 2).value).toBe('Full asset listing for Land (1 asset), with a class subtotal.');
    const summary = book.getWorksheet('Register Summary')!;
    expect(columnA(summary)).not.toContain('Captured register scope — calculation holds disclosed');
    expect(summary.getCell('A2').value).toBe('Acme Trading (Pty) Ltd — financial year ended 28 February 2026. Each class is listed in full on its own sheet.');
  });

  it('with held assets: the pending-review sheet after the classes, its contents row and the scope table', async () => {
    const book = await readPack(packOf(plus(undated, { code: 'FURN0002', name: 'Tables', assetClass: 'Furniture & fittings' })));
    expect(sheetNames(book)).toEqual(['Cover', 'Register Summary', ...classes, 'Assets Pending Review', ...fixedAfter]);
    const cover = book.getWorksheet('Cover')!;
    const row = rowWith(cover, 'Assets Pending Review');
    expect(cover.getCell(row, 2).value).toBe('Captured assets held outside the schedule, with known cost and blank uncomputed amounts.');

    const summary = book.getWorksheet('Register Summary')!;
    const scope = rowWith(summary, 'Scope') ;
    expect(summary.getCell(scope + 2, 1).value).toBe('Captured register scope — calculation holds disclosed');
    const header = scope + 3;
    expect(values(summary, header, 3)).toEqual(['Scope', 'Assets', 'Known captured cost']);
    expect([1, 2, 3, 4].map((k) => values(summary, header + k, 3))).toEqual([
      ['Selected-year schedule', 5, 1412000],
      ['Held outside schedule — review required', 2, 2500.5],
      ['Other captured assets outside selected schedule', 1, 30000],
      ['All captured register assets', 8, 1444500.5],
    ]);
    expect(summary.getCell(header + 6, 1).value).toBe('Calculation holds');
    expect(summary.getCell(header + 6, 2).value).toMatch(/are blank\. 1 captured asset\(s\) also have unknown cost; known-cost totals are incomplete\.$/);

    const pending = book.getWorksheet('Assets Pending Review')!;
    expect(values(pending, 5, 11)).toEqual([
      'FURN0001', 'Chairs', 'Furniture & fittings', 'Active', null, null, 2500.5, null, null, null,
      'Not computed — no purchase, available-for-use or take-on date. Review the captured dates; no date was inferred.',
    ]);
    expect(pending.getCell(6, 7).value).toBeNull();
  });
});

describe('class sheet names', () => {
  it.each<[string[], string[]]>([
    [['Plant/Tools', 'plant tools'], ['Plant Tools', 'plant tools (2)']],
    [['A:B', 'a b', 'A  B'], ['A B', 'a b (2)', 'A B (3)']],
    [['x'.repeat(40), 'X'.repeat(35)], ['x'.repeat(31), `${'X'.repeat(27)} (2)`]],
    [['[*]', ''], ['Class 1', 'Class 2']],
  ])('%j become %j', (names, expected) => {
    const made = classSheetNames(names);
    expect(made).toEqual(expected);
    for (const name of made) expect(name.length).toBeLessThanOrEqual(31);
  });

  it('names the class sheets of a workbook apart, with the sheets in the contents', async () => {
    const custom = (code: string, assetClass: string): Asset => ({ code, name: code, assetClass, purchaseDate: '2024-04-01', cost: 100, usefulLife: 4 });
    const register = { ...consistentRegister(), assets: [custom('P1', 'Plant/Tools'), custom('P2', 'plant tools')] };
    const book = await readPack(packOf(register));
    expect(sheetNames(book).slice(2, 4)).toEqual(['Plant Tools', 'plant tools (2)']);
    expect(book.getWorksheet('plant tools (2)')!.getCell('A1').value).toBe('plant tools');
    const cover = book.getWorksheet('Cover')!;
    expect(columnA(cover)).toContain('plant tools (2)');
  });

  it.each([
    ['Cover', 'Worksheet name already exists: Cover'],
    ['disposals', 'Worksheet name already exists: Disposals'],
    ["'Quoted'", "The first or last character of worksheet name cannot be a single quotation mark: 'Quoted'"],
  ])('lets the writer refuse a class named %j', async (assetClass, message) => {
    const register = { ...consistentRegister(), assets: [{ code: 'C1', name: 'x', assetClass, purchaseDate: '2024-04-01', cost: 100, usefulLife: 4 }] };
    const pack = packOf(register);
    expect(() => buildAuditPackWorkbook(pack)).toThrow(message);
    await expect(auditPackBytes(pack)).rejects.toThrow(message);
  });
});

describe('cells', () => {
  it('writes a code that begins with an equals sign exactly as typed', async () => {
    const register = plus({ code: '=A1', name: '+cmd', assetClass: 'Computer', purchaseDate: '2024-04-01', cost: 100, usefulLife: 4 });
    const book = await readPack(packOf(register));
    const sheet = book.getWorksheet('Computer')!;
    const row = rowWith(sheet, "=A1");
    expect(sheet.getCell(row, 2).value).toBe("+cmd");
    expect(columnA(book.getWorksheet('Depreciation Calculations')!)).toContain('Computer');
  });

  it('marks a difference of two cents for investigation and lets one cent agree', async () => {
    const pack = packOf(consistentRegister());
    const schedule = {
      groups: [{ className: 'Computer', rows: [], subtotals: { ...pack.grandTotals, originalCost: pack.grandTotals.originalCost + 0.02, closingCarryingValue: pack.grandTotals.closingCarryingValue + 0.01 } }],
      grandTotals: pack.grandTotals,
    };
    const tieOuts = buildTieOuts(schedule, pack.ppeNote, 30000);
    const cover = (await readPack({ ...pack, tieOuts })).getWorksheet('Cover')!;
    const first = rowWith(cover, 'Check') + 1;
    expect(values(cover, first, 5)).toEqual(['Class subtotals ↔ register grand total — cost', 1412000.02, 1412000, 0.02, 'DIFFERENCE — INVESTIGATE']);
    const bad = cover.getCell(first, 5);
    expect(bad.font?.bold).toBe(true);
    expect(bad.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFFEE2E2' } });
    const good = cover.getCell(first + 1, 5);
    expect([good.value, cover.getCell(first + 1, 4).value]).toEqual(['Agrees', 0.01]);
    expect(good.font?.bold).not.toBe(true);
    expect(good.fill).toMatchObject({ fgColor: { argb: 'FFDCFCE7' } });
    // Only the result cells are coloured: the labels and amounts beside them, styled alike, keep no fill.
    expect([1, 2, 3, 4].flatMap((c) => [first, first + 1].map((r) => cover.getCell(r, c).fill))).toEqual(new Array(8).fill({ type: 'pattern', pattern: 'none' }));
  });

  it('gives an empty disposals list its sheet and message, without filter or frozen pane', async () => {
    const register = consistentRegister();
    const book = await readPack(packOf({ ...register, assets: register.assets.filter((a) => a.disposed !== true) }));
    const sheet = book.getWorksheet('Disposals')!;
    expect(sheet.getCell('A4').value).toBe('Asset code');
    expect(sheet.getCell('A5').value).toBe('No assets were disposed of during this financial year.');
    expect(sheet.autoFilter).toBeUndefined();
    expect((sheet.views ?? []).some((v) => v.state === 'frozen')).toBe(false);
    // A sheet with rows has both.
    const leased = book.getWorksheet('Leased Assets')!;
    expect(leased.autoFilter).toEqual('A4:E5');
    expect(leased.views[0]).toMatchObject({ state: 'frozen', ySplit: 4, showGridLines: false });
    expect(values(leased, 6, 5)).toEqual(['Total', null, 450000, expect.any(Number), expect.any(Number)]);
  });

  it('writes the properties and the pack tag, and leaves no editAs in the drawings', async () => {
    const bytes = await auditPackBytes(packOf(consistentRegister(), { appVersion: '1.1.1' }));
    const book = await readBack(bytes);
    expect(book.creator).toBe('Ledvik Asset Ledger');
    expect(book.lastModifiedBy).toBe('Ledvik Asset Ledger');
    expect(book.title).toBe('Acme Trading (Pty) Ltd — Asset Ledger FY 2026');
    expect(book.description).toBe(`Full asset ledger audit pack (${packTag}).`);
    expect(book.created?.toISOString()).toBe(at);
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell(rowWith(cover, 'Produced by'), 2).value).toBe('Ledvik Asset Ledger 1.1.1 — ldg-register-audit-pack-v1');
    expect(cover.getCell(rowWith(cover, 'Generated'), 2).value).toBe('01/03/2026 10:00 UTC');
    expect(cover.getImages()).toHaveLength(1);
    const parts = unzipSync(bytes);
    const drawings = Object.keys(parts).filter((n) => /^xl\/drawings\/[^/]+\.xml$/.test(n));
    expect(drawings).toHaveLength(1);
    const xml = new TextDecoder().decode(parts[drawings[0]!]);
    expect(xml).toContain('<xdr:oneCellAnchor>');
    expect(xml).not.toContain('editAs');
  });

  it('shows a projection disclaimer in the cover band and the summary and class subtitles', async () => {
    const disclaimer = 'PROJECTION: FY2026 is not yet closed.';
    const book = await readPack(packOf(consistentRegister(), { projectionDisclaimer: disclaimer }));
    const cover = book.getWorksheet('Cover')!;
    expect(values(cover, 7, 2)).toEqual(['PROJECTION', disclaimer]);
    expect(cover.getCell('A7').fill).toMatchObject({ fgColor: { argb: 'FFFEF3C7' } });
    expect(cover.getCell('A9').value).toBe('Entity and reporting period');
    expect(book.getWorksheet('Register Summary')!.getCell('A2').value).toBe(
      `Acme Trading (Pty) Ltd — financial year ended 28 February 2026. Each class is listed in full on its own sheet. ${disclaimer}`,
    );
    expect(book.getWorksheet('Computer')!.getCell('A2').value).toBe(
      `Acme Trading (Pty) Ltd — financial year ended 28 February 2026. 1 asset in this class. Depreciation is apportioned on a monthly convention. ${disclaimer}`,
    );
    expect(book.getWorksheet('Land')!.getCell('A2').value).toBe(`Acme Trading (Pty) Ltd — financial year ended 28 February 2026. 1 asset in this class. ${disclaimer}`);
    // Without one, the cover starts with the entity.
    const plain = (await readPack(packOf(consistentRegister()))).getWorksheet('Cover')!;
    expect(plain.getCell('A7').value).toBe('Entity and reporting period');
  });

  it('lays out the movement, a class sheet and the working with their totals', async () => {
    const pack = packOf(consistentRegister());
    const book = await readPack(pack);
    const cover = book.getWorksheet('Cover')!;
    const movement = rowWith(cover, 'Movement for the year') + 1;
    const sums = (pick: (r: AuditPack['ppeNote'][number]) => number) => pack.ppeNote.reduce((t, r) => t + Math.round(pick(r) * 100), 0) / 100;
    expect(values(cover, movement + 3, 4)).toEqual(['Disposals at net book value', null, null, -sums((r) => r.dispNBV)]);
    expect(values(cover, movement + 5, 4)).toEqual(['Closing — 28 February 2026', sums((r) => r.closeGross), sums((r) => r.closeAccum), sums((r) => r.closeNBV)]);
    expect(cover.getCell(movement + 1, 2).numFmt).toBe('#,##0.00;[Red](#,##0.00);"-"');

    const machinery = book.getWorksheet('Machinery')!;
    expect(machinery.headerFooter.oddFooter).toBe('&L&9Acme Trading (Pty) Ltd — Machinery — FY 2026&C&9Page &P of &N&R&9Ledvik Asset Ledger');
    expect(machinery.getCell('J5').value).toBe('Disposed 2025-09-30');
    expect(machinery.getCell('O5').numFmt).toBe('#,##0.0" yrs";@');
    expect(machinery.getCell('A6').value).toBe('Machinery — total');
    expect(machinery.getCell('M6').value).toBe(120000);
    expect(machinery.getCell('A6').border?.bottom?.style).toBe('double');

    const working = book.getWorksheet('Depreciation Calculations')!;
    const rows = pack.calculationRows.length;
    expect(values(working, 5 + rows, 16).filter((v) => v !== null)).toEqual([
      'Total', 1412000, pack.grandTotals.openingAccumDep, pack.grandTotals.currentYearDepreciation, pack.grandTotals.closingAccumDep, pack.grandTotals.closingCarryingValue,
    ]);
    expect(working.getCell(5, 16).value).toBe('Land is not depreciated');
    expect(working.getCell(5, 5).value).toBeNull();
    expect(working.getCell(6, 5).value).toBe('Monthly');
    expect(working.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 0 });
  });
});

describe('the package', () => {
  it('converts sheet by sheet in LibreOffice', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'asset-pack-'));
    try {
      const file = join(folder, 'pack.xlsx');
      writeFileSync(file, await auditPackBytes(packOf(consistentRegister())));
      const sheets = libreOfficeSheets([file], 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1').get(file)!;
      expect([...sheets.keys()].sort()).toEqual(['Cover', 'Register Summary', ...classes, ...fixedAfter].sort());
      expect(sheets.get('Register Summary')).toContain('Total,5,1412000,');
      expect(sheets.get('Cover')!.match(/,Agrees/g)).toHaveLength(5);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 180_000);
});
