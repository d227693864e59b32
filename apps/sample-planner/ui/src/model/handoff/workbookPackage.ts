// The xlsx package of an exceljs workbook: byte for byte the package its own
// `writeBuffer` gives (the library writes every part, in its order; each part
// is deflated by the deflate its zip uses, at the same level, and laid out as
// its zip lays entries out, folders and times included), but the large parts
// are deflated in workers while the library is still writing the parts after
// them (a list sheet's rows and the shared strings as they are written), and
// the small ones together in a worker once all are written, where the workers
// are running, else here at the end while the workers finish.
//
//   const bytes = await workbookPackageBytes(workbook);
//   // or, to do other work while the workers deflate:
//   const finish = await writeWorkbookParts(workbook);
//   const other = somethingElse();
//   const bytes = await finish();
//
// A package laid out can be laid out again with a few parts changed and new
// writing times (`relaidPackage`), the other parts taken as they were
// deflated: for a workbook written again that differs only there.
//
// The rows a list sheet keeps out of the library (./listRows) are written
// into its part here, before it is deflated.
//
// Where the library's writing steps are not there to drive (another version
// of it), or a part is one this zip layout does not cover, the library's own
// `writeBuffer` writes the package, every kept row first put into it.
import type ExcelJS from 'exceljs';
import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { quotedFormulaTexts, quotedWorkbookPackage, sharesFormulaLikeText } from '@ledvik/ui-shared/workbook/finishing';
import { inflateRaw } from 'pako/lib/inflate';
import { fillLaterRows, laterRowsOf, placeLaterRows, type LaterRows, type PieceSink, type SheetPart } from './listRows';
import { deflatePart, type DeflatedPart } from './partDeflate';

/** A part from this size up is deflated in a worker. */
const workerPartBytes = 256 * 1024;

interface Collector {
  append(data: unknown, options: { name: string; base64?: boolean }): void;
}

type Step = (zip: Collector, model: unknown) => Promise<void>;

/** What of the library's model the kept rows need: its sheets in order, and the shared strings its preparation makes. */
interface LibraryModel {
  worksheets: { name: string }[];
  sharedStrings?: { values?: unknown };
}

/** The steps of the library's `write`, which it takes in this order. */
interface LibraryWriter {
  prepareModel(model: unknown, options: object): void;
  addContentTypes: Step;
  addOfficeRels: Step;
  addWorkbookRels: Step;
  addWorksheets: Step;
  addSharedStrings: Step;
  addDrawings: Step;
  addTables: Step;
  addThemes: Step;
  addStyles: Step;
  addMedia: Step;
  addApp: Step;
  addCore: Step;
  addWorkbook: Step;
}

const steps = [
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
] as const;

/** An entry of the package: its name, and the time it is written at. */
interface Entry {
  name: string;
  date: Date;
}

/** A small part's bytes, deflated here when the package is laid out unless the workers take them first. */
class SmallPart {
  constructor(readonly bytes: Uint8Array) {}
}

interface WrittenEntry extends Entry {
  /** Null for a folder or an empty part, which the zip stores with no data; undefined while the part waits for the shared strings. */
  content: Promise<DeflatedPart> | SmallPart | null | undefined;
}

class NotCovered extends Error {}

const encoder = new TextEncoder();

