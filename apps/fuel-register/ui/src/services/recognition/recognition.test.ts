import { describe, expect, it } from 'vitest';
import { buildInputTensor, ctcLogLikelihood, greedyDecode, allowedMask, toLogProbabilities, scoreLexicon, classMap } from './ctc';
import { prepareCell, type CellImage } from './cells';
import {
  createWorkerCore,
  ERR_CHARACTERS,
  ERR_INTEGRITY,
  ERR_RESOURCES,
  type WorkerReply,
  type WorkerRuntime,
  type WorkerRequest,
} from './workerCore';
import { CHARACTERS_URL, MODEL_SHA256, MODEL_URL } from './modelAssets';
import { recordedCharacters, recordedSession } from './recorded.test-support';
import { writeCell } from './blockCapitals.test-support';
import {
  pagesReturnedCandidate,
  recognisePage,
  signatureCandidate,
  voidCandidate,
  WARN_NO_SIGNATURE,
  WARN_TICKS_MISSING,
  tickBoxCentre,
  type RecognitionPage,
} from './recognisePage';
import { RecognitionCancelled, type HandwritingRecognizer, type RecognitionRequest } from './client';
import { drawPaper, sheetShapes } from '../intake/pagesDrawn.test-support';
import { formGeometry, rectToPixels } from '../intake/geometry';
import type { Raster } from '../intake/raster';
import type { RecognitionContext } from '../interpretation/interpretation';

const GOOD_MODEL = new Uint8Array([1, 2, 3]).buffer;

function runtime(over: Partial<Record<string, ArrayBuffer | Error>> = {}, session = recordedSession(['TR01'])) {
  const fetched: string[] = [];
  const files: Record<string, ArrayBuffer | Error> = {
    [MODEL_URL]: GOOD_MODEL,
    [CHARACTERS_URL]: new TextEncoder().encode(JSON.stringify(recordedCharacters())).buffer,
    ...over,
  };
  const rt: WorkerRuntime = {
    async fetchBytes(url) {
      fetched.push(url);
      const f = files[url];
      if (!f || f instanceof Error) throw f ?? new Error('404');
      return f;
    },
    // The fake's digest: the expected one for exactly the good bytes.
    async sha256Hex(bytes) {
      const b = new Uint8Array(bytes);
      return b.length === 3 && b[0] === 1 && b[1] === 2 && b[2] === 3 ? MODEL_SHA256 : 'changed';
    },
    async createSession() {
      return session;
    },
    now: () => 0,
  };
  return { rt, fetched, session };
}

const crop = (key: string, text: string, lexicon?: { value: string; surfaceForms: string[] }[]) => {
  const cell = writeCell(text, 160, 40);
  return { key, charClass: 'code' as const, width: cell.width, height: cell.height, rgba: new Uint8Array(cell.data).buffer, ...(lexicon ? { lexicon } : {}) };
};

async function worker(rt: WorkerRuntime) {
  const replies: WorkerReply[] = [];
  const onMessage = createWorkerCore(rt, (r) => replies.push(r));
  return { replies, send: (m: WorkerRequest) => onMessage(m) };
}

