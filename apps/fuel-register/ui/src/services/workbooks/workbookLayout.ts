// The accountant evidence workbook's look, shared by its thirteen sheets:
// the page set-up and footer, the title and subtitle band, section headings,
// tables (an empty one says so and carries no filter) and field lists, the
// number formats, and the last clean-up that leaves no "undefined", object
// text or non-finite number in a cell.

import type ExcelJS from 'exceljs';

export const WORKBOOK_VERSION = 'diesel-accountant-evidence-v1';
export const WORKBOOK_CREATOR = 'Ledvik Fuel Register';
export const WORKBOOK_DESCRIPTION =
  'Local-only, period-scoped diesel claim working paper with reviewed claim figures and supporting registers.';
export const NO_RECORDS = 'No records in selected scope.';

export const DOCUMENT_WORKBOOK_SHEET_NAMES = [
  'Cover',
  'Claim Summary',
  'VAT201 Support',
  'Purchases',
  'Tank Reconciliation',
  'Tank Movements',
  'Weekly Sheets',
  'Issue Register',
  'Eligibility History',
  'Period Sign-offs',
  'Exceptions & Risks',
  'Evidence Index',
  'Registers',
] as const;
export type WorkbookSheetName = (typeof DOCUMENT_WORKBOOK_SHEET_NAMES)[number];

export const FORMATS = {
  litres: '#,##0.000;[Red](#,##0.000);-',
  signedLitres: '+#,##0.000;[Red]-#,##0.000;-',
  money: '"R" #,##0.00;[Red]("R" #,##0.00);-',
  percentage: '0.00%',
  date: 'yyyy-mm-dd',
  dateTime: 'yyyy-mm-dd hh:mm',
  rate: '0.0000',
  meter: '#,##0.00',
} as const;
export type FormatName = keyof typeof FORMATS;

const COLOURS = {
  band: 'FF263649',
  white: 'FFFFFFFF',
  subtitle: 'FF52606D',
  ink: 'FF17202A',
  section: 'FFE9E1D4',
  rule: 'FFCBD5E1',
  blocker: 'FF991B1B',
  blockerFill: 'FFFEE2E2',
  warningFill: 'FFFEF3C7',
  passFill: 'FFDCFCE7',
} as const;
export const FILLS = { blocker: COLOURS.blockerFill, warning: COLOURS.warningFill, pass: COLOURS.passFill } as const;

const solid = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

/** A value the workbook shows: a number in a format, a date (a date-only text is midnight UTC), or plain text. */
export type WorkbookValue =
  | string
  | number
  | boolean
  | null
  | undefined
  | { number: number | null | undefined; format: FormatName }
  | { date: string | null | undefined; time?: boolean };

export const litresCell = (ml: number | null | undefined): WorkbookValue => ({
  number: typeof ml === 'number' && Number.isFinite(ml) ? Math.round(ml) / 1000 : null,
  format: 'litres',
});
export const signedLitresCell = (ml: number | null | undefined): WorkbookValue => ({
  number: typeof ml === 'number' && Number.isFinite(ml) ? Math.round(ml) / 1000 : null,
  format: 'signedLitres',
});
export const moneyCell = (amount: number | null | undefined): WorkbookValue => ({ number: amount, format: 'money' });
export const dateCell = (text: string | null | undefined): WorkbookValue => ({ date: text });
export const dateTimeCell = (text: string | null | undefined): WorkbookValue => ({ date: text, time: true });

/** A stored date or time text as a date value; a date-only text is midnight UTC; anything else, none. */
export function dateValue(text: string | null | undefined): Date | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const value = /^\d{4}-\d{2}-\d{2}$/.test(text) ? new Date(`${text}T00:00:00.000Z`) : new Date(text);
  return Number.isNaN(value.getTime()) ? null : value;
}