function partBytes(data: unknown, base64: boolean): Uint8Array {
  // A part written here in pieces of text.
  if (Array.isArray(data)) return piecesBytes(data as (string | Uint8Array)[]);
  if (typeof data === 'string') {
    if (!base64) return encoder.encode(data);
    const text = atob(data);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  throw new NotCovered('a part that is neither text nor bytes');
}

const worksheetPart = /^xl\/worksheets\/sheet[0-9]+\.xml$/;

/** The part the library writes a worksheet into, by the sheet's id. */
export function worksheetPartName(sheet: ExcelJS.Worksheet): string {
  return `xl/worksheets/sheet${sheet.id}.xml`;
}

/** The part the library writes the workbook's core properties (its title, created and modified times) into. */
export const corePropertiesPart = 'docProps/core.xml';

/** The UTF-8 of pieces, each text or bytes, one after another. */
function piecesBytes(pieces: readonly (string | Uint8Array)[]): Uint8Array {
  if (pieces.length === 1 && typeof pieces[0] === 'string') return encoder.encode(pieces[0]);
  return joinedBytes(pieces.map((piece) => (typeof piece === 'string' ? encoder.encode(piece) : piece)));
}

/** The package's entries as the library's zip adds them: each part after the folders above it that are not there yet. */
class Entries implements Collector {
  readonly list: WrittenEntry[] = [];
  /** The bytes, before deflating, of the parts asked for. */
  readonly kept = new Map<string, Uint8Array>();
  private readonly names = new Set<string>();
  /** The worksheet parts met so far, in order, each with the rows its sheet keeps. */
  private readonly sheets: (SheetPart & { entry: WrittenEntry })[] = [];

  /**
   * `later` holds, for each worksheet in the order the library writes them,
   * the rows the sheet keeps out of the library; `strings` gives the
   * library's shared strings once it has made them. With no kept rows both
   * are null. The bytes of the parts named in `keep` are kept.
   */
  constructor(
    private readonly workers: DeflateWorkers | null,
    private readonly keep: ReadonlySet<string>,
    private later: readonly (LaterRows | undefined)[] | null = null,
    private strings: (() => readonly string[] | null) | null = null,
  ) {}

  /** Whether a part still waits for the shared strings. */
  get waiting(): boolean {
    return this.list.some((e) => e.content === undefined);
  }

  append(data: unknown, options: { name: string; base64?: boolean }): void {
    const name = options.name;
    // eslint-disable-next-line no-control-regex
    if (!/^[\x20-\x7e]+$/.test(name) || name.endsWith('/') || this.names.has(name)) throw new NotCovered(`the part ${name}`);
    const date = new Date();
    const slash = name.split('/');
    for (let depth = 1; depth < slash.length; depth++) {
      const folder = `${slash.slice(0, depth).join('/')}/`;
      if (!this.names.has(folder)) {
        this.names.add(folder);
        this.list.push({ name: folder, date, content: null });
      }
    }
    this.names.add(name);
    const entry: WrittenEntry = { name, date, content: undefined };
    this.list.push(entry);
    if (this.later !== null && worksheetPart.test(name)) {
      if (typeof data !== 'string') throw new NotCovered(`the part ${name}`);
      const later = this.later[this.sheets.length];
      this.sheets.push({ xml: data, entry, ...(later ? { later } : {}) });
      // A sheet before the first with kept rows keeps its texts' numbers and goes ahead now.
      if (this.sheets.every((sheet) => sheet.later === undefined)) entry.content = this.contentOf(name, data, options.base64 === true);
      return;
    }
    if (this.later !== null && name === 'xl/sharedStrings.xml') {
      if (typeof data !== 'string') throw new NotCovered(`the part ${name}`);
      this.placeLaterRows(data, entry);
      return;
    }
    entry.content = this.contentOf(name, data, options.base64 === true);
  }

  private contentOf(name: string, data: unknown, base64: boolean): WrittenEntry['content'] {
    const bytes = partBytes(data, base64);
    const kept = this.keep.has(name);
    if (kept) this.kept.set(name, bytes);
    if (bytes.length === 0) return null;
    if (this.workers !== null && bytes.length >= workerPartBytes) {
      // The worker takes the bytes; should it fail, the part is made again and deflated here.
      const again = () => deflatePart(partBytes(data, base64));
      return this.workers.deflate(!kept && (typeof data === 'string' || Array.isArray(data)) ? bytes : bytes.slice()).catch(again);
    }
    return new SmallPart(bytes);
  }

  /**
   * The small parts given to a worker together, where the workers are
   * running: it deflates them while the page does what is left to do
   * before the package is laid out. Should it fail, they are deflated here.
   */
  handOverSmallParts(): void {
    if (this.workers === null || !this.workers.running) return;
    const small: WrittenEntry[] = [];
    const parts: Uint8Array[] = [];
    for (const e of this.list) {
      if (!(e.content instanceof SmallPart)) continue;
      small.push(e);
      parts.push(e.content.bytes);
    }
    if (small.length === 0) return;
    const deflated = this.workers.deflateAll(parts.map((bytes) => bytes.slice()));
    small.forEach((e, i) => {
      e.content = deflated.then((all) => all[i]).catch(() => deflatePart(parts[i]));
    });
  }

  /** The kept rows written into their sheets, the sheets from the first of them on renumbered, and the shared strings to match. */
  private placeLaterRows(xml: string, entry: WrittenEntry): void {
    const values = this.strings?.() ?? null;
    if (values === null || this.sheets.length !== this.later?.length) throw new NotCovered('the shared strings');
    // A large sheet's pieces go to a worker as its rows are written, and the shared strings' as they are
    // written after them, the worker deflating them meanwhile.
    const streams = new Map<number, SheetStream>();
    const streamOf = (name: string, index: number): PieceSink | undefined => {
      if (this.workers === null || this.keep.has(name)) return undefined;
      const stream = new SheetStream(this.workers);
      streams.set(index, stream);
      return (piece) => stream.add(piece);
    };
    const sinkOf = (index: number) => streamOf(this.sheets[index].entry.name, index);
    const stringsAt = this.sheets.length;
    let placed: ReturnType<typeof placeLaterRows> = null;
    try {
      placed = placeLaterRows(this.sheets, { values, xml }, sinkOf, streamOf(entry.name, stringsAt));
    } finally {
      // A stream of rows that were not placed is ended, its part let go.
      if (placed === null) for (const stream of streams.values()) void stream.end()?.catch(() => undefined);
    }
    if (placed === null) throw new NotCovered('the kept rows');
    const from = this.sheets.length - placed.sheets.length;
    const contentOf = (part: WrittenEntry, pieces: (string | Uint8Array)[], at: number): WrittenEntry['content'] => {
      const streamed = streams.get(at)?.end();
      // Should the worker fail, the part is deflated here from its pieces.
      return streamed ? streamed.catch(() => deflatePart(partBytes(pieces, false))) : this.contentOf(part.name, pieces, false);
    };
    placed.sheets.forEach((pieces, i) => {
      const part = this.sheets[from + i].entry;
      part.content = contentOf(part, pieces, from + i);
    });
    // The kept rows and the library's model are let go while the parts deflate.
    this.sheets.length = 0;
    this.later = [];
    this.strings = null;
    entry.content = contentOf(entry, placed.sharedStrings, stringsAt);
  }
}

/** The workbook's xlsx bytes, the same as `workbook.xlsx.writeBuffer()` gives. */
export async function workbookPackageBytes(workbook: ExcelJS.Workbook, workers: DeflateWorkers | null = sharedWorkers()): Promise<Uint8Array> {
  return (await writeWorkbookParts(workbook, workers))();
}

/**
 * The package in two steps: this writes every part, handing the large ones
 * to the workers, and gives the step that deflates the small ones and lays
 * the package out once the workers are done. Other work done between the
 * two runs while the workers deflate.
 */
export async function writeWorkbookParts(
  workbook: ExcelJS.Workbook,
  workers: DeflateWorkers | null = sharedWorkers(),
): Promise<() => Promise<Uint8Array>> {
  const finish = await writeWorkbookPackage(workbook, new Set(), workers);
  return async () => (await finish()).bytes;
}

/** A part as the package stores it: deflated, or null for no data. */
interface StoredEntry extends Entry {
  part: DeflatedPart | null;
}

/** A package laid out, with what it takes to lay it out again. */
export interface LaidOutPackage {
  readonly bytes: Uint8Array;
  /** Each entry as stored, its data a view into `bytes`; null where the library's own writer laid the package out. */
  readonly entries: readonly StoredEntry[] | null;
  /** The bytes, before deflating, of the parts asked for by name (those it has). */
  readonly kept: ReadonlyMap<string, Uint8Array>;
}

/** `writeWorkbookParts`, its last step giving the package laid out, with the bytes of the parts named in `keep` kept. */
export async function writeWorkbookPackage(
  workbook: ExcelJS.Workbook,
  keep: ReadonlySet<string>,
  workers: DeflateWorkers | null = sharedWorkers(),
): Promise<() => Promise<LaidOutPackage>> {
  const byLibrary = async (): Promise<LaidOutPackage> => ({ bytes: await libraryBytes(workbook), entries: null, kept: new Map() });
  const writer = workbook.xlsx as unknown as LibraryWriter;
  if (steps.some((step) => typeof writer[step] !== 'function')) return byLibrary;
  const model = workbook.model as unknown as LibraryModel;
  const later = model.worksheets.map((sheet) => laterRowsOf(workbook.getWorksheet(sheet.name)));
  const entries = later.some((rows) => rows !== undefined)
    ? new Entries(workers, keep, later, () => {
        const values = model.sharedStrings?.values;
        return Array.isArray(values) && values.every((v) => typeof v === 'string') ? (values as string[]) : null;
      })
    : new Entries(workers, keep);
  try {
    // The same steps as the library's own `write`, each part landing in `entries`.
    writer.prepareModel(model, {});
    await writer.addContentTypes(entries, model);
    await writer.addOfficeRels(entries, model);
    await writer.addWorkbookRels(entries, model);
    await writer.addWorksheets(entries, model);
    await writer.addSharedStrings(entries, model);
    await writer.addDrawings(entries, model);
    await writer.addTables(entries, model);
    await Promise.all([writer.addThemes(entries, model), writer.addStyles(entries, model)]);
    await writer.addMedia(entries, model);
    await Promise.all([writer.addApp(entries, model), writer.addCore(entries, model)]);
    await writer.addWorkbook(entries, model);
    if (entries.waiting) throw new NotCovered('a part left waiting');
    entries.handOverSmallParts();
  } catch (failure) {
    if (!(failure instanceof NotCovered)) throw failure;
    return byLibrary;
  }
  return packageOf(entries);
}

/**
 * `earlier` laid out again: the parts named in `changed` with those bytes,
 * every other part as it was stored, and every entry written at `date`.
 * Null for a package the library's own writer laid out, or a change to a
 * part it does not have.
 */
export function relaidPackage(earlier: LaidOutPackage, changed: ReadonlyMap<string, Uint8Array>, date = new Date()): LaidOutPackage | null {
  if (earlier.entries === null) return null;
  const names = new Set(earlier.entries.map((e) => e.name));
  if ([...changed.keys()].some((name) => !names.has(name) || name.endsWith('/'))) return null;
  const entries = earlier.entries.map((e) => ({ name: e.name, date }));
  const parts = earlier.entries.map((e) => {
    const bytes = changed.get(e.name);
    return bytes === undefined ? e.part : bytes.length === 0 ? null : deflatePart(bytes);
  });
  const kept = new Map([...earlier.kept].map(([name, bytes]) => [name, changed.get(name) ?? bytes]));
  return { ...zipBytes(entries, parts), kept };
}

/**
 * The step that lays the package out from its parts. It holds the parts
 * alone: made apart from the writing, it keeps neither the workbook nor its
 * model alive while the workers deflate.
 */
function packageOf(entries: Entries): () => Promise<LaidOutPackage> {
  return async () => {
    // The small parts here, while the workers deflate the large ones.
    const made = entries.list.map((e) => (e.content instanceof SmallPart ? deflatePart(e.content.bytes) : (e.content ?? null)));
    const parts = quotedParts(entries.list, await Promise.all(made), entries.kept);
    return { ...zipBytes(entries.list, parts), kept: entries.kept };
  };
}

/**
 * The parts with each text cell that reads like a formula given the
 * quote-prefix style, so that a spreadsheet keeps it text when it is edited:
 * the library and the kept rows write every text as a shared string, so
 * only when one of those reads like a formula are the sheets and the styles
 * read again, and the parts that change deflated anew (their kept bytes
 * too).
 */
function quotedParts(list: readonly Entry[], parts: (DeflatedPart | null)[], kept: Map<string, Uint8Array>): (DeflatedPart | null)[] {
  const plain = (i: number): Uint8Array => (parts[i] ? inflateRaw(parts[i].data) : new Uint8Array());
  const strings = list.findIndex((e) => e.name === 'xl/sharedStrings.xml');
  let shared: Uint8Array;
  try {
    shared = strings < 0 ? new Uint8Array() : plain(strings);
  } catch {
    // Not the deflate this writes (a stand-in deflater's parts): left as given.
    return parts;
  }
  if (!sharesFormulaLikeText(shared)) return parts;
  const read: Record<string, Uint8Array> = {};
  list.forEach((e, i) => {
    if (e.name === 'xl/sharedStrings.xml' || e.name === 'xl/styles.xml' || worksheetPart.test(e.name)) read[e.name] = plain(i);
  });
  const changed = quotedFormulaTexts(read);
  return parts.map((part, i) => {
    const text = changed[list[i].name];
    if (text === undefined) return part;
    const bytes = new TextEncoder().encode(text);
    if (kept.has(list[i].name)) kept.set(list[i].name, bytes);
    return deflatePart(bytes);
  });
}

async function libraryBytes(workbook: ExcelJS.Workbook): Promise<Uint8Array> {
  fillLaterRows(workbook);
  return quotedLibraryPackage(new Uint8Array((await workbook.xlsx.writeBuffer()) as ArrayBuffer));
}

/**
 * A package the library's zip laid out, with each text cell that reads like
 * a formula given the quote-prefix style: laid out again as the library lays
 * it out, the parts that change deflated anew and every other entry as it
 * was; the bytes themselves when no text needs it. So the package this
 * writes and the library's own, so marked, are the same bytes.
 */
export function quotedLibraryPackage(bytes: Uint8Array): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries: Entry[] = [];
  const parts: (DeflatedPart | null)[] = [];
  let at = 0;
  while (at + localHeader <= bytes.length && view.getUint32(at, true) === 0x04034b50) {
    const method = view.getUint16(at + 8, true);
    const time = view.getUint16(at + 10, true);
    const day = view.getUint16(at + 12, true);
    const crc = view.getUint32(at + 14, true);
    const packed = view.getUint32(at + 18, true);
    const size = view.getUint32(at + 22, true);
    const nameLength = view.getUint16(at + 26, true);
    const extra = view.getUint16(at + 28, true);
    const flags = view.getUint16(at + 6, true);
    // Only the layout the library's zip writes: sizes in the header, deflated or empty entries.
    if (flags !== 0 || extra !== 0 || (method !== 8 && !(method === 0 && packed === 0))) return quotedWorkbookPackage(bytes);
    const name = String.fromCharCode(...bytes.subarray(at + localHeader, at + localHeader + nameLength));
    const date = new Date(Date.UTC((day >> 9) + 1980, ((day >> 5) & 15) - 1, day & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2));
    const start = at + localHeader + nameLength;
    entries.push({ name, date });
    parts.push(method === 8 ? { crc, size, data: bytes.subarray(start, start + packed) } : null);
    at = start + packed;
  }
  if (entries.length === 0) return bytes;
  const quoted = quotedParts(entries, parts, new Map());
  if (quoted.every((part, i) => part === parts[i])) return bytes;
  return zipBytes(entries, quoted).bytes;
}

