// An xlsx writer that streams: each sheet's rows are turned into XML and
// deflated into the package as they are written, so that a workbook of
// millions of cells never stands in memory as cell objects, only as its
// compressed bytes. It writes what the suite's workbooks use: text (inline,
// never a formula) and number cells, cell styles (font, solid fill, borders,
// alignment, number format), row heights, column widths, merges, notes,
// frozen panes, a tab colour, a filter, page set-up with a footer, print
// areas and print titles, and the workbook's creator, title and subject.
//
// Sheets are written one after another: a sheet's rows in order, then its
// `end()`, before the next sheet is added.
//
//   const book = new WorkbookWriter({ creator: 'Ledvik Audit', title: 'Lead schedule' });
//   const bold = book.style({ font: { bold: true, size: 10 } });
//   const sheet = book.addSheet('Lead', { widths: [18, 44] });
//   sheet.row(['Account', 'Amount'], [bold, bold], 30);
//   sheet.row(['1000', 12.5], [0, book.style({ numFmt: moneyFormat })]);
//   sheet.printArea = 'A1:B2';
//   sheet.end();
//   const bytes = book.finish();

import { Zip, ZipDeflate } from 'fflate';
import { columnLetters } from '../display/display';
import { looksLikeFormula } from './workbookLook';

/** A colour, ARGB with alpha first. */
export interface StyleColour {
  argb: string;
}

export interface BorderSide {
  style: 'thin' | 'hair' | 'double' | 'medium' | 'thick' | 'dotted' | 'dashed';
  color: StyleColour;
}

/** The parts of a cell style the writer knows, in the shapes a spreadsheet library reads them back in. */
export interface CellStyle {
  font?: { name?: string; bold?: boolean; size?: number; color?: StyleColour };
  fill?: { type: 'pattern'; pattern: 'solid'; fgColor: StyleColour };
  border?: { top?: BorderSide; left?: BorderSide; bottom?: BorderSide; right?: BorderSide };
  alignment?: { horizontal?: 'left' | 'center' | 'right'; vertical?: 'top' | 'middle' | 'bottom'; wrapText?: boolean };
  numFmt?: string;
  /** The text is kept text when the cell is edited (a spreadsheet's leading apostrophe, not shown). */
  quotePrefix?: boolean;
}

/** A cell as written: text, a number, or empty (an empty cell is written only when it has a style). */
export type WrittenCell = string | number | null | undefined;

export interface PageSetup {
  orientation: 'landscape' | 'portrait';
  /** The paper's number (9: A4); without one the printer's own. */
  paperSize?: number;
  /** Fit to this many pages wide and high (0: as many as needed). */
  fitToWidth: number;
  fitToHeight: number;
  /** Whether the fit applies; by default when either count is above 0. */
  fitToPage?: boolean;
  margins: { left: number; right: number; top: number; bottom: number; header: number; footer: number };
}

export interface SheetSetup {
  /** Column widths in characters, from column A. */
  widths: readonly number[];
  /** Points; rows written without a height take it. */
  defaultRowHeight?: number;
  page?: PageSetup;
  /** The odd-page footer, in header-and-footer codes. */
  footer?: string;
  showGridLines?: boolean;
  /** The first columns and rows held in place while the rest scrolls. */
  frozen?: { columns: number; rows: number };
  /** The sheet tab's colour, ARGB. */
  tabColor?: string;
}

export interface BookProperties {
  creator?: string;
  title?: string;
  subject?: string;
  /** False: the package carries no dates, so the same content gives the same properties part. */
  dated?: boolean;
}

const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PACKAGE_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
const HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const FLUSH_AT = 1 << 16;
const NOTES_PER_BLOCK = 1024;

