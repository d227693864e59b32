// The parts of the setup paper that the page reads by name: its two sources
// and drafts, its sections and their histories, and the dates it shows. The
// paper travels whole as the native reply gave it; these readers only name
// what the page and its save actions touch.

import { priorYearEnd } from '@ledvik/ui-shared/dates/year';
import type { MappingPaper, MappingSource } from '@ledvik/ui-shared/opening-balance';
import type { SetupPaper } from '../records';
import type { ClosingPaper, ExplanationPaper, JournalReviews, MovementPaper, ProcedurePaper } from '../sections/records';

export type Side = 'prior' | 'client';

/** An accepted source snapshot, as far as the page reads it. */
export interface StoredSource extends MappingSource {
  auditStatus: string;
  basename: string;
  acceptedTotal: string;
  precisionVersion?: number;
  selection: MappingSource['selection'] & {
    sheetName: string;
    balanceDate: string;
    signedBalanceColumn?: number | null;
    debitColumn?: number | null;
    creditColumn?: number | null;
    measureEvidence?: { role?: string } | null;
  };
  rows: (MappingSource['rows'][number] & { corrections?: readonly unknown[]; cells?: readonly StoredCell[] })[];
}

export interface StoredCell {
  columnNumber: number;
  formatted: string;
  raw?: unknown;
}

/** A saved review draft, as far as the page reads it. */
export interface StoredDraft {
  role: string;
  precisionVersion?: number;
  [key: string]: unknown;
}

export const SOURCE_KEY: Record<Side, 'priorSource' | 'clientSource'> = { prior: 'priorSource', client: 'clientSource' };
export const DRAFT_KEY: Record<Side, 'priorReviewDraft' | 'clientReviewDraft'> = { prior: 'priorReviewDraft', client: 'clientReviewDraft' };
export const ROLE: Record<Side, string> = { prior: 'priorAuditedClosing', client: 'clientOpeningComparative' };

export const sideOfRole = (role: string): Side => (role === ROLE.prior ? 'prior' : 'client');

export const sourceOf = (paper: SetupPaper, side: Side) => (paper[SOURCE_KEY[side]] ?? null) as StoredSource | null;
export const draftOf = (paper: SetupPaper, side: Side) => (paper[DRAFT_KEY[side]] ?? null) as StoredDraft | null;
export const mappingOf = (paper: SetupPaper) => (paper.mapping ?? null) as MappingPaper | null;
export const explanationOf = (paper: SetupPaper) => (paper.explanation ?? null) as ExplanationPaper | null;
export const closingOf = (paper: SetupPaper) => (paper.closing ?? null) as ClosingPaper | null;
export const movementOf = (paper: SetupPaper) => (paper.movement ?? null) as MovementPaper | null;
export const procedureOf = (paper: SetupPaper) => (paper.procedure ?? null) as ProcedurePaper | null;
export const journalReviewsOf = (paper: SetupPaper) => (paper.journalReviews ?? {}) as JournalReviews;

/** A history array of the paper; missing reads as empty. */
export function historyOf<T>(paper: SetupPaper, key: string): T[] {
  const value = paper[key];
  return Array.isArray(value) ? (value as T[]) : [];
}

// ---- Dates --------------------------------------------------------------------

const longDate = new Intl.DateTimeFormat('en-ZA', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });

function utcDate(iso: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const date = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  date.setUTCFullYear(Number(m[1]));
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "28 February 2023"; a text that is not a date is shown as it stands. */
export function pageDate(iso: string): string {
  const date = utcDate(iso);
  return date ? longDate.format(date) : iso;
}

/** The next calendar day of an ISO date, as ISO text. */
export function dayAfter(iso: string): string {
  const date = utcDate(iso);
  if (!date) return iso;
  date.setUTCDate(date.getUTCDate() + 1);
  return date.toISOString().slice(0, 10);
}

/** "28/02/2023". */
export function chipDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : iso;
}

/** The prior year end of the year end (a year end on the last day of February gives the last day of February a year earlier). */
export function defaultPriorClosingDate(yearEnd: string): string {
  const prior = priorYearEnd(yearEnd);
  if (prior === null) throw new Error('Year end must be a valid ISO date.');
  return prior;
}

/** The stored override when set; otherwise whether the prior closing date differs from the derived one. */
export function isPriorYearEndOverridden(yearEnd: string, priorClosingDate: string, stored: boolean | null | undefined): boolean {
  if (stored === true || stored === false) return stored;
  return priorClosingDate !== '' && priorClosingDate !== defaultPriorClosingDate(yearEnd);
}
