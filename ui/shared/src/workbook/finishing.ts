// The last step of every workbook the suite writes with exceljs: the drawing
// parts lose the `editAs` attribute exceljs puts on one-cell anchors (the
// attribute belongs to two-cell anchors, and Excel offers to repair a file
// that carries it there), and the package is deflated again at level 6.
// Every other byte of every part stays as exceljs wrote it, unless the
// caller hands a part of its own in place of exceljs's (for example a core
// properties part without the dates exceljs always writes).
//
//   const bytes = await writeFinishedWorkbook(book);
//
// exceljs is asked to store its parts uncompressed, so the package is
// deflated once, here, and its parts are never inflated to be deflated again.
//
// Given an entry time, every entry carries that time (for example the time
// a report was generated, so the same facts give the same bytes) and DOS
// attributes; otherwise each entry is stamped with the time of packing.

import type { Workbook } from 'exceljs';
import { unzipSync, zipSync, type Zippable } from 'fflate';

const drawingPart = /^xl\/drawings\/[^/]+\.xml$/;
// The attribute with the blanks before it, inside a one-cell anchor's start tag.
const oneCellEditAs = /(<xdr:oneCellAnchor\b[^>]*?)\s+editAs\s*=\s*(?:"[^"]*"|'[^']*')/g;

/** A drawing part's XML without `editAs` on its one-cell anchors; nothing else changes. */
export function dropOneCellEditAs(xml: string): string {
  let previous: string;
  let text = xml;
  // A start tag may carry the attribute once only, but a second pass costs nothing.
  do {
    previous = text;
    text = text.replace(oneCellEditAs, '$1');
  } while (text !== previous);
  return text;
}

export interface FinishingOptions {
  /** The modification time of every entry (DOS time, read as local time by zip tools). */
  entryTime?: Date;
}

/** The DOS platform code of a zip entry's "version made by". */
const DOS_PLATFORM = 0;

/**
 * The package with its drawing parts mended and every part deflated at
 * level 6, in the same order; a part named in `replaced` gets that text.
 */
export function finishWorkbookPackage(
  bytes: Uint8Array,
  replaced: Readonly<Record<string, string>> = {},
  options: FinishingOptions = {},
): Uint8Array {
  const parts = unzipSync(bytes);
  const out: Zippable = {};
  for (const [name, data] of Object.entries(parts)) {
    if (Object.prototype.hasOwnProperty.call(replaced, name)) {
      out[name] = new TextEncoder().encode(replaced[name]);
    } else if (drawingPart.test(name)) {
      const xml = new TextDecoder('utf-8', { fatal: true }).decode(data);
      const mended = dropOneCellEditAs(xml);
      out[name] = mended === xml ? data : new TextEncoder().encode(mended);
    } else {
      out[name] = data;
    }
  }
  const { entryTime } = options;
  if (entryTime === undefined) return zipSync(out, { level: 6 });
  const stamped: Zippable = {};
  for (const [name, data] of Object.entries(out)) {
    stamped[name] = [data as Uint8Array, { mtime: entryTime, os: DOS_PLATFORM, attrs: 0 }];
  }
  return zipSync(stamped, { level: 6 });
}

/**
 * The workbook as exceljs writes it, its parts stored, then finished as
 * `finishWorkbookPackage` finishes a package: the one write of every
 * workbook the suite makes with exceljs.
 */
export async function writeFinishedWorkbook(
  book: Workbook,
  replaced: Readonly<Record<string, string>> = {},
  options: FinishingOptions = {},
): Promise<Uint8Array> {
  const written = await book.xlsx.writeBuffer({ zip: { compression: 'STORE' } });
  return finishWorkbookPackage(new Uint8Array(written), replaced, options);
}
