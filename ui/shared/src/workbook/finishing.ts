// The last step of every workbook the suite writes with exceljs: the drawing
// parts lose the `editAs` attribute exceljs puts on one-cell anchors (the
// attribute belongs to two-cell anchors, and Excel offers to repair a file
// that carries it there), and the package is deflated again at level 6.
// A text cell that reads like a formula ("=A1", "+27 82", "-5", "@home")
// gets the quote-prefix style, a copy of its own style with quotePrefix="1"
// (exceljs has no such style of its own), so that a spreadsheet keeps it
// text when the cell is edited. Every other byte of every part stays as
// exceljs wrote it, unless the caller hands a part of its own in place of
// exceljs's (for example a core properties part without the dates exceljs
// always writes).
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
import { looksLikeFormula } from './workbookLook';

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

const sheetPart = /^xl\/worksheets\/[^/]+\.xml$/;

/**
 * Whether a text cell needs the quote prefix to stay as it stands when
 * edited: a text that reads like a formula, or one a writer escaped with an
 * apostrophe in front of such a text (a spreadsheet would take that
 * apostrophe for the prefix and drop it).
 */
const needsQuotePrefix = (text: string): boolean => looksLikeFormula(text) || (text.startsWith("'") && looksLikeFormula(text.slice(1)));
const stringsPart = 'xl/sharedStrings.xml';
const stylesPart = 'xl/styles.xml';

const entities: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
/** An element's text with its character references read. */
function xmlText(text: string): string {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, name: string) => {
    if (name.startsWith('#x')) return String.fromCodePoint(parseInt(name.slice(2), 16));
    if (name.startsWith('#')) return String.fromCodePoint(parseInt(name.slice(1), 10));
    return entities[name] ?? whole;
  });
}

/** The text of a string item (a shared string's <si> or a cell's <is>): its <t> runs joined. */
function itemText(xml: string): string {
  let text = '';
  for (const run of xml.matchAll(/<t(?:\s[^>]*)?>([\s\S]*?)<\/t>/g)) text += xmlText(run[1]!);
  return text;
}

/** The cell formats of a styles part, each made once with the quote prefix as asked for. */
class QuotedFormats {
  private readonly formats: string[];
  private readonly quoted = new Map<number, number>();
  private readonly head: string;
  private readonly tail: string;

  private constructor(head: string, formats: string[], tail: string) {
    this.head = head;
    this.formats = formats;
    this.tail = tail;
  }

  static of(xml: string): QuotedFormats | null {
    const match = /<cellXfs\b[^>]*>([\s\S]*?)<\/cellXfs>/.exec(xml);
    if (!match) return null;
    const formats = [...match[1]!.matchAll(/<xf\b[^>]*?(?:\/>|>[\s\S]*?<\/xf>)/g)].map((m) => m[0]);
    return new QuotedFormats(xml.slice(0, match.index), formats, xml.slice(match.index + match[0].length));
  }

  /** The number of format `id` with the quote prefix. */
  of(id: number): number {
    const format = this.formats[id];
    if (format === undefined || /^<xf\b[^>]*\squotePrefix="1"/.test(format)) return id;
    let made = this.quoted.get(id);
    if (made === undefined) {
      made = this.formats.length;
      this.formats.push(format.replace(/^<xf\b/, '<xf quotePrefix="1"'));
      this.quoted.set(id, made);
    }
    return made;
  }

  get changed(): boolean {
    return this.quoted.size > 0;
  }

  xml(): string {
    return `${this.head}<cellXfs count="${this.formats.length}">${this.formats.join('')}</cellXfs>${this.tail}`;
  }
}

const decoder = () => new TextDecoder('utf-8', { fatal: true });

/** Whether any item of a shared strings part reads like a formula. */
export function sharesFormulaLikeText(strings: Uint8Array): boolean {
  for (const item of decoder().decode(strings).matchAll(/<si\b[^>]*?(?:\/>|>([\s\S]*?)<\/si>)/g)) {
    if (needsQuotePrefix(itemText(item[1] ?? ''))) return true;
  }
  return false;
}

/**
 * The parts changed so that every text cell reading like a formula has the
 * quote-prefix style: its sheets and the styles part, by name; nothing when
 * no cell needs it.
 */
export function quotedFormulaTexts(parts: Readonly<Record<string, Uint8Array>>): Record<string, string> {
  const strings = parts[stringsPart];
  const shared: boolean[] = [];
  if (strings) {
    for (const item of decoder().decode(strings).matchAll(/<si\b[^>]*?(?:\/>|>([\s\S]*?)<\/si>)/g)) {
      shared.push(needsQuotePrefix(itemText(item[1] ?? '')));
    }
  }
  const anyShared = shared.includes(true);
  const styles = parts[stylesPart];
  let formats: QuotedFormats | null | undefined;
  const changed: Record<string, string> = {};
  for (const [name, data] of Object.entries(parts)) {
    if (!sheetPart.test(name)) continue;
    const xml = decoder().decode(data);
    if (!anyShared && !xml.includes('t="inlineStr"')) continue;
    let touched = false;
    const mended = xml.replace(/<c\b([^>]*?)(\/>|>([\s\S]*?)<\/c>)/g, (cell: string, attributes: string, _end: string, body?: string) => {
      if (body === undefined) return cell;
      const type = /\st="([^"]*)"/.exec(attributes)?.[1];
      let formulaLike = false;
      if (type === 's') {
        const index = /<v>\s*([0-9]+)\s*<\/v>/.exec(body)?.[1];
        formulaLike = index !== undefined && shared[Number(index)] === true;
      } else if (type === 'inlineStr') {
        formulaLike = needsQuotePrefix(itemText(/<is>([\s\S]*?)<\/is>/.exec(body)?.[1] ?? ''));
      }
      if (!formulaLike) return cell;
      if (formats === undefined) formats = styles ? QuotedFormats.of(decoder().decode(styles)) : null;
      if (formats === null) return cell;
      const style = /\ss="([0-9]+)"/.exec(attributes);
      const quoted = formats.of(style ? Number(style[1]) : 0);
      touched = true;
      const marked = style ? attributes.replace(/\ss="[0-9]+"/, ` s="${quoted}"`) : `${attributes} s="${quoted}"`;
      return `<c${marked}${cell.slice(2 + attributes.length)}`;
    });
    if (touched) changed[name] = mended;
  }
  if (formats && formats.changed) changed[stylesPart] = formats.xml();
  return changed;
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
  const given: Record<string, Uint8Array> = { ...parts };
  for (const name of Object.keys(parts)) {
    if (Object.prototype.hasOwnProperty.call(replaced, name)) given[name] = new TextEncoder().encode(replaced[name]);
  }
  const quoted = quotedFormulaTexts(given);
  const out: Zippable = {};
  for (const [name, data] of Object.entries(parts)) {
    if (Object.prototype.hasOwnProperty.call(quoted, name)) {
      out[name] = new TextEncoder().encode(quoted[name]);
    } else if (Object.prototype.hasOwnProperty.call(replaced, name)) {
      out[name] = given[name]!;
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

/**
 * A package whose texts that read like formulas have the quote-prefix
 * style: the bytes as they are when none needs it, else the package
 * finished (finishWorkbookPackage).
 */
export function quotedWorkbookPackage(bytes: Uint8Array): Uint8Array {
  return Object.keys(quotedFormulaTexts(unzipSync(bytes))).length > 0 ? finishWorkbookPackage(bytes) : bytes;
}
