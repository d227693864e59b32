// The stand-in xlsx reader, tried only when exceljs cannot open a checked
// workbook: the workbook's sheet list, its shared strings and each sheet's
// cells read from the package's XML with tag patterns. Stub cells are kept,
// so a formula without a stored value is still seen.

import { checkZipPackage } from '@ledvik/ui-shared/zip';
import { attribute, runTexts, unescapeXml } from '@ledvik/ui-shared/zip/xml';
import { FORMULA_WITHOUT_VALUE, TOO_LARGE, text_only_cell, to_report_cell, type ReportCell, type SheetGrid } from './reportGrid';
import { reportXlsxLimits } from './xlsxCheck';

const inner = (xml: string, tag: string) => new RegExp(`<(?:\\w+:)?${tag}(?:\\s[^>]*)?>([\\s\\S]*?)</(?:\\w+:)?${tag}>`).exec(xml)?.[1];
const hasTag = (xml: string, tag: string) => new RegExp(`<(?:\\w+:)?${tag}[\\s/>]`).test(xml);

function columnNumber(letters: string): number {
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

function cellOf(type: string | undefined, body: string, shared: readonly string[]): ReportCell {
  const value = inner(body, 'v');
  const formula = hasTag(body, 'f');
  if (type === 'e') return text_only_cell(value !== undefined && value.trim() !== '' ? unescapeXml(value).trim() : '#ERROR!');
  if (value === undefined && type !== 'inlineStr') return formula ? text_only_cell(FORMULA_WITHOUT_VALUE) : to_report_cell(null);
  switch (type) {
    case 's':
      return to_report_cell(shared[Number(value)] ?? '');
    case 'inlineStr':
      return to_report_cell(runTexts(inner(body, 'is') ?? ''));
    case 'str':
      return to_report_cell(unescapeXml(value ?? ''));
    case 'b':
      return to_report_cell(value?.trim() === '1');
    default: {
      const n = Number(value);
      return to_report_cell(Number.isFinite(n) && value!.trim() !== '' ? n : unescapeXml(value ?? ''));
    }
  }
}

function sheetGrid(xml: string, shared: readonly string[]): ReportCell[][] {
  const cells = new Map<number, Map<number, ReportCell>>();
  let row = 0;
  let column = 0;
  let height = 0;
  let width = 0;
  const pattern = /<(?:\w+:)?(row|c)(\s[^>]*?)?(\/)?>|<\/(?:\w+:)?c>/g;
  let open: { row: number; column: number; type: string | undefined; start: number } | null = null;
  for (const match of xml.matchAll(pattern)) {
    if (match[0].startsWith('</')) {
      if (open) {
        const body = xml.slice(open.start, match.index);
        const cell = cellOf(open.type, body, shared);
        if (!cells.has(open.row)) cells.set(open.row, new Map());
        cells.get(open.row)!.set(open.column, cell);
        open = null;
      }
      continue;
    }
    const attributes = match[2] ?? '';
    if (match[1] === 'row') {
      const r = attribute(attributes, 'r');
      row = r !== undefined ? Number(r) : row + 1;
      column = 0;
      continue;
    }
    const reference = /^([A-Z]+)(\d+)$/.exec(attribute(attributes, 'r') ?? '');
    if (reference) {
      row = Number(reference[2]);
      column = columnNumber(reference[1]);
    } else column += 1;
    if (row < 1) row = 1;
    height = Math.max(height, row);
    width = Math.max(width, column);
    const type = attribute(attributes, 't');
    if (match[3]) {
      if (!cells.has(row)) cells.set(row, new Map());
      cells.get(row)!.set(column, cellOf(type, '', shared));
    } else open = { row, column, type, start: match.index + match[0].length };
  }
  width = Math.max(width, 12);
  if (height > reportXlsxLimits.maxPhysicalRows || width > reportXlsxLimits.maxUsedColumns || height * width > reportXlsxLimits.maxGridCells) {
    throw new Error(TOO_LARGE);
  }
  const grid: ReportCell[][] = [];
  for (let r = 1; r <= height; r += 1) {
    const found = cells.get(r);
    const line: ReportCell[] = [];
    for (let c = 1; c <= width; c += 1) line.push(found?.get(c) ?? to_report_cell(null));
    grid.push(line);
  }
  return grid;
}

const PARTS = /^xl\/(workbook\.xml|_rels\/workbook\.xml\.rels|sharedStrings\.xml|worksheets\/[^/]+\.xml)$/i;

/** The sheets the workbook lists and the package actually holds; throws when it cannot be read. */
export async function read_sheet_xml(bytes: Uint8Array): Promise<SheetGrid[]> {
  const entries = await checkZipPackage(
    bytes,
    { maxEntries: reportXlsxLimits.maxZipEntries, maxEntryBytes: reportXlsxLimits.maxExpandedBytes, maxTotalBytes: reportXlsxLimits.maxExpandedBytes },
    { keep: (name) => PARTS.test(name) },
  );
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const parts = new Map(entries.filter((e) => e.bytes).map((e) => [e.name.toLowerCase(), decoder.decode(e.bytes)]));
  const workbook = parts.get('xl/workbook.xml') ?? '';
  const relationships = new Map<string, string>();
  for (const m of (parts.get('xl/_rels/workbook.xml.rels') ?? '').matchAll(/<(?:\w+:)?Relationship(\s[^>]*)>/g)) {
    const id = attribute(m[1], 'Id');
    const target = attribute(m[1], 'Target');
    if (id && target) relationships.set(id, target.startsWith('/') ? target.slice(1) : `xl/${target}`);
  }
  const shared = [...(parts.get('xl/sharedstrings.xml') ?? '').matchAll(/<(?:\w+:)?si(?:\s[^>]*)?>([\s\S]*?)<\/(?:\w+:)?si>/g)].map((m) =>
    runTexts(m[1]),
  );
  const sheets: SheetGrid[] = [];
  for (const m of workbook.matchAll(/<(?:\w+:)?sheet(\s[^>]*)\/?>/g)) {
    const name = attribute(m[1], 'name');
    const id = attribute(m[1], 'r:id');
    const xml = id ? parts.get((relationships.get(id) ?? '').toLowerCase()) : undefined;
    if (name === undefined || xml === undefined) continue;
    sheets.push({ name, grid: sheetGrid(xml, shared) });
  }
  return sheets;
}
