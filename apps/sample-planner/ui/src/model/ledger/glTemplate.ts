// The general-ledger template: an empty "GL" workbook with the seven
// headings the planner reads as its own template, built here and saved by
// the program where the user chooses. Values only, no formulas.

import ExcelJS from 'exceljs';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';

export const glTemplateHeadings = [
  'Date',
  'Account code',
  'Account name',
  'Description',
  'Reference',
  'Debit',
  'Credit',
] as const;

export const glTemplateNote =
  'Paste the ledger here: one row per GL line, dates as real Excel dates or day/month/year, amounts in the ' +
  'Debit and Credit columns. Delete nothing above this row.';

const columnWidths = [14, 14, 28, 40, 16, 14, 14];
const headingFill = 'FF10243E';
const headingBorder = 'FFCBD5E1';
const pasteFill = 'FFFFF7D6';
const pasteRows = { first: 3, last: 12 };
// By column number: dates, and the two amount columns.
const columnFormats: Record<number, string> = { 1: 'yyyy-mm-dd', 6: '#,##0.00', 7: '#,##0.00' };

/** The template workbook as xlsx bytes. */
export async function buildGlTemplateWorkbook(): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Sample Planner';
  const sheet = book.addWorksheet('GL');
  const count = glTemplateHeadings.length;

  glTemplateHeadings.forEach((heading, index) => {
    const cell = sheet.getCell(1, index + 1);
    cell.value = heading;
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: headingFill } };
    cell.border = { bottom: { style: 'thin', color: { argb: headingBorder } } };
  });

  sheet.mergeCells(2, 1, 2, count);
  const note = sheet.getCell(2, 1);
  note.value = glTemplateNote;
  note.font = { italic: true, size: 9 };

  columnWidths.forEach((width, index) => {
    sheet.getColumn(index + 1).width = width;
  });
  for (const [column, format] of Object.entries(columnFormats)) sheet.getColumn(Number(column)).numFmt = format;

  for (let row = pasteRows.first; row <= pasteRows.last; row += 1) {
    for (let column = 1; column <= count; column += 1) {
      const cell = sheet.getCell(row, column);
      cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: pasteFill } };
      const format = columnFormats[column];
      if (format) cell.numFmt = format;
    }
  }

  return writeFinishedWorkbook(book);
}

/** The part of the command API the download needs. */
export interface GlTemplateCommands {
  saveGlTemplate(bytes: Uint8Array): Promise<unknown>;
}

/**
 * The "Download GL template" handler: builds the workbook, has the program
 * save it and gives the line to show. A refusal rejects with its message.
 */
export async function downloadGlTemplate(commands: GlTemplateCommands): Promise<string> {
  const bytes = await buildGlTemplateWorkbook();
  const saved = await commands.saveGlTemplate(bytes);
  if (saved === null) return 'Template save cancelled.';
  return `Template saved to ${String(saved)}. Paste the ledger into it \u2014 a template import can never fail.`;
}
