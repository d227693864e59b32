// The rows of a long list sheet that the workbook library never holds. The
// library holds a list sheet's frame and its first two rows (one of each
// stripe); the rest stay here as plain values and are written into the
// sheet's XML when the package is written, their texts given places in the
// shared strings where the library would have given them, so the package is
// byte for byte the one the library writes with every row in it. The library
// would hold each of those cells as an object, twice over (the cell and its
// model), which for a ledger's issue list is millions of objects.
//
//   keepLaterRows(sheet, { first: 7, rows, fill });   // the builder, for the rows past the two
//   const later = laterRowsOf(sheet);                   // the package writer
//   fillLaterRows(workbook);                            // or: every row put into the library's sheets
//   withEveryRowInLibrary(() => build());               // a build that keeps none out
//
// Where the package writer cannot place the rows (the library's XML not as
// this expects it), it fills them into the library's sheets and has the
// library write the package.
import type ExcelJS from 'exceljs';

/** A cell as the library holds it: a text, a whole number, or nothing (the cell then holds only its style). */
export type RowCell = string | number | null;

export interface LaterRows {
  /** The sheet row of the first kept row; the library holds the two rows before it. */
  first: number;
  /** The cells of those two rows, as the library holds them. */
  held: readonly (readonly RowCell[])[];
  /** Every kept row, each with one cell for every column. */
  rows: readonly (readonly RowCell[])[];
  /** Puts the kept rows into the library's sheet, as the builder would have written them. */
  fill(): void;
}

const kept = new WeakMap<ExcelJS.Worksheet, LaterRows>();
let everyRowInLibrary = false;

/** Whether a builder may keep rows out of the library now. */
export function mayKeepRows(): boolean {
  return !everyRowInLibrary;
}

/** What `build` gives with every row of every sheet written into the library, as before rows were kept out of it. */
export function withEveryRowInLibrary<T>(build: () => T): T {
  const was = everyRowInLibrary;
  everyRowInLibrary = true;
  try {
    return build();
  } finally {
    everyRowInLibrary = was;
  }
}

export function keepLaterRows(sheet: ExcelJS.Worksheet, rows: LaterRows): void {
  kept.set(sheet, rows);
}

export function laterRowsOf(sheet: ExcelJS.Worksheet | undefined): LaterRows | undefined {
  return sheet ? kept.get(sheet) : undefined;
}

/** Puts every kept row of the workbook into the library's sheets, for a writer that reads the library alone. */
export function fillLaterRows(workbook: ExcelJS.Workbook): void {
  for (const sheet of workbook.worksheets) {
    const rows = kept.get(sheet);
    if (!rows) continue;
    kept.delete(sheet);
    rows.fill();
  }
}

// ---- Shared strings as the library writes them ---------------------------------------------

