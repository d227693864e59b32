// The returned-sheet import behind the wizard's first step: reading the
// chosen files locally with one recognizer, collecting their pages, routing
// them to their sheet, and preparing the reviewable draft with its managed
// evidence copies. Every asynchronous step re-checks the operation context
// and the document it started from, and the final write is conditional.

import type { DieselDocument, StoredRecord } from '../../../document/claimDocument';
import { applyImportRun, planImport, type EvidenceRecordLike, type ImportPlan } from '../../../rules/review/applyImport';
import { plural, type CloseCandidateSet, type ImportRun, type RowCandidateSet } from '../../../rules/review/importRun';
import { isSheetOpenForCapture, POSTED_STATUSES, sheetStatusText, type WeeklySheet } from '../../../rules/sheets/weeklySheet';
import { readReturnedSheetPdf, readReturnedSheetPhoto, type EvidenceCommandCaller, type ManagedEvidenceResult } from '../files';
import type { IntakeProgress, IntakeResult, PageInspection } from '../intake';
import { checkCandidatesAcrossPages, summariseRecognition, type CapacityAsset, type PageCandidates, type RecognitionSummary } from '../../interpretation/crossPage';
import { buildImportRun, buildManagedEvidence, PENDING_MANAGED_COPY } from '../../interpretation/importRecords';

import { failureMessage, wholeReadingFailure } from './wizardTexts';
import { describePageCollection, mergeCollectedPages, numberList, skippedPagesSentence, type SheetIdentityOfSet } from '../../../rules/intake/pages';

export const HEIC_ADVICE =
  'This is an HEIC photo, which the app cannot open. On the phone, set Camera → Formats to “Most Compatible” and take the photo again — that saves JPEG, which imports. The phone\'s document-scan mode also works, and is the more reliable of the two because it flattens the page.';
export const CONTEXT_CHANGED_READING = 'Import stopped because the active company or weekly sheet changed. No draft or evidence was changed.';
export const RECOGNITION_CANCELLED = 'Recognition cancelled. The draft, evidence, and ledger were not changed.';
export const ADDITIONAL_PAGE_NOTE = 'Additional page of the same returned weekly sheet, stored with the import.';

/** The sheet on screen and the company it belongs to; a generation raised on every change. */
export interface OperationContext {
  companyId: string;
  sheetId: string;
  printedSheetId: string;
  formVersion: string;
  tankId: string;
  generation: number;
}

export interface CollectedPage extends PageInspection {
  sourcePath: string;
  originalFilename: string;
  sha256: string;
  sizeBytes: number;
}

/** What recognising one page gives: candidates and reading notes. */
export interface PageReading {
  pageNumber: number;
  rowCandidates: RowCandidateSet[];
  closeCandidate?: CloseCandidateSet | null;
  warnings: string[];
  /** How the page was registered to the form ("unavailable" when it was not). */
  alignment?: { status: string };
  occupiedRows?: number[];
}

/** One recognizer serves one reading and is disposed of at its end. */
export interface RecognizerLike {
  dispose(): void;
}

export interface ReadingServices {
  call: EvidenceCommandCaller;
  inspectPdf(bytes: Uint8Array, options: { signal?: AbortSignal; onProgress?: (e: IntakeProgress) => void }): Promise<IntakeResult>;
  inspectPhoto(
    bytes: Uint8Array,
    options: { signal?: AbortSignal; onProgress?: (e: IntakeProgress) => void; readPrintedIdentity?: (image: unknown) => Promise<string> },
    recognizer: RecognizerLike,
  ): Promise<IntakeResult>;
  createRecognizer(): RecognizerLike;
  recognisePage(page: CollectedPage, sheet: WeeklySheet, doc: DieselDocument, recognizer: RecognizerLike, signal?: AbortSignal): Promise<PageReading>;
  now(): number;
}

/** The live state the wizard checks between steps. */
export interface LiveState {
  context(): OperationContext;
  doc(): DieselDocument;
}

const sameContext = (a: OperationContext, b: OperationContext): boolean =>
  a.companyId === b.companyId && a.sheetId === b.sheetId && a.generation === b.generation;

