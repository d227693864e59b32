// Bundled by the evidence browser test and its benchmark and loaded in the
// fuel register's own window: a printed sheet whose every field cell carries
// a blue pen stroke of its own colour (a bar, as a stroke is, rather than a
// square a registration search could take for a mark), and the reading side run on the PDF the
// program printed: intake through the page's PDF.js, registration and a
// crop of every region, for the test to check that each crop holds its own
// mark and no other.

import { buildSheetHtml } from '../../rules/sheets/sheetHtml';
import { createWeeklySheet } from '../../rules/sheets/weeklySheet';
import { alignPage, cropAligned, formGeometry, type Alignment } from './geometry';
import { inspectReturnedPdf, inspectReturnedPhoto, type RenderedPage } from './intake';
import { pageIntakeServices } from './pdfServices';
import { blankRaster, isPageUpright, rotateRaster, sampleBilinear, type Raster } from './raster';
import { getDocument } from 'pdfjs-dist';
import { PDF_OPEN_OPTIONS } from './pdfServices';

type Rgb = [number, number, number];

/** The mark colour of the k-th region: blue with red and green steps far enough apart to tell. */
export function markColour(k: number): Rgb {
  return [(k % 20) * 12, Math.floor(k / 20) * 20, 255];
}

const SHEET_META = {
  businessName: 'Boer Farms',
  vatNumber: '4123456789',
  tankName: 'Main tank',
  tankLocation: 'North yard',
  capacityLitres: 5000,
  assets: [{ code: 'TR01', name: 'Tractor 1' }],
  activities: [{ code: 'FIELD', name: 'Field work' }],
};

/** Ten printed pages for the benchmark: a sheet of five issue pages and one of three, each with its close page. */
function tenPageSheets(): string {
  const a = buildSheetHtml(createWeeklySheet('sheet-a', 'BOER', 'TA1', 'tank-1', 'acc-1', '2026-W28', 50, '2026-07-01T08:00:00.000Z'), SHEET_META);
  const b = buildSheetHtml(createWeeklySheet('sheet-b', 'BOER', 'TA2', 'tank-2', 'acc-2', '2026-W28', 30, '2026-07-01T08:00:00.000Z'), SHEET_META);
  const sections = (html: string) => html.slice(html.indexOf('<section'), html.lastIndexOf('</section>') + '</section>'.length);
  return a.replace(sections(a), `${sections(a)}\n${sections(b)}`);
}

/** The sheet's HTML with a mark in every cell, and the region key each mark colour stands for. */
function markedSheet(): { html: string; keys: string[] } {
  const sheet = createWeeklySheet('sheet-1', 'BOER', 'TA1', 'tank-1', 'acc-1', '2026-W28', 20, '2026-07-01T08:00:00.000Z');
  const html = buildSheetHtml(sheet, SHEET_META);
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const keys: string[] = [];
  const mark = (parent: Element, key: string, style: string) => {
    const k = keys.length;
    keys.push(key);
    const [r, g, b] = markColour(k);
    const el = doc.createElement('i');
    el.setAttribute('style', `position:absolute;display:block;width:3.5mm;height:1.6mm;background:rgb(${r},${g},${b});${style}`);
    (parent as HTMLElement).style.position = 'relative';
    parent.appendChild(el);
  };
  const centred = 'left:50%;top:50%;transform:translate(-50%,-50%)';
  const issueFields = ['date', 'time', 'assetCode', 'litres', 'meterReading', 'activityCode', 'fieldBlock', 'operatorCode', 'notes', 'voided', 'voidInitials'];
  for (const section of doc.querySelectorAll('section.sheet-page')) {
    const n = Number(section.getAttribute('data-page'));
    for (const row of section.querySelectorAll('tr[data-row]')) {
      const number = row.getAttribute('data-row');
      const cells = [...row.querySelectorAll('td')].slice(1);
      cells.forEach((td, i) => {
        const box = td.querySelector('.free-cell, .void-box')!;
        const field = issueFields[i];
        mark(box, `v3.page.${n}.row.${number}.${field}`, centred);
      });
    }
    if (!section.querySelector('.close-block')) continue;
    const lines = [...section.querySelectorAll('.write-line')];
    const at = (i: number) => lines[i];
    const close = (field: string) => `v3.page.${n}.close.${field}`;
    const middle = 'left:50%;top:50%;transform:translate(-50%,-50%)';
    mark(at(0), close('openingPhysicalLitres'), middle);
    mark(at(1), close('paperIssuedLitres'), middle);
    mark(at(2), close('paperExpectedClosingLitres'), middle);
    mark(at(3), close('physicalClosingLitres'), middle);
    mark(at(4), close('paperVarianceLitres'), middle);
    mark(at(5), close('closingReadingDate'), 'left:20mm;top:50%;transform:translateY(-50%)');
    mark(at(5), close('closingReadingTime'), 'left:66mm;top:50%;transform:translateY(-50%)');
    mark(at(6), close('foremanName'), middle);
    mark(at(7), close('signaturePresent'), middle);
    mark(at(8), close('handedToOfficeDate'), middle);
    mark(section.querySelector('.pages-returned')!, close('pagesReturned'), 'left:120mm;top:50%;transform:translateY(-50%)');
    mark(at(9), close('officeReceivedBy'), middle);
    mark(at(10), close('officeReceivedDate'), middle);
  }
  return { html: `<!doctype html>\n${doc.documentElement.outerHTML}`, keys };
}

