import { describe, expect, it } from 'vitest';
import { inspectReturnedPdf, inspectReturnedPhoto, WeeklyPdfRuntimeError, type RenderedPage } from './intake';
import { checkPageSet, WeeklyPdfIdentityError } from '../../rules/intake/pages';
import { isPageUpright, rotateRaster } from './raster';
import { alignPage } from './geometry';
import { drawPaper, fakePdf, fakeServices, pdfBytes, sheetShapes, type FakePage } from './pagesDrawn.test-support';

const qr = (n: number, total = 3) => `BOER-TA1-2026-W28-p${String(n).padStart(2, '0')}\nLVFR|v3\npage=${n}/${total}`;
const text = (n: number, total = 3) => `LEDVIK | FUEL REGISTER PAGE ${n} OF ${total} BOER-TA1-2026-W28-p${String(n).padStart(2, '0')} | LVFR|v3 | Page ${n} of ${total}`;
const sheetPage = (n: number, extra: Partial<FakePage> = {}): FakePage => ({ shapes: sheetShapes({ qrText: qr(n) }), text: '', ...extra });

async function failure(run: () => Promise<unknown>): Promise<{ kind: string; code: string; message: string }> {
  try {
    await run();
  } catch (error) {
    if (error instanceof WeeklyPdfRuntimeError) return { kind: 'runtime', code: error.code, message: error.message };
    if (error instanceof WeeklyPdfIdentityError) return { kind: 'identity', code: error.code, message: error.message };
    throw error;
  }
  throw new Error('no failure');
}

