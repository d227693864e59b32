// A workbook built here written again at another time, the same in all else:
// the parts that print the time (its core properties, and the sheets holding
// a cell `generatedAtCells` names) made again from their earlier bytes with
// the new time where the old one stood, and deflated again; every other part
// taken as it was deflated.
import type ExcelJS from 'exceljs';
import { generatedAtCells } from './workbook';
import { corePropertiesPart, relaidPackage, worksheetPartName, type LaidOutPackage } from './workbookPackage';

/** Where a workbook prints its time: each part that does, with the cells of it that do (none for the properties). */
export type TimeParts = ReadonlyMap<string, readonly string[]>;

export function timeParts(workbook: ExcelJS.Workbook): TimeParts {
  const parts = new Map<string, string[]>([[corePropertiesPart, []]]);
  for (const { sheet, address } of generatedAtCells(workbook)) {
    const name = worksheetPartName(sheet);
    parts.set(name, [...(parts.get(name) ?? []), address]);
  }
  return parts;
}

/** A date-time cell's value as the library writes it: days since 1899-12-30, as JavaScript prints the number. */
function cellValue(time: number): string {
  return String(25569 + time / (24 * 3600 * 1000));
}

/** The properties' created and modified times as the library writes them: to the second. */
function propertyValue(time: number): string {
  return new Date(time).toISOString().replace(/[.]\d{3}/, '');
}

const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const encoder = new TextEncoder();

/**
 * `earlier`, the package of a workbook written with the time `from`, as the
 * same workbook written with the time `to` (both ISO times) at this moment;
 * null where the old time is not found as and where it is printed.
 */
export function restampedPackage(earlier: LaidOutPackage, parts: TimeParts, from: string, to: string): LaidOutPackage | null {
  const was = Date.parse(from);
  const now = Date.parse(to);
  if (Number.isNaN(was) || Number.isNaN(now)) return null;
  const changed = new Map<string, Uint8Array>();
  for (const [name, cells] of parts) {
    const bytes = earlier.kept.get(name);
    if (bytes === undefined) return null;
    let xml: string;
    try {
      xml = decoder.decode(bytes);
    } catch {
      return null;
    }
    const again = name === corePropertiesPart ? restampedProperties(xml, was, now) : restampedCells(xml, cells, was, now);
    if (again === null) return null;
    changed.set(name, encoder.encode(again));
  }
  return relaidPackage(earlier, changed);
}

/** `text` with its one `old` as `now`; null unless `old` stands in it exactly once. */
function replacedOnce(text: string, old: string, now: string): string | null {
  const at = text.indexOf(old);
  if (at < 0 || text.indexOf(old, at + 1) >= 0) return null;
  return text.slice(0, at) + now + text.slice(at + old.length);
}

function restampedProperties(xml: string, was: number, now: number): string | null {
  let out: string | null = xml;
  for (const tag of ['dcterms:created', 'dcterms:modified']) {
    const element = (time: number) => `<${tag} xsi:type="dcterms:W3CDTF">${propertyValue(time)}</${tag}>`;
    out = replacedOnce(out, element(was), element(now));
    if (out === null) return null;
  }
  return out;
}

function restampedCells(xml: string, cells: readonly string[], was: number, now: number): string | null {
  let out = xml;
  for (const address of cells) {
    const open = `<c r="${address}"`;
    const at = out.indexOf(open);
    if (at < 0 || out.indexOf(open, at + 1) >= 0) return null;
    const head = out.indexOf('>', at);
    const end = out.indexOf('</c>', at);
    // A cell with no value is written as one empty element.
    if (head < 0 || out[head - 1] === '/' || end < 0) return null;
    const cell = replacedOnce(out.slice(at, end), `<v>${cellValue(was)}</v>`, `<v>${cellValue(now)}</v>`);
    if (cell === null) return null;
    out = out.slice(0, at) + cell + out.slice(end);
  }
  return out;
}