describe('model loading', () => {
  it.each([
    ['a missing model', { [MODEL_URL]: new Error('404') }, ERR_RESOURCES],
    ['a missing character list', { [CHARACTERS_URL]: new Error('404') }, ERR_RESOURCES],
    ['a changed model byte', { [MODEL_URL]: new Uint8Array([1, 2, 4]).buffer }, ERR_INTEGRITY],
    ['a short character list', { [CHARACTERS_URL]: new TextEncoder().encode('["a"]').buffer }, ERR_CHARACTERS],
    ['an entry longer than 4', { [CHARACTERS_URL]: new TextEncoder().encode(JSON.stringify(recordedCharacters().map((c, i) => (i ? c : 'ABCDE')))).buffer }, ERR_CHARACTERS],
  ])('%s fails with its text, and the first failure is kept', async (_name, files, message) => {
    const { rt, fetched } = runtime(files);
    const w = await worker(rt);
    await w.send({ id: 1, type: 'recognize', crops: [crop('k', 'TR01')] });
    // A later call does not load again, even once the files are fine.
    Object.assign(files, { [MODEL_URL]: GOOD_MODEL });
    await w.send({ id: 2, type: 'recognize', crops: [crop('k', 'TR01')] });
    expect(w.replies).toEqual([
      { id: 1, ok: false, error: message, cancelled: false },
      { id: 2, ok: false, error: message, cancelled: false },
    ]);
    expect(fetched).toEqual([MODEL_URL, CHARACTERS_URL]);
  });

  it('reads the recorded output greedily and scores the sheet\'s codes against it, loading once', async () => {
    const { rt, fetched, session } = runtime({}, recordedSession(['TR01', '250']));
    const w = await worker(rt);
    const lexicon = [
      { value: 'TR01', surfaceForms: ['TR01', 'TR 01'] },
      { value: 'TR02', surfaceForms: ['TR02'] },
      { value: 'ÄÖ', surfaceForms: ['\u{1F600}'] },
    ];
    await w.send({ id: 1, type: 'recognize', crops: [crop('1:1:assetCode', 'TR01', lexicon), crop('1:1:litres', '250')] });
    const [reply] = w.replies;
    if (!reply.ok) throw new Error(reply.error);
    expect(reply.results.map((r) => [r.key, r.rawText])).toEqual([['1:1:assetCode', 'TRO1'], ['1:1:litres', '250']]);
    expect(reply.results[0].modelConfidence).toBeGreaterThan(0.8);
    const scores = reply.results[0].lexiconScores!;
    expect(scores.map((s) => s.value)).toEqual(['TR01', 'TR02']);
    expect(scores[0].logProb).toBeGreaterThan(scores[1].logProb);
    expect(reply.results[0].greedyLogProb).toBeGreaterThan(scores[0].logProb);
    expect(reply.results[1].lexiconScores).toBeUndefined();
    await w.send({ id: 2, type: 'recognize', crops: [crop('k', 'TR01')] });
    expect(fetched).toHaveLength(2);
    expect(session.runs).toBe(3);
  });

  it('stops a cancelled call before its next crop and does not answer it', async () => {
    const { rt, session } = runtime();
    const w = await worker(rt);
    const running = w.send({ id: 1, type: 'recognize', crops: [crop('a', 'TR01'), crop('b', 'TR01'), crop('c', 'TR01')] });
    await w.send({ id: 1, type: 'cancel' });
    await running;
    await w.send({ id: 2, type: 'recognize', crops: [crop('d', 'TR01')] });
    expect(w.replies.map((r) => r.id)).toEqual([2]);
    expect(session.runs).toBeLessThan(4);
  });
});

describe('model input and decoding', () => {
  it.each([
    [1000, 96, 320],
    [20, 48, 20],
  ])('a %i × %i crop fills %i columns, the rest left at 0', (w, h, filled) => {
    const rgba = new Uint8Array(w * h * 4).fill(0);
    const t = buildInputTensor(w, h, rgba);
    expect(t.length).toBe(3 * 48 * 320);
    expect(t[filled - 1]).toBe(-1);
    if (filled < 320) expect(t[filled]).toBe(0);
    expect(t[2 * 48 * 320 + 47 * 320]).toBe(-1);
  });

  it.each([
    [0, 10],
    [10, 0],
    [2000, 1001],
  ])('refuses a %i × %i crop', (w, h) => {
    expect(() => buildInputTensor(w, h, new Uint8Array(w * h * 4))).toThrow('A handwriting crop has invalid dimensions.');
  });

  it('needs three steps for "00" and scores a probability output like its logits', () => {
    const chars = ['0', '1'];
    const probs = (rows: number[][]) => new Float32Array(rows.flat());
    const two = probs([[0.1, 0.8, 0.1], [0.1, 0.8, 0.1]]);
    toLogProbabilities(two, 2, 3);
    expect(ctcLogLikelihood(two, 2, 3, [1, 1])).toBe(-Infinity);
    const three = probs([[0.1, 0.8, 0.1], [0.8, 0.1, 0.1], [0.1, 0.8, 0.1]]);
    const logits = new Float32Array(Array.from(three, (p) => Math.log(p) + 3));
    toLogProbabilities(three, 3, 3);
    toLogProbabilities(logits, 3, 3);
    const direct = Math.log(0.8 * 0.8 * 0.8);
    expect(ctcLogLikelihood(three, 3, 3, [1, 1])).toBeCloseTo(direct, 5);
    expect(ctcLogLikelihood(logits, 3, 3, [1, 1])).toBeCloseTo(direct, 5);
    expect(greedyDecode(probs([[0.1, 0.8, 0.1], [0.8, 0.1, 0.1], [0.1, 0.8, 0.1]]), 3, 3, chars, allowedMask(chars, 'numeric'))).toEqual({
      rawText: '00',
      modelConfidence: expect.closeTo(0.8, 5),
    });
    expect(scoreLexicon(three, 3, 3, [{ value: 'x', surfaceForms: ['2'] }], classMap(chars))).toEqual([]);
  });
});

