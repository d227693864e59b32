// Edits of the paper's envelope on the screen (saved only by a save action):
// the year-end box and the comparison date, and the engagement details with
// the provider that follows the prior period's audit status.

import type { SetupPaper } from '../records';
import { defaultPriorClosingDate, isPriorYearEndOverridden, sourceOf } from '../paper/paperParts';

/** What the "Year-end changed?" box shows. */
export const effectiveOverride = (paper: SetupPaper): boolean =>
  isPriorYearEndOverridden(paper.yearEnd as string, paper.priorClosingDate as string, paper.priorYearEndOverride as boolean | null | undefined);

/** Off: the default comparison date comes back; on: the current date is kept. */
export function setYearEndBox(paper: SetupPaper, on: boolean): SetupPaper {
  if (on) return { ...paper, priorYearEndOverride: true };
  return { ...paper, priorYearEndOverride: false, priorClosingDate: defaultPriorClosingDate(paper.yearEnd as string) };
}

export const setPriorClosingDate = (paper: SetupPaper, date: string): SetupPaper => ({ ...paper, priorClosingDate: date, priorYearEndOverride: true });

/** The audit status, with the provider "caseware" for audited and none otherwise. */
export const setPriorAuditStatus = (paper: SetupPaper, status: string): SetupPaper => ({
  ...paper,
  priorAuditStatus: status,
  provider: status === 'audited' ? 'caseware' : '',
});

export const setEngagementType = (paper: SetupPaper, type: string): SetupPaper => ({ ...paper, engagementType: type });
export const setComparativeBasis = (paper: SetupPaper, basis: string): SetupPaper => ({ ...paper, comparativeBasis: basis });

/** Whether a source is stored, which fixes the comparison date. */
export const hasStoredSource = (paper: SetupPaper): boolean => sourceOf(paper, 'prior') !== null || sourceOf(paper, 'client') !== null;