describe('returned PDF intake', () => {
  it.each([
    ['an empty file', new Uint8Array(0), 'empty_file', 'The selected PDF is empty.'],
    ['a file over the limit', (() => { const b = new Uint8Array(25 * 1024 * 1024 + 1); b.set(pdfBytes()); return b; })(), 'file_too_large', 'The selected PDF exceeds the 25 MiB import limit.'],
    ['a file that is not a PDF', new TextEncoder().encode('%PDX-1.7'), 'invalid_signature', 'The selected file does not have a valid PDF signature.'],
  ])('refuses %s before hashing', async (_name, bytes, code, message) => {
    const pdf = fakePdf([sheetPage(1)]);
    const services = fakeServices(pdf.open);
    expect(await failure(() => inspectReturnedPdf(bytes, {}, services))).toEqual({ kind: 'runtime', code, message });
    expect(services.digests()).toBe(0);
    expect(pdf.renders()).toBe(0);
  });

  it('refuses more pages than a sheet can have without rendering any', async () => {
    const pdf = fakePdf([sheetPage(1)], 11);
    expect(await failure(() => inspectReturnedPdf(pdfBytes(), {}, fakeServices(pdf.open)))).toEqual({
      kind: 'runtime',
      code: 'page_count_out_of_range',
      message: 'A returned weekly-sheet PDF may have between 1 and 10 pages.',
    });
    expect(pdf.renders()).toBe(0);
    expect((await failure(() => inspectReturnedPdf(pdfBytes(), { expectedPageCount: 2 }, fakeServices(fakePdf([sheetPage(1)]).open)))).message).toBe(
      'This import expected exactly 2 pages in the file.',
    );
  });

  it('reads the identified pages, hands each on before the next, and lists the unread one', async () => {
    const unread: FakePage = { shapes: sheetShapes({ qrText: null }), text: 'a page with no identity' };
    const pdf = fakePdf([sheetPage(1, { text: text(1) }), unread, sheetPage(3)]);
    const handed: RenderedPage[] = [];
    const stages: string[] = [];
    const bytes = pdfBytes('three pages');
    const result = await inspectReturnedPdf(bytes, { onRenderedPage: (p) => void handed.push(p), onProgress: (e) => stages.push(e.stage) }, fakeServices(pdf.open));
    expect(result.pages.map((p) => [p.filePageNumber, p.decodedIdentity.pageNumber, p.decodedIdentity.source])).toEqual([
      [1, 1, 'qr'],
      [3, 3, 'qr'],
    ]);
    expect(result.unreadFilePages).toEqual([2]);
    expect(result.pageCount).toBe(3);
    expect(result.sizeBytes).toBe(bytes.length);
    expect(result.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(result.pages[0]).toMatchObject({ rotationDegrees: 0, renderDpi: 200, visibleText: text(1), qrPayloads: [qr(1)] });
    expect(handed.map((p) => p.filePageNumber)).toEqual([1, 3]);
    expect(handed[0].qrAnchor).not.toBeNull();
    expect(stages[0]).toBe('validating');
    expect(stages.at(-1)).toBe('complete');
    expect(stages).toContain('recovering_identity');
    let refusal: unknown;
    try {
      checkPageSet(result.pages.map((p) => p.decodedIdentity));
    } catch (error) {
      refusal = error;
    }
    expect(refusal).toBeInstanceOf(WeeklyPdfIdentityError);
    expect((refusal as WeeklyPdfIdentityError).code).toBe('missing_page');
    expect((refusal as WeeklyPdfIdentityError).message).toBe('The PDF is missing page 2.');
  }, 60_000);

  it('turns an upside-down scan and a portrait scan upright and landscape', async () => {
    const handed: RenderedPage[] = [];
    const pdf = fakePdf([sheetPage(1, { orientation: 180 }), sheetPage(2, { orientation: 90 }), sheetPage(3, { orientation: 270 })]);
    const result = await inspectReturnedPdf(pdfBytes(), { onRenderedPage: (p) => void handed.push(p) }, fakeServices(pdf.open));
    expect(result.pages.map((p) => p.rotationDegrees)).toEqual([180, 270, 90]);
    for (const page of handed) {
      expect(page.image.width).toBeGreaterThan(page.image.height);
      expect(isPageUpright(page.image)).toBe(true);
      // The turned page lies as printed: its marks are where the form puts them.
      expect(alignPage(page.image, 'v3', page.qrAnchor).status).toBe('projective');
    }
    expect(result.pages.map((p) => [p.widthPx, p.heightPx])).toEqual([
      [1170, 827],
      [1170, 827],
      [1170, 827],
    ]);
  }, 60_000);

  it('stops with the page error when no page can be identified, and when cancelled', async () => {
    const pdf = fakePdf([sheetPage(1, { shapes: sheetShapes({ qrText: `${qr(1)}\ncompany=Boer` }) })]);
    expect(await failure(() => inspectReturnedPdf(pdfBytes(), {}, fakeServices(pdf.open)))).toEqual({
      kind: 'identity',
      code: 'invalid_qr',
      message: 'The page QR contains an unknown, blank, or duplicate field.',
    });
    const controller = new AbortController();
    const handedOn = inspectReturnedPdf(
      pdfBytes(),
      {
        signal: controller.signal,
        onRenderedPage: () => {
          controller.abort();
          throw new DOMException('stopped', 'AbortError');
        },
      },
      fakeServices(fakePdf([sheetPage(1), sheetPage(2)]).open),
    );
    expect(await failure(() => handedOn)).toEqual({ kind: 'runtime', code: 'cancelled', message: 'Returned-PDF processing was cancelled.' });
    const broken = inspectReturnedPdf(pdfBytes(), { onRenderedPage: () => { throw new Error('boom'); } }, fakeServices(fakePdf([sheetPage(1)]).open));
    expect(await failure(() => broken)).toEqual({
      kind: 'runtime',
      code: 'page_processing_failed',
      message: 'Page 1 could not be processed after identity verification.',
    });
  }, 60_000);
});

describe('returned photo intake', () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2]);
  it('turns an upside-down photo upright', async () => {
    const photo = rotateRaster(drawPaper(sheetShapes({ qrText: qr(2) }), 1200, 848), 180);
    const result = await inspectReturnedPhoto(png, {}, fakeServices(fakePdf([]).open, async () => photo));
    expect(result.pages[0]).toMatchObject({ rotationDegrees: 180, widthPx: 1200, heightPx: 848, renderDpi: 200, visibleText: '' });
    expect(result.pages[0].decodedIdentity.pageNumber).toBe(2);
    expect(result.pageCount).toBe(1);
    expect(result.unreadFilePages).toEqual([]);
  }, 30_000);

  it.each([
    [new Uint8Array(0), 'empty_file', 'The selected photo is empty.'],
    [new TextEncoder().encode('GIF89a'), 'render_failed', 'The selected photo is not a valid JPEG or PNG file.'],
  ])('refuses %#', async (bytes, code, message) => {
    expect(await failure(() => inspectReturnedPhoto(bytes, {}, fakeServices(fakePdf([]).open)))).toEqual({ kind: 'runtime', code, message });
  });
});
