import ExcelJS from 'exceljs';
import { checkZipPackage } from '@ledvik/ui-shared/zip';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sideModelFixture } from './fixture';
import { withEveryRowInLibrary } from './listRows';
import { deflatePart, PartDeflater } from './partDeflate';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook } from './workbook';
import { DeflateWorkers, quotedLibraryPackage, workbookPackageBytes } from './workbookPackage';

// A stand-in for a page worker: answers each part, or each message of several parts, a turn later, as the deflate
// worker does, or fails as a worker that cannot run; a warm-up it takes without an answer.
class FakeWorker extends EventTarget {
  static started = 0;
  /** Every message given to any worker: a warm-up, a whole part (its size) or several parts (each's size). */
  static messages: ('warm' | number | number[])[] = [];
  constructor(private readonly behaviour: 'deflates' | 'stops' | 'refuses') {
    super();
    FakeWorker.started++;
  }

  postMessage(message: { id: number; bytes: Uint8Array } | { id: number; parts: Uint8Array[] } | { warm: true }): void {
    if ('warm' in message) {
      FakeWorker.messages.push('warm');
      return;
    }
    const answer = 'parts' in message ? { id: message.id, parts: message.parts.map((bytes) => deflatePart(bytes)) } : { id: message.id, ...deflatePart(message.bytes) };
    FakeWorker.messages.push('parts' in message ? message.parts.map((bytes) => bytes.length) : message.bytes.length);
    setTimeout(() => {
      if (this.behaviour === 'stops') this.dispatchEvent(new Event('error'));
      else if (this.behaviour === 'refuses') this.dispatchEvent(new MessageEvent('message', { data: { id: message.id, failure: 'no memory' } }));
      else this.dispatchEvent(new MessageEvent('message', { data: answer }));
    }, 0);
  }
}

const workers = (behaviour: 'deflates' | 'stops' | 'refuses') => new DeflateWorkers(() => new FakeWorker(behaviour) as unknown as Worker, 2);

// A stand-in for a page worker that also takes a part a piece at a time, as the deflate worker does: it deflates
// each piece as it comes, or stops after its first piece, or refuses the part at its last.
class PieceWorker extends EventTarget {
  /** How many pieces each streamed part came in, over every worker. */
  static pieces: number[] = [];
  /** Each streamed part's start, its first piece's first bytes as text. */
  static starts: string[] = [];
  private readonly coming = new Map<number, { deflater: PartDeflater; at: number }>();

  constructor(private readonly behaviour: 'deflates' | 'stops' | 'refuses') {
    super();
  }

  postMessage(sent: { id: number; bytes?: Uint8Array; parts?: Uint8Array[]; piece?: Uint8Array; last?: boolean }, transfer: Transferable[] = []): void {
    // What is transferred is the worker's from now on, the page's view of it emptied.
    const message = structuredClone(sent, { transfer });
    const { id, piece } = message;
    if (piece === undefined) {
      const answer = message.parts ? { id, parts: message.parts.map((bytes) => deflatePart(bytes)) } : { id, ...deflatePart(message.bytes!) };
      setTimeout(() => this.dispatchEvent(new MessageEvent('message', { data: answer })), 0);
      return;
    }
    const part = this.coming.get(id) ?? { deflater: new PartDeflater(), at: PieceWorker.pieces.push(0) - 1 };
    this.coming.set(id, part);
    part.deflater.push(piece);
    if (piece.length > 0 && PieceWorker.pieces[part.at]++ === 0) PieceWorker.starts[part.at] = new TextDecoder().decode(piece.subarray(0, 200));
    if (this.behaviour === 'stops' && PieceWorker.pieces[part.at] === 1 && !message.last) {
      setTimeout(() => this.dispatchEvent(new Event('error')), 0);
      return;
    }
    if (!message.last) return;
    this.coming.delete(id);
    const answer = this.behaviour === 'refuses' ? { id, failure: 'no memory' } : { id, ...part.deflater.finish() };
    setTimeout(() => this.dispatchEvent(new MessageEvent('message', { data: answer })), 0);
  }
}

