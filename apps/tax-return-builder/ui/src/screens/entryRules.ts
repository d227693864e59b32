// The rules of the screens before an open workbook: the start screen's
// greeting, the saved list's lines and the setup form's checks and result.

import type { TaxWorkbookDocument } from '../document';
import type { DamagedTaxWorkbook, TaxWorkbookSummary } from '../records';

export const disclaimerKey = 'ledvik-tax-return-builder.disclaimerAccepted.v1';
export const responsiblePersonKey = 'ledvik.tax.responsiblePerson';
export const greetingKey = 'ledvik.tax.startupWelcome.index';

export const greetings = [
  ['That time of the year again?', 'Once a year for the return. Open a saved company, or start a fresh workbook.'],
  ['A fine {partOfDay} for deferred tax clarity', 'Temporary differences tell the story — permanent ones stay out of deferred tax.'],
  ['A calm {partOfDay} to reconcile the return', 'Current tax first, then deferred. The reconciliation keeps them honest.'],
  ['A bright day for current-tax tidy-up', 'Rates, FYE, and recognition answers belong in Setup before the pages open.'],
  ['Death, love and taxes.', 'Open a saved company, or start a fresh workbook. Judgement stays yours.'],
] as const;

/** The greeting after the stored index: its leading digits plus one, modulo 5; else 0. */
export function nextGreetingIndex(stored: string | null | undefined): number {
  const digits = /^\d+/.exec(stored ?? '');
  if (!digits) return 0;
  return Number((BigInt(digits[0]) + 1n) % BigInt(greetings.length));
}

export type PartOfDay = 'night' | 'morning' | 'afternoon' | 'evening';

export function partOfDay(at: Date): PartOfDay {
  const hour = at.getHours();
  if (hour < 5 || hour >= 21) return 'night';
  if (hour < 12) return 'morning';
  if (hour < 17) return 'afternoon';
  return 'evening';
}

/** Milliseconds until the next minute begins on the local clock. */
export function untilNextMinute(at: Date): number {
  return 60_000 - (at.getSeconds() * 1000 + at.getMilliseconds());
}

export function greetingAt(index: number, at: Date): { headline: string; subline: string } {
  const [headline, subline] = greetings[index] ?? greetings[0];
  const part = partOfDay(at);
  return { headline: headline.replace(/\{partOfDay\}/g, part), subline: subline.replace(/\{partOfDay\}/g, part) };
}

export function skippedLine(count: number): string {
  return count === 1
    ? `${count} unreadable saved workbook was skipped. The other workbooks can still be opened.`
    : `${count} unreadable saved workbooks were skipped. The other workbooks can still be opened.`;
}

/** One saved file that could not be read: where it is, why, and the way on. */
export function damagedLine(damaged: Pick<DamagedTaxWorkbook, 'file' | 'reason' | 'backup'>): string {
  const kept = `The saved workbook '${damaged.file}' could not be read (${damaged.reason}). It is kept as it is and nothing is saved over it.`;
  return damaged.backup !== null
    ? `${kept} Its backup '${damaged.file}.bak' reads: opening it keeps the damaged file as '${damaged.file}.corrupt'.`
    : `${kept} No readable backup of it was found; create a new entity to go on.`;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "2027 · saved 14:05": the year of assessment (or "No year end") and the local time saved. */
export function startRowMeta(summary: Pick<TaxWorkbookSummary, 'yearOfAssessment' | 'updatedAt'>): string {
  const at = new Date(summary.updatedAt);
  const time = summary.updatedAt && !Number.isNaN(at.getTime()) ? `${two(at.getHours())}:${two(at.getMinutes())}` : summary.updatedAt;
  return `${summary.yearOfAssessment || 'No year end'} · saved ${time}`;
}

export const deleteEntityTitle = (entityName: string) => `Delete "${entityName || 'this entity'}"?`;

export const rateMessage = 'Tax rate must be between 1% and 100%';

/** The rate typed, when it is one: not blank, above 0 and at most 100. */
export function readRate(text: string): number | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  const value = Number(trimmed);
  return Number.isFinite(value) && value > 0 && value <= 100 ? value : undefined;
}

/** The rate's message: shown for a rate typed but not valid, never for a blank one. */
export function rateProblem(text: string): string | undefined {
  return text.trim() !== '' && readRate(text) === undefined ? rateMessage : undefined;
}

export interface SetupDraft {
  companyName: string;
  responsiblePerson: string;
  financialYearEnd: string;
  taxRate: string;
}

/** The form's first entries: the draft, else the document's, the responsible person else the stored name. */
export function initialDraft(document: TaxWorkbookDocument, draft: SetupDraft | null | undefined, storedPerson: string | null | undefined): SetupDraft {
  if (draft) return draft;
  const person = document.responsiblePerson.trim() || (storedPerson ?? '').trim();
  return {
    companyName: document.companyName,
    responsiblePerson: person,
    financialYearEnd: document.financialYearEnd,
    taxRate: String(document.taxRate ?? ''),
  };
}

export function canOpenWorkbook(draft: SetupDraft): boolean {
  return draft.companyName.trim() !== '' && draft.responsiblePerson.trim() !== '' && draft.financialYearEnd.trim() !== '' && readRate(draft.taxRate) !== undefined;
}

/** The carry question, when the set-up company is being renamed. */
export function carryQuestion(document: TaxWorkbookDocument, draft: SetupDraft): string | undefined {
  const previous = document.companyName.trim();
  return previous !== '' && previous !== draft.companyName.trim() ? `Carry opening SARS and s6quat b/f from ${previous}?` : undefined;
}

/** The set-up document; a "no" to the carry question zeroes the s6quat brought-forward figures and the opening SARS balance. */
export function setUpDocument(document: TaxWorkbookDocument, draft: SetupDraft, carry: boolean): TaxWorkbookDocument {
  const next: TaxWorkbookDocument = {
    ...document,
    companyName: draft.companyName.trim(),
    responsiblePerson: draft.responsiblePerson.trim(),
    financialYearEnd: draft.financialYearEnd,
    taxRate: Number(draft.taxRate.trim()),
    disclaimerAccepted: true,
    setupComplete: true,
  };
  if (!carry) {
    const tax = document.currentTax;
    next.currentTax = {
      ...tax,
      s6quat: { ...(tax.s6quat ?? {}), unusedRebateBroughtForward: 0, foreignIncomeIncluded: 0, foreignTaxPaid: 0 },
      taxBalance: { ...(tax.taxBalance ?? {}), openingTaxBalance: 0 },
    };
  }
  return next;
}