// ---- The zip layout --------------------------------------------------------------------------

const localHeader = 30;
const centralHeader = 46;
const directoryEnd = 22;

function dosTime(date: Date): number {
  return ((date.getUTCHours() << 6) | date.getUTCMinutes()) << 5 | (date.getUTCSeconds() >> 1);
}

function dosDate(date: Date): number {
  return (((date.getUTCFullYear() - 1980) << 4) | (date.getUTCMonth() + 1)) << 5 | date.getUTCDate();
}

/**
 * Local headers and data in entry order, then the central directory and its
 * end, as the library's zip writes them; with each entry as stored, its data
 * a view into those bytes.
 */
function zipBytes(entries: readonly Entry[], parts: readonly (DeflatedPart | null)[]): { bytes: Uint8Array; entries: StoredEntry[] } {
  let size = directoryEnd;
  for (let i = 0; i < entries.length; i++) {
    size += localHeader + centralHeader + 2 * entries[i].name.length + (parts[i]?.data.length ?? 0);
  }
  if (size > 0xffffffff || entries.length > 0xffff) throw new Error('The workbook is too large for its package.');
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  const offsets: number[] = [];
  const stored: StoredEntry[] = [];
  let at = 0;
  // The fields from the version needed to the extra field's length, the same in both headers.
  const common = (i: number, to: number) => {
    const entry = entries[i];
    const part = parts[i];
    view.setUint16(to, 10, true);
    view.setUint16(to + 2, 0, true);
    view.setUint16(to + 4, part ? 8 : 0, true);
    view.setUint16(to + 6, dosTime(entry.date), true);
    view.setUint16(to + 8, dosDate(entry.date), true);
    view.setUint32(to + 10, part?.crc ?? 0, true);
    view.setUint32(to + 14, part?.data.length ?? 0, true);
    view.setUint32(to + 18, part?.size ?? 0, true);
    view.setUint16(to + 22, entry.name.length, true);
    view.setUint16(to + 24, 0, true);
  };
  const name = (text: string, to: number) => {
    for (let k = 0; k < text.length; k++) out[to + k] = text.charCodeAt(k);
  };
  for (let i = 0; i < entries.length; i++) {
    offsets.push(at);
    view.setUint32(at, 0x04034b50, true);
    common(i, at + 4);
    name(entries[i].name, at + localHeader);
    at += localHeader + entries[i].name.length;
    const part = parts[i];
    stored.push({ name: entries[i].name, date: entries[i].date, part: part ? { crc: part.crc, size: part.size, data: out.subarray(at, at + part.data.length) } : null });
    if (part) {
      out.set(part.data, at);
      at += part.data.length;
    }
  }
  const central = at;
  for (let i = 0; i < entries.length; i++) {
    view.setUint32(at, 0x02014b50, true);
    view.setUint16(at + 4, 0x0014, true);
    common(i, at + 6);
    view.setUint16(at + 32, 0, true);
    view.setUint16(at + 34, 0, true);
    view.setUint16(at + 36, 0, true);
    view.setUint32(at + 38, entries[i].name.endsWith('/') ? 0x10 : 0, true);
    view.setUint32(at + 42, offsets[i], true);
    name(entries[i].name, at + centralHeader);
    at += centralHeader + entries[i].name.length;
  }
  view.setUint32(at, 0x06054b50, true);
  view.setUint16(at + 4, 0, true);
  view.setUint16(at + 6, 0, true);
  view.setUint16(at + 8, entries.length, true);
  view.setUint16(at + 10, entries.length, true);
  view.setUint32(at + 12, at - central, true);
  view.setUint32(at + 16, central, true);
  view.setUint16(at + 20, 0, true);
  return { bytes: out, entries: stored };
}