const escapes: Readonly<Record<string, string>> = { '"': '&quot;', '&': '&amp;', "'": '&apos;', '<': '&lt;', '>': '&gt;' };
// Characters XML 1.0 cannot hold are left out, as the library leaves them out.
// eslint-disable-next-line no-control-regex
const needsWork = /["&'<>\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/;
// eslint-disable-next-line no-control-regex
const work = /["&'<>\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/g;
// The library keeps a text's blanks where it begins or ends with one or holds a line feed.
const keepsBlanks = /^\s|\n|\s$/;

/** One shared string item, `<si>…</si>`, as the library writes the text. */
export function sharedStringItem(text: string): string {
  const body = needsWork.test(text) ? text.replace(work, (c) => escapes[c] ?? '') : text;
  return keepsBlanks.test(text) ? `<si><t xml:space="preserve">${body}</t></si>` : `<si><t>${body}</t></si>`;
}

// ---- Placing the rows ------------------------------------------------------------------------

/** The library's shared strings as it made them for the package without the kept rows. */
export interface LibraryStrings {
  /** Each text, at its index. */
  values: readonly string[];
  /** The part's XML. */
  xml: string;
}

/** One worksheet part of the package in sheet order, with the rows kept for it if any. */
export interface SheetPart {
  xml: string;
  later?: LaterRows;
}

/** A worksheet part written out: its XML in pieces, in order, each text or UTF-8 bytes. */
export type WrittenSheet = (string | Uint8Array)[];

export interface PlacedRows {
  /** The parts of `sheets`, from `from` on, with the rows in place and the texts renumbered. */
  sheets: WrittenSheet[];
  /** The shared strings part's UTF-8, in pieces, in order. */
  sharedStrings: Uint8Array[];
}

class NotPlaced extends Error {}

const stringCell = / t="s"><v>([0-9]+)<\/v>/g;

/** Takes a sheet's written pieces, in order, as each is made. */
export type PieceSink = (piece: string | Uint8Array) => void;

/**
 * The worksheet parts from the first with kept rows on, and the shared
 * strings, as the library writes them with every row in the library. The
 * library numbers its texts in the order it first meets them, sheet by sheet
 * and cell by cell; the parts before `from` keep their numbers, and from
 * there the texts are numbered again in that order with the kept rows'
 * texts among them. Null where a part is not as this expects it (nothing is
 * then to be taken from here). `sinkOf` may give, for a sheet with kept
 * rows (by its index in `sheets`), where its pieces also go, in order, each
 * as soon as it is made, while the rest is still being written; and
 * `stringsSink` where the shared strings part's pieces go, each as it is made.
 */
export function placeLaterRows(
  sheets: readonly SheetPart[],
  strings: LibraryStrings,
  sinkOf?: (index: number) => PieceSink | undefined,
  stringsSink?: PieceSink,
): PlacedRows | null {
  try {
    return place(sheets, strings, sinkOf, stringsSink);
  } catch (failure) {
    if (failure instanceof NotPlaced) return null;
    throw failure;
  }
}

function place(sheets: readonly SheetPart[], strings: LibraryStrings, sinkOf?: (index: number) => PieceSink | undefined, stringsSink?: PieceSink): PlacedRows {
  const from = sheets.findIndex((s) => s.later !== undefined);
  if (from < 0) throw new NotPlaced();
  const library = sharedStringsParts(strings);
  const { values } = strings;
  const at = new Map<string, number>();
  values.forEach((v, i) => at.set(v, i));
  if (at.size !== values.length) throw new NotPlaced();

  // The texts met before the first kept row keep their numbers: in the library's order those are the first `known`.
  let met = 0;
  const meet = (xml: string) => {
    for (const m of xml.matchAll(stringCell)) {
      const n = Number(m[1]);
      if (n > met) throw new NotPlaced();
      if (n === met) met++;
    }
  };
  for (let i = 0; i < from; i++) meet(sheets[i].xml);
  const firstLater = sheets[from];
  const firstSplit = splitAtLaterRows(firstLater.xml, firstLater.later!, at);
  meet(firstSplit.head);
  const known = met;
  // The rest of the library's own parts must meet its texts in its order too.
  meet(firstSplit.tail);
  for (let i = from + 1; i < sheets.length; i++) meet(sheets[i].xml);
  if (met !== values.length) throw new NotPlaced();

  // From here the texts in the order they are now met: `order` holds each new number's library index, or the text where the library has none.
  const order: (number | string)[] = [];
  const renumbered = new Int32Array(values.length).fill(-1);
  let added = 0;
  const number = (libraryIndex: number): number => {
    if (libraryIndex < known) return libraryIndex;
    let n = renumbered[libraryIndex];
    if (n < 0) {
      n = known + order.length;
      order.push(libraryIndex);
      renumbered[libraryIndex] = n;
    }
    return n;
  };
  // Each text by its number once it has one; a library text before that by -1 less its library index.
  const numbers = new Map<string, number>();
  values.forEach((v, i) => numbers.set(v, -1 - i));
  const numberText = (text: string): number => {
    let n = numbers.get(text);
    if (n !== undefined && n >= 0) return n;
    if (n !== undefined) {
      n = number(-1 - n);
    } else {
      n = known + order.length;
      order.push(text);
      added++;
    }
    numbers.set(text, n);
    return n;
  };
  const renumber = (xml: string) => xml.replace(stringCell, (_, n: string) => ` t="s"><v>${number(Number(n))}</v>`);

  let references = 0;
  const written: WrittenSheet[] = [];
  for (let i = from; i < sheets.length; i++) {
    const part = sheets[i];
    if (!part.later) {
      written.push([renumber(part.xml)]);
      continue;
    }
    const split = i === from ? firstSplit : splitAtLaterRows(part.xml, part.later, at);
    const pieces: WrittenSheet = [renumber(split.head)];
    const sink = sinkOf?.(i);
    sink?.(pieces[0]);
    const { rows, first } = part.later;
    const out = new RowWriter(split.frame, sink);
    for (let r = 0; r < rows.length; r++) out.row(first + r, r % 2, rows[r], numberText);
    references += out.texts;
    pieces.push(...out.finish());
    pieces.push(renumber(split.tail));
    sink?.(pieces[pieces.length - 1]);
    written.push(pieces);
  }
  if (known + order.length !== values.length + added) throw new NotPlaced();

  const out = new SharedStringsWriter(stringsSink);
  out.xml(`${library.head}count="${library.count + references}" uniqueCount="${known + order.length}">`);
  for (let i = 0; i < known; i++) out.xml(library.items[i]);
  for (const entry of order) {
    if (typeof entry === 'number') out.xml(library.items[entry]);
    else out.item(entry);
  }
  out.xml(library.end);
  return { sheets: written, sharedStrings: out.finish() };
}

interface SharedStringsParts {
  /** Up to the count attribute of the `sst` element. */
  head: string;
  count: number;
  items: string[];
  end: string;
}

function sharedStringsParts(strings: LibraryStrings): SharedStringsParts {
  const { xml, values } = strings;
  const open = /^([\s\S]*?<sst [^>]*?)count="([0-9]+)" uniqueCount="([0-9]+)">/.exec(xml);
  if (!open || Number(open[3]) !== values.length) throw new NotPlaced();
  const items: string[] = [];
  let at = open[0].length;
  for (let i = 0; i < values.length; i++) {
    if (!xml.startsWith('<si>', at)) throw new NotPlaced();
    const end = xml.indexOf('</si>', at);
    if (end < 0) throw new NotPlaced();
    items.push(xml.slice(at, end + 5));
    at = end + 5;
  }
  const end = xml.slice(at);
  if (end !== '</sst>') throw new NotPlaced();
  return { head: open[1], count: Number(open[2]), items, end };
}

/** How the library writes a list sheet's data rows, as the two rows before the kept ones show it. */
interface RowFrame {
  /** What follows the row number's closing quote in its start tag. */
  rowRest: string;
  /** Each column's letters. */
  columns: string[];
  /** For even and odd rows, each column's style attribute (` s="7"`, or nothing for the plain style). */
  styles: [string[], string[]];
}

const ascii = (text: string): Uint8Array => {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code > 0x7e) throw new NotPlaced();
    bytes[i] = code;
  }
  return bytes;
};

