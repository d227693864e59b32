// The engagement details form: its fields as typed, the details a command is
// sent, the year-end check, and which fields follow an engagement that
// changed under the form.

import { readAmount } from '@ledvik/ui-shared/decimal';
import { daysInMonth } from '@ledvik/ui-shared/dates';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import type { EngagementDetails } from '../../records';

export const detailFields = [
  'entityName',
  'financialYearEnd',
  'engagementReference',
  'preparer',
  'reviewer',
  'overallMateriality',
  'performanceMateriality',
  'clearlyTrivial',
] as const;

export type DetailField = (typeof detailFields)[number];

/** Every field as text, as it stands in the form. */
export type DetailsForm = Record<DetailField, string>;

export const emptyDetailsForm: DetailsForm = {
  entityName: '',
  financialYearEnd: '',
  engagementReference: '',
  preparer: '',
  reviewer: '',
  overallMateriality: '',
  performanceMateriality: '',
  clearlyTrivial: '',
};

/** The preparer a client paper records when it names none. */
export const unrecordedPreparer = 'Not recorded';

const textOf = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The form filled from an engagement's details: no reviewer or clearly-trivial figure, and an unrecorded preparer, are empty. */
export function formFromDetails(details: EngagementDetails | null | undefined): DetailsForm {
  if (!details) return { ...emptyDetailsForm };
  const form = { ...emptyDetailsForm };
  for (const field of detailFields) form[field] = textOf(details[field]);
  if (form.preparer === unrecordedPreparer) form.preparer = '';
  return form;
}

/** An amount as sent: its canonical text when it reads, else the trimmed text as typed (which the command refuses). */
export function amountToSend(typed: string): string {
  const reading = readAmount(typed);
  return reading.kind === 'amount' ? reading.text : typed.trim();
}

/**
 * Why a typed amount cannot be sent, in words for the field; null when it can.
 * The field's label names it ("Clearly trivial (optional)" as "Clearly trivial").
 */
export function amountProblem(label: string, typed: string, required: boolean): string | null {
  const name = label.replace(/\s*\(optional\)\s*$/i, '');
  const reading = readAmount(typed);
  if (reading.kind === 'blank') return required ? `${name} is required. Enter it in rand, for example 250000.` : null;
  if (reading.kind === 'invalid') {
    return `${name} must be an amount in rand, written with digits, for example 250000 or R 250,000.00. “${typed.trim()}” is not one.`;
  }
  return null;
}

/** The form's materiality figures that cannot be sent, each with its field and problem, in the form's order. */
export function amountProblems(form: DetailsForm): Array<{ field: DetailField; problem: string }> {
  const fields: Array<[DetailField, string, boolean]> = [
    ['overallMateriality', 'Overall materiality', true],
    ['performanceMateriality', 'Performance materiality', true],
    ['clearlyTrivial', 'Clearly trivial', false],
  ];
  const out: Array<{ field: DetailField; problem: string }> = [];
  for (const [field, label, required] of fields) {
    const problem = amountProblem(label, form[field], required);
    if (problem) out.push({ field, problem });
  }
  return out;
}

/** The details a command is sent: texts trimmed, a blank reviewer or clearly-trivial figure as null, the year end as it is. */
export function normaliseDetails(form: DetailsForm): EngagementDetails {
  const reviewer = form.reviewer.trim();
  const trivial = form.clearlyTrivial.trim();
  return {
    entityName: form.entityName.trim(),
    financialYearEnd: form.financialYearEnd,
    engagementReference: form.engagementReference.trim(),
    preparer: form.preparer.trim(),
    reviewer: reviewer === '' ? null : reviewer,
    overallMateriality: amountToSend(form.overallMateriality),
    performanceMateriality: amountToSend(form.performanceMateriality),
    clearlyTrivial: trivial === '' ? null : amountToSend(trivial),
  };
}

/** The stored details as they compare with normalised ones (an absent clearly-trivial figure and reviewer as null). */
function storedComparable(details: EngagementDetails): EngagementDetails {
  const out: EngagementDetails = {};
  for (const field of detailFields) out[field] = details[field] ?? null;
  return out;
}