/** What a cell holds for a value, and the number format it is shown in. */
function contentOf(value: WorkbookValue): { value: ExcelJS.CellValue; numFmt?: string } {
  if (value === null || value === undefined) return { value: null };
  if (typeof value === 'object') {
    if ('date' in value) {
      const date = dateValue(value.date);
      if (date) return { value: date, numFmt: value.time ? FORMATS.dateTime : FORMATS.date };
      return { value: typeof value.date === 'string' ? value.date : null };
    }
    return { value: typeof value.number === 'number' ? value.number : null, numFmt: FORMATS[value.format] };
  }
  return { value: typeof value === 'boolean' ? (value ? 'Yes' : 'No') : value };
}

/**
 * The look of a table's data cells, one object per wrapping and format: the
 * writer numbers a style once per object, so thousands of rows share a few.
 * A cell given one of these is restyled by replacing its style, never by
 * changing it in place.
 */
function dataStyles(): (wrap: boolean, numFmt: string | undefined) => Partial<ExcelJS.Style> {
  const made = new Map<string, Partial<ExcelJS.Style>>();
  return (wrap, numFmt) => {
    const key = `${wrap ? 1 : 0}${numFmt ?? ''}`;
    let style = made.get(key);
    if (!style) {
      style = {
        font: { color: { argb: COLOURS.ink }, size: 10 },
        alignment: { vertical: 'top', wrapText: wrap },
        border: { bottom: { style: 'hair', color: { argb: COLOURS.rule } } },
        ...(numFmt ? { numFmt } : {}),
      };
      made.set(key, style);
    }
    return style;
  };
}

/** The cell restyled with `change` over its present style, which other cells may share. */
export function restyle(cell: ExcelJS.Cell, change: Partial<ExcelJS.Style>): void {
  cell.style = { ...cell.style, ...change };
}

/** One sheet being written: the next free row and the widest width each column was given. */
export interface LayoutSheet {
  sheet: ExcelJS.Worksheet;
  row: number;
}

/** Page set-up, footer, title band and subtitle; content starts at row 4. */
export function startSheet(book: ExcelJS.Workbook, name: WorkbookSheetName, title: string, subtitle: string): LayoutSheet {
  const sheet = book.addWorksheet(name, {
    properties: { defaultRowHeight: 18 },
    pageSetup: {
      orientation: 'landscape',
      paperSize: 9,
      fitToPage: true,
      fitToWidth: 1,
      fitToHeight: name === 'Cover' ? 1 : 0,
      margins: { left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 },
    },
    headerFooter: {
      oddFooter: '&L&"Arial"&9Ledvik Diesel Evidence&CPage &P of &N&R&9Local working paper',
    },
  });
  sheet.mergeCells('A1:F1');
  const titleCell = sheet.getCell('A1');
  titleCell.value = title;
  titleCell.font = { bold: true, color: { argb: COLOURS.white }, size: 15 };
  titleCell.fill = solid(COLOURS.band);
  sheet.getRow(1).height = 28;
  sheet.mergeCells('A2:F2');
  const subtitleCell = sheet.getCell('A2');
  subtitleCell.value = subtitle;
  subtitleCell.font = { italic: true, color: { argb: COLOURS.subtitle }, size: 10 };
  subtitleCell.alignment = { wrapText: true, vertical: 'top' };
  sheet.getRow(2).height = 32;
  return { sheet, row: 4 };
}

/** A section heading in column A. */
export function addSection(at: LayoutSheet, text: string): void {
  const cell = at.sheet.getCell(at.row, 1);
  cell.value = text;
  cell.font = { bold: true, color: { argb: COLOURS.ink } };
  cell.fill = solid(COLOURS.section);
  at.sheet.getRow(at.row).height = 22;
  at.row += 1;
}

const WRAPPED = /note|detail|description|purpose|warning|message|blocker|reason/i;
const ID_LIKE = /\b(id|uuid|hash|sha256|sha-256|fingerprint)\b/i;

/** Whether a column of this header wraps its text, and whether it is capped at 14 wide. */
export const columnWraps = (header: string): boolean => WRAPPED.test(header);
export const columnIdLike = (header: string): boolean => ID_LIKE.test(header);