// ------------------------------------------------------------------ cells

const blank = (w: number, h: number): CellImage => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4).fill(255) });
const paint = (cell: CellImage, x0: number, y0: number, x1: number, y1: number, rgb: [number, number, number]) => {
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) cell.data.set([...rgb, 255], (y * cell.width + x) * 4);
  return cell;
};
/** A date cell with only its printed comb: thin tall guides every 20 px and the baseline rule. */
const printedComb = () => {
  const cell = blank(160, 40);
  for (let x = 20; x < 160; x += 20) paint(cell, x, 4, x + 1, 36, [40, 40, 40]);
  return paint(cell, 0, 34, 160, 35, [40, 40, 40]);
};
/** A void box with a blue fill over a fraction of it, in the middle rows. */
const inked = (fraction: number, w = 100, h = 40) => {
  const cell = blank(w, h);
  const rows = Math.round(h * fraction);
  return paint(cell, 0, Math.floor((h - rows) / 2), w, Math.floor((h - rows) / 2) + rows, [20, 40, 200]);
};
const src = { pageNumber: 3, region: 'close:x' };

describe('cell preparation and judged fields', () => {
  it('finds no ink in a printed date comb, and blue pen in a written one', async () => {
    const comb = await prepareCell(printedComb(), 'date');
    expect(comb.occupancyCoverage).toBeLessThan(0.01);
    expect(comb.inkKind).toBe('none');
    expect(comb.processed).toMatchObject({ width: 1, height: 1 });
    const written = printedComb();
    const pen = writeCell('12/03', 160, 40);
    for (let i = 0; i < pen.data.length; i += 4) if (pen.data[i + 2] === 190) written.data.set(pen.data.subarray(i, i + 4), i);
    const cell = await prepareCell(written, 'date');
    expect(cell.inkKind).toBe('blue');
    expect(cell.occupancyCoverage).toBeGreaterThan(0.01);
    expect(cell.cropHash).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    [0.15, 0.835],
    [0.05, null],
  ])('a void box with ink coverage about %f → %j', async (fraction, confidence) => {
    // The measured coverage after dilation, not the painted fraction, decides: paint to land on it.
    const cell = await prepareCell(inked(fraction * 0.8), 'notes');
    const forced = { ...cell, inkCoverage: fraction };
    const c = voidCandidate(forced, src);
    if (confidence === null) expect(c).toBeNull();
    else expect(c).toMatchObject({ value: true, combinedConfidence: expect.closeTo(confidence, 6), suggestionStatus: 'review_required' });
  });

  it.each([
    [0.012, true, 0.96, []],
    [0.011, false, 0.7, [WARN_NO_SIGNATURE]],
  ])('signature ink %f → %s %f', async (coverage, value, confidence, warnings) => {
    const cell = { ...(await prepareCell(inked(0.2), 'signaturePresent')), inkCoverage: coverage };
    expect(signatureCandidate(cell, src)).toMatchObject({ value, combinedConfidence: confidence, validationWarnings: warnings });
  });

  it('reads ticks in the boxes of pages 1 and 2 of 3 as "1,2" with the missing-mark warning', async () => {
    const cell = blank(800, 30);
    for (const page of [1, 2]) {
      const cx = Math.round(tickBoxCentre(page) * 800);
      paint(cell, cx - 3, 6, cx + 3, 24, [20, 40, 200]);
    }
    const prepared = await prepareCell(cell, 'pagesReturned');
    expect(pagesReturnedCandidate(prepared, 3, src)).toMatchObject({
      value: '1,2',
      combinedConfidence: 0.65,
      validationWarnings: [WARN_TICKS_MISSING],
    });
  });
});

