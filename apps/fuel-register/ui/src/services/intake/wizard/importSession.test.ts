import { describe, expect, it } from 'vitest';
import type { DieselDocument } from '../../../document/claimDocument';
import { cand, docWith, returnedSheet, rowCands, SHEET_RECORD } from '../../../rules/review/review.test-support';
import type { WeeklySheet } from '../../../rules/sheets/weeklySheet';
import type { ImportRun } from '../../../rules/review/importRun';
import type { IntakeResult } from '../intake';
import { checkPageSet, WeeklyPdfIdentityError, type PageIdentity } from '../../../rules/intake/pages';
import {
  ADDITIONAL_PAGE_NOTE,
  chooseReturnedFiles,
  cropSourceOf,
  CONTEXT_CHANGED_READING,
  HEIC_ADVICE,
  matchSheet,
  whatWasRead,
  prepareReviewDraft,
  readReturnedFiles,
  recognitionFailureReason,
  RECOGNITION_CANCELLED,
  routeCollectedPages,
  type CollectedPage,
  type LiveState,
  type OperationContext,
  type PageReading,
  type ReadingServices,
} from './importSession';

const PRINTED = returnedSheet().identity.sheetId;

/** Files by path: the pages each holds (identity of the test sheet unless told otherwise). */
type FakeFile = { pages: number[]; total?: number; sheetId?: string; tankCode?: string };

function world(files: Record<string, FakeFile>, opts: { failPage?: number; failMessage?: string; cancelOnPage?: number; onRead?: () => void } = {}) {
  const log: string[] = [];
  let disposed = 0;
  let created = 0;
  const controller = new AbortController();
  const sha = (path: string) => (path.length.toString(16) + path.replace(/[^a-f0-9]/g, '')).padEnd(64, 'c').slice(0, 64);
  const inspect = async (bytes: Uint8Array): Promise<IntakeResult> => {
    const path = new TextDecoder().decode(bytes);
    const f = files[path]!;
    return {
      sha256: sha(path),
      sizeBytes: 1000 + path.length,
      pageCount: f.pages.length,
      renderDpi: 200,
      unreadFilePages: [],
      processingDurationMs: 0,
      pages: f.pages.map((n, i) => ({
        filePageNumber: i + 1,
        decodedIdentity: { sheetId: f.sheetId ?? PRINTED, businessCode: 'BOER', tankCode: f.tankCode ?? 'TA1', isoWeek: '2026-W28', pageNumber: n, totalPages: f.total ?? 3, formVersion: 'v3', source: 'qr' as const },
        rotationDegrees: 0,
        widthPx: 10,
        heightPx: 10,
        renderDpi: 200,
        visibleText: '',
        qrPayloads: [],
      })),
    };
  };
  const services: ReadingServices = {
    call: async (name, args) => {
      log.push(`${name} ${String(args.sourcePath)}`);
      opts.onRead?.();
      return new TextEncoder().encode(String(args.sourcePath));
    },
    inspectPdf: (bytes) => inspect(bytes),
    inspectPhoto: (bytes) => inspect(bytes),
    createRecognizer: () => {
      created += 1;
      return { dispose: () => (disposed += 1) };
    },
    recognisePage: async (page): Promise<PageReading> => {
      const n = page.decodedIdentity.pageNumber;
      if (opts.cancelOnPage === n) {
        controller.abort();
        throw Object.assign(new Error('Recognition was cancelled.'), { name: 'AbortError' });
      }
      if (opts.failPage === n) throw new Error(opts.failMessage ?? '');
      return n === 1 ? { pageNumber: 1, rowCandidates: [rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1) })], warnings: ['note a'] } : { pageNumber: n, rowCandidates: [], warnings: ['note a'] };
    },
    now: () => 0,
  };
  return { services, log, controller, counts: () => ({ created, disposed }) };
}

function liveOf(doc: DieselDocument): LiveState & { ctx: OperationContext; set(doc: DieselDocument): void; switchCompany(): void } {
  const state = { doc, ctx: { companyId: 'c1', sheetId: SHEET_RECORD, printedSheetId: PRINTED, formVersion: 'v3', tankId: 'tank-1', generation: 1 } };
  return {
    get ctx() {
      return state.ctx;
    },
    context: () => state.ctx,
    doc: () => state.doc,
    set: (d) => (state.doc = d),
    switchCompany: () => (state.ctx = { ...state.ctx, companyId: 'c2', generation: state.ctx.generation + 1 }),
  };
}