const fileName = (path: string): string => path.split(/[\\/]/).pop() ?? path;
const isPhotoPath = (path: string): boolean => /\.(jpe?g|png)$/i.test(path);
const isHeicPath = (path: string): boolean => /\.(heic|heif)$/i.test(path);
const sentence = (text: string): string => (/[.!?]$/.test(text) ? text : `${text}.`);

const UNAVAILABLE = ['no available backend', 'importing a module script', 'failed to fetch dynamically imported module', 'webassembly', 'recognition worker stopped', 'does not provide a local recognition worker'];

/** The reason a page's recognition failed, as the reading notes word it. */
export function recognitionFailureReason(error: unknown): string {
  const message = failureMessage(error);
  if (message.trim() === '') return 'Local handwriting recognition failed, so no field suggestions were prepared.';
  const lower = message.toLowerCase();
  if (UNAVAILABLE.some((m) => lower.includes(m))) {
    return `Local handwriting reading is unavailable on this computer, so no field suggestions were prepared. (Technical detail: ${message}).`;
  }
  return sentence(message);
}

const isCancel = (error: unknown, signal?: AbortSignal): boolean =>
  signal?.aborted === true || (error instanceof Error && (error.name === 'AbortError' || (error as { code?: unknown }).code === 'cancelled'));

export type FileChoice = { kind: 'paths'; paths: string[] } | { kind: 'stopped'; message: string; hint: string | null };

/**
 * The returned files chosen in the open dialog, titled for a first choice or
 * for adding a page to the pages collected. A dialog that fails is reported
 * like a reading that failed as a whole.
 */
export async function chooseReturnedFiles(chooseFiles: (title: string) => Promise<string[] | null>, adding: boolean): Promise<FileChoice> {
  let paths: string[] | null;
  try {
    paths = await chooseFiles(adding ? 'Add a returned weekly-sheet page' : 'Import returned weekly-sheet PDFs');
  } catch (error) {
    return { kind: 'stopped', ...wholeReadingFailure(error) };
  }
  if (paths === null) return { kind: 'stopped', message: 'Import cancelled. The draft and evidence were not changed.', hint: null };
  if (paths.length === 0) return { kind: 'stopped', message: 'Choose one or more PDF or photo files.', hint: null };
  return { kind: 'paths', paths };
}

export type ReadingOutcome =
  | { kind: 'stopped'; message: string; hint?: string | null }
  | { kind: 'cancelled'; message: string }
  | { kind: 'read'; pages: CollectedPage[]; readings: Map<number, PageReading>; notes: string[]; recognitionDurationMs: number; pageSourceSha256: Map<number, string> };

export interface ReadingInput {
  paths: readonly string[];
  collected: readonly CollectedPage[];
  readings: ReadonlyMap<number, PageReading>;
  notes: readonly string[];
  signal?: AbortSignal;
  onStatus?: (text: string) => void;
  onProgress?: (event: IntakeProgress) => void;
}