/** The size of each part of a package, from its central directory. */
function unzippedSizes(zip: Uint8Array): number[] {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const end = zip.length - 22;
  const count = view.getUint16(end + 10, true);
  const sizes: number[] = [];
  for (let i = 0, at = view.getUint32(end + 16, true); i < count; i++) {
    sizes.push(view.getUint32(at + 24, true));
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return sizes;
}

function withIssues(count: number): SideModel {
  const base = sideModelFixture();
  return {
    ...base,
    mappingAndImportIssues: Array.from({ length: count }, (_, i) => ({
      issueId: `issue-${i}`,
      severity: i % 7 === 0 ? 'warning' : 'info',
      issueType: 'duplicate_reference',
      mappedField: 'reference',
      resolutionStatus: 'open',
      message: `Reference REF-${i % 997} appears on more than one posting — kept as separate items ${'€😀'.repeat(i % 3)}.`,
      source: { workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: i + 2, sourceRowId: `row-${i}` },
    })),
  };
}

function pictured(): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Notes — € and 😀');
  sheet.getCell('A1').value = 'With a note';
  sheet.getCell('A1').note = 'A reviewer note';
  sheet.getCell('B2').value = { text: 'a link', hyperlink: 'https://example.invalid/' };
  const png = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
  sheet.addImage(book.addImage({ buffer: png as unknown as ExcelJS.Buffer, extension: 'png' }), 'C3:D4');
  book.addWorksheet('Empty');
  return book;
}

describe('the workbook package', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-05T07:08:09Z'));
    FakeWorker.started = 0;
    FakeWorker.messages = [];
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a single selection workbook, every part deflated here', () => buildSelectionWorkbook(sideModelFixture()), null, 0],
    ['a paired workbook with large parts, deflated in workers', () => buildPairedWorkbook({ pairId: 'P', sides: [{ side: 'Debits', model: sideModelFixture() }, { side: 'Credits', model: withIssues(40000) }], skipped: [] }), 'deflates', 2],
    ['large parts whose worker stops, deflated here again', () => buildSelectionWorkbook(withIssues(6000)), 'stops', 2],
    ['large parts whose worker refuses them, deflated here again', () => buildSelectionWorkbook(withIssues(6000)), 'refuses', 2],
    ['a workbook with a picture, a note and a link, all small', pictured, 'deflates', 0],
  ] as const)('is the bytes the library writes: %s', async (_, build, behaviour, started) => {
    const library = new Uint8Array((await withEveryRowInLibrary(build).xlsx.writeBuffer()) as ArrayBuffer);
    const expected = quotedLibraryPackage(library);
    const bytes = await workbookPackageBytes(build(), behaviour === null ? null : workers(behaviour));
    expect(bytes.length).toBe(expected.length);
    expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
    expect(FakeWorker.started).toBe(started);
  }, 120000);

  it('takes the workers started ahead for its parts, and deflates here where none could start', async () => {
    const build = () => buildSelectionWorkbook(withIssues(6000));
    const library = new Uint8Array((await withEveryRowInLibrary(build).xlsx.writeBuffer()) as ArrayBuffer);
    const expected = quotedLibraryPackage(library);
    const pool = workers('deflates');
    pool.startAhead();
    pool.startAhead();
    expect(FakeWorker.started).toBe(2);
    expect(Buffer.from(await workbookPackageBytes(build(), pool)).equals(Buffer.from(expected))).toBe(true);
    expect(FakeWorker.started).toBe(2);
    const none = new DeflateWorkers(() => {
      throw new Error('workers are not allowed here');
    }, 2);
    none.startAhead();
    expect(Buffer.from(await workbookPackageBytes(build(), none)).equals(Buffer.from(expected))).toBe(true);
  }, 120000);

  it.each([
    ['deflated by them', 'deflates'],
    ['whose worker stops, deflated here again', 'stops'],
    ['whose worker refuses them, deflated here again', 'refuses'],
  ] as const)('gives its small parts to the workers started ahead, together, after a warm-up: %s', async (_, behaviour) => {
    const build = () => buildSelectionWorkbook(withIssues(6000));
    const library = new Uint8Array((await withEveryRowInLibrary(build).xlsx.writeBuffer()) as ArrayBuffer);
    const expected = quotedLibraryPackage(library);
    const running = workers(behaviour);
    running.startAhead();
    expect(Buffer.from(await workbookPackageBytes(build(), running)).equals(Buffer.from(expected))).toBe(true);
    expect(FakeWorker.messages.slice(0, 2)).toEqual(['warm', 'warm']);
    // A worker fails only after the parts were all given out.
    const together = FakeWorker.messages.filter((m): m is number[] => Array.isArray(m));
    expect(together.length).toBe(1);
    const small = unzippedSizes(library).filter((size) => size > 0 && size < 256 * 1024);
    expect([...together[0]].sort((a, b) => a - b)).toEqual(small.sort((a, b) => a - b));
  }, 120000);

  it.each([
    ['deflated by the worker as its rows are written', 'deflates'],
    ['whose worker stops after its first piece, deflated here again', 'stops'],
    ['whose worker refuses it at its last piece, deflated here again', 'refuses'],
  ] as const)('is the bytes the library writes with a large issue sheet given to a worker in pieces: %s', async (_, behaviour) => {
    PieceWorker.pieces = [];
    PieceWorker.starts = [];
    const build = () => buildPairedWorkbook({ pairId: 'P', sides: [{ side: 'Debits', model: sideModelFixture() }, { side: 'Credits', model: withIssues(40000) }], skipped: [] });
    const library = new Uint8Array((await withEveryRowInLibrary(build).xlsx.writeBuffer()) as ArrayBuffer);
    const expected = quotedLibraryPackage(library);
    const bytes = await workbookPackageBytes(build(), new DeflateWorkers(() => new PieceWorker(behaviour) as unknown as Worker, 2, true));
    expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
    // The issue sheet went as its head, each megabyte of rows and its tail; then the shared strings as they were written.
    expect(PieceWorker.pieces.length).toBe(2);
    expect(PieceWorker.pieces[0]).toBeGreaterThan(behaviour === 'stops' ? 0 : 3);
    expect(PieceWorker.starts[0]).toContain('<worksheet ');
    expect(PieceWorker.pieces[1]).toBeGreaterThan(0);
    expect(PieceWorker.starts[1]).toContain('<sst ');
  }, 120000);
});

