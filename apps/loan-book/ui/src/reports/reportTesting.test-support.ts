// Reading back what the loan reports wrote: the workbook through exceljs, its
// parts through the zip reader, and a delivery that keeps what it was given.

import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import type { Deliver, SaveExportResult } from './delivery';

export async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes as unknown as ArrayBuffer);
  return book;
}

export function partText(bytes: Uint8Array, name: string): string {
  const part = unzipSync(bytes)[name];
  if (!part) throw new Error(`no part ${name}`);
  return new TextDecoder().decode(part);
}

export interface Delivered {
  bytes: Uint8Array;
  fileName: string;
  contentType: string;
}

/** A delivery that keeps every call and answers as the save helper would. */
export function keepingDelivery(answer: SaveExportResult = { kind: 'saved', path: '/home/user/report' }): { deliver: Deliver; delivered: Delivered[] } {
  const delivered: Delivered[] = [];
  const deliver: Deliver = async (bytes, fileName, contentType) => {
    delivered.push({ bytes, fileName, contentType });
    return answer;
  };
  return { deliver, delivered };
}

/** Every cell value of a sheet as text, row by row. */
export function sheetTexts(sheet: ExcelJS.Worksheet): string[] {
  const texts: string[] = [];
  sheet.eachRow((row) => row.eachCell((cell) => {
    if (typeof cell.value === 'string') texts.push(cell.value);
  }));
  return texts;
}

/** The rows of a sheet from a first row on, as arrays of plain values (formula cells as their results). */
export function rowsFrom(sheet: ExcelJS.Worksheet, first: number, columns: number): unknown[][] {
  const rows: unknown[][] = [];
  for (let r = first; r <= sheet.rowCount; r += 1) {
    const row = sheet.getRow(r);
    const values: unknown[] = [];
    for (let c = 1; c <= columns; c += 1) {
      const value = row.getCell(c).value;
      values.push(value !== null && typeof value === 'object' && 'result' in value ? (value as { result: unknown }).result : value);
    }
    rows.push(values);
  }
  return rows;
}
