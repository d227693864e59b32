// The texts of the workbook screen's toolbar, menu and dialogs.

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';
import { readAmount } from '../document/amounts';

/** "FYE 28 Feb 2026" for a real calendar day written YYYY-MM-DD; else none. */
export function yearEndLabel(yearEnd: string | undefined | null): string | undefined {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(yearEnd ?? '');
  if (!m) return undefined;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > new Date(Date.UTC(year, month, 0)).getUTCDate()) return undefined;
  return `FYE ${m[3]} ${MONTH_ABBREVIATIONS[month - 1]} ${m[1]}`;
}

/**
 * The toolbar's centre, each part only when it has content: the company and
 * the responsible person trimmed and joined by " · ", the year-end label,
 * and "Tax rate: <rate>%" when the rate is above 0.
 */
export function toolbarParts(doc: { companyName?: string; responsiblePerson?: string; financialYearEnd?: string; taxRate?: unknown }): {
  identity?: string;
  company?: string;
  person?: string;
  yearEnd?: string;
  rate?: string;
} {
  const company = (doc.companyName ?? '').trim();
  const person = (doc.responsiblePerson ?? '').trim();
  const identity = [company, person].filter((t) => t !== '').join(' · ');
  const rate = readAmount(doc.taxRate);
  return {
    ...(identity !== '' ? { identity } : {}),
    ...(company !== '' ? { company } : {}),
    ...(person !== '' ? { person } : {}),
    ...(yearEndLabel(doc.financialYearEnd) !== undefined ? { yearEnd: yearEndLabel(doc.financialYearEnd) } : {}),
    ...(rate > 0 ? { rate: `Tax rate: ${String(rate)}%` } : {}),
  };
}

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const reviewWarningCount = (n: number) => plural(n, 'review warning', 'review warnings');
export const skippedWorkbookCount = (n: number) => plural(n, 'unreadable workbook skipped', 'unreadable workbooks skipped');

/** "Saved 14:05" from a time stamp, in local time; none when it cannot be read. */
export function savedAtLabel(at: string | undefined): string | undefined {
  if (!at) return undefined;
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return undefined;
  return `Saved ${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export const exportDialogTitle = 'Export workbook with review warnings?';

/** The export dialog's body: the count, then the blocking sentence or the acceptance hint. */
export function exportDialogLines(open: number, blocking: number): { count: string; emphasised?: string; hint?: string } {
  const count = `This workbook has ${open} open ${open === 1 ? 'review warning' : 'review warnings'}. The Warnings sheet will be included.`;
  if (blocking > 0) {
    return {
      count,
      emphasised: `${blocking} of them cannot be accepted away: a figure is missing or the computation does not tie. Fix those at their worksheet before relying on this export.`,
    };
  }
  return { count, hint: 'Accept the ones you have judged on the Reconciliation page and this will stop asking.' };
}

export const rollTitle = (yearEnd: string | undefined | null) => `Roll ${yearEndLabel(yearEnd) ?? 'this workbook'} into the next financial year?`;

export const rolledMessage = (yearEnd: string | undefined | null) =>
  `Rolled forward. You are now in the new workbook for ${yearEndLabel(yearEnd) ?? 'this workbook'}. Review the opening balances before capturing the year.`;

/** The menu's delete question: Delete "Acme"? This cannot be undone. */
export const deleteWorkbookQuestion = (entityName: string) => `Delete "${entityName || 'this workbook'}"? This cannot be undone.`;

/** The disclaimer was accepted only when its key holds exactly "true". */
export const disclaimerAccepted = (stored: string | null | undefined) => stored === 'true';