const read = (paths: string[], live: LiveState, services: ReadingServices, collected: CollectedPage[] = [], signal?: AbortSignal) =>
  readReturnedFiles({ paths, collected, readings: new Map(), notes: [], signal }, live, services);

function preparation(live: ReturnType<typeof liveOf>) {
  const stored: string[] = [];
  return {
    stored,
    services: {
      store: async (path: string, sha256: string) => {
        stored.push(path);
        return { originalFilename: path.split('/').pop()!, managedPath: `/data/entities/c1/evidence/${sha256}.pdf`, sha256, sizeBytes: 1234, alreadyExisted: false };
      },
      commitDocIfCurrent: (companyId: string, from: DieselDocument, next: DieselDocument) => {
        if (companyId !== live.ctx.companyId || live.doc() !== from) return false;
        live.set(next);
        return true;
      },
      now: () => new Date('2026-07-20T09:00:00.000Z'),
    },
  };
}

async function importAll(live: ReturnType<typeof liveOf>, paths: string[], files: Record<string, FakeFile>) {
  const w = world(files);
  const outcome = await read(paths, live, w.services);
  if (outcome.kind !== 'read') throw new Error(outcome.message);
  const route = routeCollectedPages(live.doc(), outcome.pages, SHEET_RECORD);
  const prep = preparation(live);
  const prepared = await prepareReviewDraft({ ...outcome, replacementConfirmed: false }, live, prep.services);
  return { outcome, route, prepared, prep, w };
}

describe('choosing the returned files', () => {
  it.each<[string, boolean, () => Promise<string[] | null>, unknown]>([
    ['a first choice', false, async () => ['/in/a.pdf', '/in/b.png'], { kind: 'paths', paths: ['/in/a.pdf', '/in/b.png'] }],
    ['a page added', true, async () => ['/in/c.pdf'], { kind: 'paths', paths: ['/in/c.pdf'] }],
    ['a cancelled dialog', false, async () => null, { kind: 'stopped', message: 'Import cancelled. The draft and evidence were not changed.', hint: null }],
    ['no usable path', true, async () => [], { kind: 'stopped', message: 'Choose one or more PDF or photo files.', hint: null }],
    [
      'a dialog that failed',
      true,
      async () => Promise.reject(new Error('The dialog script has no answer left.')),
      { kind: 'stopped', message: 'The dialog script has no answer left. No draft or ledger data was changed.', hint: null },
    ],
  ])('reports %s', async (_, adding, answer, expected) => {
    const titles: string[] = [];
    const chosen = await chooseReturnedFiles(async (title) => {
      titles.push(title);
      return answer();
    }, adding);
    expect(chosen).toEqual(expected);
    expect(titles).toEqual([adding ? 'Add a returned weekly-sheet page' : 'Import returned weekly-sheet PDFs']);
  });
});