/** Reads the chosen files in order with one recognizer, disposed of on every path. */
export async function readReturnedFiles(input: ReadingInput, live: LiveState, services: ReadingServices): Promise<ReadingOutcome> {
  const heic = input.paths.find(isHeicPath);
  if (heic) return { kind: 'stopped', message: `${fileName(heic)}: ${HEIC_ADVICE}` };
  const started = live.context();
  const startDoc = live.doc();
  const changed = () => !sameContext(started, live.context()) || live.doc() !== startDoc;
  const recognizer = services.createRecognizer();
  const notes = [...input.notes];
  const note = (text: string) => {
    if (!notes.includes(text)) notes.push(text);
  };
  const readings = new Map(input.readings);
  const added: CollectedPage[] = [];
  let recognitionDurationMs = 0;
  try {
    for (const path of input.paths) {
      const name = fileName(path);
      input.onStatus?.(`Reading ${name} locally…`);
      const photo = isPhotoPath(path);
      const bytes = await (photo ? readReturnedSheetPhoto : readReturnedSheetPdf)(path, services.call);
      if (changed()) return { kind: 'stopped', message: CONTEXT_CHANGED_READING };
      const result = photo
        ? await services.inspectPhoto(bytes, { signal: input.signal, onProgress: input.onProgress }, recognizer)
        : await services.inspectPdf(bytes, { signal: input.signal, onProgress: input.onProgress });
      if (changed()) return { kind: 'stopped', message: CONTEXT_CHANGED_READING };
      if (result.unreadFilePages.length > 0) note(skippedPagesSentence(result.unreadFilePages, name));
      for (const page of result.pages) {
        const collected: CollectedPage = { ...page, sourcePath: path, originalFilename: name, sha256: result.sha256, sizeBytes: result.sizeBytes };
        added.push(collected);
        const n = page.decodedIdentity.pageNumber;
        input.onStatus?.(`Aligning page ${n} and reading handwriting locally…`);
        const doc = live.doc();
        const sheets = doc.sheets as unknown as WeeklySheet[];
        const sheet = sheets.find((s) => s.identity?.sheetId === page.decodedIdentity.sheetId) ?? sheets.find((s) => s.id === started.sheetId);
        if (!sheet) {
          note(`Page ${n}: no generated sheet context was available for constrained recognition.`);
          continue;
        }
        const t0 = services.now();
        try {
          const reading = await services.recognisePage(collected, sheet, doc, recognizer, input.signal);
          readings.set(n, reading);
          for (const w of reading.warnings) note(w);
        } catch (error) {
          if (isCancel(error, input.signal)) return { kind: 'cancelled', message: RECOGNITION_CANCELLED };
          note(`Page ${n}: ${recognitionFailureReason(error)} Manual capture remains available.`);
        } finally {
          recognitionDurationMs += Math.max(0, Math.round(services.now() - t0));
        }
        if (changed()) return { kind: 'stopped', message: CONTEXT_CHANGED_READING };
      }
    }
  } catch (error) {
    if (isCancel(error, input.signal)) return { kind: 'cancelled', message: RECOGNITION_CANCELLED };
    return { kind: 'stopped', ...wholeReadingFailure(error) };
  } finally {
    recognizer.dispose();
  }
  const merged = mergeCollectedPages(input.collected, added);
  if (!merged.ok) return { kind: 'stopped', message: `${merged.message} The pages already collected were kept.` };
  if (merged.pages.length === 0) return { kind: 'stopped', message: 'No weekly-sheet page could be read.' };
  const pageSourceSha256 = new Map(merged.pages.map((p) => [p.decodedIdentity.pageNumber, p.sha256]));
  return { kind: 'read', pages: merged.pages, readings, notes, recognitionDurationMs, pageSourceSha256 };
}

// ---- Routing ----

export type Routing =
  | { kind: 'duplicate_sheets'; message: string }
  | { kind: 'not_open'; message: string; sheetId: string }
  | { kind: 'create_offer'; message: string; offer: string; printedSheetId: string; tankId: string; businessCode: string; tankCode: string; isoWeek: string; totalPages: number }
  | { kind: 'unknown_tank'; message: string }
  | { kind: 'open_other'; message: string; sheetId: string }
  | { kind: 'waiting'; message: string }
  | { kind: 'complete'; sheet: WeeklySheet };

/** Where the first page's identity leads: this sheet, another one, a sheet to create, or a stop. */
export function routeCollectedPages(doc: DieselDocument, pages: readonly CollectedPage[], openSheetId: string): Routing {
  const identity = pages[0]!.decodedIdentity;
  const id = identity.sheetId;
  const matching = (doc.sheets as unknown as WeeklySheet[]).filter((s) => s.identity?.sheetId === id);
  if (matching.length > 1) return { kind: 'duplicate_sheets', message: `More than one sheet uses ${id}. Resolve the duplicate before importing.` };
  const sheet = matching[0];
  if (!sheet) {
    const tank = doc.tanks.find((t) => t.active !== false && String(t.code ?? '').trim().toUpperCase() === identity.tankCode.toUpperCase());
    if (!tank) {
      return { kind: 'unknown_tank', message: `This PDF is for tank ${identity.tankCode}, which is not set up in this company. Add the tank first, or file the signed original as evidence.` };
    }
    return {
      kind: 'create_offer',
      message: `Read as sheet ${id} — no sheet exists for it yet.`,
      offer: `There’s no sheet for ${id} yet. Create it and import into it?`,
      printedSheetId: id,
      tankId: String(tank.id),
      businessCode: identity.businessCode,
      tankCode: identity.tankCode,
      isoWeek: identity.isoWeek,
      totalPages: identity.totalPages,
    };
  }
  if (!isSheetOpenForCapture(sheet.status)) return { kind: 'not_open', message: `Read as sheet ${id} — it is already ${sheetStatusText(sheet.status)}.`, sheetId: sheet.id };
  if (sheet.id !== openSheetId) return { kind: 'open_other', message: `Read as sheet ${id} — opening it…`, sheetId: sheet.id };
  const collection = describePageCollection(pages.map((p) => p.decodedIdentity));
  if (!collection.complete) return { kind: 'waiting', message: collection.sentence };
  return { kind: 'complete', sheet };
}