/** The page as a scanner might give it back: turned 180 degrees, scaled 97 % about its centre and shifted 3 mm. */
function scanned(image: Raster): Raster {
  const { width: W, height: H } = image;
  const out = blankRaster(W, H);
  const dx = (3 / 297) * W;
  const dy = (3 / 210) * H;
  for (let v = 0; v < H; v++) {
    for (let u = 0; u < W; u++) {
      // Output pixel -> upright page pixel: undo the shift, the scale and the half turn.
      const x = (u + 0.5 - dx - W / 2) / 0.97 + W / 2;
      const y = (v + 0.5 - dy - H / 2) / 0.97 + H / 2;
      const sx = W - x;
      const sy = H - y;
      const t = (v * W + u) * 4;
      for (let c = 0; c < 3; c++) out.data[t + c] = Math.round(sampleBilinear(image, sx - 0.5, sy - 0.5, c));
      out.data[t + 3] = 255;
    }
  }
  return out;
}

interface CropCheck {
  key: string;
  own: number;
  others: { key: string; count: number }[];
}

/** Pixels of each mark colour whose 3 by 3 neighbourhood is that same colour. */
function markCounts(crop: Raster, palette: Rgb[]): Map<number, number> {
  const counts = new Map<number, number>();
  const { width: w, height: h, data } = crop;
  const same = (a: number, b: number) => data[a] === data[b] && data[a + 1] === data[b + 1] && data[a + 2] === data[b + 2];
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      const p = (y * w + x) * 4;
      if (data[p + 2] < 200) continue;
      let uniform = true;
      for (let oy = -1; oy <= 1 && uniform; oy++) for (let ox = -1; ox <= 1 && uniform; ox++) uniform = same(p, ((y + oy) * w + x + ox) * 4);
      if (!uniform) continue;
      let best = -1;
      let bestDistance = 6;
      palette.forEach(([r, g, b], k) => {
        const d = Math.max(Math.abs(data[p] - r), Math.abs(data[p + 1] - g), Math.abs(data[p + 2] - b));
        if (d < bestDistance) {
          best = k;
          bestDistance = d;
        }
      });
      if (best >= 0) counts.set(best, (counts.get(best) ?? 0) + 1);
    }
  }
  return counts;
}

function checkPage(image: Raster, alignment: Alignment, pageNumber: number, keys: string[], palette: Rgb[]): CropCheck[] {
  const out: CropCheck[] = [];
  for (const region of formGeometry('v3', pageNumber, 3).regions) {
    const counts = markCounts(cropAligned(image, alignment, region.rect), palette);
    // The notes cell is read twice: the replacement reference shares its mark.
    const ownKey = region.field === 'replacementRowNumber' ? region.key.replace('replacementRowNumber', 'notes') : region.key;
    const own = keys.indexOf(ownKey);
    out.push({
      key: region.key,
      own: counts.get(own) ?? 0,
      others: [...counts].filter(([k]) => k !== own).map(([k, count]) => ({ key: keys[k] ?? `#${k}`, count })),
    });
  }
  return out;
}