describe('reading returned files', () => {
  it('stops a reading that failed as a whole with its hint, and still disposes of the recognizer', async () => {
    const w = world({ '/in/p1.pdf': { pages: [1] } });
    const services: ReadingServices = {
      ...w.services,
      inspectPdf: async () => {
        throw new WeeklyPdfIdentityError('mixed_sheet_identity', 'All PDF pages must belong to one weekly sheet.');
      },
    };
    expect(await read(['/in/p1.pdf'], liveOf(docWith()), services)).toEqual({
      kind: 'stopped',
      message: 'All PDF pages must belong to one weekly sheet. No draft or ledger data was changed.',
      hint: 'These pages come from more than one weekly sheet. Import one sheet at a time.',
    });
    expect(w.counts()).toEqual({ created: 1, disposed: 1 });
  });

  it('stops at a .heic name before any file is read', async () => {
    const w = world({ '/in/p1.pdf': { pages: [1] } });
    const outcome = await read(['/in/p1.pdf', '/in/IMG_0001.HEIC'], liveOf(docWith()), w.services);
    expect(outcome).toEqual({ kind: 'stopped', message: `IMG_0001.HEIC: ${HEIC_ADVICE}` });
    expect(w.log).toEqual([]);
    expect(w.counts().created).toBe(0);
  });

  it('stops without writing when the company switches while a file is read, and disposes of the recognizer', async () => {
    const live = liveOf(docWith());
    const w = world({ '/in/all.pdf': { pages: [1, 2, 3] } }, { onRead: () => live.switchCompany() });
    expect(await read(['/in/all.pdf'], live, w.services)).toEqual({ kind: 'stopped', message: CONTEXT_CHANGED_READING });
    expect(w.counts()).toEqual({ created: 1, disposed: 1 });
  });

  it('ends a cancelled recognition with the cancel text and leaves the document as it was', async () => {
    const doc = docWith();
    const live = liveOf(doc);
    const w = world({ '/in/all.pdf': { pages: [1, 2, 3] } }, { cancelOnPage: 2 });
    expect(await read(['/in/all.pdf'], live, w.services, [], w.controller.signal)).toEqual({ kind: 'cancelled', message: RECOGNITION_CANCELLED });
    expect(live.doc()).toBe(doc);
    expect(w.counts()).toEqual({ created: 1, disposed: 1 });
  });

  it('notes a page whose recognition failed, with the unavailable-backend reason mapped', async () => {
    const w = world({ '/in/all.pdf': { pages: [1, 2, 3] } }, { failPage: 2, failMessage: 'no available backend found. ERR: wasm' });
    const outcome = await read(['/in/all.pdf'], liveOf(docWith()), w.services);
    expect(outcome.kind === 'read' && outcome.notes).toEqual([
      'note a',
      'Page 2: Local handwriting reading is unavailable on this computer, so no field suggestions were prepared. (Technical detail: no available backend found. ERR: wasm). Manual capture remains available.',
    ]);
  });

  it.each([
    ['', 'Local handwriting recognition failed, so no field suggestions were prepared.'],
    ['Failed to fetch dynamically imported module: x.js', 'Local handwriting reading is unavailable on this computer, so no field suggestions were prepared. (Technical detail: Failed to fetch dynamically imported module: x.js).'],
    ['The crop was empty', 'The crop was empty.'],
    ['Is this a sheet?', 'Is this a sheet?'],
  ])('words a recognition failure %j', (message, reason) => {
    expect(recognitionFailureReason(new Error(message))).toBe(reason);
  });
});