// ---- The workers -----------------------------------------------------------------------------

/**
 * A sheet's pieces on their way to a worker as they are written: held until
 * they reach the size a worker takes, then sent, each as its own copy (the
 * pieces stay the page's, to be deflated here should the worker fail).
 */
class SheetStream {
  private held: (string | Uint8Array)[] | null = [];
  private heldBytes = 0;
  private stream: ReturnType<DeflateWorkers['streamed']> = null;

  constructor(private readonly workers: DeflateWorkers) {}

  add(piece: string | Uint8Array): void {
    if (this.held === null) {
      this.stream?.push(typeof piece === 'string' ? encoder.encode(piece) : piece.slice());
      return;
    }
    this.held.push(piece);
    // A text's UTF-8 takes at least a byte a character.
    this.heldBytes += piece.length;
    if (this.heldBytes < workerPartBytes) return;
    this.stream = this.workers.streamed();
    const held = this.held;
    this.held = null;
    if (this.stream !== null) for (const each of held) this.add(each);
  }

  /** The part deflated by the worker, or null where none took it (it is then deflated as any other). */
  end(): Promise<DeflatedPart> | null {
    return this.stream?.end() ?? null;
  }
}

type Answer = { id: number; failure: string } | ({ id: number } & DeflatedPart) | { id: number; parts: DeflatedPart[] };

