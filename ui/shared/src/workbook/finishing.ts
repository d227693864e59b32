// The last step of every workbook the suite writes with exceljs: the drawing
// parts lose the `editAs` attribute exceljs puts on one-cell anchors (the
// attribute belongs to two-cell anchors, and Excel offers to repair a file
// that carries it there), and every part is deflated at level 6.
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
// exceljs's own write steps hand their parts here as they make them, in
// place of its zip: each part is mended as its text comes (a drawing) or
// once all are in (the quote prefix), deflated once and laid out in the
// package exceljs would have made (its order, a folder's entry before its
// first part); no package is zipped, read back and zipped again. Where the
// platform deflates natively (a browser's or Node's compression streams) the
// parts are deflated there, at zlib's default level 6, on other threads when
// the caller hands a deflater that has them; elsewhere, and whenever an
// entry time is given, fflate deflates them. A book whose write hands over
// a part this does not read as a zip would (an image in base64 broken into
// lines) is written through exceljs's own package, stored, and finished the
// same way.
//
// While exceljs writes, cells and rows whose styles are equal share one style
// object: exceljs keeps the style it found for each style object, and
// otherwise renders every cell's font, border and fill to XML to look its
// style up, which on a sheet of many thousands of styled cells costs more
// than the rest of the write. Each keeps its own object again afterwards.
//
// Given an entry time, every entry carries that time (for example the time
// a report was generated, so the same facts give the same bytes) and DOS
// attributes; otherwise each entry is stamped with the time of packing.

import type { Workbook } from 'exceljs';
import { unzipSync, zipSync, type Zippable } from 'fflate';
import { looksLikeFormula } from './workbookLook';
import { base64ToBytes } from '../bytes/base64';
import { crc32 } from '../zip/crc32';
import { joinedBytes } from '../zip/joinedBytes';
import { readZipDirectory } from '../zip/packageCheck';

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
  return quotedTexts(Object.keys(parts), (name) => decoder().decode(parts[name]!));
}

