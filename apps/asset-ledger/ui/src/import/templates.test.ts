import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/asset';
import type { GridCell } from '../records';
import type { GridSheets } from './reading';
import { stageBook } from './gridFixtures';
import {
  accountingHeadings,
  classTemplateWorkbook,
  completeHeadings,
  saveAccountingTemplate,
  saveTaxTemplate,
  sheetNameForClass,
  taxColumns,
  taxTemplateHasWork,
  taxTemplateWorkbook,
} from './templates';
import { matchAssetClass } from './vocabulary';

/** The workbook read back into the grid the native reader answers: numbers as stored, texts as written. */
async function readBack(book: ExcelJS.Workbook, edit?: (book: ExcelJS.Workbook) => void): Promise<GridSheets> {
  const again = new ExcelJS.Workbook();
  await again.xlsx.load((await book.xlsx.writeBuffer()) as ArrayBuffer);
  edit?.(again);
  return {
    sheets: again.worksheets.map((ws) => {
      const cells: GridCell[] = [];
      ws.eachRow((row, r) =>
        row.eachCell((cell, c) => {
          const v = cell.value;
          if (typeof v === 'number') cells.push({ row: r, column: c, text: String(v), number: v });
          else if (typeof v === 'string' && v !== '') cells.push({ row: r, column: c, text: v, number: null });
        }),
      );
      return { name: ws.name, cells, hidden: false, merges: [] };
    }),
  };
}

const sheetNames = (book: ExcelJS.Workbook) => book.worksheets.map((w) => w.name);
const firstRow = (ws: ExcelJS.Worksheet) => (ws.getRow(1).values as unknown[]).slice(1);

const assets: Asset[] = [
  { code: 'C-1', name: 'Laptop', assetClass: 'Computer', cost: 1500, purchaseDate: '2024-01-01', usefulLife: 3 },
  { code: 'C-2', name: 'Server', assetClass: 'Computer', cost: 9000, purchaseDate: '2023-01-01', taxTreatment: 'Section 11(e) wear-and-tear' },
  { code: 'M-1', name: '=Press', assetClass: 'Machinery', cost: 800, disposed: true, purchaseDate: '2020-01-01' },
  { code: 'U-1', name: 'Robot', assetClass: 'Robots', cost: 10, customAssetClass: true },
];

