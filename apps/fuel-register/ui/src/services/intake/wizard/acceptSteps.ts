// The wizard's reconcile and accept steps as changes of one import run:
// the paper total typed from the close block, accepting the readings with
// the acknowledgement, and accepting the flagged readings on attestation.

import type { CaptureRow } from '../../../rules/capture/captureRows';
import type { DieselDocument } from '../../../document/claimDocument';
import { litresText } from '../../../rules/ledger/units';
import {
  acceptFlaggedReadings,
  acceptUnflaggedReadings,
  acknowledgeImport,
  bulkAcceptanceMessage,
  correctField,
  isFlagged,
  PAPER_TOTAL_UNREADABLE,
  paperTotalCheck,
} from '../../../rules/review/fieldReview';
import { allReviews, isPending, type ImportRun } from '../../../rules/review/importRun';
import type { SheetCloseBlock } from '../../../rules/sheets/weeklySheet';

export type StepResult = { ok: true; run: ImportRun; message: string } | { ok: false; message: string };

const REVIEWER_FIRST = 'Enter the reviewer name or initials first.';
const s = (n: number) => (n === 1 ? '' : 's');
const litres = (n: number) => litresText(n * 1000, 3);

/** The paper total typed from the sheet's close block, kept as a human correction. */
export function savePaperTotal(run: ImportRun, reviewer: string, entry: string, at: string): StepResult {
  if (reviewer.trim() === '') return { ok: false, message: REVIEWER_FIRST };
  const text = entry.trim();
  const value = text === '' ? NaN : Number(text);
  if (!Number.isFinite(value) || value < 0) return { ok: false, message: "Enter the paper 'total litres issued' from the sheet's close block as a number." };
  const saved = correctField(run, { kind: 'close', field: 'paperIssuedLitres' }, reviewer, at, value);
  if (!saved.ok) return saved;
  return { ok: true, run: saved.run, message: `Paper issued total recorded as ${litres(value)} (human-entered from the close block). It remains evidence-only.` };
}

/** Readings that carry warnings, need review, or lack a status and are not "high". */
export const flaggedReadings = (run: ImportRun): number => allReviews(run).filter((r) => isPending(r) && isFlagged(r)).length;

/** "Accept the confident readings": the unflagged ones, and the acknowledgement once nothing is left. */
export function acceptReadings(run: ImportRun, rows: readonly CaptureRow[], closeBlock: SheetCloseBlock | null, reviewer: string, ticked: boolean, at: string): StepResult {
  if (reviewer.trim() === '') return { ok: false, message: REVIEWER_FIRST };
  if (paperTotalCheck(run, rows).kind === 'unavailable') return { ok: false, message: PAPER_TOTAL_UNREADABLE };
  if (!ticked) return { ok: false, message: 'Tick the acknowledgement first.' };
  const accepted = acceptUnflaggedReadings(run, reviewer, at);
  if (accepted.skipped > 0) return { ok: true, run: accepted.run, message: bulkAcceptanceMessage(accepted.confirmed, accepted.skipped) };
  const ack = acknowledgeImport(accepted.run, rows, reviewer, at, closeBlock);
  if (!ack.ok) return { ok: false, message: ack.message };
  return { ok: true, run: ack.run, message: bulkAcceptanceMessage(accepted.confirmed, 0) };
}

export function acceptFlagged(run: ImportRun, reviewer: string, ticked: boolean, at: string): StepResult {
  if (reviewer.trim() === '') return { ok: false, message: REVIEWER_FIRST };
  if (!ticked) return { ok: false, message: 'Tick the attestation first.' };
  const result = acceptFlaggedReadings(run, reviewer, at);
  if (!result.ok) return { ok: false, message: result.message || 'Could not accept the flagged readings.' };
  return {
    ok: true,
    run: result.run,
    message: `Accepted ${result.confirmed} flagged reading${s(result.confirmed)} on your attestation, recorded against ${reviewer.trim()}. Any blank cells still need a value before posting.`,
  };
}

/** The first line of the accept step. */
export function acceptLine(run: ImportRun, rows: readonly CaptureRow[]): string {
  const check = paperTotalCheck(run, rows);
  if (check.kind === 'unavailable') return 'The paper total has not been entered yet.';
  const head = `Paper ${litres(check.paperLitres)} · captured ${litres(check.capturedLitres)}`;
  return check.kind === 'match' ? `${head} — reconciles.` : `${head} — difference ${litres(check.differenceLitres)}.`;
}

/** The document with the run replaced by its reviewed version. */
export function withRun(doc: DieselDocument, run: ImportRun): DieselDocument {
  return { ...doc, weeklyPdfImports: doc.weeklyPdfImports.map((r) => (r.id === run.id ? (run as unknown as typeof r) : r)) };
}
