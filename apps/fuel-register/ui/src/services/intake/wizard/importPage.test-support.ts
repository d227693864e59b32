// Bundled by the returned-sheet import browser test and loaded in the fuel
// register's own window: the printed form of a stored weekly sheet with blue
// block capitals and digits written into row 1 and the close block's paper
// total, as a foreman fills it in.

import { testDocument, withSheets } from '../../../rules/capture/testDocument';
import { createHandwritingRecognizer } from '../../recognition/client';
import { buildSheetHtml, type SheetMeta } from '../../../rules/sheets/sheetHtml';
import { createWeeklySheet, type WeeklySheet } from '../../../rules/sheets/weeklySheet';
import { inspectReturnedPdf, type RenderedPage } from '../intake';
import { prepareReviewDraft, readReturnedFiles, type CollectedPage, type LiveState } from './importSession';
import { pageReadingServices, recognisePageImage } from './pageReading';

const PEN = 'display:block;padding:1.2mm 0 0 0.8mm;color:rgb(30,60,190);font:700 3.6mm/5mm "DejaVu Sans",sans-serif;white-space:nowrap';
const COLUMNS = ['date', 'time', 'assetCode', 'litres', 'meterReading', 'activityCode', 'fieldBlock', 'operatorCode', 'notes'];

function filledSheet(sheet: WeeklySheet, meta: SheetMeta, row: Record<string, string>, paperTotal: string): string {
  const doc = new DOMParser().parseFromString(buildSheetHtml(sheet, meta), 'text/html');
  const write = (box: Element, text: string, style = PEN) => {
    const pen = doc.createElement('span');
    pen.textContent = text;
    pen.setAttribute('style', style);
    box.appendChild(pen);
  };
  const first = doc.querySelector('section.sheet-page tr[data-row="01"]')!;
  [...first.querySelectorAll('td')].slice(1).forEach((td, i) => {
    const text = row[COLUMNS[i]!];
    const box = td.querySelector('.free-cell');
    if (text && box) write(box, text);
  });
  const lines = doc.querySelectorAll('.close-block .write-line');
  write(lines[1]!, paperTotal, 'display:block;padding:0 0 0 20mm;color:rgb(30,60,190);font:700 4mm/6mm "DejaVu Sans",sans-serif;white-space:nowrap');
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

// ---- The benchmark: a five-page sheet (four issue pages, the close page), every row written ----

const BENCH_META: SheetMeta = {
  businessName: 'Boer Farms',
  vatNumber: '4123456789',
  tankName: 'Main tank',
  tankLocation: 'Yard',
  capacityLitres: 5000,
  assets: [{ code: 'TR01', name: 'Tractor 1' }, { code: 'TR02', name: 'Tractor 2' }],
  activities: [{ code: 'ORCH', name: 'Orchard spraying' }],
};
const benchSheet = () => createWeeklySheet('sheet-1', 'BOER', 'TA1', 'tank-1', 'acc-tank1', '2026-W28', 40, '2026-07-01T08:00:00.000Z');

function benchHtml(): string {
  const doc = new DOMParser().parseFromString(buildSheetHtml(benchSheet(), BENCH_META), 'text/html');
  for (const row of doc.querySelectorAll('tr[data-row]')) {
    const n = Number(row.getAttribute('data-row'));
    const values: Record<string, string> = { date: `${String(6 + (n % 7)).padStart(2, '0')}/07`, time: `${String(6 + (n % 12)).padStart(2, '0')}:15`, assetCode: n % 2 ? 'TR02' : 'TR01', litres: String(100 + n * 7), activityCode: 'ORCH' };
    [...row.querySelectorAll('td')].slice(1).forEach((td, i) => {
      const text = values[COLUMNS[i]!];
      const box = td.querySelector('.free-cell');
      if (!text || !box) return;
      const pen = doc.createElement('span');
      pen.textContent = text;
      pen.setAttribute('style', PEN);
      box.appendChild(pen);
    });
  }
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

/** The whole reading and preparation of the set, against recognising its pages alone; each with a recognizer of its own. */
async function bench(bytes: number[]) {
  const pdf = Uint8Array.from(bytes);
  const base = testDocument();
  const doc = withSheets(base, [benchSheet()]);
  // Recognition alone, on the pages the intake rendered (the intake is not timed here).
  const rendered: RenderedPage[] = [];
  const inspected = await inspectReturnedPdf(pdf, { onRenderedPage: (p) => void rendered.push(p) });
  const recognizer = createHandwritingRecognizer();
  const t0 = performance.now();
  for (const page of rendered) {
    const collected: CollectedPage = { ...inspected.pages.find((p) => p.filePageNumber === page.filePageNumber)!, sourcePath: '/bench/sheet.pdf', originalFilename: 'sheet.pdf', sha256: inspected.sha256, sizeBytes: inspected.sizeBytes };
    await recognisePageImage(page.image, collected, page.qrAnchor, benchSheet(), doc, recognizer);
  }
  const recogniseMs = performance.now() - t0;
  recognizer.dispose();
  // The wizard's whole reading and preparation of the same file.
  let current = doc;
  const live: LiveState = { context: () => ({ companyId: 'c1', sheetId: 'sheet-1', printedSheetId: 'BOER-TA1-2026-W28', formVersion: 'v3', tankId: 'tank-1', generation: 1 }), doc: () => current };
  const services = pageReadingServices(async () => pdf);
  const t1 = performance.now();
  const read = await readReturnedFiles({ paths: ['/bench/sheet.pdf'], collected: [], readings: new Map(), notes: [] }, live, services);
  if (read.kind !== 'read') throw new Error(read.message);
  const prepared = await prepareReviewDraft({ ...read, replacementConfirmed: false }, live, {
    store: async (_path, sha256) => ({ originalFilename: 'sheet.pdf', managedPath: `/bench/evidence/${sha256}.pdf`, sha256, sizeBytes: pdf.length, alreadyExisted: false }),
    commitDocIfCurrent: (_id, from, next) => {
      if (from !== current) return false;
      current = next;
      return true;
    },
    now: () => new Date('2026-07-20T09:00:00.000Z'),
  });
  const wholeMs = performance.now() - t1;
  if (!prepared.ok) throw new Error(prepared.message);
  return { pages: rendered.length, recogniseMs, wholeMs, ratio: wholeMs / recogniseMs, rows: prepared.run.rows.length };
}

(window as unknown as { __fuelImport: unknown }).__fuelImport = { filledSheet, benchHtml, bench };