const pieceBytes = 1 << 20;
const mostDigits = 17;

/** Copies `from` up to `to` of `runs` into `piece` at `at`; where it ends. */
function laid(piece: Uint8Array, at: number, runs: Uint8Array, from: number, to: number): number {
  for (let i = from; i < to; i++) piece[at++] = runs[i];
  return at;
}

/** Writes a safe integer's digits into `piece` at `at`, a minus sign first for one below zero; where they end. */
function wholeAt(piece: Uint8Array, at: number, value: number): number {
  let n = value;
  if (n < 0) {
    piece[at++] = 45;
    n = -n;
  }
  if (n < 10) {
    piece[at] = 48 + n;
    return at + 1;
  }
  // Most numbers here (rows, shared-string numbers) fit 31 bits, whose digits integer division gives.
  if (n <= 0x7fffffff) {
    let m = n | 0;
    const digits = m < 100 ? 2 : m < 1000 ? 3 : m < 10000 ? 4 : m < 100000 ? 5 : m < 1000000 ? 6 : m < 10000000 ? 7 : m < 100000000 ? 8 : m < 1000000000 ? 9 : 10;
    const end = at + digits;
    let i = end;
    do {
      const q = (m / 10) | 0;
      piece[--i] = 48 + m - q * 10;
      m = q;
    } while (m > 0);
    return end;
  }
  let digits = 1;
  for (let m = n; m >= 10; m = Math.floor(m / 10)) digits++;
  const end = at + digits;
  let i = end;
  do {
    piece[--i] = 48 + (n % 10);
    n = Math.floor(n / 10);
  } while (n > 0);
  return end;
}

const itemOpen = ascii('<si><t>');
const itemOpenKeepingBlanks = ascii('<si><t xml:space="preserve">');
const itemClose = ascii('</t></si>');
/** By its code, 1 for each printable ASCII character the XML keeps as it is. */
const plainAscii = new Uint8Array(128).fill(1, 0x20, 0x7f);
/** The bytes of each ASCII character the XML escapes, by its code. */
const asciiEscapes: Uint8Array[] = Array.from({ length: 128 }, () => new Uint8Array(0));
for (const [c, escaped] of Object.entries(escapes)) {
  plainAscii[c.charCodeAt(0)] = 0;
  asciiEscapes[c.charCodeAt(0)] = ascii(escaped);
}

