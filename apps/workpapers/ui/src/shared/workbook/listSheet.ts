// The list sheets of the tool papers' workbooks: a frozen header row in
// bold white Calibri on green, body rows in Calibri aligned to the top and
// wrapped in the named columns, landscape A4 one page wide with the header
// row printed on every page, and the header "client · title · year end" with
// the page footer on odd, even and first pages.
//
//   addListSheet(book, { name: 'Findings', headers, widths, wrap: [1, 2], rows }, { clientName, title, yearEnd });

import type { Workbook, Worksheet } from 'exceljs';
import { displayDate } from '@ledvik/ui-shared/display';
import { safeText } from '@ledvik/ui-shared/workbook';

export const listHeaderFill = 'FF1BA47E';
export const listBodyColour = 'FF1C2B2A';

export interface ListSheet {
  name: string;
  headers: readonly string[];
  /** Character widths, one per column. */
  widths: readonly number[];
  /** The columns, counted from 1, whose text wraps. */
  wrap: readonly number[];
  rows: readonly (readonly (string | number | null)[])[];
  /** The number format of numeric cells. */
  numberFormat?: string;
}

/** What each page's header names. */
export interface PageHeading {
  clientName: string;
  title: string;
  /** "YYYY-MM-DD". */
  yearEnd: string;
}

// Header and footer codes take an ampersand doubled.
function codeText(text: string): string {
  return text.replace(/&/g, '&&');
}

/** The header "&L{client}&C{title}&RYear end {dd/mm/yyyy}" and the footer "&CPage &P of &N", on odd, even and first pages. */
export function setPageHeading(sheet: Worksheet, heading: PageHeading): void {
  const header = `&L${codeText(heading.clientName)}&C${codeText(heading.title)}&RYear end ${codeText(displayDate(heading.yearEnd))}`;
  const footer = '&CPage &P of &N';
  sheet.headerFooter = {
    ...sheet.headerFooter,
    oddHeader: header,
    evenHeader: header,
    firstHeader: header,
    oddFooter: footer,
    evenFooter: footer,
    firstFooter: footer,
  };
}

/** A cover as its workbook prints it: landscape, one page wide and tall, with the page heading. */
export function setCoverPage(cover: Worksheet, heading: PageHeading): void {
  cover.pageSetup = { ...cover.pageSetup, orientation: 'landscape', fitToPage: true, fitToWidth: 1, fitToHeight: 1 };
  setPageHeading(cover, heading);
}

/** Adds the sheet with its header row and rows, in the list look, and gives it. */
export function addListSheet(book: Workbook, list: ListSheet, heading: PageHeading): Worksheet {
  const sheet = book.addWorksheet(list.name, { views: [{ state: 'frozen', ySplit: 1 }] });
  sheet.columns = list.widths.map((width) => ({ width }));
  const header = sheet.addRow([...list.headers]);
  header.height = 22;
  header.eachCell((cell) => {
    cell.font = { name: 'Calibri', size: 11, bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: listHeaderFill } };
    cell.alignment = { vertical: 'middle', wrapText: true };
  });
  const wrapped = new Set(list.wrap);
  for (const entry of list.rows) {
    const values = entry.map((value) => (typeof value === 'string' ? safeText(value) : value));
    const row = sheet.addRow(values);
    values.forEach((value, index) => {
      const cell = row.getCell(index + 1);
      cell.font = { name: 'Calibri', size: 11, color: { argb: listBodyColour } };
      cell.alignment = { vertical: 'top', wrapText: wrapped.has(index + 1) };
      if (typeof value === 'number' && list.numberFormat) cell.numFmt = list.numberFormat;
    });
  }
  sheet.pageSetup = {
    ...sheet.pageSetup,
    orientation: 'landscape',
    paperSize: 9,
    fitToPage: true,
    fitToWidth: 1,
    fitToHeight: 0,
    horizontalCentered: true,
    printTitlesRow: '1:1',
  };
  setPageHeading(sheet, heading);
  return sheet;
}