// Characters XML 1.0 cannot hold are left out; the five that need it are escaped.
const NEEDS_WORK = /[&<>"\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/;
const WORK = /[&<>"\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g;
const ESCAPES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** Text as XML character data or an attribute value. */
export function xmlEscape(text: string): string {
  return NEEDS_WORK.test(text) ? text.replace(WORK, (c) => ESCAPES[c] ?? '') : text;
}

const isBlank = (code: number) => code === 32 || code === 9 || code === 10 || code === 13;

/** A `<t>` element keeping the text's leading and trailing blanks. */
function textElement(text: string): string {
  const keep = isBlank(text.charCodeAt(0)) || isBlank(text.charCodeAt(text.length - 1));
  return keep ? `<t xml:space="preserve">${xmlEscape(text)}</t>` : `<t>${xmlEscape(text)}</t>`;
}

const letters: string[] = [];
/** The letters of a 1-based column. */
export const columnName = (column: number): string => (letters[column] ??= columnLetters(column - 1));

/** A sheet name inside a formula reference: quoted, its apostrophes doubled. */
const quotedSheet = (name: string) => `'${name.replace(/'/g, "''")}'`;

/** The rest of a sheet view after its attributes: the frozen pane and its selection when there is one. */
function paneXml(frozen: SheetSetup['frozen']): string {
  if (frozen === undefined || (frozen.columns <= 0 && frozen.rows <= 0)) return '/>';
  const { columns, rows } = frozen;
  const pane = columns > 0 && rows > 0 ? 'bottomRight' : columns > 0 ? 'topRight' : 'bottomLeft';
  const splits = (columns > 0 ? ` xSplit="${columns}"` : '') + (rows > 0 ? ` ySplit="${rows}"` : '');
  return `><pane${splits} topLeftCell="${columnName(columns + 1)}${rows + 1}" activePane="${pane}" state="frozen"/><selection pane="${pane}"/></sheetView>`;
}

/** One package part, deflated as its text is written. */
class PartStream {
  private readonly file: ZipDeflate;
  private buffer = '';
  private readonly encoder: TextEncoder;

  constructor(zip: Zip, name: string, encoder: TextEncoder, mtime: Date) {
    this.file = new ZipDeflate(name, { level: 6 });
    this.file.mtime = mtime;
    this.encoder = encoder;
    zip.add(this.file);
  }

  write(text: string): void {
    this.buffer += text;
    if (this.buffer.length >= FLUSH_AT) this.flush(false);
  }

  end(): void {
    this.flush(true);
  }

  private flush(final: boolean): void {
    const bytes = this.encoder.encode(this.buffer);
    this.buffer = '';
    this.file.push(bytes, final);
  }
}

interface SheetRecord {
  name: string;
  printArea?: string;
  printTitlesRow?: string;
  printTitlesColumn?: string;
  notes: number;
}

/** One sheet being written; rows go straight into the package. */
export class SheetWriter {
  /** The print area, for example "A1:F120". */
  printArea: string | undefined;
  /** The rows repeated at the top of each printed page, for example "1:2". */
  printTitlesRow: string | undefined;
  /** The columns repeated at the left of each printed page, for example "A:A". */
  printTitlesColumn: string | undefined;
  /** The range the filter buttons stand over, for example "A6:O120". */
  autoFilter: string | undefined;

  private readonly book: WorkbookWriter;
  private readonly part: PartStream;
  private readonly setup: SheetSetup;
  private readonly index: number;
  private readonly merges: string[] = [];
  private readonly notes: [string, string][] = [];
  private last = 0;
  private widest = 0;
  private ended = false;

  /** @internal */
  constructor(book: WorkbookWriter, part: PartStream, index: number, setup: SheetSetup) {
    this.book = book;
    this.part = part;
    this.index = index;
    this.setup = setup;
    const fit = setup.page !== undefined && (setup.page.fitToPage ?? (setup.page.fitToWidth > 0 || setup.page.fitToHeight > 0));
    let head = `${HEAD}<worksheet xmlns="${MAIN}" xmlns:r="${REL}">`;
    if (fit || setup.tabColor !== undefined) {
      head += `<sheetPr>${setup.tabColor !== undefined ? `<tabColor rgb="${xmlEscape(setup.tabColor)}"/>` : ''}${fit ? '<pageSetUpPr fitToPage="1"/>' : ''}</sheetPr>`;
    }
    head += `<sheetViews><sheetView${setup.showGridLines === false ? ' showGridLines="0"' : ''} workbookViewId="0"${paneXml(setup.frozen)}</sheetViews>`;
    const height = setup.defaultRowHeight ?? 15;
    head += `<sheetFormatPr defaultRowHeight="${height}"${setup.defaultRowHeight !== undefined ? ' customHeight="1"' : ''}/>`;
    if (setup.widths.length > 0) {
      head += '<cols>';
      setup.widths.forEach((width, i) => {
        head += `<col min="${i + 1}" max="${i + 1}" width="${width}" customWidth="1"/>`;
      });
      head += '</cols>';
    }
    this.part.write(`${head}<sheetData>`);
  }

  /** The number of the last row written (0 before any). */
  get rowCount(): number {
    return this.last;
  }

  /** The highest column holding a value or covered by a merge (0 before any). */
  get lastUsedColumn(): number {
    return this.widest;
  }

  /**
   * Writes the next row (or row `at`, which must come after the last one):
   * its cells from column A, each with the style at its index (a single
   * number styles every cell), styled empty cells up to `styles.length`.
   */
  row(cells: readonly WrittenCell[], styles: readonly number[] | number = 0, height?: number, at: number = this.last + 1): number {
    if (this.ended) throw new Error('The sheet is already ended.');
    if (!Number.isInteger(at) || at <= this.last) throw new Error('Rows are written in order.');
    this.last = at;
    const count = typeof styles === 'number' ? cells.length : Math.max(cells.length, styles.length);
    let xml = height !== undefined ? `<row r="${at}" ht="${height}" customHeight="1">` : `<row r="${at}">`;
    for (let i = 0; i < count; i += 1) {
      const value = cells[i];
      const style = typeof styles === 'number' ? styles : (styles[i] ?? 0);
      const s = style !== 0 ? ` s="${style}"` : '';
      const ref = `${columnName(i + 1)}${at}`;
      if (typeof value === 'string' && value !== '') {
        // A text that reads like a formula is shown as typed and stays text when edited.
        const quoted = looksLikeFormula(value) ? ` s="${this.book.quoted(style)}"` : s;
        xml += `<c r="${ref}"${quoted} t="inlineStr"><is>${textElement(value)}</is></c>`;
        if (i + 1 > this.widest) this.widest = i + 1;
      } else if (typeof value === 'number') {
        if (!Number.isFinite(value)) throw new Error('A number cell must be finite.');
        xml += `<c r="${ref}"${s}><v>${value}</v></c>`;
        if (i + 1 > this.widest) this.widest = i + 1;
      } else if (style !== 0) {
        xml += `<c r="${ref}"${s}/>`;
      }
    }
    this.part.write(`${xml}</row>`);
    return at;
  }

  /** Merges columns `first` to `last` of row `row` (1-based). */
  merge(row: number, first: number, last: number): void {
    this.merges.push(`${columnName(first)}${row}:${columnName(last)}${row}`);
    if (last > this.widest) this.widest = last;
  }

  /** A note on a cell (1-based). */
  note(row: number, column: number, text: string): void {
    this.notes.push([`${columnName(column)}${row}`, text]);
  }

  /** Closes the sheet: its merges, page set-up, footer and notes. */
  end(): void {
    if (this.ended) return;
    this.ended = true;
    let tail = '</sheetData>';
    if (this.autoFilter !== undefined) tail += `<autoFilter ref="${this.autoFilter}"/>`;
    if (this.merges.length > 0) {
      tail += `<mergeCells count="${this.merges.length}">`;
      for (const ref of this.merges) tail += `<mergeCell ref="${ref}"/>`;
      tail += '</mergeCells>';
    }
    const page = this.setup.page;
    if (page) {
      const m = page.margins;
      tail += `<pageMargins left="${m.left}" right="${m.right}" top="${m.top}" bottom="${m.bottom}" header="${m.header}" footer="${m.footer}"/>`;
      tail += `<pageSetup${page.paperSize !== undefined ? ` paperSize="${page.paperSize}"` : ''} orientation="${page.orientation}" fitToWidth="${page.fitToWidth}" fitToHeight="${page.fitToHeight}"/>`;
    }
    if (this.setup.footer !== undefined) tail += `<headerFooter><oddFooter>${xmlEscape(this.setup.footer)}</oddFooter></headerFooter>`;
    if (this.notes.length > 0) tail += '<legacyDrawing r:id="rId2"/>';
    this.part.write(`${tail}</worksheet>`);
    this.part.end();
    this.book.sheetEnded(this.index, this.notes, { printArea: this.printArea, printTitlesRow: this.printTitlesRow, printTitlesColumn: this.printTitlesColumn });
  }
}

/** A workbook written part by part into one xlsx package. */
export class WorkbookWriter {
  private readonly zip: Zip;
  private readonly chunks: Uint8Array[] = [];
  private failure: Error | null = null;
  private finished = false;
  private readonly encoder = new TextEncoder();
  private readonly properties: BookProperties;
  private readonly sheets: SheetRecord[] = [];
  private open: SheetWriter | null = null;
  private readonly styleIds = new Map<string, number>();
  private readonly styles: CellStyle[] = [{}];
  private readonly quotedIds = new Map<number, number>();
  private noteBlocks = 0;
  // One time for every entry, taken when the book is begun: an entry's time
  // is written in its local header and again in the directory at the end,
  // and the two must agree even when the writing takes seconds.
  private readonly entryTime = new Date();

  constructor(properties: BookProperties = {}) {
    this.properties = properties;
    this.zip = new Zip((error, chunk) => {
      if (error) this.failure = error;
      else this.chunks.push(chunk);
    });
  }

  /** The number of a cell style, the same for equal styles; 0 is the plain style. */
  style(style: CellStyle): number {
    const key = JSON.stringify(style);
    let id = this.styleIds.get(key);
    if (id === undefined) {
      id = this.styles.length;
      this.styles.push(style);
      this.styleIds.set(key, id);
    }
    return id;
  }

  /** @internal The number of the style `id` with the quote prefix added, made once. */
  quoted(id: number): number {
    let quoted = this.quotedIds.get(id);
    if (quoted === undefined) {
      quoted = this.style({ ...(this.styles[id] ?? {}), quotePrefix: true });
      this.quotedIds.set(id, quoted);
    }
    return quoted;
  }

  /** Starts the next sheet; the one before must be ended. */
  addSheet(name: string, setup: SheetSetup): SheetWriter {
    if (this.finished) throw new Error('The workbook is already finished.');
    if (this.open) throw new Error('End the sheet before adding the next one.');
    if (this.sheets.some((s) => s.name.toLowerCase() === name.toLowerCase())) throw new Error(`A sheet is already named ${name}.`);
    const index = this.sheets.length;
    this.sheets.push({ name, notes: 0 });
    this.open = new SheetWriter(this, new PartStream(this.zip, `xl/worksheets/sheet${index + 1}.xml`, this.encoder, this.entryTime), index, setup);
    return this.open;
  }

  /** @internal The open sheet has ended: its notes are written and its print names kept. */
  sheetEnded(index: number, notes: readonly [string, string][], names: { printArea?: string; printTitlesRow?: string; printTitlesColumn?: string }): void {
    const sheet = this.sheets[index]!;
    sheet.printArea = names.printArea;
    sheet.printTitlesRow = names.printTitlesRow;
    sheet.printTitlesColumn = names.printTitlesColumn;
    sheet.notes = notes.length;
    this.open = null;
    if (notes.length === 0) return;
    const n = index + 1;
    this.part(
      `xl/worksheets/_rels/sheet${n}.xml.rels`,
      `<Relationships xmlns="${PACKAGE_REL}">` +
        `<Relationship Id="rId1" Type="${REL}/comments" Target="../comments${n}.xml"/>` +
        `<Relationship Id="rId2" Type="${REL}/vmlDrawing" Target="../drawings/vmlDrawing${n}.vml"/></Relationships>`,
    );
    const comments = new PartStream(this.zip, `xl/comments${n}.xml`, this.encoder, this.entryTime);
    comments.write(`${HEAD}<comments xmlns="${MAIN}"><authors><author></author></authors><commentList>`);
    for (const [ref, text] of notes) comments.write(`<comment ref="${ref}" authorId="0"><text><r>${textElement(text)}</r></text></comment>`);
    comments.write('</commentList></comments>');
    comments.end();

    // The drawing that shows each note's marker and box, in blocks of shape numbers.
    const first = this.noteBlocks + 1;
    const blocks = Math.ceil(notes.length / NOTES_PER_BLOCK);
    this.noteBlocks += blocks;
    const ids = Array.from({ length: blocks }, (_, b) => first + b).join(',');
    const drawing = new PartStream(this.zip, `xl/drawings/vmlDrawing${n}.vml`, this.encoder, this.entryTime);
    drawing.write(
      '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel">' +
        `<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="${ids}"/></o:shapelayout>` +
        '<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">' +
        '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>',
    );
    notes.forEach(([ref], i) => {
      const match = /^([A-Z]+)([0-9]+)$/.exec(ref)!;
      let column = 0;
      for (const ch of match[1]!) column = column * 26 + (ch.charCodeAt(0) - 64);
      const row = Number(match[2]);
      const shape = (first + Math.floor(i / NOTES_PER_BLOCK)) * NOTES_PER_BLOCK + (i % NOTES_PER_BLOCK) + 1;
      drawing.write(
        `<v:shape id="_x0000_s${shape}" type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:${i + 1};visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto">` +
          '<v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/>' +
          '<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>' +
          `<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>${column}, 15, ${Math.max(0, row - 2)}, 2, ${column + 2}, 15, ${row + 2}, 16</x:Anchor>` +
          `<x:AutoFill>False</x:AutoFill><x:Row>${row - 1}</x:Row><x:Column>${column - 1}</x:Column></x:ClientData></v:shape>`,
      );
    });
    drawing.write('</xml>');
    drawing.end();
  }

  /** Writes the workbook, styles, properties and content types, and gives the package's bytes. */
  finish(): Uint8Array {
    if (this.open) throw new Error('End the sheet before finishing the workbook.');
    if (this.finished) throw new Error('The workbook is already finished.');
    if (this.sheets.length === 0) throw new Error('A workbook needs a sheet.');
    this.finished = true;
    this.part('xl/workbook.xml', this.workbookXml());
    this.part(
      'xl/_rels/workbook.xml.rels',
      `<Relationships xmlns="${PACKAGE_REL}">` +
        this.sheets.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${REL}/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join('') +
        `<Relationship Id="rId${this.sheets.length + 1}" Type="${REL}/styles" Target="styles.xml"/></Relationships>`,
    );
    this.part('xl/styles.xml', this.stylesXml());
    this.part('docProps/core.xml', this.coreXml());
    this.part(
      '_rels/.rels',
      `<Relationships xmlns="${PACKAGE_REL}">` +
        `<Relationship Id="rId1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/>` +
        `<Relationship Id="rId2" Type="${PACKAGE_REL}/metadata/core-properties" Target="docProps/core.xml"/></Relationships>`,
    );
    this.part('[Content_Types].xml', this.contentTypesXml());
    this.zip.end();
    if (this.failure) throw this.failure;
    let size = 0;
    for (const chunk of this.chunks) size += chunk.length;
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of this.chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    this.chunks.length = 0;
    return out;
  }

  private part(name: string, xml: string): void {
    const part = new PartStream(this.zip, name, this.encoder, this.entryTime);
    part.write(name.endsWith('.xml') || name.endsWith('.rels') ? HEAD + xml : xml);
    part.end();
  }

  private workbookXml(): string {
    let names = '';
    this.sheets.forEach((sheet, i) => {
      const quoted = xmlEscape(quotedSheet(sheet.name));
      if (sheet.printArea !== undefined) {
        const [from, to] = sheet.printArea.split(':') as [string, string];
        const absolute = (ref: string) => ref.replace(/^([A-Z]+)([0-9]+)$/, '$$$1$$$2');
        names += `<definedName name="_xlnm.Print_Area" localSheetId="${i}">${quoted}!${absolute(from)}:${absolute(to ?? from)}</definedName>`;
      }
      const titles: string[] = [];
      for (const span of [sheet.printTitlesColumn, sheet.printTitlesRow]) {
        if (span === undefined) continue;
        const [from, to] = span.split(':') as [string, string];
        titles.push(`${quoted}!$${from}:$${to ?? from}`);
      }
      if (titles.length > 0) names += `<definedName name="_xlnm.Print_Titles" localSheetId="${i}">${titles.join(',')}</definedName>`;
    });
    return (
      `<workbook xmlns="${MAIN}" xmlns:r="${REL}"><bookViews><workbookView/></bookViews><sheets>` +
      this.sheets.map((s, i) => `<sheet name="${xmlEscape(s.name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('') +
      `</sheets>${names !== '' ? `<definedNames>${names}</definedNames>` : ''}</workbook>`
    );
  }

  private stylesXml(): string {
    const formats: string[] = [];
    const fonts = ['<font><sz val="11"/></font>'];
    const fills = ['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>'];
    const borders = ['<border><left/><right/><top/><bottom/><diagonal/></border>'];
    const indexOf = (list: string[], xml: string) => {
      const at = list.indexOf(xml);
      return at >= 0 ? at : list.push(xml) - 1;
    };
    const colour = (c: StyleColour | undefined) => (c ? `<color rgb="${xmlEscape(c.argb)}"/>` : '');
    const side = (tag: string, s: BorderSide | undefined) => (s ? `<${tag} style="${s.style}">${colour(s.color)}</${tag}>` : `<${tag}/>`);
    const xfs = this.styles.map((style) => {
      let numFmtId = 0;
      if (style.numFmt !== undefined) numFmtId = 164 + indexOf(formats, style.numFmt);
      const f = style.font;
      const fontId = f
        ? indexOf(fonts, `<font>${f.bold ? '<b/>' : ''}${f.size !== undefined ? `<sz val="${f.size}"/>` : ''}${colour(f.color)}${f.name !== undefined ? `<name val="${xmlEscape(f.name)}"/>` : ''}</font>`)
        : 0;
      const fillId = style.fill ? indexOf(fills, `<fill><patternFill patternType="solid"><fgColor rgb="${xmlEscape(style.fill.fgColor.argb)}"/></patternFill></fill>`) : 0;
      const b = style.border;
      const borderId = b ? indexOf(borders, `<border>${side('left', b.left)}${side('right', b.right)}${side('top', b.top)}${side('bottom', b.bottom)}<diagonal/></border>`) : 0;
      const a = style.alignment;
      const align = a
        ? `<alignment${a.horizontal ? ` horizontal="${a.horizontal}"` : ''}${a.vertical ? ` vertical="${a.vertical === 'middle' ? 'center' : a.vertical}"` : ''}${a.wrapText ? ' wrapText="1"' : ''}/>`
        : '';
      const applies =
        (style.quotePrefix ? ' quotePrefix="1"' : '') +
        (numFmtId !== 0 ? ' applyNumberFormat="1"' : '') + (fontId !== 0 ? ' applyFont="1"' : '') + (fillId !== 0 ? ' applyFill="1"' : '') + (borderId !== 0 ? ' applyBorder="1"' : '') + (align ? ' applyAlignment="1"' : '');
      return `<xf numFmtId="${numFmtId}" fontId="${fontId}" fillId="${fillId}" borderId="${borderId}" xfId="0"${applies}${align ? `>${align}</xf>` : '/>'}`;
    });
    return (
      `<styleSheet xmlns="${MAIN}">` +
      (formats.length > 0 ? `<numFmts count="${formats.length}">${formats.map((code, i) => `<numFmt numFmtId="${164 + i}" formatCode="${xmlEscape(code)}"/>`).join('')}</numFmts>` : '') +
      `<fonts count="${fonts.length}">${fonts.join('')}</fonts>` +
      `<fills count="${fills.length}">${fills.join('')}</fills>` +
      `<borders count="${borders.length}">${borders.join('')}</borders>` +
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
      `<cellXfs count="${xfs.length}">${xfs.join('')}</cellXfs>` +
      '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>'
    );
  }

  private coreXml(): string {
    const p = this.properties;
    const now = new Date().toISOString().replace(/\.[0-9]{3}Z$/, 'Z');
    const element = (tag: string, value: string | undefined) => (value !== undefined ? `<${tag}>${xmlEscape(value)}</${tag}>` : '');
    if (p.dated === false) {
      return (
        '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">' +
        `${element('dc:creator', p.creator)}${element('dc:title', p.title)}${element('dc:subject', p.subject)}</cp:coreProperties>`
      );
    }
    return (
      '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" ' +
      'xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
      element('dc:creator', p.creator) +
      element('dc:title', p.title) +
      element('dc:subject', p.subject) +
      `<dcterms:created xsi:type="dcterms:W3CDTF">${now}</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">${now}</dcterms:modified></cp:coreProperties>`
    );
  }

  private contentTypesXml(): string {
    const type = 'application/vnd.openxmlformats-officedocument.spreadsheetml';
    let xml =
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>' +
      `<Override PartName="/xl/workbook.xml" ContentType="${type}.sheet.main+xml"/>` +
      `<Override PartName="/xl/styles.xml" ContentType="${type}.styles+xml"/>`;
    this.sheets.forEach((sheet, i) => {
      xml += `<Override PartName="/xl/worksheets/sheet${i + 1}.xml" ContentType="${type}.worksheet+xml"/>`;
      if (sheet.notes > 0) xml += `<Override PartName="/xl/comments${i + 1}.xml" ContentType="${type}.comments+xml"/>`;
    });
    return (
      xml +
      '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>'
    );
  }
}