function widen(sheet: ExcelJS.Worksheet, headers: readonly string[], widths: readonly number[]): void {
  headers.forEach((header, index) => {
    const column = sheet.getColumn(index + 1);
    const given = widths[index] ?? 18;
    if (columnIdLike(header)) {
      column.width = Math.min(column.width && column.width > 0 ? column.width : given, given, 14);
    } else {
      column.width = Math.max(column.width ?? 0, given);
    }
  });
}

const thin = (argb: string): Partial<ExcelJS.Borders> => ({
  top: { style: 'thin', color: { argb } },
  left: { style: 'thin', color: { argb } },
  bottom: { style: 'thin', color: { argb } },
  right: { style: 'thin', color: { argb } },
});

/** A header row, the data rows (or the one "No records" row) and, with rows, a filter; two rows below it the next block starts. */
export function addTable(
  at: LayoutSheet,
  headers: readonly string[],
  rows: readonly (readonly WorkbookValue[])[],
  widths: readonly number[],
): { headerRow: number; firstRow: number; lastRow: number } {
  const { sheet } = at;
  widen(sheet, headers, widths);
  const headerRow = at.row;
  headers.forEach((header, index) => {
    const cell = sheet.getCell(headerRow, index + 1);
    cell.value = header;
    cell.font = { bold: true, color: { argb: COLOURS.white } };
    cell.fill = solid(COLOURS.band);
    cell.alignment = { wrapText: true, vertical: 'top' };
    cell.border = thin(COLOURS.rule);
  });
  sheet.getRow(headerRow).height = 28;
  let row = headerRow + 1;
  if (rows.length === 0) {
    sheet.getCell(row, 1).value = NO_RECORDS;
    sheet.getCell(row, 1).font = { color: { argb: COLOURS.ink }, size: 10 };
    row += 1;
  }
  const styleOf = dataStyles();
  const wraps = headers.map(columnWraps);
  for (const values of rows) {
    const line = sheet.getRow(row);
    headers.forEach((_header, index) => {
      const cell = line.getCell(index + 1);
      const content = contentOf(values[index]);
      if (content.value !== null && content.value !== '') cell.value = content.value;
      cell.style = styleOf(wraps[index]!, content.numFmt);
    });
    line.height = 18;
    row += 1;
  }
  if (rows.length > 0) {
    sheet.autoFilter = { from: { row: headerRow, column: 1 }, to: { row: row - 1, column: headers.length } };
  }
  at.row = row + 1;
  return { headerRow, firstRow: headerRow + 1, lastRow: row - 1 };
}

/** A "Control / field", "Value" list, widths 46 and 36. */
export function addFieldList(at: LayoutSheet, fields: readonly (readonly [string, WorkbookValue])[]): void {
  addTable(at, ['Control / field', 'Value'], fields.map(([label, value]) => [label, value]), [46, 36]);
}

/** Empties every non-finite number and every "undefined" or "[object Object]" text of the book. */
export function cleanWorkbookCells(book: ExcelJS.Workbook): void {
  book.eachSheet((sheet) => {
    sheet.eachRow({ includeEmpty: false }, (row) => {
      row.eachCell({ includeEmpty: false }, (cell) => {
        const value = cell.value;
        if (typeof value === 'number' && !Number.isFinite(value)) cell.value = null;
        else if (value === 'undefined' || value === '[object Object]') cell.value = null;
      });
    });
  });
}

/** The book's properties for one export. */
export function setWorkbookProperties(book: ExcelJS.Workbook, generatedAt: string, periodText: string): void {
  const at = dateValue(generatedAt) ?? new Date(0);
  book.creator = WORKBOOK_CREATOR;
  book.lastModifiedBy = WORKBOOK_CREATOR;
  book.created = at;
  book.modified = at;
  book.subject = `Accountant evidence workbook — ${periodText}`;
  book.description = WORKBOOK_DESCRIPTION;
  book.calcProperties = { fullCalcOnLoad: true };
  (book.properties as { date1904?: boolean }).date1904 = false;
}