describe('routing and preparing the draft', () => {
  it('waits on pages 1 and 2 of 3 with the collection sentence, and completes and prepares with page 3', async () => {
    const live = liveOf(docWith());
    const files = { '/in/p12.pdf': { pages: [1, 2] }, '/in/p3.jpg': { pages: [3] } };
    const w = world(files);
    const first = await read(['/in/p12.pdf'], live, w.services);
    if (first.kind !== 'read') throw new Error(first.message);
    expect(routeCollectedPages(live.doc(), first.pages, SHEET_RECORD)).toEqual({ kind: 'waiting', message: 'Have pages 1 and 2 of 3. Add page 3.' });
    const second = await readReturnedFiles({ paths: ['/in/p3.jpg'], collected: first.pages, readings: first.readings, notes: first.notes }, live, w.services);
    if (second.kind !== 'read') throw new Error(second.message);
    expect(routeCollectedPages(live.doc(), second.pages, SHEET_RECORD).kind).toBe('complete');
    const prep = preparation(live);
    const prepared = await prepareReviewDraft({ ...second, replacementConfirmed: false }, live, prep.services);
    if (!prepared.ok) throw new Error(prepared.message);
    expect(prep.stored).toEqual(['/in/p12.pdf', '/in/p3.jpg']);
    const evidence = live.doc().evidence;
    expect(evidence.map((e) => [e.kind, e.pageNumbers, e.notes])).toEqual([
      ['weekly_sheet_pdf', [1, 2, 3], 'Managed local copy of a verified returned weekly-sheet PDF.'],
      ['weekly_sheet_photo', [3], ADDITIONAL_PAGE_NOTE],
    ]);
    expect(prepared.message).toBe(
      'Imported p12.pdf + p3.jpg as managed evidence and prepared 2 handwritten field suggestions across 20 printed row slots. Every suggestion still requires review; nothing was posted.',
    );
  });

  it('checks the candidates across pages before the merge, and records the pages, the recognizer and the counts in the run', async () => {
    const live = liveOf(docWith());
    const w = world({ '/in/all.pdf': { pages: [1, 2, 3] } });
    const outcome = await read(['/in/all.pdf'], live, w.services);
    if (outcome.kind !== 'read') throw new Error(outcome.message);
    // 500 L is more than TR01's 400 L tank: the high-confidence reading is downgraded with the capacity warning.
    const readings = new Map(outcome.readings);
    readings.set(1, { ...readings.get(1)!, alignment: { status: 'aligned' }, occupiedRows: [1], rowCandidates: [rowCands(1, { assetCode: cand('TR01', 1, 1), litres: cand(500, 1, 1) })] });
    const prepared = await prepareReviewDraft({ ...outcome, readings, replacementConfirmed: false }, live, preparation(live).services);
    if (!prepared.ok) throw new Error(prepared.message);
    expect(prepared.run.rows[0]!.fields.litres).toMatchObject({
      confidence: 'medium',
      suggestionStatus: 'review_required',
      reviewState: 'suggested',
      validationWarnings: ["The suggested 500 L exceeds TR01's configured 400 L capacity."],
    });
    const run = live.doc().weeklyPdfImports[0] as unknown as Record<string, unknown>;
    expect(run.pageProvenance).toEqual(
      [1, 2, 3].map((n) => ({
        filePageNumber: n,
        decodedPageNumber: n,
        identitySource: 'qr',
        rotationDegrees: 0,
        widthPx: 10,
        heightPx: 10,
        renderDpi: 200,
        sourceSha256: outcome.pages[0]!.sha256,
        alignment: n === 1 ? { status: 'aligned' } : null,
      })),
    );
    expect(run.recognition).toMatchObject({ recognizerId: 'paddleocr', runtime: 'onnxruntime-web', preprocessingVersion: 'ledvik-fixed-form-ink-v6', warnings: ['note a'] });
    expect(run.recognitionSummary).toEqual({
      pagesAligned: 1,
      occupiedRows: 1,
      suggestedFields: 2,
      highConfidenceSuggestions: 1,
      reviewRequiredFields: 1,
      unreadableFields: 0,
      voidSuggestions: 0,
      replacementSuggestions: 0,
      closeFieldsSuggested: 0,
    });
  });

  it("finds a field's crop in the managed file that held its page, else in the run's own evidence", async () => {
    const live = liveOf(docWith());
    const { prepared, outcome } = await importAll(live, ['/in/p12.pdf', '/in/p3.jpg'], { '/in/p12.pdf': { pages: [1, 2] }, '/in/p3.jpg': { pages: [3] } });
    if (!prepared.ok) throw new Error(prepared.message);
    const run = live.doc().weeklyPdfImports[0] as unknown as ImportRun;
    const [primary, photo] = live.doc().evidence as unknown as { id: string; sha256: string }[];
    const sha = (path: string) => outcome.pages.find((p) => p.sourcePath === path)!.sha256;
    expect(cropSourceOf(live.doc().evidence, run, 3)).toEqual({ record: photo, expectedSha256: sha('/in/p3.jpg') });
    expect(cropSourceOf(live.doc().evidence, run, 2)).toEqual({ record: primary, expectedSha256: sha('/in/p12.pdf') });
    const { pageProvenance: _gone, ...older } = run;
    expect(cropSourceOf(live.doc().evidence, older as ImportRun, 3)).toEqual({ record: primary, expectedSha256: run.sha256 });
    expect(cropSourceOf([], run, 3)).toBeNull();
  });

  it('files a second file holding page 2 as a second evidence record with the additional-page note', async () => {
    const live = liveOf(docWith());
    const { prepared } = await importAll(live, ['/in/p1.pdf', '/in/p2.pdf', '/in/p3.pdf'], { '/in/p1.pdf': { pages: [1] }, '/in/p2.pdf': { pages: [2] }, '/in/p3.pdf': { pages: [3] } });
    expect(prepared.ok).toBe(true);
    const second = live.doc().evidence[1]!;
    expect([second.notes, second.pageNumbers, second.importRunId]).toEqual([ADDITIONAL_PAGE_NOTE, [2], prepared.ok ? prepared.run.id : '']);
  });

  it('says what was read: pages matched, rows found and suggestions with a value, the files and the sheet', async () => {
    const live = liveOf(docWith());
    const outcome = await read(['/in/p1.pdf', '/in/p23.pdf'], live, world({ '/in/p1.pdf': { pages: [1] }, '/in/p23.pdf': { pages: [2, 3] } }).services);
    if (outcome.kind !== 'read') throw new Error(outcome.message);
    // Page 1 reads a litres and a date on row 1; a cell read as nothing is no suggestion. Page 3 could not be aligned.
    const readings = new Map(outcome.readings);
    readings.set(1, {
      ...readings.get(1)!,
      alignment: { status: 'aligned' },
      occupiedRows: [1],
      rowCandidates: [rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1), time: cand(null, 1, 1, { confidence: 'unreadable' }) })],
    });
    readings.set(2, { ...readings.get(2)!, alignment: { status: 'aligned' } });
    readings.set(3, { ...readings.get(3)!, alignment: { status: 'unavailable' } });
    expect(whatWasRead(live.doc(), SHEET_RECORD, { ...outcome, readings })).toEqual({
      plan: { kind: 'ready', count: 0, activeRun: undefined },
      summary: ['2 of 3 pages matched · 1 row found · 2 field suggestions prepared.', `p1.pdf + p23.pdf · ${PRINTED}`],
      statusLine: `Read as sheet ${PRINTED} — 3 of 3 pages. 2 field suggestions prepared locally.`,
      duplicate: null,
    });
  });

  it('stops the same PDF a second time with the duplicate text and writes nothing', async () => {
    const live = liveOf(docWith());
    const files = { '/in/all.pdf': { pages: [1, 2, 3] } };
    const once = await importAll(live, ['/in/all.pdf'], files);
    expect(once.prepared.ok).toBe(true);
    const before = live.doc();
    const twice = await importAll(live, ['/in/all.pdf'], files);
    // Stopped once read, and again should the preparation be asked for.
    expect(whatWasRead(live.doc(), SHEET_RECORD, twice.outcome)).toMatchObject({
      plan: { kind: 'duplicate' },
      duplicate: `This exact PDF is already imported for ${PRINTED}. No rows or evidence were duplicated.`,
    });
    expect(twice.prepared).toEqual({ ok: false, message: `This exact PDF is already imported for ${PRINTED}. Nothing was duplicated.` });
    expect(twice.prep.stored).toEqual([]);
    expect(live.doc()).toBe(before);
  });

  it('keeps newer data when the document changed while the copy was made', async () => {
    const live = liveOf(docWith());
    const w = world({ '/in/all.pdf': { pages: [1, 2, 3] } });
    const outcome = await read(['/in/all.pdf'], live, w.services);
    if (outcome.kind !== 'read') throw new Error(outcome.message);
    const prep = preparation(live);
    const store = prep.services.store;
    prep.services.store = async (path, sha) => {
      live.set({ ...live.doc(), updatedAt: 'newer' });
      return store(path, sha);
    };
    const prepared = await prepareReviewDraft({ ...outcome, replacementConfirmed: false }, live, prep.services);
    expect(prepared).toEqual({ ok: false, message: 'The managed PDF copy was preserved, but newer company or sheet data was kept unchanged.' });
    expect(live.doc().updatedAt).toBe('newer');
  });

  it('offers to create an unknown sheet of an active tank, and stops on an unknown tank', async () => {
    const doc = docWith();
    const w = world({ '/in/w29.pdf': { pages: [1], sheetId: 'BOER-TA1-2026-W29' }, '/in/zz.pdf': { pages: [1], sheetId: 'BOER-ZZ9-2026-W28', tankCode: 'ZZ9' } });
    const live = liveOf(doc);
    const a = await read(['/in/w29.pdf'], live, w.services);
    const b = await read(['/in/zz.pdf'], live, w.services);
    if (a.kind !== 'read' || b.kind !== 'read') throw new Error('not read');
    expect(routeCollectedPages(doc, a.pages, SHEET_RECORD)).toMatchObject({
      kind: 'create_offer',
      message: 'Read as sheet BOER-TA1-2026-W29 — no sheet exists for it yet.',
      offer: 'There’s no sheet for BOER-TA1-2026-W29 yet. Create it and import into it?',
      tankId: 'tank-1',
    });
    expect(routeCollectedPages(doc, b.pages, SHEET_RECORD)).toEqual({
      kind: 'unknown_tank',
      message: 'This PDF is for tank ZZ9, which is not set up in this company. Add the tank first, or file the signed original as evidence.',
    });
  });
});

