// The words of the import dialog that depend on what happened: the progress
// line while a file is read, a reading that failed as a whole with its hint,
// and the list of recognised fields the line-by-line review steps through.

import { CLOSE_FIELDS, ROW_FIELDS, type CloseField, type FieldReview, type ImportRun, type ReviewField, type RowField } from '../../../rules/review/importRun';
import type { ReviewTarget } from '../../../rules/review/fieldReview';
import type { IntakeProgress } from '../intake';

const STAGE_TEXT: Record<IntakeProgress['stage'], string> = {
  validating: 'Checking the selected PDF locally',
  hashing: 'Hashing the PDF locally',
  opening: 'Opening the PDF locally',
  reading_page: 'Reading page text locally',
  rendering_page: 'Rendering at 200 DPI',
  decoding_identity: 'Reading page identity',
  recovering_identity: 'The identity code on this page is faint — looking closer',
  complete: 'Read the returned sheet locally.',
};
const COUNTED: ReadonlySet<IntakeProgress['stage']> = new Set(['reading_page', 'rendering_page', 'decoding_identity', 'recovering_identity']);

/** The progress line of one intake event; the page counter appears once the count is known. */
export function progressText(event: IntakeProgress): string {
  if (event.stage === 'complete') return STAGE_TEXT.complete;
  const total = event.totalPages;
  const counter = COUNTED.has(event.stage) && typeof total === 'number' && total > 0 ? ` (${Math.min(event.completedPages + 1, total)} of ${total})` : '';
  return `${STAGE_TEXT[event.stage]}${counter}…`;
}

const SELF_LOAD = ['failed to fetch dynamically imported module', 'importing a module script failed', 'error loading dynamically imported module', 'no available backend', 'webassembly', 'recognition worker stopped'];
const SELF_LOAD_HINT = 'Close the Fuel Register and open it again. Nothing in the draft or the ledger was touched, and the PDF is fine — it was not the problem.';

const IDENTITY_HINT =
  'Two things stop the identity code being read. The sheet may have been printed before August 2026, whose code cannot be read from a scan — print the week again and have it completed on the new sheet. Otherwise the printed code was cropped off the page, or the capture is too soft. Scan so the whole sheet is on the page; portrait or landscape is fine, and the app turns it the right way up. On a phone, use its document-scan mode (not a freehand photo), fill the frame with the sheet, and keep the top-right identity code sharp — or scan on the printer, which is the most reliable path.';
const MISSING_HINT = 'Add every missing page of this week — a scanner that saves each page as its own PDF is fine. They do not need to be in order.';

/** The hint shown under a reading that failed as a whole, by the error's code. */
export const FAILURE_HINTS: Readonly<Record<string, string>> = {
  page_identity_missing: IDENTITY_HINT,
  invalid_qr: IDENTITY_HINT,
  form_version_missing: IDENTITY_HINT,
  missing_page: MISSING_HINT,
  mixed_page_count: MISSING_HINT,
  duplicate_page: MISSING_HINT,
  empty_page_set: MISSING_HINT,
  page_count_out_of_range: MISSING_HINT,
  mixed_sheet_identity: 'These pages come from more than one weekly sheet. Import one sheet at a time.',
  page_identity_mismatch: 'The printed code and the printed text on a page disagree, so the page cannot be trusted. Print the week again.',
  ambiguous_page_identity: 'More than one sheet identity was read from a single page. Print the week again.',
  unsupported_form_version: 'This sheet uses a form version this app does not read. Print the week again on the current form.',
  mixed_form_version: 'The pages were printed from different form versions. Print the whole week again.',
};

const sentence = (text: string): string => (/[.!?]$/.test(text) ? text : `${text}.`);

/** The message of a failure: an Error's, a command's refusal record's, or a text; empty when it has none. */
export function failureMessage(error: unknown): string {
  if (typeof error === 'string') return error;
  const message = (error as { message?: unknown } | null | undefined)?.message;
  return typeof message === 'string' ? message : '';
}

/** A reading that failed as a whole: the message (with the no-change sentence) and the hint, if any. */
export function wholeReadingFailure(error: unknown): { message: string; hint: string | null } {
  const raw = failureMessage(error);
  const tail = ' No draft or ledger data was changed.';
  if (raw.trim() === '') return { message: `The returned PDF could not be read.${tail}`, hint: null };
  const lower = raw.toLowerCase();
  if (SELF_LOAD.some((m) => lower.includes(m))) {
    return { message: `The app could not load part of itself, so the returned PDF was never read. (Technical detail: ${raw}).${tail}`, hint: SELF_LOAD_HINT };
  }
  const code = (error as { code?: unknown } | null)?.code;
  return { message: `${sentence(raw)}${tail}`, hint: typeof code === 'string' ? (FAILURE_HINTS[code] ?? null) : null };
}