// ---- The sheet the checked pages must match ----

export type SheetMatch =
  | { kind: 'match'; sheet: WeeklySheet }
  | { kind: 'refused'; message: string }
  | { kind: 'other_sheet'; sheetId: string; status: string; notice: string };

const upper = (v: unknown) => String(v ?? '').trim().toUpperCase();

/**
 * The generated sheet a checked page set belongs to: exactly one sheet of
 * that id, agreeing on business, tank, week and form version, with exactly
 * its planned pages, its tank on file, and open for capture.
 */
export function matchSheet(doc: DieselDocument, pages: SheetIdentityOfSet, openSheetId: string): SheetMatch {
  const id = pages.sheetId;
  const refuse = (message: string): SheetMatch => ({ kind: 'refused', message: `${message} No draft was changed. You can still use the evidence-only action above.` });
  const matching = (doc.sheets as unknown as WeeklySheet[]).filter((s) => upper(s.identity?.sheetId) === upper(id));
  if (matching.length === 0) return refuse(`No generated sheet ${id} exists in this company.`);
  if (matching.length > 1) return refuse(`More than one generated sheet uses ${id}. Resolve the duplicate before importing.`);
  const sheet = matching[0]!;
  const identity = sheet.identity;
  const agrees =
    upper(identity.businessCode) === upper(pages.businessCode) &&
    upper(identity.tankCode) === upper(pages.tankCode) &&
    upper(identity.isoWeek) === upper(pages.isoWeek) &&
    String(identity.formVersion ?? '').trim().toLowerCase() === pages.formVersion &&
    pages.pages.every((p) => upper(p.sheetId) === upper(id) && upper(p.businessCode) === upper(pages.businessCode) && upper(p.tankCode) === upper(pages.tankCode) && upper(p.isoWeek) === upper(pages.isoWeek));
  if (!agrees) return refuse('The decoded company, tank, week or form version does not match the generated sheet.');
  const planned = [...new Set((sheet.pages ?? []).map((p) => p.pageNumber))].sort((a, b) => a - b);
  if (planned.length !== pages.pageNumbers.length || planned.some((n, i) => n !== pages.pageNumbers[i])) {
    return refuse(`The PDF must contain exactly pages ${numberList(planned)} for ${id}.`);
  }
  const tank = doc.tanks.find((t) => t.id === sheet.tankEntityId);
  if (!tank) return refuse(`The tank linked to ${id} no longer exists in this company.`);
  if (upper(tank.code) !== upper(pages.tankCode) || String(tank.accountId ?? '') !== sheet.tankAccountId) {
    return refuse(`The decoded tank ${pages.tankCode} does not match the generated sheet tank.`);
  }
  if (POSTED_STATUSES.includes(sheet.status)) return refuse(`${id} is ${sheetStatusText(sheet.status)} and cannot be overwritten.`);
  if (!isSheetOpenForCapture(sheet.status)) return refuse(`${id} is ${sheetStatusText(sheet.status)} and is not available for import.`);
  if (sheet.id !== openSheetId) {
    return { kind: 'other_sheet', sheetId: sheet.id, status: 'The PDF was verified locally, but it belongs to another sheet.', notice: `This PDF belongs to ${id}. Open that unposted sheet before importing.` };
  }
  return { kind: 'match', sheet };
}

