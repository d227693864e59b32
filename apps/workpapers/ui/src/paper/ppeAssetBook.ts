// The PPE asset lists in workbooks: reading the first sheet of an .xlsx the
// user picked into text rows (after the shared package check, with
// exceljs), the asset-list template, and one list's export with its comment
// parts. Every workbook gets the suite's finishing step.

import type { Cell, Workbook, Worksheet } from 'exceljs';

import { checkZipPackage } from '@ledvik/ui-shared/zip';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { exactAmount, moneyFormat, safeText, setUpSheet } from '@ledvik/ui-shared/workbook';

import { AssetImportRefusal, assetColumns, assetLists, formulaCellText, importTexts, type AnyAsset, type AssetListName } from './ppe';

async function newWorkbook(): Promise<Workbook> {
  const { default: ExcelJS } = await import('exceljs');
  return new ExcelJS.Workbook();
}

// ---- Reading ----------------------------------------------------------------------

const pad = (n: number, width = 2): string => String(n).padStart(width, '0');
const dateText = (d: Date): string => `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;

/** A cell as text: empty, a date as YYYY-MM-DD, its displayed text; a formula or error value is refused. */
function cellText(cell: Cell): string {
  const value = cell.value;
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return dateText(value);
  if (typeof value === 'object') {
    if ('formula' in value || 'sharedFormula' in value || 'error' in value) throw new AssetImportRefusal(formulaCellText(cell.address));
  }
  return cell.text;
}

/** The first worksheet's rows as texts, each at least five cells long; throws AssetImportRefusal with the sentence to show. */
export async function readAssetSheet(bytes: Uint8Array): Promise<string[][]> {
  let sheet: Worksheet | undefined;
  try {
    await checkZipPackage(bytes);
    const book = await newWorkbook();
    await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
    sheet = book.worksheets[0];
  } catch {
    throw new AssetImportRefusal(importTexts.failed);
  }
  if (!sheet) throw new AssetImportRefusal(importTexts.noSheet);
  const rows: string[][] = [];
  const last = sheet.rowCount;
  for (let r = 1; r <= last; r += 1) {
    const row = sheet.getRow(r);
    const width = Math.max(assetColumns.length, row.cellCount);
    const cells: string[] = [];
    for (let c = 1; c <= width; c += 1) cells.push(cellText(row.getCell(c)));
    rows.push(cells);
  }
  return rows;
}

// ---- The template -----------------------------------------------------------------

export const templateFileName = 'ppe-asset-list-template.xlsx';

export const templateReadMe = [
  'PPE asset-list template — use the Assets sheet first.',
  'Keep the first four headings in order. Carrying amount is an optional fifth column; you may delete it for a four-column prepared list.',
  'Each asset needs a name, a unique code and a cost price. Codes match exactly after trimming spaces, including case and punctuation.',
  'Enter values, not formulas. Purchase date may be blank; use yyyy-mm-dd or an Excel date.',
  'A blank Carrying amount is unknown. Enter 0 only when the asset is fully depreciated.',
  'In the fully depreciated block, a five-column sheet contributes only explicit zero carrying amounts; omissions are shown before confirmation. Four-column prepared lists remain supported with unknown carrying amounts.',
  'Existence and completeness lists are chosen by the auditor; this template does not select a material-asset sample.',
] as const;

export async function assetTemplateBytes(): Promise<Uint8Array> {
  const book = await newWorkbook();
  const assets = book.addWorksheet('Assets', { views: [{ state: 'frozen', ySplit: 1 }] });
  assets.columns = [32, 20, 20, 24, 24].map((width) => ({ width }));
  assets.addRow([...assetColumns]).font = { bold: true };
  assets.getColumn(4).numFmt = moneyFormat;
  assets.getColumn(5).numFmt = moneyFormat;
  const readMe = book.addWorksheet('Read me');
  readMe.getColumn(1).width = 110;
  for (const line of templateReadMe) readMe.addRow([line]);
  return writeFinishedWorkbook(book);
}

// ---- One list's export --------------------------------------------------------------

export const listFileName = (list: AssetListName): string => `ppe-${list}-list.xlsx`;
export const exactTextNote = 'Stored as exact text to preserve cents. Numeric spreadsheet sums exclude this cell.';
export const listExportNotice =
  'Blank carrying amounts are unknown. Zero is explicit. Unmarked checks are not confirmed. Exact-text amounts preserve cents and are excluded from numeric sums. Continued comments repeat the asset; amounts and checks appear once.';
export const exportStatus = {
  template: 'Template exported.',
  list: 'This list exported. Open the workbook to print its single sheet.',
  cancelled: 'Export cancelled. Your list is unchanged.',
} as const;

const lineWidth = 32;
const linesPerPart = 8;

/** A comment cut into parts of at most eight display lines of at most 32 characters; each part with its display-line count. */
export function commentParts(comment: string): { text: string; lines: number }[] {
  if (comment === '') return [{ text: '', lines: 1 }];
  // Display lines as pieces of the comment, a piece that ends a line of text keeping its line break.
  const pieces: string[] = [];
  const paragraphs = comment.split('\n');
  paragraphs.forEach((paragraph, i) => {
    const breakAfter = i < paragraphs.length - 1 ? '\n' : '';
    const chars = [...paragraph];
    if (chars.length === 0) {
      pieces.push(breakAfter);
      return;
    }
    for (let at = 0; at < chars.length; at += lineWidth) {
      const end = at + lineWidth >= chars.length;
      pieces.push(chars.slice(at, at + lineWidth).join('') + (end ? breakAfter : ''));
    }
  });
  if (pieces.length > 1 && pieces[pieces.length - 1] === '') pieces.pop();
  const parts: { text: string; lines: number }[] = [];
  for (let at = 0; at < pieces.length; at += linesPerPart) {
    const group = pieces.slice(at, at + linesPerPart);
    parts.push({ text: group.join('').replace(/\n$/, ''), lines: group.length });
  }
  return parts;
}

export interface ListExportHeader {
  clientName: string;
  yearEnd: string;
  paperReference: string;
}

function amountCell(cell: Cell, text: string): void {
  const value = exactAmount(text);
  cell.value = value;
  if (typeof value === 'number') {
    cell.numFmt = moneyFormat;
  } else if (value !== null) {
    cell.note = exactTextNote;
  }
}

export async function assetListBytes(list: AssetListName, assets: readonly AnyAsset[], header: ListExportHeader): Promise<Uint8Array> {
  const info = assetLists[list];
  const book = await newWorkbook();
  const sheet = book.addWorksheet('Asset list', { views: [{ state: 'frozen', ySplit: 5, showGridLines: false }] });
  setUpSheet(sheet, 'Ledvik PPE WP');
  sheet.views = [{ state: 'frozen', ySplit: 5, showGridLines: false }];
  sheet.pageSetup.printTitlesRow = '1:5';
  const checkLabels = info.checks.map((c) => c.label);
  const otherTicks = list !== 'writtenOff';
  const headings = [...assetColumns, ...checkLabels, ...(otherTicks ? ['Other ticks'] : []), 'Comment'];
  const width = headings.length;
  sheet.columns = [32, 18, 18, 24, 24, ...checkLabels.map(() => 18), ...(otherTicks ? [18] : []), 48].map((w) => ({ width: w }));
  const title = sheet.getRow(1);
  title.getCell(1).value = info.title;
  title.getCell(1).font = { bold: true, size: 16 };
  sheet.mergeCells(1, 1, 1, width);
  sheet.getRow(2).values = [safeText(header.clientName), 'Year ended', safeText(header.yearEnd), 'Working paper', safeText(header.paperReference)];
  sheet.getRow(3).getCell(1).value = listExportNotice;
  sheet.getRow(3).getCell(1).alignment = { wrapText: true, vertical: 'top' };
  sheet.mergeCells(3, 1, 3, width);
  const headingRow = sheet.getRow(5);
  headingRow.values = headings;
  headingRow.font = { bold: true };
  let rowNumber = 6;
  if (assets.length === 0) sheet.getRow(rowNumber).getCell(1).value = 'No assets on this list.';
  const commentColumn = width;
  for (const asset of assets) {
    const row = sheet.getRow(rowNumber);
    row.getCell(1).value = safeText(asset.name);
    row.getCell(2).value = safeText(asset.code);
    row.getCell(3).value = safeText(asset.purchaseDate);
    amountCell(row.getCell(4), asset.cost);
    amountCell(row.getCell(5), asset.carryingAmount);
    const checked = (value: string) => ('inUse' in asset ? asset.inUse : asset.ticks.includes(value));
    info.checks.forEach((check, i) => {
      row.getCell(6 + i).value = checked(check.value) ? 'Ticked' : 'Not marked';
    });
    if (otherTicks && 'ticks' in asset) {
      const known = new Set(info.checks.map((c) => c.value));
      row.getCell(6 + info.checks.length).value = safeText(asset.ticks.filter((t) => !known.has(t)).join(', '));
    }
    const parts = commentParts(asset.comment);
    const first = parts[0]!;
    row.getCell(commentColumn).value = safeText(first.text);
    row.getCell(commentColumn).alignment = { wrapText: true, vertical: 'top' };
    row.height = 12 + 20 * Math.max(1, first.lines);
    rowNumber += 1;
    parts.slice(1).forEach((part, i) => {
      const more = sheet.getRow(rowNumber);
      more.getCell(1).value = safeText(asset.name);
      more.getCell(2).value = safeText(asset.code);
      more.getCell(3).value = `Comment continued\n${i + 2} of ${parts.length}`;
      more.getCell(3).alignment = { wrapText: true, vertical: 'top' };
      more.getCell(commentColumn).value = safeText(part.text);
      more.getCell(commentColumn).alignment = { wrapText: true, vertical: 'top' };
      more.height = 12 + 20 * Math.max(2, part.lines);
      rowNumber += 1;
    });
  }
  return writeFinishedWorkbook(book);
}