/** Whether the form holds details other than the engagement's, after normalisation. */
export function detailsChanged(form: DetailsForm, details: EngagementDetails | null | undefined): boolean {
  if (!details) return false;
  const sent = normaliseDetails(form);
  const stored = storedComparable(details);
  return detailFields.some((field) => (sent[field] ?? null) !== (stored[field] ?? null));
}

/**
 * The engagement an action may act on at once: the current one when the form
 * holds its details and it has a file; else null, for its details (or the
 * engagement itself) to be saved first.
 */
export function engagementReady<E extends { details?: unknown }>(current: E | null, form: DetailsForm, path: string | null): E | null {
  if (!current || !path) return null;
  return detailsChanged(form, (current.details as EngagementDetails | undefined) ?? null) ? null : current;
}

/**
 * Runs `act` on the engagement: in the same turn when one is `ready`, so that
 * the action's first command goes out with the click rather than after the
 * window has drawn itself busy; else once `saveFirst` has given it.
 */
export function actOnEngagement<E, T>(ready: E | null, saveFirst: () => Promise<E>, act: (engagement: E) => Promise<T>): Promise<T> {
  return ready !== null ? act(ready) : saveFirst().then(act);
}

// ---- The year-end check ----------------------------------------------------

interface IsoDay {
  year: number;
  month: number;
  day: number;
}

/** The day of a YYYY-MM-DD text with a real month and day, else null. */
export function isoDay(text: string): IsoDay | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const day = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month)) return null;
  return day;
}

/**
 * Whether submitting must first ask about the year end: a valid date that is
 * not the last day of its month, differs from the open engagement's year end
 * and was not confirmed for this very date.
 */
export function needsYearEndCheck(yearEnd: string, storedYearEnd: string | null, confirmed: string | null): boolean {
  const day = isoDay(yearEnd);
  if (!day) return false;
  if (day.day === daysInMonth(day.year, day.month)) return false;
  if (storedYearEnd !== null && yearEnd === storedYearEnd) return false;
  return confirmed !== yearEnd;
}

/** "27 February 2025" for 2025-02-27; the text itself when it is not a date. */
export function longDateText(text: string): string {
  const day = isoDay(text);
  return day ? `${day.day} ${MONTH_NAMES[day.month - 1]} ${day.year}` : text;
}

export function yearEndCheckBody(yearEnd: string): string {
  return `${longDateText(yearEnd)} is not a month-end date. This may be correct, but it is unusual. Confirm that it is the entity's actual financial year-end before continuing.`;
}

export const yearEndReasonLimit = 500;

/** The engagement id of a new engagement: the reference, or the entity name when the reference is empty. */
export function newEngagementId(details: EngagementDetails): string {
  const reference = textOf(details.engagementReference);
  return reference !== '' ? reference : textOf(details.entityName);
}

// ---- Following the open engagement ----------------------------------------

export interface FormBasis {
  engagementId: string | null;
  path: string | null;
  form: DetailsForm;
}

/**
 * The form after the open engagement changed: reset from it when it is
 * another engagement (another id, or another saved path), otherwise only the
 * fields the user left alone since the last reset take the new values.
 */
export function followEngagement(
  current: DetailsForm,
  basis: FormBasis,
  next: { engagementId: string | null; path: string | null; details: EngagementDetails | null },
): { form: DetailsForm; basis: FormBasis } {
  const fresh = formFromDetails(next.details);
  const pathMoved = basis.path !== null && next.path !== null && basis.path !== next.path;
  if (basis.engagementId !== next.engagementId || pathMoved) {
    return { form: fresh, basis: { engagementId: next.engagementId, path: next.path, form: fresh } };
  }
  const form = { ...current };
  for (const field of detailFields) {
    if (current[field] === basis.form[field]) form[field] = fresh[field];
  }
  return { form, basis: { engagementId: next.engagementId, path: next.path ?? basis.path, form: fresh } };
}
