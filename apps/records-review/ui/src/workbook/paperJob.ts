// A working paper handed to the workbook worker, and the worker's answer.
// The paper's journals go first in slices, bucket by bucket, each a short
// copy, and then the engagement and the rest of the paper, so the window
// never copies the whole paper at once. The answer is the workbook's bytes,
// handed over rather than copied.

import type { BackgroundAnswer } from '@ledvik/ui-shared/background/serve';
import type { Engagement, Journal, Paper } from '../records';
import { buildPaperWorkbook } from './paperWorkbook';

/** Journals in one slice handed to the worker. */
export const JOURNALS_PER_SLICE = 1_000;

export type PaperRequestBody =
  | { kind: 'journals'; bucket: number; journals: Journal[] }
  | { kind: 'workbook'; engagement: Engagement; paper: Paper };
export type PaperRequest = PaperRequestBody & { id: number };

export type PaperReply = { id: number; ok: true; bytes: Uint8Array } | { id: number; ok: false; message: string };

export type PaperProgress = { step: 'handing'; done: number; total: number } | { step: 'workbook' };

const count = (n: number) => n.toLocaleString('en-US');

/** The line shown while the export runs. */
export function paperProgressText(progress: PaperProgress): string {
  return progress.step === 'handing'
    ? `Journals handed to the export: ${count(progress.done)} of ${count(progress.total)}`
    : 'Building the Excel working paper…';
}

/** The paper as the worker is handed it: its journals' slices, then the request with every bucket empty. */
export function handOverPaper(
  engagement: Engagement,
  paper: Paper,
  onProgress?: (progress: PaperProgress) => void,
  perSlice = JOURNALS_PER_SLICE,
): { pieces: Iterable<PaperRequestBody>; request: PaperRequestBody } {
  const buckets = paper.journals?.buckets ?? [];
  const total = buckets.reduce((sum, b) => sum + b.journals.length, 0);
  function* pieces(): Generator<PaperRequestBody> {
    let done = 0;
    for (const [bucket, { journals }] of buckets.entries()) {
      for (let at = 0; at < journals.length; at += perSlice) {
        onProgress?.({ step: 'handing', done, total });
        const slice = journals.slice(at, at + perSlice);
        done += slice.length;
        yield { kind: 'journals', bucket, journals: slice };
      }
    }
    onProgress?.({ step: 'handing', done, total });
  }
  const emptied: Paper =
    paper.journals === null ? paper : { ...paper, journals: { ...paper.journals, buckets: buckets.map((b) => ({ ...b, journals: [] })) } };
  return { pieces: pieces(), request: { kind: 'workbook', engagement, paper: emptied } };
}

/** The paper again from what the worker was handed: each bucket's journals in their places. */
export function restoredPaper(handed: Paper, held: ReadonlyMap<number, Journal[]>): Paper {
  if (handed.journals === null) return handed;
  return { ...handed, journals: { ...handed.journals, buckets: handed.journals.buckets.map((b, at) => ({ ...b, journals: held.get(at) ?? [] })) } };
}

/** The worker's answers: a slice is kept for its request, a request answered with the workbook. */
export function paperAnswerer() {
  const held = new Map<number, Map<number, Journal[]>>();
  return async (request: PaperRequest, progress: (progress: PaperProgress) => void): Promise<BackgroundAnswer<PaperReply> | null> => {
    if (request.kind === 'journals') {
      const buckets = held.get(request.id) ?? new Map<number, Journal[]>();
      const journals = buckets.get(request.bucket) ?? [];
      for (const journal of request.journals) journals.push(journal);
      buckets.set(request.bucket, journals);
      held.set(request.id, buckets);
      return null;
    }
    const buckets = held.get(request.id) ?? new Map<number, Journal[]>();
    held.delete(request.id);
    try {
      progress({ step: 'workbook' });
      const bytes = await buildPaperWorkbook(request.engagement, restoredPaper(request.paper, buckets));
      return { reply: { id: request.id, ok: true, bytes }, transfer: [bytes.buffer] };
    } catch (error) {
      return { reply: { id: request.id, ok: false, message: error instanceof Error ? error.message : String(error) }, transfer: [] };
    }
  };
}