// ------------------------------------------------------------------ pages

const W = 1485;
const H = 1050;
const context: RecognitionContext = {
  weekStart: '2026-03-09',
  weekEnd: '2026-03-15',
  assets: [{ code: 'TR01', name: 'Main tractor', active: true }],
  activities: [{ code: 'ORCH', name: 'Orchard', active: true }],
  operators: [],
  locations: [],
};

/** A straight v3 issue page with its marks and, in row 1, written cells. */
function writtenPage(cells: Record<string, string>, withMarks = true, rows: readonly number[] = [1]): Raster {
  const page = drawPaper(sheetShapes({ marks: withMarks ? undefined : [] }), W, H);
  for (const region of formGeometry('v3', 1, 2).regions) {
    const text = rows.includes(region.rowNumber ?? 0) ? cells[region.field] : undefined;
    if (!text) continue;
    const { x0, y0, x1, y1 } = rectToPixels(region.rect, W, H);
    const cell = writeCell(text, x1 - x0, y1 - y0);
    for (let y = 0; y < cell.height; y++) {
      page.data.set(cell.data.subarray(y * cell.width * 4, (y + 1) * cell.width * 4), ((y0 + y) * W + x0) * 4);
    }
  }
  return page;
}

const pageOf = (image: Raster): RecognitionPage => ({ pageNumber: 1, totalPages: 2, formVersion: 'v3', qrAnchor: null, readPixels: () => image });

function spyRecognizer(answer: (requests: readonly RecognitionRequest[]) => Promise<{ key: string; rawText: string }[]>) {
  const calls: RecognitionRequest[][] = [];
  const recognizer: HandwritingRecognizer = {
    async recognize(requests) {
      calls.push([...requests]);
      const results = (await answer(requests)).map((r) => ({ ...r, modelConfidence: 0.9 }));
      return { results, modelLoadMs: 7, inferenceMs: 3 };
    },
    dispose() {},
  };
  return { calls, recognizer };
}

