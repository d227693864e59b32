// Printed page headings repeated inside a client's combined-column trial
// balance: a title with a time stamp, "Trial Balance" with "Page n of m",
// then the column headings again. Two or more such blocks of one title and
// page count, each page once, are page furniture, not account rows.

import { isNonEmptyCell } from './blankPolicy';
import type { ImportSelection } from './selection';
import type { SourceCell } from './workbook';

interface FurnitureRow {
  sourceRowNumber: number;
  cells: SourceCell[];
}

/** A cell holding words: text as stored and shown, not a bare number. */
function cellText(cell: SourceCell): string | null {
  if (typeof cell.raw !== 'string' || cell.formula || cell.cellType === 'b' || cell.cellType === 'd' || cell.cellType === 'e') return null;
  const raw = cell.raw.trim();
  if (cell.formatted.trim() !== raw || raw === '' || /^[0-9+\-,.]+$/.test(raw)) return null;
  return cell.raw;
}

const STAMP = /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/;
const U32 = 4294967295;

function pageOf(text: string): { page: number; count: number } | null {
  const parts = text.split(' ');
  if (parts.length !== 4 || parts[0] !== 'Page' || parts[2] !== 'of') return null;
  const number = (t: string) => (/^\+?\d+$/.test(t) && Number(t) <= U32 ? Number(t) : null);
  const [page, count] = [number(parts[1]), number(parts[3])];
  if (page === null || count === null || page < 2 || page > count || `Page ${page} of ${count}` !== text) return null;
  return { page, count };
}

/** The row numbers of the repeated page headings, or none. */
export function findPageFurniture(selection: ImportSelection, headerCells: readonly SourceCell[], rows: readonly FurnitureRow[]): Set<number> {
  const none = new Set<number>();
  const combined = selection.combinedColumn;
  if (selection.provider !== 'client' || combined === null) return none;
  const header = headerCells.filter(isNonEmptyCell);
  if (header.length < 3 || header.some((c) => cellText(c) === null)) return none;
  if (header.find((c) => c.columnNumber === combined)?.formatted.trim() !== 'Account') return none;
  const amountColumns = [selection.signedBalanceColumn, selection.debitColumn, selection.creditColumn].filter((c): c is number => c !== null);
  if (!amountColumns.every((column) => header.some((c) => c.columnNumber === column))) return none;

  const byNumber = new Map(rows.map((r) => [r.sourceRowNumber, r]));
  const filled = (row: FurnitureRow) => row.cells.filter(isNonEmptyCell);
  const blocks: { title: string; row: number; page: number; count: number }[] = [];
  for (const first of rows) {
    const n = first.sourceRowNumber;
    const [second, third] = [byNumber.get(n + 1), byNumber.get(n + 2)];
    if (!second || !third) continue;
    const [a, b, c] = [filled(first), filled(second), filled(third)];
    if (a.length !== 2 || b.length !== 2 || c.length !== header.length || [...a, ...b, ...c].some((x) => cellText(x) === null)) continue;
    if (!header.every((h) => c.some((x) => x.columnNumber === h.columnNumber && x.raw === h.raw))) continue;
    const titleCell = a.find((x) => x.columnNumber === combined);
    const stampCell = a.find((x) => x.columnNumber !== combined);
    if (!titleCell || !stampCell || !/[A-Za-z]/.test(cellText(titleCell)!) || !STAMP.test(cellText(stampCell)!)) continue;
    const nameCell = b.find((x) => x.columnNumber === combined);
    const pageCell = b.find((x) => x.columnNumber !== combined);
    if (!nameCell || !pageCell || cellText(nameCell) !== 'Trial Balance') continue;
    const page = pageOf(cellText(pageCell)!);
    if (!page) continue;
    blocks.push({ title: cellText(titleCell)!, row: n, ...page });
  }
  if (blocks.length < 2) return none;
  const [head] = blocks;
  if (blocks.some((b) => b.title !== head.title || b.count !== head.count) || new Set(blocks.map((b) => b.page)).size !== blocks.length) return none;
  return new Set(blocks.flatMap((b) => [b.row, b.row + 1, b.row + 2]));
}