describe('the sheet a checked page set must match', () => {
  const pagesOf = (total: number, fields: Partial<PageIdentity> = {}) =>
    checkPageSet(
      Array.from({ length: total }, (_, i) => ({ sheetId: PRINTED, businessCode: 'BOER', tankCode: 'TA1', isoWeek: '2026-W28', pageNumber: i + 1, totalPages: total, formVersion: 'v3', source: 'qr' as const, ...fields })),
    );
  const withSheet = (doc: DieselDocument, change: (s: WeeklySheet) => WeeklySheet): DieselDocument => ({
    ...doc,
    sheets: (doc.sheets as unknown as WeeklySheet[]).map(change) as unknown as DieselDocument['sheets'],
  });
  const tail = ' No draft was changed. You can still use the evidence-only action above.';

  it.each<[string, DieselDocument, ReturnType<typeof pagesOf>, string]>([
    ['a sheet not on file', docWith(), pagesOf(3, { sheetId: 'BOER-TA1-2026-W29', isoWeek: '2026-W29' }), `No generated sheet BOER-TA1-2026-W29 exists in this company.${tail}`],
    [
      'two sheets of one id',
      { ...docWith(), sheets: [...docWith().sheets, { ...returnedSheet(), id: 'sheet-2' }] as unknown as DieselDocument['sheets'] },
      pagesOf(3),
      `More than one generated sheet uses ${PRINTED}. Resolve the duplicate before importing.${tail}`,
    ],
    ['another form version', docWith(), pagesOf(3, { formVersion: 'v2' }), `The decoded company, tank, week or form version does not match the generated sheet.${tail}`],
    ['another business', docWith(), pagesOf(3, { businessCode: 'ZZZ' }), `The decoded company, tank, week or form version does not match the generated sheet.${tail}`],
    ['four pages for a sheet of three', docWith(), pagesOf(4), `The PDF must contain exactly pages 1, 2, and 3 for ${PRINTED}.${tail}`],
    ['a removed tank', { ...docWith(), tanks: [] }, pagesOf(3), `The tank linked to ${PRINTED} no longer exists in this company.${tail}`],
    ['a tank now coded otherwise', { ...docWith(), tanks: docWith().tanks.map((t) => ({ ...t, code: 'TB9' })) }, pagesOf(3), `The decoded tank TA1 does not match the generated sheet tank.${tail}`],
    ['a tank of another account', withSheet(docWith(), (s) => ({ ...s, tankAccountId: 'acc-other' })), pagesOf(3), `The decoded tank TA1 does not match the generated sheet tank.${tail}`],
    ['a posted sheet', docWith([], 'Posted'), pagesOf(3), `${PRINTED} is Posted and cannot be overwritten.${tail}`],
    ['a replaced sheet', docWith([], 'Replaced'), pagesOf(3), `${PRINTED} is Replaced and is not available for import.${tail}`],
  ])('refuses %s', (_, doc, pages, message) => {
    expect(matchSheet(doc, pages, SHEET_RECORD)).toEqual({ kind: 'refused', message });
  });

  it('matches the sheet on screen, and points to another open sheet of that id', () => {
    expect(matchSheet(docWith(), pagesOf(3), SHEET_RECORD)).toMatchObject({ kind: 'match', sheet: { id: SHEET_RECORD } });
    expect(matchSheet(docWith(), pagesOf(3), 'sheet-elsewhere')).toEqual({
      kind: 'other_sheet',
      sheetId: SHEET_RECORD,
      status: 'The PDF was verified locally, but it belongs to another sheet.',
      notice: `This PDF belongs to ${PRINTED}. Open that unposted sheet before importing.`,
    });
  });
});