const ROW_LABEL: Record<RowField, string> = {
  date: 'Date',
  time: 'Time',
  assetCode: 'Asset',
  litres: 'Litres',
  meterReading: 'Meter / odometer',
  activityCode: 'Activity',
  fieldBlock: 'Field / block',
  operatorCode: 'Operator',
  notes: 'Notes',
  voided: 'Void mark',
  voidInitials: 'Void initials',
  replacementRowNumber: 'Replacement row',
};
const CLOSE_LABEL: Record<CloseField, string> = {
  openingPhysicalLitres: 'Paper opening',
  paperIssuedLitres: 'Paper issued',
  paperExpectedClosingLitres: 'Paper expected closing',
  physicalClosingLitres: 'Physical closing suggestion',
  paperVarianceLitres: 'Paper variance',
  closingReadingDate: 'Closing date',
  closingReadingTime: 'Closing time',
  signaturePresent: 'Signature appears present',
  pagesReturned: 'Pages returned',
  foremanName: 'Foreman',
  handedToOfficeDate: 'Handed to office',
  officeReceivedBy: 'Office received by',
  officeReceivedDate: 'Office received date',
};

export interface ReviewableField {
  key: string;
  label: string;
  field: ReviewField;
  target: ReviewTarget;
  review: FieldReview;
}

const hasValue = (r: FieldReview) => r.acceptedValue !== null && r.acceptedValue !== undefined && r.acceptedValue !== '';

/** The fields of the run with a value, a raw suggestion or a confidence other than unreadable, rows first. */
export function reviewableFields(run: ImportRun): ReviewableField[] {
  const shown = (r: FieldReview | undefined): r is FieldReview => r !== undefined && (hasValue(r) || (r.rawSuggestion ?? '') !== '' || r.confidence !== 'unreadable');
  const list: ReviewableField[] = [];
  for (const entry of [...run.rows].sort((a, b) => a.printedRowNumber - b.printedRowNumber)) {
    for (const field of ROW_FIELDS) {
      const review = entry.fields[field];
      if (!shown(review)) continue;
      list.push({
        key: `row:${entry.printedRowNumber}:${field}`,
        label: `Row ${String(entry.printedRowNumber).padStart(2, '0')} · ${ROW_LABEL[field]}`,
        field,
        target: { kind: 'row', printedRowNumber: entry.printedRowNumber, field },
        review,
      });
    }
  }
  for (const field of CLOSE_FIELDS) {
    const review = run.close?.fields[field];
    if (!shown(review)) continue;
    list.push({ key: `close:${field}`, label: `Close page · ${CLOSE_LABEL[field]}`, field, target: { kind: 'close', field }, review });
  }
  return list;
}

export const closeFieldLabel = (field: CloseField): string => CLOSE_LABEL[field];

/** Up to three alternatives with a value, duplicates dropped; none when only the value shown is left. */
export function alternativesOf(review: FieldReview): { value: string; percent: number; shown: boolean }[] {
  const seen = new Set<string>();
  const list: { value: string; percent: number; shown: boolean }[] = [];
  const current = review.acceptedValue === null || review.acceptedValue === undefined ? '' : String(review.acceptedValue);
  for (const alt of review.alternatives ?? []) {
    const a = alt as { value?: unknown; confidence?: unknown; combinedConfidence?: unknown };
    const value = a.value === null || a.value === undefined ? '' : String(a.value);
    if (value === '' || seen.has(value)) continue;
    seen.add(value);
    const c = typeof a.combinedConfidence === 'number' ? a.combinedConfidence : typeof a.confidence === 'number' ? a.confidence : 0;
    list.push({ value, percent: Math.round(c * 100), shown: value === current });
    if (list.length === 3) break;
  }
  return list.length === 1 && list[0]!.shown ? [] : list;
}

/** A close-page correction as typed: litres as numbers, the signature as yes or no, an empty text as no value. */
export function closeCorrection(field: CloseField, text: string): { ok: true; value: string | number | boolean | null } | { ok: false; message: string } {
  const t = text.trim();
  if (field === 'signaturePresent') {
    const lower = t.toLowerCase();
    if (['yes', 'true', 'present', '1'].includes(lower)) return { ok: true, value: true };
    if (['no', 'false', 'absent', '0'].includes(lower)) return { ok: true, value: false };
    return { ok: false, message: 'Enter Yes or No for signature presence.' };
  }
  if (t === '') return { ok: true, value: null };
  if (field.endsWith('Litres')) {
    const n = Number(t);
    return Number.isFinite(n) ? { ok: true, value: n } : { ok: false, message: 'The correction is not valid for this field.' };
  }
  if (field === 'pagesReturned') {
    const n = Number(t);
    return Number.isInteger(n) ? { ok: true, value: n } : { ok: false, message: 'The correction is not valid for this field.' };
  }
  return { ok: true, value: t };
}

export const closePlaceholder = (field: CloseField): string =>
  field.endsWith('Date') ? 'YYYY-MM-DD' : field.endsWith('Time') ? 'HH:MM' : field === 'signaturePresent' ? 'Yes or No' : 'Correct value';
