// Bundled by the handwriting browser test and its benchmark and loaded in the
// fuel register's own window: a printed sheet whose cells carry blue block
// capitals and digits, read back the way an import reads it (intake through
// the page's PDF.js, registration, cell preparation and the recognition
// worker running the bundled model on its WebAssembly runtime).

import { buildSheetHtml } from '../../rules/sheets/sheetHtml';
import { createWeeklySheet } from '../../rules/sheets/weeklySheet';
import { inspectReturnedPdf, type RenderedPage } from '../intake/intake';
import { pageIntakeServices } from '../intake/pdfServices';
import { createHandwritingRecognizer, type RecognitionRequest } from './client';
import { recognisePage } from './recognisePage';
import type { RecognitionContext } from '../interpretation/interpretation';

const SHEET_META = {
  businessName: 'Boer Farms',
  vatNumber: '4123456789',
  tankName: 'Main tank',
  tankLocation: 'North yard',
  capacityLitres: 5000,
  assets: [{ code: 'TR01', name: 'Tractor 1' }],
  activities: [{ code: 'ORCH', name: 'Orchard spraying' }],
};

// ISO week 2026-W28: Monday 6 July to Sunday 12 July.
const CONTEXT: RecognitionContext = {
  weekStart: '2026-07-06',
  weekEnd: '2026-07-12',
  assets: [{ code: 'TR01', name: 'Tractor 1', active: true }, { code: 'TR02', name: 'Tractor 2', active: true }],
  activities: [{ code: 'ORCH', name: 'Orchard spraying', active: true }, { code: 'PLOW', name: 'Ploughing', active: true }],
  operators: [],
  locations: [],
};

/** Row 1's handwriting, and for a full page every row's. */
const ROW_ONE = { date: '08/07', time: '07:30', assetCode: 'TR01', litres: '250', activityCode: 'ORCH' };
const fullRow = (n: number) => ({
  date: `${String(6 + (n % 7)).padStart(2, '0')}/07`,
  time: `${String(6 + n).padStart(2, '0')}:${n % 2 ? '15' : '45'}`,
  assetCode: n % 2 ? 'TR02' : 'TR01',
  litres: String(100 + n * 35),
  activityCode: n % 3 ? 'ORCH' : 'PLOW',
});
const COLUMNS = ['date', 'time', 'assetCode', 'litres', 'meterReading', 'activityCode', 'fieldBlock', 'operatorCode', 'notes'];

function writtenSheet(full: boolean): string {
  const sheet = createWeeklySheet('sheet-1', 'BOER', 'TA1', 'tank-1', 'acc-1', '2026-W28', 20, '2026-07-01T08:00:00.000Z');
  const doc = new DOMParser().parseFromString(buildSheetHtml(sheet, SHEET_META), 'text/html');
  const first = doc.querySelector('section.sheet-page')!;
  for (const row of first.querySelectorAll('tr[data-row]')) {
    const n = Number(row.getAttribute('data-row'));
    const values: Record<string, string> | null = n === 1 ? ROW_ONE : full ? fullRow(n) : null;
    if (!values) continue;
    [...row.querySelectorAll('td')].slice(1).forEach((td, i) => {
      const text = values[COLUMNS[i]];
      const box = td.querySelector('.free-cell') as HTMLElement | null;
      if (!text || !box) return;
      const pen = doc.createElement('span');
      pen.textContent = text;
      pen.setAttribute(
        'style',
        'display:block;padding:1.2mm 0 0 0.8mm;color:rgb(30,60,190);font:700 3.6mm/5mm "DejaVu Sans",sans-serif;white-space:nowrap',
      );
      box.appendChild(pen);
    });
  }
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

async function firstPage(bytes: number[]): Promise<RenderedPage> {
  const rendered: RenderedPage[] = [];
  await inspectReturnedPdf(new Uint8Array(bytes), { onRenderedPage: (p) => void rendered.push(p) }, await pageIntakeServices());
  const page = rendered.find((p) => p.decodedIdentity.pageNumber === 1);
  if (!page) throw new Error('page 1 was not read');
  return page;
}

const recognitionPage = (page: RenderedPage) => ({
  pageNumber: page.decodedIdentity.pageNumber,
  totalPages: page.decodedIdentity.totalPages,
  formVersion: page.decodedIdentity.formVersion ?? 'v3',
  qrAnchor: page.qrAnchor,
  readPixels: () => page.image,
});

/** Page 1 read back: row 1's candidates, the page's rows and warnings. */
async function readBack(bytes: number[]) {
  const page = await firstPage(bytes);
  const recognizer = createHandwritingRecognizer();
  try {
    const result = await recognisePage(recognitionPage(page), recognizer, undefined, CONTEXT);
    const row = result.rowCandidates.find((r) => r.rowNumber === 1);
    return {
      status: result.alignment.status,
      occupiedRows: result.occupiedRows,
      warnings: result.warnings,
      modelLoadMs: result.modelLoadMs,
      fields: Object.fromEntries(
        Object.entries(row?.fields ?? {}).map(([k, c]) => [k, { value: c.value, raw: c.rawSuggestion, status: c.suggestionStatus, recognizerVersion: c.recognizerVersion, modelSha256: c.modelSha256 }]),
      ),
    };
  } finally {
    recognizer.dispose();
  }
}

/** One run: page recognition of a full issue page, then the engine alone on the same distinct crops. */
async function benchmark(bytes: number[]) {
  const page = await firstPage(bytes);
  const recognizer = createHandwritingRecognizer();
  const sent: RecognitionRequest[] = [];
  const watching = {
    recognize: (requests: readonly RecognitionRequest[], signal?: AbortSignal) => {
      sent.push(...requests);
      return recognizer.recognize(requests, signal);
    },
    dispose: () => recognizer.dispose(),
  };
  try {
    // The model loads once per worker: load it before either measurement.
    await recognizer.recognize([{ key: 'warm', image: { width: 1, height: 1, data: new Uint8ClampedArray([255, 255, 255, 255]) }, charClass: 'text' }]);
    let started = performance.now();
    const result = await recognisePage(recognitionPage(page), watching, undefined, CONTEXT);
    const pageMs = performance.now() - started;
    const copies = sent.map((r) => ({ ...r, image: { ...r.image, data: new Uint8ClampedArray(r.image.data) } }));
    started = performance.now();
    await recognizer.recognize(copies);
    const engineMs = performance.now() - started;
    return { pageMs, engineMs, crops: copies.length, occupiedRows: result.occupiedRows.length, inferenceMs: result.inferenceMs };
  } finally {
    recognizer.dispose();
  }
}

(window as unknown as { __fuelHandwriting: unknown }).__fuelHandwriting = {
  sheet: () => writtenSheet(false),
  fullSheet: () => writtenSheet(true),
  readBack,
  benchmark,
};