/** quotedFormulaTexts over the parts `names`, each read as text by `textOf` when it is needed. */
function quotedTexts(names: readonly string[], textOf: (name: string) => string): Record<string, string> {
  const shared: boolean[] = [];
  if (names.includes(stringsPart)) {
    for (const item of textOf(stringsPart).matchAll(/<si\b[^>]*?(?:\/>|>([\s\S]*?)<\/si>)/g)) {
      shared.push(needsQuotePrefix(itemText(item[1] ?? '')));
    }
  }
  const anyShared = shared.includes(true);
  const hasStyles = names.includes(stylesPart);
  let formats: QuotedFormats | null | undefined;
  const changed: Record<string, string> = {};
  for (const name of names) {
    if (!sheetPart.test(name)) continue;
    const xml = textOf(name);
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
      if (formats === undefined) formats = hasStyles ? QuotedFormats.of(textOf(stylesPart)) : null;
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

/** A part deflated raw at zlib's default level, with the CRC-32 and the size of its bytes (a text's in UTF-8). */
export interface DeflatedPart {
  deflated: Uint8Array;
  crc: number;
  size: number;
}

/** Deflates a part as `deflatedNatively` does, elsewhere (on other threads, say); several may be asked for at once. */
export type PartDeflater = (part: string | Uint8Array) => Promise<DeflatedPart>;

export interface FinishingOptions {
  /** The modification time of every entry (DOS time, read as local time by zip tools). */
  entryTime?: Date;
  /** Where the platform deflates: the parts are then all handed to it at once, rather than deflated here one by one. */
  deflater?: PartDeflater;
}

/** The DOS platform code of a zip entry's "version made by". */
const DOS_PLATFORM = 0;

/** A part of a package: exceljs's text for its XML parts, the bytes of the others. */
interface WrittenPart {
  name: string;
  text?: string;
  data?: Uint8Array;
}

const own = (record: object, name: string) => Object.prototype.hasOwnProperty.call(record, name);

/** A finished part: its text (an XML part) or its bytes. */
type FinishedPart = { name: string; text: string; data?: undefined } | { name: string; data: Uint8Array; text?: undefined };

/**
 * The parts as they go into the finished package, in the same order: a part
 * named in `replaced` gets that text, a sheet or the styles part the
 * quote-prefix pass changed its new text, a drawing loses `editAs` on its
 * one-cell anchors; every other part stays as written.
 */
function finishedParts(parts: readonly WrittenPart[], replaced: Readonly<Record<string, string>>): FinishedPart[] {
  const byName = new Map(parts.map((part) => [part.name, part]));
  const textOf = (name: string): string => {
    if (own(replaced, name)) return replaced[name]!;
    const part = byName.get(name)!;
    return part.text ?? decoder().decode(part.data);
  };
  const quoted = quotedTexts([...byName.keys()], textOf);
  return parts.map((part): FinishedPart => {
    const { name } = part;
    if (own(quoted, name)) return { name, text: quoted[name]! };
    if (own(replaced, name)) return { name, text: replaced[name]! };
    if (drawingPart.test(name)) {
      const xml = textOf(name);
      const mended = dropOneCellEditAs(xml);
      if (mended !== xml || part.data === undefined) return { name, text: mended };
    }
    return part.data !== undefined ? { name, data: part.data } : { name, text: part.text! };
  });
}

/** The parts finished and deflated by fflate at level 6, in order, each stamped with `entryTime` (DOS attributes) if given. */
function zippedParts(parts: readonly WrittenPart[], replaced: Readonly<Record<string, string>>, options: FinishingOptions): Uint8Array {
  const { entryTime } = options;
  const out: Zippable = {};
  const encoder = new TextEncoder();
  for (const { name, text, data: bytes } of finishedParts(parts, replaced)) {
    const data = bytes ?? encoder.encode(text);
    out[name] = entryTime === undefined ? data : [data, { mtime: entryTime, os: DOS_PLATFORM, attrs: 0 }];
  }
  return zipSync(out, { level: 6 });
}

/**
 * The package with its drawing parts mended and every part deflated at
 * level 6, in the same order; a part named in `replaced` gets that text.
 */
export function finishWorkbookPackage(
  bytes: Uint8Array,
  replaced: Readonly<Record<string, string>> = {},
  options: FinishingOptions = {},
): Uint8Array {
  return zippedParts(Object.entries(unzipSync(bytes)).map(([name, data]) => ({ name, data })), replaced, options);
}

// exceljs's cell value types that decide a style's number format (its ValueType).
const dateType = 4;
const formulaType = 6;

interface Styled {
  style?: unknown;
}
interface StyledCell extends Styled {
  type: number;
  result?: unknown;
}
interface StyledRow extends Styled {
  _cells: (StyledCell | undefined)[];
}

/**
 * Lets every cell and row of the book whose style equals another's share
 * that one's style object, and answers a function that gives each its own
 * object back. exceljs gives a date without a number format a date format
 * of its own, so a date's style is shared only with other dates'.
 */
export function shareEqualStyles(book: Workbook): () => void {
  const shared = new Map<string, object>();
  // A style object already met, of a date and of anything else: the object it shares.
  const met = [new WeakMap<object, object>(), new WeakMap<object, object>()];
  const given: [Styled, unknown][] = [];
  const share = (holder: Styled, dated: boolean) => {
    const style = holder.style;
    if (style === null || typeof style !== 'object') return;
    const seen = met[dated ? 1 : 0]!;
    let first = seen.get(style);
    if (first === undefined) {
      const key = `${dated ? 'd' : 'n'}${JSON.stringify(style)}`;
      first = shared.get(key);
      if (first === undefined) shared.set(key, (first = style));
      seen.set(style, first);
    }
    if (first !== style) {
      given.push([holder, style]);
      holder.style = first;
    }
  };
  for (const sheet of book.worksheets) {
    // The rows and cells exceljs holds, without making the missing ones as its iterators would.
    const rows = (sheet as unknown as { _rows: (StyledRow | undefined)[] })._rows;
    for (const row of rows) {
      if (row === undefined) continue;
      share(row, false);
      for (const cell of row._cells) {
        if (cell === undefined) continue;
        share(cell, cell.type === dateType || (cell.type === formulaType && cell.result instanceof Date));
      }
    }
  }
  return () => {
    for (const [holder, style] of given) holder.style = style;
  };
}

const nativeDeflate = typeof CompressionStream === 'function' && typeof Response === 'function';

/**
 * A part deflated (raw, at zlib's default level) by the platform's
 * compression stream, with the CRC-32 and the size of its bytes (a text's
 * in UTF-8).
 */
export async function deflatedNatively(part: string | Uint8Array): Promise<DeflatedPart> {
  const data = typeof part === 'string' ? new TextEncoder().encode(part) : part;
  // A gzip member is a header, the raw deflated bytes, their CRC-32 and their size: the platform
  // computes the CRC-32 as it deflates.
  const member = await compressedNatively(data, 'gzip');
  const view = new DataView(member.buffer, member.byteOffset, member.byteLength);
  // The ten-byte header without optional fields (flags 0), as zlib writes it.
  const plain = member.length >= 18 && member[0] === 0x1f && member[1] === 0x8b && member[2] === 8 && member[3] === 0;
  if (plain && view.getUint32(member.length - 4, true) === data.length % 2 ** 32) {
    return { deflated: member.subarray(10, member.length - 8), crc: view.getUint32(member.length - 8, true), size: data.length };
  }
  return { deflated: await compressedNatively(data, 'deflate-raw'), crc: crc32(data), size: data.length };
}

/** The bytes through the platform's compression stream of `format`, written to it directly rather than read from a blob. */
async function compressedNatively(data: Uint8Array, format: CompressionFormat): Promise<Uint8Array> {
  const stream = new CompressionStream(format);
  const writer = stream.writable.getWriter();
  // The stream's failure, if any, is met as its output is read.
  writer.write(data as BufferSource).catch(() => undefined);
  writer.close().catch(() => undefined);
  return new Uint8Array(await new Response(stream.readable).arrayBuffer());
}

/** A DOS date and time (local time) of a moment. */
function dosStamp(at: Date): { date: number; time: number } {
  return {
    date: ((at.getFullYear() - 1980) << 9) | ((at.getMonth() + 1) << 5) | at.getDate(),
    time: (at.getHours() << 11) | (at.getMinutes() << 5) | (at.getSeconds() >> 1),
  };
}

/**
 * The parts finished as `finishWorkbookPackage` finishes a package's, each
 * entry stamped with the time of packing and its part deflated by the
 * platform.
 */
async function packedNatively(parts: readonly WrittenPart[], replaced: Readonly<Record<string, string>>, deflater?: PartDeflater): Promise<Uint8Array> {
  const { date, time } = dosStamp(new Date());
  const encoder = new TextEncoder();
  const pieces: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  let count = 0;
  const finished = finishedParts(parts, replaced);
  const handedOver = deflater ? finished.map((part) => deflater(part.text ?? part.data)) : [];
  // A failure is met where its part is awaited, not reported unhandled while an earlier one is.
  for (const deflating of handedOver) deflating.catch(() => undefined);
  for (const [k, part] of finished.entries()) {
    const partName = part.name;
    const { deflated, crc, size: length } = await (handedOver[k] ?? deflatedNatively(part.text ?? part.data));
    const name = encoder.encode(partName);
    const unicode = name.length !== partName.length ? 0x800 : 0;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, unicode, true);
    local.setUint16(8, 8, true);
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, deflated.length, true);
    local.setUint32(22, length, true);
    local.setUint16(26, name.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    // Made by version 2.0 on DOS, as fflate writes it; external attributes none.
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(8, unicode, true);
    central.setUint16(10, 8, true);
    central.setUint16(12, time, true);
    central.setUint16(14, date, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, deflated.length, true);
    central.setUint32(24, length, true);
    central.setUint16(28, name.length, true);
    central.setUint32(42, offset, true);
    pieces.push(new Uint8Array(local.buffer), name, deflated);
    directory.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.length + deflated.length;
    count += 1;
  }
  const size = directory.reduce((sum, piece) => sum + piece.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, count, true);
  end.setUint16(10, count, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return joinedBytes([...pieces, ...directory, new Uint8Array(end.buffer)]);
}

/** Where exceljs's package writer puts a part. */
interface PartSink {
  append(data: unknown, options: { name: string; base64?: boolean }): void;
}

/** The steps of exceljs's xlsx write, each putting its parts into the package writer it is given. */
interface ExcelPackageSteps {
  workbook: { model: unknown };
  prepareModel(model: unknown, options: object): void;
  addContentTypes(sink: PartSink, model: unknown): Promise<void>;
  addOfficeRels(sink: PartSink, model: unknown): Promise<void>;
  addWorkbookRels(sink: PartSink, model: unknown): Promise<void>;
  addWorksheets(sink: PartSink, model: unknown): Promise<void>;
  addSharedStrings(sink: PartSink, model: unknown): Promise<void>;
  addDrawings(sink: PartSink, model: unknown): void;
  addTables(sink: PartSink, model: unknown): void;
  addThemes(sink: PartSink, model: unknown): Promise<void>;
  addStyles(sink: PartSink, model: unknown): Promise<void>;
  addMedia(sink: PartSink, model: unknown): Promise<void>;
  addApp(sink: PartSink, model: unknown): Promise<void>;
  addCore(sink: PartSink, model: unknown): Promise<void>;
  addWorkbook(sink: PartSink, model: unknown): Promise<void>;
}

const packageSteps: (keyof ExcelPackageSteps)[] = [
  'prepareModel',
  'addContentTypes',
  'addOfficeRels',
  'addWorkbookRels',
  'addWorksheets',
  'addSharedStrings',
  'addDrawings',
  'addTables',
  'addThemes',
  'addStyles',
  'addMedia',
  'addApp',
  'addCore',
  'addWorkbook',
];

/**
 * The parts exceljs writes for the book, in the order and with the folder
 * entries of the package it would make (a folder's entry before its first
 * part), its XML as text: exceljs's own write steps, each handing its parts
 * here rather than to a zip. Null where exceljs offers other steps, or hands
 * over a part this does not read as its zip would (it is then written
 * through exceljs's own package).
 */
async function writtenParts(book: Workbook): Promise<WrittenPart[] | null> {
  const steps = book.xlsx as unknown as ExcelPackageSteps;
  if (packageSteps.some((step) => typeof steps[step] !== 'function') || typeof steps.workbook !== 'object') return null;
  const parts: WrittenPart[] = [];
  const at = new Map<string, number>();
  let unread = false;
  const put = (part: WrittenPart) => {
    // The zip keeps a part written again where it first stood.
    const known = at.get(part.name);
    if (known !== undefined) parts[known] = part;
    else at.set(part.name, parts.push(part) - 1);
  };
  const sink: PartSink = {
    append(data, { name, base64 }) {
      for (let cut = name.indexOf('/'); cut > 0 && cut < name.length - 1; cut = name.indexOf('/', cut + 1)) {
        const folder = name.slice(0, cut + 1);
        if (!at.has(folder)) put({ name: folder, data: new Uint8Array(0) });
      }
      if (base64 === true) {
        const bytes = typeof data === 'string' ? base64ToBytes(data) : null;
        if (bytes === null) unread = true;
        else put({ name, data: bytes });
      } else if (typeof data === 'string') put({ name, text: data });
      else if (data instanceof Uint8Array) put({ name, data: new Uint8Array(data.buffer, data.byteOffset, data.byteLength) });
      else if (data instanceof ArrayBuffer) put({ name, data: new Uint8Array(data) });
      else unread = true;
    },
  };
  const { model } = steps.workbook;
  steps.prepareModel(model, {});
  await steps.addContentTypes(sink, model);
  await steps.addOfficeRels(sink, model);
  await steps.addWorkbookRels(sink, model);
  await steps.addWorksheets(sink, model);
  await steps.addSharedStrings(sink, model);
  steps.addDrawings(sink, model);
  steps.addTables(sink, model);
  await Promise.all([steps.addThemes(sink, model), steps.addStyles(sink, model)]);
  await steps.addMedia(sink, model);
  await Promise.all([steps.addApp(sink, model), steps.addCore(sink, model)]);
  await steps.addWorkbook(sink, model);
  return unread ? null : parts;
}

/** The parts of a package whose parts are all stored, in order; null when one is not. */
function storedParts(bytes: Uint8Array): WrittenPart[] | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries = readZipDirectory(bytes, Number.MAX_SAFE_INTEGER);
  if (entries.some((entry) => entry.method !== 0)) return null;
  return entries.map((entry) => {
    const start = entry.localOffset + 30 + view.getUint16(entry.localOffset + 26, true) + view.getUint16(entry.localOffset + 28, true);
    return { name: entry.name, data: bytes.subarray(start, start + entry.compressedSize) };
  });
}

/**
 * The workbook as exceljs writes it, finished as `finishWorkbookPackage`
 * finishes a package: the one write of every workbook the suite makes with
 * exceljs. Its parts are taken as exceljs makes them, never zipped first.
 */
export async function writeFinishedWorkbook(
  book: Workbook,
  replaced: Readonly<Record<string, string>> = {},
  options: FinishingOptions = {},
): Promise<Uint8Array> {
  const ownStyles = shareEqualStyles(book);
  let parts: WrittenPart[] | null;
  try {
    parts = await writtenParts(book);
    if (parts === null) {
      const stored = new Uint8Array((await book.xlsx.writeBuffer({ zip: { compression: 'STORE' } })) as ArrayBuffer);
      parts = storedParts(stored) ?? Object.entries(unzipSync(stored)).map(([name, data]) => ({ name, data }));
    }
  } finally {
    ownStyles();
  }
  // Given an entry time the same facts must give the same bytes wherever they are written: fflate's
  // deflate is the same everywhere, a platform's zlib need not be.
  if (options.entryTime === undefined && (nativeDeflate || options.deflater)) return packedNatively(parts, replaced, options.deflater);
  return zippedParts(parts, replaced, options);
}

/**
 * A package whose texts that read like formulas have the quote-prefix
 * style: the bytes as they are when none needs it, else the package
 * finished (finishWorkbookPackage).
 */
export function quotedWorkbookPackage(bytes: Uint8Array): Uint8Array {
  return Object.keys(quotedFormulaTexts(unzipSync(bytes))).length > 0 ? finishWorkbookPackage(bytes) : bytes;
}
