// The sign-off flow every file paper shares: an edit takes both signatures
// off, "Save draft" saves the paper with its open review points as blockers,
// a signature needs a clear review and the reviewer comes after the
// preparer, and "Export to Excel" hands the paper's workbook to the export.
// Each step answers the paper to keep (or none) and the status line; nothing
// changes in the paper until its save succeeds.

import { failureText } from './filePaperApi';

/** The sign-off fields every file paper carries. */
export interface SignOffFields {
  preparerName: string;
  preparerSignedAt: string | null;
  reviewerName: string;
  reviewerSignedAt: string | null;
  blockers: string[];
}

export type SignRole = 'preparer' | 'reviewer';

/** What a step leaves: the saved paper (none when nothing was saved) and the status line. */
export interface SignOffOutcome<P> {
  paper: P | null;
  status: string;
}

export const notSavedText = 'The paper was not saved.';
export const notExportedText = 'The working paper was not exported.';
export const exportedText = 'Working paper exported.';

/** Today's date in UTC, "YYYY-MM-DD". */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** The paper after any edit: both signatures taken off. */
export function afterEdit<P extends SignOffFields>(paper: P): P {
  if (paper.preparerSignedAt === null && paper.reviewerSignedAt === null) return paper;
  return { ...paper, preparerSignedAt: null, reviewerSignedAt: null };
}

/** Why the role cannot sign now, or null. */
export function signRefusal(paper: SignOffFields, role: SignRole, points: readonly string[]): string | null {
  if (points.length > 0) return points[0]!.trim() === '' ? 'Sign-off is blocked.' : points[0]!;
  if (role === 'reviewer') {
    if ((paper.preparerSignedAt ?? '').trim() === '') return 'The preparer signs before the reviewer.';
    if (paper.reviewerName.trim() === '') return "Enter the reviewer's name.";
  }
  return null;
}

/** "Save draft": the paper saved with its review points as blockers. */
export async function saveDraft<P extends SignOffFields>(
  paper: P,
  points: readonly string[],
  save: (paper: P) => Promise<unknown>,
): Promise<SignOffOutcome<P>> {
  const toSave: P = { ...paper, blockers: [...points] };
  try {
    await save(toSave);
  } catch (failure) {
    return { paper: null, status: failureText(failure, notSavedText) };
  }
  return { paper: toSave, status: (toSave.preparerSignedAt ?? '') !== '' ? 'Signed and saved.' : 'Saved.' };
}

/** "Sign as preparer" or "Sign as reviewer": refused while a point is open, else dated today and saved. */
export async function sign<P extends SignOffFields>(
  paper: P,
  role: SignRole,
  points: readonly string[],
  save: (paper: P) => Promise<unknown>,
  today: string = todayUtc(),
): Promise<SignOffOutcome<P>> {
  const refusal = signRefusal(paper, role, points);
  if (refusal !== null) return { paper: null, status: refusal };
  const signed: P = role === 'preparer' ? { ...paper, preparerSignedAt: today } : { ...paper, reviewerSignedAt: today };
  return saveDraft(signed, [], save);
}

/** "Export to Excel": the workbook offered under "{client} {paper name}.xlsx". */
export async function exportWorkbook(
  client: string,
  paperName: string,
  build: () => Uint8Array | Promise<Uint8Array>,
  exportFile: (name: string, bytes: Uint8Array) => Promise<unknown>,
): Promise<string> {
  try {
    // A cancelled save dialog answers null: nothing was written.
    if ((await exportFile(`${client} ${paperName}.xlsx`, await build())) === null) return notExportedText;
  } catch (failure) {
    return failureText(failure, notExportedText);
  }
  return exportedText;
}

/** The conclusion step's two signature lines. */
export function signatureLines(paper: Pick<SignOffFields, 'preparerSignedAt' | 'reviewerSignedAt'>): [string, string] {
  const preparer = (paper.preparerSignedAt ?? '').trim();
  const reviewer = (paper.reviewerSignedAt ?? '').trim();
  return [
    preparer === '' ? 'Preparer has not signed.' : `Preparer signed ${preparer}.`,
    reviewer === '' ? 'Reviewer has not signed.' : `Reviewer signed ${reviewer}.`,
  ];
}