interface Waiting {
  resolve: (answer: DeflatedPart | DeflatedPart[]) => void;
  reject: (failure: Error) => void;
  worker: PooledWorker;
}

interface PooledWorker {
  worker: Worker;
  pending: number;
}

/** A few workers, started when first wanted and kept; a part goes to the one with the least to do. */
export class DeflateWorkers {
  private pool: PooledWorker[] | null = null;
  private broken = false;
  private next = 1;
  private readonly waiting = new Map<number, Waiting>();

  /** With `streams`, the workers also take a part a piece at a time (`streamed`). */
  constructor(
    private readonly start: () => Worker,
    private readonly size: number,
    private readonly streams = false,
  ) {}

  /** Whether the workers have been started and can run. */
  get running(): boolean {
    return this.pool !== null && !this.broken;
  }

  deflate(bytes: Uint8Array): Promise<DeflatedPart> {
    return this.sent<DeflatedPart>({ bytes }, [bytes.buffer]);
  }

  /** Parts given to one worker together, each part's bytes taken by it; each deflated, in order. */
  deflateAll(parts: readonly Uint8Array[]): Promise<DeflatedPart[]> {
    return this.sent<DeflatedPart[]>({ parts }, parts.map((bytes) => bytes.buffer));
  }

  private sent<T extends DeflatedPart | DeflatedPart[]>(message: object, transfer: Transferable[]): Promise<T> {
    const pool = this.workers();
    if (pool === null) return Promise.reject(new Error('No worker could be started.'));
    const chosen = pool.reduce((a, b) => (b.pending < a.pending ? b : a));
    const id = this.next++;
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(id, { resolve: resolve as Waiting['resolve'], reject, worker: chosen });
      chosen.pending++;
      chosen.worker.postMessage({ id, ...message }, transfer);
    });
  }

  /**
   * A part given to one worker a piece at a time, each piece's bytes taken
   * by it; null where the workers do not take parts so, or cannot run.
   */
  streamed(): { push(piece: Uint8Array): void; end(): Promise<DeflatedPart> } | null {
    const pool = this.streams ? this.workers() : null;
    if (pool === null) return null;
    const chosen = pool.reduce((a, b) => (b.pending < a.pending ? b : a));
    const id = this.next++;
    const part = new Promise<DeflatedPart>((resolve, reject) => {
      this.waiting.set(id, { resolve: resolve as Waiting['resolve'], reject, worker: chosen });
      chosen.pending++;
    });
    // A worker that stops before the part is ended is seen when it is.
    part.catch(() => undefined);
    return {
      push: (piece) => chosen.worker.postMessage({ id, piece, last: false }, [piece.buffer]),
      end: () => {
        chosen.worker.postMessage({ id, piece: new Uint8Array(0), last: true });
        return part;
      },
    };
  }

  /**
   * Starts the workers now, where they are not running yet. A worker gets
   * going only once the page has a moment for it: started as the page begins
   * a long build, it would wait for the end of the build, and its parts with
   * it. Workers that cannot start leave every part to be deflated here.
   * Workers started so are also asked to run their deflate once on a
   * sample of their own, so that the first parts they are given find it
   * compiled rather than run cold.
   */
  startAhead(): void {
    const starting = this.pool === null;
    const pool = this.workers();
    if (starting && pool !== null) for (const pooled of pool) pooled.worker.postMessage({ warm: true });
  }

  private workers(): PooledWorker[] | null {
    if (this.broken) return null;
    if (this.pool === null) {
      try {
        this.pool = Array.from({ length: this.size }, () => this.started());
      } catch {
        this.broken = true;
        return null;
      }
    }
    return this.pool;
  }

  private started(): PooledWorker {
    const pooled: PooledWorker = { worker: this.start(), pending: 0 };
    pooled.worker.addEventListener('message', (event: MessageEvent<Answer>) => {
      const answer = event.data;
      const waiting = this.waiting.get(answer.id);
      if (!waiting) return;
      this.waiting.delete(answer.id);
      pooled.pending--;
      if ('failure' in answer) waiting.reject(new Error(answer.failure));
      else if ('parts' in answer) waiting.resolve(answer.parts);
      else waiting.resolve({ crc: answer.crc, size: answer.size, data: answer.data });
    });
    const fail = () => {
      // A worker that cannot run: what it holds is deflated in the page, and so is every later part.
      this.broken = true;
      for (const [id, waiting] of this.waiting) {
        if (waiting.worker !== pooled) continue;
        this.waiting.delete(id);
        waiting.reject(new Error('The worker stopped.'));
      }
      pooled.pending = 0;
    };
    pooled.worker.addEventListener('error', fail);
    pooled.worker.addEventListener('messageerror', fail);
    return pooled;
  }
}

let shared: DeflateWorkers | null | undefined;

/** The page's workers started ahead of the hand-off that will want them (see `DeflateWorkers.startAhead`). */
export function startPageDeflateWorkers(): void {
  sharedWorkers()?.startAhead();
}

/** The page's workers, or none where workers cannot run (as under Node). */
function sharedWorkers(): DeflateWorkers | null {
  if (shared === undefined) {
    shared =
      typeof Worker === 'undefined'
        ? null
        : new DeflateWorkers(
            () => new Worker(new URL('./deflateWorker.ts', import.meta.url), { type: 'module' }),
            Math.max(1, Math.min(3, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1)),
            true,
          );
  }
  return shared;
}