/**
 * The shared strings part written into UTF-8 pieces as it is made. A text
 * of printable ASCII (most of a ledger's) is laid in a character a byte,
 * those the XML escapes as their escapes; any other goes through
 * `sharedStringItem`.
 */
class SharedStringsWriter {
  private readonly pieces: Uint8Array[] = [];
  private piece = new Uint8Array(pieceBytes);
  private at = 0;
  private readonly encoder = new TextEncoder();

  /** `spill` is given each piece as it is done. */
  constructor(private readonly spill?: (piece: Uint8Array) => void) {}

  /** XML as it is. */
  xml(text: string): void {
    // A UTF-16 code unit takes at most three bytes.
    this.room(text.length * 3);
    this.at += this.encoder.encodeInto(text, this.piece.subarray(this.at)).written;
  }

  /** The item `sharedStringItem` writes for `text`. */
  item(text: string): void {
    const length = text.length;
    // An escaped character takes at most six bytes.
    this.room(itemOpenKeepingBlanks.length + 6 * length + itemClose.length);
    const piece = this.piece;
    // Among printable ASCII only the space is a blank, and no line feed is.
    const open = length > 0 && (text.charCodeAt(0) === 0x20 || text.charCodeAt(length - 1) === 0x20) ? itemOpenKeepingBlanks : itemOpen;
    let at = laid(piece, this.at, open, 0, open.length);
    for (let i = 0; i < length; i++) {
      const code = text.charCodeAt(i);
      if (code < 0x80 && plainAscii[code] === 1) {
        piece[at++] = code;
      } else if (code < 0x80 && code >= 0x20 && code !== 0x7f) {
        const escape = asciiEscapes[code];
        at = laid(piece, at, escape, 0, escape.length);
      } else {
        // A character the XML leaves out, or one past ASCII: the general way.
        this.xml(sharedStringItem(text));
        return;
      }
    }
    this.at = laid(piece, at, itemClose, 0, itemClose.length);
  }

  finish(): Uint8Array[] {
    if (this.at > 0) this.done(this.piece.subarray(0, this.at));
    this.at = 0;
    return this.pieces;
  }

  /** Room for `bytes` more in the piece, a new one begun where it has not. */
  private room(bytes: number): void {
    if (this.at + bytes <= this.piece.length) return;
    if (this.at > 0) this.done(this.piece.subarray(0, this.at));
    this.piece = new Uint8Array(Math.max(pieceBytes, bytes));
    this.at = 0;
  }

  private done(piece: Uint8Array): void {
    this.pieces.push(piece);
    this.spill?.(piece);
  }
}

/**
 * Data rows written straight into bytes, as the library writes them (each
 * cell `<c r="A7" s="5"/>`, `…><v>12</v></c>` or `… t="s"><v>3</v></c>`):
 * a kept row holds no text of its own, only numbers into the shared strings,
 * so every byte is ASCII. A cell is the row's digits (made once for the
 * row), the bytes its kind of value takes after them in that stripe, and
 * for a value its digits and the bytes that close it; what opens the next
 * cell (or closes the row) ends the run before it.
 */
class RowWriter {
  private readonly pieces: Uint8Array[] = [];
  private piece = new Uint8Array(pieceBytes);
  private at = 0;
  /** Every fixed run of bytes rows are made of, one after another: run k is `runs` from `starts[k]` to `starts[k + 1]`. */
  private readonly runs: Uint8Array;
  private readonly starts: Int32Array;
  /** The run `<row r="`. */
  private readonly rowOpen: number;
  /** The run of what follows the row number in its start tag, and what opens the first cell. */
  private readonly rowRest: number;
  /** For even and odd rows, each column's run of its closing quote and style, `/>` for an empty cell, and what follows the cell. */
  private readonly emptyRest: [number[], number[]];
  /** For even and odd rows, each column's run of its closing quote and style and what opens a number's value. */
  private readonly numberRest: [number[], number[]];
  /** The same for a shared string's number. */
  private readonly textRest: [number[], number[]];
  /** Each column's run of `</v></c>` and what follows the cell. */
  private readonly valueClose: number[];
  /** The row number's digits, laid into each cell's reference. */
  private readonly rowDigits = new Uint8Array(mostDigits);
  /** The most one row can take. */
  private readonly rowBound: number;
  /** How many text cells were written. */
  texts = 0;
  /** Each column's last text and its number. */
  private readonly lastText: (string | null)[];
  private readonly lastNumber: number[];

