// An export handed to the export worker, and the worker's answer. The
// journals the export reads go first in slices, each a short copy: every
// journal of the report when the workbook lists the report's postings, else
// only the selection's. Then the rest of the inputs follow, with every
// journal of the selection named by its place among those handed, so the
// window never copies the whole report at once and the worker holds one copy
// of each journal, as the page does. The journals the unusual pass was shown
// are not handed at all: no export reads them. The answer is the workbook's
// bytes and the packet's text as UTF-8 (both handed over, not copied) and the
// name a download gives the packet.

import type { BackgroundAnswer } from '@ledvik/ui-shared/background/serve';
import type { TotalledJournal } from '../report/journalValues';
import type { JournalReportSuccess } from '../report/recognition';
import { readsReportJournals } from './evidenceWorkbook';
import { packetDownloadName, type ExportedSelection, type SampleExportInputs } from './packet';
import { buildSampleExport, type ExportStep } from './sampleExport';

/** Journals in one slice handed to the worker. */
export const JOURNALS_PER_SLICE = 2_000;

/** A journal of the selection: its place among the journals handed, or itself when it is not one of them. */
type HandedJournal = number | TotalledJournal;
type Handed<T> = T extends { journal: TotalledJournal } ? Omit<T, 'journal'> & { journal: HandedJournal } : T;
type HandedSelection = { [K in keyof ExportedSelection]: ExportedSelection[K] extends readonly (infer E)[] ? Handed<E>[] : ExportedSelection[K] };

export interface HandedInputs extends Omit<SampleExportInputs, 'result' | 'selection'> {
  result: Omit<JournalReportSuccess, 'journals'>;
  selection: HandedSelection;
  /** Whether the slices hold every journal of the report, in its order; else only the selection's. */
  everyJournal: boolean;
}

export type ExportRequestBody = { kind: 'journals'; journals: TotalledJournal[] } | { kind: 'export'; inputs: HandedInputs; now: Date };
export type ExportRequest = ExportRequestBody & { id: number };

/** A built export: the workbook's bytes, the packet's text as UTF-8 (as it is saved, and as the desktop save takes it) and the packet's download name. */
export type BuiltExport = { ok: true; workbook: Uint8Array; packet: Uint8Array; packetName: string } | { ok: false; message: string };
export type ExportReply = BuiltExport & { id: number };

export type ExportProgress = { step: 'handing'; done: number; total: number } | { step: ExportStep };

const count = (n: number) => n.toLocaleString('en-US');

/** The line under the busy pill's label. */
export function exportProgressText(progress: ExportProgress): string {
  switch (progress.step) {
    case 'handing':
      return `Journals handed to the export: ${count(progress.done)} of ${count(progress.total)}`;
    case 'workbook':
      return 'Building the evidence workbook…';
    case 'packet':
      return 'Writing the sample packet…';
  }
}

const isHeld = (entry: unknown): entry is { journal: TotalledJournal } =>
  typeof entry === 'object' && entry !== null && 'journal' in entry;

/** Each entry's journal turned by `turn`; members that hold no journals as they are. */
function withJournals<From, To>(selection: object, turn: (journal: From) => To): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(selection)) {
    out[key] = Array.isArray(value)
      ? value.map((entry: unknown) => (isHeld(entry) ? { ...entry, journal: turn(entry.journal as From) } : entry))
      : value;
  }
  return out;
}

/** The selection's journals, each once, in the order they first appear. */
function selectedJournals(selection: ExportedSelection): TotalledJournal[] {
  const seen = new Set<TotalledJournal>();
  for (const value of Object.values(selection)) {
    if (!Array.isArray(value)) continue;
    for (const entry of value as unknown[]) if (isHeld(entry)) seen.add(entry.journal);
  }
  return [...seen];
}

/** The export as the worker is handed it: the journals' slices, then the request. */
export function handOverExport(
  inputs: SampleExportInputs,
  now: Date,
  onProgress?: (progress: ExportProgress) => void,
  perSlice = JOURNALS_PER_SLICE,
): { pieces: Iterable<ExportRequestBody>; request: ExportRequestBody } {
  const { journals: reportJournals, ...result } = inputs.result;
  // The window's selection also holds what the unusual pass was shown: left behind.
  const { remaining: _unread, ...read } = inputs.selection as ExportedSelection & { remaining?: unknown };
  const everyJournal = readsReportJournals(inputs);
  const journals = everyJournal ? reportJournals : selectedJournals(read);
  const places = new Map<TotalledJournal, number>();
  journals.forEach((journal, at) => places.set(journal, at));
  const selection = withJournals<TotalledJournal, HandedJournal>(read, (journal) => places.get(journal) ?? journal);
  function* pieces(): Generator<ExportRequestBody> {
    for (let at = 0; at < journals.length; at += perSlice) {
      onProgress?.({ step: 'handing', done: at, total: journals.length });
      yield { kind: 'journals', journals: journals.slice(at, at + perSlice) };
    }
    onProgress?.({ step: 'handing', done: journals.length, total: journals.length });
  }
  const handed: HandedInputs = { ...inputs, result, selection: selection as unknown as HandedSelection, everyJournal };
  return { pieces: pieces(), request: { kind: 'export', inputs: handed, now } };
}

/** The inputs again from what the worker was handed. */
export function restoredInputs(handed: HandedInputs, journals: TotalledJournal[]): SampleExportInputs {
  const { everyJournal, ...inputs } = handed;
  const selection = withJournals<HandedJournal, TotalledJournal>(inputs.selection, (journal) =>
    typeof journal === 'number' ? journals[journal]! : journal,
  );
  return { ...inputs, result: { ...inputs.result, journals: everyJournal ? journals : [] }, selection: selection as unknown as ExportedSelection };
}

/** The export built from the inputs, in the form the worker answers with. */
export async function builtExport(inputs: SampleExportInputs, now: Date, onStep?: (step: ExportStep) => void): Promise<BuiltExport> {
  const built = await buildSampleExport(inputs, now, onStep);
  if (!built.ok) return built;
  return { ok: true, workbook: built.workbook, packet: new TextEncoder().encode(built.packetText), packetName: packetDownloadName(built.packet) };
}

/** The worker's answers: a slice is kept for its request, a request answered with its export. */
export function exportAnswerer() {
  const held = new Map<number, TotalledJournal[]>();
  return async (request: ExportRequest, progress: (progress: ExportProgress) => void): Promise<BackgroundAnswer<ExportReply> | null> => {
    if (request.kind === 'journals') {
      const journals = held.get(request.id) ?? [];
      for (const journal of request.journals) journals.push(journal);
      held.set(request.id, journals);
      return null;
    }
    const journals = held.get(request.id) ?? [];
    held.delete(request.id);
    try {
      const built = await builtExport(restoredInputs(request.inputs, journals), request.now, (step) => progress({ step }));
      if (!built.ok) return { reply: { ...built, id: request.id }, transfer: [] };
      return { reply: { ...built, id: request.id }, transfer: [built.workbook.buffer, built.packet.buffer] };
    } catch (error) {
      return { reply: { id: request.id, ok: false, message: error instanceof Error ? error.message : String(error) }, transfer: [] };
    }
  };
}