describe('page recognition', () => {
  const row = { date: '12/03', time: '0730', assetCode: 'TR01', litres: '250', activityCode: 'ORCH' };

  it('sends only written cells, once per crop, and turns the readings into candidates', async () => {
    const { calls, recognizer } = spyRecognizer(async (requests) =>
      requests.map((r) => ({ key: r.key, rawText: { date: '12/03', time: '0730', assetCode: 'TRO1', litres: '250', activityCode: 'ORCH' }[r.key.split(':')[2]] ?? '' })),
    );
    const result = await recognisePage(pageOf(writtenPage(row)), recognizer, undefined, context);
    expect(result.alignment.status).toBe('projective');
    expect(calls).toHaveLength(1);
    expect(calls[0].map((r) => [r.key, r.charClass, r.lexicon ? r.lexicon.length : 0])).toEqual([
      ['1:1:date', 'numeric', 7],
      ['1:1:time', 'numeric', 0],
      ['1:1:assetCode', 'code', 1],
      ['1:1:litres', 'numeric', 0],
      ['1:1:activityCode', 'code', 1],
    ]);
    const fields = result.rowCandidates[0].fields;
    expect(Object.fromEntries(Object.entries(fields).map(([k, c]) => [k, c.value]))).toEqual({
      date: '2026-03-12',
      time: '07:30',
      assetCode: 'TR01',
      litres: 250,
      activityCode: 'ORCH',
    });
    expect(fields.litres.source).toEqual({ pageNumber: 1, rowNumber: 1, region: 'v3.page.1.row.01.litres' });
    expect(result.occupiedRows).toEqual([1]);
    expect(result.modelLoadMs).toBe(7);
    expect(result.warnings).toContain('One or more printed rows appeared blank; manual capture remains available.');
  });

  it('sends a crop repeated pixel for pixel once and gives each cell the shared candidate', async () => {
    const { calls, recognizer } = spyRecognizer(async (requests) => requests.map((r) => ({ key: r.key, rawText: '250' })));
    const image = writtenPage({ litres: '250' }, true, [1, 2]);
    // Row 2's litres cell as an exact copy of row 1's.
    const [one, two] = formGeometry('v3', 1, 2).regions.filter((r) => r.field === 'litres' && r.rowNumber! <= 2).map((r) => rectToPixels(r.rect, W, H));
    for (let y = 0; y < one.y1 - one.y0; y++) {
      image.data.copyWithin(((two.y0 + y) * W + two.x0) * 4, ((one.y0 + y) * W + one.x0) * 4, ((one.y0 + y) * W + one.x1) * 4);
    }
    expect([one.x1 - one.x0, one.y1 - one.y0]).toEqual([two.x1 - two.x0, two.y1 - two.y0]);
    const result = await recognisePage(pageOf(image), recognizer, undefined, context);
    expect(calls[0].map((r) => r.key)).toEqual(['1:1:litres']);
    expect(result.rowCandidates.map((r) => [r.rowNumber, r.fields.litres.value, r.fields.litres.source.rowNumber])).toEqual([
      [1, 250, 1],
      [2, 250, 2],
    ]);
  });

  it('sends no request for a page whose alignment is unavailable', async () => {
    const { calls, recognizer } = spyRecognizer(async () => []);
    const result = await recognisePage(pageOf(writtenPage(row, false)), recognizer, undefined, context);
    expect(result.alignment.status).toBe('unavailable');
    expect(calls).toHaveLength(0);
    expect(result).toMatchObject({ rowCandidates: [], modelLoadMs: 0, inferenceMs: 0, warnings: result.alignment.warnings });
  });

  it.each([
    [new Error('The handwriting model returned no output.'), 'The handwriting model returned no output. Manual capture remains available.'],
    [new Error(''), 'The local handwriting model failed. Manual capture remains available.'],
  ])('keeps going without readings when the engine fails (%s)', async (failure, warning) => {
    const { recognizer } = spyRecognizer(async () => {
      throw failure;
    });
    const result = await recognisePage(pageOf(writtenPage(row)), recognizer, undefined, context);
    expect(result.warnings).toContain(warning);
    expect(result.rowCandidates).toEqual([]);
    expect(result.occupiedRows).toEqual([1]);
  });

  it('passes a cancellation on', async () => {
    const { recognizer } = spyRecognizer(async () => {
      throw new RecognitionCancelled();
    });
    await expect(recognisePage(pageOf(writtenPage(row)), recognizer, undefined, context)).rejects.toBeInstanceOf(RecognitionCancelled);
    const aborted = new AbortController();
    aborted.abort();
    await expect(recognisePage(pageOf(writtenPage(row)), recognizer, aborted.signal, context)).rejects.toThrow('Handwriting recognition was cancelled.');
  });

  it('reads the notes cell once more for a replacement reference', async () => {
    const { calls, recognizer } = spyRecognizer(async (requests) => requests.map((r) => ({ key: r.key, rawText: r.key.endsWith(':notes') ? 'REPL 3' : '250' })));
    const result = await recognisePage(pageOf(writtenPage({ ...row, notes: '1' })), recognizer, undefined, context);
    expect(calls[0].filter((r) => r.key.endsWith(':notes'))).toHaveLength(1);
    expect(calls[0].some((r) => r.key.endsWith(':replacementRowNumber'))).toBe(false);
    const f = result.rowCandidates[0].fields;
    expect(f.notes.value).toBe('REPL 3');
    expect(f.replacementRowNumber).toMatchObject({ value: 3, combinedConfidence: 0.92, cropHash: f.notes.cropHash });
  });
});
