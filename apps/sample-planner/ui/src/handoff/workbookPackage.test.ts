import ExcelJS from 'exceljs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sideModelFixture } from './fixture';
import { withEveryRowInLibrary } from './listRows';
import { deflatePart } from './partDeflate';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook } from './workbook';
import { DeflateWorkers, workbookPackageBytes } from './workbookPackage';

// A stand-in for a page worker: answers each part a turn later, as the deflate worker does, or fails as a worker that cannot run.
class FakeWorker extends EventTarget {
  static started = 0;
  constructor(private readonly behaviour: 'deflates' | 'stops' | 'refuses') {
    super();
    FakeWorker.started++;
  }

  postMessage(message: { id: number; bytes: Uint8Array }): void {
    setTimeout(() => {
      if (this.behaviour === 'stops') this.dispatchEvent(new Event('error'));
      else if (this.behaviour === 'refuses') this.dispatchEvent(new MessageEvent('message', { data: { id: message.id, failure: 'no memory' } }));
      else this.dispatchEvent(new MessageEvent('message', { data: { id: message.id, ...deflatePart(message.bytes) } }));
    }, 0);
  }
}

const workers = (behaviour: 'deflates' | 'stops' | 'refuses') => new DeflateWorkers(() => new FakeWorker(behaviour) as unknown as Worker, 2);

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
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a single selection workbook, every part deflated here', () => buildSelectionWorkbook(sideModelFixture()), null, 0],
    ['a paired workbook with large parts, deflated in workers', () => buildPairedWorkbook({ pairId: 'P', sides: [{ side: 'Debits', model: sideModelFixture() }, { side: 'Credits', model: withIssues(40000) }], skipped: [] }), 'deflates', 2],
    ['large parts whose worker stops, deflated here again', () => buildSelectionWorkbook(withIssues(6000)), 'stops', 2],
    ['large parts whose worker refuses them, deflated here again', () => buildSelectionWorkbook(withIssues(6000)), 'refuses', 2],
    ['a workbook with a picture, a note and a link, all small', pictured, 'deflates', 0],
  ] as const)('is the bytes the library writes: %s', async (_, build, behaviour, started) => {
    const expected = new Uint8Array((await withEveryRowInLibrary(build).xlsx.writeBuffer()) as ArrayBuffer);
    const bytes = await workbookPackageBytes(build(), behaviour === null ? null : workers(behaviour));
    expect(bytes.length).toBe(expected.length);
    expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
    expect(FakeWorker.started).toBe(started);
  }, 120000);
});