describe('templates', () => {
  it('lay out the headings in order', () => {
    expect(accountingHeadings.slice(0, 3)).toEqual(['Reference/Code', 'Description', 'Location (optional)']);
    expect(completeHeadings.slice(-4)).toEqual(['Take-on Carrying Amount', 'Tax Treatment', 'Acc Tax Allowance at Take-on', 'Smart Import Decision']);
    const book = classTemplateWorkbook(completeHeadings);
    expect(sheetNames(book)).toHaveLength(20);
    expect(sheetNames(book)[0]).toBe('Instructions');
    expect(firstRow(book.getWorksheet('Computer')!)).toEqual([...completeHeadings]);
    const tax = taxTemplateWorkbook(assets);
    expect(firstRow(tax.getWorksheet('Computer')!)).toEqual(taxColumns.map(([h]) => h));
    expect(tax.getWorksheet('Computer')!.columns.map((c) => c.width)).toEqual(taxColumns.map(([, w]) => w));
  });

  it.each([
    ['WIP / Capital Work in Progress', 'WIP   Capital Work in Progress'],
    ['Irrigation & water infrastructure', 'Irrigation & water infrastructu'],
    ['Computer', 'Computer'],
  ])('name the sheet of %s "%s", which reads back as its class', async (className, sheetName) => {
    expect(sheetNameForClass(className)).toBe(sheetName);
    expect(matchAssetClass(sheetName)).toMatchObject({ kind: 'match', className });
    const grid = await readBack(classTemplateWorkbook(accountingHeadings), (book) => {
      book.getWorksheet(sheetName)!.addRow(['X-1', 'Something', '', '', '', '', '', '', '2024-01-01', 100, '', 5]);
    });
    const { rows } = stageBook(grid, 'legacy');
    expect(rows.map((r) => r.parsed.assetClass)).toEqual([className]);
  });

  it('leave every resolved asset off the working sheets until resolved assets are included', async () => {
    const resolved = assets.filter((a) => a.code !== 'C-1');
    expect(taxTemplateHasWork(resolved)).toBe(false);
    expect(taxTemplateHasWork(resolved, { includeResolved: true })).toBe(true);
    expect(sheetNames(taxTemplateWorkbook(resolved))).toEqual(['Instructions', 'Not needed']);
    const included = taxTemplateWorkbook(resolved, { includeResolved: true });
    expect(sheetNames(included)).toEqual(['Instructions', 'Computer', 'Not needed']);
    // Uploaded back blank, the included asset's row stages an update that changes nothing.
    const { rows } = stageBook(await readBack(included), 'strict', resolved);
    expect(rows.map((r) => [r.existingCode, r.status, r.warnings])).toEqual([
      ['C-2', 'tax_update', ['No tax fields provided in this row — existing asset tax data will be unchanged.']],
    ]);
  });

  it('always put a disposed asset on "Not needed", and leave custom classes out', () => {
    for (const includeResolved of [false, true]) {
      const book = taxTemplateWorkbook(assets, { includeResolved });
      const notNeeded = book.getWorksheet('Not needed')!;
      const rows = notNeeded.getSheetValues().slice(2) as unknown[][];
      expect(rows.map((r) => r.slice(1))).toEqual(
        includeResolved ? [['M-1', '=Press', 'Machinery', 'Disposed']] : [['C-2', 'Server', 'Computer', 'Tax already supplied'], ['M-1', '=Press', 'Machinery', 'Disposed']],
      );
      expect(notNeeded.getCell(rows.length + 1, 2).type).toBe(ExcelJS.ValueType.String);
      expect(sheetNames(book)).not.toContain('Robots');
    }
  });

  it('stage tax updates from the filled tax columns, matched by code', async () => {
    const grid = await readBack(taxTemplateWorkbook(assets), (book) => {
      const ws = book.getWorksheet('Computer')!;
      ws.getCell('H2').value = 's11(e)';
      ws.getCell('I2').value = 250;
    });
    const { rows, unmappedHeaders } = stageBook(grid, 'strict', assets);
    expect(rows.map((r) => [r.existingCode, r.status, r.parsed.taxTreatment, r.parsed.takeOnAccTaxAllowances])).toEqual([
      ['C-1', 'tax_update', 'Section 11(e) wear-and-tear', 250],
    ]);
    expect(unmappedHeaders).toEqual(['Tax Cost (reference only - not imported)', 'Legacy terms / notes (never read by Ledvik)']);
  });

  it('write nothing when the save dialog is cancelled, and the bytes once a path is chosen', async () => {
    const writes: [string, number][] = [];
    const asked: [string, string][] = [];
    const target = (answer: string | null) => ({
      choosePath: async (defaultPath: string, title: string) => (asked.push([defaultPath, title]), answer),
      write: async (path: string, bytes: Uint8Array) => void writes.push([path, bytes.length]),
    });
    expect(await saveAccountingTemplate(target(null))).toBe(false);
    expect(writes).toEqual([]);
    expect(await saveTaxTemplate(target('/out/tax.xlsx'), assets)).toBe(true);
    expect(asked).toEqual([
      ['ledvik_import_accounting_template.xlsx', 'Save accounting import template'],
      ['ledvik_import_tax_template.xlsx', 'Save tax import template'],
    ]);
    expect(writes).toHaveLength(1);
    expect(writes[0]![0]).toBe('/out/tax.xlsx');
    expect(writes[0]![1]).toBeGreaterThan(1000);
  });
});
