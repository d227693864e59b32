// A working paper handed to the workbook worker, and the worker's answer.
// The paper goes as it is stored, in the JSON text that load_paper_text
// answers with (the paper's reply form, as raw bytes), handed over rather
// than copied, so the window never reads the paper itself: the worker reads
// it, checks that it is still the revision the window showed as saved, and
// builds the workbook from it. The answer is the workbook's bytes, handed
// over too.

import type { BackgroundAnswer } from '@ledvik/ui-shared/background/serve';
import type { Engagement, Paper } from '../records';
import { buildPaperWorkbook } from './paperWorkbook';

export interface PaperRequestBody {
  kind: 'workbook';
  engagement: Engagement;
  /** The stored paper's JSON text; emptied once read, so the worker lets it go. */
  stored: Uint8Array;
  /** The revision the window showed as saved. */
  revision: number;
}
export type PaperRequest = PaperRequestBody & { id: number };

export type PaperReply =
  | { id: number; ok: true; bytes: Uint8Array }
  /** The stored paper is no longer at the revision asked for. */
  | { id: number; ok: false; changed: true }
  | { id: number; ok: false; message: string };

export type PaperProgress = { step: 'workbook' };

const progressTexts: Record<PaperProgress['step'], string> = { workbook: 'Building the Excel working paper…' };

/** The line shown while the export runs. */
export const paperProgressText = (progress: PaperProgress): string => progressTexts[progress.step];

/** The stored paper read from its JSON text, as the bridge would have read load_paper's answer. */
export function readStoredPaper(stored: Uint8Array): Paper {
  const paper: unknown = JSON.parse(new TextDecoder().decode(stored));
  // The program writes this text itself: anything but a paper is its fault, not the user's.
  if (typeof paper !== 'object' || paper === null || Array.isArray(paper)) throw new Error('');
  return paper as Paper;
}

/**
 * The workbook of the stored paper, or null when the paper is not at
 * `revision`. The text is read, and let go, before the workbook is built.
 */
export async function buildStoredPaperWorkbook(engagement: Engagement, take: () => Uint8Array, revision: number): Promise<Uint8Array | null> {
  const paper = readStoredPaper(take());
  if (paper.revision !== revision) return null;
  return buildPaperWorkbook(engagement, paper);
}

const noBytes = new Uint8Array(0);

/** The worker's answers: each request answered with the workbook, or with why there is none. */
export function paperAnswerer() {
  return async (request: PaperRequest, progress: (progress: PaperProgress) => void): Promise<BackgroundAnswer<PaperReply> | null> => {
    const take = () => {
      const stored = request.stored;
      request.stored = noBytes;
      return stored;
    };
    try {
      progress({ step: 'workbook' });
      const bytes = await buildStoredPaperWorkbook(request.engagement, take, request.revision);
      if (bytes === null) return { reply: { id: request.id, ok: false, changed: true }, transfer: [] };
      return { reply: { id: request.id, ok: true, bytes }, transfer: [bytes.buffer] };
    } catch (error) {
      return { reply: { id: request.id, ok: false, message: error instanceof Error ? error.message : String(error) }, transfer: [] };
    }
  };
}