interface PageOutcome {
  pageNumber: number;
  rotationDegrees: number;
  status: string;
  warnings: string[];
  checks: CropCheck[];
}

/** The raster as PNG bytes, as a phone's photo of the page would arrive. */
async function pngOf(image: Raster): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext('2d')!.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  const blob = await new Promise<Blob>((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no PNG'))), 'image/png'));
  return new Uint8Array(await blob.arrayBuffer());
}

async function roundTrip(
  bytes: number[],
  keys: string[],
): Promise<{ pages: PageOutcome[]; scans: PageOutcome[]; unread: number[]; sha256: string; photo: { rotationDegrees: number; pageNumber: number; status: string } }> {
  const palette = keys.map((_, k) => markColour(k));
  const rendered: RenderedPage[] = [];
  const result = await inspectReturnedPdf(new Uint8Array(bytes), { onRenderedPage: (p) => void rendered.push(p) }, await pageIntakeServices());
  const pages: PageOutcome[] = [];
  const scans: PageOutcome[] = [];
  for (const page of rendered) {
    const n = page.decodedIdentity.pageNumber;
    const alignment = alignPage(page.image, 'v3', page.qrAnchor, { identityVerified: true });
    pages.push({ pageNumber: n, rotationDegrees: page.rotationDegrees, status: alignment.status, warnings: alignment.warnings, checks: checkPage(page.image, alignment, n, keys, palette) });
    // The scanner's copy, read as intake reads a page: turned upright, then registered.
    let scan = scanned(page.image);
    let turned = 0;
    if (!isPageUpright(scan)) {
      scan = rotateRaster(scan, 180);
      turned = 180;
    }
    const scanAlignment = alignPage(scan, 'v3', null, { identityVerified: true });
    scans.push({
      pageNumber: n,
      rotationDegrees: turned,
      status: scanAlignment.status,
      warnings: scanAlignment.warnings,
      checks: scanAlignment.status === 'unavailable' ? [] : checkPage(scan, scanAlignment, n, keys, palette),
    });
  }
  // Page 1 as an upside-down photo: decoded by the page, identified from its QR code, turned upright.
  const photoBytes = await pngOf(rotateRaster(rendered[0].image, 180));
  let photoImage: Raster | null = null;
  const photo = await inspectReturnedPhoto(photoBytes, { onRenderedPage: (p) => void (photoImage = p.image) });
  const photoAlignment = alignPage(photoImage!, 'v3', null, { identityVerified: true });
  return {
    pages,
    scans,
    unread: result.unreadFilePages,
    sha256: result.sha256,
    photo: { rotationDegrees: photo.pages[0].rotationDegrees, pageNumber: photo.pages[0].decodedIdentity.pageNumber, status: photoAlignment.status },
  };
}

/** The benchmark's two runs over the same PDF: intake as a whole, and PDF.js rendering every page at 200 DPI alone. */
async function benchmark(bytes: number[]): Promise<{ intakeMs: number; renderMs: number; pages: number }> {
  const services = await pageIntakeServices();
  let started = performance.now();
  const result = await inspectReturnedPdf(new Uint8Array(bytes), {}, services);
  const intakeMs = performance.now() - started;
  started = performance.now();
  const task = getDocument({ data: new Uint8Array(bytes), ...PDF_OPEN_OPTIONS });
  const doc = await task.promise;
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const viewport = page.getViewport({ scale: 200 / 72 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const context = canvas.getContext('2d', { willReadFrequently: true })!;
    await page.render({ canvas, canvasContext: context, viewport, background: '#ffffff' }).promise;
    context.getImageData(0, 0, canvas.width, canvas.height);
    page.cleanup();
  }
  await task.destroy();
  return { intakeMs, renderMs: performance.now() - started, pages: result.pageCount };
}

(window as unknown as { __fuelEvidence: unknown }).__fuelEvidence = { markedSheet, tenPageSheets, roundTrip, benchmark };
