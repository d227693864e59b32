// The cover sheet every workpapers workbook opens with: the brand mark and
// word, the product line, the title band with its accent stripe, the
// exporter's sections of labelled values and a closing note.
//
//   addCoverSheet(book, {
//     product: 'Ledvik Workpapers · Revenue WP',
//     title: 'Acme Trading (Pty) Ltd · 28 February 2025',
//     sections: [{ heading: 'Engagement', rows: [{ label: 'Materiality', value: { amount: '75000.00', currency: 'ZAR' } }] }],
//     note: 'Prepared with Ledvik.',
//   });

import type { Cell, Workbook, Worksheet } from 'exceljs';
import { brandMarkPng } from './brandMark';
import { exactAmount, fitRowHeights, palette, safeText, setUpSheet, styleHeaderRow } from './workbookLook';

/** A number with its own number format. */
export interface CoverNumber {
  kind: 'number';
  value: number;
  format: string;
}
/** A date as the spreadsheet's day number. */
export interface CoverDate {
  kind: 'date';
  serial: number;
}
/** An amount as decimal text in a currency (a three-letter code, or anything else for none). */
export interface CoverAmount {
  amount: string;
  currency: string;
}
export type CoverValue = CoverNumber | CoverDate | CoverAmount | string | number | boolean | null | undefined;

export interface CoverRow {
  label: string;
  value: CoverValue;
}
export interface CoverSection {
  heading: string;
  rows: readonly CoverRow[];
}
export interface CoverDescription {
  product: string;
  title: string;
  sections: readonly CoverSection[];
  note: string;
}

export const notRecorded = 'Not recorded';
const columns = 5;

/** The cover's currency format: the code and a space as prefix for a three-letter upper-case code. */
export function coverCurrencyFormat(currency: string): string {
  const prefix = /^[A-Z]{3}$/.test(currency) ? `"${currency} "` : '';
  return `${prefix}#,##0.00;(${prefix}#,##0.00);${prefix}0.00`;
}

function isRecord(value: CoverValue): value is CoverNumber | CoverDate | CoverAmount {
  return typeof value === 'object' && value !== null;
}

function writeValue(cell: Cell, value: CoverValue): void {
  cell.font = { color: { argb: palette.text }, size: 10 };
  if (isRecord(value) && 'kind' in value && value.kind === 'number') {
    cell.value = value.value;
    cell.numFmt = value.format;
    cell.alignment = { horizontal: 'left' };
    return;
  }
  if (isRecord(value) && 'kind' in value && value.kind === 'date') {
    cell.value = value.serial;
    cell.numFmt = 'yyyy-mm-dd';
    cell.alignment = { horizontal: 'left' };
    return;
  }
  if (isRecord(value) && 'amount' in value) {
    const amount = exactAmount(value.amount);
    if (typeof amount === 'number') {
      cell.value = amount;
      cell.numFmt = coverCurrencyFormat(value.currency);
      cell.alignment = { horizontal: 'right' };
    } else {
      cell.value = amount ?? notRecorded;
    }
    return;
  }
  cell.value = safeText(value) ?? notRecorded;
  cell.alignment = { vertical: 'top', wrapText: true };
}

/** The cover's title in bold white on navy across A4 to E4, `height` points high, and the teal stripe below it. */
export function writeCoverTitleBand(sheet: Worksheet, text: string, height: number): void {
  sheet.mergeCells('A4:E4');
  const title = sheet.getCell('A4');
  title.value = safeText(text);
  title.font = { bold: true, size: 14, color: { argb: palette.white } };
  title.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
  title.alignment = { vertical: 'middle', indent: 1 };
  sheet.getRow(4).height = height;
  sheet.mergeCells('A5:E5');
  sheet.getCell('A5').fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.teal } };
  sheet.getRow(5).height = 4;
}

/** Adds the sheet "Cover" to the workbook and gives it. */
export function addCoverSheet(book: Workbook, cover: CoverDescription): Worksheet {
  const sheet = book.addWorksheet('Cover');
  setUpSheet(sheet, cover.product);
  sheet.pageSetup.orientation = 'portrait';
  sheet.getColumn(1).width = 34;
  for (let column = 2; column <= columns; column += 1) sheet.getColumn(column).width = 18;

  // The mark moves and sizes with the cells from A1 to the top-left of B3.
  const mark = book.addImage({ base64: brandMarkPng, extension: 'png' });
  sheet.addImage(mark, { tl: { col: 0, row: 0 }, br: { col: 1, row: 2 }, editAs: 'twoCell' } as unknown as string);
  sheet.getRow(1).height = 24;
  sheet.getRow(2).height = 20;

  const brand = sheet.getCell('B1');
  brand.value = 'Ledvik';
  brand.font = { bold: true, size: 20, color: { argb: palette.navy } };
  brand.alignment = { vertical: 'middle' };
  const product = sheet.getCell('B2');
  product.value = cover.product;
  product.font = { size: 11, color: { argb: palette.muted } };

  writeCoverTitleBand(sheet, cover.title, 28);

  let at = 7;
  for (const section of cover.sections) {
    sheet.mergeCells(at, 1, at, columns);
    sheet.getCell(at, 1).value = section.heading;
    styleHeaderRow(sheet.getRow(at), columns);
    at += 1;
    for (const { label, value } of section.rows) {
      const labelCell = sheet.getCell(at, 1);
      labelCell.value = safeText(label);
      labelCell.font = { bold: true, size: 10, color: { argb: palette.muted } };
      labelCell.alignment = { vertical: 'top', wrapText: true };
      sheet.mergeCells(at, 2, at, columns);
      writeValue(sheet.getCell(at, 2), value);
      at += 1;
    }
    at += 1;
  }

  sheet.mergeCells(at, 1, at, columns);
  const note = sheet.getCell(at, 1);
  note.value = safeText(cover.note);
  note.font = { italic: true, size: 10, color: { argb: palette.muted } };
  note.alignment = { vertical: 'top', wrapText: true };

  fitRowHeights(sheet);
  return sheet;
}