  /** `spill` is given each piece as it is done. */
  constructor(
    frame: RowFrame,
    private readonly spill?: (piece: Uint8Array) => void,
  ) {
    const texts: string[] = [];
    const run = (text: string) => texts.push(text) - 1;
    const { columns, styles } = frame;
    // What follows column c's cell: the next cell's opening, or the row's end.
    const next = (c: number) => (c + 1 < columns.length ? `<c r="${columns[c + 1]}` : '</row>');
    this.rowOpen = run('<row r="');
    this.rowRest = run(`"${frame.rowRest}<c r="${columns[0]}`);
    this.emptyRest = [styles[0].map((s, c) => run(`"${s}/>${next(c)}`)), styles[1].map((s, c) => run(`"${s}/>${next(c)}`))];
    this.numberRest = [styles[0].map((s) => run(`"${s}><v>`)), styles[1].map((s) => run(`"${s}><v>`))];
    this.textRest = [styles[0].map((s) => run(`"${s} t="s"><v>`)), styles[1].map((s) => run(`"${s} t="s"><v>`))];
    this.valueClose = columns.map((_, c) => run(`</v></c>${next(c)}`));
    this.runs = ascii(texts.join(''));
    this.starts = new Int32Array(texts.length + 1);
    for (let k = 0; k < texts.length; k++) this.starts[k + 1] = this.starts[k] + texts[k].length;
    const length = (k: number) => texts[k].length;
    let bound = length(this.rowOpen) + mostDigits + length(this.rowRest);
    columns.forEach((_, c) => {
      const rest = Math.max(...[0, 1].flatMap((stripe) => [this.emptyRest[stripe][c], this.numberRest[stripe][c], this.textRest[stripe][c]].map(length)));
      bound += mostDigits + rest + mostDigits + length(this.valueClose[c]);
    });
    this.rowBound = bound;
    this.lastText = columns.map(() => null);
    this.lastNumber = columns.map(() => 0);
  }

  row(n: number, stripe: number, cells: readonly RowCell[], textNumber: (text: string) => number): void {
    if (this.at + this.rowBound > this.piece.length) {
      this.done(this.piece.subarray(0, this.at));
      this.piece = new Uint8Array(Math.max(pieceBytes, this.rowBound));
      this.at = 0;
    }
    const { piece, runs, starts, rowDigits, valueClose, lastText, lastNumber } = this;
    let at = laid(piece, this.at, runs, starts[this.rowOpen], starts[this.rowOpen + 1]);
    const digitsAt = at;
    at = wholeAt(piece, at, n);
    const digits = at - digitsAt;
    for (let k = 0; k < digits; k++) rowDigits[k] = piece[digitsAt + k];
    at = laid(piece, at, runs, starts[this.rowRest], starts[this.rowRest + 1]);
    const emptyRest = this.emptyRest[stripe];
    const numberRest = this.numberRest[stripe];
    const textRest = this.textRest[stripe];
    for (let c = 0; c < valueClose.length; c++) {
      const value = cells[c];
      for (let k = 0; k < digits; k++) piece[at++] = rowDigits[k];
      if (value === null) {
        at = laid(piece, at, runs, starts[emptyRest[c]], starts[emptyRest[c] + 1]);
        continue;
      }
      if (typeof value === 'number') {
        at = laid(piece, at, runs, starts[numberRest[c]], starts[numberRest[c] + 1]);
        at = wholeAt(piece, at, value);
      } else {
        at = laid(piece, at, runs, starts[textRest[c]], starts[textRest[c] + 1]);
        // A column often holds the text of the row above (a severity, a workbook's name): its number is known.
        let number = lastNumber[c];
        if (value !== lastText[c]) {
          number = textNumber(value);
          lastText[c] = value;
          lastNumber[c] = number;
        }
        at = wholeAt(piece, at, number);
        this.texts++;
      }
      at = laid(piece, at, runs, starts[valueClose[c]], starts[valueClose[c] + 1]);
    }
    this.at = at;
  }

  finish(): Uint8Array[] {
    if (this.at > 0) this.done(this.piece.subarray(0, this.at));
    this.at = 0;
    return this.pieces;
  }