// ---- What was read ----

/** The readings of all pages checked against each other and the close block, and the counts the run records. */
export function checkedReadings(doc: DieselDocument, readings: ReadonlyMap<number, PageReading>): { pages: PageReading[]; summary: RecognitionSummary } {
  const pages: PageCandidates[] = [...readings.values()]
    .sort((a, b) => a.pageNumber - b.pageNumber)
    .map((r) => ({
      pageNumber: r.pageNumber,
      alignment: r.alignment ?? { status: 'unavailable' },
      rowCandidates: r.rowCandidates as unknown as PageCandidates['rowCandidates'],
      closeCandidate: (r.closeCandidate ?? null) as unknown as PageCandidates['closeCandidate'],
      occupiedRows: r.occupiedRows ?? [],
      warnings: r.warnings,
    }));
  const assets: CapacityAsset[] = doc.assets.map((a) => ({
    ...(typeof a.code === 'string' ? { code: a.code } : {}),
    ...(typeof a.name === 'string' ? { name: a.name } : {}),
    ...(a.active === false ? { active: false } : {}),
    ...(typeof a.tankCapacityLitres === 'number' ? { tankCapacityLitres: a.tankCapacityLitres } : {}),
  }));
  const activities = doc.activities.map((a) => ({ ...(typeof a.code === 'string' ? { code: a.code } : {}), ...(a.active === false ? { active: false } : {}) }));
  const checked = checkCandidatesAcrossPages(pages, assets, activities);
  return {
    pages: checked.map((p) => ({ ...readings.get(p.pageNumber)!, rowCandidates: p.rowCandidates as unknown as RowCandidateSet[], closeCandidate: (p.closeCandidate ?? null) as unknown as CloseCandidateSet | null, warnings: p.warnings })),
    summary: summariseRecognition(checked),
  };
}

export interface WhatWasRead {
  plan: ImportPlan;
  /** The lines under "What was read". */
  summary: string[];
  statusLine: string;
  /** The duplicate stop, or null when the draft may be prepared. */
  duplicate: string | null;
}

/** The complete collection of one sheet as the wizard shows it before the draft is prepared. */
export function whatWasRead(doc: DieselDocument, sheetId: string, read: { pages: readonly CollectedPage[]; readings: ReadonlyMap<number, PageReading> }): WhatWasRead {
  const identity = read.pages[0]!.decodedIdentity;
  const primary = read.pages.find((p) => p.decodedIdentity.pageNumber === 1) ?? read.pages[0]!;
  const plan = planImport(doc, sheetId, primary.sha256);
  const { summary } = checkedReadings(doc, read.readings);
  const suggestions = summary.suggestedFields;
  const files = [...new Set(read.pages.map((p) => p.originalFilename))].join(' + ');
  return {
    plan,
    summary: [
      `${summary.pagesAligned} of ${plural(read.pages.length, 'page')} matched · ${plural(summary.occupiedRows, 'row')} found · ${plural(suggestions, 'field suggestion')} prepared.`,
      `${files} · ${identity.sheetId}`,
    ],
    statusLine: `Read as sheet ${identity.sheetId} — ${read.pages.length} of ${plural(identity.totalPages, 'page')}. ${plural(suggestions, 'field suggestion')} prepared locally.`,
    duplicate: plan.kind === 'duplicate' ? `This exact PDF is already imported for ${identity.sheetId}. No rows or evidence were duplicated.` : null,
  };
}

// ---- The source of a field's crop ----

export interface CropSource {
  record: { id?: string; kind?: string; localPath?: string; sha256?: string };
  /** The digest the managed file must still have: that of the file that held the page, else the run's. */
  expectedSha256: string;
}