/** Each text cell of the package as [text, whether its format carries the quote prefix]. */
async function textCells(bytes: Uint8Array): Promise<[string, boolean][]> {
  const entries = await checkZipPackage(bytes, undefined, { keep: () => true });
  const part = (name: string) => new TextDecoder().decode(entries.find((e) => e.name === name)?.bytes ?? new Uint8Array());
  const read = (t: string) => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  const runs = (xml: string) => [...xml.matchAll(/<t(?:\s[^>]*)?>([\s\S]*?)<\/t>/g)].map((m) => read(m[1]!)).join('');
  const strings = [...part('xl/sharedStrings.xml').matchAll(/<si>([\s\S]*?)<\/si>/g)].map((m) => runs(m[1]!));
  const styles = part('xl/styles.xml');
  const formats = [...styles.slice(styles.indexOf('<cellXfs')).matchAll(/<xf\b[^>]*?(\/>|>)/g)].map((m) => m[0]);
  const cells: [string, boolean][] = [];
  for (const entry of entries) {
    if (!/^xl\/worksheets\/sheet[0-9]+\.xml$/.test(entry.name)) continue;
    for (const cell of part(entry.name).matchAll(/<c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)) {
      if (!/\st="s"/.test(cell[1]!)) continue;
      const text = strings[Number(/<v>([0-9]+)<\/v>/.exec(cell[2] ?? '')?.[1])] ?? '';
      const style = Number(/\ss="([0-9]+)"/.exec(cell[1]!)?.[1] ?? 0);
      cells.push([text, (formats[style] ?? '').includes('quotePrefix="1"')]);
    }
  }
  return cells;
}

describe('texts that read like formulas, or are escaped as such, in a hand-off workbook', () => {
  it.each([
    ['a selection workbook, its rows all in the library', () => buildSelectionWorkbook(sideModelFixture())],
    ['a paired workbook with kept issue rows', () => buildPairedWorkbook({ pairId: 'P', sides: [{ side: 'Debits', model: sideModelFixture() }, { side: 'Credits', model: withIssues(300) }], skipped: [] })],
  ])('carry the quote prefix, and no other text does: %s', async (_, build) => {
    const cells = await textCells(await workbookPackageBytes(build(), null));
    // A formula-like text, as it stands or escaped with an apostrophe in front.
    const formulaLike = (text: string) => /^'?\s*[=+\-@]/.test(text);
    expect(cells.filter(([text]) => formulaLike(text)).map(([text]) => text)).toEqual(
      expect.arrayContaining(['\'=HYPERLINK("x")', '-300.000']),
    );
    for (const [text, quoted] of cells) expect(quoted, text).toBe(formulaLike(text));
  }, 120000);
});