  private done(piece: Uint8Array): void {
    this.pieces.push(piece);
    this.spill?.(piece);
  }
}

interface SplitSheet {
  /** The sheet's XML up to the end of the last row the library holds, its dimension brought to the last kept row. */
  head: string;
  tail: string;
  frame: RowFrame;
}

const cellStart = /<c r="([A-Z]+)([0-9]+)"((?: s="[0-9]+")?)/y;

/** Whether every cell is one this writes: a text that is not empty, a whole number, or nothing. */
const writable = (cells: readonly RowCell[], width: number) =>
  cells.length === width && cells.every((v) => v === null || (typeof v === 'string' && v !== '') || (typeof v === 'number' && Number.isSafeInteger(v) && !Object.is(v, -0)));

/**
 * The library's XML of a sheet cut after its last row, with the frame of its
 * rows read from the two before the kept ones, each checked to be exactly
 * what this writes for the same cells (`at` gives the library's numbers of
 * their texts).
 */
function splitAtLaterRows(xml: string, later: LaterRows, at: ReadonlyMap<string, number>): SplitSheet {
  const { first, rows, held } = later;
  const width = held[0]?.length ?? 0;
  if (rows.length === 0 || held.length !== 2 || width === 0 || first < 3) throw new NotPlaced();
  if (!held.every((cells) => writable(cells, width)) || !rows.every((cells) => writable(cells, width))) throw new NotPlaced();
  const close = xml.indexOf('</sheetData>');
  if (close < 0 || xml.indexOf('<row ', close) >= 0) throw new NotPlaced();
  const odd = rowBefore(xml, first - 1, close);
  const even = rowBefore(xml, first - 2, odd.start);
  const frame: RowFrame = { rowRest: even.rowRest, columns: even.columns, styles: [even.styles, odd.styles] };
  if (even.columns.length !== width || odd.columns.join() !== even.columns.join() || odd.rowRest !== even.rowRest) throw new NotPlaced();
  const libraryNumber = (text: string) => {
    const n = at.get(text);
    if (n === undefined) throw new NotPlaced();
    return n;
  };
  for (const [stripe, row] of [even, odd].entries()) {
    const out = new RowWriter(frame);
    out.row(first - 2 + stripe, stripe, held[stripe], libraryNumber);
    const written = out.finish()[0];
    if (String.fromCharCode(...written) !== xml.slice(row.start, row.end)) throw new NotPlaced();
  }
  const head = xml.slice(0, close);
  const dimension = /<dimension ref="A1:([A-Z]+)([0-9]+)"\/>/.exec(head);
  if (!dimension || Number(dimension[2]) !== first - 1) throw new NotPlaced();
  // The sheet's used range reaches the last kept row; the kept rows are no wider than the two above them.
  const last = first + rows.length - 1;
  const brought = `${head.slice(0, dimension.index)}<dimension ref="A1:${dimension[1]}${last}"/>${head.slice(dimension.index + dimension[0].length)}`;
  return { head: brought, tail: xml.slice(close), frame };
}

interface LibraryRow {
  start: number;
  end: number;
  rowRest: string;
  columns: string[];
  styles: string[];
}

/** The library's row `n`, which must end where `end` is. */
function rowBefore(xml: string, n: number, end: number): LibraryRow {
  if (!xml.startsWith('</row>', end - 6)) throw new NotPlaced();
  const open = `<row r="${n}"`;
  const start = xml.lastIndexOf(open, end);
  if (start < 0) throw new NotPlaced();
  const tagEnd = xml.indexOf('>', start);
  if (tagEnd < 0 || tagEnd >= end) throw new NotPlaced();
  const body = xml.slice(tagEnd + 1, end - 6);
  if (body.includes('<row ')) throw new NotPlaced();
  const columns: string[] = [];
  const styles: string[] = [];
  let at = tagEnd + 1;
  while (at < end - 6) {
    cellStart.lastIndex = at;
    const m = cellStart.exec(xml);
    if (!m || Number(m[2]) !== n) throw new NotPlaced();
    columns.push(m[1]);
    styles.push(m[3]);
    const next = xml.indexOf('<c ', cellStart.lastIndex);
    at = next < 0 || next > end - 6 ? end - 6 : next;
  }
  return { start, end, rowRest: xml.slice(start + open.length, tagEnd + 1), columns, styles };
}