/** The managed file a field's page came from: the evidence of the page's source digest, else the run's own evidence. */
export function cropSourceOf(evidence: readonly unknown[], run: ImportRun, pageNumber: number): CropSource | null {
  const records = evidence.filter((e): e is CropSource['record'] => e !== null && typeof e === 'object');
  const provenance = Array.isArray(run.pageProvenance) ? (run.pageProvenance as { decodedPageNumber?: unknown; sourceSha256?: unknown }[]) : [];
  const digest = provenance.find((p) => p?.decodedPageNumber === pageNumber)?.sourceSha256;
  const source = typeof digest === 'string' && digest !== '' ? digest : undefined;
  const record = (source ? records.find((e) => e.sha256 === source) : undefined) ?? records.find((e) => e.id === run.evidenceId);
  return record ? { record, expectedSha256: source ?? run.sha256 } : null;
}

// ---- Preparing the draft ----

export interface PreparationServices {
  store(path: string, sha256: string, entityId: string): Promise<ManagedEvidenceResult>;
  commitDocIfCurrent(companyId: string, from: DieselDocument, next: DieselDocument): boolean;
  now(): Date;
}

export type Preparation = { ok: true; doc: DieselDocument; run: ImportRun; message: string } | { ok: false; message: string };

/** The file and evidence records of one import, the primary file holding page 1. */
function filesOf(pages: readonly CollectedPage[]) {
  const byFile = new Map<string, { path: string; name: string; sha256: string; sizeBytes: number; pages: number[] }>();
  for (const p of pages) {
    const entry = byFile.get(p.sha256) ?? { path: p.sourcePath, name: p.originalFilename, sha256: p.sha256, sizeBytes: p.sizeBytes, pages: [] };
    entry.pages.push(p.decodedIdentity.pageNumber);
    byFile.set(p.sha256, entry);
  }
  const files = [...byFile.values()];
  const primary = files.find((f) => f.pages.includes(1)) ?? files[0]!;
  return { primary, others: files.filter((f) => f !== primary) };
}

export { plural };

