// Texts of the reporting-year bar the dashboard, depreciation and report
// screens share.

import { restatementNote, type RegisterDocument } from '../model';

/** The notice shown above a screen whose year lies beyond the year in progress. */
export const projectionNoticeText = (fy: number) => `Projection View: FY ${fy} — Estimates only.`;

/** The disclaimer every export and the audit pack carry in a projection year. */
export const projectionText = (fy: number) => `DRAFT: PROJECTION FOR FY ${fy}`;

/** The export option for the chosen year: the projection text as disclaimer, or nothing. */
export const disclaimerOption = (fy: number, isProjection: boolean): { disclaimer?: string } =>
  isProjection ? { disclaimer: projectionText(fy) } : {};

/** The bold lead of the restatement notice. */
export const restatedLead = (fy: number) => `FY${fy} restated. `;

/** The restatement notice of a year: the bold lead and the note, or none when the year was not restated. */
export function restatementNotice(register: RegisterDocument, fy: number): { lead: string; note: string } | null {
  const note = restatementNote(register, fy);
  return note === null ? null : { lead: restatedLead(fy), note };
}