/** The dry run, the managed copies and the real application, committed only onto the document it started from. */
export async function prepareReviewDraft(
  input: { pages: readonly CollectedPage[]; readings: ReadonlyMap<number, PageReading>; notes: readonly string[]; recognitionDurationMs: number; replacementConfirmed: boolean },
  live: LiveState,
  services: PreparationServices,
): Promise<Preparation> {
  const started = live.context();
  const from = live.doc();
  const sheet = (from.sheets as unknown as WeeklySheet[]).find((s) => s.id === started.sheetId);
  if (!sheet) return { ok: false, message: 'The matching generated sheet no longer exists.' };
  const { primary, others } = filesOf(input.pages);
  const plan = planImport(from, sheet.id, primary.sha256);
  if (plan.kind === 'duplicate') return { ok: false, message: `This exact PDF is already imported for ${sheet.identity.sheetId}. Nothing was duplicated.` };
  if (plan.kind === 'confirmation_required' && !input.replacementConfirmed) return { ok: false, message: 'Confirm the draft replacement before continuing.' };
  const at = services.now();
  const pageNumbers = [...new Set(input.pages.map((p) => p.decodedIdentity.pageNumber))].sort((a, b) => a - b);
  const checked = checkedReadings(from, input.readings);
  const rowCandidates = checked.pages.flatMap((r) => r.rowCandidates);
  const closeCandidate = checked.pages.map((r) => r.closeCandidate).find((c) => c) ?? null;
  const identity = sheet.identity;
  const sheetFields = { sheetId: sheet.id, printedSheetId: identity.sheetId, formVersion: identity.formVersion, businessCode: identity.businessCode, tankCode: identity.tankCode, isoWeek: identity.isoWeek };
  const provenance = [...input.pages]
    .sort((a, b) => a.decodedIdentity.pageNumber - b.decodedIdentity.pageNumber)
    .map((p) => ({
      filePageNumber: p.filePageNumber,
      decodedPageNumber: p.decodedIdentity.pageNumber,
      identitySource: p.decodedIdentity.source,
      rotationDegrees: p.rotationDegrees,
      widthPx: p.widthPx,
      heightPx: p.heightPx,
      renderDpi: p.renderDpi,
      sourceSha256: p.sha256,
      alignment: input.readings.get(p.decodedIdentity.pageNumber)?.alignment ?? null,
    }));
  const runOf = (file: { name: string; sha256: string; sizeBytes: number }, localPath: string): ImportRun => ({
    ...buildImportRun({
      now: at,
      primary: { originalFilename: file.name, localPath, sha256: file.sha256, sizeBytes: file.sizeBytes },
      sheet: sheetFields,
      pages: provenance,
      recognitionDurationMs: input.recognitionDurationMs,
      warnings: input.notes,
      summary: checked.summary,
    }),
    rows: [],
  });
  const runId = runOf(primary, PENDING_MANAGED_COPY).id;
  const evidenceRecord = (file: { name: string; sha256: string; sizeBytes: number }, localPath: string, pages: readonly number[], isPrimary: boolean): EvidenceRecordLike =>
    buildManagedEvidence({
      file: { originalFilename: file.name, localPath, sha256: file.sha256, sizeBytes: file.sizeBytes },
      primary: isPrimary,
      pageNumbers: pages,
      importRunId: runId,
      sheet: sheetFields,
      createdAt: at.toISOString(),
    });
  const dry = applyImportRun(from, sheet.id, runOf(primary, PENDING_MANAGED_COPY), evidenceRecord(primary, PENDING_MANAGED_COPY, pageNumbers, true), rowCandidates, closeCandidate, input.replacementConfirmed);
  if (dry.status === 'confirmation_required') return { ok: false, message: 'The current draft changed. Confirm replacement and try again.' };
  if (dry.status === 'duplicate') return { ok: false, message: 'This exact PDF is already imported. Nothing was duplicated.' };
  if (dry.status === 'blocked') return { ok: false, message: dry.message };
  const unchanged = () => sameContext(started, live.context());
  if (!unchanged()) return { ok: false, message: 'Import stopped because the active company or weekly sheet changed. No managed copy was created.' };
  let stored: ManagedEvidenceResult;
  const storedOthers: { file: typeof primary; result: ManagedEvidenceResult }[] = [];
  try {
    stored = await services.store(primary.path, primary.sha256, started.companyId);
    for (const file of others) storedOthers.push({ file, result: await services.store(file.path, file.sha256, started.companyId) });
  } catch (error) {
    const message = failureMessage(error).trim();
    return { ok: false, message: message ? `${message} The import was not reported as successful.` : 'The managed evidence copy failed. The import was not reported as successful.' };
  }
  if (!unchanged()) return { ok: false, message: 'The managed PDF copy was preserved, but the active company or sheet changed, so no draft was changed.' };
  const managed = { name: stored.originalFilename, sha256: stored.sha256, sizeBytes: stored.sizeBytes };
  const real = applyImportRun(
    from,
    sheet.id,
    runOf(managed, stored.managedPath),
    evidenceRecord(managed, stored.managedPath, pageNumbers, true),
    rowCandidates,
    closeCandidate,
    input.replacementConfirmed,
  );
  if (real.status !== 'applied') {
    return { ok: false, message: real.status === 'blocked' ? real.message : 'The managed PDF was preserved, but the draft could not be changed safely.' };
  }
  let next = real.document;
  for (const { file, result } of storedOthers) {
    if ((next.evidence as { sha256?: unknown }[]).some((e) => e.sha256 === result.sha256)) continue;
    const record = evidenceRecord({ name: result.originalFilename, sha256: result.sha256, sizeBytes: result.sizeBytes }, result.managedPath, file.pages, false);
    next = { ...next, evidence: [...next.evidence, record as StoredRecord] };
  }
  if (!services.commitDocIfCurrent(started.companyId, from, next)) {
    return { ok: false, message: 'The managed PDF copy was preserved, but newer company or sheet data was kept unchanged.' };
  }
  const suggestions = real.run.rows.reduce((n, e) => n + Object.values(e.fields).filter((f) => f?.reviewState === 'suggested').length, 0) +
    Object.values(real.run.close?.fields ?? {}).filter((f) => f?.reviewState === 'suggested').length;
  const names = [primary, ...others].map((f) => f.name).join(' + ');
  return {
    ok: true,
    doc: next,
    run: real.run,
    message: `Imported ${names} as managed evidence and prepared ${plural(suggestions, 'handwritten field suggestion')} across ${real.run.rows.length} printed row slots. Every suggestion still requires review; nothing was posted.`,
  };
}
